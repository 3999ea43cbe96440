#include <gtest/gtest.h>

#include "expressions/fields/field_node.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "search/predicates/field_rebinding.h"
#include "search/predicates/set_predicates.h"
#include "search/support/field_double.h"
#include "search/support/result_columns.h"

namespace kor::test {
namespace {

smart_ptr<I_ENode> LeafOn(const smart_ptr<I_Field>& field, u32 joinIndex) {
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
    leaf->put_JoinIndex(joinIndex);
    return leaf;
}

// x IN (y, z) over the fields of tables 1 and 2 of a FROM list is rebound in full: x through
// the predicate, y and z through the walk of its operands, and the leaves below an x that is
// computed in x itself.
TEST(InRebinding, PointsXAndTheValuesAtTheColumnsOfTheResult) {
    smart_ptr<I_FldStorage> a(new IndexStorage), b(new IndexStorage);
    smart_ptr<I_Field> av(new SharedColumn(a, 0)), bw(new SharedColumn(b, 0));
    smart_ptr<ResultTable> result(new ResultTable);
    result->fields = {new SharedColumn(b, 2), new SharedColumn(a, 1)};
    const auto fieldOf = [](const smart_ptr<I_ENode>& node) { return node->get_Field().get(); };

    const smart_ptr<ENode_Pred_In> in = new ENode_Pred_In(LeafOn(av, 1), Args({LeafOn(bw, 2), Int(3)}), false);
    const smart_ptr<I_ENode> condition = in;
    RebindFieldRefs(result, condition, nullptr, 0);
    EXPECT_EQ(fieldOf(in->get_Left()), result->fields[1].get());
    EXPECT_EQ(fieldOf(in->get_Child(1)), result->fields[0].get());
    EXPECT_EQ(in->get_Child(2)->get_NodeKind(), kNodeIntConst);

    const smart_ptr<TestFunction> sum = Func({LeafOn(bw, 2), LeafOn(av, 0)});
    const smart_ptr<ENode_Pred_In> computed = new ENode_Pred_In(sum, Args({Int(1)}), true);
    computed->RebindHeldFieldRefs(result);
    EXPECT_EQ(computed->get_Left(), smart_ptr<I_ENode>(sum));
    EXPECT_EQ(fieldOf(sum->get_Child(1)), result->fields[0].get());
    EXPECT_EQ(fieldOf(sum->get_Child(2)), av.get()) << "a leaf without a place stays";
}

}  // namespace
}  // namespace kor::test
