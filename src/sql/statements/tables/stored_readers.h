#pragma once

#include <functional>

#include "kshared/base/smart_ptr.h"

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

// A view names the tables and columns it reads in its text, which compiles again after every
// change to them. Runs `rename`, which renames `table` or one of its columns, and runs anew each
// view that read the table before it, straight or through other views: answers the first that
// ran before and no longer does, or null. Only the names a view reads from stored tables are
// matched when it compiles; those it reads from another view, a subquery in FROM or a PIVOT are
// matched when it runs, so each is run, before the rename and after. The caller takes the rename
// back as it needs; the views compiled meanwhile are told of the table's change in either case.
smart_ptr<I_View> FirstViewBrokenBy(SqlEnvironment& env, I_TableEx& table, const std::function<void()>& rename);

}  // namespace kor::ksql
