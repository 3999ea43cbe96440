/*
 * Checks the arithmetic operator nodes in two stages: first what they evaluate to, then how
 * Simplify rewrites them. The evaluation tests build small trees, mostly of constants, and read
 * one result through the 32-bit, 64-bit, double and text getters, asking IsNull after a read
 * because the flag belongs to the latest evaluation. The Simplify tests start from trees that were
 * never prepared and look at both the returned node and the children left in the old one. Settable
 * leaves stand in for columns where a value has to change, or where a tree must not count as
 * constant.
 */
#include "expressions/functions/arithmetic/arithmetic_operators.h"

#include <cmath>
#include <limits>

#include "expressions/date_constants.h"
#include "expressions/functions/function_calls.h"

namespace kor::test {
namespace {

// The negative range reaches one further than the positive one. Hence min32 / -1 still fits in 64
// bits as 2147483648, while min64 / -1 fits nowhere and belongs with the refused results.
constexpr i64 kMin64 = std::numeric_limits<i64>::min();
constexpr i64 kMax64 = std::numeric_limits<i64>::max();
constexpr i32 kMin32 = std::numeric_limits<i32>::min();
constexpr i32 kMax32 = std::numeric_limits<i32>::max();

// Builds a binary operator and prepares it, ready to be read. In a nested call the inner node is
// prepared before the outer one takes it as an argument.
template <class Op>
smart_ptr<I_ENode> Make(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    smart_ptr<I_ENode> node(new Op(std::move(a), std::move(b)));
    node->Prepare(nullptr);
    return node;
}

// Reaches the operator through the function table by name, and so takes an argument list of any
// length, unlike the two-operand builder above. Arguments apply from left to right: mod(17, 5, 3)
// is 17 % 5 = 2, then 2 % 3 = 2.
smart_ptr<I_ENode> Mod(std::initializer_list<smart_ptr<I_ENode>> arguments) {
    return Call(ArithmeticFunctions(), "mod", arguments);
}

// One expression with the result expected from each getter. The four expectations are written out
// separately because they can differ: 7.5 % 2 is 1 for the integer getters but 1.5 as a double and
// as text.
struct Case {
    // Only a label for failure messages; the node is built separately, so the two must be kept in
    // step by hand.
    const char* expression;
    smart_ptr<I_ENode> node;
    i32 asLong;
    i64 asLLong;
    double asDouble;
    const char* text;  // null for a NULL result
};

TEST(ArithmeticOperators, GiveTheirValueAtEveryWidth) {
    // Integer division cuts toward zero (-7 / 2 is -3) and a remainder takes the sign of its
    // dividend (-7 % 2 is -1, 7 % -2 is 1). Too large a value is treated by kind: a double such as
    // 1e301 stops at the limit of the integer getter, whereas the integer 2147483648 read as 32
    // bits wraps to the minimum.
    const Case cases[] = {
        {"7 / 2", Make<ENode_Func_Div>(Int(7), Int(2)), 3, 3, 3.0, "3"},
        {"-7 / 2", Make<ENode_Func_Div>(Int(-7), Int(2)), -3, -3, -3.0, "-3"},
        {"-7 % 2", Make<ENode_Func_Mod>(Int(-7), Int(2)), -1, -1, -1.0, "-1"},
        {"7 % -2", Make<ENode_Func_Mod>(Int(7), Int(-2)), 1, 1, 1.0, "1"},
        {"7.5 % 2", Make<ENode_Func_Mod>(Dbl(7.5), Int(2)), 1, 1, 1.5, "1.5"},
        {"mod(17, 5, 3)", Mod({Int(17), Int(5), Int(3)}), 2, 2, 2.0, "2"},
        {"2 - 5", Make<ENode_Func_Minus>(Int(2), Int(5)), -3, -3, -3.0, "-3"},
        {"1 + 0.5", Make<ENode_Func_Plus>(Int(1), Dbl(0.5)), 1, 1, 1.5, "1.5"},
        {"6 * 7", Make<ENode_Func_Mult>(Int(6), Int(7)), 42, 42, 42.0, "42"},
        // A double node computes in double and cuts only its result.
        {"3 * 1.5", Make<ENode_Func_Mult>(Int(3), Dbl(1.5)), 4, 4, 4.5, "4.5"},
        {"10 / 0.5", Make<ENode_Func_Div>(Int(10), Dbl(0.5)), 20, 20, 20.0, "20"},
        {"-2.9 + 0", Make<ENode_Func_Plus>(Dbl(-2.9), Int(0)), -2, -2, -2.9, "-2.9"},
        {"1e300 * 10", Make<ENode_Func_Mult>(Dbl(1e300), Int(10)), kMax32, kMax64, 1e301, "1e+301"},
        {"-1e300 * 10", Make<ENode_Func_Mult>(Dbl(-1e300), Int(10)), kMin32, kMin64, -1e301, "-1e+301"},
        // A text after a double makes the kind text, yet the double is not cut first, in
        // either order of the operands.
        {"2.5 * '2.5'", Make<ENode_Func_Mult>(Dbl(2.5), Str("2.5")), 6, 6, 6.25, "6.25"},
        {"'2.5' * 2.5", Make<ENode_Func_Mult>(Str("2.5"), Dbl(2.5)), 6, 6, 6.25, "6.25"},
        {"0.5 * '4'", Make<ENode_Func_Mult>(Dbl(0.5), Str("4")), 2, 2, 2.0, "2"},
        {"'9' / 0.5", Make<ENode_Func_Div>(Str("9"), Dbl(0.5)), 18, 18, 18.0, "18"},
        {"'9' / 0.4 / '1'", Make<ENode_Func_Div>(Make<ENode_Func_Div>(Str("9"), Dbl(0.4)), Str("1")), 22, 22, 22.5,
         "22.5"},
        // The 32-bit getter narrows the 64-bit result; the double getter reads the 64-bit value.
        {"2147483647 + 1", Make<ENode_Func_Plus>(Int(kMax32), Int(1)), kMin32, 2147483648LL, 2147483648.0,
         "2147483648"},
        {"2147483647 + 1 - 1", Make<ENode_Func_Minus>(Make<ENode_Func_Plus>(Int(kMax32), Int(1)), Int(1)), kMax32,
         kMax32, 2147483647.0, "2147483647"},
        {"min32 / -1", Make<ENode_Func_Div>(Int(kMin32), Int(-1)), kMin32, 2147483648LL, 2147483648.0, "2147483648"},
        {"min64 % -1", Make<ENode_Func_Mod>(Int(kMin64), Int(-1)), 0, 0, -0.0, "0"},
        {"min32 % -1", Make<ENode_Func_Mod>(Int(kMin32), Int(-1)), 0, 0, -0.0, "0"},
        // A zero divisor, of either sign, gives NULL.
        {"5 / 0", Make<ENode_Func_Div>(Int(5), Int(0)), 0, 0, 0.0, nullptr},
        {"5 % 0", Make<ENode_Func_Mod>(Int(5), Int(0)), 0, 0, 0.0, nullptr},
        {"5.0 / 0.0", Make<ENode_Func_Div>(Dbl(5.0), Dbl(0.0)), 0, 0, 0.0, nullptr},
        {"5.0 % -0.0", Make<ENode_Func_Mod>(Dbl(5.0), Dbl(-0.0)), 0, 0, 0.0, nullptr},
        {"5 / 0.4", Make<ENode_Func_Div>(Int(5), Dbl(0.4)), 12, 12, 12.5, "12.5"},
        {"mod(7, 2, 0)", Mod({Int(7), Int(2), Int(0)}), 0, 0, 0.0, nullptr},
        {"NULL + 1", Make<ENode_Func_Plus>(Null(), Int(1)), 0, 0, 0.0, nullptr},
        {"1 - NULL", Make<ENode_Func_Minus>(Int(1), Null()), 0, 0, 0.0, nullptr},
        {"NULL / 0", Make<ENode_Func_Div>(Null(), Int(0)), 0, 0, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        I_ENode& node = *c.node;
        EXPECT_EQ(node.get_Long(0), c.asLong);
        // Asked again after each getter, since every read evaluates anew and sets the flag itself.
        // One check at the end would miss a getter that forgets to set it.
        EXPECT_EQ(node.IsNull(), c.text == nullptr);
        EXPECT_EQ(node.get_LLong(0), c.asLLong);
        EXPECT_EQ(node.IsNull(), c.text == nullptr);
        // This comparison allows a few units in the last place and takes 0.0 and -0.0 as equal, so
        // the rows that expect -0.0 do not pin the sign of zero.
        EXPECT_DOUBLE_EQ(node.get_Double(0), c.asDouble);
        EXPECT_EQ(node.IsNull(), c.text == nullptr);
        EXPECT_EQ(TextOf(node), c.text != nullptr ? c.text : "<none>");
    }
}

// A result that 64 bits cannot hold is refused by every getter, never wrapped around.
TEST(ArithmeticOperators, RefuseAResultThatLeavesSixtyFourBits) {
    // The last row would come to 0 if worked out exactly, but its inner sum 1 + max64 already
    // leaves the range. An intermediate result is thus refused even when the total would fit.
    const std::pair<const char*, smart_ptr<I_ENode>> cases[] = {
        {"max64 + 1", Make<ENode_Func_Plus>(Int(kMax64), Int(1))},
        {"min64 - 1", Make<ENode_Func_Minus>(Int(kMin64), Int(1))},
        {"max64 * 2", Make<ENode_Func_Mult>(Int(kMax64), Int(2))},
        {"min64 / -1", Make<ENode_Func_Div>(Int(kMin64), Int(-1))},
        {"1 + max64 + min64", Make<ENode_Func_Plus>(Make<ENode_Func_Plus>(Int(1), Int(kMax64)), Int(kMin64))},
    };
    for (const auto& [expression, node] : cases) {
        SCOPED_TRACE(expression);
        // The double getter is included although a double could hold 2 to the 63rd: integer
        // operands are computed in 64 bits first, whichever getter asks.
        for (int getter = 0; getter < 4; ++getter) {
            try {
                if (getter == 0) node->get_Long(0);
                if (getter == 1) node->get_LLong(0);
                if (getter == 2) node->get_Double(0);
                if (getter == 3) TextOf(*node);
                // Reached only when the getter returned instead of throwing. It records the
                // failure without ending the test, so the remaining getters and rows still run.
                ADD_FAILURE() << "getter " << getter << " gave a value";
            } catch (const xException& failure) {
                EXPECT_EQ(failure.get_ErrorCode(), 0x62507u);
            }
        }
    }
}

TEST(ArithmeticOperators, StopAtTheFirstNullArgument) {
    auto last = Leaf();
    last->number = 2;
    // The cast back to the function type gives access to AddArgument, which places the counting
    // leaf behind the NULL.
    const smart_ptr<ENode_Func> sum = dynamic_pointer_cast<ENode_Func>(Make<ENode_Func_Plus>(Int(1), Null()));
    sum->AddArgument(last);
    EXPECT_EQ(sum->get_LLong(0), 0);
    EXPECT_TRUE(sum->IsNull());
    // The count shows that the leaf was never read; a result of NULL alone would not tell stopping
    // early from reading everything.
    EXPECT_EQ(last->evaluations, 0);
    // The flag of each evaluation is its own.
    auto column = Leaf();
    // The same node is read twice, first over a NULL and then over 4, where 4 * 3 = 12. A flag
    // left over from the first read would make the second one look NULL.
    column->null = true;
    smart_ptr<I_ENode> product = Make<ENode_Func_Mult>(column, Int(3));
    EXPECT_EQ(product->get_Long(0), 0);
    EXPECT_TRUE(product->IsNull());
    column->null = false;
    column->number = 4;
    EXPECT_EQ(product->get_Long(0), 12);
    EXPECT_FALSE(product->IsNull());
}

TEST(ArithmeticOperators, TakeTheKindOfTheirArguments) {
    EXPECT_EQ(Make<ENode_Func_Plus>(Int(1), Int(2))->get_DataType(), kDataInteger);
    EXPECT_EQ(Make<ENode_Func_Plus>(Int(1), Dbl(2))->get_DataType(), kDataDouble);
    const smart_ptr<I_ENode> mod = Mod({Int(1), Int(2)});
    EXPECT_EQ(mod->get_DataType(), kDataInteger);
    EXPECT_EQ(dynamic_cast<ENode_Func_Oper&>(*mod).get_OperatorCode(), kOperatorMod);
    // The node carries the operator's sign as its name, although it was looked up as "mod".
    EXPECT_EQ(dynamic_cast<ENode_Func&>(*mod).get_Name(), std::string("%"));
}

TEST(ArithmeticOperators, CutTextsOnlyAtTheCallersLimit) {
    // "mod" made by name keeps no maximum of its own; the widest integer still comes whole.
    const smart_ptr<I_ENode> mod = Mod({Int(kMin64), Int(kMax64)});
    // min64 is -max64 - 1, so the remainder is -1. In the next case the dividend is smaller in
    // magnitude than the divisor and comes back unchanged, giving a text of 20 characters with its
    // sign.
    EXPECT_EQ(TextOf(*mod), "-1");
    const smart_ptr<I_ENode> wide = Mod({Int(kMin64 + 1), Int(kMin64)});
    EXPECT_EQ(TextOf(*wide), "-9223372036854775807");
    EXPECT_GE(wide->get_BufferLength(0), 22u);
    const smart_ptr<I_ENode> sum = Make<ENode_Func_Plus>(Int(kMin64), Int(0));
    EXPECT_EQ(TextOf(*sum), "-9223372036854775808");
    // The limit counts characters, the minus sign among them.
    EXPECT_EQ(TextOf(*sum, 3), "-92");
    UChar small[4];
    // Here the size includes the closing zero: four units hold "-92" and the terminator, and the
    // returned pointer stands on that terminator.
    EXPECT_EQ(sum->CopyString(0, small, 4), small + 3);
    EXPECT_EQ(std::u16string(small), u"-92");
}

TEST(ArithmeticOperators, RefuseFewerThanTwoArguments) {
    const BuiltinFunction* mod = FindFunction(ArithmeticFunctions(), "mod");
    ASSERT_NE(mod, nullptr);
    const smart_ptr<ENode_Func> node = mod->make();
    // The count is checked when the arguments are set, before any Prepare or evaluation. The error
    // names the operator and the least number of arguments.
    const xException e = CaughtFrom([&] { node->put_Arguments(Args({Int(1)})); });
    EXPECT_EQ(e.get_ErrorCode(), err::kTooFewArguments);
    EXPECT_EQ(TextArg(e, 1), "%");
    EXPECT_EQ(TextArg(e, 2), "2");
    ExpectTableMatchesNodes(ArithmeticFunctions());
}

// Simplify.

template <class Op>
smart_ptr<I_ENode> Raw(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    // Leaves out Prepare, so that Simplify meets the tree as it was built.
    return smart_ptr<I_ENode>(new Op(std::move(a), std::move(b)));
}

TEST(ArithmeticSimplify, ReplacesAConstantOperatorByItsValue) {
    const smart_ptr<I_ENode> tree = Raw<ENode_Func_Minus>(Int(10), Raw<ENode_Func_Minus>(Int(5), Int(2)));
    EXPECT_EQ(tree->get_LLong(0), 7);
    // Simplify returns a replacement when the whole node folds, and null when the node stays,
    // possibly with its own arguments changed. Here 10 - (5 - 2) becomes the integer constant 7.
    const smart_ptr<I_ENode> folded = tree->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
    EXPECT_EQ(folded->get_LLong(0), 7);

    const smart_ptr<I_ENode> real = Raw<ENode_Func_Plus>(Dbl(1.5), Int(2))->Simplify();
    ASSERT_NE(dynamic_cast<ENode_Double*>(real.get()), nullptr);
    EXPECT_EQ(real->get_Double(0), 3.5);

    // A NULL fold stays NULL.
    const smart_ptr<I_ENode> none = Raw<ENode_Func_Div>(Int(1), Int(0))->Simplify();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsConstant());
    // The constant has to be read before IsNull is asked, as the flag describes the latest
    // evaluation.
    none->get_LLong(0);
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(TextOf(*none), "<none>");
}

TEST(ArithmeticSimplify, RefusesADateOperandRatherThanFoldItIntoANumber) {
    const smart_ptr<ENode_Date> date = new ENode_Date(std::string("2000-01-31"), nullptr);
    date->BindDTFormat(nullptr);
    const xException e = CaughtFrom([&] { Raw<ENode_Func_Plus>(Int(1), date)->Simplify(); });
    EXPECT_EQ(e.get_ErrorCode(), err::kFeatureNotSupported);
}

TEST(ArithmeticSimplify, MergesNestedOperatorsOnlyWhereTheValueStays) {
    auto f = Leaf();
    f->number = 20;
    // (f - 5) - 2: one node of f, 5 and 2.
    smart_ptr<I_ENode> left = Raw<ENode_Func_Minus>(Raw<ENode_Func_Minus>(f, Int(5)), Int(2));
    EXPECT_FALSE(left->Simplify());
    ASSERT_EQ(left->get_ChildCount(), 3u);
    // Children are numbered from 1. The leaf itself is moved up into the outer node, not a copy of
    // it, and 20 - 5 - 2 gives 13.
    EXPECT_EQ(left->get_Child(1), smart_ptr<I_ENode>(f));
    EXPECT_EQ(left->get_LLong(0), 13);

    // f - (5 - 2) keeps its nested node, unfolded.
    smart_ptr<I_ENode> right = Raw<ENode_Func_Minus>(f, Raw<ENode_Func_Minus>(Int(5), Int(2)));
    EXPECT_FALSE(right->Simplify());
    ASSERT_EQ(right->get_ChildCount(), 2u);
    EXPECT_NE(dynamic_cast<ENode_Func_Minus*>(right->get_Child(2).get()), nullptr);
    // 20 - (5 - 2) is 17; flattened into f, 5 and 2 it would give 13, which is why subtraction
    // merges only on its left side.
    EXPECT_EQ(right->get_LLong(0), 17);

    // (f + 1) + 2 becomes f + 3; f - 1 - 2 stays f, 1, 2; (f * 2) + 3 keeps its product.
    smart_ptr<I_ENode> sum = Raw<ENode_Func_Plus>(Raw<ENode_Func_Plus>(f, Int(1)), Int(2));
    EXPECT_FALSE(sum->Simplify());
    ASSERT_EQ(sum->get_ChildCount(), 2u);
    EXPECT_EQ(sum->get_Child(1), smart_ptr<I_ENode>(f));
    EXPECT_EQ(sum->get_Child(2)->get_LLong(0), 3);
    smart_ptr<I_ENode> difference = Raw<ENode_Func_Minus>(Raw<ENode_Func_Minus>(f, Int(1)), Int(2));
    difference->Simplify();
    EXPECT_EQ(difference->get_ChildCount(), 3u);
    smart_ptr<I_ENode> mixed = Raw<ENode_Func_Plus>(Raw<ENode_Func_Mult>(f, Int(2)), Int(3));
    mixed->Simplify();
    ASSERT_EQ(mixed->get_ChildCount(), 2u);
    EXPECT_NE(dynamic_cast<ENode_Func_Mult*>(mixed->get_Child(1).get()), nullptr);
    // 20 * 2 + 3 is 43. Merging across different operators would lose the product, so the nested
    // node must survive.
    EXPECT_EQ(mixed->get_LLong(0), 43);

    // (f / 2) / 5 merges, f / (10 / 5) does not.
    smart_ptr<I_ENode> quotient = Raw<ENode_Func_Div>(Raw<ENode_Func_Div>(f, Int(2)), Int(5));
    quotient->Simplify();
    EXPECT_EQ(quotient->get_ChildCount(), 3u);
    // 20 / 2 / 5 goes through 10 to 2, the same value as before the merge.
    EXPECT_EQ(quotient->get_LLong(0), 2);
}

TEST(ArithmeticSimplify, SimplifiesTheArgumentsThatAreNotConstant) {
    auto f = Leaf();
    f->number = 4;
    // f - (f + (1 + 2)) folds the inner sum and keeps the rest.
    smart_ptr<I_ENode> tree = Raw<ENode_Func_Minus>(f, Raw<ENode_Func_Plus>(f, Raw<ENode_Func_Plus>(Int(1), Int(2))));
    // Null is returned because the leaf keeps the tree from being constant, yet the change below
    // it has been made in place.
    EXPECT_FALSE(tree->Simplify());
    const smart_ptr<I_ENode> inner = tree->get_Child(2);
    ASSERT_EQ(inner->get_ChildCount(), 2u);
    EXPECT_EQ(inner->get_Child(2)->get_LLong(0), 3);
    EXPECT_TRUE(inner->get_Child(2)->IsConstant());
    // 4 - (4 + 3) is -3, so the rewritten tree still gives the value of the original expression.
    EXPECT_EQ(tree->get_LLong(0), -3);
}

}  // namespace
}  // namespace kor::test
