/*
 * Exercises the argument list of a function node and what the node derives from it: result kind,
 * join index, field, constancy, values and dumps. Small trees are built from test leaves, changed
 * by flattening, folding or preparing, and then compared by their shape or by the sum a
 * TestFunction gives over numbers. The getters set the null flag, so a value is read before IsNull
 * is asked. Arguments are numbered from 1, which leaves 0 free to mean "not found".
 */
#include <gtest/gtest.h>

#include "expressions/support/expression_doubles.h"
#include "fields/field_factory.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

// The two rules differ in code, so a plus never takes in the arguments of a minus. They also
// differ in places: kAnywhere merges a nested node at any position, kFirstOnly just one that
// stands as the first argument.
constexpr MergeRule kPlus{EMergeFamily::kOperator, 3, EMergePlaces::kAnywhere};
constexpr MergeRule kMinus{EMergeFamily::kOperator, 4, EMergePlaces::kFirstOnly};

// The name is derived from the code, 3 giving "+" and anything else "-", so that Shape shows which
// operation a node belongs to.
smart_ptr<TestFunction> Op(MergeRule rule, std::initializer_list<smart_ptr<I_ENode>> nodes) {
    auto f = Func(nodes, rule.code == 3 ? "+" : "-");
    f->rule = rule;
    return f;
}

// The shape of a tree: leaves by their number, functions by their name and arguments.
std::string Shape(I_ENode& node) {
    // A node that is no ENode_Func ends the recursion and is shown by its 64-bit value, so leaves
    // need distinct numbers to be told apart.
    auto* f = dynamic_cast<ENode_Func*>(&node);
    if (f == nullptr) return std::to_string(node.get_LLong(0));
    std::string shape = std::string(f->get_Name()) + "(";
    // Children run from 1 to the count inclusive. Each is dereferenced, so a tree given to Shape
    // must have no null child.
    for (u32 i = 1; i <= f->get_ArgumentCount(); ++i) shape += (i > 1 ? "," : "") + Shape(*f->get_Child(i));
    return shape + ")";
}

// The leaf is not constant but still has a known number, so folding has to leave it alone and
// Shape can show where it went.
smart_ptr<TestLeaf> Numbered(i64 n, u32 joinIndex = 1) {
    auto leaf = Leaf(joinIndex);
    leaf->number = n;
    return leaf;
}

TEST(FunctionNode, RefusesArgumentListsOutsideItsLimitsAndKeepsItsArguments) {
    auto f = Func({Int(1), Int(2)}, "SUBSTR");
    f->SetLimits(2, 3);
    xException few = CaughtFrom([&] { f->put_Arguments(Args({Int(1)})); });
    EXPECT_EQ(few.get_ErrorCode(), err::kTooFewArguments);
    EXPECT_EQ(TextArg(few, 1), "SUBSTR");
    EXPECT_EQ(TextArg(few, 2), "2");
    xException many = CaughtFrom([&] { f->put_Arguments(Args({Int(1), Int(2), Int(3), Int(4)})); });
    EXPECT_EQ(many.get_ErrorCode(), err::kTooManyArguments);
    EXPECT_EQ(TextArg(many, 2), "3");
    // The count is checked before the list is replaced: after both refusals the first two
    // arguments are still there, and 1 + 2 gives 3.
    EXPECT_EQ(f->get_ArgumentCount(), 2u);
    EXPECT_EQ(f->get_LLong(0), 3);
    // Prepare checks a list that shrank behind the limits' back.
    f->RemoveArgument(2);
    EXPECT_EQ(CaughtFrom([&] { f->Prepare(nullptr); }).get_ErrorCode(), err::kTooFewArguments);
}

TEST(FunctionNode, TakesAnyNumberOfArgumentsUpTo65535) {
    auto f = Func({});
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
    for (u32 i = 0; i < 65535; ++i) list->AddItem(Int(1));
    f->put_Arguments(list);
    EXPECT_EQ(f->get_LLong(0), 65535);
    // The limit is tested when the list is handed over, not while it grows: 65535 items pass
    // above, and the same list with one more is refused.
    list->AddItem(Int(1));
    EXPECT_EQ(CaughtFrom([&] { f->put_Arguments(list); }).get_ErrorCode(), err::kTooManyArguments);
}

TEST(FunctionNode, ReadsAMissingArgumentAsNull) {
    auto f = Func({Int(1), nullptr});
    EXPECT_EQ(f->get_ArgumentCount(), 2u);
    // The null argument keeps its place in the count, but makes the whole result null: the value
    // is 0, not the 1 of the other argument.
    EXPECT_EQ(f->get_LLong(0), 0);
    EXPECT_TRUE(f->IsNull());
    EXPECT_FALSE(f->get_String(0, kNoLengthLimit).has_value());
    smart_ptr<TestFunction> fixed(new TestFunction(Int(1), nullptr, Int(2)));
    EXPECT_EQ(fixed->get_ArgumentCount(), 3u);
    // The value is thrown away; the read is needed because it sets the flag that IsNull reports.
    fixed->get_LLong(0);
    EXPECT_TRUE(fixed->IsNull());
}

TEST(FunctionNode, GrowsAndShrinksItsArgumentList) {
    auto f = Func({});
    f->AddArgument(Int(1));
    // Room is added three places at a time: the first argument makes room for 3, and the fourth,
    // which no longer fits, makes it 6.
    EXPECT_EQ(f->get_ArgumentRoom(), 3u);
    f->AddArgument(Int(2));
    f->AddArgument(Int(3));
    f->AddArgument(Int(4));
    EXPECT_EQ(f->get_ArgumentRoom(), 6u);
    // With four arguments the valid positions are 1 to 4, so 0 and 5 are the nearest ones outside.
    // Both calls must leave the list as it was.
    for (u32 outside : {0u, 5u}) {
        f->RemoveArgument(outside);
        f->put_Argument(outside, Int(100));
    }
    EXPECT_EQ(Shape(*f), "F(1,2,3,4)");
    // Removal closes the gap: (1,2,3,4) becomes (1,3,4), and replacing position 1 then gives
    // (9,3,4).
    f->RemoveArgument(2);
    f->put_Argument(1, Int(9));
    EXPECT_EQ(Shape(*f), "F(9,3,4)");
    smart_ptr<I_ENode> third = f->get_Child(3);
    EXPECT_EQ(f->IndexOfArgument(third), 3u);
    EXPECT_EQ(f->IndexOfArgument(Int(4)), 0u) << "found by identity, not by value";
    f->RemoveArgumentNode(third);
    EXPECT_EQ(Shape(*f), "F(9,3)");
    EXPECT_EQ(f->get_Child(0), nullptr);
    EXPECT_EQ(f->get_Child(3), nullptr);
}

TEST(FunctionNode, InfersItsKindFromTheLastArgumentOfAWiderKind) {
    // Adds one leaf of each kind in the order given, since the order decides: between text and
    // double the later one wins, while an integer after a double does not narrow it back. An empty
    // list gives an integer.
    const auto kindOf = [](std::initializer_list<ENodeDataType> kinds) {
        auto f = Func({});
        for (ENodeDataType k : kinds) {
            auto leaf = Leaf();
            leaf->put_DataType(k);
            f->AddArgument(leaf);
        }
        return f->get_DataType();
    };
    EXPECT_EQ(kindOf({kDataInteger, kDataDouble, kDataInteger}), kDataDouble);
    EXPECT_EQ(kindOf({kDataString, kDataDouble}), kDataDouble);
    EXPECT_EQ(kindOf({kDataDouble, kDataString}), kDataString);
    EXPECT_EQ(kindOf({kDataInteger, kDataInteger}), kDataInteger);
    EXPECT_EQ(kindOf({kDataUnknown, kDataDate}), kDataDate);
    EXPECT_EQ(kindOf({}), kDataInteger);
}

TEST(FunctionNode, InfersItsKindAgainWhenPreparedOverNewArguments) {
    // A column whose kind is known only once it is resolved.
    struct Descriptor final : ENode {
        Descriptor() : ENode(kNodeField) {}
        // Returns another node to stand in for this one; the parent must put it in the argument's
        // place.
        smart_ptr<I_ENode> Prepare(Environment*) override { return Dbl(1.5); }
    };
    auto f = Func({Int(1), smart_ptr<I_ENode>(new Descriptor)});
    EXPECT_EQ(f->get_DataType(), kDataInteger);
    // Null here means that the function itself is not replaced. Its second argument now is the
    // 1.5, so the kind inferred before is out of date and has to be worked out again: 1 + 1.5
    // gives 2.5.
    EXPECT_EQ(f->Prepare(nullptr), nullptr);
    EXPECT_EQ(f->get_DataType(), kDataDouble);
    EXPECT_EQ(f->get_Double(0), 2.5);
    // A kind a class fixes stays.
    smart_ptr<ENode_Func_Int> integer(new ENode_Func_Int(Dbl(1.5)));
    integer->Prepare(nullptr);
    EXPECT_EQ(integer->get_DataType(), kDataInteger);
}

TEST(FunctionNode, SharesTheJoinIndexOfAllItsNonConstantArguments) {
    // Has join index 0 like Leaf(0), but is marked constant. It is skipped, so beside Leaf(3) the
    // answer is 3, whereas the non-constant Leaf(0) beside Leaf(2) brings it to 0.
    const auto constant = [] {
        auto c = Leaf(0);
        c->constant = true;
        return c;
    };
    const struct {
        smart_ptr<TestFunction> f;
        u32 joinIndex;
    } cases[] = {
        {Func({Leaf(2), Int(5)}), 2},
        {Func({Leaf(2), Leaf(2)}), 2},
        {Func({Leaf(1), Leaf(2)}), 0},
        {Func({Leaf(2), Leaf(0)}), 0},
        {Func({constant(), Leaf(3)}), 3},
        {Func({Int(1), Int(2)}), 0},
        {Func({Func({Leaf(4), Int(1)}), Leaf(4)}), 4},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f->get_JoinIndex(), c.joinIndex) << Shape(*c.f);
}

TEST(FunctionNode, FindsTheOneFieldItsNonConstantArgumentsRead) {
    smart_ptr<I_Field> a = CreateField(String("a"), kTypeLong);
    smart_ptr<I_Field> b = CreateField(String("b"), kTypeLong);
    const auto reading = [](const smart_ptr<I_Field>& field) {
        auto leaf = Leaf();
        leaf->field = field;
        return leaf;
    };
    // The constant between the two leaves reads no field and must not spoil the match; two
    // different fields, as below, leave no single answer.
    auto same = Func({reading(a), Int(1), reading(a)});
    EXPECT_EQ(same->FindField(), a);
    EXPECT_EQ(same->get_Field(), a);
    auto two = Func({reading(a), reading(b)});
    EXPECT_EQ(two->FindField(), nullptr);
    EXPECT_EQ(two->get_Field(), nullptr);
    EXPECT_EQ(Func({Int(1), Int(2)})->FindField(), nullptr);
}

TEST(FunctionNode, WalksEveryArgumentForAggregatesAndConstancy) {
    auto aggregate = Leaf();
    aggregate->aggregate = true;
    auto f = Func({Int(1), aggregate});
    EXPECT_TRUE(f->IsAggregate());
    EXPECT_FALSE(f->IsConstant());
    // Constancy is asked through nested functions as well. A function without arguments has
    // nothing that varies, so it counts as constant.
    auto allConstant = Func({Int(1), Func({Str("a"), Dbl(2.0)})});
    EXPECT_TRUE(allConstant->IsConstant());
    EXPECT_TRUE(Func({})->IsConstant());
    // An aggregate over constants answers for its group: it says it is no constant, and so is
    // no function over it.
    auto count = Leaf(0);
    count->aggregate = true;
    EXPECT_FALSE(Func({Int(1), Func({count})})->IsConstant());
    EXPECT_TRUE(Func({Int(1), Func({count})})->IsAggregate());
    EXPECT_FALSE(Func({Int(1), Leaf()})->IsConstant());
}

TEST(FunctionNode, MakesValuesOfItsResultKindIncludingNullAndEmptyText) {
    auto null = Leaf();
    null->null = true;
    // Null and empty text both read as "", so isNull is compared separately; the rows with Str("")
    // and with a null beside "a" differ in nothing else.
    const struct {
        smart_ptr<TestFunction> f;
        ENodeDataType kind;
        VALUE_TYPE type;
        bool isNull;
        const char* text;
    } cases[] = {
        {Func({Int(40), Int(2)}), kDataInteger, kTypeLLong, false, "42"},
        {Func({null}), kDataInteger, kTypeLLong, true, ""},
        {Func({Dbl(0.25), Int(1)}), kDataDouble, kTypeDouble, false, "1.25"},
        {Func({Str("ab"), Str("c")}), kDataString, kTypeString, false, "abc"},
        {Func({Str("")}), kDataString, kTypeString, false, ""},
        {Func({Str("a"), null}), kDataString, kTypeString, true, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.f->get_DataType(), c.kind);
        smart_ptr<I_Value> value = c.f->MakeValue();
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->get_Type(), c.type);
        EXPECT_EQ(value->get_IsNull(), c.isNull) << c.text;
        EXPECT_EQ(value->get_String().toUTF8(), c.text);
    }
    // A null value still has to carry the type of its date or time kind and must not fall back to
    // an integer.
    for (auto [kind, type] :
         {std::pair{kDataDate, kTypeDate}, {kDataTime, kTypeTime}, {kDataDateTime, kTypeDateTime}}) {
        auto leaf = Numbered(0);
        leaf->put_DataType(kind);
        leaf->null = true;
        smart_ptr<I_Value> value = Func({leaf})->MakeValue();
        EXPECT_EQ(value->get_Type(), type);
        EXPECT_TRUE(value->get_IsNull());
    }
}

TEST(FunctionNode, DumpsItsNameAndJoinIndexWithItsArgumentsOneLevelDeeper) {
    EXPECT_EQ(DumpOf(*Func({Int(1), Int(2)}, "F")), "F {join_index = 0}\n    ENode_Int( 1 )\n    ENode_Int( 2 )\n");
    auto tree = Func({Func({Leaf(1)}, "UPPER"), Str("!")}, "||");
    // The leaf's index 1 passes up through UPPER to the outer node, as the constant "!" is
    // skipped. Each level is indented by four more spaces.
    EXPECT_EQ(DumpOf(*tree), "|| {join_index = 1}\n    UPPER {join_index = 1}\n        Dummy Node (ops?)\n    !\n");
}

TEST(FunctionNode, FlattensNestedNodesOfItsOperationWhereThatKeepsTheValue) {
    const auto n = [](i64 v) { return Int(v); };
    // The fifth row must stay nested: 1 - (2 - 3) is 2, but 1 - 2 - 3 is -4. The last row stays
    // too, because plain Func nodes are given no merge rule here.
    const struct {
        smart_ptr<TestFunction> f;
        const char* shape;
    } cases[] = {
        {Op(kPlus, {Op(kPlus, {n(1), n(2)}), n(3)}), "+(1,2,3)"},
        {Op(kPlus, {n(1), Op(kPlus, {n(2), n(3)})}), "+(1,2,3)"},
        {Op(kPlus, {Op(kPlus, {Op(kPlus, {n(1), n(2)}), n(3)}), n(4)}), "+(1,2,3,4)"},
        {Op(kMinus, {Op(kMinus, {n(1), n(2)}), n(3)}), "-(1,2,3)"},
        {Op(kMinus, {n(1), Op(kMinus, {n(2), n(3)})}), "-(1,-(2,3))"},
        {Op(kPlus, {Op(kMinus, {n(1), n(2)}), n(3)}), "+(-(1,2),3)"},
        {Func({Func({n(1), n(2)}), n(3)}), "F(F(1,2),3)"},
    };
    for (const auto& c : cases) {
        c.f->FlattenNested();
        EXPECT_EQ(Shape(*c.f), c.shape);
    }
}

TEST(FunctionNode, FlattensAChainThousandsDeepInOnePass) {
    smart_ptr<TestFunction> chain = Op(kPlus, {Int(1), Int(1)});
    // Each round wraps the chain as the first argument of a new plus. The two ones at the start
    // and 5000 more make 5002 arguments, whose sum is also 5002.
    for (int i = 0; i < 5000; ++i) chain = Op(kPlus, {chain, Int(1)});
    chain->FlattenNested();
    EXPECT_EQ(chain->get_ArgumentCount(), 5002u);
    EXPECT_EQ(chain->get_LLong(0), 5002);
}

TEST(FunctionNode, FoldsConstantArgumentsIntoOneBehindTheOthers) {
    auto plus = Op(kPlus, {Numbered(10), Int(1), Numbered(20), Int(2)});
    plus->FoldConstantArguments();
    // The constants 1 and 2 become a single 3 at the end. The other arguments may change places,
    // here from 10, 20 to 20, 10, so folding suits operations whose result does not depend on that
    // order.
    EXPECT_EQ(Shape(*plus), "+(20,10,3)");
    EXPECT_EQ(plus->get_LLong(0), 33);
    auto none = Op(kPlus, {Numbered(1), Numbered(2)});
    none->FoldConstantArguments();
    EXPECT_EQ(Shape(*none), "+(1,2)");
    auto column = Leaf();
    column->put_DataType(kDataString);
    auto text = Func({column, Str("a"), Str("b")});
    text->FoldConstantArguments();
    // Text constants are joined in their own order, "a" before "b", and stay behind the column.
    EXPECT_EQ(TextOf(*text->get_Child(2)), "ab");
    auto date = Leaf();
    date->put_DataType(kDataDate);
    auto dated = Func({date, Int(1), Int(2)});
    dated->FoldConstantArguments();
    // With a date among the arguments nothing is folded, so the two integers remain separate.
    EXPECT_EQ(dated->get_ArgumentCount(), 3u);
}

TEST(FunctionNode, FoldsANullAmongTheConstantsToANullConstant) {
    // This node is both constant and null, so folding takes it in with the 2, and the null wins
    // over the number.
    smart_ptr<ENode_Int> null(new ENode_Int(0));
    null->SetNull();
    auto plus = Op(kPlus, {Numbered(1), Int(2), null});
    plus->FoldConstantArguments();
    ASSERT_EQ(plus->get_ArgumentCount(), 2u);
    smart_ptr<I_ENode> folded = plus->get_Child(2);
    EXPECT_TRUE(folded->IsConstant());
    EXPECT_TRUE(folded->IsNull());
    // The folded null reaches the whole sum when it is read, although the column still holds 1.
    EXPECT_EQ(plus->get_LLong(0), 0);
    EXPECT_TRUE(plus->IsNull());
}

TEST(FunctionNode, RefusesToPrepareATreeDeeperThanItsLimitAndTearsDownDeepChains) {
    smart_ptr<TestFunction> chain = Func({Int(1)});
    // Counting starts at 1 because the innermost function is already one level. The loop ends at
    // exactly kMaxExpressionDepth functions, the deepest chain that still prepares; one more is
    // refused.
    for (u32 i = 1; i < kMaxExpressionDepth; ++i) chain = Func({chain});
    EXPECT_EQ(chain->Prepare(nullptr), nullptr);
    EXPECT_EQ(chain->get_LLong(0), 1);
    chain = Func({chain});
    const xException deep = CaughtFrom([&] { chain->Prepare(nullptr); });
    EXPECT_EQ(deep.get_ErrorCode(), err::kFeatureNotSupported);
    // Released here, a level at a time; a chain this long would overflow the stack otherwise.
    for (int i = 0; i < 200000; ++i) chain = Func({chain});
    chain = nullptr;
}

}  // namespace
}  // namespace kor::test
