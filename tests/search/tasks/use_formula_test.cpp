/*
 * Drives UseFormula, the read-only walk over the selected records of a field, with formulas that
 * collect matches, count them or stop the walk. The helper Use makes a task, runs it and checks
 * that it finished; the result is then read from the formula, which outlives the task. The field
 * double's list of reads shows which records were visited and in what order.
 */
#include <gtest/gtest.h>

#include "kshared/base/exception.h"
#include "kshared/values/value_factory.h"
#include "search/formula_tasks.h"
#include "search/range_predicates.h"
#include "search/support/field_double.h"

namespace kor {
namespace {

using test::ModelField;
using test::Registered;

// Since -1 marks NULL in these helpers, no test here can store -1 as a number.
constexpr i64 kNull = -1;
// The largest u32, used as a limit that no selection in these tests can reach.
constexpr u32 kAll = 0xFFFFFFFF;

smart_ptr<I_Value> Long(i64 n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, kValueNullable);
    if (n == kNull)
        v->put_IsNull(true);
    else
        v->put_LLong(n);
    return v;
}

// A Long field whose records 1, 2 ... hold the numbers given (kNull for NULL).
smart_ptr<ModelField> Numbers(std::initializer_list<i64> numbers, u32 slots = 0) {
    // With slots left at 0 the table gets exactly as many slots as there are numbers.
    smart_ptr<ModelField> field = new ModelField(Long(0), slots != 0 ? slots : static_cast<u32>(numbers.size()));
    RecID rec = 0;
    // The comma expression counts the record up before testing the number, so a NULL still uses up
    // a RecID: {5, kNull, 5} fills records 1 and 3, and 2 stays out of the map, which reads as
    // NULL.
    for (i64 n : numbers)
        if (++rec, n != kNull) field->Put(rec, n);
    return field;
}

smart_ptr<BitSet> Records(u32 size, std::initializer_list<RecID> recs) {
    smart_ptr<BitSet> set = new BitSet(size);
    for (RecID r : recs) set->Append(r);
    return set;
}

// Going through the iterator lets this serve both BitSet and ArraySet results. A null set gives an
// empty list, so tests that care about the difference check the pointer too.
std::vector<RecID> Items(const Set* set) {
    std::vector<RecID> out;
    if (set == nullptr) return out;
    smart_ptr<SetIterator> it = set->get_Iterator();
    for (bool on = it->First(); on; on = it->Next()) out.push_back(it->get_Item());
    return out;
}

// Runs a read-only formula over the field as the field searches do.
void Use(const smart_ptr<ModelField>& field, ConstFormula* formula, const smart_ptr<Set>& selection, u32 limit = kAll,
         smart_ptr<I_Value> value = nullptr) {
    // The formula comes as a plain pointer; the caller holds it in a smart_ptr of its own so that
    // it can ask for the result after this task is gone.
    Registered<UseFormula> task(
        new UseFormula(field, formula, selection, limit, std::move(value), String("UseFormula")));
    task->Run();
    EXPECT_EQ(task->get_State(), kTaskStateFinished);
}

TEST(SearchByFormula, HandsNullsToThePredicateOnlyWhenNotSkippingThem) {
    // The field holds 5, NULL, 5, NULL, 7. For "not equal to 5", records 2 and 4 match along with
    // 5 because NULL differs from 5; when NULLs are skipped they never reach the predicate and
    // only record 5 is left.
    const struct {
        bool equal;  // else not equal
        i64 x;
        bool skipNulls;
        std::vector<RecID> found;
    } cases[] = {
        {true, kNull, false, {2, 4}}, {true, kNull, true, {}},      {true, 5, true, {1, 3}},
        {false, 5, true, {5}},        {false, 5, false, {2, 4, 5}}, {false, kNull, false, {1, 3, 5}},
    };
    for (const auto& c : cases) {
        smart_ptr<ModelField> field = Numbers({5, kNull, 5, kNull, 7});
        smart_ptr<Predicate_Field> predicate;
        if (c.equal)
            predicate = new Predicate_Field_Equal_Value(Long(c.x));
        else
            predicate = new Predicate_Field_Not_Equal_Value(Long(c.x));
        smart_ptr<BitSet> result = Records(5, {});
        smart_ptr<SearchByFormula> search = new SearchByFormula(result, predicate, c.skipNulls);
        Use(field, search.get(), Records(5, {1, 2, 3, 4, 5}));
        EXPECT_EQ(Items(search->get_Result().get()), c.found) << c.equal << " " << c.x << " " << c.skipNulls;
        if (c.found.empty()) {
            EXPECT_EQ(search->get_Result(), nullptr) << "no match gives no set";
        }
    }
}

TEST(UseFormula, WalksAnArraySetSelectionInRecIDOrderWithinTheTable) {
    smart_ptr<ModelField> field = Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    smart_ptr<ArraySet> selection = new ArraySet;
    // The selection is out of order, repeats 3, and contains 12, beyond the ten slots, and 0,
    // which is no record. Only 1, 3 and 7 may be read, and 1 then fails the range that starts at
    // 2.
    for (RecID r : {7u, 3u, 3u, 12u, 1u, 0u}) selection->Append(r);
    smart_ptr<SearchByFormulaArraySet> search = new SearchByFormulaArraySet(
        new ArraySet, MakeRangePredicate(make_counted<Range>(true, Long(2), nullptr, false)));
    Use(field, search.get(), selection);
    EXPECT_EQ(field->reads, (std::vector<RecID>{1, 3, 7})) << "each once, ascending, none beyond the table";
    EXPECT_EQ(Items(search->get_Result().get()), (std::vector<RecID>{3, 7}));
}

TEST(UseFormula, VisitsNothingWithoutASelectionOrWithLimitZeroButStillResets) {
    smart_ptr<ModelField> field = Numbers({1, 2, 3});
    // Record 2 is in the result set before any run, so a run that visits nothing but forgets to
    // reset would hand it back as a match.
    smart_ptr<BitSet> result = Records(3, {2});
    smart_ptr<SearchByFormula> search = new SearchByFormula(result, new Predicate_Field_Not_Equal_Value(Long(0)), true);
    Use(field, search.get(), Records(3, {1, 2, 3}), 0);
    // A null selection means no records, not all of them.
    Use(field, search.get(), nullptr);
    EXPECT_TRUE(field->reads.empty());
    EXPECT_EQ(search->get_Result(), nullptr) << "the result left from before was cleared";
}

TEST(UseFormula, ReadsEveryRecordIntoOneValueObject) {
    smart_ptr<ModelField> field = Numbers({1, kNull, 3, 4});
    smart_ptr<ValueExistsCount> count = new ValueExistsCount(new Predicate_Field_Not_Equal_Value(Long(0)), true);
    Use(field, count.get(), Records(4, {1, 2, 3, 4}));
    // The set collects the addresses read into, so a size of 1 after four reads proves that a
    // single object was reused.
    ASSERT_EQ(field->readInto.size(), 1u);
    EXPECT_NE(*field->readInto.begin(), field->prototype.get()) << "the field's own value stays as it was";
    EXPECT_EQ(count->get_Count(), 4u) << "NULL differs from 0 and is asked too";

    // The address from the first run must be cleared, or the comparison below would find two
    // objects.
    field->readInto.clear();
    smart_ptr<I_Value> mine = Long(0);
    // A value passed in by the caller is used for the reads in place of one made by the task.
    Use(field, count.get(), Records(4, {1, 2, 3, 4}), kAll, mine);
    EXPECT_EQ(field->readInto, (std::set<const I_Value*>{mine.get()}));
}

TEST(SearchByFormulaLimit, KeepsTheFirstMatchesInRecIDOrderAndStopsThere) {
    smart_ptr<ModelField> field = Numbers({1, 5, kNull, 5, 5, kNull, 5});
    // The task itself runs without a limit, so it is the formula that ends the walk. The second
    // match is record 4, and 5 to 7 are never read although 5 and 7 would match.
    smart_ptr<SearchByFormulaLimit> first =
        new SearchByFormulaLimit(new ArraySet, new Predicate_Field_Equal_Value(Long(5)), 2);
    Use(field, first.get(), Records(7, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Items(first->get_Result().get()), (std::vector<RecID>{2, 4}));
    EXPECT_EQ(field->reads, (std::vector<RecID>{1, 2, 3, 4}));

    // The limit of 5 is more than the two NULL records present, so the walk runs to its end and
    // returns what it found.
    smart_ptr<SearchByFormulaLimit> nulls =
        new SearchByFormulaLimit(new ArraySet, new Predicate_Field_Equal_Value(Long(kNull)), 5);
    Use(field, nulls.get(), Records(7, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Items(nulls->get_Result().get()), (std::vector<RecID>{3, 6})) << "NULL values reach the predicate";

    // A limit meant as "all" finds every match without reserving room for it.
    smart_ptr<SearchByFormulaLimit> all =
        new SearchByFormulaLimit(new ArraySet, new Predicate_Field_Equal_Value(Long(5)), kAll);
    Use(field, all.get(), Records(7, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Items(all->get_Result().get()), (std::vector<RecID>{2, 4, 5, 7}));
}

TEST(ValueExistsCount, StopsAtTheFirstMatchUnlessCountingAll) {
    for (bool countAll : {false, true}) {
        // The first 5 is in record 3, so the stopping case reads three records and counts 1.
        // Counting all reads six records and finds 3 matches.
        smart_ptr<ModelField> field = Numbers({0, 0, 5, 0, 5, 5});
        smart_ptr<ValueExistsCount> exists = new ValueExistsCount(new Predicate_Field_Equal_Value(Long(5)), countAll);
        Use(field, exists.get(), Records(6, {1, 2, 3, 4, 5, 6}), countAll ? kAll : 1);
        EXPECT_EQ(exists->get_Count(), countAll ? 3u : 1u);
        EXPECT_EQ(field->reads.size(), countAll ? 6u : 3u);
    }
}

// A formula that asks its task, from outside the loop's own rules, to stop at one record.
class StopAt final : public ConstFormula {
public:
    explicit StopAt(RecID at) : at(at) {}
    // The stop is requested in the middle of a record, and the answer is always false, so no match
    // can be what ends the walk.
    bool Evaluate(RecID rec, const I_Value&) override {
        if (rec == at) task->put_State(kTaskStateStopped);
        return false;
    }
    RecID at;
    // Set only after the task is made, because the task's constructor needs the formula first. It
    // may stay null when `at` is 0, since no record has that RecID and the pointer is then never
    // used.
    I_Task* task = nullptr;
};

TEST(UseFormula, StopsAfterTheRecordInProgressWhenToldAndReportsItsProgress) {
    smart_ptr<ModelField> field = Numbers({1, 2, 3, 4});
    smart_ptr<StopAt> stop = new StopAt(2);
    Registered<UseFormula> task(
        new UseFormula(field, stop.get(), Records(4, {1, 2, 3, 4}), kAll, nullptr, String("UseFormula")));
    stop->task = task.task.get();
    EXPECT_EQ(task->get_Progress(), 0.0);
    task->Run();
    // Record 2 is finished, 3 is never read, and the progress stays at 2 of 4 records, 0.5.
    EXPECT_EQ(field->reads, (std::vector<RecID>{1, 2}));
    EXPECT_EQ(task->get_Progress(), 0.5);

    smart_ptr<StopAt> never = new StopAt(0);
    Registered<UseFormula> full(
        new UseFormula(field, never.get(), Records(4, {1, 2, 3, 4}), kAll, nullptr, String("UseFormula")));
    full->Run();
    EXPECT_EQ(full->get_Progress(), 1.0);

    // With no records there is nothing to divide by, yet the progress must still go from 0 before
    // the run to 1 after it.
    Registered<UseFormula> empty(
        new UseFormula(field, never.get(), Records(4, {}), kAll, nullptr, String("UseFormula")));
    EXPECT_EQ(empty->get_Progress(), 0.0);
    empty->Run();
    EXPECT_EQ(empty->get_Progress(), 1.0);
}

TEST(UseFormula, PassesTheFieldsErrorsOnAndRefusesWhatItCannotRun) {
    smart_ptr<ModelField> field = Numbers({1, 2, 3, 4});
    field->failReadAt = 3;
    // No record holds 9, so no match can get in the way before the failing record 3 is reached.
    smart_ptr<ValueExistsCount> count = new ValueExistsCount(new Predicate_Field_Equal_Value(Long(9)), true);
    Registered<UseFormula> task(
        new UseFormula(field, count.get(), Records(4, {1, 2, 3, 4}), kAll, nullptr, String("UseFormula")));
    EXPECT_THROW(task->Run(), ModelField::Failure);
    // The double notes a read only after its failure check, so record 3 is missing from the list.
    EXPECT_EQ(field->reads, (std::vector<RecID>{1, 2}));

    // The task above is still registered and is part of this count, so the check compares before
    // and after instead of expecting zero.
    const u32 registered = get_TaskManager()->get_Count();
    EXPECT_THROW(new UseFormula(field, nullptr, nullptr, kAll, nullptr, String("UseFormula")), xException);
    EXPECT_THROW(new UseFormula(nullptr, count.get(), nullptr, kAll, nullptr, String("UseFormula")), xException);
    EXPECT_EQ(get_TaskManager()->get_Count(), registered) << "a refused task never registers";
}

}  // namespace
}  // namespace kor
