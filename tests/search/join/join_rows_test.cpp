/*
 * Checks TableStorage_Join_Array, which holds a join result as rows of RecIDs, one per joined
 * table, with 0 where a table has no partner record. The helpers build storages and sets from
 * literals and read rows back in two ways: Walk() moves the storage's current row, while Items()
 * reads by index and leaves it alone. Rows, columns and tables are numbered from 1 with 0 meaning
 * none, except in get_Item(), which counts from 0. The closing test runs random changes against a
 * plain vector as the model.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kshared/base/exception.h"
#include "search/join/join_rows.h"

namespace kor {
namespace {

using Rows = std::vector<std::vector<RecID>>;

// Each row must hold at least `width` items, because AppendTuple gets a bare pointer without a
// length.
smart_ptr<TableStorage_Join_Array> Storage(u32 width, const Rows& rows) {
    smart_ptr<TableStorage_Join_Array> storage = new TableStorage_Join_Array(nullptr, width);
    for (const auto& row : rows) storage->AppendTuple(row.data());
    return storage;
}

// Every row, read back by walking the storage from its first row.
Rows Walk(TableStorage_Join_Array& storage) {
    Rows rows;
    std::vector<RecID> buffer(storage.get_Width());
    // NextRow answers 0 at the end without moving, so a walk leaves the storage standing on its
    // last row.
    for (u32 row = storage.FirstRow(); row != 0; row = storage.NextRow()) {
        storage.ReadRow(buffer.data());
        rows.push_back(buffer);
    }
    return rows;
}

// Every row, read by item.
Rows Items(const TableStorage_Join_Array& storage) {
    Rows rows(storage.get_RowCount());
    // get_Item takes row and column from 0, so the model's own indexes fit without a shift.
    for (u32 i = 0; i < rows.size(); ++i)
        for (u32 j = 0; j < storage.get_Width(); ++j) rows[i].push_back(storage.get_Item(i, j));
    return rows;
}

// Collects items in iteration order and keeps repeats, so a comparison checks the order as well as
// the content.
std::vector<RecID> Members(const Set* set) {
    std::vector<RecID> items;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (bool on = it->First(); on; on = it->Next()) items.push_back(**it);
    return items;
}

// An ArraySet keeps the order and the repeats it is given, which lets a test list rows backwards
// or twice.
smart_ptr<ArraySet> Array(std::initializer_list<RecID> items) {
    smart_ptr<ArraySet> set = new ArraySet;
    for (RecID r : items) set->Append(r);
    return set;
}

// A BitSet yields its members once each and ascending. `max` is the highest number it is made for,
// and may exceed the row count of the storage under test.
smart_ptr<BitSet> Bits(u32 max, std::initializer_list<RecID> items) {
    smart_ptr<BitSet> set = new BitSet(max);
    for (RecID r : items) set->Append(r);
    return set;
}

TEST(JoinRows, HoldPairsAsTuplesAndAnswerThemByColumn) {
    smart_ptr<TableStorage_Join_Array> rows = new TableStorage_Join_Array(nullptr, 2);
    rows->AppendRow(1, 0);
    rows->AppendRow(2, 5);
    rows->AppendRow(3, 7);
    EXPECT_EQ(rows->get_RowCount(), 3u);
    EXPECT_EQ(rows->get_RecordCount(), 3u);
    EXPECT_EQ(rows->get_PhysicalRecordCount(), 3u);
    // Columns count from 1 here, so column 2 holds the second item of each tuple, with the 0 of
    // the first row kept.
    EXPECT_EQ(Members(rows->get_TableColumn(2).get()), (std::vector<RecID>{0, 5, 7}));
    EXPECT_EQ(Members(rows->get_TableColumn(1).get()), (std::vector<RecID>{1, 2, 3}));
    EXPECT_EQ(Items(*rows), (Rows{{1, 0}, {2, 5}, {3, 7}}));
    // One entry per listed row, repeats and the missing partner's 0 included.
    EXPECT_EQ(Members(rows->get_TableRecIDs(Array({3, 1, 3}), 2).get()), (std::vector<RecID>{7, 0, 7}));
    EXPECT_EQ(Members(rows->get_AllRows().get()), (std::vector<RecID>{1, 2, 3}));
    EXPECT_THROW(rows->get_TableColumn(3), xException);
    // Row 3 is one past the end, since get_Item numbers the three rows 0 to 2.
    EXPECT_THROW(rows->get_Item(3, 0), xException);
}

TEST(JoinRows, MoveRowByRowAndLeaveTheCurrentRowWhereNoMoveIsPossible) {
    smart_ptr<TableStorage_Join_Array> empty = new TableStorage_Join_Array(nullptr, 3);
    EXPECT_EQ(empty->FirstRow(), 0u);
    EXPECT_EQ(empty->LastRow(), 0u);
    EXPECT_EQ(empty->get_CurrentRow(), 0u);
    RecID buffer[3];
    EXPECT_THROW(empty->ReadRow(buffer), xException);

    smart_ptr<TableStorage_Join_Array> rows = Storage(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(rows->LastRow(), 3u);
    // A move past the end answers 0 but keeps the current row at 3, so the PrevRow that follows
    // reaches row 2 and not row 3.
    EXPECT_EQ(rows->NextRow(), 0u);
    EXPECT_EQ(rows->get_CurrentRow(), 3u);
    EXPECT_EQ(rows->PrevRow(), 2u);
    rows->ReadRow(buffer);
    EXPECT_EQ(std::vector<RecID>(buffer, buffer + 3), (std::vector<RecID>{4, 5, 6}));
    // A row number beyond the count is refused and the position stays at 2.
    EXPECT_EQ(rows->GoToRow(4), 0u);
    EXPECT_EQ(rows->get_CurrentRow(), 2u);
    EXPECT_EQ(rows->FirstRow(), 1u);
    EXPECT_EQ(rows->PrevRow(), 0u);
    EXPECT_EQ(rows->GoToRecord(3), 3u);
    // Going to row 0 is different from a refused move: it clears the current row. NextRow then has
    // nothing to start from and does not begin at row 1.
    EXPECT_EQ(rows->GoToRow(0), 0u);
    EXPECT_EQ(rows->get_CurrentRow(), 0u);
    EXPECT_EQ(rows->NextRow(), 0u);

    for (u32 r : {0u, 4u}) EXPECT_FALSE(rows->HasRow(r)) << r;
    for (u32 r : {1u, 3u}) EXPECT_TRUE(rows->IsRecordExists(r)) << r;
}

TEST(JoinRows, RemoveARowAndAnswerTheRowToShowNext) {
    smart_ptr<TableStorage_Join_Array> rows = Storage(2, {{1, 1}, {2, 2}, {3, 3}});
    // Row 0 is accepted and removes nothing, whereas a number beyond the count throws, as row 2
    // does below once a single row is left.
    EXPECT_EQ(rows->RemoveRow(0), 0u);
    EXPECT_EQ(rows->get_RowCount(), 3u);
    // Row 3 moves up into the gap, so the row to show next has the same number, 2.
    EXPECT_EQ(rows->RemoveRow(2), 2u);
    EXPECT_EQ(Walk(*rows), (Rows{{1, 1}, {3, 3}}));
    EXPECT_EQ(rows->RemoveRecord(2), 1u);  // the last row went
    EXPECT_EQ(Walk(*rows), (Rows{{1, 1}}));
    EXPECT_THROW(rows->RemoveRow(2), xException);
    // Removing the only row leaves nothing to show, which is answered with 0.
    EXPECT_EQ(rows->RemoveRow(1), 0u);
    EXPECT_EQ(rows->get_RowCount(), 0u);
}

TEST(JoinRows, KeepTheRowsThatASetNamesInTheSetsOrder) {
    const Rows three{{1, 10}, {2, 20}, {3, 30}};
    // Each case starts from the same three rows and lists what must be left, in order.
    struct Case {
        const char* what;
        smart_ptr<Set> rows;
        Rows kept;
    };
    const Case cases[] = {
        {"every row, as a bit set", Bits(3, {1, 2, 3}), three},
        {"some rows, as a bit set", Bits(5, {1, 3}), {{1, 10}, {3, 30}}},
        {"listed backwards", Array({3, 1}), {{3, 30}, {1, 10}}},
        // As many numbers as rows, but not every row: a repeat keeps a row twice.
        {"a repeat", Array({2, 2, 1}), {{2, 20}, {2, 20}, {1, 10}}},
        {"every row reordered", Array({3, 2, 1}), {{3, 30}, {2, 20}, {1, 10}}},
        {"none", Array({}), {}},
        {"null", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because KeepRows changes the storage in place.
        smart_ptr<TableStorage_Join_Array> rows = Storage(2, three);
        rows->KeepRows(c.rows);
        EXPECT_EQ(Items(*rows), c.kept) << c.what;
        // The storage still exists when no rows are left; being empty is not being gone.
        EXPECT_TRUE(rows->get_Exists()) << c.what;
    }

    smart_ptr<TableStorage_Join_Array> rows = Storage(2, three);
    rows->GoToRow(3);
    rows->RearrangeRows(Array({3, 1}));
    EXPECT_EQ(Items(*rows), (Rows{{3, 30}, {1, 10}}));
    EXPECT_EQ(rows->get_CurrentRow(), 0u);  // row 3 is gone
    // Two rows remain, so 3 is out of range. The valid 1 before it must not take effect either,
    // which the unchanged rows below confirm.
    EXPECT_THROW(rows->KeepRows(Array({1, 3})), xException);
    EXPECT_THROW(rows->KeepRows(Bits(3, {1, 3})), xException);
    EXPECT_EQ(Items(*rows), (Rows{{3, 30}, {1, 10}}));  // a refused selection changes nothing
}

TEST(JoinRows, ReorderAndSelectThenStandOnTheFirstRow) {
    smart_ptr<TableStorage_Join_Array> rows = Storage(2, {{1, 10}, {2, 20}, {3, 30}});
    // The set names old row numbers in their new order: old row 2 comes first, then 3, then 1.
    // Unlike RearrangeRows above, this call sets the current row to 1.
    rows->ReorderRows(Array({2, 3, 1}));
    EXPECT_EQ(rows->get_CurrentRow(), 1u);
    EXPECT_EQ(Walk(*rows), (Rows{{2, 20}, {3, 30}, {1, 10}}));

    rows->LastRow();
    // Selections refer to current row positions and not to RecIDs. After the reordering, rows 2
    // and 3 are {3, 30} and {1, 10}.
    rows->ApplySelection(Bits(3, {2, 3}));
    EXPECT_EQ(rows->get_CurrentRow(), 1u);
    EXPECT_EQ(Items(*rows), (Rows{{3, 30}, {1, 10}}));

    // A null selection keeps nothing and leaves no current row, yet the storage still takes new
    // rows.
    rows->ApplySelection(nullptr);
    EXPECT_EQ(rows->get_RowCount(), 0u);
    EXPECT_EQ(rows->get_CurrentRow(), 0u);
    rows->AppendRow(5, 6);
    EXPECT_EQ(Walk(*rows), (Rows{{5, 6}}));
}

TEST(JoinRows, KeepARangeOfRows) {
    smart_ptr<TableStorage_Join_Array> rows = Storage(1, {{1}, {2}, {3}, {4}});
    rows->GoToRow(2);
    rows->KeepRowRange(2, 3);
    EXPECT_EQ(Items(*rows), (Rows{{2}, {3}}));
    // The position is kept as a number: the storage stood on {2}, which is now row 1, and stands
    // on {3} afterwards.
    EXPECT_EQ(rows->get_CurrentRow(), 2u);
    // With two rows left, 2 to 1 runs backwards and 1 to 3 ends past the last row. Only 0 to 0 is
    // accepted as the empty range.
    EXPECT_THROW(rows->KeepRowRange(2, 1), xException);
    EXPECT_THROW(rows->KeepRowRange(1, 3), xException);
    rows->KeepRange(0, 0);
    EXPECT_EQ(rows->get_RowCount(), 0u);
    EXPECT_EQ(rows->get_AllRows()->get_Count(), 0u);
}

TEST(JoinRows, AddASingleRecIDOnlyWhereItIsAWholeRow) {
    smart_ptr<TableStorage_Join_Array> one = new TableStorage_Join_Array(nullptr, 1);
    one->AddRecord(7);
    EXPECT_EQ(Items(*one), (Rows{{7}}));
    smart_ptr<TableStorage_Join_Array> two = Storage(2, {{1, 2}});
    // A lone RecID fills a row only at width 1, and AppendRow's pair only at width 2. A refused
    // append must not leave a partial row behind.
    EXPECT_THROW(two->AppendRecID(3), xFeatureError);
    EXPECT_THROW(one->AppendRow(1, 2), xException);
    EXPECT_EQ(two->get_RowCount(), 1u);
}

TEST(JoinRows, AFurtherStepIsOneWiderAndSharesTheTableList) {
    smart_ptr<TableStorage_Join_Array> first = new TableStorage_Join_Array(nullptr, 2);
    smart_ptr<TableOrAlias> a = new TableOrAlias(nullptr, String("a"));
    smart_ptr<TableOrAlias> b = new TableOrAlias(nullptr, String("b"));
    smart_ptr<TableOrAlias> c = new TableOrAlias(nullptr, String("c"));
    first->AddTable(a);
    first->AddTable(b);
    first->AppendRow(1, 2);

    // Building from an earlier step takes its width plus one, here 2 + 1, and shares its table
    // list, but starts without rows.
    smart_ptr<TableStorage_Join_Array> next = new TableStorage_Join_Array(first);
    EXPECT_EQ(next->get_Width(), 3u);
    EXPECT_EQ(next->get_RowCount(), 0u);
    EXPECT_EQ(next->get_Tables().get(), first->get_Tables().get());
    next->AddTable(c);
    // The list is one shared object, so the table added through `next` also appears in `first`,
    // although `first` has just two columns.
    EXPECT_EQ(first->IndexOfTable(c.get()), 3u);
    EXPECT_EQ(next->IndexOfTable(b.get()), 2u);
    EXPECT_EQ(next->get_TableAt(1).get(), a.get());
    // Entries are found by identity, not by name.
    smart_ptr<TableOrAlias> otherA = new TableOrAlias(nullptr, String("a"));
    EXPECT_EQ(next->IndexOfTable(otherA.get()), 0u);
    EXPECT_THROW(next->get_TableAt(4), xException);

    smart_ptr<JoinTableList> reordered = new JoinTableList;
    reordered->AddItem(c);
    // Replacing the list affects `next` alone. `first` holds on to the old list, where c is still
    // third.
    next->put_Tables(reordered);
    EXPECT_EQ(next->IndexOfTable(c.get()), 1u);
    EXPECT_EQ(first->IndexOfTable(c.get()), 3u);
}

TEST(JoinRows, AnswerAsAStorageWithoutFilesOrSlotsOfItsOwn) {
    smart_ptr<TableStorage_Join_Array> rows = Storage(2, {{1, 2}});
    // The cast is needed to compare addresses of the same interface part, since the object's own
    // address may differ from it.
    EXPECT_EQ(rows->QueryInterface(I_TableStorage_Join::kIID), static_cast<I_TableStorage_Join*>(rows.get()));
    EXPECT_EQ(rows->QueryInterface(I_TableStorage::kIID), nullptr);
    EXPECT_TRUE(rows->get_Exists());
    EXPECT_FALSE(rows->get_IsReadOnly());
    EXPECT_FALSE(rows->get_IsSystem());
    EXPECT_EQ(rows->get_TableKind(), u32{kTableDerived});
    EXPECT_EQ(rows->GetFreeRecID(), 0u);
    EXPECT_EQ(rows->get_Table(), nullptr);
    EXPECT_GE(rows->get_Size(), u64{TableStorage_Join_Array::kInitialRoom} * 4);
    // The smart pointer is there to release the object should the constructor fail to throw.
    EXPECT_THROW(smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(nullptr, 0)), xException);
}

TEST(RemapRecordSet, PicksItemsByPlace) {
    smart_ptr<ArraySet> source = Array({9, 8, 7, 6});
    // The second set holds places, counted from 1, not items: places 2 and 4 of {9, 8, 7, 6} are 8
    // and 6.
    EXPECT_EQ(Members(RemapRecordSet(source, Bits(4, {2, 4})).get()), (std::vector<RecID>{8, 6}));
    EXPECT_EQ(Members(RemapRecordSet(source, Array({4, 1})).get()), (std::vector<RecID>{6, 9}));
    // Four places for four items, yet not the identity. An equal count alone must not lead to the
    // source being returned as it is.
    EXPECT_EQ(Members(RemapRecordSet(source, Array({1, 1, 2, 3})).get()), (std::vector<RecID>{9, 9, 8, 7}));
    // Selecting every place in order returns the source object itself, not a copy.
    EXPECT_EQ(RemapRecordSet(source, Bits(4, {1, 2, 3, 4})).get(), source.get());
    EXPECT_THROW(RemapRecordSet(source, Array({5})), xException);
    // An empty selection also returns the source object, but empties it first, so this check has
    // to come last.
    EXPECT_EQ(RemapRecordSet(source, Bits(4, {})).get(), source.get());
    EXPECT_TRUE(source->get_IsEmpty());
}

// Random appends, writes, removals, selections and reorderings, each checked against a plain
// vector of rows.
TEST(JoinRows, FollowAModelThroughRandomChanges) {
    // The fixed seed makes a failure repeat with the same steps.
    std::mt19937 random(20261229);
    for (u32 width : {1u, 2u, 5u}) {
        smart_ptr<TableStorage_Join_Array> rows = new TableStorage_Join_Array(nullptr, width);
        Rows model;
        auto randomRecID = [&] { return RecID(random() % 50); };  // 0: no record
        // Needs a non-empty model, since the modulus would otherwise be zero. The first branch of
        // the loop ensures this by appending whenever the model is empty.
        auto randomRow = [&] { return u32(random() % model.size()) + 1; };
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = random() % 10;
            if (op < 4 || model.empty()) {
                std::vector<RecID> row(width);
                for (RecID& r : row) r = randomRecID();
                rows->AppendTuple(row.data());
                model.push_back(row);
            } else if (op == 4) {
                const u32 r = randomRow();
                for (RecID& item : model[r - 1]) item = randomRecID();
                rows->WriteRow(r, model[r - 1].data());
            } else if (op == 5) {
                const u32 r = randomRow();
                const u32 next = rows->RemoveRow(r);
                model.erase(model.begin() + (r - 1));
                // The model has already shrunk here, so r equals its size plus one only if the
                // last row went. Of 5 rows, removing row 5 answers 4, while removing row 3 answers
                // 3.
                EXPECT_EQ(next, r == model.size() + 1 ? r - 1 : r);
            } else if (op == 6) {
                // Keep about nine rows in ten, ascending.
                smart_ptr<BitSet> keep = new BitSet(u32(model.size()));
                Rows kept;
                for (u32 r = 1; r <= model.size(); ++r)
                    if (random() % 10 != 0) {
                        keep->Append(r);
                        kept.push_back(model[r - 1]);
                    }
                rows->KeepRows(keep);
                model = kept;
            } else if (op == 7) {
                // A shuffled list with repeats, about as long as the rows.
                smart_ptr<ArraySet> order = new ArraySet;
                Rows reordered;
                for (u32 i = 0; i < model.size(); ++i) {
                    const u32 r = randomRow();
                    order->Append(r);
                    reordered.push_back(model[r - 1]);
                }
                rows->ReorderRows(order);
                model = reordered;
            } else if (op == 8) {
                const u32 from = randomRow();
                // Gives an end between `from` and the last row: with 10 rows and `from` 4, the
                // remainder is 0 to 6 and `to` is 4 to 10.
                const u32 to = from + u32(random() % (model.size() - from + 1));
                rows->KeepRowRange(from, to);
                // Turns the inclusive range counted from 1 into the vector's half-open one: rows 2
                // to 3 are the indexes 1 and 2.
                model = Rows(model.begin() + (from - 1), model.begin() + to);
            } else {
                // Ranges from 0 to the current count, so this step shrinks the rows or leaves them
                // alone, and may empty them.
                const u32 keep = u32(random() % (model.size() + 1));
                rows->ResizeRows(keep);
                model.resize(keep);
            }
            // Stops at the first step where the counts part, because later steps draw row numbers
            // from the model's size. The contents are compared after the last step, through both
            // ways of reading.
            ASSERT_EQ(rows->get_RowCount(), model.size()) << "step " << step;
        }
        EXPECT_EQ(Items(*rows), model) << width;
        EXPECT_EQ(Walk(*rows), model) << width;
    }
}

}  // namespace
}  // namespace kor
