/*
 * Implements the per-record actions that a record loop calls: searches that gather RecIDs in a
 * set, a counter of matches, and a replacement of values. The loop passes each record's value to
 * `Evaluate`, whose result tells whether the record matched or changed. The sets are shared with
 * whoever supplied them, so `Reset` must come before a new run, or old matches stay in.
 */
#include "search/formulas.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/task.h"

namespace kor {

namespace {

// Runs inside the member initialisers, so a formula with a null part throws before it is ever
// constructed and the methods below can dereference without a test.
template <class T>
smart_ptr<T> Required(smart_ptr<T> p, const char* formula, const char* what) {
    if (!p) throw xInternalError(err::kInvalidParameter, formula, what);
    return p;
}

}  // namespace

// Without a task this does nothing, and the match in progress is still recorded and reported.
void Formula::StopTask() {
    if (mTask != nullptr) mTask->put_State(kTaskStateFinished);
}

SearchByFormula::SearchByFormula(smart_ptr<BitSet> result, smart_ptr<Predicate_Field> predicate, bool skipNulls)
    : mPredicate(Required(std::move(predicate), "SearchByFormula", "needs a predicate")),
      mResult(Required(std::move(result), "SearchByFormula", "needs a result set")),
      mSkipNulls(skipNulls) {}

void SearchByFormula::Reset() { mResult->ClearAll(); }

bool SearchByFormula::Evaluate(RecID rec, const I_Value& value) {
    if (mSkipNulls && value.get_IsNull()) return false;
    if (!mPredicate->Test(value)) return false;
    mResult->Append(rec);
    return true;
}

// Hands out the working set itself, not a copy: a later `Reset` empties it for its holders too.
smart_ptr<BitSet> SearchByFormula::get_Result() const { return mResult->get_IsEmpty() ? nullptr : mResult; }

SearchByFormulaArraySet::SearchByFormulaArraySet(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate)
    : mPredicate(Required(std::move(predicate), "SearchByFormulaArraySet", "needs a predicate")),
      mResult(Required(std::move(result), "SearchByFormulaArraySet", "needs a result set")) {}

void SearchByFormulaArraySet::Reset() { mResult->MakeEmpty(); }

bool SearchByFormulaArraySet::Evaluate(RecID rec, const I_Value& value) {
    if (value.get_IsNull() || !mPredicate->Test(value)) return false;
    mResult->Append(rec);
    return true;
}

smart_ptr<ArraySet> SearchByFormulaArraySet::get_Result() const { return mResult->get_IsEmpty() ? nullptr : mResult; }

SearchByFormulaLimit::SearchByFormulaLimit(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate, u32 limit)
    : SearchByFormulaArraySet(std::move(result), std::move(predicate)), mLimit(limit) {}

void SearchByFormulaLimit::Reset() {
    mResult->SetItemsCount(0);
    // A limit of 10 makes room for 10, one of 5000 only for 1024; `mLimit` itself still decides
    // when to stop.
    mResult->Resize(std::min(mLimit, kMaxRoom));
}

bool SearchByFormulaLimit::Evaluate(RecID rec, const I_Value& value) {
    if (!mPredicate->Test(value)) return false;
    mResult->Append(rec);
    // Tested after the append, so with a limit of 3 the third match is stored before the loop is
    // stopped.
    if (mResult->get_Count() >= mLimit) StopTask();
    return true;
}

ValueExistsCount::ValueExistsCount(smart_ptr<Predicate_Field> predicate, bool countAll)
    : mPredicate(Required(std::move(predicate), "ValueExistsCount", "needs a predicate")), mCountAll(countAll) {}

bool ValueExistsCount::Evaluate(RecID, const I_Value& value) {
    if (!mPredicate->Test(value)) return false;
    ++mCount;
    if (!mCountAll) StopTask();
    return true;
}

ReplaceFormula::ReplaceFormula(smart_ptr<I_Value> value)
    : mValue(Required(std::move(value), "ReplaceFormula", "needs a value")) {}

bool ReplaceFormula::Evaluate(RecID, I_Value& value) {
    // Only the loop's value object is written; `mValue` stays unchanged to serve the next record.
    value.Assign(*mValue);
    return true;
}

}  // namespace kor
