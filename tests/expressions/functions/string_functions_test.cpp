/*
 * Builds call nodes for slicing, case, trim and joining functions over literal or leaf arguments
 * and checks the text they give. The table tests pair each call with its expected text, and
 * ExpectCases hands every row to ExpectText. That helper reads a node several times, by two
 * getters and with and without a cut, so a row also proves that a node gives the same answer when
 * read again. The remaining tests cover what a table of texts can't show: changing leaves, refused
 * sizes, shared arguments, skipped evaluation, declared lengths, dumps and locales.
 */
#include <memory>
#include <optional>

#include "expressions/functions/function_calls.h"
#include "expressions/functions/strings/case_trim_functions.h"
#include "expressions/functions/strings/joining_functions.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "kor/database.h"
#include "kshared/text/whole_characters.h"
#include "search/predicates/logical_predicates.h"
#include "support/doubles/interface_stubs.h"
#include "text/locale/localizable_imp.h"

namespace kor::test {
namespace {

// Tries the three tables in turn and builds the call from the first that knows the name, so a test
// need not say which table a function lives in. ADD_FAILURE is used because the fatal googletest
// macros only work in functions that return void; it records the failure and the null return
// follows.
smart_ptr<ENode_Func> Fn(std::string_view name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    for (auto table : {SlicingFunctions(), CaseTrimFunctions(), JoiningFunctions()})
        if (FindFunction(table, name) != nullptr) return Call(table, name, arguments);
    ADD_FAILURE() << "no function " << name;
    return nullptr;
}

// The claimed maximum is set apart from the text, so a leaf can claim 10 units and hold 80000. The
// result keeps its TestLeaf type because tests later change its text or read its evaluation count
// through the same pointer.
smart_ptr<TestLeaf> TextLeaf(std::u16string text, u32 claimedMaximum = 0) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::move(text);
    leaf->maxLength = claimedMaximum;
    return leaf;
}

// Turns a set of characters into its complement for head and tail: over 'aabxa', not('x') takes
// the same leading 'aab' as the plain set 'ab'.
smart_ptr<I_ENode> Not(smart_ptr<I_ENode> set) { return smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(set))); }

// The returned string is copied from a bare pointer, so it ends at the first zero unit and can't
// carry one inside. The copy is made before the temporary String goes away.
std::u16string U16(const std::string& utf8) { return String(utf8.c_str(), -1, "UTF-8").view().data(); }

// The call text only labels failures; the node is what gets evaluated, so the two have to be kept
// in step by hand. An empty text and no text are different expectations: left('abc', 0) gives an
// empty text, left(NULL, -1) gives NULL.
struct Case {
    const char* call;
    smart_ptr<I_ENode> node;
    std::optional<std::u16string> text;  // none for NULL
};

// Both text getters give the same text, whole without a limit, and cut only by the caller's
// limit or capacity.
void ExpectText(I_ENode& node, const std::optional<std::u16string>& expected) {
    // A missing value is how this getter reports NULL. The next check is fatal because the value
    // is dereferenced further down; it leaves only this helper, so the remaining rows of a table
    // still run.
    const std::optional<String> whole = node.get_String(0, kNoLengthLimit);
    ASSERT_EQ(whole.has_value(), expected.has_value());
    // Asked after the first getter and again after CopyString, since each of them has to leave the
    // node in the right NULL state by itself.
    EXPECT_EQ(node.IsNull(), !expected);
    // The filler makes a missing terminator visible: if CopyString wrote none, the unit at the
    // returned end would still be '#'. The eight spare units leave room for the terminator and
    // give a NULL result a real buffer too; 'abc' gets 11 units.
    std::vector<UChar> buffer((expected ? expected->size() : 0) + 8, u'#');
    const UChar* end = node.CopyString(0, buffer.data(), static_cast<u32>(buffer.size()));
    EXPECT_EQ(node.IsNull(), !expected);
    EXPECT_EQ(*end, u'\0');
    if (!expected) {
        // A NULL copies as an empty text, so the end is the start of the buffer and the terminator
        // checked above sits in its first unit.
        EXPECT_EQ(end, buffer.data());
        return;
    }
    EXPECT_EQ(std::u16string(whole->view()), *expected);
    EXPECT_EQ(std::u16string(static_cast<const UChar*>(buffer.data()), end), *expected);
    // A cut keeps whole characters.
    const std::u16string cut = expected->substr(0, WholeEnd(expected->data(), expected->size(), 2));
    // The limit counts UTF-16 units but never splits a pair: 'abcdef' is cut to 'ab', while 'a'
    // followed by a pair is cut to 'a', because the second unit is only half a character.
    EXPECT_EQ(std::u16string(node.get_String(0, 2)->view()), cut);
    // Three units hold two of text and the terminator, so this capacity must cut at the same place
    // as the limit of 2 above.
    UChar small[3] = {u'#', u'#', u'#'};
    const UChar* smallEnd = node.CopyString(0, small, 3);
    EXPECT_EQ(std::u16string(static_cast<const UChar*>(small), smallEnd), cut);
}

// The trace names the row in every failure that ExpectText reports; without it a failure would
// show only the helper's own line.
void ExpectCases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ExpectText(*c.node, c.text);
    }
}

const std::nullopt_t kNull = std::nullopt;

// Positions count from one and lengths count UTF-16 units. A count or position out of range gives
// an empty text, but a NULL argument wins over it: left('abc', -1) is empty and left(NULL, -1) is
// NULL. Insert removes nothing, and in these rows it adds no more units than the text has left
// from the position on: insert('abc', 2, 5, 'XYZ') has two left, 'bc', so it adds 'XY' and gives
// 'aXYbc'.
TEST(SlicingFunctions, GiveTheirStatedTexts) {
    // Padding repeats the pad text over the missing units: lpad('abc', 7, 'xy') lacks four and
    // puts 'xyxy' in front. With a pair as the pad, length 4 leaves three units before 'a'; one
    // pair fits, half of another doesn't, and the result stays at three units. A text longer than
    // the asked length is kept whole, except that length 0 gives an empty text. An empty pad
    // leaves the text as it is.
    const Case cases[] = {
        {"left('abcdef', 2)", Fn("left", {Str("abcdef"), Int(2)}), u"ab"},
        {"left('ab', 5)", Fn("left", {Str("ab"), Int(5)}), u"ab"},
        {"left('abc', 0)", Fn("left", {Str("abc"), Int(0)}), u""},
        {"left('abc', -1)", Fn("left", {Str("abc"), Int(-1)}), u""},
        {"left(NULL, -1)", Fn("left", {Null(), Int(-1)}), kNull},
        {"left('abc', NULL)", Fn("left", {Str("abc"), Null()}), kNull},
        {"right('abcdef', 2)", Fn("right", {Str("abcdef"), Int(2)}), u"ef"},
        {"right('ab', 5)", Fn("right", {Str("ab"), Int(5)}), u"ab"},
        {"right('abc', -1)", Fn("right", {Str("abc"), Int(-1)}), u""},
        {"right(NULL, -1)", Fn("right", {Null(), Int(-1)}), kNull},
        {"left(right('abcdef', 4), 2)", Fn("left", {Fn("right", {Str("abcdef"), Int(4)}), Int(2)}), u"cd"},
        {"substr('abcdef', 3)", Fn("substr", {Str("abcdef"), Int(3)}), u"cdef"},
        {"substr('abcdef', 3, 2)", Fn("substr", {Str("abcdef"), Int(3), Int(2)}), u"cd"},
        {"substr('abcdef', 0)", Fn("substr", {Str("abcdef"), Int(0)}), u""},
        {"substr('abcdef', 7)", Fn("substr", {Str("abcdef"), Int(7)}), u""},
        {"substr('abcdef', 5, 10)", Fn("substr", {Str("abcdef"), Int(5), Int(10)}), u"ef"},
        // A cut that falls inside a character beyond the basic plane (two units) leaves it out.
        {"left of half a pair", Fn("left", {Str("a\U0001F600b"), Int(2)}), u"a"},
        {"left of a whole pair", Fn("left", {Str("a\U0001F600b"), Int(3)}), u"a\U0001F600"},
        {"right of half a pair", Fn("right", {Str("a\U0001F600"), Int(1)}), u""},
        {"right of a whole pair", Fn("right", {Str("a\U0001F600"), Int(2)}), u"\U0001F600"},
        {"substr from inside a pair", Fn("substr", {Str("\U0001F600ab"), Int(2), Int(2)}), u"a"},
        {"substr to inside a pair", Fn("substr", {Str("a\U0001F600b"), Int(1), Int(2)}), u"a"},
        {"substr of one pair", Fn("substr", {Str("\U0001F600\U0001F601"), Int(3)}), u"\U0001F601"},
        {"insert inside a pair", Fn("insert", {Str("\U0001F600b"), Int(2), Int(1), Str("x")}), u"\U0001F600xb"},
        {"insert of half a pair", Fn("insert", {Str("ab"), Int(2), Int(1), Str("\U0001F600")}), u"ab"},
        {"lpad with a pair", Fn("lpad", {Str("a"), Int(4), Str("\U0001F600")}), u"\U0001F600a"},
        {"rpad with a pair", Fn("rpad", {Str("a"), Int(5), Str("\U0001F600")}), u"a\U0001F600\U0001F600"},
        {"substr('abc', 2, 0)", Fn("substr", {Str("abc"), Int(2), Int(0)}), u""},
        {"substr(NULL, 0)", Fn("substr", {Null(), Int(0)}), kNull},
        {"substr('abc', NULL)", Fn("substr", {Str("abc"), Null()}), kNull},
        {"substr('abc', 1, NULL)", Fn("substr", {Str("abc"), Int(1), Null()}), kNull},
        {"SUBSTRING('abcdef' FROM 3)", smart_ptr<I_ENode>(new ENode_Func_SubStr(Str("abcdef"), Int(3), nullptr)),
         u"cdef"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", smart_ptr<I_ENode>(new ENode_Func_SubStr(Str("abcdef"), Int(2), Int(3))),
         u"bcd"},
        {"insert('abcdef', 3, 2, 'XYZ')", Fn("insert", {Str("abcdef"), Int(3), Int(2), Str("XYZ")}), u"abXYcdef"},
        {"insert('abc', 4, 1, 'X')", Fn("insert", {Str("abc"), Int(4), Int(1), Str("X")}), u"abc"},
        {"insert('abc', 0, 1, 'X')", Fn("insert", {Str("abc"), Int(0), Int(1), Str("X")}), u"abc"},
        {"insert('abc', 2, -1, NULL)", Fn("insert", {Str("abc"), Int(2), Int(-1), Null()}), kNull},
        {"insert('abc', 2, 5, 'XYZ')", Fn("insert", {Str("abc"), Int(2), Int(5), Str("XYZ")}), u"aXYbc"},
        {"insert('abc', 2, 1, NULL)", Fn("insert", {Str("abc"), Int(2), Int(1), Null()}), kNull},
        {"insert(NULL, 1, 1, 'X')", Fn("insert", {Null(), Int(1), Int(1), Str("X")}), kNull},
        {"lpad('abc', 7, 'xy')", Fn("lpad", {Str("abc"), Int(7), Str("xy")}), u"xyxyabc"},
        {"rpad('abc', 6, 'xy')", Fn("rpad", {Str("abc"), Int(6), Str("xy")}), u"abcxyx"},
        {"lpad('abcdef', 3, '*')", Fn("lpad", {Str("abcdef"), Int(3), Str("*")}), u"abcdef"},
        {"lpad('abc', 5, '')", Fn("lpad", {Str("abc"), Int(5), Str("")}), u"abc"},
        {"lpad('abc', 0, '*')", Fn("lpad", {Str("abc"), Int(0), Str("*")}), u""},
        {"lpad(NULL, -2, '*')", Fn("lpad", {Null(), Int(-2), Str("*")}), kNull},
        {"rpad('abc', 5, NULL)", Fn("rpad", {Str("abc"), Int(5), Null()}), kNull},
        {"rpad(NULL, 5, '*')", Fn("rpad", {Null(), Int(5), Str("*")}), kNull},
        {"repeat('ab', 3)", Fn("repeat", {Str("ab"), Int(3)}), u"ababab"},
        {"repeat('ab', 0)", Fn("repeat", {Str("ab"), Int(0)}), u""},
        {"repeat(NULL, 0)", Fn("repeat", {Null(), Int(0)}), kNull},
        {"repeat(NULL, 2)", Fn("repeat", {Null(), Int(2)}), kNull},
        {"space(3)", Fn("space", {Int(3)}), u"   "},
        {"space(0)", Fn("space", {Int(0)}), u""},
        {"space(-1)", Fn("space", {Int(-1)}), u""},
        {"space(NULL)", Fn("space", {Null()}), kNull},
        {"head('aabxa', 'ab')", Fn("head", {Str("aabxa"), Str("ab")}), u"aab"},
        {"tail('aabxa', 'ab')", Fn("tail", {Str("aabxa"), Str("ab")}), u"xa"},
        {"head('xyz', 'ab')", Fn("head", {Str("xyz"), Str("ab")}), u""},
        {"tail('xyz', 'ab')", Fn("tail", {Str("xyz"), Str("ab")}), u"xyz"},
        {"head('aabxa', not('x'))", Fn("head", {Str("aabxa"), Not(Str("x"))}), u"aab"},
        {"tail('aabxa', not('x'))", Fn("tail", {Str("aabxa"), Not(Str("x"))}), u"xa"},
        {"head('abc', not(''))", Fn("head", {Str("abc"), Not(Str(""))}), u"abc"},
        {"head('', 'a')", Fn("head", {Str(""), Str("a")}), u""},
        {"head('abc', NULL)", Fn("head", {Str("abc"), Null()}), kNull},
    };
    // Among these rows, head and tail split a text where its leading run of set characters ends,
    // so the two results joined give the text again: 'aabxa' with the set 'ab' splits into 'aab'
    // and 'xa'. When nothing matches, head is empty and tail is the whole text.
    ExpectCases(cases);
}

// The second argument of the trims is a set of characters, not a prefix: ltrim('xxy abc', 'xy')
// drops x, x and y and stops at the blank. Characters of the set inside the text stay, so
// trim('xaxbx', 'x') keeps the middle x. Case mapping may change the length, as 'straße' grows
// from six units to the seven of 'STRASSE', and initcap uses the title form of a letter, which for
// 'ǆ' is 'ǅ' and not the capital 'Ǆ'.
TEST(CaseTrimFunctions, GiveTheirStatedTexts) {
    // The two left-over-trim rows guard the order of cutting and trimming. The limit of left must
    // not reach the trimmed argument: the first 2 units of '   abcdef' are blanks and would trim
    // to nothing, and 'ab  c' cut to 3 first would lose the blank that 'ab ' has to keep.
    const Case cases[] = {
        {"ltrim('  abc  ')", Fn("ltrim", {Str("  abc  ")}), u"abc  "},
        {"rtrim('  abc  ')", Fn("rtrim", {Str("  abc  ")}), u"  abc"},
        {"trim('  abc  ')", Fn("trim", {Str("  abc  ")}), u"abc"},
        {"ltrim('xxy abc', 'xy')", Fn("ltrim", {Str("xxy abc"), Str("xy")}), u" abc"},
        {"trim('xaxbx', 'x')", Fn("trim", {Str("xaxbx"), Str("x")}), u"axb"},
        {"trim('xxx', 'x')", Fn("trim", {Str("xxx"), Str("x")}), u""},
        {"ltrim('', 'x')", Fn("ltrim", {Str(""), Str("x")}), u""},
        {"ltrim('  abc', NULL)", Fn("ltrim", {Str("  abc"), Null()}), kNull},
        {"ltrim(NULL, 'x')", Fn("ltrim", {Null(), Str("x")}), kNull},
        {"TRIM('x' FROM 'xAx ')", smart_ptr<I_ENode>(new ENode_Func_Trim(Str("xAx "), Str("x"))), u"Ax "},
        {"left(ltrim('   abcdef'), 2)", Fn("left", {Fn("ltrim", {Str("   abcdef")}), Int(2)}), u"ab"},
        {"left(rtrim('ab  c'), 3)", Fn("left", {Fn("rtrim", {Str("ab  c")}), Int(3)}), u"ab "},
        {"lower('AbC')", Fn("lower", {Str("AbC")}), u"abc"},
        {"upper('abc')", Fn("upper", {Str("abc")}), u"ABC"},
        {"upper(NULL)", Fn("upper", {Null()}), kNull},
        {"upper('straße')", Fn("upper", {Str("straße")}), u"STRASSE"},
        {"lower of a dotted capital I", Fn("lower", {Str("İx")}), U16("i̇x")},
        {"initcap('hello wORLD')", Fn("initcap", {Str("hello wORLD")}), u"Hello World"},
        {"initcap('ǆemal')", Fn("initcap", {Str("ǆemal")}), u"ǅemal"},
        {"initcap('')", Fn("initcap", {Str("")}), u""},
        {"initcap(NULL)", Fn("initcap", {Null()}), kNull},
    };
    ExpectCases(cases);
}

// Replace scans from the left, never overlaps matches and doesn't search its own replacement:
// 'aaa' with 'aa' to 'b' gives 'ba', and 'aXa' with 'a' to 'aa' ends at 'aaXaa'. An empty search
// text changes nothing. A NULL replacement gives NULL even where the search text doesn't occur.
// Reverse turns characters round, not units, so the halves of a pair keep their order.
TEST(JoiningFunctions, GiveTheirStatedTexts) {
    // Chr keeps the low eight bits of its number: 321 is 256 + 65 and -191 + 256 is 65, so both
    // give 'A'. Rawtohex likewise writes the low byte of each unit, so U+0141 becomes '41'. The
    // U+FFFD row of greatest fails if units are compared directly, because the pair for U+1F600
    // starts with 0xD83D, which is below 0xFFFD.
    const Case cases[] = {
        {"concat('ab', 'cd', 'e')", Fn("concat", {Str("ab"), Str("cd"), Str("e")}), u"abcde"},
        {"concat('ab', NULL, 'e')", Fn("concat", {Str("ab"), Null(), Str("e")}), kNull},
        {"concat('ab')", Fn("concat", {Str("ab")}), u"ab"},
        {"'ab' || 'cd'", smart_ptr<I_ENode>(new ENode_Func_Concat(Str("ab"), Str("cd"))), u"abcd"},
        {"'n' || -5", smart_ptr<I_ENode>(new ENode_Func_Concat(Str("n"), Int(-5))), u"n-5"},
        {"replace('banana', 'an', 'AN')", Fn("replace", {Str("banana"), Str("an"), Str("AN")}), u"bANANa"},
        {"replace('aaa', 'aa', 'b')", Fn("replace", {Str("aaa"), Str("aa"), Str("b")}), u"ba"},
        {"replace('abc', 'b', '')", Fn("replace", {Str("abc"), Str("b"), Str("")}), u"ac"},
        {"replace('aXa', 'a', 'aa')", Fn("replace", {Str("aXa"), Str("a"), Str("aa")}), u"aaXaa"},
        {"replace('abc', 'x', NULL)", Fn("replace", {Str("abc"), Str("x"), Null()}), kNull},
        {"replace('abc', '', 'x')", Fn("replace", {Str("abc"), Str(""), Str("x")}), u"abc"},
        {"replace('abc', 'b', NULL)", Fn("replace", {Str("abc"), Str("b"), Null()}), kNull},
        {"replace(NULL, 'b', 'x')", Fn("replace", {Null(), Str("b"), Str("x")}), kNull},
        {"replace('abc', NULL, 'x')", Fn("replace", {Str("abc"), Null(), Str("x")}), kNull},
        {"reverse('abc')", Fn("reverse", {Str("abc")}), u"cba"},
        {"reverse('')", Fn("reverse", {Str("")}), u""},
        {"reverse of a pair of units", Fn("reverse", {Str("a\U0001F600b")}), u"b\U0001F600a"},
        {"reverse of two pairs", Fn("reverse", {Str("\U0001F600\U0001F601")}), u"\U0001F601\U0001F600"},
        {"reverse(NULL)", Fn("reverse", {Null()}), kNull},
        {"chr(65)", Fn("chr", {Int(65)}), u"A"},
        {"chr(321)", Fn("chr", {Int(321)}), u"A"},
        {"chr(233)", Fn("chr", {Int(233)}), u"\u00E9"},
        {"chr(-191)", Fn("chr", {Int(-191)}), u"A"},
        {"chr(NULL)", Fn("chr", {Null()}), kNull},
        {"rawtohex('AB')", Fn("rawtohex", {Str("AB")}), u"4142"},
        {"rawtohex('')", Fn("rawtohex", {Str("")}), u""},
        {"rawtohex(NULL)", Fn("rawtohex", {Null()}), kNull},
        {"rawtohex(U+0141 U+00FE)", Fn("rawtohex", {TextLeaf(u"\u0141\u00FE")}), u"41FE"},
        {"greatest('b', 'abc', 'a')", Fn("greatest", {Str("b"), Str("abc"), Str("a")}), u"b"},
        {"greatest('a')", Fn("greatest", {Str("a")}), u"a"},
        {"greatest('a', NULL)", Fn("greatest", {Str("a"), Null()}), kNull},
        {"greatest('a', 'A')", Fn("greatest", {Str("a"), Str("A")}), u"a"},
        // In code point order a character beyond the basic plane is above U+FFFD.
        {"greatest(U+FFFD, U+1F600)", Fn("greatest", {TextLeaf(u"\uFFFD"), TextLeaf(u"\U0001F600")}), u"\U0001F600"},
    };
    ExpectCases(cases);
}

// The leaf claims at most 10 units but holds 80000, so a function that sized its reading by the
// claim would cut the text. The same leaf serves every call here, which lets one change of its
// text reach the nested node at the end.
TEST(StringFunctions, ReadAndGiveLongTextsWhole) {
    const std::u16string big(80000, u'x');
    auto column = TextLeaf(big, 10);
    ExpectText(*Fn("concat", {column, Str("!")}), big + u"!");
    ExpectText(*Fn("upper", {column}), std::u16string(80000, u'X'));
    // Every unit matches and doubles, so the result is 160000 units, longer than any argument.
    ExpectText(*Fn("replace", {column, Str("x"), Str("ab")}), [&] {
        std::u16string expected;
        for (int i = 0; i < 80000; ++i) expected += u"ab";
        return expected;
    }());
    // Positions count from one, so starting at 79999 leaves the last two units of 80000.
    ExpectText(*Fn("substr", {column, Int(79999)}), u"xx");
    // Three calls deep, so the long text passes through the result of each inner concat before the
    // outer one adds its letter.
    const smart_ptr<ENode_Func> nested =
        Fn("concat", {Fn("concat", {Fn("concat", {column, Str("a")}), Str("b")}), Str("c")});
    ExpectText(*nested, big + u"abc");
    // The same node over a short text next gives that text alone.
    column->text = u"yz";
    // The earlier result was 80003 units long; nothing of it may remain behind the new five.
    ExpectText(*nested, u"yzabc");
}

// The repeat would need 4000000000 units, which is more than a signed 32-bit number holds, while
// space and lpad ask for exactly 2147483647, which still fits one. Both kinds must be refused, so
// checking only for overflow would not be enough.
TEST(StringFunctions, RefuseResultsTooLongForAnyValue) {
    for (const smart_ptr<ENode_Func>& node :
         {Fn("repeat", {Str("ab"), Int(2000000000)}), Fn("space", {Int(2147483647)}),
          Fn("lpad", {Str("a"), Int(2147483647), Str("x")})}) {
        SCOPED_TRACE(node->get_Name());
        // The nodes are built outside the lambda, so the error has to come from reading the text
        // and not from making the call.
        EXPECT_EQ(CaughtFrom([&] { node->get_String(0, kNoLengthLimit); }).get_ErrorCode(), err::kOutOfResources);
    }
    // An empty text repeated any number of times stays empty.
    ExpectText(*Fn("repeat", {Str(""), Int(2147483647)}), u"");
}

// The shared argument is a function node, not a leaf, so it makes its text anew for each argument
// it stands for. A function that kept only a pointer into the first result could find it
// overwritten by the second read.
TEST(StringFunctions, TakeOneNodeAsSeveralArguments) {
    const smart_ptr<I_ENode> u = Fn("upper", {TextLeaf(u"ab")});
    // In the insert row one unit is left from position 2 of 'AB', so a single 'A' goes in and
    // gives 'AAB'. The lpad row lacks four units, which 'AB' fills twice. In the trim row every
    // character of the text is in its own set, so nothing remains.
    const Case cases[] = {
        {"concat(u, u)", Fn("concat", {u, u}), u"ABAB"},
        {"insert(u, 2, 9, u)", Fn("insert", {u, Int(2), Int(9), u}), u"AAB"},
        {"lpad(u, 6, u)", Fn("lpad", {u, Int(6), u}), u"ABABAB"},
        {"replace(u, 'B', u)", Fn("replace", {u, Str("B"), u}), u"AAB"},
        {"greatest(u, u)", Fn("greatest", {u, u}), u"AB"},
        {"trim(u, u)", Fn("trim", {u, u}), u""},
    };
    ExpectCases(cases);
}

// The number getters of a string function parse its finished text: '12' and '3' are joined first
// and then read as 123, not added.
TEST(StringFunctions, ReadTheirNumbersFromTheirText) {
    const smart_ptr<ENode_Func> digits = Fn("concat", {Str("12"), Str("3")});
    EXPECT_EQ(digits->get_Long(0), 123);
    // This value doesn't fit in 32 bits, so it shows that the 64-bit getter doesn't go through the
    // narrower one.
    EXPECT_EQ(Fn("concat", {Str("9000000000")})->get_LLong(0), 9000000000);
    EXPECT_DOUBLE_EQ(Fn("concat", {Str("1."), Str("5")})->get_Double(0), 1.5);
    const smart_ptr<ENode_Func> none = Fn("concat", {Null()});
    // NULL reads as 0 like a real zero, so a caller has to ask IsNull after the read to tell them
    // apart.
    EXPECT_EQ(none->get_LLong(0), 0);
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(digits->get_DataType(), kDataString);
}

// Any NULL argument makes the result NULL, so every argument is read until one is NULL; none
// after it is.
TEST(StringFunctions, EvaluateNoArgumentAfterANullOne) {
    const auto unread = [] { return TextLeaf(u"never"); };
    // The leaf is also one of the node's arguments; it is held separately so that its evaluation
    // count can be read after the call.
    struct Lazy {
        const char* call;
        smart_ptr<TestLeaf> leaf;
        smart_ptr<I_ENode> node;
    };
    // Each case gets its own leaf, because a shared one would add up the evaluations of both calls
    // and hide which function read it.
    auto c = unread(), f = unread();
    const Lazy cases[] = {
        {"concat('a', NULL, s)", c, Fn("concat", {Str("a"), Null(), c})},
        {"greatest(NULL, s)", f, Fn("greatest", {Null(), f})},
    };
    for (const Lazy& l : cases) {
        SCOPED_TRACE(l.call);
        // The text itself is of no interest here; the call is made only to evaluate the node.
        l.node->get_String(0, kNoLengthLimit);
        EXPECT_EQ(l.leaf->evaluations, 0);
    }
}

// Declared lengths are upper bounds taken from the arguments' own claims: concat(s10, 'abc') is 10
// + 3, and replace('abc', 'a', 'bcd') is 3 times 3, since every unit might be replaced. A count
// that isn't a constant can't narrow the bound, so left(s10, n) stays at 10. In these rows a call
// over a column is unbounded, and one over constants is fixed except for replace and chr.
TEST(StringFunctions, KnowTheirLengthsAndTags) {
    // The leaf is empty but claims 10, so a bound of 10 can only come from the claim. Each call
    // makes a new leaf, which keeps the rows independent.
    auto column = [] { return TextLeaf(u"", 10); };
    struct Length {
        const char* call;
        smart_ptr<I_ENode> node;
        u32 maximum;
        ELengthState state;
    } const cases[] = {
        {"left(s10, 2)", Fn("left", {column(), Int(2)}), 2, kLengthUnbounded},
        {"left(s10, -3)", Fn("left", {column(), Int(-3)}), 0, kLengthUnbounded},
        {"left(s10, n)", Fn("left", {column(), Leaf()}), 10, kLengthUnbounded},
        {"left('abcdef', 20)", Fn("left", {Str("abcdef"), Int(20)}), 6, kLengthFixed},
        {"substr('abcdef', 3)", Fn("substr", {Str("abcdef"), Int(3)}), 4, kLengthFixed},
        {"substr('abcdef', 3, 2)", Fn("substr", {Str("abcdef"), Int(3), Int(2)}), 2, kLengthFixed},
        {"substr('abcdef', 9)", Fn("substr", {Str("abcdef"), Int(9)}), 0, kLengthFixed},
        {"insert('abc', 1, 2, 'xy')", Fn("insert", {Str("abc"), Int(1), Int(2), Str("xy")}), 5, kLengthFixed},
        {"concat(s10, 'abc')", Fn("concat", {column(), Str("abc")}), 13, kLengthUnbounded},
        {"concat('ab', 'abc')", Fn("concat", {Str("ab"), Str("abc")}), 5, kLengthFixed},
        {"rawtohex('abc')", Fn("rawtohex", {Str("abc")}), 12, kLengthFixed},
        {"space(3)", Fn("space", {Int(3)}), 3, kLengthFixed},
        {"space(n)", Fn("space", {Leaf()}), 0, kLengthUnbounded},
        {"lpad('abc', 20, '*')", Fn("lpad", {Str("abc"), Int(20), Str("*")}), 20, kLengthFixed},
        {"repeat('ab', 3)", Fn("repeat", {Str("ab"), Int(3)}), 6, kLengthFixed},
        {"replace('abc', 'a', 'bcd')", Fn("replace", {Str("abc"), Str("a"), Str("bcd")}), 9, kLengthUnbounded},
        {"greatest('ab', 'abcd')", Fn("greatest", {Str("ab"), Str("abcd")}), 4, kLengthFixed},
        {"chr(65)", Fn("chr", {Int(65)}), 2, kLengthUnbounded},
        // Room for a text that grows when its case changes: three times the argument.
        {"upper('abc')", Fn("upper", {Str("abc")}), 9, kLengthFixed},
    };
    for (const Length& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.node->get_LengthState(), c.state);
        EXPECT_EQ(c.node->get_MaxLength(0), c.maximum);
        u16 flag = 0;
        u32 length = 0;
        // The field type follows the length state: only a fixed length is reported as kTypeString.
        // The flag and length passed along are not checked.
        EXPECT_EQ(c.node->get_FieldType(flag, length), c.state == kLengthFixed ? kTypeString : kTypeText);
    }
    // Left and right carry tags of their own, while substr has none, even with a start and no
    // length.
    EXPECT_EQ(Fn("left", {column(), Int(2)})->get_SpecialTag(), kTagLeft);
    EXPECT_EQ(Fn("right", {column(), Int(2)})->get_SpecialTag(), kTagRight);
    EXPECT_EQ(Fn("substr", {column(), Int(2)})->get_SpecialTag(), kTagNone);
}

TEST(StringFunctions, HaveTheirNamesAndCounts) {
    for (auto table : {SlicingFunctions(), CaseTrimFunctions(), JoiningFunctions()}) ExpectTableMatchesNodes(table);
    // The count is checked while the call is being made, so no text is read here. The error
    // carries the function's name in capitals and the number of arguments it takes.
    const xException many = CaughtFrom([] { Fn("upper", {Str("a"), Str("b")}); });
    EXPECT_EQ(TextArg(many, 1), "UPPER");
    EXPECT_EQ(TextArg(many, 2), "1");
}

// The tree is a concat over upper('name') and '!', which gives the dump one nested function and
// one plain literal to place.
TEST(StringFunctions, DumpWithTheirArgumentsOneLevelDeeper) {
    const smart_ptr<I_ENode> upper = Fn("upper", {TextLeaf(u"name")});
    const smart_ptr<ENode_Func_Concat> bang(new ENode_Func_Concat(upper, Str("!")));
    const std::string dump = DumpOf(*bang);
    // Position 0 means the dump starts with the function's own line; a match further down would
    // not do.
    EXPECT_EQ(dump.find("CONCAT {join_index = 1}\n"), 0u) << dump;
    // The line break before the four blanks pins the depth: without it, a deeper indentation would
    // match as well.
    EXPECT_NE(dump.find("\n    UPPER {join_index = 1}\n"), std::string::npos) << dump;
    // Children count from one, so 2 is the '!' literal, and its own dump has to appear unchanged
    // inside the parent's.
    EXPECT_NE(dump.find(DumpOf(*query_interface<I_Node>(bang->get_Child(2)))), std::string::npos) << dump;
}

// The table knows format and its node accepts two arguments; the refusal comes only at Prepare.
// The node is therefore made by hand, with Prepare alone inside the lambda.
TEST(StringFunctions, RefuseFormatAsUnsupported) {
    const smart_ptr<ENode_Func> format = FindFunction(JoiningFunctions(), "format")->make();
    format->put_Arguments(Args({Str("a"), Int(1)}));
    EXPECT_EQ(CaughtFrom([&] { format->Prepare(nullptr); }).get_ErrorCode(), err::kFeatureNotSupported);
}

// A field double that also holds a locale name, so that a leaf can refer to a field with a
// language of its own.
class LocalizedFieldBase : public Stub_FieldEx, public Localizable_Imp {
public:
    bool get_IsByteSwapped() const override { return false; }
};
// I_Localizable is listed beside the field interfaces because the leaf below stores a plain
// I_Field, and the locale has to be reached from that.
class LocalizedField final : public Unknown_Over<LocalizedFieldBase, I_Field, I_FieldEx, I_Localizable> {};

// The locale name is set before the leaf gets the field. The leaf holds its own smart pointer to
// it, so the field outlives the local one that goes away on return.
smart_ptr<TestLeaf> FieldLeaf(std::u16string text, const char* locale) {
    smart_ptr<LocalizedField> field(new LocalizedField());
    field->put_LocaleName(locale);
    auto leaf = TextLeaf(std::move(text));
    leaf->field = smart_ptr<I_Field>(field.get());
    return leaf;
}

// Turkish pairs i with U+0130 and U+0131 with I, so the same 'istanbul' gets a dotted capital
// under "tr" and a plain one under "en". Initcap has to follow the locale as well.
TEST(CaseMapping, FollowsTheLocaleOfItsOneField) {
    ExpectText(*Fn("upper", {FieldLeaf(u"istanbul", "tr")}), u"\u0130STANBUL");
    ExpectText(*Fn("lower", {FieldLeaf(u"I", "tr")}), u"\u0131");
    ExpectText(*Fn("upper", {FieldLeaf(u"istanbul", "en")}), u"ISTANBUL");
    ExpectText(*Fn("initcap", {FieldLeaf(u"istanbul ilk", "tr")}), u"\u0130stanbul \u0130lk");
    // Over two fields the function has no locale of its own.
    const smart_ptr<ENode_Func> two = Fn("concat", {FieldLeaf(u"a", "tr"), FieldLeaf(u"b", "tr")});
    // Two fields give no locale even though both say "tr": what counts is the number of fields,
    // not whether they agree. The cast is needed because Fn returns the base type.
    EXPECT_EQ(static_cast<ENode_Func_String&>(*two).get_Locale(), nullptr);
    const smart_ptr<ENode_Func> one = Fn("concat", {FieldLeaf(u"a", "tr"), Str("b")});
    // Fatal, because the next line dereferences the locale. The literal beside the field doesn't
    // count as a second field.
    ASSERT_NE(static_cast<ENode_Func_String&>(*one).get_Locale(), nullptr);
    EXPECT_STREQ(static_cast<ENode_Func_String&>(*one).get_Locale()->get_LocaleName(), "tr");
}

}  // namespace
}  // namespace kor::test
