#pragma once

#include "frame/task.h"
#include "kor/field.h"
#include "search/formulas.h"

namespace kor {

// What both record loops walk: the field, and the selection as a set of bits, so that the
// records come in ascending RecID order. A selection given as an `ArraySet` is copied into
// bits once, sized by the field's table; a null selection stays null and visits nothing.
struct FormulaWalk {
    FormulaWalk(const smart_ptr<I_Field>& field, const smart_ptr<Set>& selection, const char* task);

    smart_ptr<I_FieldEx> field;
    smart_ptr<BitSet> selection;
};

// The read-only record loop: for each record of the selection, in ascending order, reads the
// field's value into one value object and hands it to the formula. It stops after `limit`
// matches (all bits set: no limit), when the formula stops the task, or when someone else
// does through the task registry; a limit of 0 visits nothing. The value object is the one
// given, or a copy of the field's made at the start of the run.
//
// An error of the field or the formula passes to the caller and leaves the task running.
class UseFormula final : public Task {
public:
    UseFormula(const smart_ptr<I_Field>& field, smart_ptr<ConstFormula> formula, const smart_ptr<Set>& selection,
               u32 limit, smart_ptr<I_Value> value, const String& name);

    // Visited records over the records to visit; 1 once a run over nothing has finished.
    double get_Progress() const override;
    void Run() override;

protected:
    ~UseFormula() override;

private:
    UseFormula(FormulaWalk walk, smart_ptr<ConstFormula> formula, u32 limit, smart_ptr<I_Value> value,
               const String& name);
    void Walk();

    smart_ptr<I_FieldEx> mField;
    smart_ptr<ConstFormula> mFormula;
    smart_ptr<BitSet> mSelection;
    u32 mLimit;
    u32 mProcessed = 0;
    u32 mTotal;
    smart_ptr<I_Value> mValue;
};

// The modifying record loop: for each record of the selection, in ascending order, reads the
// field's value, lets the formula change it, writes it back and keeps the field's index in
// step. A calculated field is left alone.
//
// An error ends the run in the finished state and passes to the caller; the records written
// before it keep their new values. When the error strikes while a record is out of the index,
// the index is thrown out, to be built again from the stored values.
class ApplyFormula final : public Task {
public:
    static constexpr const char* kDefaultName = "ApplyFormula";

    // An empty name gives the task the default name.
    ApplyFormula(const smart_ptr<I_Field>& field, smart_ptr<ModifyFormula> formula, const smart_ptr<Set>& selection,
                 const String& name);

    double get_Progress() const override;
    void Run() override;

protected:
    ~ApplyFormula() override;

private:
    ApplyFormula(FormulaWalk walk, smart_ptr<ModifyFormula> formula, const String& name);
    void Walk();

    smart_ptr<I_FieldEx> mField;
    smart_ptr<ModifyFormula> mFormula;
    smart_ptr<BitSet> mSelection;
    u32 mProcessed = 0;
    u32 mTotal;
};

}  // namespace kor
