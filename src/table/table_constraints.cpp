/*
 * Keeps a table's constraints in one list ordered by kind, with positions counted from 1, and runs
 * them against record writes. AddConstraint enters a constraint, and ActivateConstraint must come
 * after it to enforce and store it. Two arrays of bit sets mirror the list, one giving the
 * constraints of a field and the other the fields of a constraint, so each change to the list has
 * to be noted in them. Record writes turn their changed fields into affected constraints through
 * these sets, load whatever other fields those constraints read, and then run the checks.
 */
#include "constraints/check_constraint.h"
#include "constraints/constraint_imp.h"
#include "constraints/constraint_names.h"
#include "constraints/dependable_from_link.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kor/schema.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "table/record_fields.h"
#include "table/table.h"

namespace kor {

namespace {

// Gives null for an object without a schema part, so callers test the result before using it.
I_SchemaStorable* SchemaPartOf(I_Unknown& object) {
    return static_cast<I_SchemaStorable*>(object.QueryInterface(I_SchemaStorable::kIID));
}

// In the set's own order. The set is held by the caller: its iterator counts it.
template <class F>
void ForEachItem(const smart_ptr<Set>& set, F f) {
    smart_ptr<SetIterator> it = set->get_Iterator();
    // RecID 0 ends the walk and is therefore never passed to f.
    for (RecID item = it->FirstItem(); item != 0; item = it->NextItem()) f(item);
}

bool IsKey(const I_Constraint& constraint) {
    return constraint.get_Kind() == kConstraintPrimaryKey || constraint.get_Kind() == kConstraintUnique;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookups

smart_ptr<I_Constraint> Table::get_Constraint(const String& name) const {
    for (const smart_ptr<I_Constraint>& constraint : mConstraints)
        if (constraint->get_Name() == name) return constraint;
    return nullptr;
}

smart_ptr<I_Constraint> Table::get_Constraint(u16 position) const {
    // Position 0 is what FindConstraint gives for a constraint not held, so its result can be
    // passed here and yields null.
    if (position == 0 || position > mConstraints.get_Count()) return nullptr;
    return mConstraints.get_Item(position);
}

smart_ptr<I_Constraint> Table::get_PrimaryKey() const {
    if (mConstraints.get_Count() == 0) return nullptr;
    // Looking at the first entry is enough only because AddConstraint keeps the list sorted by
    // kind and CheckNewConstraint lets in a single primary key. It relies on the primary key
    // having the lowest kind value.
    const smart_ptr<I_Constraint>& first = mConstraints.get_Item(1);
    return first->get_Kind() == kConstraintPrimaryKey ? first : nullptr;
}

bool Table::IsConstraintNameFree(const String& name) const { return !get_Constraint(name); }

// Compares identity, not names, and gives the 1-based position, or 0 when the table does not hold
// the constraint.
u16 Table::FindConstraint(const I_Constraint* constraint) const {
    for (u32 i = 1; i <= mConstraints.get_Count(); ++i)
        if (mConstraints.get_Item(i).get() == constraint) return u16(i);
    return 0;
}

// A table without a schema part counts as not loading. While this is true, constraints are entered
// without the read-only test, without enforcement and without upkeep of the membership sets.
bool Table::IsLoadingSchema() const {
    const I_SchemaStorable* schema = SchemaPartOf(*const_cast<Table*>(this));
    return schema != nullptr && schema->get_IsLoading();
}

// ---------------------------------------------------------------------------------------------
// Making and entering constraints

smart_ptr<I_Constraint> Table::CreateConstraint(const String& name, EConstraintKind kind, bool temporary,
                                                const smart_ptr<I_PropertyContainer>& properties) {
    // The factory enters the constraint itself.
    smart_ptr<I_Constraint> made =
        kor::CreateConstraint(smart_ptr<I_Table>(this), name, kind, kConstraintOfTable, temporary, properties);
    // Activation comes second because it ignores a constraint that is not yet in the list.
    if (made) ActivateConstraint(made);
    return made;
}

// Makes at most one constraint for a field: one that is both unique and indexed gets only the
// unique constraint. The empty name is passed on purpose, since CheckNewConstraint makes up a
// unique one when the constraint is entered.
void Table::CreateImplicitConstraints(const smart_ptr<I_FieldEx>& field) {
    if (!field) return;
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    EConstraintKind kind;
    if (field->get_Unique()) {
        kind = kConstraintUnique;
        properties->Add(new Prop_Unique(field));
    } else if (field->get_Indexed()) {
        kind = kConstraintIndex;
        properties->Add(new Prop_Indexed(field));
    } else {
        return;
    }
    smart_ptr<I_Constraint> made = kor::CreateConstraint(smart_ptr<I_Table>(this), String(), kind, kConstraintOfField,
                                                         get_IsTemporary(), properties);
    if (made) ActivateConstraint(made);
}

// Rebuilds a constraint from its schema row, with the kind deciding which property is read back.
// Gives null when there is no schema, for a foreign key, and for a check without text. It does not
// activate what it makes.
smart_ptr<I_Constraint> Table::CreateConstraintFromItem(u32 item, const String& name) {
    const smart_ptr<I_Schema> schema = mDatabase != nullptr ? mDatabase->get_Schema() : nullptr;
    if (!schema) return nullptr;
    const auto kind = EConstraintKind(schema->get_LongPropertyOfItem(item, schema_kind::kConstraintKind, nullptr));
    const auto level = EConstraintLevel(schema->get_LongPropertyOfItem(item, schema_kind::kConstraintLevel, nullptr));
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    switch (kind) {
        case kConstraintForeignKey:
            // A foreign key is stored as its link's row under the database, so it is not made from
            // an item here.
            return nullptr;
        case kConstraintCheck: {
            const String text = schema->get_PropertyOfItem(item, schema_kind::kConstraintExpression, nullptr);
            if (text.isEmpty()) return nullptr;
            properties->Add(new Prop_CheckSql(text));
            break;
        }
        case kConstraintPrimaryKey:
        case kConstraintUnique:
        case kConstraintIndex: {
            const i32 id = schema->get_LongPropertyOfItem(item, schema_kind::kConstraintFieldID, nullptr);
            const smart_ptr<I_Field> field = get_FieldByID(u16(id));
            if (!field) break;
            AddKeyFieldProperty(*properties, kind, field);
            break;
        }
    }
    return CreateStoredConstraint(smart_ptr<I_Table>(this), name, kind, level, get_IsTemporary(), properties);
}

// Runs before the constraint is in the list, so the primary key or the name it finds belongs to
// another constraint. An empty name is filled in before the uniqueness test, which then covers
// made-up names too.
void Table::CheckNewConstraint(const smart_ptr<I_Constraint>& constraint) {
    if (constraint->get_Kind() == kConstraintPrimaryKey)
        if (const smart_ptr<I_Constraint> key = get_PrimaryKey())
            throw xConstraintError(err::kPrimaryKeyExists, mName, constraint->get_Name(), key->get_Name());
    if (constraint->get_Name().isEmpty())
        constraint->put_Name(MakeUniqueConstraintName(static_cast<I_TableEx*>(this), constraint.get()));
    if (!IsConstraintNameFree(constraint->get_Name()))
        throw xConstraintError(err::kConstraintNameNotUnique, constraint->get_Name());
}

void Table::AddConstraint(const smart_ptr<I_Constraint>& constraint) {
    if (!constraint) return;
    // A constraint that read-only files could keep only until the close is refused before it
    // builds anything.
    if (!IsLoadingSchema() && mStorage && mStorage->get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
    CheckNewConstraint(constraint);
    // With mAcceptConstraints off, the constraint has been checked and named but is not entered,
    // and ActivateConstraint then passes over it.
    if (!mAcceptConstraints) return;
    // Behind the last constraint of the same or a lower kind.
    u32 at = mConstraints.get_Count() + 1;
    while (at > 1 && mConstraints.get_Item(at - 1)->get_Kind() > constraint->get_Kind()) --at;
    // With kinds 1, 2, 2, 4 in the list and a new constraint of kind 2, `at` starts at 5, steps
    // below the 4 and stops at 4. Equal kinds thus stay in the order they were added.
    mConstraints.InsertItem(at, constraint);
    // Comes after the insertion, because the note compares the new count with the old size of the
    // sets. During a load the sets are left behind, and the next note that finds them out of step
    // rebuilds them.
    if (!IsLoadingSchema()) NoteConstraintInserted(at);
    try {
        constraint->OnAdd();
    } catch (...) {
        // A constraint whose hook refused is not kept.
        mConstraints.RemoveItemByIndex(at);
        if (!IsLoadingSchema()) NoteConstraintRemoved(at);
        throw;
    }
}

void Table::ActivateConstraint(const smart_ptr<I_Constraint>& constraint) {
    // A constraint that the table does not hold takes no effect on it.
    if (!constraint || FindConstraint(constraint.get()) == 0) return;
    // Without an open database the constraint stays in the list but is neither enforced nor saved.
    if (mDatabase == nullptr || !mDatabase->get_IsOpen()) return;
    // Constraints read in while the schema loads are not enforced again.
    if (!IsLoadingSchema()) {
        try {
            constraint->Enforce();
        } catch (const xConstraintError&) {
            // The constraint restores what it changed on its field; the table takes it back
            // without its drop hook, which would undo that a second time.
            const smart_ptr<I_Constraint> held = constraint;
            // The position is looked up afresh by identity after Enforce has run, and nothing is
            // removed if the constraint is no longer held.
            if (const u16 position = FindConstraint(held.get())) {
                mConstraints.RemoveItemByIndex(position);
                NoteConstraintRemoved(position);
            }
            throw;
        }
    }
    I_SchemaStorable* storable = SchemaPartOf(*constraint);
    // An unstored constraint is in force by now but gets no schema row.
    if (storable == nullptr || storable->get_IsUnstored() || !mAcceptConstraints) return;
    if (constraint->get_Kind() == kConstraintForeignKey) {
        // Kept as its link's row under the database.
        storable->Save(false);
    } else if (I_SchemaStorable* table = SchemaPartOf(*this)) {
        // The owner is set before the save so that the row is written as belonging to this table.
        storable->put_Owner(table);
        storable->Save(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Dropping constraints

void Table::DropConstraint(const smart_ptr<I_Constraint>& constraint) {
    // Dropping a constraint that this table does not hold does nothing, and likewise an unknown
    // name in the overload below.
    if (!constraint) return;
    if (const u16 position = FindConstraint(constraint.get())) DropConstraintAt(constraint, position);
}

void Table::DropConstraint(const String& name) {
    const smart_ptr<I_Constraint> constraint = get_Constraint(name);
    if (constraint) DropConstraintAt(constraint, FindConstraint(constraint.get()));
}

// Takes the constraint off the list before dropping its link, so a DropForeignKeyOf for the same
// link finds nothing left here. The held reference keeps the constraint alive for get_Link after
// the list has let it go.
void Table::DropConstraintAt(const smart_ptr<I_Constraint>& constraint, u16 position) {
    const smart_ptr<I_Constraint> held = constraint;
    RemoveConstraintAt(position, held);
    if (const smart_ptr<I_Link> link = held->get_Link(); link && mDatabase != nullptr) mDatabase->DropLink(link);
}

void Table::RemoveConstraintAt(u16 position, const smart_ptr<I_Constraint>& constraint) {
    // The caller's reference may be the list's own entry.
    const smart_ptr<I_Constraint> held = constraint;
    // A key that foreign keys lean on refuses here, before anything changed.
    held->OnRemove();
    // The list shrinks first and the sets follow: NoteConstraintRemoved expects the sets to be
    // exactly one constraint larger than the list.
    mConstraints.RemoveItemByIndex(position);
    NoteConstraintRemoved(position);
    I_SchemaStorable* storable = SchemaPartOf(*held);
    // A foreign key's row is that of its link, so it is not removed here; DropConstraintAt drops
    // the link itself.
    if (storable == nullptr || storable->get_IsUnstored() || held->get_Kind() == kConstraintForeignKey) return;
    if (const smart_ptr<I_Schema> schema = storable->get_Schema(); schema && storable->get_ItemRecID() != 0)
        schema->RemoveItem(storable);
}

// Works from the link's side: it removes the foreign key from the list and leaves the link alone,
// whereas DropConstraintAt would drop the link as well. It stops at the first match, so the
// shifted positions do not matter.
void Table::DropForeignKeyOf(const I_Link& link) {
    for (u32 i = 1; i <= mConstraints.get_Count(); ++i) {
        const smart_ptr<I_Constraint> constraint = mConstraints.get_Item(i);
        if (constraint->get_Kind() == kConstraintForeignKey && constraint->get_Link().get() == &link) {
            RemoveConstraintAt(u16(i), constraint);
            return;
        }
    }
}

// Asks whether DropConstraintsOfField could go ahead, and changes nothing itself. Throws if the
// field is part of a foreign key, or of a key that still has dependents; other constraints on the
// field do not stand in the way.
void Table::CheckConstraintsOfFieldMayGo(const I_FieldEx& field) const {
    const smart_ptr<I_Field> face(const_cast<I_FieldEx*>(&field));
    for (const smart_ptr<I_Constraint>& constraint : mConstraints) {
        if (!constraint->RefersToField(face)) continue;
        if (constraint->get_Kind() == kConstraintForeignKey) throw xConstraintError(err::kDropRestricted);
        if (const auto* key = dynamic_cast<const DependableFromLink*>(constraint.get()))
            key->CheckNoDependents(constraint->get_Name());
    }
}

void Table::DropConstraintsOfField(const I_FieldEx& field) {
    const smart_ptr<I_Field> face(const_cast<I_FieldEx*>(&field));
    // The index moves on only when an entry stays. If constraints 1 and 2 both use the field,
    // dropping 1 moves the old 2 to position 1, where the next round finds it. The count is read
    // again each round for the same reason.
    for (u32 i = 1; i <= mConstraints.get_Count();) {
        const smart_ptr<I_Constraint> constraint = mConstraints.get_Item(i);
        if (constraint->RefersToField(face))
            DropConstraintAt(constraint, u16(i));
        else
            ++i;
    }
}

// Only lets go of the memory: no drop hooks run, no schema rows are removed and no links are
// dropped.
void Table::ReleaseConstraints() {
    mFieldConstraints.clear();
    mConstraintFields.clear();
    mConstraints.MakeEmpty();
}

// ---------------------------------------------------------------------------------------------
// Membership sets

void Table::RebuildConstraintSets() {
    // Sizes both arrays from the current lists and asks every constraint about every field.
    // Vectors count from 0 and set members from 1: if constraint 2 uses fields 1 and 3,
    // mConstraintFields[1] holds 1 and 3, while mFieldConstraints[0] and mFieldConstraints[2] both
    // hold 2.
    const u16 fields = get_FieldCount();
    const u32 constraints = mConstraints.get_Count();
    mFieldConstraints.assign(fields, BitSet(constraints));
    mConstraintFields.assign(constraints, BitSet(fields));
    for (u16 i = 1; i <= fields; ++i) {
        const smart_ptr<I_Field> field = get_FieldEx(i);
        for (u32 j = 1; j <= constraints; ++j) {
            if (!mConstraints.get_Item(j)->RefersToField(field)) continue;
            mFieldConstraints[i - 1].Append(j);
            mConstraintFields[j - 1].Append(i);
        }
    }
}

namespace {

enum class Shift { kUp, kDown };

// Moves the members from `position` on one up, for a constraint inserted there, or drops the
// member at `position` and moves those above it one down, for one removed; `maxValue` is the
// new count of constraints.
void Renumber(BitSet& set, u32 position, Shift shift, u32 maxValue) {
    // With no member to move, adjusting the limit is enough and no new set is built.
    if (set.FindNext_1_Bit(position) == 0) {
        set.put_MaxValue(maxValue);
        return;
    }
    // A second set is filled so that the one being walked does not change underfoot. From members
    // 1, 3, 5 and position 3, kUp gives 1, 4, 6 and kDown gives 1, 4.
    BitSet moved(maxValue);
    set.ForEach_1_Bit([&](RecID j) {
        if (j < position)
            moved.Append(j);
        else if (shift == Shift::kUp)
            moved.Append(j + 1);
        else if (j > position)
            moved.Append(j - 1);
    });
    set = moved;
}

}  // namespace

// The changes of one field or one constraint ask only it which members it has: a schema of
// many fields or keys, made one at a time, costs each of them once. Sets out of step with the
// lists, as while a schema loads, are built again whole.

void Table::NoteFieldAdded(const smart_ptr<I_FieldEx>& added) {
    // Expects the field to be in the table already, as its last one. The quick way is taken only
    // if the sets are exactly one field short and match the constraint count; otherwise everything
    // is rebuilt.
    const u16 fields = get_FieldCount();
    const u32 constraints = mConstraints.get_Count();
    if (fields == 0 || mFieldConstraints.size() + 1 != fields || mConstraintFields.size() != constraints ||
        get_FieldEx(fields) != added) {
        RebuildConstraintSets();
        return;
    }
    const smart_ptr<I_Field> field = added;
    BitSet holders(constraints);
    for (u32 j = 1; j <= constraints; ++j) {
        BitSet& members = mConstraintFields[j - 1];
        // Every constraint's set gets the new limit, whether or not it uses the field, so that all
        // keep the same size and the new position fits.
        members.put_MaxValue(fields);
        if (!mConstraints.get_Item(j)->RefersToField(field)) continue;
        holders.Append(j);
        members.Append(fields);
    }
    mFieldConstraints.push_back(std::move(holders));
}

// Called with the constraint already in the list, so the sets must be one constraint short. Only
// the new constraint is asked for its fields; the others are just renumbered.
void Table::NoteConstraintInserted(u32 position) {
    const u16 fields = get_FieldCount();
    const u32 constraints = mConstraints.get_Count();
    if (mFieldConstraints.size() != fields || mConstraintFields.size() + 1 != constraints) {
        RebuildConstraintSets();
        return;
    }
    const smart_ptr<I_Constraint> constraint = mConstraints.get_Item(position);
    BitSet members(fields);
    for (u16 i = 1; i <= fields; ++i)
        if (constraint->RefersToField(get_FieldEx(i))) members.Append(i);
    for (BitSet& holders : mFieldConstraints) Renumber(holders, position, Shift::kUp, constraints);
    // Must follow the renumbering: a mark set earlier at `position` would be moved up with the old
    // ones. Renumber has also raised the limit to the new count.
    members.ForEach_1_Bit([&](RecID i) { mFieldConstraints[i - 1].Append(position); });
    mConstraintFields.insert(mConstraintFields.begin() + (position - 1), std::move(members));
}

// Called after the list has shrunk, with the position the constraint had before. No constraint is
// asked anything, as erasing its entry and renumbering the rest says it all.
void Table::NoteConstraintRemoved(u32 position) {
    const u32 constraints = mConstraints.get_Count();
    if (mFieldConstraints.size() != get_FieldCount() || mConstraintFields.size() != constraints + 1) {
        RebuildConstraintSets();
        return;
    }
    mConstraintFields.erase(mConstraintFields.begin() + (position - 1));
    for (BitSet& holders : mFieldConstraints) Renumber(holders, position, Shift::kDown, constraints);
}

// Joins the constraints of all changed fields. Gives null, not an empty set, when there are none,
// and the callers test for that. The members are list positions, so the result holds only until
// the list changes.
smart_ptr<BitSet> Table::AffectedConstraints(const BitSet& changed) const {
    // Asked for each record of an update: a change that no constraint holds costs no set.
    smart_ptr<BitSet> affected;
    changed.ForEach_1_Bit([&](RecID f) {
        if (f > mFieldConstraints.size() || mFieldConstraints[f - 1].get_IsEmpty()) return;
        if (!affected) affected = new BitSet(mConstraints.get_Count());
        affected->Union(mFieldConstraints[f - 1]);
    });
    return affected;
}

// The way back from constraints to the fields they use, changed or not. Null again stands for
// none.
smart_ptr<BitSet> Table::FieldsOfConstraints(const BitSet& constraints) const {
    smart_ptr<BitSet> fields(new BitSet(get_FieldCount()));
    constraints.ForEach_1_Bit([&](RecID j) {
        if (j <= mConstraintFields.size()) fields->Union(mConstraintFields[j - 1]);
    });
    return fields->get_IsEmpty() ? nullptr : fields;
}

// ---------------------------------------------------------------------------------------------
// Checks of the record writes

void Table::ConstraintsCheckUpdate(const BitSet& constraints, RecID rec) {
    constraints.ForEach_1_Bit([&](u32 j) { mConstraints.get_Item(j)->CheckUpdate(rec); });
}

void Table::ConstraintsAfterUpdate(const BitSet& constraints, RecID rec) {
    // While mHoldBack is set, records that depend on the updated one are left as they are.
    if (mHoldBack) return;
    constraints.ForEach_1_Bit([&](u32 j) { mConstraints.get_Item(j)->UpdateDependents(rec); });
}

void Table::ConstraintsCheckSetUpdate(const BitSet& constraints, const smart_ptr<Set>& selection) {
    constraints.ForEach_1_Bit([&](u32 j) { mConstraints.get_Item(j)->CheckUpdateOfSet(selection); });
}

smart_ptr<BitSet> Table::KeepKeyConstraints(const BitSet& constraints) const {
    // Removal works on a clone, so the set being walked stays whole and the caller's set is
    // untouched.
    smart_ptr<BitSet> keys = constraints.Clone(true);
    constraints.ForEach_1_Bit([&](u32 j) {
        if (!IsKey(*mConstraints.get_Item(j))) keys->Remove(j);
    });
    return keys->get_IsEmpty() ? nullptr : keys;
}

// A new record is checked against every constraint, since there is no set of changed fields to
// narrow them down. The table's own check comes last and gets 0 in place of a RecID.
void Table::CheckConstraintsBeforeAdd() {
    for (const smart_ptr<I_Constraint>& constraint : mConstraints) constraint->CheckInsert();
    CheckUpdateAllowed(0);
}

void Table::CheckConstraintsBeforeDelete(RecID rec) {
    for (const smart_ptr<I_Constraint>& constraint : mConstraints) constraint->CheckDeletion(rec);
    CheckDeletionAllowed(rec);
}

// The checks work on the values in the table's fields. When rec is not the current record, fields
// that a constraint uses but the update leaves alone would show the current record's values, so
// they are borrowed from rec for the checks and put back afterwards, also on failure.
void Table::CheckConstraintsBeforeUpdate(RecID rec, const smart_ptr<BitSet>& affected, const BitSet& changed) {
    const RecID current = get_RecID();
    smart_ptr<BitSet> unchanged;
    if (rec != current && affected) {
        unchanged = FieldsOfConstraints(*affected);
        // If the affected constraints use fields 2 and 3 and only 2 changes, 3 is left to load.
        // The changed field must stay out, or loading would overwrite its new value with the
        // stored one.
        if (unchanged) unchanged->Difference(changed);
        if (unchanged && unchanged->get_IsEmpty()) unchanged = nullptr;
    }
    if (unchanged) LoadRecordFields(rec, *unchanged, *this);
    try {
        if (affected) ConstraintsCheckUpdate(*affected, rec);
        CheckUpdateAllowed(rec);
    } catch (...) {
        // The current record's own values come back into the fields that were borrowed.
        if (unchanged && current != 0) LoadRecordFields(current, *unchanged, *this);
        throw;
    }
    // With no current record there are no values to bring back, and the borrowed ones stay.
    if (unchanged && current != 0) LoadRecordFields(current, *unchanged, *this);
}

// Checks one change against a whole selection: first once for the set, then record by record.
// Returns the fields that must be loaded for each record, or null, to be handed to AfterSetUpdate.
// Unlike the single update, it does not put the current record's values back.
smart_ptr<BitSet> Table::CheckConstraintsBeforeSetUpdate(const smart_ptr<Set>& selection,
                                                         const smart_ptr<BitSet>& affected, const BitSet& changed) {
    smart_ptr<BitSet> toLoad = affected ? FieldsOfConstraints(*affected) : nullptr;
    if (toLoad) toLoad->Difference(changed);
    if (toLoad && toLoad->get_IsEmpty()) toLoad = nullptr;
    if (affected) ConstraintsCheckSetUpdate(*affected, selection);
    // Without a selection only the check of the set as a whole has run.
    if (!selection) return toLoad;
    ForEachItem(selection, [&](RecID rec) {
        if (!IsRecordExists(rec)) return;
        // Loaded anew for each record, ahead of its checks; otherwise they would see the unchanged
        // fields of the record before.
        if (toLoad) LoadRecordFields(rec, *toLoad, *this);
        if (affected) ConstraintsCheckUpdate(*affected, rec);
        CheckUpdateAllowed(rec);
    });
    return toLoad;
}

void Table::AfterSetUpdate(const smart_ptr<Set>& selection, const smart_ptr<BitSet>& affected,
                           const smart_ptr<BitSet>& fieldsToLoad) {
    if (!selection) return;
    // Only primary and unique keys go on to UpdateDependents; the other affected constraints had
    // their part in the checks beforehand.
    const smart_ptr<BitSet> keys = affected ? KeepKeyConstraints(*affected) : nullptr;
    // Lowest RecID first, whatever the order of the selection.
    const smart_ptr<BitSet> records = ToBitSet(*this, selection);
    records->ForEach_1_Bit([&](RecID rec) {
        // Asked at each record's turn, not once up front, so a record that is gone by then is
        // skipped.
        if (!IsRecordExists(rec)) return;
        if (keys) {
            if (fieldsToLoad) LoadRecordFields(rec, *fieldsToLoad, *this);
            ConstraintsAfterUpdate(*keys, rec);
        }
        // Runs for each existing record, even when no key was affected.
        CascadeUpdate(rec);
    });
}

}  // namespace kor
