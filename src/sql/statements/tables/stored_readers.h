#pragma once

#include <functional>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {
class I_TableEx;
class I_View;
}  // namespace kor

namespace kor::ksql {

class SqlEnvironment;

// Views, procedures and triggers name the tables and views they read only once compiled, on
// first use. Compiles each one not used since the database opened, or since something it reads
// changed, so that it is listed as a consumer of what it reads, as a compiled one is. One that no
// longer compiles reads nothing that a drop could take away, and stays as it is.
void CompileStoredReaders(SqlEnvironment& env);

// A view, stored procedure or trigger that a change to a table would break: `kind` is "view",
// "procedure" or "trigger", or null when the change breaks none.
struct BrokenReader {
    const char* kind = nullptr;
    String name;

    explicit operator bool() const noexcept { return kind != nullptr; }
};

// Views, procedures and triggers name the tables and columns they read in their text, which
// compiles again after every change to them. Runs `rename`, which renames `table` or one of its
// columns, and asks anew each one that read the table before it, straight or through views:
// answers the first that worked before and no longer does. A view is run: only the names it
// reads from stored tables are matched when it compiles; those it reads from another view, a
// subquery in FROM or a PIVOT are matched when it runs, so each is run, before the rename and
// after, and its rows let go unread. A procedure or a trigger is compiled, never run. The caller
// takes the rename back as it needs; those compiled meanwhile are told of the table's change in
// either case.
BrokenReader FirstReaderBrokenBy(SqlEnvironment& env, I_TableEx& table, const std::function<void()>& rename);

}  // namespace kor::ksql
