#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "support/doubles/interface_stubs.h"

namespace kor::test {

// A table that only knows its number of record slots, which sizes its selections.
class SlotsTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    explicit SlotsTable(u32 slots) : slots(slots) {}
    u32 get_PhysicalRecordCount() const override { return slots; }

    u32 slots;
};

// The storage of a field, as far as the record loops see it: its index, which can be thrown out.
class IndexStorage final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    smart_ptr<I_Index> get_Index(bool) override { return index; }
    void ThrowOutIndex() override {
        index = nullptr;
        ++thrownOut;
    }

    smart_ptr<I_Index> index;
    u32 thrownOut = 0;
};

// A field whose records are a map from RecID to a stored value; a record the map lacks holds
// NULL. It notes each read (the record and the object read into) and can fail the read or
// the write of one record. Every operation that the record loops do not use throws.
class ModelField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    struct Failure : std::runtime_error {
        Failure() : std::runtime_error("the record cannot be reached") {}
    };

    ModelField(smart_ptr<I_Value> prototype, u32 slots)
        : prototype(std::move(prototype)), table(new SlotsTable(slots)), storage(new IndexStorage) {}

    smart_ptr<I_Table> get_Table() const override { return table; }
    VALUE_TYPE get_Type() const override { return prototype->get_Type(); }
    bool get_Nullable() const override { return nullable; }
    smart_ptr<I_Value> get_Value() const override { return prototype; }
    bool get_IsMethod() const override { return method; }
    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    bool put_IsChanged(bool) override { return false; }

    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& into) override {
        if (rec == failReadAt) throw Failure();
        reads.push_back(rec);
        readInto.insert(into.get());
        auto it = stored.find(rec);
        if (it == stored.end())
            into->put_IsNull(true);
        else
            into->Assign(*it->second);
        return into->get_ByteLength();
    }
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& from) override {
        if (rec == failWriteAt) throw Failure();
        stored[rec] = from->Clone(true);
        return from->get_ByteLength();
    }

    // Stores a number into a record.
    void Put(RecID rec, i64 number) {
        smart_ptr<I_Value> value = prototype->Clone(false);
        value->put_LLong(number);
        stored[rec] = value;
    }
    // The number a record holds; -1 stands for NULL here.
    i64 Number(RecID rec) const {
        auto it = stored.find(rec);
        return it == stored.end() || it->second->get_IsNull() ? -1 : it->second->get_LLong();
    }

    smart_ptr<I_Value> prototype;
    smart_ptr<SlotsTable> table;
    smart_ptr<IndexStorage> storage;
    std::map<RecID, smart_ptr<I_Value>> stored;
    bool method = false;
    bool nullable = true;
    RecID failReadAt = 0;
    RecID failWriteAt = 0;
    std::vector<RecID> reads;
    std::set<const I_Value*> readInto;
};

// Unregisters a task when the test ends, however it ends.
template <class T>
struct Registered {
    explicit Registered(T* made) : task(made) {}
    ~Registered() { task->Unregister(); }
    T* operator->() const { return task.get(); }

    smart_ptr<T> task;
};

}  // namespace kor::test
