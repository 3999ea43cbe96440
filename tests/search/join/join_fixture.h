#pragma once

// Engine tables over RAM volumes, each with a nullable Long column "k" (indexed or not), the
// links of every kind between them, and a model of what a join of them must give: a plain
// double loop over the selected records that asks an independent record of which pairs are
// linked.
//
//   auto a = MakeTable("a", {1, 2, std::nullopt}, kFieldIndexed);
//   auto link = OnValues(a, b);
//   Expect(Model(...), Join(...));

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/styles/index_style.h"
#include "kor/exceptions.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "links/link_factory.h"
#include "search/join/join_builders.h"
#include "search/join/join_partners.h"
#include "table/table/table_fixture.h"

namespace kor::test {

using Key = std::optional<i32>;
using Row = std::vector<RecID>;
using Rows = std::vector<Row>;
// Whether record l of a step's left table and record r of its right table are linked.
using Linked = std::function<bool(RecID l, RecID r)>;

// An open database over RAM volumes that keeps the names of its tables and the links made in
// it, as the ObjectPtr fields need.
class JoinDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    bool get_IsOpen() const override { return true; }
    void put_LastRecID(RecID) override {}
    HashMap* get_TableNames() override { return &names; }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        return smart_ptr<I_Table>(static_cast<I_Table*>(names.Find(name)));
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    smart_ptr<I_Schema> get_Schema() const override { return nullptr; }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}
    i32 NextLinkID(bool temporary) override { return temporary ? --mLastTemporary : ++mLast; }
    void RegisterLink(const smart_ptr<I_Link>& link) override { links.push_back(link); }
    // The temporary styles that indexed text columns make for themselves.
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override {
        if (!temporary) throw NotInDouble();
        return new IndexStyle(nullptr, name, true, 0);
    }

    HashMap names;
    std::vector<smart_ptr<I_Link>> links;

private:
    smart_ptr<I_DatabaseStorage> mStorage = new RamDatabaseStorage;
    i32 mLast = 100;
    i32 mLastTemporary = 0;
};

// One table of the join and what the model knows of it.
struct JoinTable {
    smart_ptr<Table> table;
    smart_ptr<I_FieldEx> key;  // "k"
    std::vector<Key> keys;     // by RecID - 1
    std::set<RecID> deleted;

    Key KeyOf(RecID rec) const { return keys[rec - 1]; }
};

class JoinModelTest : public testing::Test {
public:
    ~JoinModelTest() override {
        links.clear();
        database->links.clear();
        tables.clear();
    }

    JoinTable MakeTable(const char* name, const std::vector<Key>& keys, u16 flags = kFieldNoFlags) {
        JoinTable made;
        made.table = Table::Make(database.get(), String(name), ++lastID, kTablePersistent, kStorageDefault,
                                 kTableStorageSeparate);
        made.table->get_Storage()->Create();
        made.key = made.table->AddFieldEx(String("k"), kTypeLong, u16(flags | kFieldNullable), nullptr);
        for (const Key& key : keys) {
            made.table->SetBlank(kKeepOldValue);
            Put(*made.key, key);
            made.table->AddRecord();
        }
        made.keys = keys;
        tables.push_back(made.table);
        return made;
    }

    static void Put(I_FieldEx& field, std::optional<i64> value) {
        if (value)
            field.get_ValueForChange(kKeepOldValue)->put_LLong(*value);
        else
            field.put_IsNull(true, kKeepOldValue);
    }

    static void Delete(JoinTable& t, std::initializer_list<RecID> recs) {
        for (const RecID rec : recs) {
            t.table->DeleteRecord(rec);
            t.deleted.insert(rec);
        }
    }

    // Random keys from 1 to `range`, about a fifth NULL.
    std::vector<Key> RandomKeys(u32 count, i32 range) {
        std::vector<Key> keys;
        for (u32 i = 0; i < count; ++i) {
            if (random() % 5 == 0)
                keys.emplace_back();
            else
                keys.emplace_back(i32(1 + random() % range));
        }
        return keys;
    }

    // About `percent` of the live records, never a deleted one.
    smart_ptr<BitSet> Select(const JoinTable& t, u32 percent) {
        smart_ptr<BitSet> set = new BitSet(u32(t.keys.size()));
        for (RecID rec = 1; rec <= t.keys.size(); ++rec)
            if (!t.deleted.contains(rec) && random() % 100 < percent) set->Append(rec);
        return set;
    }

    // A link on values from the key of `keys` to the key of `pointers`.
    smart_ptr<I_Link> OnValues(const JoinTable& keys, const JoinTable& pointers, bool temporary = false) {
        smart_ptr<I_Link> link =
            CreateLinkOnValues(smart_ptr<I_DatabaseEx>(database), ++lastID, String("onvalues"), keys.key, pointers.key,
                               kOnDeletionSetNull, kOnUpdateCascade, true, temporary);
        links.push_back(link);
        return link;
    }

    // An ObjectPtr field "p" of `owner` into `target`, with the pointers given by RecID - 1.
    smart_ptr<I_Link> Pointer(JoinTable& owner, const JoinTable& target, const std::vector<Key>& pointers,
                              u16 flags = kFieldNoFlags) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.table.get()))));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        const smart_ptr<I_FieldEx> field =
            owner.table->AddFieldEx(String("p"), kTypeObjectPtr, u16(flags | kFieldNullable), properties);
        for (RecID rec = 1; rec <= pointers.size(); ++rec) {
            if (owner.deleted.contains(rec)) continue;
            owner.table->put_RecID(rec);
            const Key& pointer = pointers[rec - 1];
            Put(*field, pointer ? std::optional<i64>(*pointer) : std::nullopt);
            owner.table->UpdateRecord(rec);
        }
        const smart_ptr<I_Link> link = query_interface<I_Link>(field);
        links.push_back(link);
        return link;
    }

    // A binary link of the cardinalities with the pairs it accepts of `wanted`; `linked` gets
    // the pairs it holds.
    smart_ptr<I_Link> Binary(const JoinTable& left, const JoinTable& right, ELinkCardinality leftType,
                             ELinkCardinality rightType, const std::vector<std::pair<RecID, RecID>>& wanted,
                             std::set<std::pair<RecID, RecID>>& linked) {
        smart_ptr<I_Link> link =
            CreateBinaryLink(smart_ptr<I_DatabaseEx>(database), ++lastID, String("binary"), left.table, right.table,
                             leftType, rightType, kOnDeletionSetNull, kStorageDefault, false);
        link->Create();
        for (const auto& [l, r] : wanted) {
            try {
                link->LinkRecords(RecIDPair{l, r});
                linked.insert({l, r});
            } catch (const xException&) {
                // A pair the cardinalities refuse stays out of the link and of the model.
            }
        }
        links.push_back(link);
        return link;
    }

    static smart_ptr<JoinOperand> Operand(const smart_ptr<TableOrAlias>& entry, const smart_ptr<BitSet>& selection) {
        return new JoinOperand(entry, selection);
    }
    static smart_ptr<TableOrAlias> Entry(const JoinTable& t, const char* alias = "") {
        return new TableOrAlias(smart_ptr<I_Table>(t.table.get()), String(alias));
    }

    // The rows the joins build for `pairs`, in the order of `order` when given.
    static Rows Join(std::initializer_list<smart_ptr<JoinPair>> pairs, const TableOrAliasList* order = nullptr,
                     const smart_ptr<Node_Explain>& explain = nullptr) {
        JoinPairList list;
        for (const auto& pair : pairs) list.AddItem(pair);
        const smart_ptr<Join_Builder> builder = new Join_Builder(list, order);
        builder->Build(explain);
        return RowsOf(builder->get_Rows());
    }

    static Rows RowsOf(const smart_ptr<TableStorage_Join_Array>& storage) {
        Rows rows;
        if (!storage) return rows;
        for (u32 r = 0; r < storage->get_RowCount(); ++r) {
            Row row;
            for (u32 c = 0; c < storage->get_Width(); ++c) row.push_back(storage->get_Item(r, c));
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
        std::vector<RecID> members;
        if (set) set->ForEach_1_Bit([&](RecID rec) { members.push_back(rec); });
        return members;
    }

    // The model of one step: every row of `in` against every selected right record, by a plain
    // double loop; a preserved record without a selected partner gets one row with 0.
    static Rows Model(const Rows& in, size_t column, const smart_ptr<BitSet>& right, const Linked& linked,
                      EJoinKind kind) {
        const bool keepLeft = kind == kLeftOuterJoin || kind == kFullOuterJoin;
        const bool keepRight = kind == kRightOuterJoin || kind == kFullOuterJoin;
        const std::vector<RecID> candidates = Members(right);
        std::set<RecID> matched;
        Rows out;
        for (const Row& row : in) {
            bool any = false;
            for (const RecID r : candidates) {
                if (row[column] == 0 || !linked(row[column], r)) continue;
                Row longer = row;
                longer.push_back(r);
                out.push_back(longer);
                matched.insert(r);
                any = true;
            }
            if (!any && keepLeft) {
                Row longer = row;
                longer.push_back(0);
                out.push_back(longer);
            }
        }
        if (keepRight) {
            const size_t width = in.empty() ? 1 : in.front().size();
            for (const RecID r : candidates) {
                if (matched.contains(r)) continue;
                Row alone(width, 0);
                alone.push_back(r);
                out.push_back(alone);
            }
        }
        return out;
    }

    // The first step's input: one row for each selected left record.
    static Rows Singles(const smart_ptr<BitSet>& left) {
        Rows rows;
        for (const RecID rec : Members(left)) rows.push_back({rec});
        return rows;
    }

    static Rows Sorted(Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static Linked SameKeys(const JoinTable& a, const JoinTable& b) {
        return [&a, &b](RecID l, RecID r) {
            const Key x = a.KeyOf(l), y = b.KeyOf(r);
            return x && y && *x == *y;
        };
    }

    std::mt19937 random{20261229};
    smart_ptr<JoinDatabase> database = new JoinDatabase;
    i32 lastID = 0;
    std::vector<smart_ptr<Table>> tables;
    std::vector<smart_ptr<I_Link>> links;
};

inline const EJoinKind kAllKinds[] = {kLeftOuterJoin, kRightOuterJoin, kFullOuterJoin, kInnerJoin};

}  // namespace kor::test
