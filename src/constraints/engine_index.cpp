// How the index the engine keeps on a field for itself is told from the indexes that users
// and hosts ask for.

#include "kor/constraint.h"
#include "kor/field.h"
#include "kor/table.h"

namespace kor {

namespace {

// The level alone is not enough: a primary key or unique constraint of engine level is not an
// engine index.
bool IsEngineIndex(const I_Constraint& constraint) noexcept {
    return constraint.get_Kind() == kConstraintIndex && constraint.get_Level() == kConstraintOfEngine;
}

bool NeedsIndex(EConstraintKind kind) noexcept {
    return kind == kConstraintPrimaryKey || kind == kConstraintUnique || kind == kConstraintIndex ||
           kind == kConstraintForeignKey;
}

smart_ptr<I_Constrainable> ConstraintsOf(const I_Field& field) {
    const smart_ptr<I_Table> table = field.get_Table();
    return table ? query_interface<I_Constrainable>(table.get()) : nullptr;
}

}  // namespace

// True only if at least one constraint that needs the index refers to the field and all such
// constraints are engine indexes. A single other one, such as a foreign key, settles it as false
// at once, and an indexed field with no such constraint also gives false.
bool HasOnlyEngineIndex(const I_Field& field) {
    if (!field.get_Indexed()) return false;
    const smart_ptr<I_Constrainable> constraints = ConstraintsOf(field);
    if (!constraints) return false;
    // RefersToField takes a pointer to a non-const field; the cast only serves that comparison.
    const smart_ptr<I_Field> face(const_cast<I_Field*>(&field));
    bool engine = false;
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (!constraint || !NeedsIndex(constraint->get_Kind()) || !constraint->RefersToField(face)) continue;
        if (!IsEngineIndex(*constraint)) return false;
        engine = true;
    }
    return engine;
}

void DropEngineIndex(I_Field& field) {
    const smart_ptr<I_Constrainable> constraints = ConstraintsOf(field);
    if (!constraints) return;
    const smart_ptr<I_Field> face(&field);
    // Counting down keeps the remaining positions valid while constraints are dropped: with three,
    // dropping the second moves the third to position 2, which has already been visited.
    for (u16 i = constraints->get_ConstraintCount(); i >= 1; --i) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint && IsEngineIndex(*constraint) && constraint->RefersToField(face))
            constraints->DropConstraint(constraint);
    }
}

}  // namespace kor
