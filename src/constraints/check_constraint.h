#pragma once

#include "constraints/constraint_imp.h"
#include "kor/enode.h"
#include "kor/table.h"
#include "kshared/props/property.h"

namespace kor {

// A CHECK constraint: a condition over the fields of one table that every record must
// satisfy. The condition is an expression tree whose integer value is tested; 0 and NULL
// (unknown) both refuse. It is judged on the values being written, never on the record read
// back, and on every stored record when the constraint is put in force. It changes nothing
// in fields or indexes.
//
// The condition's SQL text, when there is one, is stored as the constraint's ConstrExpression
// (a text property from 504 characters on, as formula texts are), so the table can hand it
// back to the factory and compile it again when its schema is read.
//
// `Fields` is the base over the fields the condition reads: `Constraint_Imp_1` for one,
// `Constraint_Imp_N` for several or none.
template <class Fields>
class CheckConstraint : public Fields {
public:
    template <class FieldArg>
    CheckConstraint(const String& name, EConstraintLevel level, FieldArg fields, const smart_ptr<I_ENode>& condition,
                    const String& text, bool temporary)
        : Fields(name, level, fields, temporary), mCondition(condition), mText(text) {}

    EConstraintKind get_Kind() const override { return kConstraintCheck; }
    void CheckInsert() override { Judge(0); }
    void CheckUpdate(RecID) override { Judge(0); }
    void CheckUpdateOfSet(const smart_ptr<Set>&) override {}
    void CheckDeletion(RecID) override {}
    // Every record of the table, in RecID order, up to the first that fails; a condition
    // that reads no field is judged once.
    void Enforce() override;
    void OnRemove() override {}

    void StoreProperties() override;

    const smart_ptr<I_ENode>& get_Condition() const noexcept { return mCondition; }
    const String& get_Text() const noexcept { return mText; }
    // As a write would be judged, on the values stored in record `rec`.
    void JudgeStored(RecID rec) { Judge(rec); }

protected:
    ~CheckConstraint() override = default;

private:
    // The table whose records the condition judges; null for a condition that reads no field.
    smart_ptr<I_Table> get_Table() const;
    // `xConstraintError` 0x23504 with the table's name, when the condition does not hold for
    // record `rec` (0: the values being written).
    void Judge(RecID rec);

    smart_ptr<I_ENode> mCondition;
    String mText;
};

class Constraint_Check final : public CheckConstraint<Constraint_Imp_1> {
public:
    using CheckConstraint::CheckConstraint;

private:
    ~Constraint_Check() override = default;
};

// Over several fields or none. Without fields it refers to every field of the table, so
// dropping any of them drops the constraint.
class Constraint_Check_N final : public CheckConstraint<Constraint_Imp_N> {
public:
    using CheckConstraint::CheckConstraint;

    bool RefersToField(const smart_ptr<I_Field>& field) const override;

private:
    ~Constraint_Check_N() override = default;
};

// Where a CHECK condition comes from: a host or a statement that makes a new constraint, or a
// database that reads back (or copies) one it stored. A new one is held to today's rules; a
// stored one is taken as it was made, so that a database made under older rules still opens.
enum class ECheckOrigin { kNew, kStored };

// Makes the CHECK constraint of `table` that the properties describe: the condition as a
// tree ("Check") or as SQL text ("CheckSql"), bound to the table before the fields it reads
// are collected, in the table's field order. One field gives a `Constraint_Check`, several
// or none a `Constraint_Check_N`. Neither property: `xConstraintError` 0x23507; "Check" that
// holds no tree: 0x2350D. A new condition that the compiler refuses throws its error.
smart_ptr<I_Constraint> MakeCheckConstraint(I_Table& table, const String& name, EConstraintLevel level, bool temporary,
                                            const I_PropertyContainer* properties, ECheckOrigin origin);

// `CreateConstraint` for a constraint the database stored: opening it, or copying it into
// another database.
smart_ptr<I_Constraint> CreateStoredConstraint(const smart_ptr<I_Table>& table, const String& name,
                                               EConstraintKind kind, EConstraintLevel level, bool temporary,
                                               const smart_ptr<const I_PropertyContainer>& properties);

// The SQL text of a CHECK constraint's condition, as a copy of the table carries it over;
// empty for any other constraint.
String CheckConditionText(const I_Constraint& constraint);

// Whether `constraint` is a CHECK constraint; then `xConstraintError` 0x23504 unless stored
// record `rec` satisfies its condition.
bool JudgeStoredRecord(I_Constraint& constraint, RecID rec);

// What binds a CHECK condition to its table and compiles one given as SQL text: the SQL
// layer's scanner, parser and tree walker, and the binding of names with the table as the
// only entry of the FROM list. The SQL layer installs it when it starts; the constraints only
// call it.
class I_ConditionCompiler {
public:
    // The tree bound to `table`; null when the text does not parse. Binding errors are thrown.
    virtual smart_ptr<I_ENode> CompileCondition(I_Table& table, const String& text) = 0;
    // `condition` bound to `table`: the node to use in its place, or null to keep it.
    virtual smart_ptr<I_ENode> BindCondition(I_Table& table, const smart_ptr<I_ENode>& condition) = 0;
    // Throws for a compiled condition that a new constraint may not hold: one that cannot judge
    // a record by its own values alone.
    virtual void RefuseForNewConstraint(const smart_ptr<I_ENode>& condition) = 0;

protected:
    ~I_ConditionCompiler() = default;
};

// Installs the compiler of every CHECK condition in the process; null removes it. The compiler
// is borrowed and must outlive its installation. Without one a tree is taken as it stands,
// its leaves already naming the table's fields, and a text is refused with `xFeatureError`
// 0x0A000.
void InstallConditionCompiler(I_ConditionCompiler* compiler) noexcept;
I_ConditionCompiler* GetConditionCompiler() noexcept;

}  // namespace kor
