/*
 * Serves a previous-format database to the conversion out of memory, through the interfaces the
 * conversion reads. The kernel double makes database doubles that share one `PreviousModel` by
 * reference; a database hands out the model's own tables, and a table its own fields. Reading goes
 * by a cursor: FirstRecord and NextRecord move the table's `current`, and a field's getters fetch
 * their cell of that record through CellOf. Calls, keys and the opened path flow back into the
 * same model, so it must outlive the installed kernel and every database made from it.
 */
#pragma once

// A database of the previous format held in memory, and the kernel that hands it to the
// conversion. A test fills `PreviousModel` and installs `PreviousKernelDouble` over it; the
// model also records what the conversion asked of the kernel.
//
//   PreviousModel model;
//   auto& people = model.AddTable("people");
//   people.AddField("name", PreviousType::kString).maxLen = 40;
//   people.AddRecord(7, {Cell::Text("Ada")});
//   InstalledPrevious installed(model);

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kor/previous_format.h"

namespace kor::test {

// One value of a previous record; which member counts depends on the field's type.
struct Cell {
    // Members a factory doesn't set keep these defaults, so a getter of the wrong kind fails
    // silently: a cell made by Int(7) reads as an empty text, and one made by Text("7") as integer
    // 0.
    bool null = false;
    i64 integer = 0;
    double real = 0;
    std::string bytes;  // texts, binaries, BLOBs and the bytes of a picture's DIB
    DateParts date;
    TimeParts time;

    static Cell Null() { return {.null = true}; }
    static Cell Int(i64 v) { return {.integer = v}; }
    static Cell Real(double v) { return {.real = v}; }
    static Cell Text(std::string v) { return {.bytes = std::move(v)}; }
    static Cell When(DateParts d, TimeParts t = {}) { return {.date = d, .time = t}; }
};

// Declared ahead because a field holds a reference to its table, while the table's class needs the
// complete field class.
class PreviousTableModel;

class PreviousFieldModel final : public I_PreviousField {
public:
    // Keeps a reference to the table, which must therefore stay at its address; the model ensures
    // this by holding tables through pointers.
    PreviousFieldModel(const PreviousTableModel& table, std::string name, PreviousType type)
        : table(table), name(std::move(name)), type(u8(type)) {}

    std::string_view get_Name() const override { return name; }
    u8 get_TypeCode() const override { return type; }
    // One common bit is enough: flags 5 with mask 6 share bit 4 and give true, while mask 0 always
    // gives false.
    bool CheckFlags(u32 mask) const override { return (flags & mask) != 0; }
    // Null means the field has no method, which differs from a method with an empty text.
    const char* GetMethod() const override { return method ? method->c_str() : nullptr; }
    u16 GetMaxLen() const override { return maxLen; }
    std::string_view GetLanguage() const override { return language; }
    u32 get_SegmentSize() const override { return segmentSize; }
    std::string_view get_TargetTable() const override { return target; }
    u8 get_DeletionControl() const override { return deletion; }

    // Like the other value getters, needs the table's cursor on an existing record; otherwise the
    // lookup throws std::out_of_range.
    bool get_IsNull() const override { return Current().null; }
    i64 get_Integer() const override { return Current().integer; }
    double get_Real() const override { return Current().real; }
    std::string_view get_Text() const override {
        const std::string& text = Current().bytes;
        return std::string_view(text.c_str());  // up to the terminating zero
    }
    DateParts get_Date() const override { return Current().date; }
    TimeParts get_Time() const override { return Current().time; }
    // Gives the full length, zeros included: five bytes "ab", zero, "cd" come back whole here, but
    // as "ab" from get_Text. Both views point into the cell and last only while it is neither
    // changed nor moved.
    std::span<const u8> get_Bytes() const override {
        const std::string& bytes = Current().bytes;
        return {reinterpret_cast<const u8*>(bytes.data()), bytes.size()};
    }
    DIBPtr get_Picture() const override {
        const std::string& bytes = Current().bytes;
        // A cell without bytes stands for no picture, so nothing is allocated.
        if (bytes.empty()) return nullptr;
        DIBPtr dib(AllocateDIB(u32(bytes.size())));
        std::copy(bytes.begin(), bytes.end(), GetDIBBytes(dib.get()));
        return dib;
    }

    const PreviousTableModel& table;
    std::string name;
    u8 type;
    u32 flags = kPreviousNullable;
    std::optional<std::string> method;
    u16 maxLen = 0;
    std::string language = "ISO-8859-1";
    u32 segmentSize = 512;
    std::string target;
    u8 deletion = 0;

private:
    const Cell& Current() const;
};

class PreviousTableModel final : public I_PreviousTable {
public:
    explicit PreviousTableModel(std::string name) : name(std::move(name)) {}

    // The reference stays valid while more fields are added, since the vector moves only the
    // owning pointers.
    PreviousFieldModel& AddField(std::string fieldName, PreviousType type) {
        fields.push_back(std::make_unique<PreviousFieldModel>(*this, std::move(fieldName), type));
        return *fields.back();
    }
    // The cells in field order.
    void AddRecord(RecID rec, std::vector<Cell> cells) { records.push_back({rec, std::move(cells)}); }

    std::string_view get_Name() const override { return name; }
    u16 get_FieldCount() const override { return u16(fields.size()); }
    // Positions run from 1 to get_FieldCount(). Position 0 becomes -1, a huge index once unsigned,
    // so at() throws.
    I_PreviousField* get_Field(u16 position) override { return fields.at(position - 1).get(); }
    u32 get_RecordCount() const override { return u32(records.size()); }
    void FirstRecord() override { current = 0; }
    // Moves without a bound; stepping past the last record shows only when a RecID or a value is
    // read, as std::out_of_range.
    void NextRecord() override { ++current; }
    RecID get_RecID() const override { return records.at(current).rec; }

    const Cell& CellOf(const PreviousFieldModel& field) const {
        // Finds the field by address, not by name, so two fields may share a name. Its index picks
        // the cell, and a record given fewer cells than that throws.
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].get() == &field) return records.at(current).cells.at(i);
        throw std::logic_error("a field of another table");
    }

    struct Record {
        RecID rec;
        std::vector<Cell> cells;
    };
    std::string name;
    std::vector<std::unique_ptr<PreviousFieldModel>> fields;
    std::vector<Record> records;
    size_t current = 0;
};

// Defined only here, where the table class is complete; inline lets several sources include the
// header.
inline const Cell& PreviousFieldModel::Current() const { return table.CellOf(*this); }

struct PreviousModel {
    PreviousTableModel& AddTable(std::string name) {
        tables.push_back(std::make_unique<PreviousTableModel>(std::move(name)));
        return *tables.back();
    }

    u16 schemaVersion = 3;
    u8 dateFormat = 1;
    char dateSep = '.';
    char timeSep = ':';
    u32 segmentSize = 1024;
    DbMode mode = DbMode::kAllInOne;
    std::vector<std::unique_ptr<PreviousTableModel>> tables;
    bool openFails = false;

    // What the conversion did.
    std::vector<std::string> calls;
    // Stay unset until the conversion sets a key, so a test can tell no call from a call with an
    // empty key. Neither call is noted in `calls`.
    std::optional<std::string> key, structureKey;
    std::string openedPath;
    // Raised and lowered by the database double's constructor and destructor; 0 after a conversion
    // shows that it released each database it took.
    int databasesAlive = 0;
};

class PreviousDatabaseDouble final : public I_PreviousDatabase {
public:
    explicit PreviousDatabaseDouble(PreviousModel& model) : mModel(model) { ++mModel.databasesAlive; }
    ~PreviousDatabaseDouble() override { --mModel.databasesAlive; }

    void SetEncryption(std::string_view key) override { mModel.key = std::string(key); }
    void SetStructureEncryption(std::string_view key) override { mModel.structureKey = std::string(key); }
    void OpenDataBase(const char* path) override {
        // Noted before the failure check, so a failed open still appears in `calls` while
        // `openedPath` keeps its former value.
        mModel.calls.push_back("open");
        if (mModel.openFails) throw xOSFileError(err::kFileNotFound, path);
        mModel.openedPath = path;
    }
    void CloseDataBase() override { mModel.calls.push_back("close"); }

    u16 get_SchemaVersion() const override { return mModel.schemaVersion; }
    u8 get_DateFormat() const override { return mModel.dateFormat; }
    char get_DateSep() const override { return mModel.dateSep; }
    char get_TimeSep() const override { return mModel.timeSep; }
    u32 get_SegmentSize() const override { return mModel.segmentSize; }
    DbMode get_Mode() const override { return mModel.mode; }
    u16 get_TableCount() const override { return u16(mModel.tables.size()); }
    I_PreviousTable* get_Table(u16 position) override { return mModel.tables.at(position - 1).get(); }

private:
    PreviousModel& mModel;
};

class PreviousKernelDouble final : public I_PreviousKernel {
public:
    explicit PreviousKernelDouble(PreviousModel& model) : mModel(model) {}

    // Start(4096) is noted as "start 4096".
    void Start(u32 cacheSize) override { mModel.calls.push_back("start " + std::to_string(cacheSize)); }
    // All four must be non-null, as they are appended to a std::string; "d", "t", "b", "i" are
    // noted as "extensions d t b i".
    void SetExtensions(const char* description, const char* data, const char* blob, const char* index) override {
        mModel.calls.push_back(std::string("extensions ") + description + " " + data + " " + blob + " " + index);
    }
    std::unique_ptr<I_PreviousDatabase> NewDatabase() override {
        return std::make_unique<PreviousDatabaseDouble>(mModel);
    }

private:
    PreviousModel& mModel;
};

// The kernel double installed for one test, and no kernel again after it.
class InstalledPrevious {
public:
    // Declare the model before this object, so that it is destroyed after the kernel that refers
    // to it.
    explicit InstalledPrevious(PreviousModel& model) {
        InstallPreviousKernel(std::make_unique<PreviousKernelDouble>(model));
    }
    ~InstalledPrevious() { InstallPreviousKernel(nullptr); }
    // A copy's destructor would remove the kernel while the first object still needs it.
    InstalledPrevious(const InstalledPrevious&) = delete;
    InstalledPrevious& operator=(const InstalledPrevious&) = delete;
};

}  // namespace kor::test
