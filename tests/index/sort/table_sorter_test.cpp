/*
 * Sorts small and large tables with the table sorter and the join sorter and compares the record
 * order and the group starts with lists written by hand or with a simple model. The usual path is
 * to fill SortField values, build SortItems, create a sorter, call Sort, and only then ask for the
 * result. Group starts are 1-based positions in the sorted order where the combination of key
 * values changes. Other tests look at the value map that a sort attaches to a field's index: its
 * ranks, its reuse, its replacement, and the retries when the index fails.
 */
#include "index/sort/table_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>

#include "frame/support/temp_folder.h"
#include "index/maps/array_value_map.h"
#include "index/sort/sort_doubles.h"
#include "index/sort/sort_value_map.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "search/join/join_rows.h"

namespace kor {
namespace {

using test::SortField;
using test::SortTable;

constexpr u32 kDescending = 2;
// Kept as a double because SortField stores all its values as doubles; every 32-bit integer fits
// in one exactly.
constexpr double kLongMin = -2147483648.0;

using Value = std::optional<double>;

// A null set and an empty one both come out as an empty vector, so tests that care about the
// difference compare the pointer with nullptr themselves.
std::vector<RecID> Items(const ArraySet* set) {
    std::vector<RecID> out;
    if (set != nullptr) out.assign(set->begin(), set->end());
    return out;
}

std::vector<u32> Members(const BitSet* set) {
    std::vector<u32> out;
    if (set != nullptr) set->ForEach_1_Bit([&](u32 n) { out.push_back(n); });
    return out;
}

// A table in memory with its fields; the fields are also its columns 1, 2, ...
struct Table {
    explicit Table(u32 slots) : table(new SortTable(slots, new test::FakeTableStorage(kStorageRAM))) {}
    // The order of the Add calls sets the positions: the first field is position 1. The table gets
    // a raw pointer and this struct keeps the owning one, so the struct must outlive every use of
    // the table's fields.
    smart_ptr<SortField> Add(const char* name, VALUE_TYPE type, bool nullable) {
        smart_ptr<SortField> field = new SortField(name, type, nullable, table);
        table->fields.push_back(field.get());
        fields.push_back(field);
        return field;
    }
    smart_ptr<SortTable> table;
    std::vector<smart_ptr<SortField>> fields;
};

// The position in each SortItem is 0 because the field itself is given.
smart_ptr<SortItemArray> ItemsOf(std::initializer_list<std::pair<I_Field*, u32>> keys) {
    smart_ptr<SortItemArray> items = new SortItemArray;
    for (auto [field, direction] : keys) items->AddItem(new SortItem{field, 0, direction});
    return items;
}

// The order of the model: NULL below every value, each key in its direction, then RecIDs
// ascending; and where the combination of values changes.
struct ModelKey {
    const SortField* field;
    u32 direction;
};
// Expects `records` in ascending order, because ties keep the order they came in. Returns the
// sorted records and the 1-based group starts: values 10, 10, 20 in sorted order give starts 1 and
// 3.
std::pair<std::vector<RecID>, std::vector<u32>> ModelSort(const std::vector<RecID>& records,
                                                          const std::vector<ModelKey>& keys) {
    auto valueOf = [](const SortField* f, RecID rec) -> Value {
        auto it = f->values.find(rec);
        return it == f->values.end() ? Value() : Value(it->second);
    };
    auto compare = [&](RecID a, RecID b) {
        for (const ModelKey& key : keys) {
            const Value va = valueOf(key.field, a), vb = valueOf(key.field, b);
            // Equal values, two NULLs included, pass the decision on to the next key. This also
            // makes `!less` below mean strictly greater, which a comparison for stable_sort needs.
            if (va == vb) continue;
            const bool less = va < vb;  // an empty optional is below every value
            return key.direction == kSortAscending ? less : !less;
        }
        return false;
    };
    std::vector<RecID> order = records;
    std::stable_sort(order.begin(), order.end(), compare);
    std::vector<u32> starts;
    // Two neighbours belong to the same group when neither comes before the other, that is, when
    // they are equal in every key. RecIDs play no part in this.
    for (u32 i = 0; i < order.size(); ++i)
        if (i == 0 || compare(order[i - 1], order[i]) || compare(order[i], order[i - 1])) starts.push_back(i + 1);
    return {order, starts};
}

TEST(TableSorter, AnswersNullUntilASortOfSomethingHasRun) {
    Table t(3);
    smart_ptr<SortField> f = t.Add("n", kTypeLong, false);
    f->values = {{1, 30}, {2, 10}, {3, 20}};
    smart_ptr<BitSet> all = t.table->SelectAllRecords();
    smart_ptr<BitSet> none = new BitSet(3);

    // The four ways to have nothing to sort: no items, an empty list of items, no selection, and a
    // selection without records. In each of them Sort returns normally and leaves the result null.
    const std::pair<smart_ptr<Set>, smart_ptr<SortItemArray>> idle[] = {
        {all, nullptr}, {all, new SortItemArray}, {nullptr, ItemsOf({{f.get(), 1}})}, {none, ItemsOf({{f.get(), 1}})}};
    for (const auto& [selection, items] : idle) {
        smart_ptr<I_TableSorter> sorter = CreateTableSorter(t.table, selection, items);
        EXPECT_EQ(sorter->get_Result(), nullptr);
        sorter->Sort();
        EXPECT_EQ(sorter->get_Result(), nullptr);
        EXPECT_EQ(sorter->get_GroupStarts(), nullptr);
    }

    smart_ptr<I_TableSorter> sorter = CreateTableSorter(t.table, all, ItemsOf({{f.get(), 1}}));
    EXPECT_EQ(sorter->QueryInterface(I_TableSorter::kIID), static_cast<void*>(sorter.get()));
    sorter->Sort();
    EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{2, 3, 1}));
    EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{2, 3, 1}));  // asked again
}

TEST(TableSorter, TakesTheTablesFieldForAnItemWithoutOneAndRefusesAMissingField) {
    Table t(3);
    t.Add("a", kTypeLong, false)->values = {{1, 1}, {2, 1}, {3, 0}};
    t.Add("b", kTypeLong, false)->values = {{1, 5}, {2, 4}, {3, 6}};
    // Items may name a field by its 1-based position instead of by pointer.
    smart_ptr<SortItemArray> items = new SortItemArray;
    items->AddItem(new SortItem{nullptr, 1, kDescending});
    items->AddItem(new SortItem{nullptr, 2, kSortAscending});
    smart_ptr<I_TableSorter> sorter = CreateTableSorter(t.table, t.table->SelectAllRecords(), items);
    // The field is filled in when the sorter is created, before Sort, and in the caller's own
    // item. Items count from 1 and the vector from 0, so item 2 matches fields[1].
    EXPECT_EQ(items->get_Item(2)->field, t.table->fields[1]);
    sorter->Sort();
    // Descending by a puts records 1 and 2 (value 1) before 3 (value 0); then b ascending puts 2
    // (value 4) before 1 (value 5).
    EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{2, 1, 3}));
    EXPECT_EQ(Members(sorter->get_GroupStarts().get()), (std::vector<u32>{1, 2, 3}));

    // The table has two fields, so 0, 3 and -1 all miss. The exception must come from
    // CreateTableSorter itself; there is no selection, and Sort is never called.
    for (i16 index : {i16{0}, i16{3}, i16{-1}}) {
        smart_ptr<SortItemArray> bad = new SortItemArray;
        bad->AddItem(new SortItem{nullptr, index, 1});
        try {
            CreateTableSorter(t.table, nullptr, bad);
            ADD_FAILURE() << "a sort by field " << index << " was made";
        } catch (const xFieldError& failure) {
            // The message names the position that the table lacks.
            EXPECT_NE(
                failure.get_ErrorString().toUTF8().find("There is no field \"position " + std::to_string(index) + "\""),
                std::string::npos)
                << failure.get_ErrorString().toUTF8();
        }
    }
}

// Fields of every kind of map: Float and a nullable Long get ranks from an index, a Long and
// a nullable Short are read in place. Thousands of slots take the sort by digits.
struct ModelTable {
    explicit ModelTable(u32 slots) : slots(slots), t(slots) {
        // The fixed seed gives the same table in every run, so a failure can be repeated.
        std::mt19937 random(7);
        floats = t.Add("f", kTypeFloat, true);
        longs = t.Add("l", kTypeLong, false);
        ranked = t.Add("n", kTypeLong, true);
        shorts = t.Add("s", kTypeShort, true);
        // Few distinct values mean many ties, so that later keys and finally the RecIDs decide.
        // The integer lists include both ends of their type, where a mistake in sign or direction
        // would show.
        const double floatValues[] = {-1.5, -0.25, 0.0, 0.25, 0.5, 3.75};
        const double longValues[] = {kLongMin, -1, 0, 1, 2147483647};
        const double shortValues[] = {-32768, -1, 0, 1, 32767};
        for (RecID rec = 1; rec <= slots; ++rec) {
            // About one record in five gets no entry and so is NULL; for the other nullable fields
            // it is one in four. The Long field `l` is not nullable and gets a value for each
            // record.
            if (random() % 5 != 0) floats->values[rec] = floatValues[random() % 6];
            longs->values[rec] = longValues[random() % 5];
            if (random() % 4 != 0) ranked->values[rec] = longValues[random() % 5];
            if (random() % 4 != 0) shorts->values[rec] = shortValues[random() % 5];
        }
        // Every record of a selection: the odd ones and some others.
        for (RecID rec = 1; rec <= slots; ++rec)
            if (rec % 2 == 1 || rec % 6 == 0) selection.push_back(rec);
    }
    smart_ptr<BitSet> Selection() const {
        smart_ptr<BitSet> set = new BitSet(slots);
        for (RecID rec : selection) set->Append(rec);
        return set;
    }
    u32 slots;
    Table t;
    smart_ptr<SortField> floats, longs, ranked, shorts;
    // Ascending by construction (1, 3, 5, 6, 7, 9, ...), which ModelSort relies on for its ties.
    // It holds 40 records for 60 slots and 4000 for 6000.
    std::vector<RecID> selection;
};

TEST(TableSorter, OrdersAndGroupsAsTheModelOverThreeKeysInMixedDirectionsAlsoAfterAnUpdate) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, u32>> keys;  // field number, direction
    };
    const Case cases[] = {
        {"float down, long up, short down", {{0, kDescending}, {1, kSortAscending}, {3, kDescending}}},
        {"nullable long up, short up, float down", {{2, kSortAscending}, {3, kSortAscending}, {0, kDescending}}},
        {"short down, nullable long down, long down", {{3, kDescending}, {2, kDescending}, {1, kDescending}}},
        {"long up alone", {{1, kSortAscending}}},
    };
    for (const Case& c : cases)
        for (const u32 slots : {60u, 6000u}) {
            ModelTable m(slots);
            // The order here gives the field numbers used in `cases`: 0 is the float, 1 the long,
            // 2 the nullable long, 3 the short.
            const smart_ptr<SortField> fields[] = {m.floats, m.longs, m.ranked, m.shorts};
            smart_ptr<SortItemArray> items = new SortItemArray;
            std::vector<ModelKey> keys;
            for (auto [n, direction] : c.keys) {
                items->AddItem(new SortItem{fields[n].get(), 0, direction});
                keys.push_back({fields[n].get(), direction});
            }
            smart_ptr<I_TableSorter> sorter = CreateTableSorter(m.t.table, m.Selection(), items);
            // The same sorter runs three times with a value changed in between, so anything it
            // kept from an earlier round and failed to renew would show up against the model,
            // which is computed afresh each time.
            for (int round = 0; round < 3; ++round) {
                sorter->Sort();
                auto [order, starts] = ModelSort(m.selection, keys);
                EXPECT_EQ(Items(sorter->get_Result().get()), order) << c.what << ", " << slots << ", round " << round;
                EXPECT_EQ(Members(sorter->get_GroupStarts().get()), starts)
                    << c.what << ", " << slots << ", round " << round;
                // A record moves to the lowest value of the first key, then another to NULL.
                SortField& first = *fields[c.keys[0].first];
                // The value must not lie above any other in the field. For floats -100 is enough,
                // as the model's lowest is -1.5; the integer types use their minimum.
                const double lowest = first.type == kTypeShort ? -32768 : first.type == kTypeFloat ? -100.0 : kLongMin;
                // The record is taken from the selection so that the change reaches the result.
                // Round 0 moves record 5 to the lowest value; round 1 makes record 6 NULL, or
                // lowest + 1 if the field is not nullable. The change after round 2 is not sorted
                // any more.
                first.Update(m.selection[round + 2], round == 1 && first.nullable ? Value() : Value(lowest + round));
            }
        }
}

TEST(TableSorter, MakesARankedFieldIndexedForGoodAndReusesItsMapUntilTheSlotsChange) {
    Table t(4);
    smart_ptr<SortField> f = t.Add("f", kTypeFloat, true);
    f->values = {{1, 2.5}, {2, -7.0}, {4, 2.5}};
    ASSERT_FALSE(f->get_Indexed());
    smart_ptr<I_TableSorter> sorter = CreateTableSorter(t.table, t.table->SelectAllRecords(), ItemsOf({{f.get(), 1}}));
    sorter->Sort();
    // NULL comes first (record 3), then -7.0, and the two records with 2.5 follow in RecID order.
    EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{3, 2, 1, 4}));
    ASSERT_TRUE(f->get_Indexed());
    smart_ptr<I_Unknown> attached = f->storage->index->get_ValueMap();
    ASSERT_NE(attached, nullptr);
    smart_ptr<I_SM> map = static_cast<I_SM*>(attached->QueryInterface(I_SM::kIID));
    // The map holds ranks instead of values: 0 for NULL, then 1 for -7.0 and 2 for 2.5. Equal
    // values share a rank, which is how the sort can recognise a group.
    EXPECT_EQ((std::vector<u32>{map->get_Value(1), map->get_Value(2), map->get_Value(3), map->get_Value(4)}),
              (std::vector<u32>{2, 1, 0, 2}));

    sorter->Sort();
    // The second sort finds the map still attached to the index, so neither the map nor the index
    // is built again.
    EXPECT_EQ(f->storage->index->get_ValueMap(), attached);
    EXPECT_EQ(f->indexBuilds, 1);

    // A new record drops the map from the index.
    t.table->slots = 5;
    // The slot count has to grow first, so that record 5 is within the table when the index
    // changes.
    f->Update(5, -8.0);
    EXPECT_EQ(f->storage->index->get_ValueMap(), nullptr);
    // The test still holds a reference, so the object lives on, but it reports that its contents
    // are gone.
    EXPECT_FALSE(map->get_Exists());
    // A map that covers fewer slots than the table has is thrown out and built again.
    smart_ptr<I_SM> old = new SM_OnArray_4(f.get(), 4);
    old->Create();
    f->storage->index->put_ValueMap(old.get());
    smart_ptr<I_SM> fresh = GetSortValueMap(f.get(), true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(old->get_Exists());
    EXPECT_EQ(f->storage->index->get_ValueMap(), fresh);
    EXPECT_EQ(fresh->get_Count(), 5u);
    // -8.0 is now the lowest value and takes rank 1, which moves -7.0 to 2 and 2.5 to 3.
    EXPECT_EQ(fresh->get_Value(5), 1u);
    EXPECT_EQ(GetSortValueMap(f.get(), false), fresh);
}

TEST(TableSorter, RanksAFieldIndexedByWordsByItsWholeValues) {
    Table t(4);
    smart_ptr<SortField> f = t.Add("w", kTypeLong, true);
    // Must come before put_Indexed, which passes it to the new index. The values are assigned only
    // afterwards and without Update, so the index stays empty and cannot be the source of the
    // ranks.
    f->byWords = true;
    f->put_Indexed(true);
    // The index holds other keys than the values, as an index of words does.
    f->values = {{1, 30}, {2, 10}, {3, 20}};
    smart_ptr<I_SM> map = GetSortValueMap(f.get(), true);
    ASSERT_NE(map, nullptr);
    // The ranks follow the whole values: 10 gives 1, 20 gives 2, 30 gives 3, and record 4, which
    // has no value, gives 0.
    EXPECT_EQ((std::vector<u32>{map->get_Value(1), map->get_Value(2), map->get_Value(3), map->get_Value(4)}),
              (std::vector<u32>{3, 1, 2, 0}));
}

// Joins the contents of all files in the folder, so the caller need not know the log's name. The
// files come in no fixed order, so the text is only good for searching.
std::string LogText(const std::filesystem::path& folder) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        text += out.str();
    }
    return text;
}

TEST(TableSorter, ReindexesTheFirstFieldAfterAFailedMapAndGivesUpAfterTheThirdAttempt) {
    const test::TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // The log is looked for in this folder later, so the current directory must change before
    // anything is logged. Directory and warning mode belong to the whole process and are put back
    // at the end for the tests that follow.
    std::filesystem::current_path(folder.path());
    const EWarningMode mode = gWarningsMode;
    gWarningsMode = kWarningsOn;

    Table t(3);
    smart_ptr<SortField> f = t.Add("price", kTypeLong, true);
    f->values = {{1, 3}, {2, 1}, {3, 2}};
    f->put_Indexed(true);
    // A sort makes up to three attempts and reindexes between them. With 2 failures the third
    // attempt succeeds after 2 reindexes; with 3 the last attempt fails as well and the error
    // leaves Sort, again after 2 reindexes.
    for (auto [failures, reindexes, sorted] : {std::tuple{2, 2, true}, {3, 2, false}}) {
        f->reindexes = 0;
        f->storage->failures = failures;
        smart_ptr<I_TableSorter> sorter =
            CreateTableSorter(t.table, t.table->SelectAllRecords(), ItemsOf({{f.get(), kDescending}}));
        if (sorted) {
            sorter->Sort();
            EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{1, 3, 2}));
        } else {
            EXPECT_THROW(sorter->Sort(), xIndexError);
            // A failed sort leaves no partial result behind.
            EXPECT_EQ(sorter->get_Result(), nullptr);
        }
        EXPECT_EQ(f->reindexes, reindexes) << failures;
        f->storage->failures = 0;
    }
    gWarningsMode = mode;
    // Leaves the temporary folder before `folder` is destroyed at the end of the test.
    std::filesystem::current_path(before);
    const std::string log = LogText(folder.path());
    EXPECT_NE(log.find("Reindex of : price\n"), std::string::npos) << log;
}

TEST(JoinSorter, OrdersRowsByTheRecordsOfTheirJoinedTables) {
    Table left(4), right(3);
    smart_ptr<SortField> name = left.Add("name", kTypeLong, false);
    name->values = {{1, 40}, {2, 10}, {3, 30}, {4, 10}};
    smart_ptr<SortField> price = right.Add("price", kTypeFloat, true);
    price->values = {{1, 9.5}, {2, -1.25}};  // record 3 is NULL

    // Rows: (left, right) RecIDs; 0 is a row without a record of that table.
    smart_ptr<TableStorage_Join_Array> rows = new TableStorage_Join_Array(nullptr, 2);
    for (const auto& [l, r] :
         std::vector<std::pair<RecID, RecID>>{{1, 1}, {2, 2}, {3, 0}, {4, 1}, {2, 3}, {3, 2}, {1, 0}})
        rows->AppendRow(l, r);
    // Each row of the join counts as one record, so the join table has 7 slots and the sorted
    // RecIDs are row numbers.
    Table join(rows->get_RowCount());
    join.table->storage = rows;
    // The join's columns are mirrors of the joined tables' fields.
    smart_ptr<SortField> joinPrice = join.Add("price", kTypeFloat, true);
    // The mirror has no values of its own, so the sorter must go through `source`, using the RecID
    // that the row holds for table `joinColumn`. Price belongs to the right table, number 2,
    // although it is the join's first column.
    joinPrice->source = price;
    joinPrice->joinColumn = 2;
    smart_ptr<SortField> joinName = join.Add("name", kTypeLong, false);
    joinName->source = name;
    joinName->joinColumn = 1;

    smart_ptr<I_TableSorter> sorter =
        CreateJoinSorter(join.table, ItemsOf({{joinPrice.get(), kSortAscending}, {joinName.get(), kDescending}}));
    sorter->Sort();
    // Price: NULL (rows 3, 5, 7), -1.25 (rows 2, 6), 9.5 (rows 1, 4); within each, name down.
    EXPECT_EQ(Items(sorter->get_Result().get()), (std::vector<RecID>{7, 3, 5, 6, 2, 1, 4}));
    EXPECT_EQ(Members(sorter->get_GroupStarts().get()), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7}));

    smart_ptr<I_TableSorter> byName = CreateJoinSorter(join.table, ItemsOf({{joinName.get(), kSortAscending}}));
    byName->Sort();
    EXPECT_EQ(Items(byName->get_Result().get()), (std::vector<RecID>{2, 4, 5, 3, 6, 1, 7}));
    // Name 10 covers rows 2, 4 and 5, name 30 rows 3 and 6, and name 40 rows 1 and 7, so groups
    // start at 1, 4 and 6. Rows with equal names stay in row order.
    EXPECT_EQ(Members(byName->get_GroupStarts().get()), (std::vector<u32>{1, 4, 6}));

    Table plain(2);
    // This table keeps the plain storage from its constructor, not the rows of a join, so the
    // sorter is refused on creation.
    EXPECT_THROW(CreateJoinSorter(plain.table, ItemsOf({{joinName.get(), 1}})), xInternalError);
}

}  // namespace
}  // namespace kor
