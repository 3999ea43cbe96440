/*
 * Supplies the do-nothing defaults of statement nodes and the two steps that bring a cursor's row
 * into INTO targets. CheckRowCardinality belongs before CursorRowToValues, which asks the cursor
 * for one field per target without checking that it has that many.
 */
#include "sql/core/sql_node.h"

#include "expressions/node_explain.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/type_def.h"
#include "kor/field.h"
#include "kshared/io/stream.h"
#include "kshared/values/value.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

void SqlNode::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {}

void SqlNode::Check(SqlEnvironment*) {}

void SqlNode::Dump(I_OStream& stream) { DumpLine(stream, "Dummy Node (ops?)"); }

void CheckRowCardinality(const smart_ptr<I_Cursor>& cursor, const TargetList& targets, bool exactlyOneRow) {
    const u32 columns = cursor->get_FieldCount();
    const u32 wanted = targets.get_Count();
    if (columns > wanted) throw xCardinalitySQLError(0x21501);
    if (columns < wanted) throw xCardinalitySQLError(0x21502);
    // Without this demand the row count is never asked for, and zero or several rows pass.
    if (!exactlyOneRow) return;
    const u32 rows = cursor->get_RecordCount();
    if (rows == 0) throw xCardinalitySQLError(0x21501);
    if (rows > 1) throw xCardinalitySQLError(0x21502);
}

void CursorRowToValues(const smart_ptr<I_Cursor>& cursor, const TargetList& targets) {
    const u32 count = targets.get_Count();
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_Field> field = cursor->get_Field(static_cast<u16>(i));
        const smart_ptr<I_Value> value = field->get_Value();
        // The constant takes the type of the value, not of the target. Targets are assigned in
        // order, so a failure at the third leaves the first two assigned.
        targets.get_Item(i)->AssignValue(MakeConstFromValue(value->get_Type(), value, {}));
    }
}

smart_ptr<I_ENode> MakeEmptyNode(smart_ptr<I_Unknown>, const String&, smart_ptr<I_ENode>) { return {}; }

}  // namespace kor::ksql
