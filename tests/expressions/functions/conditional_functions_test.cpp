/*
 * Checks IF, IFNULL, NULLIF, COALESCE and both forms of CASE: the values they choose, which
 * arguments they read, the kind and length they report, what they refuse and how CASE is dumped.
 * Small builders make the nodes, and tables of cases go through ExpectCases to ExpectReading,
 * which tries the getters one after another. Leaves that count their evaluations show that
 * arguments not needed stay unread. The CASE builders return unprepared nodes, because the refusal
 * tests need Prepare itself to fail; the other tests wrap them in Prepared.
 */
#include "expressions/functions/conditional/conditional_functions.h"

#include <cmath>
#include <limits>
#include <optional>

#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "expressions/functions/conditional/case_expressions.h"
#include "expressions/functions/function_calls.h"
#include "search/predicates/logical_predicates.h"

namespace kor::test {
namespace {

// A NULL leaf still carries a number, 0 in most uses here, so code that compares the number
// without looking at the null flag gives a wrong match.
smart_ptr<TestLeaf> Number(i64 value, bool null = false) {
    auto leaf = Leaf();
    leaf->number = value;
    leaf->null = null;
    return leaf;
}

// The claimed maximum is independent of the text, so a length test can use an empty text and still
// claim 5 units.
smart_ptr<TestLeaf> TextLeaf(std::u16string text, u32 claimedMaximum = 0) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::move(text);
    leaf->maxLength = claimedMaximum;
    return leaf;
}

template <class Node>
smart_ptr<Node> Prepared(smart_ptr<Node> node) {
    // An exception from Prepare passes through to the caller, which is how the refusal tests
    // receive it.
    node->Prepare(nullptr);
    return node;
}

smart_ptr<I_ENode> If(smart_ptr<I_ENode> c, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return Prepared(smart_ptr<I_ENode>(new ENode_Func_If(std::move(c), std::move(a), std::move(b))));
}
smart_ptr<I_ENode> IfNull(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    // Goes through the function table by name, unlike the neighbouring builders, which call the
    // constructors.
    return Call(ConditionalFunctions(), "ifnull", {std::move(a), std::move(b)});
}
smart_ptr<I_ENode> NullIf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return Prepared(smart_ptr<I_ENode>(new ENode_Func_NullIf(std::move(a), std::move(b))));
}
smart_ptr<ENode_Func> Coalesce(std::initializer_list<smart_ptr<I_ENode>> arguments) {
    // Left unprepared: the callers wrap it in Prepared.
    return smart_ptr<ENode_Func>(new ENode_Func_Coalesce(Args(arguments)));
}

// A value as every getter reads it: none for NULL, else its 64-bit integer (none for a text that
// spells no number, which the number getters refuse) and its text.
struct Reading {
    std::optional<i64> number;
    std::string text;
};

// Tells three outcomes apart: no Reading is NULL, a Reading without a number is a text that the
// number getters refuse, and a full Reading has both. Nodes are read several times over, so a
// result must not depend on an earlier read.
void ExpectReading(I_ENode& node, const std::optional<Reading>& expected) {
    if (expected && !expected->number) {
        EXPECT_THROW(node.get_LLong(0), xException);
        EXPECT_THROW(node.get_Long(0), xException);
        EXPECT_THROW(node.get_Double(0), xException);
    } else {
        // NULL reads as 0, so the value alone cannot show it. IsNull is asked again after each
        // getter, because each of them evaluates the node and has to leave the null state right.
        EXPECT_EQ(node.get_LLong(0), expected ? *expected->number : 0);
        EXPECT_EQ(node.IsNull(), !expected);
        node.get_Long(0);
        EXPECT_EQ(node.IsNull(), !expected);
        node.get_Double(0);
        EXPECT_EQ(node.IsNull(), !expected);
    }
    EXPECT_EQ(TextOf(node), expected ? expected->text : "<none>");
    // The '#' makes the terminator visible: for a NULL, CopyString has to write a zero over it and
    // return the start of the buffer. The expected texts have to fit into these 32 units.
    UChar buffer[32] = {u'#'};
    const UChar* end = node.CopyString(0, buffer, 32);
    EXPECT_EQ(node.IsNull(), !expected);
    EXPECT_EQ(String(buffer, static_cast<i32>(end - buffer)).toUTF8(), expected ? expected->text : "");
    if (!expected) {
        EXPECT_EQ(end, buffer);
        EXPECT_EQ(buffer[0], u'\0');
    }
}

struct Case {
    const char* call;
    smart_ptr<I_ENode> node;
    // An empty optional means NULL; Reading{std::nullopt, ""} is an empty text, which is not NULL.
    std::optional<Reading> value;
};

void ExpectCases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ExpectReading(*c.node, c.value);
    }
}

const std::nullopt_t kNull = std::nullopt;

TEST(ConditionalFunctions, ChooseTheirStatedValues) {
    // Makes a NULL that arises by computing, from a NULL a plus 1, and not from a NULL literal.
    const auto aPlusOne = [] { return smart_ptr<I_ENode>(new ENode_Func_Plus(Number(0, true), Int(1))); };
    // A NULL condition counts as false, so if(NULL, 5, 6) gives 6. In NULLIF a NULL equals
    // nothing: with a NULL second argument the first comes back, and with a NULL first argument
    // the result is NULL because that argument is. Texts compare by case, so 'a' and 'A' differ.
    const Case cases[] = {
        {"if(1, 5, 6)", If(Int(1), Int(5), Int(6)), Reading{5, "5"}},
        {"if(0, 5, 6)", If(Int(0), Int(5), Int(6)), Reading{6, "6"}},
        {"if(NULL, 5, 6)", If(Null(), Int(5), Int(6)), Reading{6, "6"}},
        {"if(NULL, 5, NULL)", If(Null(), Int(5), Null()), kNull},
        {"if(1, NULL, 6)", If(Int(1), Null(), Int(6)), kNull},
        {"ifnull(NULL, NULL)", IfNull(Null(), Null()), kNull},
        {"ifnull(5, 6)", IfNull(Int(5), Int(6)), Reading{5, "5"}},
        {"ifnull(NULL, 6)", IfNull(Null(), Int(6)), Reading{6, "6"}},
        {"ifnull('', 'x')", IfNull(Str(""), Str("x")), Reading{std::nullopt, ""}},
        {"ifnull(a + 1, 'none') for a NULL a", IfNull(aPlusOne(), Str("none")), Reading{std::nullopt, "none"}},
        {"nullif(5, 5)", NullIf(Int(5), Int(5)), kNull},
        {"nullif(5, 6)", NullIf(Int(5), Int(6)), Reading{5, "5"}},
        {"nullif(5, x) for a NULL x", NullIf(Int(5), Number(0, true)), Reading{5, "5"}},
        {"nullif(x, 5) for a NULL x", NullIf(Number(0, true), Int(5)), kNull},
        {"nullif('a', 'a')", NullIf(Str("a"), Str("a")), kNull},
        {"nullif('a', 'A')", NullIf(Str("a"), Str("A")), Reading{std::nullopt, "a"}},
        {"nullif('', x) for a NULL x", NullIf(Str(""), Null()), Reading{std::nullopt, ""}},
        {"coalesce(x, y, 3)", Prepared(Coalesce({Number(0, true), Number(0, true), Int(3)})), Reading{3, "3"}},
        {"coalesce(NULL, 'b', 'c')", Prepared(Coalesce({Null(), Str("b"), Str("c")})), Reading{std::nullopt, "b"}},
        {"coalesce(x, y)", Prepared(Coalesce({Number(0, true), Number(0, true)})), kNull},
    };
    ExpectCases(cases);
}

TEST(ConditionalFunctions, EvaluateOnlyWhatTheResultNeeds) {
    auto condition = Number(0, true);
    auto a = Number(1);
    auto b = Number(2);
    const smart_ptr<I_ENode> nullCondition = If(condition, a, b);
    EXPECT_EQ(nullCondition->get_LLong(0), 2);
    EXPECT_EQ(a->evaluations, 0);
    // The node is kept and only its leaf changes, so the second read has to evaluate the condition
    // anew.
    condition->null = false;
    condition->number = 1;
    EXPECT_EQ(nullCondition->get_LLong(0), 1);
    // This one evaluation dates from the first read, when the condition was NULL; the second read
    // added none.
    EXPECT_EQ(b->evaluations, 1);

    // Serves both IFNULL here and COALESCE below; the single check at the end covers the two.
    auto unread = Number(9);
    IfNull(Int(5), unread)->get_LLong(0);
    auto x = Number(0, true);
    auto y = Number(0, true);
    auto three = Number(3);
    const smart_ptr<ENode_Func> all = Prepared(Coalesce({x, y, three}));
    EXPECT_EQ(all->get_LLong(0), 3);
    // Getting to the 3 takes at least one read of each leaf, so a sum of 3 means exactly one each:
    // the test for NULL and the fetching of the value share a read.
    EXPECT_EQ(x->evaluations + y->evaluations + three->evaluations, 3);
    Prepared(Coalesce({Int(1), unread, Int(3)}))->get_LLong(0);
    EXPECT_EQ(unread->evaluations, 0);
}

TEST(ConditionalFunctions, ReadTheConditionAtTheWidthAsked) {
    // 2^32 is 0 in its low 32 bits: the 32-bit getter finds the condition false.
    const smart_ptr<I_ENode> wide = If(Int(i64{1} << 32), Int(5), Int(6));
    // The same node gives different branches at different widths: 6 here, and 5 from the 64-bit
    // getter, which sees the set bit.
    EXPECT_EQ(wide->get_Long(0), 6);
    EXPECT_EQ(wide->get_LLong(0), 5);
    // A NaN compares equal to nothing, so NULLIF keeps it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(NullIf(Dbl(nan), Dbl(nan))->get_Double(0)));
}

TEST(ConditionalFunctions, TakeTheirKindsAndLengths) {
    // In these two cases the kind is that of the third argument, not the second.
    EXPECT_EQ(If(Leaf(), Int(1), Str("x"))->get_DataType(), kDataString);
    EXPECT_EQ(If(Leaf(), Str("x"), Dbl(2.5))->get_DataType(), kDataDouble);
    // The NULL literal brings no kind of its own, so the other argument decides.
    EXPECT_EQ(NullIf(Null(), Int(5))->get_DataType(), kDataInteger);
    EXPECT_EQ(Prepared(Coalesce({Null(), Str("a")}))->get_DataType(), kDataString);
    EXPECT_EQ(If(Leaf(), Str("ab"), Str("cd"))->get_MaxLength(0), 2u);
    // The longest claim wins, 5 out of 2, 3 and 5; the lengths are not added up.
    const smart_ptr<ENode_Func> texts = Prepared(Coalesce({TextLeaf(u"", 2), TextLeaf(u"", 3), TextLeaf(u"", 5)}));
    EXPECT_EQ(texts->get_MaxLength(0), 5u);
    EXPECT_EQ(texts->get_LengthState(), kLengthUnbounded);
    EXPECT_EQ(IfNull(Str("ab"), Str("abc"))->get_MaxLength(0), 3u);
    EXPECT_EQ(IfNull(Str("ab"), Str("abc"))->get_LengthState(), kLengthFixed);
}

TEST(ConditionalFunctions, RefuseMixedKindsAndShortLists) {
    // The nodes are made inside a callable because the exception comes while they are built or
    // prepared, and CaughtFrom has to be around it. The name and text are the exception's first
    // two arguments; the text is a position counted from 1 or the limit that was broken.
    struct Refusal {
        const char* call;
        std::function<void()> prepare;
        u32 code;
        const char* name;
        const char* text;
    } const cases[] = {
        {"nullif(1, 1.5)", [] { NullIf(Int(1), Dbl(1.5)); }, err::kWrongArgumentKind, "NullIF", "2"},
        {"coalesce(1, 2, 'a')",
         [] {
             // The first two agree on integer, so the third is the one reported.
             Prepared(Coalesce({Int(1), Int(2), Str("a")}));
         },
         err::kWrongArgumentKind, "Coalesce", "3"},
        {"coalesce(1)", [] { Prepared(Coalesce({Int(1)})); }, err::kTooFewArguments, "Coalesce", "2"},
        {"coalesce of 65536 values",
         [] {
             smart_ptr<ArrayOfSmartPtrs<I_ENode>> values(new ArrayOfSmartPtrs<I_ENode>());
             // One value more than the 65535 allowed. The constructor itself refuses the list, so
             // no Prepare follows.
             for (u32 i = 0; i < 65536; ++i) values->AddItem(Int(1));
             new ENode_Func_Coalesce(values);
         },
         err::kTooManyArguments, "Coalesce", "65535"},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.call);
        const xException e = CaughtFrom(r.prepare);
        EXPECT_EQ(e.get_ErrorCode(), r.code);
        EXPECT_EQ(TextArg(e, 1), r.name);
        EXPECT_EQ(TextArg(e, 2), r.text);
    }
    ExpectTableMatchesNodes(ConditionalFunctions());
}

// Builds CASE [operand] WHEN w THEN t ... [ELSE e] END as the tree walker does.
template <class Form>
smart_ptr<Form> MakeCase(std::initializer_list<std::pair<smart_ptr<I_ENode>, smart_ptr<I_ENode>>> clauses,
                         smart_ptr<I_ENode> otherwise = nullptr, smart_ptr<I_ENode> operand = nullptr) {
    smart_ptr<Form> node(new Form());
    // Only the simple form has put_Operand. The constexpr test keeps the call out of the searched
    // form, where it would not compile, and an operand given there would be dropped.
    if constexpr (std::is_same_v<Form, ENode_Func_SimpleCase>) node->put_Operand(std::move(operand));
    // A WHEN and its THEN belong together by position, so both are added in the same step.
    for (const auto& [when, then] : clauses) {
        node->AddWhen(when);
        node->AddThen(then);
    }
    // Without an ELSE nothing is put, and a CASE that matches no clause then gives NULL.
    if (otherwise) node->put_Else(std::move(otherwise));
    return node;
}

// Takes the parts in the order SQL writes them; MakeCase has the operand last, since the searched
// form goes without it.
smart_ptr<ENode_Func_SimpleCase> Simple(
    smart_ptr<I_ENode> operand, std::initializer_list<std::pair<smart_ptr<I_ENode>, smart_ptr<I_ENode>>> clauses,
    smart_ptr<I_ENode> otherwise = nullptr) {
    return MakeCase<ENode_Func_SimpleCase>(clauses, std::move(otherwise), std::move(operand));
}

smart_ptr<ENode_Func_SearchedCase> Searched(
    std::initializer_list<std::pair<smart_ptr<I_ENode>, smart_ptr<I_ENode>>> clauses,
    smart_ptr<I_ENode> otherwise = nullptr) {
    return MakeCase<ENode_Func_SearchedCase>(clauses, std::move(otherwise));
}

TEST(CaseExpressions, ChooseTheFirstMatchingClause) {
    // Of two equal WHENs the first wins. A NULL matches nothing in the simple form, not even a
    // WHEN that reads the same: the NULL leaves here carry 0 and are set against a real 0, yet the
    // ELSE value 2 comes out. In the searched form a nonzero number such as 5 is true and NULL is
    // false. A chosen THEN that is NULL stays the result and does not fall through to ELSE.
    const Case cases[] = {
        {"CASE 1 WHEN 1 THEN 'a' WHEN 1 THEN 'b' END",
         Prepared(Simple(Int(1), {{Int(1), Str("a")}, {Int(1), Str("b")}})), Reading{std::nullopt, "a"}},
        {"CASE 2 WHEN 1 THEN 'a' WHEN 1 THEN 'b' END",
         Prepared(Simple(Int(2), {{Int(1), Str("a")}, {Int(1), Str("b")}})), kNull},
        {"CASE NULL WHEN 0 THEN 1 ELSE 2 END", Prepared(Simple(Number(0, true), {{Int(0), Int(1)}}, Int(2))),
         Reading{2, "2"}},
        {"CASE x WHEN NULL THEN 1 ELSE 2 END", Prepared(Simple(Int(0), {{Number(0, true), Int(1)}}, Int(2))),
         Reading{2, "2"}},
        {"CASE NULL WHEN '' THEN 1 ELSE 2 END", Prepared(Simple(Null(), {{Str(""), Int(1)}}, Int(2))), Reading{2, "2"}},
        {"CASE 'b' WHEN 'a' THEN 1 WHEN 'b' THEN 2 END",
         Prepared(Simple(Str("b"), {{Str("a"), Int(1)}, {Str("b"), Int(2)}})), Reading{2, "2"}},
        {"CASE 1.5 WHEN 1.5 THEN 7 END", Prepared(Simple(Dbl(1.5), {{Dbl(1.5), Int(7)}})), Reading{7, "7"}},
        {"CASE WHEN 0 THEN 1 WHEN 5 THEN 2 END", Prepared(Searched({{Int(0), Int(1)}, {Int(5), Int(2)}})),
         Reading{2, "2"}},
        {"CASE WHEN NULL THEN 1 ELSE 3 END", Prepared(Searched({{Null(), Int(1)}}, Int(3))), Reading{3, "3"}},
        {"CASE WHEN 0 THEN 1 END", Prepared(Searched({{Int(0), Int(1)}})), kNull},
        {"CASE WHEN 1 THEN NULL ELSE 'x' END", Prepared(Searched({{Int(1), Null()}}, Str("x"))), kNull},
    };
    ExpectCases(cases);
}

TEST(CaseExpressions, ReadTheOperandOnceAndOnlyTheChosenResult) {
    auto operand = Number(3);
    // One leaf stands in both losing THENs and in the ELSE, so its count of 0 covers all three
    // places.
    auto unchosen = Number(1);
    auto chosen = Number(2);
    const auto node = Prepared(Simple(operand, {{Int(1), unchosen}, {Int(2), unchosen}, {Int(3), chosen}}, unchosen));
    EXPECT_EQ(node->get_LLong(0), 2);
    // The operand 3 is compared with 1, 2 and 3 but evaluated once: its value is held across the
    // comparisons, so an operand with a costly or changing value is read consistently.
    EXPECT_EQ(operand->evaluations, 1);
    EXPECT_EQ(unchosen->evaluations, 0);
    EXPECT_EQ(chosen->evaluations, 1);
}

TEST(CaseExpressions, CountEveryPartAsAChild) {
    auto operand = Leaf(2);
    const auto node = Prepared(Simple(operand, {{Int(1), Str("a")}}, Str("b")));
    // The operand, one WHEN, one THEN and the ELSE make 4.
    EXPECT_EQ(node->get_ChildCount(), 4u);
    // The literals take part in no join, so the index 2 comes from the operand leaf; in the
    // searched form below, 3 comes from the leaf in the WHEN.
    EXPECT_EQ(node->get_JoinIndex(), 2u);
    EXPECT_FALSE(node->IsConstant());
    // With literals in every place the whole CASE is constant; a single leaf is enough to end
    // that.
    EXPECT_TRUE(Prepared(Simple(Int(1), {{Int(1), Str("a")}}, Str("b")))->IsConstant());
    const auto searched = Prepared(Searched({{Leaf(3), Int(1)}}));
    EXPECT_EQ(searched->get_JoinIndex(), 3u);
    EXPECT_FALSE(searched->IsConstant());
}

TEST(CaseExpressions, TakeTheFirstKnownKindOfTheirResultsAndTheLongestOfTheirTexts) {
    // The THEN is a NULL literal without a kind, so the search goes on to the ELSE.
    EXPECT_EQ(Prepared(Searched({{Int(1), Null()}}, Str("x")))->get_DataType(), kDataString);
    // The WHEN text claims 99 units but never becomes the result, so it must not count: the
    // maximum is that of "ab" and "abcd", 4, and the length state is fixed as well.
    const auto texts = Prepared(Searched({{TextLeaf(u"", 99), Str("ab")}}, Str("abcd")));
    EXPECT_EQ(texts->get_MaxLength(0), 4u);
    EXPECT_EQ(texts->get_LengthState(), kLengthFixed);
}

TEST(CaseExpressions, RefuseWhatDoesNotFit) {
    struct Refusal {
        const char* call;
        // Built but not yet prepared: the parts are accepted one by one, and the check across them
        // waits for Prepare.
        smart_ptr<ENode_Func_Case> node;
        u32 code;
        const char* text;
    };
    // Written out by hand because MakeCase adds clauses in pairs and cannot leave a WHEN without
    // its THEN.
    const auto unmatched = [] {
        smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
        node->AddWhen(Int(1));
        return node;
    };
    // The text names the part that does not fit: "Else", or the number of the clause counted from
    // 1. With operand 1, WHEN 1 fits and WHEN 2.5 does not, so "2" is reported.
    const Refusal cases[] = {
        {"CASE WHEN c THEN 1 ELSE 'x' END", Searched({{Leaf(), Int(1)}}, Str("x")), err::kWrongArgumentKind, "Else"},
        {"CASE WHEN c THEN 1 WHEN d THEN 'x' END", Searched({{Leaf(), Int(1)}, {Leaf(), Str("x")}}),
         err::kWrongArgumentKind, "2"},
        {"CASE 1 WHEN 'a' THEN 1 END", Simple(Int(1), {{Str("a"), Int(1)}}), err::kWrongArgumentKind, "1"},
        {"CASE 1 WHEN 1 THEN 1 WHEN 2.5 THEN 2 END", Simple(Int(1), {{Int(1), Int(1)}, {Dbl(2.5), Int(2)}}),
         err::kWrongArgumentKind, "2"},
        {"a WHEN without THEN", unmatched(), err::kTooFewArguments, "one THEN for each WHEN"},
        {"no clause", Searched({}), err::kExpressionMissing, ""},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.call);
        const xException e = CaughtFrom([&] { r.node->Prepare(nullptr); });
        EXPECT_EQ(e.get_ErrorCode(), r.code);
        // The node outlives its failed Prepare and can still be asked for its name.
        EXPECT_EQ(TextArg(e, 1), r.node->get_Name());
        EXPECT_EQ(TextArg(e, 2), r.text);
    }
}

TEST(CaseExpressions, DumpTheirParts) {
    const auto simple = Prepared(Simple(Int(1), {{Int(2), Str("a")}}));
    const std::string dump = DumpOf(*simple);
    // Position 0, not merely found: the dump has to begin with the node's own line.
    EXPECT_EQ(dump.find("SimpleCase {join_index = 0}"), 0u) << dump;
    const size_t sw = dump.find("Switch"), when = dump.find("When_Array"), then = dump.find("Then_Array");
    EXPECT_TRUE(sw < when && when < then) << dump;
    // The last five characters, line end included. This CASE has no ELSE, yet the label is still
    // written, with nothing after it.
    EXPECT_EQ(dump.substr(dump.size() - 5), "Else\n") << dump;
    const std::string searched = DumpOf(*Prepared(Searched({{Int(1), Int(2)}}, Int(3))));
    EXPECT_EQ(searched.find("Switch"), std::string::npos);
    EXPECT_NE(searched.find("Else"), std::string::npos);

    // The array is counted from 1, and its dump has to be the dumps of its items one after
    // another, with nothing added between them.
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> parts = Args({Int(1), Str("a")});
    MemoryStream stream;
    DumpENodeArray(stream, *parts);
    EXPECT_EQ(stream.text, DumpOf(*query_interface<I_Node>(parts->get_Item(1))) +
                               DumpOf(*query_interface<I_Node>(parts->get_Item(2))));
}

TEST(CaseExpressions, DumpTheConditionsOfTheSearchedFormAsPredicates) {
    // A predicate can stand in a WHEN like any other node; the two kinds used here leave different
    // names in the dump.
    smart_ptr<I_ENode> first(new ENode_Pred_Not(Int(0)));
    smart_ptr<I_ENode> second(new ENode_Pred_Expr(Int(1)));
    const std::string searched = DumpOf(*Prepared(Searched({{first, Int(2)}, {second, Int(3)}})));
    const size_t when = searched.find("When_Array"), negation = searched.find("NOT {join_index = 0}"),
                 wrapped = searched.find("Pred_Expr {join_index = 0}"), then = searched.find("Then_Array");
    // The conditions must appear in clause order between the two labels. Since find gives npos,
    // the largest value, for a missing text, the last term makes sure that the THEN label is there
    // at all.
    EXPECT_TRUE(when < negation && negation < wrapped && wrapped < then && then != std::string::npos) << searched;

    // The same check for an array typed as predicates, whose items can be dumped without asking
    // for another interface first.
    smart_ptr<ArrayOfSmartPtrs<ENode_Pred>> predicates(new ArrayOfSmartPtrs<ENode_Pred>(2));
    predicates->AddItem(smart_ptr<ENode_Pred>(new ENode_Pred_Not(Int(0))));
    predicates->AddItem(smart_ptr<ENode_Pred>(new ENode_Pred_Expr(Int(1))));
    MemoryStream stream;
    DumpPredArray(stream, *predicates);
    EXPECT_EQ(stream.text, DumpOf(*predicates->get_Item(1)) + DumpOf(*predicates->get_Item(2)));
}

}  // namespace
}  // namespace kor::test
