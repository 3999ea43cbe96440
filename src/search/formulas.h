#pragma once

#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "search/predicate_field.h"

namespace kor {

class Task;

// The per-record action of a record loop: the loop reads one field's value of each record
// into one value object and hands the RecID and that object to the formula. A formula ends
// the loop early by putting its running task into the finished state.
class Formula : public Unknown_Imp<I_Unknown> {
public:
    // Called by a read-only loop before its first record.
    virtual void Reset() {}

    // Set by the task that runs the formula; borrowed, since the task holds the formula.
    void put_Task(Task* task) noexcept { mTask = task; }

protected:
    ~Formula() override = default;
    // Asks the running task to stop after the record in progress.
    void StopTask();

private:
    Task* mTask = nullptr;
};

// A formula that only looks at the values: it collects or counts records.
class ConstFormula : public Formula {
public:
    // True when the record counts as a match.
    virtual bool Evaluate(RecID rec, const I_Value& value) = 0;
};

// A formula that changes the value, which the loop then writes back into the record.
class ModifyFormula : public Formula {
public:
    // True when the value was changed.
    virtual bool Evaluate(RecID rec, I_Value& value) = 0;
};

// Sets the bits of the records whose value passes the predicate. With `skipNulls` a NULL
// value never passes and the predicate is not asked.
class SearchByFormula final : public ConstFormula {
public:
    SearchByFormula(smart_ptr<BitSet> result, smart_ptr<Predicate_Field> predicate, bool skipNulls);

    void Reset() override;
    bool Evaluate(RecID rec, const I_Value& value) override;
    // The records found, or null when there is none.
    smart_ptr<BitSet> get_Result() const;

private:
    smart_ptr<Predicate_Field> mPredicate;
    smart_ptr<BitSet> mResult;
    bool mSkipNulls;
};

// Appends, in the loop's order, the records whose value passes; NULL values never do.
class SearchByFormulaArraySet : public ConstFormula {
public:
    SearchByFormulaArraySet(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate);

    void Reset() override;
    bool Evaluate(RecID rec, const I_Value& value) override;
    // The records found, or null when there is none.
    smart_ptr<ArraySet> get_Result() const;

protected:
    smart_ptr<Predicate_Field> mPredicate;
    smart_ptr<ArraySet> mResult;
};

// Appends the first `limit` records whose value passes and stops the loop there. NULL values
// reach the predicate, which decides about them.
class SearchByFormulaLimit final : public SearchByFormulaArraySet {
public:
    SearchByFormulaLimit(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate, u32 limit);

    void Reset() override;
    bool Evaluate(RecID rec, const I_Value& value) override;

private:
    // The room made before a run: a limit meant as "all" must not reserve for billions.
    static constexpr u32 kMaxRoom = 1024;

    u32 mLimit;
};

// Counts the records whose value passes, NULL values included in the asking. Unless it
// counts all, it stops the loop at the first match.
class ValueExistsCount final : public ConstFormula {
public:
    ValueExistsCount(smart_ptr<Predicate_Field> predicate, bool countAll);

    void Reset() override { mCount = 0; }
    bool Evaluate(RecID rec, const I_Value& value) override;
    u32 get_Count() const noexcept { return mCount; }

private:
    smart_ptr<Predicate_Field> mPredicate;
    u32 mCount = 0;
    bool mCountAll;
};

// Gives every record the same value, converted to the field's type by the value's `Assign`.
class ReplaceFormula final : public ModifyFormula {
public:
    explicit ReplaceFormula(smart_ptr<I_Value> value);

    bool Evaluate(RecID rec, I_Value& value) override;

private:
    smart_ptr<I_Value> mValue;
};

}  // namespace kor
