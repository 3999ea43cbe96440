#pragma once

// A table, its fields, their storages and a database over RAM volumes, as far as record
// storages and record buffers reach them. Fields and field storages write what is done to
// them into a shared log, so that a test can check the order of steps.

#include <string>
#include <vector>

#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"
#include "storage/volume/volume.h"
#include "support/doubles/interface_stubs.h"
#include "support/doubles/stub_database_ex.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

using Log = std::vector<std::string>;

// The volumes of one database, one for each slot, made on demand; asked slots are noted.
class RamDatabaseStorage final : public Unknown_Imp<I_DatabaseStorage> {
public:
    // `bigEndian` makes volumes of the other byte order.
    explicit RamDatabaseStorage(bool bigEndian = false) : mBigEndian(bigEndian) {}

    smart_ptr<I_Volume> get_Volume(EVolumeSlot slot, bool forIndexes) const override {
        asked.push_back({slot, forIndexes});
        smart_ptr<I_Volume>& volume = mVolumes[slot];
        if (!volume) {
            volume = CreateVolume(i32(kStorageRAM), u16(slot));
            volume->put_SegmentSize(4096);
            volume->put_NeedSwap(mBigEndian);
            volume->Create();
        }
        return volume;
    }
    EStorageType get_StorageType() const override { return kStorageDisk; }

    struct Request {
        EVolumeSlot slot;
        bool forIndexes;
    };
    mutable std::vector<Request> asked;

    bool get_Exists() const override { throw NotInDouble(); }
    bool get_IsOpen() const override { throw NotInDouble(); }
    bool get_IsReadOnly() const override { throw NotInDouble(); }
    u64 get_Size() const override { throw NotInDouble(); }
    void Create() override { throw NotInDouble(); }
    void Open() override { throw NotInDouble(); }
    void Close() override { throw NotInDouble(); }
    void Flush() override { throw NotInDouble(); }
    void ThrowOut() override { throw NotInDouble(); }
    smart_ptr<I_Database> get_Database() const override { throw NotInDouble(); }
    u32 get_SegmentSize() const override { throw NotInDouble(); }
    void put_SegmentSize(u32 size) override { throw NotInDouble(); }
    DbMode get_DbMode() const override { throw NotInDouble(); }
    void put_DbMode(DbMode mode) override { throw NotInDouble(); }
    bool get_IsByteSwapped() const override { throw NotInDouble(); }
    void put_IsByteSwapped(bool swapped) override { throw NotInDouble(); }
    smart_ptr<I_Location> get_Location() const override { throw NotInDouble(); }
    void put_Location(const smart_ptr<I_Location>& location) override { throw NotInDouble(); }
    void Compact() override { throw NotInDouble(); }
    void Defragment() override { throw NotInDouble(); }
    bool Diagnose(I_OStream* stream, u32 verbosity) override { throw NotInDouble(); }
    void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) override { throw NotInDouble(); }
    void CloseOpened() override { throw NotInDouble(); }

private:
    bool mBigEndian;
    mutable smart_ptr<I_Volume> mVolumes[6];
};

class StorageDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    explicit StorageDatabase(smart_ptr<I_DatabaseStorage> storage) : mStorage(std::move(storage)) {}
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }

private:
    smart_ptr<I_DatabaseStorage> mStorage;
};

// Notes every life-cycle step and every resize as "<name> <step>".
class LoggingFldStorage final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    LoggingFldStorage(std::string name, Log* log) : mName(std::move(name)), mLog(log) {}

    void Create() override { Note("create"); }
    void Open() override {
        if (missing) throw xOSFileError(err::kFileNotFound, String("data.dat"));
        Note("open");
    }
    void Close() override { Note("close"); }
    void Flush() override { Note("flush"); }
    void ThrowOut() override { Note("throw out"); }
    void put_RecordCount(u32 slots) override {
        this->slots = slots;
        Note("slots " + std::to_string(slots));
    }

    u32 slots = 0;
    bool missing = false;  // Open finds no file, as a volume that lacks it

private:
    void Note(const std::string& step) { mLog->push_back(mName + " " + step); }

    std::string mName;
    Log* mLog;
};

// A field that notes its record moves as "<name> <move> <RecID>". A move named in `failing`
// throws instead.
class LoggingField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    LoggingField(const char* name, Log* log) : mName(name), mLog(log), mStorage(new LoggingFldStorage(name, log)) {}

    const String& get_Name() const override { return mName; }
    u16 get_Position() const override { return position; }
    void put_Position(u16 p) override {
        position = p;
        Note("position", p);
    }
    bool get_IsChanged() const override { return changed; }
    bool put_IsChanged(bool c) override {
        changed = c;
        return true;
    }
    u64 get_StorageSize() const override { return storageSize; }
    smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
    LoggingFldStorage& storage() { return *dynamic_cast<LoggingFldStorage*>(mStorage.get()); }

    void ReadRecord(RecID rec) override { Move("read", rec); }
    void ReadOldValue(RecID rec) override { Move("read old", rec); }
    void WriteRecord(RecID rec) override { Move("write", rec); }
    void AddRecordSpace(RecID rec) override { Move("cut", rec); }
    void DeleteRecordValue(RecID rec) override { Move("release", rec); }
    void ResetValue(EChangeKind kind) override { Note("blank", kind); }

    u16 position = 0;
    bool changed = false;
    u64 storageSize = 0;
    std::string failing;

private:
    void Note(const std::string& what, u32 number) {
        mLog->push_back(mName.toUTF8() + " " + what + " " + std::to_string(number));
    }
    void Move(const std::string& what, RecID rec) {
        if (what == failing) throw xInternalError(0x99000, "the field cannot move its value");
        Note(what, rec);
    }

    String mName;
    Log* mLog;
    smart_ptr<I_FldStorage> mStorage;
};

// A table as far as its storage and record buffer ask it: its ID and kind, its user fields,
// its database and its mark.
class FieldsTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    i32 get_ID() const override { return id; }
    const String& get_Name() const override { return name; }
    bool get_IsTemporary() const override { return id < 0; }
    bool get_IsStatic() const override { return isStatic; }
    bool get_Mark() const override { return mark; }
    u16 get_PseudoFieldCount() const override { return pseudoFields; }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { return database; }
    u16 get_FieldCount() const override { return u16(fields.size()); }
    smart_ptr<I_FieldEx> get_FieldEx(u16 position) const override {
        return position >= 1 && position <= fields.size() ? fields[position - 1] : nullptr;
    }
    u32 get_PhysicalRecordCount() const override { return physicalRecords; }

    i32 id = 3;
    String name = String("t");
    bool isStatic = false;
    bool mark = false;
    u16 pseudoFields = 2;
    u32 physicalRecords = 0;
    smart_ptr<I_DatabaseEx> database;
    std::vector<smart_ptr<I_FieldEx>> fields;
};

}  // namespace kor::test

#pragma GCC diagnostic pop
