#pragma once

// A field for the checks a link on values runs before it is made: its type, flags and table,
// stored integer values kept in a map (a record it lacks holds NULL), and a real index over
// them in memory once the field is made indexed.

#include <map>
#include <memory>

#include "index/support/index_fixture.h"
#include "links/support/link_fakes.h"

namespace kor::test {

class FieldFilesWithIndex final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    smart_ptr<I_Index> get_Index(bool) override { return place ? place->index : nullptr; }

    std::unique_ptr<IndexPlace> place;
};

class CheckedField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    CheckedField(const char16_t* name, VALUE_TYPE type, u16 flags, FakeTable* table)
        : name(name),
          type(type),
          flags(flags),
          table(table),
          value(internal::CreateValue(type, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone)),
          files(new FieldFilesWithIndex) {}

    const String& get_Name() const override { return name; }
    VALUE_TYPE get_Type() const override { return type; }
    smart_ptr<I_Table> get_Table() const override { return table; }
    smart_ptr<I_Value> get_Value() const override { return value; }
    bool get_Nullable() const override { return flags & kFieldNullable; }
    bool get_Indexed() const override { return flags & kFieldIndexed; }
    bool get_Unique() const override { return flags & kFieldUnique; }
    bool get_AutoInc() const override { return flags & kFieldAutoInc; }
    smart_ptr<I_FldStorage> get_Storage() const override { return files; }

    void put_Indexed(bool indexed) override {
        ++indexRequests;
        if (!indexed || files->place || noIndex) return;
        flags |= kFieldIndexed;
        files->place = std::make_unique<IndexPlace>(EIndexKind::kNotUnique, type, false, Place::kRam);
        smart_ptr<I_Value> entry = value->Clone(false);
        for (const auto& [rec, v] : values) {
            entry->put_LLong(v);
            files->place->index->Insert(entry.get(), rec);
        }
    }
    smart_ptr<BitSet> FindNotNulls(const smart_ptr<BitSet>&) override {
        if (values.empty()) return nullptr;
        smart_ptr<BitSet> found = make_counted<BitSet>(table->slots);
        for (const auto& [rec, v] : values) found->Append(rec);
        return found;
    }

    String name;
    VALUE_TYPE type;
    u16 flags;
    FakeTable* table;
    smart_ptr<I_Value> value;
    smart_ptr<FieldFilesWithIndex> files;
    std::map<RecID, i64> values;
    int indexRequests = 0;
    bool noIndex = false;  // the field refuses to be indexed
};

}  // namespace kor::test
