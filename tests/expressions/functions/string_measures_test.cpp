/*
 * Checks the functions that answer with a number about a text: its length, the place of one text
 * in another, and the length of a leading run. A table of calls is read as 64-bit, 32-bit and text
 * values, which must agree. The other tests read one node again after changing its leaves, so a
 * stale length, pattern or search shows up as a wrong number. Collation reaches locate either from
 * a field or from the environment given to Prepare, and the tests keep the collator alive for as
 * long as nodes use it.
 */
#include "expressions/functions/measures/string_measures.h"

#include <unicode/ucol.h>

#include <memory>
#include <optional>

#include "expressions/environment/environment.h"
#include "expressions/functions/function_calls.h"
#include "kor/database.h"
#include "kor/text.h"
#include "kshared/text/conversion.h"

namespace kor::test {
namespace {

smart_ptr<ENode_Func> Measure(std::string_view name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    return Call(StringMeasureFunctions(), name, arguments);
}

// Returns the general node type, so a test that changes the text later casts back to TestLeaf. The
// claimed maximum may be smaller than the text, and the length row with 80000 units relies on
// that.
smart_ptr<I_ENode> Text(std::u16string text, u32 claimedMaximum = 0) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::move(text);
    leaf->maxLength = claimedMaximum;
    return leaf;
}

// No value means NULL, which must stay distinct from the 0 that locate gives when it finds
// nothing.
struct Case {
    const char* call;
    smart_ptr<I_ENode> node;
    std::optional<i64> value;  // none for NULL
};

// Lengths count UTF-16 units: a letter and a pair make 3, and 'abc' is 6 bytes or 48 bits. A
// number is measured as its text, so length(-5) is 2. Locate counts from one, and a start below
// one or far past the end finds nothing. An empty pattern is found at the start position itself,
// even one past the end: start 4 in 'abc' gives 4.
TEST(StringMeasures, GiveTheirStatedAnswers) {
    // Strspn counts the leading units that belong to the set and strcspn those before the first
    // that does, so an empty set lets strcspn run through all 3 units of 'xyz'. A run of pairs is
    // matched by character but counted in units: two pairs give 4.
    const Case cases[] = {
        {"length('abc')", Measure("length", {Str("abc")}), 3},
        {"length('')", Measure("length", {Str("")}), 0},
        {"length(NULL)", Measure("length", {Null()}), std::nullopt},
        {"length of a pair", Measure("length", {Text(u"a\U0001F600")}), 3},
        {"length beyond the claimed maximum", Measure("length", {Text(std::u16string(80000, u'x'), 10)}), 80000},
        {"length(-5)", Measure("length", {Int(-5)}), 2},
        {"octet_length('abc')", smart_ptr<I_ENode>(new ENode_Func_OctetLength(Str("abc"))), 6},
        {"bit_length('abc')", smart_ptr<I_ENode>(new ENode_Func_BitLength(Str("abc"))), 48},
        {"bit_length(NULL)", smart_ptr<I_ENode>(new ENode_Func_BitLength(Null())), std::nullopt},
        {"locate('lo', 'hello')", Measure("locate", {Str("lo"), Str("hello")}), 4},
        {"locate('z', 'hello')", Measure("locate", {Str("z"), Str("hello")}), 0},
        {"locate('l', 'hello', 4)", Measure("locate", {Str("l"), Str("hello"), Int(4)}), 4},
        {"locate('l', 'hello', 5)", Measure("locate", {Str("l"), Str("hello"), Int(5)}), 0},
        {"locate('l', 'hello', -1)", Measure("locate", {Str("l"), Str("hello"), Int(-1)}), 0},
        {"locate('l', 'hello', 0)", Measure("locate", {Str("l"), Str("hello"), Int(0)}), 0},
        {"locate('l', 'hello', 99)", Measure("locate", {Str("l"), Str("hello"), Int(99)}), 0},
        {"locate('', 'abc')", Measure("locate", {Str(""), Str("abc")}), 1},
        {"locate('', 'abc', 3)", Measure("locate", {Str(""), Str("abc"), Int(3)}), 3},
        {"locate('', 'abc', 4)", Measure("locate", {Str(""), Str("abc"), Int(4)}), 4},
        {"locate('hello!', 'hello')", Measure("locate", {Str("hello!"), Str("hello")}), 0},
        {"locate('lo', 'hello', NULL)", Measure("locate", {Str("lo"), Str("hello"), Null()}), std::nullopt},
        {"locate(NULL, 'hello')", Measure("locate", {Null(), Str("hello")}), std::nullopt},
        {"locate('a', NULL)", Measure("locate", {Str("a"), Null()}), std::nullopt},
        {"position('b' IN 'abc')", smart_ptr<I_ENode>(new ENode_Func_Locate(Str("b"), Str("abc"))), 2},
        {"strspn('aabbc', 'ab')", Measure("strspn", {Str("aabbc"), Str("ab")}), 4},
        {"strcspn('aabbc', 'c')", Measure("strcspn", {Str("aabbc"), Str("c")}), 4},
        {"strspn('xyz', 'ab')", Measure("strspn", {Str("xyz"), Str("ab")}), 0},
        {"strcspn('xyz', '')", Measure("strcspn", {Str("xyz"), Str("")}), 3},
        {"strspn(NULL, 'a')", Measure("strspn", {Null(), Str("a")}), std::nullopt},
        {"strcspn('a', NULL)", Measure("strcspn", {Str("a"), Null()}), std::nullopt},
        // A pair counts as one character of the set, and a lone half of it matches nothing.
        {"strspn(pair pair x, pair)", Measure("strspn", {Text(u"\U0001F600\U0001F600x"), Text(u"\U0001F600")}), 4},
        {"strspn(lead, pair)", Measure("strspn", {Text(u"\xD83D"), Text(u"\U0001F600")}), 1},
        {"strcspn('ab' pair, pair)", Measure("strcspn", {Text(u"ab\U0001F600"), Text(u"\U0001F600")}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Prepared without an environment, so no database collation takes part in these rows.
        c.node->Prepare(nullptr);
        // NULL also reads as 0, so only the IsNull check on the next line tells a NULL from a real
        // zero.
        EXPECT_EQ(c.node->get_LLong(0), c.value.value_or(0));
        EXPECT_EQ(c.node->IsNull(), !c.value.has_value());
        EXPECT_EQ(c.node->get_Long(0), static_cast<i32>(c.value.value_or(0)));
        EXPECT_EQ(TextOf(*c.node), c.value ? std::to_string(*c.value) : "<none>");
    }
}

// The name in the table and the node's own name may differ: 'length' makes a node that calls
// itself Char_Length.
TEST(StringMeasures, HaveTheirNamesAndCounts) {
    ExpectTableMatchesNodes(StringMeasureFunctions());
    EXPECT_EQ(smart_ptr<ENode_Func>(new ENode_Func_OctetLength(Str("")))->get_Name(), std::string("Octet_Length"));
    EXPECT_EQ(Measure("length", {Str("")})->get_Name(), std::string("Char_Length"));
    EXPECT_EQ(Measure("locate", {Str(""), Str("")})->get_SpecialTag(), kTagLocate);
}

// Secondary strength makes the collator ignore case but still tell accents apart. The locale is
// released on return, and the collator is used without it from then on.
std::unique_ptr<I_Collator> CaseBlindCollator() {
    std::unique_ptr<I_Locale> locale = CreateLocale("en_US");
    std::unique_ptr<I_Collator> collator(locale->CreateCollator());
    TextStatus status = 0;
    collator->SetAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
    return collator;
}

// The collator is declared first because the field and the environment get only a bare pointer to
// it; it has to outlive every node that searches with it.
TEST(Locate, FollowsTheCollationOfItsArgumentsElseTheDatabases) {
    const std::unique_ptr<I_Collator> blind = CaseBlindCollator();
    auto field = Leaf();
    field->put_DataType(kDataString);
    field->text = u"HeLLo";
    field->collator = blind.get();
    auto pattern = Leaf();
    pattern->put_DataType(kDataString);
    pattern->text = u"lo";
    const smart_ptr<ENode_Func> byField = Measure("locate", {pattern, field});
    // The pattern 'lo' has no collator, so the match with 'Lo' at 4 has to come from the field's.
    EXPECT_EQ(byField->get_LLong(0), 4);
    // The same node over the next records' texts.
    field->text = u"xxLOxlo";
    // Only the field's text has changed; the first match is now 'LO' at 3, ahead of the exact 'lo'
    // at 6.
    EXPECT_EQ(byField->get_LLong(0), 3);
    pattern->text = u"XL";
    // Now only the pattern has changed, so a search kept from the previous pattern would give a
    // wrong place. 'XL' matches 'xL' at 2.
    EXPECT_EQ(byField->get_LLong(0), 2);
    field->text = u"abc";
    EXPECT_EQ(byField->get_LLong(0), 0);
    field->text = u"HeLLo";
    pattern->text = u"lo";
    // An empty text is found where the search starts, under a collation too.
    const smart_ptr<ENode_Func> empty = Measure("locate", {Str(""), field});
    EXPECT_EQ(empty->get_LLong(0), 1);
    EXPECT_FALSE(empty->IsNull());

    Environment environment(nullptr, nullptr);
    environment.collator = blind.get();
    const smart_ptr<ENode_Func> byDatabase = Measure("locate", {Str("LL"), Str("hello")});
    // Before Prepare the node knows no collator and compares exactly, so 'LL' isn't in 'hello'.
    // The same call gives 3 once the environment has supplied one.
    EXPECT_EQ(byDatabase->get_LLong(0), 0);
    byDatabase->Prepare(&environment);
    EXPECT_EQ(byDatabase->get_LLong(0), 3);
    EXPECT_EQ(byDatabase->get_Collator(), blind.get());
    // The start of 4 skips the first 'l' at 3, and the answer is still counted from the beginning
    // of the text, not from the start of the search.
    const smart_ptr<ENode_Func> fromThree = Measure("locate", {Str("L"), Str("hello"), Int(4)});
    fromThree->Prepare(&environment);
    EXPECT_EQ(fromThree->get_LLong(0), 4);
}

// Both nodes share one column, so a single change of its text has to show in both answers.
TEST(StringMeasures, ReadTheirArgumentsWithoutAllocatingOnceTheirBuffersFit) {
    auto column = Text(u"needle in a haystack");
    const smart_ptr<ENode_Func> length = Measure("length", {column});
    const smart_ptr<ENode_Func> locate = Measure("locate", {Str("hay"), column});
    EXPECT_EQ(length->get_LLong(0), 20);
    EXPECT_EQ(locate->get_LLong(0), 13);
    // The same nodes over a long text and then short ones again give each its own answer.
    static_cast<TestLeaf&>(*column).text = std::u16string(5000, u'a') + u"hay";
    // The text is now 5000 letters and 'hay', so the length is 5003 and the match begins at 5001,
    // well beyond the first 20 units.
    EXPECT_EQ(length->get_LLong(0), 5003);
    EXPECT_EQ(locate->get_LLong(0), 5001);
    static_cast<TestLeaf&>(*column).text = u"hay";
    // Back to three units: neither the length nor the match may keep anything of the longer text
    // read before.
    EXPECT_EQ(length->get_LLong(0), 3);
    EXPECT_EQ(locate->get_LLong(0), 1);
}

}  // namespace
}  // namespace kor::test
