/*
 * Tests the way into text export and import, from the arguments of a call to the end of its task.
 * Refused kinds, options and delimiters must leave the file and the table as they were, which is
 * why these tests first write a file with known bytes and read it again at the end. Other tests
 * register importers of their own to watch the task around them: its warning mode, its place in
 * the task manager, and how a failure, a record limit or a stop request ends it. A kind that has a
 * factory refuses another, so each of these importers takes its own number.
 */
#include "exchange/text/exchange.h"
#include "exchange/text/exporter_text.h"
#include "exchange/text/text_exchange_fixture.h"
#include "frame/error_codes.h"
#include "kshared/io/file_win.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

using Lines = std::vector<std::string>;

class ExchangeEntry : public TextExchangeTest {};

// The text of the exception `action` throws, or "none".
template <class Action>
std::string FailureText(Action&& action) {
    // The result joins code and first text, as in "40960:read failed" for code 0x0A000. A missing
    // text leaves nothing after the colon, so the result still differs from "none". Exceptions of
    // other types pass through and fail the test.
    try {
        action();
    } catch (const xException& e) {
        return std::to_string(e.get_ErrorCode()) + ":" + (e.get_Text(1) ? String(e.get_Text(1)).toUTF8() : "");
    }
    return "none";
}

TEST_F(ExchangeEntry, AnUnknownKindFailsBeforeTheFileIsTouched) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}});
    Add(table, {u"x"});
    WriteFile("keep.txt", "old bytes");
    // Kind 0 is the text format; none of these three has a factory. The refused number must come
    // back as the error's text, so kind 7 has to end in ":7".
    for (const u32 kind : {1u, 2u, 7u}) {
        const std::string expected = std::to_string(err::kUnknownExchangeKind) + ":" + std::to_string(kind);
        EXPECT_EQ(FailureText([&] { table->Export(kind, place.Location("keep.txt"), nullptr); }), expected);
        EXPECT_EQ(FailureText([&] { table->Import(kind, place.Location("keep.txt"), nullptr, 0); }), expected);
        EXPECT_EQ(FailureText([&] { ImportAnalyse(kind, place.Location("keep.txt"), nullptr, nullptr); }), expected);
    }
    // Checked once after all the calls: an export that opened its target before looking at the
    // kind would have emptied or replaced these bytes.
    EXPECT_EQ(ReadFile("keep.txt"), "old bytes");
    EXPECT_EQ(Rows(table), Lines{"x"});
    // So does an unknown encoding.
    EXPECT_NE(CodeOf([&] { table->Export(0, place.Location("keep.txt"), Options(u",", u"\n", "no-such")); }), 0u);
    EXPECT_EQ(ReadFile("keep.txt"), "old bytes");
    EXPECT_EQ(FailureText([] { kor::Export(0, nullptr, nullptr, nullptr); }),
              std::to_string(err::kNullArgument) + ":Export");
    EXPECT_EQ(FailureText([] { kor::Import(0, nullptr, nullptr, nullptr, 0); }),
              std::to_string(err::kNullArgument) + ":inTable != NULL");
}

TEST_F(ExchangeEntry, AMisspeltOptionIsRefusedBeforeTheFileIsTouched) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}});
    Add(table, {u"x"});
    WriteFile("keep.txt", "old bytes");
    // "HasHeader" would otherwise be passed over, and the header line taken for a record.
    for (const char* name : {"HasHeader", "FieldDelimeter", "Delimiter"}) {
        SCOPED_TRACE(name);
        smart_ptr<I_PropertyContainer> options = new PropertyContainer;
        // A valid option goes in ahead of the misspelt one, so the check may not stop at the first
        // name it knows.
        options->Add(new PropertyString(String("RecordDelimiter"), String(u"\r\n")));
        options->Add(new PropertyBoolean(String(name), true));
        EXPECT_EQ(CodeOf([&] { table->Export(0, place.Location("keep.txt"), options); }), err::kFeatureNotSupported);
        EXPECT_EQ(CodeOf([&] { table->Import(0, place.Location("keep.txt"), options, 0); }), err::kFeatureNotSupported);
        EXPECT_EQ(CodeOf([&] { ImportAnalyse(0, place.Location("keep.txt"), options, nullptr); }),
                  err::kFeatureNotSupported);
    }
    EXPECT_EQ(ReadFile("keep.txt"), "old bytes");
    EXPECT_EQ(Rows(table), Lines{"x"});
    // The four names are known in any letter case.
    smart_ptr<I_PropertyContainer> options = new PropertyContainer;
    options->Add(new PropertyString(String("fielddelimiter"), String(u",")));
    options->Add(new PropertyString(String("RECORDDELIMITER"), String(u"\r\n")));
    options->Add(new PropertyString(String("Encoding"), String("UTF-8")));
    options->Add(new PropertyBoolean(String("HasColumnHeader"), true));
    table->Export(0, place.Location("out.txt"), options);
    // The UTF-8 byte order mark comes first, then the quoted column name, then the record. The
    // last record ends with a delimiter too.
    EXPECT_EQ(ReadFile("out.txt"), "\xEF\xBB\xBF\"a\"\r\n\"x\"\r\n");
}

TEST_F(ExchangeEntry, DelimitersThatCouldNotBeToldApartAreRefusedBeforeTheFileIsTouched) {
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}, {"n", kTypeLong}});
    Add(table, {u"x", u"1"});
    Add(table, {u"y", u"2"});
    const smart_ptr<I_Table> target = NewTable("target", {{"a", kTypeVarChar}, {"n", kTypeLong}});
    WriteFile("keep.txt", Utf16(u"\"z\";\"w\";\"v\"\r\n"));
    struct Delimiters {
        const char16_t* field;
        const char16_t* record;
        bool import;  // refused by an import as well; an import reads a file of one line or column
    };
    // In these pairs the record delimiter begins with the field delimiter, one of the two contains
    // the quote, or one is empty. An overlap further inside is allowed, as the last part of the
    // test shows.
    const Delimiters refused[] = {
        {u";", u";", true},                           // every record delimiter read as a field delimiter: one record
        {u"\r", u"\r\n", true},                       // the same, the field delimiter found first
        {u"\"", u"\n", true},                         // the quote of a text read as a delimiter
        {u",", u"\"\n", true},  {u"", u"\n", false},  // one column: a record of "x1"
        {u",", u"", false},                           // one line: the second record's columns dropped
    };
    for (const Delimiters& d : refused) {
        SCOPED_TRACE(String(d.field).toUTF8() + " / " + String(d.record).toUTF8());
        EXPECT_EQ(CodeOf([&] { table->Export(0, place.Location("keep.txt"), Options(d.field, d.record)); }),
                  err::kFeatureNotSupported);
        if (d.import) {
            EXPECT_EQ(CodeOf([&] { target->Import(0, place.Location("keep.txt"), Options(d.field, d.record), 0); }),
                      err::kFeatureNotSupported);
        }
    }
    EXPECT_EQ(ReadFile("keep.txt"), Utf16(u"\"z\";\"w\";\"v\"\r\n"));
    EXPECT_EQ(Rows(target), Lines{});
    // A field delimiter that the record delimiter holds further on is told apart.
    table->Export(0, place.Location("out.txt"), Options(u"\n", u"\r\n"));
    // After the 1 of the first record comes "\r", which does not begin the field delimiter "\n",
    // so "\r\n" is recognised whole and the record ends there. The single "\n" between x and 1
    // still separates fields.
    target->Import(0, place.Location("out.txt"), Options(u"\n", u"\r\n"), 0);
    EXPECT_EQ(Rows(target), (Lines{"x|1", "y|2"}));
}

TEST_F(ExchangeEntry, AKindKeepsItsFirstFactory) {
    // Kind 0 is taken already, so the call must answer false. This factory returns a null
    // importer; had it replaced the first one, the import below could not deliver its record.
    EXPECT_FALSE(RegisterImporterFactory(
        0, [](const smart_ptr<I_Table>&, const smart_ptr<I_Location>&, const smart_ptr<const I_PropertyContainer>&) {
            return smart_ptr<I_Importer>();
        }));
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}});
    WriteFile("in.txt", Utf16(u"x\r\n"));
    table->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0);
    EXPECT_EQ(Rows(table), Lines{"x"});
}

// An importer that adds a record per call and fails at its third, to see what the task does
// around a failure that is no refused value.
class FailingImporter final : public Unknown_Imp<I_Importer> {
public:
    explicit FailingImporter(smart_ptr<I_Table> table) : mTable(std::move(table)) {}
    smart_ptr<I_Table> get_Table() const override { return mTable; }
    void Analyse() override {}
    u16 get_ColumnCount() const override { return 0; }
    bool BeginImport() override { return true; }
    // Calls one and two each add a blank record. The third throws before AddRecord, so a run
    // without a limit leaves exactly two records.
    bool ImportRecord() override {
        // Taken on every call, while the task is running, because both values are expected to be
        // back to their old state once Import has returned.
        sWarningsDuringRun = gWarningsMode;
        sTasksDuringRun = get_TaskManager()->get_Count();
        if (++mCalls == 3) throw xFeatureError(0x0A000, "read failed");
        mTable->SetBlank(kChangeWithoutOldValue);
        mTable->AddRecord();
        return true;
    }
    u32 get_DataLineCount() const override { return mCalls; }

    // Static because the importer is made inside the factory, where the test cannot reach it. The
    // starting values differ from the expected ones, so an importer that never ran would fail the
    // checks.
    static inline EWarningMode sWarningsDuringRun = kWarningsOff;
    static inline u32 sTasksDuringRun = 0;

private:
    smart_ptr<I_Table> mTable;
    u32 mCalls = 0;
};

TEST_F(ExchangeEntry, AFailureOutsideOneValueEndsTheImportAndReachesTheCaller) {
    ASSERT_TRUE(RegisterImporterFactory(9, [](const smart_ptr<I_Table>& table, const smart_ptr<I_Location>&,
                                              const smart_ptr<const I_PropertyContainer>&) {
        return smart_ptr<I_Importer>(new FailingImporter(table));
    }));
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}});
    // The count is taken before the import and compared relatively, so the test does not depend on
    // which tasks are registered already.
    const u32 tasks = get_TaskManager()->get_Count();
    // Starting with warnings off makes both changes visible: on during the run, and off again
    // afterwards although the import ended with an exception.
    gWarningsMode = kWarningsOff;
    EXPECT_EQ(FailureText([&] { table->Import(9, place.Location("none.txt"), nullptr, 0); }), "40960:read failed");
    EXPECT_EQ(FailingImporter::sWarningsDuringRun, kWarningsOn);
    EXPECT_EQ(FailingImporter::sTasksDuringRun, tasks + 1);
    EXPECT_EQ(gWarningsMode, kWarningsOff);
    EXPECT_EQ(get_TaskManager()->get_Count(), tasks);
    // The records added before the failure stay in the table.
    EXPECT_EQ(table->get_RecordCount(), 2u);
    // A limit ends the loop before the failure.
    table->Import(9, place.Location("none.txt"), nullptr, 2);
    // A new importer counts from zero again. Limit 2 ends the loop after its second call, so the
    // throwing third call is never made and the table grows from 2 to 4. The limit of 0 used above
    // set no bound.
    EXPECT_EQ(table->get_RecordCount(), 4u);
}

// An importer of endless lines that asks its own task to stop at its second line.
class StoppingImporter final : public Unknown_Imp<I_Importer> {
public:
    explicit StoppingImporter(smart_ptr<I_Table> table) : mTable(std::move(table)) {}
    smart_ptr<I_Table> get_Table() const override { return mTable; }
    void Analyse() override {}
    u16 get_ColumnCount() const override { return 0; }
    bool BeginImport() override { return true; }
    bool ImportRecord() override {
        mTable->SetBlank(kChangeWithoutOldValue);
        mTable->AddRecord();
        // The request is made after the second record has been added, so that record is kept and
        // the test expects 2.
        if (++mLines == 2) {
            // Tasks are numbered from 1, so the count is also the number of the last one, which is
            // the running import. The name is compared so that no other task is stopped by
            // mistake; without a match nothing would end this import.
            const smart_ptr<I_Task> task = get_TaskManager()->get_Task(get_TaskManager()->get_Count());
            if (task && task->get_Name() == String("Import")) task->put_State(kTaskStateStopRequested);
        }
        // Still true after the request: the importer never reports an end of its own, so the loop
        // has to notice the task's state.
        return true;
    }
    u32 get_DataLineCount() const override { return mLines; }

private:
    smart_ptr<I_Table> mTable;
    u32 mLines = 0;
};

TEST_F(ExchangeEntry, AnImportStopsWhenItsTaskIsAskedTo) {
    ASSERT_TRUE(RegisterImporterFactory(10, [](const smart_ptr<I_Table>& table, const smart_ptr<I_Location>&,
                                               const smart_ptr<const I_PropertyContainer>&) {
        return smart_ptr<I_Importer>(new StoppingImporter(table));
    }));
    const smart_ptr<I_Table> table = NewTable("t", {{"a", kTypeVarChar}});
    table->Import(10, place.Location("none.txt"), nullptr, 0);
    EXPECT_EQ(table->get_RecordCount(), 2u);
}

TEST_F(ExchangeEntry, ExportProgressReachesOneAfterTheLastRecord) {
    const smart_ptr<I_Table> table = NewTable("t", {{"n", kTypeLong}});
    const smart_ptr<I_File> file = CreateFileA(place.Location("out.txt").get());
    file->Create();
    const smart_ptr<I_FileIterator> stream = CreateFileIterator(file.get(), kIterReadWrite);
    // The task is built by hand instead of through Table::Export, so that its progress can still
    // be read after Run. Unregister follows once the value is taken.
    auto run = [&] {
        const auto task =
            make_counted<Task_Exporter>(make_counted<Exporter_Text>(table, stream, nullptr), table, String("Export"));
        task->Run();
        const double progress = task->get_Progress();
        task->Unregister();
        return progress;
    };
    // With no records there is nothing to divide by, and the progress must be a plain 0.
    EXPECT_EQ(run(), 0.0);
    for (int i = 0; i < 7; ++i) Add(table, {u"1"});
    // Seven records make steps of 1/7, which has no exact binary form, so the sum is compared with
    // a small tolerance.
    EXPECT_NEAR(run(), 1.0, 1e-12);
    // The stream writes through the file, so it is flushed while the file is still open.
    stream->Flush();
    file->Close();
    // A missing exporter is refused on construction, before there is a task to run.
    EXPECT_EQ(CodeOf([&] { make_counted<Task_Exporter>(nullptr, table, String("Export")); }), err::kNullArgument);
}

}  // namespace
}  // namespace kor::test
