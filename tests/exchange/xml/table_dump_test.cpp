/*
 * Dumps tables to XML, loads the dumps into other tables and compares the records, fields and
 * settings with what the test put in. The round-trip tests build a source database, dump one table
 * or the whole database, then load the file into a second database made in the same folder. Other
 * tests write the XML by hand, or cut a dump short, to pin down what a load trims, refuses or
 * keeps. Cells go in through AddRow and come back through ReadRows, so each column list has to
 * match its rows position by position. A stream that runs out of room stands in for the file where
 * a failing write is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/dumper_xml.h"
#include "exchange/xml/table_dump_support.h"
#include "frame/error_codes.h"
#include "kor/fld_string.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_errors.h"
#include "storage/file_iterator.h"

namespace kor::test {
namespace {

// Rows are matched to this list by position, and EveryTypeRows also changes cells by number, so a
// column put in the middle shifts both. Entries without flags get kFieldNullable from Column,
// which the all-NULL row depends on.
const std::vector<Column> kEveryType = {
    {"flag", kTypeBoolean},
    {"tiny", kTypeByte},
    {"small", kTypeShort},
    {"usmall", kTypeUShort},
    {"medium", kTypeMedium},
    {"umedium", kTypeUMedium},
    {"long", kTypeLong},
    {"ulong", kTypeULong},
    {"huge", kTypeLLong},
    {"uhuge", kTypeULLong},
    {"real", kTypeFloat},
    {"precise", kTypeDouble},
    {"day", kTypeDate},
    {"moment", kTypeTime},
    {"stamp", kTypeDateTime},
    {"name", kTypeString, 40},
    {"note", kTypeVarChar, 300},
    {"code", kTypeFixedBinary, 4},
    {"bytes", kTypeVarBinary, 16},
    {"data", kTypeBLOB},
    {"body", kTypeText},
    {"image", kTypePicture},
    // A name may hold anything after its first letter, controls and markup included.
    {"odd \"<&>'\x01\t\n name", kTypeLong},
};

// The step of 7 repeats after 256 bytes, so i >> 8 is added to make neighbouring blocks differ; a
// block lost or swapped then shows. With seed 3, byte 0 is 3, byte 1 is 10, and byte 256 is 3 +
// 1792 + 1 = 1796, which wraps to 4.
Bytes Pattern(size_t size, u8 seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = u8(seed + i * 7 + (i >> 8));
    return bytes;
}

// Letters a to z over and over, one per pass, 100000 in all: long enough that the text cannot come
// back whole unless pieces of it are joined correctly.
std::u16string LongText() {
    std::u16string text;
    for (size_t i = 0; text.size() < 100000; ++i) text += char16_t(u'a' + i % 26);
    text.resize(100000);
    return text;
}

// Rows that hold every kind of value, NULLs, extremes and texts that XML is awkward with.
std::vector<Row> EveryTypeRows() {
    // No cell here may be NULL, because this row also tells ReadRows which kind to read each
    // column in. The numbers lie near the ends of their types' ranges, and the note holds the
    // sequence that would close a CDATA section early, plus a character outside the 16-bit range.
    const Row typical = {i64(1),
                         i64(200),
                         i64(-12345),
                         i64(54321),
                         i64(-8000000),
                         i64(16000000),
                         i64(-2000000000),
                         u64(4000000000u),
                         i64(-9000000000000000000),
                         u64(18000000000000000000u),
                         1.5,
                         0.1,
                         DateParts{2024, 2, 29},
                         TimeParts{23, 59, 58, 999},
                         Stamp{{1999, 12, 31}, {0, 0, 1, 7}},
                         std::u16string(u"  blanks at both ends  "),
                         std::u16string(u"a]]>b<c&d>\"e' \U0001F600 end"),
                         Bytes{0x00, 0x01, 0xFE, 0xFF},
                         Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x00},
                         Pattern(5000, 3),
                         LongText(),
                         Pattern(700, 9),
                         i64(-1)};
    // Starts as a copy, so cells not named below keep their typical values. The indexes are
    // positions in kEveryType: 0 is flag, 6 long, 11 precise, 15 name, 16 note, 19 data and 20
    // body.
    Row awkward = typical;
    awkward[0] = i64(0);
    awkward[6] = i64(2147483647);
    awkward[11] = -1e300;
    awkward[15] = std::u16string(u"\x01\x1f\t\n\r\x7f\x9f");
    awkward[16] = std::u16string(u"");
    // An empty binary is a different alternative of Cell from NULL, so a load that turned it into
    // NULL would fail the comparison. The empty note above tests the same for texts.
    awkward[19] = Bytes{};
    awkward[20] = std::u16string(u"\uFFFE\uFFFF <![CDATA[ x ]]> &amp; &#x41; \r\n");
    // Cells made by default hold the first alternative, std::monostate, so this is one NULL for
    // each column.
    Row nulls(kEveryType.size());
    // The typical row has to stay first, since KindsOf takes the front row.
    return {typical, nulls, awkward};
}

// Read answers NULL for any value when the kind it is given is NULL, so a row with NULLs in it
// would make the comparison lose those columns.
Row KindsOf(const std::vector<Row>& rows) { return rows.front(); }

// One way of writing the file; the encoding is given to the dump and again to the load, so the two
// agree.
struct Layout {
    bool formatted;
    const char* encoding;
};

class TableDumpRoundTrip : public DumpTest, public testing::WithParamInterface<Layout> {};

// The loaded table starts with no fields, so names, types, lengths and values must all come out of
// the file.
TEST_P(TableDumpRoundTrip, EveryTypeNullsGapsAndAwkwardTextsComeBackEqual) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<I_TableEx> table = MakeTable(source, "things");
    for (const Column& column : kEveryType) AddColumn(table, column);
    const std::vector<Row> rows = EveryTypeRows();
    // A deleted record leaves a gap in the RecIDs; a one-table load numbers afresh.
    AddRow(table, kEveryType, rows[0]);
    // AddRow returns the RecID of the new record, which is deleted at once; the next record added
    // comes after the gap.
    table->DeleteRecord(AddRow(table, kEveryType, rows[1]));
    for (const Row& row : rows) AddRow(table, kEveryType, row);
    // One record before the gap and three after it make four. Checking the source first keeps a
    // fault in writing the rows from looking like a fault of the dump.
    ASSERT_EQ(ReadRows(table, kEveryType, KindsOf(rows)).size(), 4u);

    const smart_ptr<I_Location> dump = place.Location("things.xml");
    source->DumpTable(table, dump, kDumpXml, kDumpStructureAndRecords, GetParam().formatted, kLineEndCrLf,
                      GetParam().encoding);

    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> loaded = MakeTable(target, "copy");
    target->LoadDumpTable(loaded, dump, kDumpXml, GetParam().encoding);

    ASSERT_EQ(loaded->get_FieldCount(), kEveryType.size());
    // Field positions count from 1 while kEveryType counts from 0, hence p - 1.
    for (u16 p = 1; p <= loaded->get_FieldCount(); ++p) {
        EXPECT_EQ(loaded->get_Field(p)->get_Name().toUTF8(), kEveryType[p - 1].name);
        EXPECT_EQ(loaded->get_Field(p)->get_Type(), kEveryType[p - 1].type) << kEveryType[p - 1].name;
    }
    EXPECT_EQ(loaded->get_Field(String("name"))->get_MaxLength(), 40u);
    // The typical row stands twice: once from before the gap and once as the first of the three
    // added after it. The deleted all-NULL record must not appear, so only one such row is
    // expected.
    const std::vector<Row> expected = {rows[0], rows[0], rows[1], rows[2]};
    const std::vector<Row> got = ReadRows(loaded, kEveryType, KindsOf(rows));
    ASSERT_EQ(got.size(), expected.size());
    // Cells are compared one at a time so that a failure names its row and field; comparing whole
    // rows would only say that something differs among 23 columns.
    for (size_t r = 0; r < got.size(); ++r)
        for (size_t c = 0; c < kEveryType.size(); ++c)
            EXPECT_TRUE(got[r][c] == expected[r][c]) << "row " << r << ", field " << kEveryType[c].name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TableDumpRoundTrip,
                         testing::Values(Layout{true, "UTF-8"}, Layout{false, "UTF-8"}, Layout{true, ""},
                                         Layout{false, "UTF-16"}, Layout{true, "UTF-16BE"}));

// A small table of a number and a text, dumped with its records.
class SmallTable : public DumpTest {
protected:
    // Both columns are nullable by default, which the third record needs for its NULL text. The
    // length of 20 is the limit that the refusal test works against.
    const std::vector<Column> columns = {{"n", kTypeLong}, {"s", kTypeVarChar, 20}};

    // The three records cover a plain text, a text with blanks at both ends that must survive, and
    // a NULL.
    void SetUp() override {
        source = MakeDatabase("source");
        table = MakeTable(source, "small");
        for (const Column& column : columns) AddColumn(table, column);
        AddRow(table, columns, {i64(1), std::u16string(u"one")});
        AddRow(table, columns, {i64(2), std::u16string(u" two ")});
        AddRow(table, columns, {i64(3), Cell{}});
    }

    // Through the table's own operation, which hands it to its database.
    void Dump(bool formatted = true) {
        table->Dump(dump, kDumpXml, kDumpStructureAndRecords, formatted, kLineEndLf, "UTF-8");
    }

    // Only the kinds of the two cells matter here; their values are not looked at.
    std::vector<Row> Rows(const smart_ptr<I_TableEx>& of) const {
        return ReadRows(of, columns, {i64(0), std::u16string()});
    }

    smart_ptr<DatabaseWithTriggers> source;
    smart_ptr<I_TableEx> table;
    // dump and path name the same file: the engine takes the location, while the tests read or
    // overwrite the file through the path.
    smart_ptr<I_Location> dump = place.Location("small.xml");
    std::string path = place / "small.xml";
};

// The target has both fields already, so the description in the dump has nothing to add and the
// records go in after the one that is there.
TEST_F(SmallTable, ALoadIntoAFilledTableAppendsAndLeavesTheOldRecordsAlone) {
    Dump();
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> filled = MakeTable(target, "filled");
    for (const Column& column : columns) AddColumn(filled, column);
    AddRow(filled, columns, {i64(40), std::u16string(u"old")});

    // Loads the same file twice, once through the database and once through the table. Each load
    // must append, giving 1 + 3 + 3 = 7 records, so the second must not replace or merge what the
    // first left.
    target->LoadDumpTable(filled, dump, kDumpXml, "UTF-8");
    filled->LoadDump(dump, kDumpXml, "UTF-8");

    const Row one = {i64(1), std::u16string(u"one")}, two = {i64(2), std::u16string(u" two ")},
              three = {i64(3), Cell{}};
    EXPECT_EQ(Rows(filled), (std::vector<Row>{{i64(40), std::u16string(u"old")}, one, two, three, one, two, three}));
    EXPECT_EQ(filled->get_FieldCount(), 2u) << "a described field the table has is not made again";
}

// A dump loads into a database of other date settings with the same dates and times (01/02 is
// the ambiguous day), and that database keeps its own settings.
TEST_F(DumpTest, ADumpLoadsTheSameDatesUnderOtherDateSettings) {
    const std::vector<Column> columns = {{"d", kTypeDate}, {"t", kTypeTime}, {"s", kTypeDateTime}};
    // The days are 12 or less, so a mistaken order would still give a valid date: 2 January
    // written month first would read as 1 February day first, with no error. Only comparing the
    // parts shows it.
    const Row row = {DateParts{2003, 1, 2}, TimeParts{9, 10, 11, 120}, Stamp{{2005, 3, 4}, {6, 7, 8, 0}}};
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    // The source's settings are put before the dump is made, because the values are written in
    // them.
    source->put_DateFormat(kMDY);
    source->put_DateSep(u'/');
    source->put_TimeSep(u'.');
    const smart_ptr<I_TableEx> days = MakeTable(source, "days");
    for (const Column& column : columns) AddColumn(days, column);
    AddRow(days, columns, row);
    const smart_ptr<I_Location> dump = place.Location("days.xml");
    days->Dump(dump, kDumpXml, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
    // Each target gets settings that differ from the source's before the load. The load has to
    // read by the dump's settings, and the checks after it show that the target's own are back in
    // force.
    for (const EDateFormat format : {kDMY, kYMD}) {
        SCOPED_TRACE(format);
        // The folder is shared by the whole test, so each database needs a name of its own.
        const smart_ptr<DatabaseWithTriggers> target = MakeDatabase(format == kDMY ? "dmy" : "ymd");
        target->put_DateFormat(format);
        target->put_DateSep(u'-');
        target->put_TimeSep(u':');
        const smart_ptr<I_TableEx> loaded = MakeTable(target, "days");
        target->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");
        EXPECT_EQ(ReadRows(loaded, columns, row), std::vector<Row>{row});
        EXPECT_EQ(target->get_DateFormat(), format);
        EXPECT_EQ(target->get_DateSep(), u'-');
        EXPECT_EQ(target->get_TimeSep(), u':');
    }
    // A dump of the whole database, of its records or of all, into an open database: the
    // description is passed over, the records read the same.
    for (const EDumpData data : {kDumpRecords, kDumpStructureAndRecords}) {
        SCOPED_TRACE(data);
        // Writes over the one-table dump from above; the location is the same.
        source->Dump(dump, kDumpXml, data, true, kLineEndLf, "UTF-8");
        const smart_ptr<DatabaseWithTriggers> target = MakeDatabase(data == kDumpRecords ? "records" : "all");
        target->put_DateFormat(kDMY);
        target->put_DateSep(u'-');
        // The description is passed over in this kind of load, so the table and its fields have to
        // be there beforehand, under the name the source used.
        const smart_ptr<I_TableEx> loaded = MakeTable(target, "days");
        for (const Column& column : columns) AddColumn(loaded, column);
        target->LoadDump(dump, nullptr, kDumpXml, "UTF-8");
        EXPECT_EQ(ReadRows(loaded, columns, row), std::vector<Row>{row});
        EXPECT_EQ(target->get_DateFormat(), kDMY);
        EXPECT_EQ(target->get_DateSep(), u'-');
    }
}

TEST_F(SmallTable, TheDumpIsTheTableDocumentWithoutDeclaration) {
    // These come before Dump, since the root element records the settings at the time of writing;
    // the expected text below shows kDMY as 1.
    source->put_DateFormat(kDMY);
    source->put_DateSep(u'.');
    source->put_TimeSep(u':');
    Dump();
    const std::string text = Contents(path);
    const std::string bom = "\xEF\xBB\xBF";
    // The byte order mark takes offsets 0 to 2, so the root tag starts at 3. With its line end it
    // is 64 bytes long, and no XML declaration may stand before it.
    ASSERT_EQ(text.substr(0, 3), bom);
    // The root names the date settings the values are written in.
    EXPECT_EQ(text.substr(3, 64), "<BaseObject DateFormat=\"1\" DateSeparator=\".\" TimeSeparator=\":\">\n");
    // The tabs follow the depth of the elements because Dump writes the formatted layout unless
    // told otherwise.
    EXPECT_NE(text.find("\t<BaseObjectDesc Name=\"small\">\n\t\t<FieldCount>2</FieldCount>\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t<RecordCount>3</RecordCount>\n\t\t<Record>\n\t\t\t<f n=\"RecID\">1</f>\n"
                        "\t\t\t<f n=\"n\">1</f>\n\t\t\t<f n=\"s\"><![CDATA[one]]></f>\n\t\t</Record>\n"),
              std::string::npos)
        << text;
    // A NULL value has no element at all.
    EXPECT_NE(text.find("<f n=\"RecID\">3</f>\n\t\t\t<f n=\"n\">3</f>\n\t\t</Record>"), std::string::npos);
    // The closing root tag has 13 characters, so this also proves that no line end follows it.
    EXPECT_EQ(text.substr(text.size() - 13), "</BaseObject>");
}

// A cut dump must end in an error that tells where the parser stopped, and loading must not touch
// the file.
TEST_F(SmallTable, ATruncatedDumpFailsWithItsPositionAndStaysAsItWas) {
    Dump(false);
    const std::string whole = Contents(path);
    // The first cut loses most of the document. The second takes off just the last 5 bytes, which
    // leaves the records whole and breaks only the closing tag, so a loader that stopped after the
    // last record would wrongly succeed.
    for (const size_t cut : {whole.size() / 3, whole.size() - 5}) {
        SCOPED_TRACE(cut);
        WriteFile(path, whole.substr(0, cut));
        // Both tables are made in the same source database, so the cut is put into the name to
        // keep them apart.
        const smart_ptr<I_TableEx> loaded = MakeTable(source, ("cut" + std::to_string(cut)).c_str());
        try {
            source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");
            FAIL() << "a cut dump loaded";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x87000u);
            EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Contents(path), whole.substr(0, cut));
    }
}

TEST_F(SmallTable, TextInCDataIsStoredExactlyAndTextOutsideIsTrimmed) {
    // Written by hand: blanks and line ends around the CDATA and around a number.
    WriteFile(path,
              "<BaseObject><BaseObjectData Name=\"x\"><Record>"
              "<f n=\"RecID\">9</f><f n=\"n\"> \n 12 \t</f><f n=\"s\">\n  <![CDATA[  a &lt;&amp;&gt; b  ]]>  \n</f>"
              "</Record><Record><f n=\"nosuch\">1</f><f n=\"S\"><![CDATA[]]></f></Record>"
              "</BaseObjectData></BaseObject>");
    const smart_ptr<I_TableEx> loaded = MakeTable(source, "loaded");
    // The document has no description, so the fields must exist before the load. The blanks inside
    // the CDATA are kept, those around it go, and the entities written inside it come back as the
    // characters they stand for.
    for (const Column& column : columns) AddColumn(loaded, column);
    source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");
    // A missing value takes the field's default (none here: NULL); an unknown name is passed over;
    // names are matched in any letter case; an empty CDATA is the empty text, not NULL.
    EXPECT_EQ(Rows(loaded), (std::vector<Row>{{i64(12), std::u16string(u"  a <&> b  ")}, {Cell{}, std::u16string()}}));
}

// The middle record holds a word where a number belongs. The first record stays, as the load is
// not rolled back, and the third is not reached, so 6 must be absent.
TEST_F(SmallTable, AValueItsFieldCannotReadEndsTheLoadAndTheRecordsBeforeItStay) {
    WriteFile(path,
              "<BaseObject><BaseObjectData Name=\"x\">"
              "<Record><f n=\"n\">5</f></Record><Record><f n=\"n\">five</f></Record><Record><f n=\"n\">6</f></Record>"
              "</BaseObjectData></BaseObject>");
    const smart_ptr<I_TableEx> loaded = MakeTable(source, "loaded");
    for (const Column& column : columns) AddColumn(loaded, column);
    EXPECT_EQ(CodeOf([&] { source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8"); }), err::kValueError);
    EXPECT_EQ(Rows(loaded), (std::vector<Row>{{i64(5), Cell{}}}));
}

// A value is taken as a statement's write takes it: a text beyond its field's room is refused,
// not cut, and the refusal names the line of the dump it stands on.
TEST_F(SmallTable, ARefusedValueNamesItsLineAndATextBeyondItsRoomIsRefused) {
    // value is the element put into the second record, and refused is the quoted text that the
    // error message must contain.
    struct Case {
        const char* value;
        const char* refused;
    };
    // The text has 21 characters against a room of 20, one too many; the other case is a number
    // field given a word. Both must end in the same error code.
    for (const Case c : {Case{"<f n=\"s\"><![CDATA[twenty-one characters]]></f>", "\"twenty-one characters\""},
                         Case{"<f n=\"n\">five</f>", "\"five\""}}) {
        SCOPED_TRACE(c.value);
        WriteFile(path, std::string("<BaseObject><BaseObjectData Name=\"x\">\n<Record><f n=\"s\"><![CDATA[") +
                            std::string(20, 'a') + "]]></f></Record>\n<Record>\n" + c.value +
                            "</Record>\n</BaseObjectData></BaseObject>");
        // Character 6 of the element is the field's letter: the six before it are the bracket, f,
        // a blank, n, the equals sign and the quote. It picks a separate table name for each case.
        const smart_ptr<I_TableEx> loaded = MakeTable(source, c.value[6] == 's' ? "long_text" : "no_number");
        for (const Column& column : columns) AddColumn(loaded, column);
        try {
            source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");
            ADD_FAILURE() << "the value was taken";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kValueError);
            const std::string message = e.what();
            EXPECT_NE(message.find(c.refused), std::string::npos) << message;
            EXPECT_NE(message.find("line 4,"), std::string::npos) << message;
        }
        // The record before the refused one stays, and neither a shortened text nor an empty
        // record is added for the bad one.
        EXPECT_EQ(Rows(loaded), (std::vector<Row>{{Cell{}, std::u16string(20, u'a')}}));
    }
}

// In UTF-8 the byte E9 opens a sequence of three, but a bracket follows it, so the bytes form no
// character. The error comes inside the first record, and nothing of that record may be stored.
TEST_F(SmallTable, BytesThatReadAsNoCharacterEndTheLoad) {
    WriteFile(path,
              "<BaseObject><BaseObjectData Name=\"x\"><Record><f n=\"s\"><![CDATA[caf\xE9]]></f></Record>"
              "</BaseObjectData></BaseObject>");
    const smart_ptr<I_TableEx> loaded = MakeTable(source, "loaded");
    for (const Column& column : columns) AddColumn(loaded, column);
    EXPECT_EQ(CodeOf([&] { source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8"); }), 0x0A000u);
    EXPECT_EQ(Rows(loaded), std::vector<Row>{});
}

// Fields are made one by one as their descriptions are read. The first is kept, the second is
// refused because its name begins with a digit, and the third is not reached, which leaves a count
// of 1.
TEST_F(SmallTable, AFieldNameThatIsNoIdentifierEndsTheLoadAndTheFieldsBeforeItStay) {
    WriteFile(path,
              "<BaseObject><BaseObjectDesc Name=\"x\">"
              "<FieldDesc Name=\"fine\"><Type>Long</Type><Nullable>1</Nullable></FieldDesc>"
              "<FieldDesc Name=\"9lives\"><Type>Long</Type></FieldDesc>"
              "<FieldDesc Name=\"never\"><Type>Long</Type></FieldDesc>"
              "</BaseObjectDesc></BaseObject>");
    const smart_ptr<I_TableEx> loaded = MakeTable(source, "loaded");
    EXPECT_EQ(CodeOf([&] { loaded->LoadDump(dump, kDumpXml, "UTF-8"); }), err::kInvalidFieldName);
    ASSERT_EQ(loaded->get_FieldCount(), 1u);
    EXPECT_EQ(loaded->get_Field(u16(1))->get_Name().toUTF8(), "fine");
    EXPECT_TRUE(loaded->get_Field(u16(1))->get_Nullable());
}

// A stream onto a disk that fills up after `room` bytes; it notes whether the table was being
// walked when the disk ran full.
class FullDisk final : public Unknown_Imp<I_FileIterator> {
public:
    // room is the number of bytes that fit. The table is held by a counted pointer so that Write
    // can ask for its mark at the moment of failure.
    FullDisk(u64 room, const smart_ptr<I_TableEx>& table) : mRoom(room), mTable(table) {}

    bool walkingWhenFull = false;
    int failures = 0;

    // Nothing is stored: the stream only counts its position, and reading, paging and cloning are
    // answered with empty results.
    smart_ptr<I_FileIterator> Clone() const override { return nullptr; }
    void DropPage() override {}
    smart_ptr<I_File> get_File() const override { return nullptr; }
    u64 get_Pos() const override { return mPos; }
    void put_Pos(u64 position) override { mPos = position; }
    bool get_EOF() const override { return true; }
    void SeekToBegin() override { mPos = 0; }
    void SeekToEnd() override {}
    void MoveBack(u64 count) override { mPos -= count; }
    void MoveForward(u64 count) override { mPos += count; }
    void Flush() override {}
    u32 Read(void*, u32) override { return 0; }
    u32 Write(const void*, u32 count) override {
        // A write fits as a whole or not at all. With room for 200000 and the position at 199000,
        // a write of 4096 would reach 203096 and throws, leaving the position at 199000; one that
        // ends exactly at 200000 is taken.
        if (mPos + count > mRoom) {
            // The first failure counts; the writer may try once more to save what it has.
            if (++failures == 1) walkingWhenFull = mTable->get_Mark();
            throw xException(0x59506, "disk full");
        }
        mPos += count;
        return count;
    }
    PageHandle LockPage(u32, bool) override { return {}; }
    void UnlockPage() override {}
    bool get_CanRead() const override { return false; }
    bool get_CanWrite() const override { return true; }
    void Truncate(u64) override {}

private:
    u64 mRoom;
    u64 mPos = 0;
    smart_ptr<I_TableEx> mTable;
};

TEST_F(SmallTable, AFailingWriteEndsTheDumpWithTheErrorAndLowersTheWalkMark) {
    // The records do not fit, and the dump must not look complete.
    for (int i = 0; i < 20000; ++i) AddRow(table, columns, {i64(i), std::u16string(u"0123456789abcdefghij")});
    // The added texts alone come to 20000 * 20 = 400000 bytes, twice the room, so the disk fills
    // while records are being written and not at the end.
    const smart_ptr<FullDisk> disk = make_counted<FullDisk>(200000, table);
    // The dumper is built directly because the stream has to be the failing one; the table's own
    // Dump takes a location instead.
    const smart_ptr<Dumper_XML_Table> dumper = make_counted<Dumper_XML_Table>(
        smart_ptr<I_FileIterator>(disk.get()), kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
    EXPECT_EQ(CodeOf([&] { dumper->DoDump(make_counted<Dumpable_XML_Table>(table)); }), 0x59506u);
    // Together these two checks show that the mark was up when the write failed and was lowered
    // again on the way out. Without the first, the second would also pass for a dump that had not
    // raised the mark.
    EXPECT_TRUE(disk->walkingWhenFull);
    EXPECT_FALSE(table->get_Mark());
}

TEST_F(DumpTest, AOneTableLoadDropsObjectPtrValuesButKeepsTheField) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<I_TableEx> owners = MakeTable(source, "owners");
    AddColumn(owners, {"tag", kTypeLong});
    const smart_ptr<I_TableEx> pets = MakeTable(source, "pets");
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    // The pointer goes through I_Table before it becomes an I_Unknown; the check on get_Target
    // below compares through the same base.
    properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(owners.get()))));
    properties->Add(new Prop_OnDeletion(kOnDeletionCascade));
    // The field has to be nullable, as the load leaves it NULL in place of the dropped value.
    pets->AddFieldEx(String("owner"), kTypeObjectPtr, kFieldNullable | kFieldIndexed, properties);
    const RecID ann = AddRow(owners, {{"tag", kTypeLong}}, {i64(7)});
    // An object pointer is written as the RecID of the record it points to.
    AddRow(pets, {{"owner", kTypeObjectPtr}}, {u64(ann)});
    const smart_ptr<I_Location> dump = place.Location("pets.xml");
    source->DumpTable(pets, dump, kDumpXml, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
    EXPECT_NE(Contents(place / "pets.xml").find("<Target>owners</Target>"), std::string::npos);
    EXPECT_NE(Contents(place / "pets.xml").find("<DeletionControl>2</DeletionControl>"), std::string::npos);

    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    // The target has its own owners table, so the name in the dump can be resolved, but its record
    // is another one (tag 8, not 7). A RecID carried over could point to that record without any
    // error, which is why the value must be dropped.
    const smart_ptr<I_TableEx> others = MakeTable(target, "owners");
    AddColumn(others, {"tag", kTypeLong});
    AddRow(others, {{"tag", kTypeLong}}, {i64(8)});
    const smart_ptr<I_TableEx> loaded = MakeTable(target, "pets");
    target->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");

    const smart_ptr<I_FldObjectPtr> owner = query_interface<I_FldObjectPtr>(loaded->get_Field(String("owner")));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->get_Target().get(), static_cast<I_Table*>(others.get()));
    EXPECT_EQ(owner->get_OnDeletion(), kOnDeletionCascade);
    // The record itself must arrive; only its pointer is lost.
    ASSERT_EQ(loaded->get_RecordCount(), 1u);
    ASSERT_TRUE(loaded->FirstRecord());
    EXPECT_TRUE(loaded->get_Field(String("owner"))->get_IsNull());
}

TEST_F(DumpTest, IdentityFieldsComeBackAsIdentityFields) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<I_TableEx> table = MakeTable(source, "numbered");
    AddColumn(table, {"id", kTypeULong, 0, kFieldAutoInc});
    AddColumn(table, {"s", kTypeVarChar, 10});
    AddRow(table, {{"s", kTypeVarChar}}, {std::u16string(u"x")});
    // Deleting the middle record leaves a gap in the source between x and y, which tells numbers
    // given afresh from numbers carried over.
    table->DeleteRecord(AddRow(table, {{"s", kTypeVarChar}}, {std::u16string(u"gone")}));
    AddRow(table, {{"s", kTypeVarChar}}, {std::u16string(u"y")});
    const smart_ptr<I_Location> dump = place.Location("numbered.xml");
    source->DumpTable(table, dump, kDumpXml, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
    const std::string text = Contents(place / "numbered.xml");
    EXPECT_NE(text.find("<AutoIncrement>1</AutoIncrement>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<f n=\"id\">"), std::string::npos) << "a calculated field has no value element";

    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> loaded = MakeTable(target, "numbered");
    target->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");
    const smart_ptr<I_Field> id = loaded->get_Field(String("id"));
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->get_AutoInc());
    EXPECT_EQ(id->get_Type(), kTypeULong);
    // The ids come out as 1 and 2 with no gap, so the loaded table numbers its records itself. The
    // kind for id is u64 because the field is unsigned.
    std::vector<Row> rows = ReadRows(loaded, {{"id", kTypeULong}, {"s", kTypeVarChar}}, {u64(0), std::u16string()});
    EXPECT_EQ(rows, (std::vector<Row>{{u64(1), std::u16string(u"x")}, {u64(2), std::u16string(u"y")}}));
}

// A dump holds no value of a calculated field, and a load takes none, as INSERT gives it none:
// a value there ends the load with INSERT's code, and an empty one leaves the field its formula.
TEST_F(SmallTable, AValueForACalculatedFieldEndsTheLoadAsAnInsertIsRefused) {
    const smart_ptr<I_TableEx> loaded = MakeTable(source, "calculated");
    AddColumn(loaded, {"id", kTypeULong, 0, kFieldAutoInc});
    AddColumn(loaded, {"n", kTypeLong});
    smart_ptr<PropertyContainer> formula = make_counted<PropertyContainer>();
    formula->Add(new Prop_MethodSql(String("n * 2")));
    loaded->AddFieldEx(String("twice"), kTypeLong, kFieldNullable, formula);
    // Each call overwrites the file and loads it into the same table, so records kept by one call
    // would be seen by the next. The value stands after n in the record, so n has already been
    // read when it is refused.
    const auto load = [&](const char* value) {
        WriteFile(path, std::string("<BaseObject><BaseObjectData Name=\"x\"><Record><f n=\"n\">1</f>") + value +
                            "</Record></BaseObjectData></BaseObject>");
        return CodeOf([&] { source->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8"); });
    };
    EXPECT_EQ(load("<f n=\"id\">7</f>"), err::kIdentityFieldNotWritable);
    EXPECT_EQ(load("<f n=\"twice\">99</f>"), err::kMethodFieldNotWritable);
    EXPECT_EQ(loaded->get_RecordCount(), 0u);
    // A blank and an empty element both count as no value, and the load ends without an error,
    // which CodeOf gives as 0.
    EXPECT_EQ(load("<f n=\"id\"> </f><f n=\"twice\"></f>"), 0u);
    const std::vector<Row> rows =
        ReadRows(loaded, {{"id", kTypeULong}, {"n", kTypeLong}, {"twice", kTypeLong}}, {u64(0), i64(0), i64(0)});
    // The id is 1, so the two refused loads used up no number, and twice is worked out from n: 1 *
    // 2 = 2.
    EXPECT_EQ(rows, (std::vector<Row>{{u64(1), i64(1), i64(2)}}));
}

TEST_F(DumpTest, TheDescriptionCarriesFlagsSizesFormulasStylesAndTheTablesOwnLocale) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<I_TableEx> table = MakeTable(source, "described");
    // The style is made in the source here and in the target before its load, since the loaded key
    // must find a style of that name in its own database.
    source->CreateIndexStyle(String("style"), false);
    // These flags replace the default, so key is not nullable; the checks on the loaded field
    // expect that, and expect a unique field to be indexed as well.
    AddColumn(table, {"key", kTypeString, 12, kFieldUnique});
    AddColumn(table, {"words", kTypeText, 0, kFieldNullable | kFieldByWords | kFieldCompressed});
    AddColumn(table, {"raw", kTypeFixedBinary, 6});
    AddColumn(table, {"serial", kTypeOID, 0, kFieldNoFlags});
    // An index the engine made for itself is no part of the column.
    AddColumn(table, {"ranked", kTypeLong, 0, kFieldNullable})->MakeEngineIndex();
    table->get_Field(String("key"))->put_IndexStyle(source->get_IndexStyle(String("style")));
    smart_ptr<PropertyContainer> formula = make_counted<PropertyContainer>();
    // Quotes, markup, a TAB and line ends: every chunk the parser hands over belongs to it.
    const String method("\"key\" || '<&>'\t||\n'\r\nx'");
    formula->Add(new Prop_MethodSql(method));
    table->AddFieldEx(String("shown"), kTypeVarChar, kFieldNullable, formula);
    auto* locale = dynamic_cast<I_Localizable*>(table.get());
    ASSERT_NE(locale, nullptr);
    locale->put_StorageEncoding(String("UTF-8"));
    // Puts each of the eight attributes through the setter at its present value, so the dump has
    // all of them to carry and not only the three changed next.
    for (i32 a = 0; a < 8; ++a) locale->put_CollationAttribute(a, locale->get_CollationAttribute(a));
    locale->put_CollationAttribute(5, 0);   // primary strength
    locale->put_CollationAttribute(7, 17);  // numeric collation on
    locale->put_CollationAttribute(0, 17);  // French collation on

    const smart_ptr<I_Location> dump = place.Location("described.xml");
    // Only the structure is dumped, so the loaded table must end with fields and settings but no
    // records.
    source->DumpTable(table, dump, kDumpXml, kDumpStructure, true, kLineEndCrLf, "UTF-8");
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    target->CreateIndexStyle(String("style"), false);
    const smart_ptr<I_TableEx> loaded = MakeTable(target, "described");
    target->LoadDumpTable(loaded, dump, kDumpXml, "UTF-8");

    const smart_ptr<I_Field> key = loaded->get_Field(String("key"));
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->get_Unique());
    EXPECT_TRUE(key->get_Indexed());
    EXPECT_FALSE(key->get_Nullable());
    EXPECT_EQ(key->get_MaxLength(), 12u);
    ASSERT_TRUE(key->get_IndexStyle());
    EXPECT_EQ(key->get_IndexStyle()->get_Name().toUTF8(), "style");
    const smart_ptr<I_Field> words = loaded->get_Field(String("words"));
    EXPECT_TRUE(query_interface<I_FldString>(words)->get_IndexByWords());
    EXPECT_TRUE(query_interface<I_FldBlob>(words)->get_Compressed());
    // The segment size is compared with the source's field rather than with a number, because the
    // test did not choose it.
    EXPECT_EQ(query_interface<I_FldBlob>(words)->get_SegmentSize(),
              query_interface<I_FldBlob>(table->get_Field(String("words")))->get_SegmentSize());
    EXPECT_EQ(loaded->get_Field(String("raw"))->get_MaxLength(), 6u);
    EXPECT_EQ(loaded->get_Field(String("serial"))->get_Type(), kTypeOID);
    // The source field must really be indexed, or the next check would prove nothing about the
    // engine's index being left out.
    ASSERT_TRUE(table->get_Field(String("ranked"))->get_Indexed());
    EXPECT_FALSE(loaded->get_Field(String("ranked"))->get_Indexed());
    const smart_ptr<I_Field> shown = loaded->get_Field(String("shown"));
    EXPECT_TRUE(shown->get_IsMethod());
    // An XML parser turns a literal CR LF into a single LF, so this equality holds only if the CR
    // in the formula was written in a form that survives parsing.
    EXPECT_EQ(shown->get_MethodText(), method);

    auto* loadedLocale = dynamic_cast<I_Localizable*>(loaded.get());
    EXPECT_EQ(loadedLocale->get_StorageEncoding().toUTF8(), "UTF-8");
    for (i32 a = 0; a < 8; ++a)
        EXPECT_EQ(loadedLocale->get_CollationAttribute(a), locale->get_CollationAttribute(a)) << "attribute " << a;
    // Fixed numbers are checked besides the loop, which alone would also pass if the source had
    // ignored the changes and both tables showed the same defaults.
    EXPECT_EQ(loadedLocale->get_CollationAttribute(7), 17);
    EXPECT_EQ(loadedLocale->get_CollationAttribute(0), 17);
    EXPECT_EQ(loaded->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace kor::test
