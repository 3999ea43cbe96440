#pragma once

#include <optional>

#include "constraints/constraint_imp.h"
#include "constraints/dependable_from_link.h"
#include "constraints/key_values.h"

namespace kor {

// A primary key or a unique constraint over one field: no two records hold one value, and
// the foreign keys that refer to the key are asked before a key record changes or goes. The
// two differ in NULLs (a primary key refuses them, a unique field takes any number) and in
// their code (0x23508 and 0x23503).
//
// The checks run before the record and its index are written, with the value being written
// in the field's buffer; they use the field's index and change nothing before they refuse.
// Putting the key in force tests the stored values in one sorted pass and only then builds the
// unique index; a refused key leaves the field's flags and index exactly as they were.
class KeyConstraint : public Constraint_Imp_1, public DependableFromLink {
public:
    void CheckInsert() override;
    void CheckUpdate(RecID rec) override;
    void CheckUpdateOfSet(const smart_ptr<Set>& records) override;
    void CheckDeletion(RecID rec) override { CheckDeletionAllowed(rec); }
    void UpdateDependents(RecID rec) override { ForwardUpdate(rec); }
    void DeleteDependents(RecID rec) override { ForwardDeletion(rec); }

    void Enforce() override;
    // Refused while a foreign key depends on the key; then the index stops being unique, unless
    // another key of the same field stays.
    void OnRemove() override;
    // Marks the field indexed and unique (a primary key also not nullable) before its index is
    // built; an auto-increment field keeps its flags.
    void OnAdd() override;

protected:
    KeyConstraint(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary, bool primary);
    ~KeyConstraint() override = default;

private:
    u32 ViolationCode() const;
    [[noreturn]] void ThrowViolation() const;
    // The stored values pass; builds the index, and a primary key makes the field not nullable.
    void MakeUniqueIndex(const KeyFlags& before);

    bool mPrimary;
    // The field's flags before `OnAdd` changed them, until the key is in force or refused.
    std::optional<KeyFlags> mFlagsBeforeAdd;
};

class Constraint_PrimaryKey_1 final : public KeyConstraint {
public:
    Constraint_PrimaryKey_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
        : KeyConstraint(name, level, field, temporary, true) {}
    EConstraintKind get_Kind() const override { return kConstraintPrimaryKey; }

private:
    ~Constraint_PrimaryKey_1() override = default;
};

class Constraint_Unique final : public KeyConstraint {
public:
    Constraint_Unique(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
        : KeyConstraint(name, level, field, temporary, false) {}
    EConstraintKind get_Kind() const override { return kConstraintUnique; }

private:
    ~Constraint_Unique() override = default;
};

// Keeps the field indexed while it is in force; the records are not checked.
class Constraint_Index final : public Constraint_Imp_1 {
public:
    using Constraint_Imp_1::Constraint_Imp_1;

    EConstraintKind get_Kind() const override { return kConstraintIndex; }
    void CheckInsert() override {}
    void CheckUpdate(RecID) override {}
    void CheckUpdateOfSet(const smart_ptr<Set>&) override {}
    void CheckDeletion(RecID) override {}
    // Builds the field's index and stores its Indexed property.
    void Enforce() override { field().put_IndexedFlag(true); }
    // Removes the index and clears the property, unless another index or key of the same field
    // stays.
    void OnRemove() override;

private:
    ~Constraint_Index() override = default;
};

}  // namespace kor
