#include <filesystem>

#include "exchange/text/text_exchange_fixture.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

class TextExport : public TextExchangeTest {
protected:
    std::string Export(const smart_ptr<I_Table>& table, const smart_ptr<const I_PropertyContainer>& options) {
        table->Export(0, place.Location("out.txt"), options);
        return ReadFile("out.txt");
    }
};

TEST_F(TextExport, QuotesTextsAndWritesOtherValuesBare) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeString}, {"b", kTypeLong}, {"c", kTypeBoolean}});
    Add(table, {u"x", u"5", u"1"});
    Add(table, {std::nullopt, std::nullopt, std::nullopt});
    Add(table, {u"", u"-7", std::nullopt});
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-8")), "\xEF\xBB\xBF\"x\",5,1\r\n,,\r\n\"\",-7,\r\n");
    EXPECT_EQ(Export(table, Options(u"||", u"\n", "ISO-8859-1", true)),
              "\"a\"||\"b\"||\"c\"\n\"x\"||5||1\n||||\n\"\"||-7||\n");
}

TEST_F(TextExport, EscapesSoThatEveryTextReadsBack) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}, {"b", kTypeDouble}});
    Add(table, {u"say \"hi\"", u"0.25"});
    Add(table, {u"end\\\\", u"-1.5"});
    Add(table, {u"in\\\"side", std::nullopt});
    // A bare value that holds the field delimiter is quoted as well.
    EXPECT_EQ(Export(table, Options(u".", u"\n", "UTF-8")),
              "\xEF\xBB\xBF\"say \\\"hi\\\"\".\"0.25\"\n\"end\"\\\\.\"-1.5\"\n\"in\\\\\"side\".\n");
}

TEST_F(TextExport, NoEncodingWritesWhatUtf16Writes) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}, {"b", kTypeLong}});
    Add(table, {u"\u00e9\U0001F600", u"12"});
    const std::string expected = "\xFF\xFE" + Utf16(u"\"\u00e9\U0001F600\",12\r\n");
    EXPECT_EQ(Export(table, nullptr), expected);
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "")), expected);
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-16")), expected);
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "utf16")), expected);
    // No mark for the names without one.
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-16BE")), Utf16(u"\"\u00e9\U0001F600\",12\r\n", true));
}

// A substitute would import as another text: a character that the encoding lacks refuses the
// export, which leaves no file, as a record of characters it has does not.
TEST_F(TextExport, ACharacterTheEncodingLacksRefusesTheExport) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}, {"b", kTypeLong}});
    Add(table, {u"\u00e9", u"1"});
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "ISO-8859-1")), "\"\xE9\",1\r\n");
    Add(table, {u"\u20ac", u"2"});
    // The first character the encoding lacks is named.
    for (const auto& [encoding, lacked] : {std::pair{"ISO-8859-1", "U+20AC"}, std::pair{"US-ASCII", "U+00E9"}}) {
        SCOPED_TRACE(encoding);
        try {
            table->Export(0, place.Location("out.txt"), Options(nullptr, nullptr, encoding));
            ADD_FAILURE() << "the export reported success";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), u32(err::kFeatureNotSupported));
            EXPECT_NE(std::string(e.what()).find(lacked), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(place / "out.txt"));
    }
}

TEST_F(TextExport, BinaryDataIsHexadecimal) {
    const smart_ptr<I_Table> table = NewTable("t", {{"b", kTypeBLOB}, {"v", kTypeVarBinary}});
    table->SetBlank(kChangeWithoutOldValue);
    const u8 bytes[] = {0x00, 0xFF, 0x10};
    query_interface<I_FldBlob>(table->get_Field(u16(1)))->WriteData(bytes, 3);
    table->get_Field(u16(2))->get_ValueForChange(kChangeWithoutOldValue)->put_String(String("0aB1"));
    table->AddRecord();
    Add(table, {std::nullopt, std::nullopt});
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-8")),
              "\xEF\xBB\xBF"
              "00FF10,0AB1\r\n,\r\n");
}

TEST_F(TextExport, ATableWithoutRecordsGivesTheMarkAndTheHeader) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}, {"b", kTypeLong}});
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-8", true)), "\xEF\xBB\xBF\"a\",\"b\"\r\n");
    EXPECT_EQ(Export(table, Options(nullptr, nullptr, "UTF-8")), "\xEF\xBB\xBF");
}

TEST_F(TextExport, TheRowsOfAQueryWithoutTablesAreExportedFromTheTableThatHoldsThem) {
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT 5, 'x'");
    const smart_ptr<I_Table> rows = cursor->get_Table();
    ASSERT_TRUE(rows);
    EXPECT_EQ(Export(rows, Options(nullptr, nullptr, "UTF-8")),
              "\xEF\xBB\xBF"
              "5,\"x\"\r\n");
    // Its rows never change: an import would store nothing, and is refused.
    EXPECT_EQ(CodeOf([&] { rows->Import(0, place.Location("out.txt"), nullptr, 0); }), err::kFeatureNotSupported);
}

}  // namespace
}  // namespace kor::test
