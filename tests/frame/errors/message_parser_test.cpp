/*
 * Feeds small XML texts to MessageFileParser and checks which text each error code ends up with.
 * Parse gives the parser FindTestEntry as its lookup, so what it reads lands in gTestMap, and
 * TextOf reads it back from there. The tests share that map, and the fixture empties it after each
 * of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/message_parser.h"
#include "kor/exceptions.h"

namespace kor {
namespace {

// A map of its own, so that the tests see exactly what they load.
ErrorEntry gTestMap[] = {
    {0x70503, "TableNotFound", nullptr},
    {0x80501, "FieldNameNotUnique", nullptr},
    {0x99000, "InvalidParameter", nullptr},
};

ErrorEntry* FindTestEntry(u32 code) noexcept {
    for (ErrorEntry& entry : gTestMap)
        if (entry.code == code) return &entry;
    return nullptr;
}

std::u16string TextOf(u32 code) {
    // The code must be one of the three in gTestMap, because the entry is used without a null
    // test. A null text gets a marker of its own, so that it cannot be taken for an empty message.
    const ErrorEntry* entry = FindTestEntry(code);
    return entry->text == nullptr ? u"<none>" : std::u16string(entry->text);
}

class MessageParser : public testing::Test {
protected:
    void TearDown() override {
        for (ErrorEntry& entry : gTestMap) {
            // The entry owns its text as an array. Setting the pointer to null keeps the next test
            // from seeing an old text and from deleting it a second time.
            delete[] entry.text;
            entry.text = nullptr;
        }
    }

    static void Parse(std::string_view xml) {
        MessageFileParser parser(&FindTestEntry);
        parser.Feed(xml.data(), static_cast<u32>(xml.size()), true);
    }
};

TEST_F(MessageParser, GivesEachCodeTheTextOfItsLastMessage) {
    Parse(R"(<?xml version="1.0"?>
<GROUP><SQLCLASS code="70">
  <SQLSTATE code="70503"><MESSAGE>first</MESSAGE></SQLSTATE>
  <SQLSTATE code="70503"><MESSAGE>second &amp; last</MESSAGE></SQLSTATE>
  <SQLSTATE code="80501"><MESSAGE>one</MESSAGE><MESSAGE>two</MESSAGE></SQLSTATE>
</SQLCLASS></GROUP>)");
    EXPECT_EQ(TextOf(0x70503), u"second & last");
    EXPECT_EQ(TextOf(0x80501), u"two");
}

TEST_F(MessageParser, DropsMessagesWithoutAKnownCodeAndTextOutsideMessages) {
    Parse(R"(<GROUP>
  <MESSAGE>before any code</MESSAGE>
  <SQLSTATE code="12345"><MESSAGE>unknown code</MESSAGE></SQLSTATE>
  <SQLSTATE><MESSAGE>no attribute</MESSAGE></SQLSTATE>
  <SQLSTATE code="99000">stray <MESSAGE> kept  as is </MESSAGE> stray</SQLSTATE>
</GROUP>)");
    EXPECT_EQ(TextOf(0x70503), u"<none>");
    EXPECT_EQ(TextOf(0x80501), u"<none>");
    EXPECT_EQ(TextOf(0x99000), u" kept  as is ");
}

TEST_F(MessageParser, ReadsTheCodeFromTheFirstAttributeAsHexadecimalDigits) {
    Parse(R"(<GROUP>
  <SQLSTATE id="0x70503" code="99000"><MESSAGE>prefixed</MESSAGE></SQLSTATE>
  <SQLSTATE x="  80501 and more"><MESSAGE>spaces and a tail</MESSAGE></SQLSTATE>
</GROUP>)");
    // The first attribute counts whatever its name: id comes before code, so 0x99000 stays without
    // a text. The 0x prefix and leading spaces are skipped, and the space after 80501 ends the
    // number.
    EXPECT_EQ(TextOf(0x70503), u"prefixed");
    EXPECT_EQ(TextOf(0x80501), u"spaces and a tail");
    EXPECT_EQ(TextOf(0x99000), u"<none>");
}

TEST_F(MessageParser, ReadsFilesInAnyEncodingTheParserKnows) {
    const std::string_view xml =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
        "<GROUP><SQLSTATE c=\"70503\"><MESSAGE>Tabelle \xE4</MESSAGE></SQLSTATE></GROUP>";
    Parse(xml);
    EXPECT_EQ(TextOf(0x70503), u"Tabelle \u00E4");
}

TEST_F(MessageParser, KeepsTheTextsReadBeforeAMalformedPart) {
    try {
        Parse(R"(<GROUP>
  <SQLSTATE code="70503"><MESSAGE>kept</MESSAGE></SQLSTATE>
  <SQLSTATE code="80501"><MESSAGE>cut</SQLSTATE>
</GROUP>)");
        FAIL() << "a malformed file must throw";
    } catch (const xExternalError& error) {
        EXPECT_NE(error.get_ErrorCode(), 0u);
        const std::u16string_view text = error.get_Text(1);
        // SQLSTATE is closed on the third line while its MESSAGE is still open. That message never
        // ended, so its text is not stored.
        EXPECT_NE(text.find(u", line: 3, position "), std::u16string_view::npos) << std::string(error.what());
    }
    EXPECT_EQ(TextOf(0x70503), u"kept");
    EXPECT_EQ(TextOf(0x80501), u"<none>");
}

}  // namespace
}  // namespace kor
