#pragma once

#include "kor/view.h"

namespace kor::ksql {

class SqlEnvironment;

// Compiles the stored text of `view`, a CREATE VIEW statement, and gives the view its checked
// query and its declared column names.
void CompileView(SqlEnvironment& env, I_View& view);

}  // namespace kor::ksql
