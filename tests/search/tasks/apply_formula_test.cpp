/*
 * Runs ApplyFormula tasks over a field double and checks what they leave in the records and in the
 * field's index. A Column supplies the field and, on request, an index holding the same pairs of
 * number and record. Each task is judged by its state, the stored numbers, index lookups and the
 * count of times the storage threw its index out.
 */
#include <gtest/gtest.h>

#include "index/index_kinds.h"
#include "kshared/values/value_factory.h"
#include "search/formula_tasks.h"
#include "search/support/field_double.h"
#include "storage/pages/cached_file.h"

namespace kor {
namespace {

using test::ModelField;
using test::Registered;

smart_ptr<I_Value> Long(i64 n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, kValueNullable);
    v->put_LLong(n);
    return v;
}

smart_ptr<BitSet> Records(u32 size, std::initializer_list<RecID> recs) {
    smart_ptr<BitSet> set = new BitSet(size);
    for (RecID r : recs) set->Append(r);
    return set;
}

// A null set gives an empty list, so a lookup that finds nothing can be compared like any other.
std::vector<RecID> Items(const smart_ptr<BitSet>& set) {
    std::vector<RecID> out;
    if (set) set->ForEach_1_Bit([&](RecID r) { out.push_back(r); });
    return out;
}

// A Long field of `n` records holding 10, 20 ... and, when `indexed`, an index that holds them.
struct Column {
    Column(u32 n, bool indexed) : field(new ModelField(Long(0), n)), file(false) {
        for (RecID r = 1; r <= n; ++r) field->Put(r, 10 * r);
        if (!indexed) return;
        // The index must allow duplicates, because one test moves several records to the same
        // number.
        index = CreateIndex(EIndexKind::kNotUnique, *Long(0), file.file.get(), String("index_1"));
        index->Create();
        for (RecID r = 1; r <= n; ++r) index->Insert(Long(10 * r).get(), r);
        field->storage->index = index;
    }
    // The storage lets go of the index first, then the index is closed through the column's own
    // pointer, which is still there when the storage has thrown its index out. The file is a
    // member, so it outlives this body and is still there for Close.
    ~Column() {
        field->storage->index = nullptr;
        if (index) index->Close();
    }
    // The records that the index holds under a number.
    std::vector<RecID> Indexed(i64 number) { return Items(index->FindEqual(*Long(number), field->table->slots)); }

    smart_ptr<ModelField> field;
    test::CachedFile file;
    smart_ptr<I_Index> index;
};

TEST(ApplyFormula, WritesTheValueIntoTheSelectedRecordsOnly) {
    Column column(5, false);
    // The value is a text while the field is Long; the selected records must read back as the
    // number 42.
    smart_ptr<I_Value> text = internal::CreateValue(kTypeString, kValueNullable, 10);
    text->put_String(String("42"));
    Registered<ApplyFormula> task(
        new ApplyFormula(column.field, new ReplaceFormula(text), Records(5, {2, 4}), String()));
    EXPECT_EQ(task->get_Name(), String("ApplyFormula"));
    task->Run();
    EXPECT_EQ(task->get_State(), kTaskStateFinished);
    EXPECT_EQ(task->get_Progress(), 1.0);
    const i64 expected[] = {10, 42, 30, 42, 50};
    for (RecID r = 1; r <= 5; ++r) EXPECT_EQ(column.field->Number(r), expected[r - 1]) << r;

    // This task is never run. It shows that a given name replaces the default one and that the
    // constructor accepts a null selection.
    Registered<ApplyFormula> named(
        new ApplyFormula(column.field, new ReplaceFormula(Long(1)), nullptr, String("fill")));
    EXPECT_EQ(named->get_Name(), String("fill"));
}

TEST(ApplyFormula, LeavesACalculatedFieldAlone) {
    Column column(3, false);
    // The field now reports itself as a method. The task must still finish normally, but without
    // reading or writing a record.
    column.field->method = true;
    Registered<ApplyFormula> task(
        new ApplyFormula(column.field, new ReplaceFormula(Long(7)), Records(3, {1, 2, 3}), String()));
    task->Run();
    EXPECT_EQ(task->get_State(), kTaskStateFinished);
    EXPECT_TRUE(column.field->reads.empty());
    EXPECT_EQ(column.field->Number(1), 10);
}

TEST(ApplyFormula, KeepsTheIndexHoldingEachChangedRecordUnderItsNewValueOnly) {
    Column column(4, true);
    // Records 1 and 2 move from 10 and 20 to 30, which record 3 holds already. The old entries
    // must go and 30 must list all three records, without the index being thrown out.
    Registered<ApplyFormula> task(
        new ApplyFormula(column.field, new ReplaceFormula(Long(30)), Records(4, {1, 2}), String()));
    task->Run();
    EXPECT_TRUE(column.Indexed(10).empty());
    EXPECT_TRUE(column.Indexed(20).empty());
    EXPECT_EQ(column.Indexed(30), (std::vector<RecID>{1, 2, 3}));
    EXPECT_EQ(column.Indexed(40), (std::vector<RecID>{4}));
    EXPECT_EQ(column.field->storage->thrownOut, 0u);
}

TEST(ApplyFormula, ReportsAFailureAndThrowsOutAnIndexThatLostStep) {
    for (bool indexed : {false, true}) {
        Column column(4, indexed);
        // Records 1 and 2 are written before the failure and keep 99, since nothing is rolled
        // back; 3 keeps its old number and 4 is never reached.
        column.field->failWriteAt = 3;
        Registered<ApplyFormula> task(
            new ApplyFormula(column.field, new ReplaceFormula(Long(99)), Records(4, {1, 2, 3, 4}), String()));
        EXPECT_THROW(task->Run(), ModelField::Failure) << "a half-done update is no success";
        EXPECT_EQ(task->get_State(), kTaskStateFinished);
        const i64 expected[] = {99, 99, 30, 40};
        for (RecID r = 1; r <= 4; ++r) EXPECT_EQ(column.field->Number(r), expected[r - 1]) << r;
        // Without an index there is nothing to throw out, so the count stays 0.
        EXPECT_EQ(column.field->storage->thrownOut, indexed ? 1u : 0u)
            << "record 3 had left the index when its write failed";
    }
}

TEST(ApplyFormula, ReadFailureBeforeTheIndexIsTouchedKeepsTheIndex) {
    Column column(3, true);
    // Record 1 is complete by then, in the field and in the index. Record 2 fails while being
    // read, before its entry is removed, so the index still agrees with the records and is kept.
    column.field->failReadAt = 2;
    Registered<ApplyFormula> task(
        new ApplyFormula(column.field, new ReplaceFormula(Long(5)), Records(3, {1, 2, 3}), String()));
    EXPECT_THROW(task->Run(), ModelField::Failure);
    EXPECT_EQ(column.field->storage->thrownOut, 0u);
    EXPECT_EQ(column.Indexed(5), (std::vector<RecID>{1}));
    EXPECT_EQ(column.Indexed(20), (std::vector<RecID>{2}));
}

}  // namespace
}  // namespace kor
