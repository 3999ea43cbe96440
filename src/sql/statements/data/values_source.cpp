/*
 * Tells a VALUES source from other nodes and lends out its rows without copying.
 */
#include "sql/query/query_expr.h"
#include "sql/statements/data/insert_nodes.h"

namespace kor::ksql {

const ValueRows* ValuesRowsOf(I_SqlNode& source) {
    const auto* values = dynamic_cast<const Node_QueryValues*>(&source);
    return values ? &values->get_Rows() : nullptr;
}

}  // namespace kor::ksql
