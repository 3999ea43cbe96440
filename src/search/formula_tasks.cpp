/*
 * Runs a formula over the selected records of one field, as a task that reports progress and can
 * be stopped. One task only evaluates and ends early once enough records match; the other writes
 * each result back and keeps the field's index in step. Both turn the selection into a bit set
 * first, walk it in ascending record order and reuse one value object as the buffer for every
 * record. The formula points back to its task from construction to destruction.
 */
#include "search/formula_tasks.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "kor/storages.h"
#include "kor/table.h"

namespace kor {

namespace {

// The arguments are checked before the task base registers the task: a task's constructor
// must not throw once it is registered.
template <class T>
smart_ptr<T> Required(smart_ptr<T> formula, const char* task) {
    if (!formula) throw xInternalError(err::kInvalidParameter, task, "needs a formula");
    return formula;
}

// A set that is already a `BitSet` is shared, not copied: a change to it during a run changes the
// walk, while the task's total stays as counted at construction. Other sets are copied into new
// bits, sized by the table's physical record count, or by the set's highest member when the field
// has no table.
smart_ptr<BitSet> BitsOf(const I_FieldEx& field, const Set& set) {
    if (const auto* bits = dynamic_cast<const BitSet*>(&set)) return smart_ptr<BitSet>(const_cast<BitSet*>(bits));
    const smart_ptr<I_Table> table = field.get_Table();
    if (const auto* items = dynamic_cast<const ArraySet*>(&set))
        return make_counted<BitSet>(table ? table->get_PhysicalRecordCount() : items->get_MaxValue(), *items);
    smart_ptr<BitSet> bits = make_counted<BitSet>(table ? table->get_PhysicalRecordCount() : set.get_MaxValue());
    smart_ptr<SetIterator> it = set.get_Iterator();
    for (bool on = it->First(); on; on = it->Next()) bits->Append(it->get_Item());
    return bits;
}

// The member after `rec`, or 0.
RecID NextOf(const BitSet& selection, RecID rec) {
    // The test keeps the search from starting beyond the set's range: with a maximum of 8, record
    // 8 gives 0 without a search.
    return rec < selection.get_MaxValue() ? selection.FindNext_1_Bit(rec + 1) : 0;
}

// An empty total would divide by zero, so such a task reports 0 until it is finished and 1
// afterwards. Otherwise 3 of 12 records give 0.25.
double Share(u32 done, u32 total, i32 state) {
    if (total == 0) return state == kTaskStateFinished ? 1.0 : 0.0;
    return static_cast<double>(done) / static_cast<double>(total);
}

// Drops an index that no longer matches the stored values; the field builds it again when
// it is next asked for it.
void ThrowOutIndex(I_FldStorage& storage) noexcept {
    try {
        storage.ThrowOutIndex();
    } catch (...) {
        // The error that put the index out of step is the one the caller must see.
    }
}

}  // namespace

// A null set leaves `selection` null, which the tasks count as no records at all.
FormulaWalk::FormulaWalk(const smart_ptr<I_Field>& fieldGiven, const smart_ptr<Set>& set, const char* task) {
    field = dynamic_pointer_cast<I_FieldEx>(fieldGiven);
    if (!field) throw xInternalError(err::kInvalidParameter, task, "needs a field of the engine");
    if (set) selection = BitsOf(*field, *set);
}

UseFormula::UseFormula(const smart_ptr<I_Field>& field, smart_ptr<ConstFormula> formula,
                       const smart_ptr<Set>& selection, u32 limit, smart_ptr<I_Value> value, const String& name)
    : UseFormula(FormulaWalk(field, selection, "UseFormula"), Required(std::move(formula), "UseFormula"), limit,
                 std::move(value), name) {}

UseFormula::UseFormula(FormulaWalk walk, smart_ptr<ConstFormula> formula, u32 limit, smart_ptr<I_Value> value,
                       const String& name)
    : Task(name),
      mField(std::move(walk.field)),
      mFormula(std::move(formula)),
      mSelection(std::move(walk.selection)),
      mLimit(limit),
      mTotal(limit != 0 && mSelection ? mSelection->get_Count() : 0),
      mValue(std::move(value)) {
    mFormula->put_Task(this);
}

// The formula is shared and may outlive the task, so its pointer back must be cleared here or it
// would dangle.
UseFormula::~UseFormula() { mFormula->put_Task(nullptr); }

double UseFormula::get_Progress() const { return Share(mProcessed, mTotal, get_State()); }

void UseFormula::Run() {
    put_State(kTaskStateRunning);
    mProcessed = 0;
    mFormula->Reset();
    if (mTotal != 0) Walk();
    put_State(kTaskStateFinished);
}

// The buffer is the value given to the constructor, which is overwritten record by record, or else
// a clone, so that the reads do not go into the field's current value.
void UseFormula::Walk() {
    RecID rec = mSelection->FindNext_1_Bit(1);
    if (rec == 0) return;
    smart_ptr<I_Value> value = mValue;
    if (!value) {
        const smart_ptr<I_Value> current = mField->get_Value();
        if (!current) throw xInternalError(err::kInvalidParameter, "UseFormula", "needs a field with a value");
        value = current->Clone(false);
    }
    u32 matches = 0;
    do {
        mField->ReadRecValue(rec, value);
        const bool matched = mFormula->Evaluate(rec, *value);
        ++mProcessed;
        // The limit is at least 1 here, because a limit of 0 makes the total 0 and `Run` skips the
        // walk. With a limit of 2 and matches at records 3, 5 and 9, the walk ends after 5. That
        // record is already counted as processed.
        if (matched && ++matches == mLimit) return;
        if (IsStopped()) return;
        rec = NextOf(*mSelection, rec);
    } while (rec != 0);
}

ApplyFormula::ApplyFormula(const smart_ptr<I_Field>& field, smart_ptr<ModifyFormula> formula,
                           const smart_ptr<Set>& selection, const String& name)
    : ApplyFormula(FormulaWalk(field, selection, kDefaultName), Required(std::move(formula), kDefaultName),
                   name.isEmpty() ? String(kDefaultName) : name) {}

ApplyFormula::ApplyFormula(FormulaWalk walk, smart_ptr<ModifyFormula> formula, const String& name)
    : Task(name),
      mField(std::move(walk.field)),
      mFormula(std::move(formula)),
      mSelection(std::move(walk.selection)),
      mTotal(mSelection ? mSelection->get_Count() : 0) {
    mFormula->put_Task(this);
}

ApplyFormula::~ApplyFormula() { mFormula->put_Task(nullptr); }

double ApplyFormula::get_Progress() const { return Share(mProcessed, mTotal, get_State()); }

void ApplyFormula::Run() {
    put_State(kTaskStateRunning);
    // Every way out of the run, an error included, finishes the task.
    struct Finish {
        ApplyFormula& task;
        ~Finish() { task.put_State(kTaskStateFinished); }
    } finish{*this};
    if (mField->get_IsMethod()) return;
    Walk();
}

void ApplyFormula::Walk() {
    // Without a storage or an index, the loop below takes the plain path that only evaluates and
    // writes.
    const smart_ptr<I_FldStorage> storage = mField->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
    RecID rec = mTotal != 0 ? mSelection->FindNext_1_Bit(1) : 0;
    if (rec == 0) {
        mField->put_IsChanged(false);
        return;
    }
    const smart_ptr<I_Value> current = mField->get_Value();
    if (!current) throw xInternalError(err::kInvalidParameter, kDefaultName, "needs a field with a value");
    const smart_ptr<I_Value> value = current->Clone(false);
    do {
        mField->ReadRecValue(rec, value);
        if (index) {
            // From taking the record out of the index until it is back, a failure leaves the
            // index out of step with the stored values.
            try {
                // The entry must go while `value` still holds the stored value, because `Evaluate`
                // changes the same object in place. If record 4 goes from 5 to 7, the index loses
                // (5, 4), the field stores 7, and the index gains (7, 4).
                index->Remove(value.get(), rec);
                mFormula->Evaluate(rec, *value);
                mField->WriteRecValue(rec, value);
                mField->put_IsChanged(false);
                index->Insert(value.get(), rec);
            } catch (...) {
                // The original error is thrown on to the caller. Records handled before this one
                // keep their new values, as nothing here takes them back.
                ThrowOutIndex(*storage);
                throw;
            }
        } else {
            mFormula->Evaluate(rec, *value);
            mField->WriteRecValue(rec, value);
            mField->put_IsChanged(false);
        }
        ++mProcessed;
        // Asked only between records, so a stop never leaves a record written but missing from the
        // index.
        if (IsStopped()) return;
        rec = NextOf(*mSelection, rec);
    } while (rec != 0);
}

}  // namespace kor
