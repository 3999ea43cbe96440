#pragma once

// Tables of an SQL database in RAM for the aggregate nodes, and a driver that plays the
// grouping builder: it prepares a node, hands it the rows of an input and the bounds of one
// group, and answers the group's result.
//
//   t   i Long, n Long (not NULL), u ULLong, d Double, s String(20), dt Date, all but n nullable
//   w   k Long, nullable: the other side of a join

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "database/storage/storage_place.h"
#include "expressions/constants.h"
#include "expressions/fields/typed_field_nodes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "sql/aggregates/aggregate_factories.h"
#include "sql/aggregates/aggregate_functions.h"

namespace kor::ksql::test {

using Recs = std::vector<RecID>;

class AggregateTest : public testing::Test {
protected:
    AggregateTest() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("aggregates"));
        db->Create();
        t = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        i = Add(t, "i", kTypeLong, kFieldNullable);
        n = Add(t, "n", kTypeLong, kFieldNoFlags);
        u = Add(t, "u", kTypeULLong, kFieldNullable);
        d = Add(t, "d", kTypeDouble, kFieldNullable);
        smart_ptr<I_PropertyContainer> length = new PropertyContainer;
        length->Add(new Prop_MaxLen(20));
        s = query_interface<I_FieldEx>(t->AddField(String("s"), kTypeString, kFieldNullable, length));
        dt = Add(t, "dt", kTypeDate, kFieldNullable);
        w = db->CreateTable(String("w"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        k = Add(w, "k", kTypeLong, kFieldNullable);
    }
    ~AggregateTest() override { db->Close(); }

    static smart_ptr<I_FieldEx> Add(const smart_ptr<I_Table>& table, const char* name, VALUE_TYPE type, u16 flags) {
        return query_interface<I_FieldEx>(table->AddField(String(name), type, flags, nullptr));
    }

    // Records 1 to `count` more, every nullable column NULL and n 0.
    static void AddRecords(const smart_ptr<I_Table>& table, u32 count) {
        for (u32 r = 0; r < count; ++r) {
            table->SetBlank(kKeepOldValue);
            for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
                const smart_ptr<I_Field> field = table->get_Field(f);
                if (field->get_Nullable()) field->put_IsNull(true, kKeepOldValue);
            }
            table->AddRecord();
        }
    }

    // Column values of records 1, 2, ... in order, adding records as needed; nullopt is NULL.
    template <class T>
    void Fill(const smart_ptr<I_FieldEx>& field, const std::vector<std::optional<T>>& values) {
        const smart_ptr<I_Table> table = field->get_Table();
        if (table->get_RecordCount() < values.size())
            AddRecords(table, static_cast<u32>(values.size()) - table->get_RecordCount());
        for (RecID rec = 1; rec <= values.size(); ++rec) {
            table->put_RecID(rec);
            const std::optional<T>& value = values[rec - 1];
            if (!value) {
                field->put_IsNull(true, kKeepOldValue);
            } else if constexpr (std::is_same_v<T, double>) {
                field->get_ValueForChange(kKeepOldValue)->put_Double(*value);
            } else if constexpr (std::is_same_v<T, u64>) {
                field->get_ValueForChange(kKeepOldValue)->put_ULLong(*value);
            } else if constexpr (std::is_same_v<T, const char*>) {
                field->get_ValueForChange(kKeepOldValue)->put_String(String(*value));
            } else {
                field->get_ValueForChange(kKeepOldValue)->put_LLong(*value);
            }
            table->UpdateRecord(rec);
        }
    }

    // A column of the FROM list's table `joinIndex`.
    static smart_ptr<I_ENode> Col(const smart_ptr<I_FieldEx>& field, u32 joinIndex = 1) {
        smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(smart_ptr<I_Field>(field), kAliasNone);
        leaf->put_JoinIndex(joinIndex);
        return leaf;
    }
    static smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
    static smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

    static smart_ptr<ENode_Func_Agr> Agg(i32 kind, smart_ptr<I_ENode> argument, bool all = true) {
        return smart_ptr<ENode_Func_Agr>(dynamic_cast<ENode_Func_Agr*>(CreateAggregateFunc(kind, argument, all).get()));
    }

    // Rows of a one-table input.
    static smart_ptr<AggregateRows> Input(const Recs& recs) {
        smart_ptr<AggregateRows> rows(new AggregateRows(1));
        for (const RecID rec : recs) rows->AppendRow(std::span<const RecID>(&rec, 1));
        return rows;
    }

    // Prepares `node`, hands it `rows` and computes the group of all of them.
    static void RunGroup(const smart_ptr<I_ENode>& node, const smart_ptr<AggregateRows>& rows) {
        node->Prepare(nullptr);
        node->put_AggregateInput(rows);
        node->BindAggregate(1, rows->get_RowCount());
    }
    static smart_ptr<I_Value> Group(const smart_ptr<ENode_Func_Agr>& node, const Recs& recs) {
        RunGroup(node, Input(recs));
        return node->get_Result();
    }
    // Every record of the argument's table, with no input handed over.
    static smart_ptr<I_Value> WholeTable(const smart_ptr<ENode_Func_Agr>& node, u32 records) {
        node->Prepare(nullptr);
        node->BindAggregate(1, records);
        return node->get_Result();
    }

    kor::test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> t, w;
    smart_ptr<I_FieldEx> i, n, u, d, s, dt, k;
};

}  // namespace kor::ksql::test
