/*
 * Pins down the exact text that nodes, dump helpers and name lists write, and how UTF-8 token text
 * becomes names. Dumps go into a MemoryStream and are compared whole, so a changed blank or line
 * break fails a test. The token tests read the resulting strings back and compare lengths and
 * characters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "expressions/name_lists.h"
#include "expressions/support/memory_stream.h"

namespace kor::test {
namespace {

// Overrides nothing, so the dump seen is the one the base class supplies.
struct PlainNode final : Node {};

TEST(Node, DumpsAPlaceholderLineUntilAClassWritesItsOwn) {
    smart_ptr<Node> node(new PlainNode);
    EXPECT_EQ(DumpOf(*node), "Dummy Node (ops?)\n");
    EXPECT_EQ(node->QueryInterface(I_Node::kIID), static_cast<I_Node*>(node.get()));
}

// Pairs of cases show where the helpers differ. DumpDoubleLine and DumpNameNumber leave out a
// zero, while DumpNameValueLine and DumpNameNumberLine write it. DumpLine skips an empty text, but
// DumpTextLine still writes an indented blank line for null.
TEST(DumpFunctions, WriteOneIndentedLineOrNothing) {
    // Some cases capture this by reference, so it has to outlive the table.
    const String name("n");
    const struct {
        const char* what;
        std::function<void(I_OStream&)> write;
        // Empty means that nothing at all is written, not even indentation; a lone "\n" stands for
        // indentation and a line end without text.
        std::string line;  // after two levels of indentation
    } cases[] = {
        {"DumpLine", [](I_OStream& s) { DumpLine(s, "abc"); }, "abc"},
        {"DumpLine empty", [](I_OStream& s) { DumpLine(s, ""); }, ""},
        {"DumpTextLine", [](I_OStream& s) { DumpTextLine(s, u"wide ü"); }, "wide ü"},
        {"DumpTextLine null", [](I_OStream& s) { DumpTextLine(s, nullptr); }, "\n"},
        {"DumpStringLine", [](I_OStream& s) { DumpStringLine(s, String("s")); }, "s"},
        {"DumpStringLine empty", [](I_OStream& s) { DumpStringLine(s, String()); }, ""},
        {"DumpNumberLine", [](I_OStream& s) { DumpNumberLine(s, -42); }, "-42"},
        {"DumpDoubleLine", [](I_OStream& s) { DumpDoubleLine(s, 2.5); }, "2.5"},
        {"DumpDoubleLine zero", [](I_OStream& s) { DumpDoubleLine(s, 0.0); }, ""},
        {"DumpNameNumber", [&](I_OStream& s) { DumpNameNumber(s, 7, name); }, "n = 7"},
        {"DumpNameNumber zero", [&](I_OStream& s) { DumpNameNumber(s, 0, name); }, ""},
        {"DumpNameValueLine zero", [&](I_OStream& s) { DumpNameValueLine(s, 0, name); }, "n = 0"},
        {"DumpNameNumberLine", [](I_OStream& s) { DumpNameNumberLine(s, 0, "m"); }, "m = 0"},
    };
    for (const auto& c : cases) {
        MemoryStream stream;
        stream.put_Indent(2);
        c.write(stream);
        std::string expected;
        if (c.line == "\n") {
            expected = std::string(8, ' ') + "\n";
        } else if (!c.line.empty()) {
            // Level 2 puts 8 blanks in front: "abc" is expected as 8 blanks, abc and a newline.
            expected = std::string(8, ' ') + c.line + "\n";
        }
        EXPECT_EQ(stream.text, expected) << c.what;
    }
}

TEST(NameLists, DumpTheirTitleAndThenTheirNamesOneLevelDeeper) {
    smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List);
    list->AddName(String("a"));
    list->AddName(String("b"));
    // Codes are stored but not dumped: the text below shows just the two names, while get_Codes
    // holds one entry.
    list->AddCode(0x51500);
    EXPECT_EQ(DumpOf(*list), "ErrorCode_List\n    a\n    b\n");
    EXPECT_EQ(list->get_Codes().get_Count(), 1u);
}

TEST(NameLists, IndexColumnsAnswerTheirPlaceAndDumpNamesThenLengths) {
    smart_ptr<IndexColumn_List> list(new IndexColumn_List);
    // The returned place counts from 0, unlike get_Item, which counts from 1.
    EXPECT_EQ(list->AddColumn(String("a"), 0), 0u);
    EXPECT_EQ(list->AddColumn(String("b"), 10), 1u);
    EXPECT_EQ(list->AddColumn(String("c"), 3), 2u);
    EXPECT_EQ(list->AddColumn(String("d"), 4), 3u);
    // A name added without a length must not reach the dump, where names and lengths would no
    // longer pair up.
    list->AddName(String("ignored"));
    EXPECT_EQ(DumpOf(*list),
              "IndexColumn_List and LengthList\n    a\n    b\n    c\n    d\n    0\n    10\n    3\n    4\n");
}

TEST(TokenTexts, BecomeNamesWholeOnTheStackAndOnTheHeap) {
    // The lengths run from empty to 1000 and include the neighbours 255 and 256. Each token must
    // come back uncut, and an empty one must still add an empty name.
    for (size_t length : {0u, 1u, 255u, 256u, 1000u}) {
        smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List);
        const std::string token(length, 'x');
        AddTokenTextToList(*list, token.c_str());
        // Ends the test if there isn't exactly one name, since the next line reads item 1.
        ASSERT_EQ(list->get_Names().get_Count(), 1u);
        EXPECT_EQ(list->get_Names().get_Item(1).length(), static_cast<i32>(length));
    }
    smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, e would become part of \x9F.
    AddTokenTextToList(*list,
                       "stra\xC3\x9F"
                       "e");
    EXPECT_EQ(list->get_Names().get_Item(1).toU16(), u"straße");
}

TEST(TokenTexts, DecodeUTF8IntoStringsOfTheDecodedLength) {
    // Three bytes decode to one character, so with the digit the string has two units, not four.
    // The literal is split for the same reason as above.
    EXPECT_EQ(StringFromUTF8("\xE2\x82\xAC"
                             "1")
                  .toU16(),
              u"€1");
    // A character beyond U+FFFF takes two UTF-16 units, and the length counts units.
    EXPECT_EQ(StringFromUTF8("\xF0\x9F\x98\x80").length(), 2);
    // The byte FF can't occur in UTF-8; it becomes one replacement character and the text before
    // it is kept.
    EXPECT_EQ(StringFromUTF8("bad \xFF").toU16(), u"bad \uFFFD");
    EXPECT_TRUE(StringFromUTF8("").isEmpty());
}

}  // namespace
}  // namespace kor::test
