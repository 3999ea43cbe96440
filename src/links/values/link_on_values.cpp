/*
 * Keeps a link between records whose key fields and pointer fields hold equal values; nothing but
 * those values ties two records together. Searches read a record's values into a tuple and look it
 * up on the other side, through an index where there is one. Before a change or a deletion, the
 * allowed-for methods rehearse the link's rule; the linked-records methods then carry it out, by
 * new pointer values or by deleting. They have to run while the old key is still stored, because
 * the referring records are found by it. Pointers that are in turn keys of further links pass a
 * change on.
 */
#include "links/values/link_on_values.h"

#include <algorithm>

#include "constraints/check_constraint.h"
#include "fields/search_keys.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "index/iterators/index_iterator.h"
#include "kor/constraint.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "links/cascade_deletion.h"
#include "links/conversion/link_conversion.h"
#include "links/link_field_checks.h"
#include "table/locked_records.h"
#include "table/table.h"
#include "table/write_undo.h"

namespace kor {

namespace {

// Error texts take strings, so record numbers pass through here.
String Number(u32 value) {
    String text;
    text.addUInt(value);
    return text;
}

// Gives a plain pointer, so a link holds no count on its fields and they must outlive it. A null
// field, one without the extended interface and one in no table are refused alike, which lets
// later code use `get_TableEx()` without a test.
I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field) {
    auto* ex = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    if (!ex || !ex->get_TableEx()) throw xFieldError(err::kFieldNotFound);
    return ex;
}

void RequireTable(const smart_ptr<I_Table>& table, const char* operation) {
    if (!table) throw xInternalError(err::kNullArgument, operation);
}

// A field without storage counts as one without an index; the searches then go through the field
// itself.
smart_ptr<I_Index> IndexOf(const I_FieldEx& field) {
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_Index(true) : nullptr;
}

// Makes empty and missing the same answer, so callers test just the pointer before they walk a
// set.
smart_ptr<ArraySet> OrNull(smart_ptr<ArraySet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }
smart_ptr<BitSet> OrNull(smart_ptr<BitSet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }

// The records of `field` holding `value`, in ascending order, from the field's index when it
// has one: an answer the size of the result, never of the table. Null for none.
smart_ptr<ArraySet> FindEqual(I_FieldEx& field, const smart_ptr<I_Value>& value) {
    // The search runs in the field's own type. No matching key means that no stored value can
    // equal the one given.
    const smart_ptr<I_Value> key = MatchingKey(field, value);
    if (!key) return nullptr;
    if (const smart_ptr<I_Index> index = IndexOf(field)) return OrNull(index->FindEqualAsArraySet(*key));
    return OrNull(field.FindValueAsArraySet(key, nullptr, ArraySet::kNoLimit, false));
}

// Chooses its path as `FindEqual` does, but takes back a count and builds no set of records.
// `count` starts at 0, so a call that leaves it alone reads as none.
u32 CountEqual(I_FieldEx& field, const smart_ptr<I_Value>& value) {
    const smart_ptr<I_Value> key = MatchingKey(field, value);
    if (!key) return 0;
    u32 count = 0;
    if (const smart_ptr<I_Index> index = IndexOf(field)) {
        index->Contains(*key, &count);
        return count;
    }
    field.ValueExists(key, nullptr, &count, false);
    return count;
}

// A missing value object and a NULL both make a tuple incomplete, and one of them among several
// values is enough.
template <class Values>
bool IsComplete(const Values& values) {
    return std::ranges::none_of(values, [](const smart_ptr<I_Value>& v) { return !v || v->get_IsNull(); });
}

// Equal and complete: a NULL names nothing and is named by nothing.
template <class Values>
bool SameTuple(const Values& a, const Values& b) {
    // The sizes are not compared, so both tuples must come from the pairs of the same link.
    // Example: (4, NULL) against (4, NULL) is false here and true in `EqualTuples`.
    if (!IsComplete(a) || !IsComplete(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (SmartCompare(a[i].get(), b[i].get()) != 0) return false;
    return true;
}

// Equal value by value, NULL equal to NULL: what tells a change of a key.
template <class Values>
bool EqualTuples(const Values& a, const Values& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (SmartCompare(a[i].get(), b[i].get()) != 0) return false;
    return true;
}

FieldList OneField(const smart_ptr<I_Field>& field) {
    FieldList list;
    list.AddItem(field);
    return list;
}

}  // namespace

Link_On_Values_Base::Link_On_Values_Base(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                         const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                                         EOnUpdate onUpdate, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, temporary), mKeyTable(nullptr), mPtrTable(nullptr) {
    const u32 count = keys.get_Count();
    // Keys and pointers are paired by position, so there must be at least one key and as many
    // pointers: keys (a, b) and pointers (x, y) give the pairs a-x and b-y.
    if (count == 0 || ptrs.get_Count() != count) throw xFieldError(err::kFieldNotFound);
    mPairs.reserve(count);
    for (u32 i = 1; i <= count; ++i) mPairs.push_back({FieldExOf(keys.get_Item(i)), FieldExOf(ptrs.get_Item(i))});
    // The first pair alone names both tables, and the methods below take the other pairs to lie in
    // the same two. The tables are held by plain pointer and must outlive the link.
    mKeyTable = mPairs.front().key->get_TableEx().get();
    mPtrTable = mPairs.front().ptr->get_TableEx().get();
    // One temporary table is enough to make the link temporary, whatever the caller asked for;
    // `StoreProperties` then writes nothing.
    if (mKeyTable->get_IsTemporary() || mPtrTable->get_IsTemporary()) mTemporary = true;
    Link_Imp::put_VerifyOnLoad(mKeyTable->get_IsStatic() && mPtrTable->get_IsStatic());
}

void Link_On_Values_Base::RegisterWithTables() {
    mKeyTable->AddLink(this);
    mPtrTable->AddLink(this);
}

// ---- Sides ----

smart_ptr<I_Table> Link_On_Values_Base::get_Table(ELinkSide side) const {
    switch (side) {
        case kLeftSide:
            return smart_ptr<I_Table>(mKeyTable);
        case kRightSide:
            return smart_ptr<I_Table>(mPtrTable);
    }
    return nullptr;
}

smart_ptr<I_Table> Link_On_Values_Base::get_LinkOwner() const { return smart_ptr<I_Table>(mKeyTable); }

// The key table is the owner for good: naming it again is accepted without effect and another
// table is refused. The message gets an empty name when there is no owner.
void Link_On_Values_Base::put_LinkOwner(const smart_ptr<I_Table>& owner) {
    if (IsKeyTable(owner.get())) return;
    throw xLinkError(err::kLinkOwnerMismatch, owner ? owner->get_Name() : String(), mName);
}

// Positions count from 1 and the vector from 0: index 1 reads `mPairs[0]`, while 0 or a position
// past the last pair gives null.
smart_ptr<I_Field> Link_On_Values_Base::get_KeyField(u16 index) const {
    if (index == 0 || index > mPairs.size()) return nullptr;
    return smart_ptr<I_Field>(mPairs[index - 1].key);
}

smart_ptr<I_Field> Link_On_Values_Base::get_PtrField(u16 index) const {
    if (index == 0 || index > mPairs.size()) return nullptr;
    return smart_ptr<I_Field>(mPairs[index - 1].ptr);
}

// ---- Values ----

Link_On_Values_Base::Tuple Link_On_Values_Base::NewTuple(ESide side) const {
    // One separate value for each pair, in the type of that side's field. Reads go into these
    // clones, so the fields' current values, which may hold a change not yet written, stay as they
    // are.
    Tuple values;
    values.reserve(mPairs.size());
    for (const FieldPair& pair : mPairs) values.push_back(FieldOf(pair, side).get_Value()->Clone(false));
    return values;
}

// Reads the values as they stand in the table, not those waiting in the fields. The caller makes
// sure first that the record exists.
Link_On_Values_Base::Tuple Link_On_Values_Base::Stored(ESide side, RecID rec) const {
    Tuple values = NewTuple(side);
    for (size_t i = 0; i < mPairs.size(); ++i) FieldOf(mPairs[i], side).ReadRecValue(rec, values[i]);
    return values;
}

// The tuple the record will have once the write is done. With (5, 9) stored and just the first
// field changed to 7, it is (7, 9). For a new record, number 0 or not in the table yet, the fields
// supply the whole tuple. Values taken from the fields are the fields' own objects and not clones,
// so the result is for reading.
Link_On_Values_Base::Tuple Link_On_Values_Base::Written(ESide side, RecID rec) const {
    const I_TableEx* table = side == ESide::kKey ? mKeyTable : mPtrTable;
    const bool fresh = rec == 0 || !table->IsRecordExists(rec);
    Tuple values;
    values.reserve(mPairs.size());
    for (const FieldPair& pair : mPairs) {
        I_FieldEx& field = FieldOf(pair, side);
        if (fresh || field.get_IsChanged()) {
            values.push_back(field.get_Value());
        } else {
            values.push_back(field.get_Value()->Clone(false));
            field.ReadRecValue(rec, values.back());
        }
    }
    return values;
}

bool Link_On_Values_Base::AnyChanged(ESide side) const {
    return std::ranges::any_of(mPairs, [side](const FieldPair& pair) { return FieldOf(pair, side).get_IsChanged(); });
}

// Throws at the first pointer field that cannot be NULL. That happens while the tuple is being
// built, before a record is touched, so a set-null rule is not left half done across the pairs.
Link_On_Values_Base::Tuple Link_On_Values_Base::NullPointers() const {
    Tuple values = NewTuple(ESide::kPtr);
    for (size_t i = 0; i < mPairs.size(); ++i) {
        if (!mPairs[i].ptr->get_Nullable()) throw xConstraintError(err::kPointerFieldNotNullable);
        values[i]->put_IsNull(true);
    }
    return values;
}

// A pointer field without a default, or with a NULL one, falls back to NULL and must then be
// nullable. This is decided pair by pair, so the tuple may be part default and part NULL.
Link_On_Values_Base::Tuple Link_On_Values_Base::DefaultPointers() const {
    Tuple values = NewTuple(ESide::kPtr);
    for (size_t i = 0; i < mPairs.size(); ++i) {
        const smart_ptr<I_Value> fallback = mPairs[i].ptr->get_DefaultValue();
        if (fallback && !fallback->get_IsNull()) {
            values[i]->Assign(*fallback);
        } else {
            if (!mPairs[i].ptr->get_Nullable()) throw xConstraintError(err::kPointerFieldNotNullable);
            values[i]->put_IsNull(true);
        }
    }
    return values;
}

// The pointer values a rule calls for, shared by deletions and updates: `mOnUpdate` is passed in
// here too, so both enums must use the same numbers. `newKey` is empty for a deletion. An empty
// result stands for a rule that writes nothing, which is RESTRICT or a number outside the four.
Link_On_Values_Base::Tuple Link_On_Values_Base::RuleValues(u32 rule, const Tuple& newKey, RecID rec) const {
    switch (rule) {
        case kOnDeletionSetNull:
            return NullPointers();
        case kOnDeletionSetDefault: {
            Tuple values = DefaultPointers();
            // A default with a NULL in it names no key and needs none. A default equal to the new
            // key is good as well, since that key is about to exist.
            if (!IsComplete(values) || (!newKey.empty() && SameTuple(values, newKey))) return values;
            // Otherwise the default must be the key of a record other than the one going or
            // changing. If key 1 is deleted and the default is 1, the search finds `rec` alone and
            // the rule is refused. With `kEveryKey` no key will remain, so a complete default is
            // refused without a search.
            if (rec != kEveryKey)
                if (const smart_ptr<ArraySet> named = FindTuple(ESide::kKey, values))
                    for (const RecID key : *named)
                        if (key != rec) return values;
            throw xConstraintError(err::kForeignKeyViolated, mKeyTable->get_Name(), mName);
        }
        case kOnDeletionCascade: {
            // A deletion has no new key, and a key with a NULL in it names nothing; the pointers
            // become NULL in both cases.
            if (newKey.empty() || !IsComplete(newKey)) return NullPointers();
            Tuple values = NewTuple(ESide::kPtr);
            for (size_t i = 0; i < mPairs.size(); ++i) values[i]->Assign(*newKey[i]);
            return values;
        }
        default:
            return {};
    }
}

void Link_On_Values_Base::put_Name(const String& name) {
    // Compared before the base call takes the new name. A change of letter case alone renames the
    // link and leaves the constraints as they are.
    const bool sameName = mName.caseCompare(name) == 0;
    Link_Imp::put_Name(name);
    if (sameName) return;
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(smart_ptr<I_Table>(mPtrTable));
    if (!constraints) return;
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        // Constraints of the pointer table that use this link share its name. The exact comparison
        // spares a rename to the name already held.
        if (constraint && constraint->UsesLink(self) && constraint->get_Name() != name) constraint->put_Name(name);
    }
}

// ---- Searches ----

smart_ptr<ArraySet> Link_On_Values_Base::FindTuple(ESide to, const Tuple& values) const {
    if (!IsComplete(values)) return nullptr;
    // The first pair with an index on that side does the search, or pair 0 when none has one. The
    // records found are then compared on the other pairs: for (a, b) with an index on b alone, b
    // finds the candidates and a is read from each.
    size_t through = 0;
    for (size_t i = 0; i < mPairs.size(); ++i)
        if (IndexOf(FieldOf(mPairs[i], to))) {
            through = i;
            break;
        }
    smart_ptr<ArraySet> found = FindEqual(FieldOf(mPairs[through], to), values[through]);
    if (!found || mPairs.size() == 1) return found;

    // The other pairs compare in their own fields' types; a value that no field value can
    // equal matches nothing.
    Tuple keys(mPairs.size());
    Tuple stored(mPairs.size());
    for (size_t i = 0; i < mPairs.size(); ++i) {
        if (i == through) continue;
        I_FieldEx& field = FieldOf(mPairs[i], to);
        keys[i] = MatchingKey(field, values[i]);
        if (!keys[i]) return nullptr;
        stored[i] = field.get_Value()->Clone(false);
    }
    // The result cannot outgrow `found`, so its count is room enough. Appending in the order of
    // `found` keeps the records ascending.
    smart_ptr<ArraySet> kept(new ArraySet(found->get_Count()));
    for (const RecID rec : *found) {
        bool equal = true;
        for (size_t i = 0; i < mPairs.size() && equal; ++i) {
            if (i == through) continue;
            FieldOf(mPairs[i], to).ReadRecValue(rec, stored[i]);
            equal = !stored[i]->get_IsNull() && SmartCompare(stored[i].get(), keys[i].get()) == 0;
        }
        if (equal) kept->Append(rec);
    }
    return OrNull(std::move(kept));
}

// For one pair a bare count is enough. Several pairs need the records themselves, because the
// count for one field says nothing about the others.
u32 Link_On_Values_Base::CountTuple(ESide to, const Tuple& values) const {
    if (mPairs.size() == 1)
        return values.front()->get_IsNull() ? 0 : CountEqual(FieldOf(mPairs.front(), to), values.front());
    const smart_ptr<ArraySet> found = FindTuple(to, values);
    return found ? found->get_Count() : 0;
}

// Goes from a record to those it is tied to on the other side, by its stored values and not by the
// ones being written. Record 0 and a missing record are tied to none.
smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedTo(ESide from, RecID rec) const {
    if (rec == 0) return nullptr;
    const I_TableEx* table = from == ESide::kKey ? mKeyTable : mPtrTable;
    if (!table->IsRecordExists(rec)) return nullptr;
    return FindTuple(from == ESide::kKey ? ESide::kPtr : ESide::kKey, Stored(from, rec));
}

// On a recursive link a record can point to itself: if record 7 names key 7 and holds it, it is
// among the records found. With `withSelf` false it is taken out, so it neither blocks nor sets
// off a rule against itself.
smart_ptr<ArraySet> Link_On_Values_Base::ReferringTo(RecID rec, bool withSelf) const {
    smart_ptr<ArraySet> found = FindLinkedTo(ESide::kKey, rec);
    if (found && !withSelf && IsRecursive()) found->Remove(rec);
    return OrNull(std::move(found));
}

u32 Link_On_Values_Base::CountLinkedFromLeft(RecID key) {
    if (key == 0 || !mKeyTable->IsRecordExists(key)) return 0;
    return CountTuple(ESide::kPtr, Stored(ESide::kKey, key));
}

u32 Link_On_Values_Base::CountLinkedFromRight(RecID ptr) {
    if (ptr == 0 || !mPtrTable->IsRecordExists(ptr)) return 0;
    return CountTuple(ESide::kKey, Stored(ESide::kPtr, ptr));
}

smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedFromLeft(RecID key) { return ReferringTo(key, true); }

smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedFromRight(RecID ptr) { return FindLinkedTo(ESide::kPtr, ptr); }

// The records with no NULL on this side. The sets of the single fields are intersected: {1, 2, 3}
// and {2, 3, 5} leave {2, 3}. A field that gives no set makes the whole answer null.
smart_ptr<BitSet> Link_On_Values_Base::CompleteTuples(ESide side) const {
    smart_ptr<BitSet> complete = FieldOf(mPairs.front(), side).FindNotNulls(nullptr);
    for (size_t i = 1; i < mPairs.size() && complete; ++i) {
        const smart_ptr<BitSet> more = FieldOf(mPairs[i], side).FindNotNulls(nullptr);
        if (!more) return nullptr;
        complete->Intersection(*more);
    }
    return complete;
}

// The records of the `from` side that match at least one on the other side. Incomplete tuples are
// dropped beforehand, and each remaining record costs one search over there, so an index on that
// other side matters most. `values` is a single buffer, overwritten for each record.
smart_ptr<BitSet> Link_On_Values_Base::FindAllNaming(ESide from) const {
    const smart_ptr<BitSet> candidates = CompleteTuples(from);
    if (!candidates) return nullptr;
    const ESide to = from == ESide::kKey ? ESide::kPtr : ESide::kKey;
    smart_ptr<BitSet> found = (from == ESide::kKey ? mKeyTable : mPtrTable)->MakeEmptySelection();
    const Tuple values = NewTuple(from);
    candidates->ForEach_1_Bit([&](RecID rec) {
        for (size_t i = 0; i < mPairs.size(); ++i) FieldOf(mPairs[i], from).ReadRecValue(rec, values[i]);
        if (CountTuple(to, values) != 0) found->Append(rec);
    });
    return OrNull(std::move(found));
}

// The sides turn round: what is linked from the left are pointer records, so the search starts
// from the pointers.
smart_ptr<BitSet> Link_On_Values_Base::FindAllLinkedFromLeft() { return FindAllNaming(ESide::kPtr); }

smart_ptr<BitSet> Link_On_Values_Base::FindAllLinkedFromRight() { return FindAllNaming(ESide::kKey); }

bool Link_On_Values_Base::IsLinked(const RecIDPair& pair) {
    const auto [key, ptr] = pair;
    if (key == 0 || ptr == 0 || !mKeyTable->IsRecordExists(key) || !mPtrTable->IsRecordExists(ptr)) return false;
    return SameTuple(Stored(ESide::kPtr, ptr), Stored(ESide::kKey, key));
}

// ---- Linking ----

std::vector<smart_ptr<I_Index>> Link_On_Values_Base::PointerIndexes() const {
    // One entry for each pair, in the same order, null where the pointer field has no index.
    // Callers fetch the list once and use it for the whole run of records they write.
    std::vector<smart_ptr<I_Index>> indexes;
    indexes.reserve(mPairs.size());
    for (const FieldPair& pair : mPairs) indexes.push_back(IndexOf(*pair.ptr));
    return indexes;
}

// Writes one record's pointers and keeps their indexes in step. The old value has to be read
// first: its index entry is removed under that value, and after the write it is gone. `scratch`
// receives the old values, so it must not share value objects with `values`. Without an index or
// an undo the read is saved.
void Link_On_Values_Base::WritePointers(RecID rec, const Tuple& values, const std::vector<smart_ptr<I_Index>>& indexes,
                                        const Tuple& scratch, WriteUndo* undo) {
    for (size_t i = 0; i < mPairs.size(); ++i) {
        I_FieldEx& field = *mPairs[i].ptr;
        if (indexes[i] || undo != nullptr) field.ReadRecValue(rec, scratch[i]);
        // The undo numbers fields without the table's pseudo fields: with 2 of those, position 5
        // is noted as 3. It has to be told before the write below.
        if (undo != nullptr)
            undo->NoteStoredValue(rec, u16(field.get_Position() - mPtrTable->get_PseudoFieldCount()), *scratch[i]);
        if (indexes[i]) indexes[i]->Remove(scratch[i].get(), rec);
        field.WriteRecValue(rec, values[i]);
        if (indexes[i]) indexes[i]->Insert(values[i].get(), rec);
    }
}

// Finds the other links for which this link's pointers are themselves the key: the same fields, as
// many and in the same order. A change of the pointers has to travel on along them. The result
// holds plain pointers and is meant for use at once, not for keeping.
std::vector<Link_On_Values_Base*> Link_On_Values_Base::KeyedOnPointers() const {
    std::vector<Link_On_Values_Base*> keyed;
    for (u16 i = 1, n = mPtrTable->get_LinkCount(); i <= n; ++i) {
        auto* other = dynamic_cast<Link_On_Values_Base*>(mPtrTable->get_Link(i).get());
        if (other == nullptr || other == this || other->mKeyTable != mPtrTable) continue;
        if (other->mPairs.size() != mPairs.size()) continue;
        bool same = true;
        for (size_t j = 0; j < mPairs.size() && same; ++j) same = other->mPairs[j].key == mPairs[j].ptr;
        if (same) keyed.push_back(other);
    }
    return keyed;
}

// Asks or carries out what this link's update rule does when the records in `keys` get `newKey` as
// their key. With `write` false it is a rehearsal that goes down the chain of links by itself.
// With `write` true `SetPointerValues` takes care of the chain, so the loop does not recurse. The
// old keys must still be stored in either case.
void Link_On_Values_Base::FollowKeyChange(const Set& keys, const Tuple& newKey, bool write) {
    const smart_ptr<SetIterator> it = keys.get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
        // A record whose key stays equal affects no pointer and is passed over, even under
        // RESTRICT.
        if (!mKeyTable->IsRecordExists(rec) || EqualTuples(newKey, Stored(ESide::kKey, rec))) continue;
        const smart_ptr<ArraySet> found = ReferringTo(rec, false);
        if (!found) continue;
        if (mOnUpdate == kOnUpdateRestrict) throw xLinkError(err::kDeletionRestricted, mName);
        const Tuple values = RuleValues(mOnUpdate, newKey, rec);
        // RESTRICT was dealt with above, so no values here means a rule number outside the four.
        if (values.empty()) throw xConstraintError(err::kChangeRestricted);
        if (write) {
            SetPointerValues(*found, values);
            continue;
        }
        CheckRuleWrites(*found, values);
        for (Link_On_Values_Base* next : KeyedOnPointers()) next->FollowKeyChange(*found, values, false);
    }
}

// A unique pointer field refuses in two cases: the same value is going into more than one record,
// or some record holds it already. With 3 records in the set the first case applies without a
// search. NULLs may repeat and are passed over.
void Link_On_Values_Base::CheckUniquePointers(const Set& records, const Tuple& values) const {
    for (size_t i = 0; i < mPairs.size(); ++i) {
        I_FieldEx& field = *mPairs[i].ptr;
        if (!field.get_Unique() || !values[i] || values[i]->get_IsNull()) continue;
        if (records.get_Count() > 1 || CountEqual(field, values[i]) != 0)
            throw xConstraintError(err::kUniqueViolated, mPtrTable->get_Name(), field.get_Name());
    }
}

// Gives the whole set the same pointer values. Locks, uniqueness and the rules of links further on
// are asked before this link's first write; CHECK constraints need the values in place, so they
// are judged afterwards and the values taken back on a refusal. The set is wrapped in a counting
// pointer for the lock test, so it must be one that a smart pointer already holds, not one on the
// stack.
void Link_On_Values_Base::SetPointerValues(const Set& records, const Tuple& values) {
    // The pointers of a record that a cursor holds keep their values, and the key its own.
    RefuseLockedRecords(*mPtrTable, smart_ptr<Set>(const_cast<Set*>(&records)));
    // Assigning converts to the pointer fields' types, so the uniqueness search, the indexes and
    // the records work with the same form of a value.
    Tuple converted = NewTuple(ESide::kPtr);
    for (size_t i = 0; i < mPairs.size(); ++i) converted[i]->Assign(*values[i]);
    CheckUniquePointers(records, converted);
    // The records that name the old values as keys learn the new ones first, while the old
    // ones can still be found.
    const std::vector<Link_On_Values_Base*> next = KeyedOnPointers();
    // Two passes: the links are all asked first, so a refusal by the second does not come after
    // the first has written.
    for (Link_On_Values_Base* link : next) link->FollowKeyChange(records, converted, false);
    for (Link_On_Values_Base* link : next) link->FollowKeyChange(records, converted, true);
    const Tuple scratch = NewTuple(ESide::kPtr);
    const std::vector<smart_ptr<I_Index>> indexes = PointerIndexes();
    const std::vector<smart_ptr<I_Constraint>> checks = ChecksOnPointers();
    std::vector<std::pair<RecID, Tuple>> before;
    // A later record of the statement that set off the rule may still be refused (a default key
    // that the statement changes too): the statement's undo takes these writes back then.
    Table* const own = UndoableTable(*mPtrTable);
    WriteUndo* const undo = own != nullptr ? own->get_OpenUndo() : nullptr;
    const smart_ptr<SetIterator> it = records.get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
        if (!mPtrTable->IsRecordExists(rec)) continue;
        // The old values are copied just when a check may send them back.
        if (!checks.empty()) before.emplace_back(rec, Stored(ESide::kPtr, rec));
        WritePointers(rec, converted, indexes, scratch, undo);
    }
    JudgeOrTakeBack(checks, before, indexes, scratch);
}

// Judges once the whole set is written. The first refusal puts back the old values of all the
// records in `before`, including those that passed, and the exception goes on to the caller. The
// way back is through `WritePointers`, so the indexes return to the old values too. On success the
// new values stay.
void Link_On_Values_Base::JudgeOrTakeBack(const std::vector<smart_ptr<I_Constraint>>& checks,
                                          const std::vector<std::pair<RecID, Tuple>>& before,
                                          const std::vector<smart_ptr<I_Index>>& indexes, const Tuple& scratch) {
    try {
        for (const auto& [rec, old] : before)
            for (const smart_ptr<I_Constraint>& check : checks) JudgeStoredRecord(*check, rec);
    } catch (const xException&) {
        for (const auto& [rec, old] : before) WritePointers(rec, old, indexes, scratch);
        throw;
    }
}

// Rehearses a rule's writes: a refusal for uniqueness or by a CHECK constraint comes as an
// exception, and a pass leaves the old values in place. Without checks on the pointer fields
// nothing is written at all.
void Link_On_Values_Base::CheckRuleWrites(const Set& records, const Tuple& values) {
    CheckUniquePointers(records, values);
    const std::vector<smart_ptr<I_Constraint>> checks = ChecksOnPointers();
    if (checks.empty()) return;
    // Written for the judgement and taken back whatever it says.
    Tuple converted = NewTuple(ESide::kPtr);
    for (size_t i = 0; i < mPairs.size(); ++i) converted[i]->Assign(*values[i]);
    const Tuple scratch = NewTuple(ESide::kPtr);
    const std::vector<smart_ptr<I_Index>> indexes = PointerIndexes();
    std::vector<std::pair<RecID, Tuple>> before;
    const smart_ptr<SetIterator> it = records.get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
        if (!mPtrTable->IsRecordExists(rec)) continue;
        before.emplace_back(rec, Stored(ESide::kPtr, rec));
        WritePointers(rec, converted, indexes, scratch);
    }
    JudgeOrTakeBack(checks, before, indexes, scratch);
    // Reached when the checks pass; on a refusal `JudgeOrTakeBack` has put the values back before
    // it throws.
    for (const auto& [rec, old] : before) WritePointers(rec, old, indexes, scratch);
}

// The CHECK constraints of the pointer table that refer to at least one pointer field; the rest do
// not depend on what this link writes. An empty list lets callers skip the judging and the copies
// of old values.
std::vector<smart_ptr<I_Constraint>> Link_On_Values_Base::ChecksOnPointers() const {
    std::vector<smart_ptr<I_Constraint>> checks;
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(smart_ptr<I_Table>(mPtrTable));
    if (!constraints) return checks;
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (!constraint || constraint->get_Kind() != kConstraintCheck) continue;
        if (std::ranges::any_of(
                mPairs, [&](const FieldPair& pair) { return constraint->RefersToField(smart_ptr<I_Field>(pair.ptr)); }))
            checks.push_back(std::move(constraint));
    }
    return checks;
}

// Links two records by copying the key's values into the pointer fields. Key 0 stands for the
// values now in the key fields, with no record behind them; another key must exist. The refusals
// come before the single write at the end.
void Link_On_Values_Base::LinkRecords(const RecIDPair& pair) {
    const auto [key, ptr] = pair;
    if (key != 0 && !mKeyTable->IsRecordExists(key))
        throw xTableError(err::kRecordNotFound, Number(key), mKeyTable->get_Name());
    Tuple keyValues;
    if (key == 0) {
        // Here the current values themselves are wanted, hence `Clone(true)`; the clones that
        // serve as read buffers elsewhere use `Clone(false)`.
        for (const FieldPair& p : mPairs) keyValues.push_back(p.key->get_Value()->Clone(true));
    } else {
        keyValues = Stored(ESide::kKey, key);
    }
    if (!IsComplete(keyValues)) throw xLinkError(err::kNullKeyValue, mName, Number(key), Number(ptr));
    if (!mPtrTable->IsRecordExists(ptr)) throw xTableError(err::kRecordNotFound, Number(ptr), mPtrTable->get_Name());
    if (SameTuple(Stored(ESide::kPtr, ptr), keyValues))
        throw xLinkError(err::kRecordsAlreadyLinked, mName, Number(key), Number(ptr));

    Tuple values = NewTuple(ESide::kPtr);
    for (size_t i = 0; i < mPairs.size(); ++i) {
        // Converted first, so that uniqueness is searched with the very value that will be stored.
        values[i]->Assign(*keyValues[i]);
        I_FieldEx& field = *mPairs[i].ptr;
        if (field.get_Unique() && CountEqual(field, values[i]) != 0)
            throw xConstraintError(err::kUniqueViolated, mPtrTable->get_Name(), field.get_Name());
    }
    WritePointers(ptr, values, PointerIndexes(), NewTuple(ESide::kPtr));
}

// Refused unless the two are linked now, so that a pointer naming some other key is not cleared. A
// pointer field that cannot be NULL makes `NullPointers` throw before the write.
void Link_On_Values_Base::UnlinkRecordPair(const RecIDPair& pair) {
    if (!IsLinked(pair)) throw xLinkError(err::kRecordsNotLinked, mName, Number(pair[0]), Number(pair[1]));
    WritePointers(pair[1], NullPointers(), PointerIndexes(), NewTuple(ESide::kPtr));
}

// Clears the pointers of the records that name `rec`, a self-reference included. A table that is
// not the key side is left alone without an error.
void Link_On_Values_Base::UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) {
    RequireTable(table, "Link_On_Values::UnlinkRecords");
    if (!IsKeyTable(table.get())) return;
    if (const smart_ptr<ArraySet> found = ReferringTo(rec, true)) SetPointerValues(*found, NullPointers());
}

// ---- Deletion ----

bool Link_On_Values_Base::IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) {
    RequireTable(table, "Link_On_Values::IsDeletionAllowedFor");
    if (rec == 0) return false;
    // A deletion on the pointer side leaves no pointer without its key, so it is allowed; a table
    // of neither side gets false.
    if (!IsKeyTable(table.get())) return IsPtrTable(table.get());
    // CASCADE is answered without a search, as the referring records will go too.
    if (mOnDelete == kOnDeletionCascade) return true;
    const smart_ptr<ArraySet> found = ReferringTo(rec, false);
    if (!found) return true;
    if (mOnDelete == kOnDeletionRestrict) return false;
    // The pointers to clear must take the values: refused before any rule of any link runs.
    const Tuple values = RuleValues(mOnDelete, {}, rec);
    // Not every refusal is a false: SET NULL on a field that cannot be NULL, or SET DEFAULT with a
    // default that names no other key, throws from here or from `RuleValues`.
    if (!values.empty()) CheckRuleWrites(*found, values);
    return true;
}

// Carries out the deletion rule for one key record. That record must still be stored, because its
// values are what finds the referring ones.
void Link_On_Values_Base::DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) {
    RequireTable(table, "Link_On_Values::DeleteLinkedRecords");
    if (!IsKeyTable(table.get())) {
        // The pointer record's own deletion is the only thing its side asks for.
        if (IsPtrTable(table.get()) && !whileDeleting) mPtrTable->DeleteRecord(rec);
        return;
    }
    // A self-reference leaves with the record itself.
    const smart_ptr<ArraySet> found = ReferringTo(rec, false);
    if (!found) return;
    switch (mOnDelete) {
        case kOnDeletionRestrict:
            throw xLinkError(err::kDeletionRestricted, mName);
        case kOnDeletionCascade: {
            // Lives until the end of the block, so it spans the whole cascade, from before the
            // first deletion to after the last.
            RecordDeletionScope deleting(*mKeyTable, rec);
            DeleteRecordsOfSet(found, mPtrTable);
            break;
        }
        case kOnDeletionSetNull:
        case kOnDeletionSetDefault:
            // The values are worked out before `SetPointerValues` starts, so a rule that cannot be
            // met changes no record.
            SetPointerValues(*found, RuleValues(mOnDelete, {}, rec));
            break;
        default:
            break;
    }
}

void Link_On_Values_Base::DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool) {
    RequireTable(table, "Link_On_Values::DeleteAllLinkedRecords");
    // A pointer record's deletion touches nothing, and on a recursive link every record that
    // refers to a key goes with the keys.
    if (!IsKeyTable(table.get()) || IsRecursive()) return;
    if (mPtrTable->get_RecordCount() == 0) return;
    // Just the pointer records that name an existing key count. When there are none, because the
    // pointers are NULL for example, even RESTRICT lets the deletion through.
    const smart_ptr<BitSet> referring = FindAllLinkedFromLeft();
    if (!referring) return;
    switch (mOnDelete) {
        case kOnDeletionRestrict:
            throw xLinkError(err::kDeletionRestricted, mName);
        case kOnDeletionCascade:
            DeleteRecordsOfSet(referring, mPtrTable);
            break;
        case kOnDeletionSetNull:
        case kOnDeletionSetDefault:
            // With all the keys going, no default key can remain: `kEveryKey` makes a complete
            // default fail, and SET DEFAULT works here just with a default that contains a NULL.
            SetPointerValues(*referring, RuleValues(mOnDelete, {}, kEveryKey));
            break;
        default:
            break;
    }
}

// ---- Updates ----

bool Link_On_Values_Base::IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) {
    RequireTable(table, "Link_On_Values::IsUpdateAllowedFor");
    // On a recursive link both are true, and the record is then judged as a key and as a pointer,
    // one after the other.
    const bool keySide = IsKeyTable(table.get());
    const bool ptrSide = IsPtrTable(table.get());
    if (!keySide && !ptrSide) return false;
    // A record not stored yet has no old key that others could name, and without a changed key
    // field there is no need to build and compare tuples.
    if (keySide && rec != 0 && AnyChanged(ESide::kKey) && mKeyTable->IsRecordExists(rec)) {
        const Tuple newKey = Written(ESide::kKey, rec);
        // A field can be marked as changed and still hold an equal value; no rule applies then.
        if (!EqualTuples(newKey, Stored(ESide::kKey, rec))) {
            if (const smart_ptr<ArraySet> found = ReferringTo(rec, false)) {
                // RESTRICT is answered with false, while the rules below refuse by exception.
                if (mOnUpdate == kOnUpdateRestrict) return false;
                // The values the referring pointers would get must fit the pointer fields. A rule
                // outside the four writes nothing and refuses in `UpdateLinkedRecords`. The rules
                // of the links those pointers are keys of are asked as well.
                const Tuple values = RuleValues(mOnUpdate, newKey, rec);
                if (!values.empty()) {
                    CheckRuleWrites(*found, values);
                    for (Link_On_Values_Base* next : KeyedOnPointers()) next->FollowKeyChange(*found, values, false);
                }
            }
        }
    }
    // `mHoldPointerChecks` suspends just the search for a matching key; the rules for a changed
    // key have been asked above all the same.
    if (!ptrSide || mHoldPointerChecks) return true;

    // A record being added is judged by the values being written, any other by those it will
    // hold: the changed fields' new values and the others' stored ones.
    const Tuple pointer = Written(ESide::kPtr, rec);
    // One NULL among the pointers frees the record from needing a key: (4, NULL) passes even if no
    // key begins with 4.
    if (!IsComplete(pointer)) return true;
    // On a recursive link the record's own new key names it too.
    if (IsRecursive() && SameTuple(pointer, Written(ESide::kKey, rec))) return true;
    return CountTuple(ESide::kKey, pointer) != 0;
}

// Runs the update rule for a key record whose new values are still in the fields. It must come
// before they are stored, since the old key finds the referring records. `asked` true means that
// `IsUpdateAllowedFor` has been consulted; otherwise it is consulted here, and a false ends the
// call without a change or an exception.
void Link_On_Values_Base::UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) {
    if (!AnyChanged(ESide::kKey)) return;
    RequireTable(table, "Link_On_Values::UpdateLinkedRecords");
    if (!asked && !IsUpdateAllowedFor(table, rec, false)) return;
    if (!IsKeyTable(table.get())) return;
    // For 0 the key table supplies the record number. If it gives 0 too, or a record that is not
    // stored, there is no old key to follow.
    if (rec == 0) rec = mKeyTable->get_RecID();
    if (rec == 0 || !mKeyTable->IsRecordExists(rec)) return;
    const Tuple newKey = Written(ESide::kKey, rec);
    // Called once more for the same change, the referring records hold the new values already
    // and none is found by the old ones.
    if (EqualTuples(newKey, Stored(ESide::kKey, rec))) return;
    // Unlike the question asked beforehand, this takes the self-reference in: a record that names
    // itself has to follow its own new key.
    smart_ptr<ArraySet> found = ReferringTo(rec, true);
    // A record of a recursive link whose own pointer is being written keeps the values given.
    if (found && IsRecursive() && AnyChanged(ESide::kPtr)) {
        found->Remove(rec);
        found = OrNull(std::move(found));
    }
    if (!found) return;
    const Tuple values = RuleValues(mOnUpdate, newKey, rec);
    // RESTRICT ends here as well, since `RuleValues` gives nothing for it; a caller that passes
    // `asked` as true is still stopped at this point.
    if (values.empty()) throw xConstraintError(err::kChangeRestricted);
    SetPointerValues(*found, values);
}

// Rebuilds the two field lists from the pairs, in the same order, for checks that work on fields
// and not on a link. Nothing is returned, so a stored pointer without a key can be reported just
// by an exception.
void Link_On_Values_Base::CheckStoredPointers() const {
    FieldList keys(u32(mPairs.size()));
    FieldList ptrs(u32(mPairs.size()));
    for (const FieldPair& pair : mPairs) {
        keys.AddItem(smart_ptr<I_Field>(pair.key));
        ptrs.AddItem(smart_ptr<I_Field>(pair.ptr));
    }
    if (mPairs.size() == 1)
        CheckExistingPointerValues(keys.get_Item(1), ptrs.get_Item(1));
    else
        CheckExistingPointerTuples(keys, ptrs);
}

// ---- Schema ----

void Link_On_Values_Base::LoadProperties() {
    Link_Imp::LoadProperties();
    if (const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(smart_ptr<I_Table>(mPtrTable)))
        constraints->RebuildConstraintSets();
    // The link is verified last, after the base properties are loaded and the pointer table's
    // constraint sets rebuilt; without the storable flag it is not verified here.
    if (get_StorableFlag()) VerifyStoredLink();
}

// ---- Conversions ----

void Link_On_Values_Base::ConvertFromLink(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link> self(this);
    // Asked before the switch, so a refusal comes before a conversion has begun.
    CheckLinkConversion(link, self);
    switch (link->get_LinkType()) {
        case kLinkObjectPtr:
        case kLinkBinary:
            ConvertValuesLink(link, self);
            break;
        case kLinkOnValues:
            // A link that is on values already has nothing to convert, and this case is turned
            // away.
            ThrowConvertRdbToRdb(link, self);
    }
}

// ---- The link on one pair ----

Link_On_Values::Link_On_Values(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                               const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                               EOnUpdate onUpdate, bool registerWithTables, bool temporary)
    : LinkObject(database, id, name, OneField(key), OneField(ptr), onDelete, onUpdate, temporary) {
    // Only the whole object can be counted by the tables.
    if (registerWithTables) RegisterWithTables();
}

// With a unique pointer field at most one record can name a given key; without it there is no such
// limit.
ELinkCardinality Link_On_Values::get_RightType() const {
    return get_Pairs().front().ptr->get_Unique() ? kOneRecord : kManyRecords;
}

smart_ptr<I_IndexIterator> Link_On_Values::CreateIterator(const smart_ptr<I_Table>& table) {
    // On a recursive link the table alone does not tell whether the key or the pointer field is
    // meant.
    if (IsRecursive()) return nullptr;
    const FieldPair& pair = get_Pairs().front();
    I_FieldEx* field = IsKeyTable(table.get()) ? pair.key : IsPtrTable(table.get()) ? pair.ptr : nullptr;
    if (!field) return nullptr;
    if (const smart_ptr<I_Index> index = IndexOf(*field)) return index->CreateIterator();
    // A field of record numbers can do without an index: its values are the record numbers, so the
    // set of all records gives the same sequence.
    if (field->get_Type() == kTypeRecID) {
        const smart_ptr<BitSet> records = field->get_Table()->SelectAllRecords();
        return CreateIndexIterator_RecID(records.get());
    }
    return nullptr;
}

void Link_On_Values::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema();
    // Temporary links, among them those with a temporary table on either side, and links outside a
    // schema are not stored.
    if (!schema || mTemporary) return;
    Link_Imp::StoreProperties();
    I_SchemaStorable* item = &get_SchemaPart();
    // This class has one pair, so the first is the whole link. Tables and fields are stored by ID,
    // the key side as left and the pointer side as right.
    const FieldPair& pair = get_Pairs().front();
    schema->put_LongProperty(item, schema_kind::kLinkLeftTable, get_KeyTableEx()->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightTable, get_PtrTableEx()->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkLeftField, pair.key->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightField, pair.ptr->get_ID());
}

}  // namespace kor
