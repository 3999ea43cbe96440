#include "links/values/link_on_values.h"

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

namespace kor {

namespace {

String Number(u32 value) {
    String text;
    text.addUInt(value);
    return text;
}

I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field) {
    auto* ex = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    if (!ex || !ex->get_TableEx()) throw xFieldError(err::kFieldNotFound);
    return ex;
}

void RequireTable(const smart_ptr<I_Table>& table, const char* operation) {
    if (!table) throw xInternalError(err::kNullArgument, operation);
}

smart_ptr<I_Index> IndexOf(const I_FieldEx& field) {
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_Index(true) : nullptr;
}

smart_ptr<ArraySet> OrNull(smart_ptr<ArraySet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }
smart_ptr<BitSet> OrNull(smart_ptr<BitSet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }

// The records of `field` holding `value`, in ascending order, from the field's index when it
// has one: an answer the size of the result, never of the table. Null for none.
smart_ptr<ArraySet> FindEqual(I_FieldEx& field, const smart_ptr<I_Value>& value) {
    const smart_ptr<I_Value> key = MatchingKey(field, value);
    if (!key) return nullptr;
    if (const smart_ptr<I_Index> index = IndexOf(field)) return OrNull(index->FindEqualAsArraySet(*key));
    return OrNull(field.FindValueAsArraySet(key, nullptr, ArraySet::kNoLimit, false));
}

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

// Equal and not NULL: a NULL names nothing and is named by nothing.
bool SameValue(const I_Value& a, const I_Value& b) {
    return !a.get_IsNull() && !b.get_IsNull() && SmartCompare(&a, &b) == 0;
}

}  // namespace

Link_On_Values_Base::Link_On_Values_Base(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                         const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr,
                                         EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, temporary),
      mKeyField(FieldExOf(key)),
      mPtrField(FieldExOf(ptr)),
      mKeyTable(mKeyField->get_TableEx().get()),
      mPtrTable(mPtrField->get_TableEx().get()) {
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

void Link_On_Values_Base::put_LinkOwner(const smart_ptr<I_Table>& owner) {
    if (IsKeyTable(owner.get())) return;
    throw xLinkError(err::kLinkOwnerMismatch, owner ? owner->get_Name() : String(), mName);
}

ELinkCardinality Link_On_Values_Base::get_RightType() const {
    return mPtrField->get_Unique() ? kOneRecord : kManyRecords;
}

// ---- Values ----

smart_ptr<I_Value> Link_On_Values_Base::NewKeyValue() const { return mKeyField->get_Value()->Clone(false); }
smart_ptr<I_Value> Link_On_Values_Base::NewPtrValue() const { return mPtrField->get_Value()->Clone(false); }

smart_ptr<I_Value> Link_On_Values_Base::StoredKey(RecID rec) const {
    smart_ptr<I_Value> value = NewKeyValue();
    mKeyField->ReadRecValue(rec, value);
    return value;
}

smart_ptr<I_Value> Link_On_Values_Base::StoredPtr(RecID rec) const {
    smart_ptr<I_Value> value = NewPtrValue();
    mPtrField->ReadRecValue(rec, value);
    return value;
}

smart_ptr<I_Value> Link_On_Values_Base::NullPointer() const {
    if (!mPtrField->get_Nullable()) throw xConstraintError(err::kPointerFieldNotNullable);
    smart_ptr<I_Value> value = NewPtrValue();
    value->put_IsNull(true);
    return value;
}

smart_ptr<I_Value> Link_On_Values_Base::DefaultPointer() const {
    const smart_ptr<I_Value> fallback = mPtrField->get_DefaultValue();
    if (!fallback || fallback->get_IsNull()) return NullPointer();
    smart_ptr<I_Value> value = NewPtrValue();
    value->Assign(*fallback);
    return value;
}

smart_ptr<I_Value> Link_On_Values_Base::RuleValue(u32 rule, const smart_ptr<I_Value>& newKey) const {
    switch (rule) {
        case kOnDeletionSetNull:
            return NullPointer();
        case kOnDeletionSetDefault:
            return DefaultPointer();
        case kOnDeletionCascade:
            if (!newKey || newKey->get_IsNull()) return NullPointer();
            return newKey;
        default:
            return nullptr;
    }
}

// ---- Searches ----

smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedByValue(RecID rec, I_FieldEx& from, I_FieldEx& to) const {
    if (rec == 0) return nullptr;
    const smart_ptr<I_Table> table = from.get_Table();
    if (!table || !table->IsRecordExists(rec)) return nullptr;
    const smart_ptr<I_Value> value = from.get_Value()->Clone(false);
    from.ReadRecValue(rec, value);
    return FindEqual(to, value);
}

smart_ptr<ArraySet> Link_On_Values_Base::ReferringTo(RecID rec, bool withSelf) const {
    smart_ptr<ArraySet> found = FindLinkedByValue(rec, *mKeyField, *mPtrField);
    if (found && !withSelf && IsRecursive()) found->Remove(rec);
    return OrNull(std::move(found));
}

bool Link_On_Values_Base::KeyExists(const smart_ptr<I_Value>& value) const {
    return CountEqual(*mKeyField, value) != 0;
}

u32 Link_On_Values_Base::CountLinkedFromLeft(RecID key) {
    if (key == 0 || !mKeyTable->IsRecordExists(key)) return 0;
    return CountEqual(*mPtrField, StoredKey(key));
}

u32 Link_On_Values_Base::CountLinkedFromRight(RecID ptr) {
    if (ptr == 0 || !mPtrTable->IsRecordExists(ptr)) return 0;
    return CountEqual(*mKeyField, StoredPtr(ptr));
}

smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedFromLeft(RecID key) { return ReferringTo(key, true); }

smart_ptr<ArraySet> Link_On_Values_Base::FindLinkedFromRight(RecID ptr) {
    return FindLinkedByValue(ptr, *mPtrField, *mKeyField);
}

smart_ptr<BitSet> Link_On_Values_Base::FindAllLinkedFromLeft() {
    const smart_ptr<BitSet> holders = mPtrField->FindNotNulls(nullptr);
    if (!holders) return nullptr;
    smart_ptr<BitSet> found = mPtrTable->MakeEmptySelection();
    const smart_ptr<I_Value> value = NewPtrValue();
    holders->ForEach_1_Bit([&](RecID rec) {
        mPtrField->ReadRecValue(rec, value);
        if (KeyExists(value)) found->Append(rec);
    });
    return OrNull(std::move(found));
}

smart_ptr<BitSet> Link_On_Values_Base::FindAllLinkedFromRight() {
    const smart_ptr<BitSet> candidates = mKeyField->FindNotNulls(nullptr);
    if (!candidates) return nullptr;
    smart_ptr<BitSet> found = mKeyTable->MakeEmptySelection();
    const smart_ptr<I_Value> value = NewKeyValue();
    candidates->ForEach_1_Bit([&](RecID rec) {
        mKeyField->ReadRecValue(rec, value);
        if (CountEqual(*mPtrField, value) != 0) found->Append(rec);
    });
    return OrNull(std::move(found));
}

bool Link_On_Values_Base::IsLinked(const RecIDPair& pair) {
    const auto [key, ptr] = pair;
    if (key == 0 || ptr == 0 || !mKeyTable->IsRecordExists(key) || !mPtrTable->IsRecordExists(ptr)) return false;
    return SameValue(*StoredPtr(ptr), *StoredKey(key));
}

// ---- Linking ----

void Link_On_Values_Base::WritePointer(RecID rec, const smart_ptr<I_Value>& value, I_Index* index,
                                       const smart_ptr<I_Value>& scratch) {
    if (index) {
        mPtrField->ReadRecValue(rec, scratch);
        index->Remove(scratch.get(), rec);
    }
    mPtrField->WriteRecValue(rec, value);
    if (index) index->Insert(value.get(), rec);
}

void Link_On_Values_Base::SetPointerValues(const Set& records, const smart_ptr<I_Value>& value) {
    smart_ptr<I_Value> converted = NewPtrValue();
    converted->Assign(*value);
    const smart_ptr<I_Value> scratch = NewPtrValue();
    const smart_ptr<I_Index> index = IndexOf(*mPtrField);
    const smart_ptr<SetIterator> it = records.get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem())
        if (mPtrTable->IsRecordExists(rec)) WritePointer(rec, converted, index.get(), scratch);
}

void Link_On_Values_Base::LinkRecords(const RecIDPair& pair) {
    const auto [key, ptr] = pair;
    if (key != 0 && !mKeyTable->IsRecordExists(key))
        throw xTableError(err::kRecordNotFound, Number(key), mKeyTable->get_Name());
    const smart_ptr<I_Value> keyValue = key == 0 ? mKeyField->get_Value()->Clone(true) : StoredKey(key);
    if (keyValue->get_IsNull()) throw xLinkError(err::kNullKeyValue, mName, Number(key), Number(ptr));
    if (!mPtrTable->IsRecordExists(ptr)) throw xTableError(err::kRecordNotFound, Number(ptr), mPtrTable->get_Name());
    const smart_ptr<I_Value> old = StoredPtr(ptr);
    if (SameValue(*old, *keyValue)) throw xLinkError(err::kRecordsAlreadyLinked, mName, Number(key), Number(ptr));

    smart_ptr<I_Value> value = NewPtrValue();
    value->Assign(*keyValue);
    if (mPtrField->get_Unique() && CountEqual(*mPtrField, value) != 0)
        throw xConstraintError(err::kUniqueViolated, mPtrTable->get_Name(), mPtrField->get_Name());
    WritePointer(ptr, value, IndexOf(*mPtrField).get(), NewPtrValue());
}

void Link_On_Values_Base::UnlinkRecordPair(const RecIDPair& pair) {
    if (!IsLinked(pair)) throw xLinkError(err::kRecordsNotLinked, mName, Number(pair[0]), Number(pair[1]));
    WritePointer(pair[1], NullPointer(), IndexOf(*mPtrField).get(), NewPtrValue());
}

void Link_On_Values_Base::UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) {
    RequireTable(table, "Link_On_Values::UnlinkRecords");
    if (!IsKeyTable(table.get())) return;
    if (const smart_ptr<ArraySet> found = ReferringTo(rec, true)) SetPointerValues(*found, NullPointer());
}

// ---- Deletion ----

bool Link_On_Values_Base::IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) {
    RequireTable(table, "Link_On_Values::IsDeletionAllowedFor");
    if (rec == 0) return false;
    if (!IsKeyTable(table.get())) return IsPtrTable(table.get());
    if (mOnDelete == kOnDeletionCascade) return true;
    const smart_ptr<ArraySet> found = ReferringTo(rec, false);
    if (!found) return true;
    if (mOnDelete == kOnDeletionRestrict) return false;
    // The pointers to clear must take the value: refused before any rule of any link runs.
    RuleValue(mOnDelete, nullptr);
    return true;
}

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
            RecordDeletionScope deleting(*mKeyTable, rec);
            DeleteRecordsOfSet(found, mPtrTable);
            break;
        }
        case kOnDeletionSetNull:
        case kOnDeletionSetDefault:
            SetPointerValues(*found, RuleValue(mOnDelete, nullptr));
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
            SetPointerValues(*referring, RuleValue(mOnDelete, nullptr));
            break;
        default:
            break;
    }
}

// ---- Updates ----

bool Link_On_Values_Base::IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) {
    RequireTable(table, "Link_On_Values::IsUpdateAllowedFor");
    const bool keySide = IsKeyTable(table.get());
    const bool ptrSide = IsPtrTable(table.get());
    if (!keySide && !ptrSide) return false;
    if (keySide && rec != 0 && mKeyField->get_IsChanged() && mKeyTable->IsRecordExists(rec)) {
        const smart_ptr<I_Value> newKey = mKeyField->get_Value();
        if (SmartCompare(newKey.get(), StoredKey(rec).get()) != 0) {
            if (const smart_ptr<ArraySet> found = ReferringTo(rec, false)) {
                if (mOnUpdate != kOnUpdateSetNull && mOnUpdate != kOnUpdateCascade && mOnUpdate != kOnUpdateSetDefault)
                    return false;
                // The value the referring pointers would get must fit the pointer field.
                RuleValue(mOnUpdate, newKey);
            }
        }
    }
    if (!ptrSide) return true;

    // A record being added, or one whose pointer is being changed, is judged by the value
    // being written; any other by the pointer it holds.
    const bool fromBuffer = rec == 0 || mPtrField->get_IsChanged() || !mPtrTable->IsRecordExists(rec);
    const smart_ptr<I_Value> pointer = fromBuffer ? mPtrField->get_Value() : StoredPtr(rec);
    if (!pointer || pointer->get_IsNull()) return true;
    // On a recursive link the record's own new key names it too.
    if (IsRecursive() && SameValue(*pointer, *mKeyField->get_Value())) return true;
    return KeyExists(pointer);
}

void Link_On_Values_Base::UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) {
    if (!mKeyField->get_IsChanged()) return;
    RequireTable(table, "Link_On_Values::UpdateLinkedRecords");
    if (!asked && !IsUpdateAllowedFor(table, rec, false)) return;
    if (!IsKeyTable(table.get())) return;
    if (rec == 0) rec = mKeyTable->get_RecID();
    if (rec == 0 || !mKeyTable->IsRecordExists(rec)) return;
    const smart_ptr<I_Value> newKey = mKeyField->get_Value();
    // Called once more for the same change, the referring records hold the new value already
    // and none is found by the old one.
    if (SmartCompare(newKey.get(), StoredKey(rec).get()) == 0) return;
    smart_ptr<ArraySet> found = ReferringTo(rec, true);
    // A record of a recursive link whose own pointer is being written keeps the value given.
    if (found && IsRecursive() && mPtrField->get_IsChanged()) {
        found->Remove(rec);
        found = OrNull(std::move(found));
    }
    if (!found) return;
    const smart_ptr<I_Value> value = RuleValue(mOnUpdate, newKey);
    if (!value) throw xConstraintError(err::kChangeRestricted);
    SetPointerValues(*found, value);
}

// ---- Schema ----

void Link_On_Values_Base::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema();
    if (!schema || mTemporary) return;
    Link_Imp::StoreProperties();
    I_SchemaStorable* item = &get_SchemaPart();
    schema->put_LongProperty(item, schema_kind::kLinkLeftTable, mKeyTable->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightTable, mPtrTable->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkLeftField, mKeyField->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightField, mPtrField->get_ID());
}

void Link_On_Values_Base::LoadProperties() {
    Link_Imp::LoadProperties();
    if (const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(smart_ptr<I_Table>(mPtrTable)))
        constraints->RebuildConstraintSets();
    if (get_StorableFlag()) VerifyStoredLink();
}

// ---- Conversions and iterators ----

void Link_On_Values_Base::ConvertFromLink(const smart_ptr<I_Link>& link) {
    if (!link) throw xInternalError(err::kNullArgument, "Link_On_Values::ConvertFromLink");
    if (link->get_LinkType() == kLinkOnValues) throw xFeatureError(err::kFeatureNotSupported, "Convert RDB to RDB");
    throw xFeatureError(err::kFeatureNotSupported, "Link_On_Values::ConvertFromLink");
}

void Link_On_Values_Base::SplitToLinkPair(const smart_ptr<I_Link>&, const smart_ptr<I_Link>&) {
    throw xFeatureError(err::kFeatureNotSupported, "Link_On_Values::SplitToLinkPair");
}

smart_ptr<I_IndexIterator> Link_On_Values_Base::CreateIterator(const smart_ptr<I_Table>& table) {
    if (IsRecursive()) return nullptr;
    I_FieldEx* field = IsKeyTable(table.get()) ? mKeyField : IsPtrTable(table.get()) ? mPtrField : nullptr;
    if (!field) return nullptr;
    if (const smart_ptr<I_Index> index = IndexOf(*field)) return index->CreateIterator();
    if (field->get_Type() == kTypeRecID) {
        const smart_ptr<BitSet> records = field->get_Table()->SelectAllRecords();
        return CreateIndexIterator_RecID(records.get());
    }
    return nullptr;
}

// ---- The object ----

Link_On_Values::Link_On_Values(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                               const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                               EOnUpdate onUpdate, bool registerWithTables, bool temporary)
    : LinkObject(database, id, name, key, ptr, onDelete, onUpdate, temporary) {
    // Only the whole object can be counted by the tables.
    if (registerWithTables) RegisterWithTables();
}

}  // namespace kor
