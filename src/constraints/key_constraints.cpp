#include "constraints/key_constraints.h"

#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

I_Table* TableOf(I_FieldEx* field) {
    I_Table* table = field ? field->get_Table().get() : nullptr;
    if (!table) throw xMethodError(err::kWrongArgumentKind, "KeyConstraint", "inField");
    return table;
}

// Whether a one-field constraint of the table other than `self` keeps `field` unique (a primary
// key or a unique constraint) or, when `indexOnly`, at least indexed: two constraints may rest
// on one index, and the one that stays still holds the field to it.
bool KeptByAnother(const I_Constraint& self, I_FieldEx& field, bool indexOnly) {
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(field.get_Table());
    if (!constraints) return false;
    const I_Field* wanted = static_cast<const I_Field*>(&field);
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> other = constraints->get_Constraint(i);
        if (!other || other.get() == &self || other->get_FieldCount() != 1 || other->get_Field(1).get() != wanted)
            continue;
        const EConstraintKind kind = other->get_Kind();
        if (kind == kConstraintUnique || kind == kConstraintPrimaryKey || (indexOnly && kind == kConstraintIndex))
            return true;
    }
    return false;
}

}  // namespace

KeyConstraint::KeyConstraint(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary, bool primary)
    : Constraint_Imp_1(name, level, field, temporary), DependableFromLink(TableOf(field)), mPrimary(primary) {}

u32 KeyConstraint::ViolationCode() const { return mPrimary ? err::kPrimaryKeyViolated : err::kUniqueViolated; }

void KeyConstraint::ThrowViolation() const {
    throw xConstraintError(ViolationCode(), keyTable().get_Name(), get_Name(), String(kPrimaryKeyRefusesValue));
}

void KeyConstraint::CheckInsert() {
    if (field().get_AutoInc()) return;
    const smart_ptr<I_Value> value = ValueBeingWritten(field());
    if (value->get_IsNull()) {
        if (mPrimary) ThrowViolation();
        return;
    }
    if (field().ValueExists(value, nullptr, nullptr, false)) ThrowViolation();
}

void KeyConstraint::CheckUpdate(RecID rec) {
    if (rec == 0) rec = keyTable().get_RecID();
    const smart_ptr<I_Value> value = ValueBeingWritten(field());
    if (value->get_IsNull()) {
        if (mPrimary) ThrowViolation();
    } else {
        // Under the key at most one record holds the value: the record keeping its own passes.
        const RecID holder = field().FindFirstValue(value, nullptr, false);
        if (holder != 0 && holder != rec) ThrowViolation();
    }
    CheckUpdateAllowed(rec);
}

void KeyConstraint::CheckUpdateOfSet(const smart_ptr<Set>& records) {
    if (!records || records->get_Count() <= 1) return;
    // A unique field takes one NULL, or one computed value, in any number of records.
    if (!mPrimary && (field().get_IsMethod() || field().get_Value()->get_IsNull())) return;
    ThrowViolation();
}

void KeyConstraint::Enforce() {
    const smart_ptr<I_FldStorage> storage = field().get_Storage();
    const KeyFlags before = mFlagsBeforeAdd.value_or(KeyFlags(*storage));
    mFlagsBeforeAdd.reset();

    KeyValues found = KeyValues::kDistinct;
    try {
        found = ScanKeyValues(field(), !mPrimary);
    } catch (const xOSFileError&) {
        // A value the disk did not give is no clash: the disk's error is the one to report.
        before.RestoreBits(*storage);
        throw;
    } catch (const xException&) {
        before.RestoreBits(*storage);
        throw xConstraintError(err::kUniqueViolated, keyTable().get_Name(), get_Name());
    }
    if (found != KeyValues::kDistinct) {
        before.RestoreBits(*storage);
        ThrowViolation();
    }
    MakeUniqueIndex(before);
}

void KeyConstraint::MakeUniqueIndex(const KeyFlags& before) {
    const smart_ptr<I_FldStorage> storage = field().get_Storage();
    try {
        if (mPrimary) {
            // The field sees the change from its own Nullable state, so that it drops its NULL
            // bits and stores the property.
            if (before.get_Has(kFieldNullable)) storage->SetFlags(kFieldNullable);
            field().put_Nullable(false);
        }
        storage->SetUnique();
        // Stores the Indexed and Unique properties; the index is unique already. A reopened key
        // over an auto-increment field has only these: its registration sets no flags.
        field().put_UniqueFlag(true);
    } catch (const xException& failure) {
        try {
            if (mPrimary && before.get_Has(kFieldNullable)) field().put_Nullable(true);
            before.Restore(*storage);
        } catch (const xException&) {
            // The failure to report is the first one; the field has come back as far as it could.
        }
        // A transfer the disk refused is reported as it is; anything else the index met is a clash.
        if (dynamic_cast<const xOSFileError*>(&failure) != nullptr) throw;
        throw xConstraintError(err::kUniqueViolated, keyTable().get_Name(), get_Name());
    }
}

void KeyConstraint::OnRemove() {
    CheckNoDependents(get_Name());
    if (!KeptByAnother(*this, field(), false)) field().put_UniqueFlag(false);
}

void KeyConstraint::OnAdd() {
    if (field().get_AutoInc()) return;
    const smart_ptr<I_FldStorage> storage = field().get_Storage();
    mFlagsBeforeAdd.emplace(*storage);
    storage->SetFlags(kFieldIndexed | kFieldUnique);
    if (mPrimary) storage->ClearFlags(kFieldNullable);
}

void Constraint_Index::OnRemove() {
    if (!KeptByAnother(*this, field(), true)) field().put_IndexedFlag(false);
}

}  // namespace kor
