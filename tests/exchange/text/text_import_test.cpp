#include <filesystem>

#include "exchange/text/text_exchange_fixture.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

using Lines = std::vector<std::string>;

class TextImport : public TextExchangeTest {
protected:
    TextImport() { table = NewTable("t", {{"a", kTypeVarChar}, {"b", kTypeVarChar}, {"c", kTypeLong}}); }

    // Imports `text`, as UTF-16 without a mark, into the table.
    Lines Import(const std::u16string& text, const char16_t* field = u",", const char16_t* record = u"\r\n",
                 bool header = false, u32 limit = 0) {
        WriteFile("in.txt", Utf16(text));
        table->Import(0, place.Location("in.txt"), Options(field, record, nullptr, header), limit);
        return Rows(table);
    }

    smart_ptr<I_Table> table;
};

struct Case {
    const char* what;
    std::u16string text;
    Lines rows;
};

TEST_F(TextImport, CutsLinesIntoValuesByQuotesAndDelimiters) {
    const Case cases[] = {
        {"two lines", u"a,b\r\nc,d\r\n", {"a|b|NULL", "c|d|NULL"}},
        {"delimiters in quotes", u"\"x,y\r\nz\",w,1\r\n", {"x,y\r\nz|w|1"}},
        {"escaped quotes", u"\"say \"\"hi\"\"\",\"a\\\"b\"\r\n", {"say \"hi\"|a\"b|NULL"}},
        {"quote inside a bare value", u"ab\"c,d\r\n", {"ab\"c|d|NULL"}},
        {"text after the closing quote", u"\"ab\"cd,e\r\n", {"abcd|e|NULL"}},
        {"backslashes after the closing quote", u"\"ab\"\\\\,\"a\\b\"\r\n", {"ab\\\\|a\\b|NULL"}},
        {"extra columns are dropped", u"a,b,3,x,y\r\n", {"a|b|3"}},
        {"missing columns stay blank", u"a\r\n", {"a|NULL|NULL"}},
        {"an empty line is a blank record", u"a,b\r\n\r\nc\r\n", {"a|b|NULL", "NULL|NULL|NULL", "c|NULL|NULL"}},
        {"a last line without a delimiter", u"a,b\r\nc", {"a|b|NULL", "c|NULL|NULL"}},
        {"a last line of delimiters only", u"a\r\n,", {"a|NULL|NULL", "NULL|NULL|NULL"}},
        {"quoted empty values", u"\"\",\"\",\"\"\r\n", {"||NULL"}},
        {"unquoted empty values", u",,\r\n", {"NULL|NULL|NULL"}},
        {"an unclosed quote runs to the end", u"\"a,b\r\nc", {"a,b\r\nc|NULL|NULL"}},
        {"the character 0 is ordinary", std::u16string(u"a\0b,c\r\n", 7), {std::string("a\0b|c|NULL", 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->DeleteRecords(nullptr);
        EXPECT_EQ(Import(c.text), c.rows);
    }
}

TEST_F(TextImport, DelimitersMayBeLongOrAbsent) {
    EXPECT_EQ(Import(u"a<->b<end>\nc<-x<end>\n", u"<->", u"<end>\n"), (Lines{"a|b|NULL", "c<-x|NULL|NULL"}));
    table->DeleteRecords(nullptr);
    // Without a field delimiter each line is one column.
    EXPECT_EQ(Import(u"a,b\r\nc", nullptr, u"\r\n"), (Lines{"a,b|NULL|NULL", "c|NULL|NULL"}));
    table->DeleteRecords(nullptr);
    // Without a record delimiter the file is one line, a record only when it has two columns.
    EXPECT_EQ(Import(u"a,b\r\nc", u",", nullptr), (Lines{"a|b\r\nc|NULL"}));
    table->DeleteRecords(nullptr);
    EXPECT_EQ(Import(u"a\r\nb", nullptr, nullptr), Lines{});
    // Null options are the defaults: no delimiters.
    WriteFile("in.txt", Utf16(u"a,b\r\n"));
    table->Import(0, place.Location("in.txt"), nullptr, 0);
    EXPECT_EQ(Rows(table), Lines{});
}

TEST_F(TextImport, HeaderLineAndLimitCountOnlyDataLines) {
    const std::u16string text = u"a,b,c\r\n1,x,1\r\n2,y,2\r\n3,z,3\r\n";
    EXPECT_EQ(Import(text, u",", u"\r\n", true), (Lines{"1|x|1", "2|y|2", "3|z|3"}));
    table->DeleteRecords(nullptr);
    EXPECT_EQ(Import(text, u",", u"\r\n", true, 2), (Lines{"1|x|1", "2|y|2"}));
    table->DeleteRecords(nullptr);
    // Without the header option the header is the one line of the limit, and "c" is no number.
    EXPECT_THROW(Import(text, u",", u"\r\n", false, 1), xException);
    EXPECT_EQ(Rows(table), Lines{});
}

TEST_F(TextImport, ResultsDoNotDependOnWherePiecesEnd) {
    // Each line sits at another offset from the 4096-byte pieces of the file: quotes, doubled
    // quotes, a two-unit delimiter and characters of several bytes cross a boundary somewhere.
    const std::u16string line = u"\"q\"\"x\"<>\u00e9\U0001F600<>7||";
    for (const bool utf8 : {true, false}) {
        for (size_t offset = 4080; offset < 4100; ++offset) {
            SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "UTF-16") + " at byte " + std::to_string(offset));
            table->DeleteRecords(nullptr);
            // The first line's fourth column, which the table drops, moves the others.
            const std::u16string text =
                u"<><><>" + std::u16string(utf8 ? offset - 6 : offset / 2 - 6, u'p') + u"||" + line + line;
            WriteFile("in.txt", utf8 ? String(text.c_str()).toUTF8() : Utf16(text));
            table->Import(0, place.Location("in.txt"), Options(u"<>", u"||", utf8 ? "UTF-8" : nullptr), 0);
            EXPECT_EQ(Rows(table), (Lines{"NULL|NULL|NULL", "q\"x|\u00e9\U0001F600|7", "q\"x|\u00e9\U0001F600|7"}));
        }
    }
}

TEST_F(TextImport, AMarkChoosesTheEncodingBeforeTheOption) {
    const std::u16string text = u"\u00e9,\U0001F600\r\n";
    const std::string utf8 = String(text.c_str()).toUTF8();
    struct Encoded {
        const char* what;
        std::string bytes;
        const char* option;
    };
    const Encoded files[] = {
        {"UTF-8 with a mark, option UTF-16", "\xEF\xBB\xBF" + utf8, nullptr},
        {"UTF-8 without a mark", utf8, "UTF-8"},
        {"UTF-16 with a mark", "\xFF\xFE" + Utf16(text), nullptr},
        {"UTF-16 without a mark", Utf16(text), nullptr},
        {"UTF-16 with a mark, option UTF-8", "\xFF\xFE" + Utf16(text), "UTF-8"},
        {"UTF-16BE with a mark", "\xFE\xFF" + Utf16(text, true), nullptr},
        {"UTF-16BE without a mark", Utf16(text, true), "UTF-16BE"},
        {"ISO-8859-1", "\xE9,x\r\n", "ISO-8859-1"},
    };
    for (const Encoded& file : files) {
        SCOPED_TRACE(file.what);
        table->DeleteRecords(nullptr);
        WriteFile("in.txt", file.bytes);
        table->Import(0, place.Location("in.txt"), Options(u",", u"\r\n", file.option), 0);
        const std::string second = std::string(file.option ? file.option : "") == "ISO-8859-1" ? "x" : "\U0001F600";
        EXPECT_EQ(Rows(table), Lines{"\u00e9|" + second + "|NULL"});
    }
}

TEST_F(TextImport, RefusedLinesAddNoRecordAreLoggedAndEndTheImportWithTheFirst) {
    const smart_ptr<I_Table> keyed =
        NewTable("keyed", {{"id", kTypeLong, kFieldUnique | kFieldIndexed}, {"n", kTypeLong}, {"s", kTypeVarChar}});
    WriteFile("in.txt", Utf16(u"id,n,s\r\n1,10,a\r\n2,xx,b\r\n1,30,c\r\n3,40,d\r\n"));
    // The log is made in the current folder on its first line: there it goes with the test's files.
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    const std::string before = WarningsText();
    gWarningsMode = kWarningsOff;
    try {
        keyed->Import(0, place.Location("in.txt"), Options(u",", u"\r\n", nullptr, true), 0);
        ADD_FAILURE() << "the import reported success";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x62507u);  // the first refusal's own code
        EXPECT_EQ(std::string(failure.what())
                      .rfind("2 lines of the file were not imported; the first, at line 3, "
                             "column 2: ",
                             0),
                  0u)
            << failure.what();
    }
    EXPECT_EQ(gWarningsMode, kWarningsOff);
    const std::string log = WarningsText().substr(before.size());
    std::filesystem::current_path(folder);

    // The line whose value was refused adds no record with a blank in its place.
    EXPECT_EQ(Rows(keyed), (Lines{"1|10|a", "3|40|d"}));
    // Lines are counted from 0, the header line included.
    const size_t value = log.find("Value was not imported. LINE : 2. COLUMN: 1. Reason: ");
    const size_t record = log.find("Exception catched during import of the record at line : 3. Reason: ");
    EXPECT_NE(value, std::string::npos) << log;
    EXPECT_NE(record, std::string::npos) << log;
    EXPECT_LT(value, record);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(TextImport, ALineThatLeavesANotNullFieldWithoutDefaultEmptyIsRefused) {
    const smart_ptr<I_Table> strict =
        NewTable("strict", {{"n", kTypeLong, 0}, {"s", kTypeVarChar, 0}, {"c", kTypeLong}});
    Run("ALTER TABLE strict ADD d LONG NOT NULL DEFAULT 5");
    // Missing, unquoted empty and quoted empty values; a quoted empty text is a value.
    WriteFile("in.txt", Utf16(u"1,a,2\r\n,b,3\r\n4\r\n5,,6\r\n7,\"\",8,9\r\n\"\",c\r\n"));
    // The refusals go to the warnings log, which is made in the current folder.
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    EXPECT_EQ(CodeOf([&] { strict->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0); }), 0x23512u);
    std::filesystem::current_path(folder);
    EXPECT_EQ(Rows(strict), (Lines{"1|a|2|5", "7||8|9"}));
}

TEST_F(TextImport, BinaryValuesAreHexadecimalDigits) {
    const smart_ptr<I_Table> binary =
        NewTable("binary", {{"b", kTypeBLOB}, {"v", kTypeVarBinary}, {"p", kTypePicture}});
    WriteFile("in.txt", Utf16(u"00ff10,AbCd,\r\n\"\",,\r\n"));
    binary->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0);
    EXPECT_EQ(Rows(binary), (Lines{"00FF10|ABCD|NULL", "NULL|NULL|NULL"}));
}

// A file's value is held to its column's room as a statement's is: a text or binary value
// that would be cut refuses its line instead.
TEST_F(TextImport, AValueBeyondItsColumnsRoomRefusesItsLine) {
    Run("CREATE TABLE room (s VARCHAR(3), v VARBINARY(2), f FIXEDBINARY(2), t TEXT)");
    const smart_ptr<I_Table> room = db->get_Table(String("room"));
    WriteFile("in.txt", Utf16(u"\"abc\",0102,0A0B,\"long enough\"\r\n\"abcd\",01,01,\r\n\"a\",010203,,\r\n"
                              u"\"b\",,010203,\r\n\"c\",01 02,,\r\n"));
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    EXPECT_EQ(CodeOf([&] { room->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0); }), 0x62507u);
    std::filesystem::current_path(folder);
    EXPECT_EQ(Rows(room), (Lines{"abc|0102|0A0B|long enough", "c|0102|NULL|NULL"}));
}

// A number, date or time column takes from a file what it takes from a statement's text: a
// blank value, which the value's own reader would take as 0 or as the blank date, and a NaN or
// an infinity, which no column holds, refuse their line; a whole real is a whole number.
TEST_F(TextImport, ANumberOrDateColumnTakesAValueAsAStatementDoes) {
    const smart_ptr<I_Table> kinds = NewTable("kinds", {{"l", kTypeLong},
                                                        {"d", kTypeDouble},
                                                        {"f", kTypeFloat},
                                                        {"b", kTypeBoolean},
                                                        {"dt", kTypeDate},
                                                        {"tm", kTypeTime},
                                                        {"ts", kTypeDateTime}});
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    for (const char16_t* line : {u"  ", u"\t", u",nan", u",-inf", u",infinity", u",,NaN", u",,inf", u",, ", u",,,  ",
                                 u",,,,  ", u",,,,,\t", u",,,,,, ", u"1.5"}) {
        SCOPED_TRACE(String(line).toUTF8());
        kinds->DeleteRecords(nullptr);
        WriteFile("in.txt", Utf16(std::u16string(line) + u"\r\n"));
        EXPECT_EQ(CodeOf([&] { kinds->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0); }), 0x62507u);
        EXPECT_EQ(Rows(kinds), Lines{});
    }
    std::filesystem::current_path(folder);
    kinds->DeleteRecords(nullptr);
    WriteFile("in.txt", Utf16(u"1.0,2.5,1e2,.5\r\n-2e0, 1 ,,0\r\n"));
    kinds->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0);
    EXPECT_EQ(Rows(kinds), (Lines{"1|2.5|100|1|NULL|NULL|NULL", "-2|1|NULL|0|NULL|NULL|NULL"}));
}

// A String column's fixed slot ends at its first U+0000: a host's text and a file's line that
// hold one are refused, not stored cut; a VarChar column keeps the text whole.
TEST_F(TextImport, AStringColumnRefusesATextHoldingAZeroFromTheHostAndFromAFile) {
    using namespace std::string_literals;
    const smart_ptr<I_Table> zeros = NewTable("zeros", {{"s", kTypeString}, {"v", kTypeVarChar}});
    EXPECT_EQ(CodeOf([&] { Add(zeros, {u"ab\0cd"s, u"x"s}); }), 0x62507u);
    Add(zeros, {u"x"s, u"ab\0cd"s});
    WriteFile("in.txt", Utf16(u"\"ab\0cd\",y\r\n"s));
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    EXPECT_EQ(CodeOf([&] { zeros->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0); }), 0x62507u);
    std::filesystem::current_path(folder);
    EXPECT_EQ(Rows(zeros), Lines{"x|ab"s + '\0' + "cd"});
}

// A file read in an encoding it is not in loads no text changed: the import is refused before
// the first record, naming the bytes.
TEST_F(TextImport, BytesThatReadAsNoCharacterRefuseTheImport) {
    WriteFile("in.txt", "\"ok\",,1\r\n\"caf\xE9\",,2\r\n");
    try {
        table->Import(0, place.Location("in.txt"), Options(u",", u"\r\n", "UTF-8"), 0);
        ADD_FAILURE() << "the file was imported";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        EXPECT_NE(std::string(e.what()).find("UTF-8 reads as no character (E9) at byte 13 "), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Rows(table), Lines{});
}

TEST_F(TextImport, AnalyseCountsTheColumnsOfTheFirstLine) {
    struct Counted {
        std::u16string text;
        const char16_t* record;
        u32 columns;
    };
    const Counted files[] = {
        {u"a,b,c\r\nd", u"\r\n", 3}, {u"a,\"b,c\",d\r\n", u"\r\n", 3},
        {u"a,b", u"\r\n", 2},  // a last line without its delimiter counts its last column
        {u"a,b", nullptr, 1},  // without a record delimiter only the field delimiters count
        {u"", u"\r\n", 0},           {u"\r\na,b", u"\r\n", 1},
    };
    for (const Counted& file : files) {
        WriteFile("in.txt", Utf16(file.text));
        u32 columns = 99;
        ImportAnalyse(0, place.Location("in.txt"), Options(u",", file.record), &columns);
        EXPECT_EQ(columns, file.columns) << String(file.text.c_str()).toUTF8();
    }
    ImportAnalyse(0, place.Location("in.txt"), Options(u",", u"\r\n"), nullptr);
}

// A calculated column, an AUTOINCREMENT one among them, computes its value: a file gives it
// none but the one it computes, as the table's own export writes it. A line with another value
// there is refused with INSERT's code and message; an empty column leaves the value to the
// computation.
TEST_F(TextImport, ALineWithAValueForACalculatedColumnIsRefusedAsInsertRefusesIt) {
    Run("CREATE TABLE calc (id ULONG AUTOINCREMENT, n LONG, twice LONG METHOD('n * 2') INDEXED)");
    const smart_ptr<I_Table> calc = db->get_Table(String("calc"));
    // The message of the import's refusal, or "" when it reports success.
    const auto importFailure = [&](const std::u16string& text) {
        WriteFile("in.txt", Utf16(text));
        const std::filesystem::path folder = std::filesystem::current_path();
        std::filesystem::current_path(place / "");
        std::string message;
        try {
            calc->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0);
        } catch (const xException& failure) {
            message = std::to_string(failure.get_ErrorCode()) + " " + failure.what();
        }
        std::filesystem::current_path(folder);
        return message;
    };
    const struct {
        std::u16string line;
        const char* insert;  // the same values in a statement
        const char* place;
    } refused[] = {
        {u"7,2,\r\n", "INSERT INTO calc (id, n) VALUES (7, 2)", "line 1, column 1: "},
        {u",3,99\r\n", "INSERT INTO calc (n, twice) VALUES (3, 99)", "line 1, column 3: "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.insert);
        std::string insert;
        try {
            Run(c.insert);
        } catch (const xException& failure) {
            insert = std::to_string(failure.get_ErrorCode()) + " " + failure.what();
        }
        ASSERT_FALSE(insert.empty());
        const std::string code = insert.substr(0, insert.find(' ') + 1);
        EXPECT_EQ(importFailure(c.line),
                  code + "1 line of the file was not imported; the first, at " + c.place + insert.substr(code.size()));
    }
    EXPECT_EQ(Rows(calc), Lines{});
    // Empty columns, quoted or not, leave the values to the computation.
    EXPECT_EQ(importFailure(u",1,\r\n,4,\"\"\r\n"), "");
    EXPECT_EQ(Rows(calc), (Lines{"1|1|2", "2|4|8"}));
    EXPECT_EQ(Select("SELECT n FROM calc WHERE twice = 8")->get_RecordCount(), 1u);
    // The values the columns compute go in, as from the table's export; the next line's do not.
    EXPECT_EQ(importFailure(u"3,5,10\r\n9,6,12\r\n").substr(0, 6), "525586");
    EXPECT_EQ(Rows(calc), (Lines{"1|1|2", "2|4|8", "3|5|10"}));
    EXPECT_EQ(Select("SELECT n FROM calc WHERE twice = 10")->get_RecordCount(), 1u);
}

}  // namespace
}  // namespace kor::test
