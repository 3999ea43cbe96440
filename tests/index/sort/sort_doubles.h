#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index_kinds.h"
#include "index/maps/support/field_doubles.h"
#include "index/support/ram_page_store.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"

namespace kor::test {

class SortField;

// A table of `slots` record slots, all live, kept in memory.
class SortTable : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    SortTable(u32 slots, smart_ptr<I_TableStorage> storage) : slots(slots), storage(std::move(storage)) {}
    bool get_IsTemporary() const override { return false; }
    u32 get_PhysicalRecordCount() const override { return slots; }
    u32 get_RecordCount() const override { return slots; }
    smart_ptr<I_TableStorage> get_Storage() const override { return storage; }
    // Follows `slots` at the time of the call, so a test that raises `slots` gets the new records
    // selected too.
    smart_ptr<BitSet> SelectAllRecords() override {
        smart_ptr<BitSet> all = new BitSet(slots);
        for (RecID rec = 1; rec <= slots; ++rec) all->Append(rec);
        return all;
    }
    // Positions count from 1. Zero and anything past the last field give null; a negative i16
    // arrives as a large u16 (-1 as 65535) and so gives null as well.
    smart_ptr<I_Field> get_Field(u16 position) const override {
        return position >= 1 && position <= fields.size() ? smart_ptr<I_Field>(fields[position - 1]) : nullptr;
    }
    using Stub_TableEx::get_Field;

    u32 slots;
    smart_ptr<I_TableStorage> storage;
    // Borrowed: the fields hold their table.
    std::vector<I_Field*> fields;
};

// A not-unique index in memory; `byWords` makes it answer as an index of words.
class TestIndex final : public Index_NotUnique {
public:
    TestIndex(const I_Value& key, bool byWords)
        : Index_NotUnique(key, std::make_unique<RamPageStore>(std::make_shared<RamDisk>()), String("index_1"), nullptr),
          byWords(byWords) {}
    bool get_IsByWords() const override { return byWords; }
    bool byWords;
};

// The files of a sort field: its index exists while the field is indexed. `failures` makes
// the next calls of `get_Index` throw, as a damaged index file would.
class SortFldStorage final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // Each failing call uses up one failure, so with `failures` at 2 the third call succeeds. Null
    // comes back while the field is not indexed.
    smart_ptr<I_Index> get_Index(bool) override {
        if (failures > 0) {
            --failures;
            throw xIndexError(0x83501, "damaged index");
        }
        return index;
    }

    // Null means not indexed. SortField reads and replaces this member directly, so its own work
    // never uses up a failure.
    smart_ptr<I_Index> index;
    int failures = 0;
};

// A stored field whose values are a model of RecID to value (absent: NULL). Being made
// indexed fills a real index from the model, as the field storages do.
class SortField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    SortField(const char* name, VALUE_TYPE type, bool nullable, smart_ptr<I_Table> table)
        : name(name),
          type(type),
          nullable(nullable),
          table(std::move(table)),
          storage(new SortFldStorage),
          value(internal::CreateValue(type, nullable ? kValueNullable : kValueFlagsNone)) {}

    u16 get_ID() const override { return 9; }
    const String& get_Name() const override { return name; }
    VALUE_TYPE get_Type() const override { return type; }
    bool get_IsMethod() const override { return false; }
    bool get_Nullable() const override { return nullable; }
    bool get_TempVolume() const override { return false; }
    smart_ptr<I_Table> get_Table() const override { return table; }
    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    smart_ptr<I_FieldEx> get_StorageField() const override { return source; }
    u32 get_JoinColumnIndex() const override { return joinColumn; }
    smart_ptr<I_Value> get_Value() const override { return value; }
    bool get_Indexed() const override { return storage->index != nullptr; }
    // Indexing a field that already has an index builds a new one, which takes the old one's
    // place. It is stored only after it is filled, so an exception on the way leaves the previous
    // state. Records that are NULL have no entry in `values` and are not inserted here.
    void put_Indexed(bool indexed) override {
        if (!indexed) {
            storage->index = nullptr;
            return;
        }
        smart_ptr<I_Index> index = new TestIndex(*value, byWords);
        index->Create();
        for (auto [rec, v] : values) index->Insert(Put(v).get(), rec);
        storage->index = index;
        ++indexBuilds;
    }
    // Unlike put_Indexed(true), keeps an existing index, so `indexBuilds` stays as it is.
    void MakeEngineIndex() override {
        if (!get_Indexed()) put_Indexed(true);
    }
    // Counts the request even when there is no index to rebuild; a rebuild also raises
    // `indexBuilds`.
    void Reindex() override {
        ++reindexes;
        if (storage->index) put_Indexed(true);
    }
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& into) override {
        auto it = values.find(rec);
        if (it == values.end()) {
            into->put_IsNull(true);
        } else {
            into->put_IsNull(false);
            if (type == kTypeFloat || type == kTypeDouble)
                into->put_Double(it->second);
            else
                into->put_LLong(static_cast<i64>(it->second));
        }
        return into->get_StorageSize();
    }

    // Changes a record's value, keeping the index in step.
    void Update(RecID rec, std::optional<double> v) {
        smart_ptr<I_Index> index = storage->index;
        auto old = values.find(rec);
        // The old key must leave the index before `values` changes, since `old` points into that
        // map and erase would invalidate it. A null key stands for NULL.
        if (index) index->Remove(old == values.end() ? nullptr : Put(old->second).get(), rec);
        if (v)
            values[rec] = *v;
        else
            values.erase(rec);
        if (index) index->Insert(v ? Put(*v).get() : nullptr, rec);
    }

    String name;
    VALUE_TYPE type;
    bool nullable;
    // Read when put_Indexed builds the index, so it must be set before that; a later change has no
    // effect on an index already built.
    bool byWords = false;
    smart_ptr<I_Table> table;
    smart_ptr<SortFldStorage> storage;
    smart_ptr<I_Value> value;
    // For a column of a join, the field of the joined table that holds the values; null for an
    // ordinary field. `joinColumn` then gives the 1-based number of that table within a row.
    smart_ptr<I_FieldEx> source;
    u32 joinColumn = 0;
    std::map<RecID, double> values;
    int indexBuilds = 0;
    int reindexes = 0;

private:
    // Returns a fresh clone on each call, so the shared `value` is never altered and a key stays
    // valid as long as its caller holds it.
    smart_ptr<I_Value> Put(double v) const {
        smart_ptr<I_Value> key = value->Clone(false);
        key->put_IsNull(false);
        if (type == kTypeFloat || type == kTypeDouble)
            key->put_Double(v);
        else
            key->put_LLong(static_cast<i64>(v));
        return key;
    }
};

}  // namespace kor::test
