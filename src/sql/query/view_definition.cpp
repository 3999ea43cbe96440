#include "sql/query/view_definition.h"

#include "kshared/base/exception.h"

namespace kor::ksql {

void CompileView(SqlEnvironment&, I_View&) { throw xFeatureError(0x0A000, String("Views")); }

}  // namespace kor::ksql
