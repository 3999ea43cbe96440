#include "expressions/variables/indirect_node.h"

#include <gtest/gtest.h>

#include "expressions/factories/expression_factories.h"
#include "expressions/support/expression_doubles.h"
#include "expressions/variables/parameter_def.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

smart_ptr<ENode_Indirect> Holder() { return make_counted<ENode_Indirect>(); }

TEST(IndirectNode, ReadsAsTheNullLiteralUntilItsFirstAssignment) {
    auto v = Holder();
    EXPECT_EQ(v->get_Long(0), 0);
    EXPECT_TRUE(v->IsNull());
    EXPECT_TRUE(v->IsConstant());
    EXPECT_EQ(v->get_SpecialTag(), kTagNullLiteral);
    EXPECT_FALSE(v->get_String(0, kNoLengthLimit).has_value());
    EXPECT_FALSE(v->get_IsBound());
}

TEST(IndirectNode, KeepsAPrivateCopyOfWhatItIsAssigned) {
    auto v = Holder();
    auto leaf = Leaf();
    leaf->number = 7;
    v->AssignValue(leaf);
    leaf->number = 8;  // a later change of the source does not reach the variable
    EXPECT_EQ(v->get_LLong(0), 7);
    EXPECT_EQ(leaf->evaluations, 1);
    EXPECT_EQ(v->get_DataType(), kDataInteger);
    EXPECT_EQ(v->get_NodeKind(), kNodeIntConst);

    // Two variables assigned one literal do not share it.
    auto literal = Int(1);
    auto a = Holder();
    auto b = Holder();
    a->AssignValue(literal);
    b->AssignValue(literal);
    a->AssignValue(Int(2));
    EXPECT_EQ(b->get_LLong(0), 1);
    EXPECT_EQ(literal->get_LLong(0), 1);
}

TEST(IndirectNode, KeepsTheFullValueTheEmptyTextAndNull) {
    auto v = Holder();
    v->AssignValue(Int(0x123456789LL));
    EXPECT_EQ(v->get_LLong(0), 0x123456789LL);

    auto s = Holder();
    s->AssignValue(Str("abc"));
    s->AssignValue(Str(""));
    EXPECT_EQ(TextOf(*s), "");
    EXPECT_FALSE(s->IsNull());

    auto leaf = Leaf();
    leaf->null = true;
    v->AssignValue(leaf);
    EXPECT_EQ(v->get_LLong(0), 0);
    EXPECT_TRUE(v->IsNull());
    EXPECT_EQ(v->get_DataType(), kDataInteger);
}

TEST(IndirectNode, WritesThroughOrTakesTheSourcesKind) {
    // Same kind: the value goes into the current constant.
    auto v = Holder();
    v->AssignValue(Int(1));
    v->AssignValue(Int(5));
    EXPECT_EQ(v->get_LLong(0), 5);
    EXPECT_EQ(v->get_DataType(), kDataInteger);

    // Another kind: the variable takes the text.
    v->AssignValue(Str("x5"));
    EXPECT_EQ(v->get_DataType(), kDataString);
    EXPECT_EQ(TextOf(*v), "x5");
}

TEST(IndirectNode, ASourceThatReadsTheVariableKeepsTheVariablesKind) {
    auto v = Holder();
    v->AssignValue(Int(4));
    // v || '1' is a text, but since the variable is its argument the result goes into the
    // integer the variable holds.
    smart_ptr<I_ENode> joined = MakeBinaryFunc(kOperatorConcat, smart_ptr<I_ENode>(v), Str("1"));
    joined->Prepare(nullptr);
    ASSERT_EQ(joined->get_DataType(), kDataString);
    v->AssignValue(joined);
    EXPECT_EQ(v->get_DataType(), kDataInteger);
    EXPECT_EQ(v->get_LLong(0), 41);
}

TEST(IndirectNode, PassesEveryAssignmentOnToTheCallersVariable) {
    auto caller = Holder();
    caller->AssignValue(Int(1));
    auto parameter = Holder();
    parameter->BindCallerVariable(smart_ptr<I_ENode>(caller));
    parameter->AssignValue(Str("text"));
    EXPECT_EQ(TextOf(*caller), "text");
    EXPECT_EQ(TextOf(*parameter), "text");
    parameter->AssignValue(Int(9));
    EXPECT_EQ(caller->get_LLong(0), 9);

    // A binding that would lead back to the parameter is refused.
    const xException e = CaughtFrom([&] { caller->BindCallerVariable(smart_ptr<I_ENode>(parameter)); });
    EXPECT_EQ(e.get_ErrorCode(), err::kWrongArgumentKind);
}

TEST(IndirectNode, AVariableTargetAlwaysTakesTheValue) {
    smart_ptr<ENode_ParameterDef> def(new ENode_ParameterDef(std::string("p"), nullptr, kModeInOut));
    auto v = Holder();
    v->BindCallerVariable(smart_ptr<I_ENode>(def));
    v->AssignValue(Dbl(2.5));
    EXPECT_EQ(def->get_Value()->get_Double(0), 2.5);
}

TEST(IndirectNode, ForwardsTheTreeOperations) {
    auto v = Holder();
    v->AssignValue(Str("ab"));
    EXPECT_EQ(v->get_MaxLength(0), 2u);
    UChar buffer[8];
    UChar* end = v->CopyString(0, buffer, 8);
    EXPECT_EQ(std::u16string(buffer, end), u"ab");
    EXPECT_EQ(DumpOf(*v), "ENode_Indirect\n");
}

// A node that asks to be replaced by another when it is prepared.
class Replaced final : public ENode {
public:
    explicit Replaced(smart_ptr<I_ENode> by) : ENode(kNodeOther), mBy(std::move(by)) {}
    smart_ptr<I_ENode> Prepare(Environment*) override { return mBy; }

private:
    smart_ptr<I_ENode> mBy;
};

TEST(IndirectNode, TakesTheReplacementThatItsTargetAnswersToPrepare) {
    auto v = Holder();
    auto by = Int(6);
    v->BindCallerVariable(smart_ptr<I_ENode>(new Replaced(by)));
    EXPECT_EQ(v->Prepare(nullptr).get(), by.get());
    EXPECT_EQ(v->get_LLong(0), 6);
    EXPECT_FALSE(v->Prepare(nullptr));  // the constant answers none
}

}  // namespace
}  // namespace kor::test
