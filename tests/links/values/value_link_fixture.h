#pragma once

// Engine tables over RAM volumes with a link on values between them: "Persons" holds the key
// field "id" and "Orders" the pointer field "person"; or, for a recursive link, "Staff" holds
// both "id" and "boss". Values are Longs, and `std::nullopt` stands for NULL.
//
//   MakeTables(false);
//   MakeLink(kOnDeletionCascade, kOnUpdateCascade);
//   const RecID ada = Add(*keys, {{id, 1}});
//   Add(*ptrs, {{ptr, 1}});

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/link_factory.h"
#include "links/support/record_lists.h"
#include "links/values/link_on_values.h"
#include "support/code_of.h"
#include "table/table/table_fixture.h"

namespace kor::test {

using Value = std::optional<i32>;

class ValueLinkTest : public testing::Test {
protected:
    static constexpr u16 kKeyFlags = kFieldIndexed | kFieldUnique | kFieldNullable;
    static constexpr u16 kPtrFlags = kFieldIndexed | kFieldNullable;

    ~ValueLinkTest() override {
        // The tables hold the link, which borrows the fields of both.
        link2 = nullptr;
        link = nullptr;
        ptrs = nullptr;
        keys = nullptr;
    }

    smart_ptr<Table> MakeTable(const char* name, i32 id) {
        smart_ptr<Table> table =
            Table::Make(database.get(), String(name), id, kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
        return table;
    }

    void MakeTables(bool recursive, u16 ptrFlags = kPtrFlags) {
        keys = MakeTable(recursive ? "Staff" : "Persons", 1);
        id = keys->AddFieldEx(String("id"), kTypeLong, kKeyFlags, nullptr);
        ptrs = recursive ? keys : MakeTable("Orders", 2);
        ptr = ptrs->AddFieldEx(String(recursive ? "boss" : "person"), kTypeLong, ptrFlags, nullptr);
    }

    void MakeLink(EOnDeletion onDelete, EOnUpdate onUpdate) {
        link = CreateLinkOnValues(smart_ptr<I_DatabaseEx>(database), 5, String("Link1"), id, ptr, onDelete, onUpdate,
                                  true, false);
        link2 = query_interface<I_Link2>(link);
    }

    static void Set(I_FieldEx& field, Value value) {
        if (value)
            field.get_ValueForChange(kKeepOldValue)->put_Long(*value);
        else
            field.put_IsNull(true, kKeepOldValue);
    }

    using Values = std::vector<std::pair<smart_ptr<I_FieldEx>, Value>>;

    static RecID Add(Table& table, const Values& values) {
        table.SetBlank(kKeepOldValue);
        for (const auto& [field, value] : values) Set(*field, value);
        return table.AddRecord();
    }

    static void Update(Table& table, RecID rec, const Values& values) {
        table.put_RecID(rec);
        for (const auto& [field, value] : values) Set(*field, value);
        table.UpdateRecord(rec);
    }

    static Value Stored(I_FieldEx& field, RecID rec) {
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        field.ReadRecValue(rec, value);
        return value->get_IsNull() ? Value() : Value(value->get_Long());
    }

    smart_ptr<OpenDatabase> database = new OpenDatabase(smart_ptr<I_DatabaseStorage>(new RamDatabaseStorage));
    smart_ptr<Table> keys, ptrs;
    smart_ptr<I_FieldEx> id, ptr;
    smart_ptr<I_Link> link;
    smart_ptr<I_Link2> link2;
};

}  // namespace kor::test
