/*
 * Moves table records to and from files through exporters and importers that factories make by
 * exchange kind. `Export` and `Import` look up the factory, wrap what it makes in a task and run
 * that task, which steps through the records; `ImportAnalyse` drives the importer directly,
 * without a task or a table. The two factory maps are shared state without a lock, so they must be
 * filled before the first exchange and not be changed while one may be running. The option helpers
 * serve the text formats and throw on settings that would give an unreadable file.
 */
#include "exchange/text/exchange.h"

#include <algorithm>
#include <exception>
#include <map>

#include "exchange/text/exporter_text.h"
#include "exchange/text/importer_text.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kor/exchange.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_win.h"

namespace kor {

namespace {

// Written at the engine's start and shut-down only; read by every entry point.
std::map<u32, ExporterFactory>& Exporters() {
    // A local static is made at the first call, so registration does not depend on the order in
    // which static objects of different files are initialized.
    static std::map<u32, ExporterFactory> factories;
    return factories;
}

std::map<u32, ImporterFactory>& Importers() {
    static std::map<u32, ImporterFactory> factories;
    return factories;
}

smart_ptr<I_Exporter> MakeTextExporter(const smart_ptr<I_Table>& table, const smart_ptr<I_FileIterator>& stream,
                                       const smart_ptr<const I_PropertyContainer>& options) {
    return make_counted<Exporter_Text>(table, stream, options);
}

smart_ptr<I_Importer> MakeTextImporter(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
                                       const smart_ptr<const I_PropertyContainer>& options) {
    return make_counted<Importer_Text>(table, location, options);
}

// Kinds 1 and 2 are taken, without an exporter or an importer.
smart_ptr<I_Exporter> MakeNoExporter(const smart_ptr<I_Table>&, const smart_ptr<I_FileIterator>&,
                                     const smart_ptr<const I_PropertyContainer>&) {
    // The null ends as an unknown-kind error in `Export`, just as a kind without an entry does.
    // What the entry adds is that the number is occupied, so a later registration for it is
    // refused.
    return nullptr;
}

smart_ptr<I_Importer> MakeNoImporter(const smart_ptr<I_Table>&, const smart_ptr<I_Location>&,
                                     const smart_ptr<const I_PropertyContainer>&) {
    return nullptr;
}

[[noreturn]] void ThrowUnknownKind(u32 kind) {
    String text;
    text.addULLong(kind);
    throw xFeatureError(err::kUnknownExchangeKind, text);
}

// Null stands for a kind without an entry; callers must test the pointer before calling through
// it.
template <class Factory>
Factory FactoryOf(const std::map<u32, Factory>& factories, u32 kind) {
    const auto found = factories.find(kind);
    return found != factories.end() ? found->second : nullptr;
}

// Two cases end in the same error: no factory for the kind, and a factory that answers null.
// Callers therefore get an importer that is not null. The table may be null here, as it is when a
// file is only analysed.
smart_ptr<I_Importer> MakeImporter(u32 kind, const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
                                   const smart_ptr<const I_PropertyContainer>& options) {
    const ImporterFactory factory = FactoryOf(Importers(), kind);
    smart_ptr<I_Importer> importer = factory != nullptr ? factory(table, location, options) : nullptr;
    if (!importer) ThrowUnknownKind(kind);
    return importer;
}

// Called within the initializer of the `Task` base, because a base is constructed before the
// members and the constructor's body; a check in the body would come too late. The name is passed
// through unchanged.
const String& CheckedExporterTask(const smart_ptr<I_Exporter>& exporter, const smart_ptr<I_Table>& table,
                                  const String& name) {
    // Checked before the task registers itself: a registered task must not fail to be made.
    if (!exporter || !table) throw xInternalError(err::kNullArgument, "Task_Exporter");
    return name;
}

}  // namespace

// The fallback covers an absent option, not an empty one: a "FieldDelimiter" set to an empty text
// gives an empty delimiter. The result is a copy, so it does not depend on the property living on.
std::u16string OptionText(const smart_ptr<const I_PropertyContainer>& options, const char* name,
                          std::u16string_view fallback) {
    const smart_ptr<I_Property> option = options ? options->get_Property(String(name)) : nullptr;
    if (!option) return std::u16string(fallback);
    return std::u16string(option->get_String().view());
}

bool OptionFlag(const smart_ptr<const I_PropertyContainer>& options, const char* name, bool fallback) {
    const smart_ptr<I_Property> option = options ? options->get_Property(String(name)) : nullptr;
    return option ? option->get_Boolean() : fallback;
}

void CheckOptionNames(const smart_ptr<const I_PropertyContainer>& options) {
    if (!options) return;
    static constexpr const char* kNames[] = {"FieldDelimiter", "RecordDelimiter", "Encoding", "HasColumnHeader"};
    // Properties are numbered from 1, so the count itself is the last valid index.
    for (u32 i = 1, count = options->get_Count(); i <= count; ++i) {
        const smart_ptr<I_Property> option = options->get_Property(i);
        if (!option) continue;
        const String& name = option->get_Name();
        if (std::any_of(std::begin(kNames), std::end(kNames),
                        [&](const char* known) { return name.caseCompare(known) == 0; }))
            continue;
        String text("the option \"");
        text += name;
        text += "\" of delimited text; its options are FieldDelimiter, RecordDelimiter, Encoding and HasColumnHeader";
        throw xFeatureError(err::kFeatureNotSupported, text);
    }
}

// With "," between fields, a record delimiter of ",;" is refused and one of ";" passes. An empty
// field delimiter skips the prefix test, since an empty text begins any other. A record delimiter
// shorter than the field delimiter is no problem: `substr` cuts at its end and the comparison
// fails. If both faults are present, the double quote is the one named.
void CheckDelimiters(std::u16string_view field, std::u16string_view record) {
    const char* wrong = nullptr;
    if (field.find(u'"') != std::u16string_view::npos || record.find(u'"') != std::u16string_view::npos)
        wrong = "a delimiter of delimited text that holds a double quote; delimiters without one work";
    else if (!field.empty() && record.substr(0, field.size()) == field)
        wrong =
            "a record delimiter that begins with the field delimiter; delimiters that differ in their first "
            "characters work";
    if (wrong != nullptr) throw xFeatureError(err::kFeatureNotSupported, String(wrong));
}

// ---------------------------------------------------------------- registries

bool RegisterExporterFactory(u32 kind, ExporterFactory factory) { return Exporters().emplace(kind, factory).second; }

bool RegisterImporterFactory(u32 kind, ImporterFactory factory) { return Importers().emplace(kind, factory).second; }

// The answers are ignored: a factory registered for one of these kinds beforehand stays in place.
void RegisterExporters() {
    RegisterExporterFactory(kExchangeDelimitedText, &MakeTextExporter);
    RegisterExporterFactory(kExchangeReserved1, &MakeNoExporter);
    RegisterExporterFactory(kExchangeReserved2, &MakeNoExporter);
}

void RegisterImporters() {
    RegisterImporterFactory(kExchangeDelimitedText, &MakeTextImporter);
    RegisterImporterFactory(kExchangeReserved1, &MakeNoImporter);
    RegisterImporterFactory(kExchangeReserved2, &MakeNoImporter);
}

// Afterwards each kind is unknown to the entry points until factories are registered again.
void UnregisterExchangeFactories() {
    Exporters().clear();
    Importers().clear();
}

// ---------------------------------------------------------------- entry points

u32 Export(u32 kind, const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
           const smart_ptr<const I_PropertyContainer>& options) {
    if (!table) throw xInternalError(err::kNullArgument, "Export");
    const smart_ptr<I_File> file = CreateFileA(location.get());
    smart_ptr<I_FileIterator> stream = CreateFileIterator(file.get(), kIterReadWrite);
    if (!stream) return 0;
    // The exporter is made, and the kind checked, before the file is made: a refused export
    // leaves an existing file as it was.
    const ExporterFactory factory = FactoryOf(Exporters(), kind);
    // The text exporter checks option names, encoding and delimiters in its constructor, so those
    // refusals also come before the file is touched.
    const smart_ptr<I_Exporter> exporter = factory != nullptr ? factory(table, stream, options) : nullptr;
    if (!exporter) ThrowUnknownKind(kind);

    file->Create();
    // Declared after `file` and `stream`, so it is destroyed before them and its references are
    // still valid. After a successful export the file is closed already and the destructor does
    // nothing. It swallows its own exceptions because one that left a destructor during unwinding
    // would end the program.
    struct Closing {
        const smart_ptr<I_File>& file;
        smart_ptr<I_FileIterator>& stream;
        ~Closing() {
            if (!file->get_IsOpen()) return;
            // Only a failure leaves the file open here; it is the one the caller hears of. A
            // half-written file would read as a shorter export: it goes.
            try {
                stream = nullptr;
                file->ThrowOut();
            } catch (...) {
            }
        }
    } closing{file, stream};
    {
        // The inner scope lets go of the task before the file is flushed and closed.
        const smart_ptr<Task_Exporter> task = make_counted<Task_Exporter>(exporter, table, String("Export"));
        RunAndUnregister(*task);
    }
    // A failure in the flush still finds the file open, so the guard above discards the file and
    // the caller gets the exception.
    stream->Flush();
    stream = nullptr;
    file->Close();
    return 0;
}

u32 Import(u32 kind, const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
           const smart_ptr<const I_PropertyContainer>& options, u32 maxRecords) {
    if (!table) throw xInternalError(err::kNullArgument, "inTable != NULL");
    // Made before the task, so an unknown kind throws without a task having been created.
    const smart_ptr<I_Importer> importer = MakeImporter(kind, table, location, options);
    const smart_ptr<Task_Importer> task = make_counted<Task_Importer>(importer, table, String("Import"), maxRecords);
    RunAndUnregister(*task);
    return 0;
}

void ImportAnalyse(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
                   u32* columnCount) {
    // The null table marks an importer that only looks at the file. A caller that passes a null
    // `columnCount` still gets the analysis and its exceptions.
    const smart_ptr<I_Importer> importer = MakeImporter(kind, nullptr, location, options);
    importer->Analyse();
    if (columnCount != nullptr) *columnCount = importer->get_ColumnCount();
}

// ---------------------------------------------------------------- tasks

Task_Exporter::Task_Exporter(const smart_ptr<I_Exporter>& exporter, const smart_ptr<I_Table>& table, const String& name)
    : Task(CheckedExporterTask(exporter, table, name)), mExporter(exporter), mTable(table) {}

double Task_Exporter::get_Progress() const {
    // The running task changes the value under the same lock, so a reader on another thread sees a
    // whole value.
    const std::lock_guard<std::mutex> guard(mProgressLock);
    return mProgress;
}

void Task_Exporter::Run() {
    put_State(kTaskStateRunning);
    mExporter->BeginExport();
    // An empty table skips the loop but still gets `BeginExport` and `EndExport`, so its file can
    // hold a header.
    if (mTable->FirstRecord()) {
        // With 4 records each step is 0.25. The lower bound of 1 prevents a division by zero if
        // the count is 0 although a first record was found.
        const double step = 1.0 / static_cast<double>(std::max<u32>(mTable->get_RecordCount(), 1));
        // `FirstRecord` has already made a record current, so it is written before the first move.
        // The progress lock is taken after the record is written and released before the next
        // move, so readers do not wait for file or table work. A stop takes effect between
        // records, and the export is then closed in the normal way.
        do {
            mExporter->ExportRecord();
            const std::lock_guard<std::mutex> guard(mProgressLock);
            mProgress += step;
        } while (!IsStopped() && mTable->NextRecord());
    }
    mExporter->EndExport();
    put_State(kTaskStateFinished);
}

Task_Importer::Task_Importer(const smart_ptr<I_Importer>& importer, const smart_ptr<I_Table>& table, const String& name,
                             u32 maxRecords)
    : Task(name), mImporter(importer), mTable(table), mMaxRecords(maxRecords) {}

void Task_Importer::Run() {
    // The refused values and records are written to the warnings log, whatever the host's mode.
    struct WarningsOn {
        // The destructor puts the saved mode back on the way out, also when `Run` ends by an
        // exception.
        const EWarningMode saved = gWarningsMode;
        WarningsOn() { gWarningsMode = kWarningsOn; }
        ~WarningsOn() { gWarningsMode = saved; }
    } warnings;
    put_State(kTaskStateRunning);
    std::exception_ptr failure;
    try {
        if (mImporter->BeginImport()) {
            while (!IsStopped()) {
                // Checked before a line is read: with a limit of 2 the loop ends once two data
                // lines are counted, and a third is not read. Refused lines count towards the
                // limit, so fewer records than that may be added.
                if (mMaxRecords != 0 && mImporter->get_DataLineCount() >= mMaxRecords) break;
                if (!mImporter->ImportRecord()) break;
            }
        }
    } catch (...) {
        // A failure that is not one value or one record ends the import; what was added is
        // flushed first.
        failure = std::current_exception();
    }
    try {
        // Runs after a normal end, a stop and a failure alike; a table without a database has
        // nothing to flush.
        if (const smart_ptr<I_Database> database = mTable->get_Database()) database->Flush();
    } catch (...) {
        // The earlier failure wins, as it is the cause the caller needs; a flush error is kept if
        // the import itself went well.
        if (!failure) failure = std::current_exception();
    }
    // Set before anything is thrown, so a failed import does not stay in the running state.
    put_State(kTaskStateFinished);
    if (failure) std::rethrow_exception(failure);
    // Reached when nothing else failed: a failure of the import or the flush takes precedence over
    // the report of refused lines.
    mImporter->ThrowRefusals();
}

}  // namespace kor
