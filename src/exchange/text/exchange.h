#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "frame/task.h"
#include "kor/table.h"
#include "kshared/props/property_container.h"
#include "storage/file_iterator.h"

namespace kor {

// The exchange kinds of `Import` and `Export`. Only delimited text has an exporter and an
// importer; the other two kinds are registered without either.
enum EExchangeKind : u32 {
    kExchangeDelimitedText = 0,
    kExchangeReserved1 = 1,
    kExchangeReserved2 = 2,
};

// Writes the records of one table to one stream. The task calls `BeginExport` once,
// `ExportRecord` with each record current in turn, and `EndExport` once after the last.
class I_Exporter : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 553;

    // Writes what precedes the records.
    virtual void BeginExport() = 0;
    // Writes the table's current record.
    virtual void ExportRecord() = 0;
    // Writes what an encoding with a state still holds; nothing is written after it.
    virtual void EndExport() = 0;
};

// Reads records from one file into one table, or only looks at the file.
class I_Importer : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 951;

    // Null for an importer made only to analyse.
    virtual smart_ptr<I_Table> get_Table() const = 0;
    // Examines the file without importing anything.
    virtual void Analyse() = 0;
    // The column count that `Analyse` found.
    virtual u16 get_ColumnCount() const = 0;
    // True when the import can start.
    virtual bool BeginImport() = 0;
    // Reads one line; true while there are more.
    virtual bool ImportRecord() = 0;
    // The data lines read so far, refused ones included; a header line is none.
    virtual u32 get_DataLineCount() const = 0;
    // After the import: throws when lines were refused, naming how many and the first.
    virtual void ThrowRefusals() const {}
};

using ExporterFactory = smart_ptr<I_Exporter> (*)(const smart_ptr<I_Table>& table,
                                                  const smart_ptr<I_FileIterator>& stream,
                                                  const smart_ptr<const I_PropertyContainer>& options);
using ImporterFactory = smart_ptr<I_Importer> (*)(const smart_ptr<I_Table>& table,
                                                  const smart_ptr<I_Location>& location,
                                                  const smart_ptr<const I_PropertyContainer>& options);

// The option `name` of an exchange as text, or `fallback` when it is absent; null options have
// none. The flag form reads a Boolean option.
std::u16string OptionText(const smart_ptr<const I_PropertyContainer>& options, const char* name,
                          std::u16string_view fallback);
bool OptionFlag(const smart_ptr<const I_PropertyContainer>& options, const char* name, bool fallback);
// Refuses (0x0A000) options that hold a name other than "FieldDelimiter", "RecordDelimiter",
// "Encoding" and "HasColumnHeader": a misspelt option would otherwise be passed over, and the
// file read or written with another delimiter, encoding or header than the host meant.
void CheckOptionNames(const smart_ptr<const I_PropertyContainer>& options);
// Refuses (0x0A000) delimiters that no reader could tell apart: one that holds a double quote,
// which opens and closes quoted values, and a record delimiter that begins with the field
// delimiter, which is looked for first and would hide it.
void CheckDelimiters(std::u16string_view field, std::u16string_view record);

// A kind already registered keeps its factory: the answer is then false.
bool RegisterExporterFactory(u32 kind, ExporterFactory factory);
bool RegisterImporterFactory(u32 kind, ImporterFactory factory);
// The factories of the built-in kinds; the engine's start calls both.
void RegisterExporters();
void RegisterImporters();
// Empties both registries; the engine's shut-down calls it.
void UnregisterExchangeFactories();

// Writes the table's (or cursor's) records to a new file at `location`. An unknown kind throws
// `xFeatureError` 0x0A501 before the file is made or cut. Answers 0.
u32 Export(u32 kind, const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
           const smart_ptr<const I_PropertyContainer>& options);
// Adds the file's lines to the table as records, at most `maxRecords` data lines of them (0: all).
// Values and records that the table refuses are written to the warnings log and passed over;
// any other failure ends the import and reaches the caller once the database is flushed.
// Answers 0.
u32 Import(u32 kind, const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& location,
           const smart_ptr<const I_PropertyContainer>& options, u32 maxRecords);

// The task of one export. Its progress goes from 0 towards 1 as records are written and may be
// read from another thread.
class Task_Exporter final : public Task {
public:
    Task_Exporter(const smart_ptr<I_Exporter>& exporter, const smart_ptr<I_Table>& table, const String& name);

    double get_Progress() const override;
    void Run() override;

private:
    ~Task_Exporter() override = default;

    smart_ptr<I_Exporter> mExporter;
    smart_ptr<I_Table> mTable;
    mutable std::mutex mProgressLock;
    double mProgress = 0.0;
};

// The task of one import. Its progress is always 0. While it runs, warnings are on.
class Task_Importer final : public Task {
public:
    Task_Importer(const smart_ptr<I_Importer>& importer, const smart_ptr<I_Table>& table, const String& name,
                  u32 maxRecords);

    double get_Progress() const override { return 0.0; }
    void Run() override;

private:
    ~Task_Importer() override = default;

    smart_ptr<I_Importer> mImporter;
    smart_ptr<I_Table> mTable;
    u32 mMaxRecords;
};

}  // namespace kor
