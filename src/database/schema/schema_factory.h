#pragma once

#include "kor/database.h"
#include "kor/schema.h"

namespace kor {

// The schema a database keeps on its two system tables; the database makes it in `MakeSchema`
// and creates, opens, flushes and closes it along with its storage. Borrows the database.
smart_ptr<I_Schema> CreateSchemaOnSysTables(I_DatabaseEx* database);

}  // namespace kor
