#pragma once

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

// 0x51504 for a database that is not open under `name`. A database in memory may have no
// name, and an empty one would be quoted as "", which says nothing: the message then says that
// the database itself is not open.
[[noreturn]] inline void ThrowDatabaseNotOpen(const String& name) {
    if (name.isEmpty())
        throw xWordedError(err::kDatabaseNotOpen, u"The database is not open: open or create it first.");
    throw xDBError(err::kDatabaseNotOpen, name);
}

// 0x51504 for a statement that names a database no open one has; "" names none at all.
[[noreturn]] inline void ThrowNoOpenDatabaseNamed(const String& name) {
    if (name.isEmpty())
        throw xWordedError(err::kDatabaseNotOpen,
                           u"A database name is needed: \"\" names no database; give the "
                           u"name of an open one.");
    throw xDBError(err::kDatabaseNotOpen, name);
}

}  // namespace kor
