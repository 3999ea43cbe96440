#include "sql/statements/data/insert_nodes.h"

namespace kor::ksql {

const ValueRows* ValuesRowsOf(I_SqlNode&) { return nullptr; }

}  // namespace kor::ksql
