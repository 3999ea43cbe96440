/*
 * Fakes for a field and what hangs on it: the field leads to its table and its own storage, and
 * the table leads to the table storage. Tests fill the public members directly, run code that
 * starts from the field, and then look at what was read or which files were asked for. Methods not
 * overridden here are left to the stub bases.
 */
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "kshared/io/file_ram.h"
#include "kshared/values/value_factory.h"
#include "support/doubles/interface_stubs.h"

namespace kor::test {

// The record storage of a table: its storage type, and the files it makes, kept for a look.
class FakeTableStorage final : public Unknown_Over<Stub_TableStorage, I_TableStorage, I_Storage> {
public:
    // The arguments of one MakeFile call, declared in the order of its parameters because MakeFile
    // fills them by position.
    struct MadeFile {
        EFileKind kind;
        u16 index;
        EStorageType storageType;
        bool forIndexes, onExtraVolume;
    };

    explicit FakeTableStorage(EStorageType type) : type(type) {}
    EStorageType get_StorageType() const override { return type; }
    smart_ptr<I_File> MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                               bool onExtraVolume) override {
        // Noted before the volume is looked at, so a request that gets no file is listed as well.
        made.push_back({kind, index, storageType, forIndexes, onExtraVolume});
        return hasVolume ? smart_ptr<I_File>(new File_RAM) : nullptr;
    }

    EStorageType type;
    bool hasVolume = true;
    std::vector<MadeFile> made;
};

class FakeTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    FakeTable(i32 id, u32 slots, smart_ptr<I_TableStorage> storage) : id(id), slots(slots), storage(storage) {}
    i32 get_ID() const override { return id; }
    // The sign of the id decides: 3 is a lasting table, -3 a temporary one.
    bool get_IsTemporary() const override { return id < 0; }
    u32 get_PhysicalRecordCount() const override { return slots; }
    smart_ptr<I_TableStorage> get_Storage() const override { return storage; }

    i32 id;
    u32 slots;
    smart_ptr<I_TableStorage> storage;
};

// The files of a field: existence and the index, when one is given.
class FakeFldStorage final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // The flag is ignored, and the answer is empty until a test sets an index.
    smart_ptr<I_Index> get_Index(bool) override { return index; }

    smart_ptr<I_Index> index;
};

// A field whose stored values are a model of RecID to value; records it lacks are NULL.
class FakeField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    FakeField(VALUE_TYPE type, bool nullable, smart_ptr<I_Table> table)
        : type(type),
          nullable(nullable),
          table(table),
          storage(new FakeFldStorage),
          value(internal::CreateValue(type, nullable ? kValueNullable : kValueFlagsNone)) {}

    // Fixed, so a test can expect 7 as the index of a file made for this field.
    u16 get_ID() const override { return 7; }
    VALUE_TYPE get_Type() const override { return type; }
    bool get_IsMethod() const override { return method; }
    bool get_Nullable() const override { return nullable; }
    bool get_TempVolume() const override { return false; }
    smart_ptr<I_Table> get_Table() const override { return table; }
    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    // Each call hands out the same object, so reading a record into it overwrites what an earlier
    // caller saw.
    smart_ptr<I_Value> get_Value() const override { return value; }
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& into) override {
        ++reads;
        // find and not operator[], which would add a missing record with value 0 and so turn its
        // NULL into a number.
        auto it = values.find(rec);
        if (it == values.end()) {
            into->put_IsNull(true);
        } else {
            // The null mark is cleared explicitly because the same object may have been used for a
            // NULL record just before.
            into->put_IsNull(false);
            into->put_LLong(it->second);
        }
        return into->get_StorageSize();
    }

    VALUE_TYPE type;
    bool nullable;
    bool method = false;
    smart_ptr<I_Table> table;
    smart_ptr<FakeFldStorage> storage;
    smart_ptr<I_Value> value;
    std::map<RecID, i64> values;
    u32 reads = 0;
};

}  // namespace kor::test
