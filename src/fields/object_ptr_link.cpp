// The link side of the ObjectPtr field: the pairs it reports, linking and unlinking, the
// deletion rule, and the link's schema item.

#include "fields/fld_storage.h"
#include "fields/object_ptr_field.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "index/iterators/index_iterator.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"
#include "links/cascade_deletion.h"
#include "links/conversion/link_conversion.h"
#include "table/locked_records.h"

namespace kor {

namespace {

String Number(u32 value) {
    String text;
    text.addUInt(value);
    return text;
}

void RequireTable(const smart_ptr<I_Table>& table, const char* operation) {
    if (!table) throw xInternalError(err::kNullArgument, operation);
}

bool IsEmpty(const smart_ptr<ArraySet>& set) { return !set || set->get_Count() == 0; }

}  // namespace

smart_ptr<I_Index> KObjectPtr::Index() const { return mStorage ? mStorage->get_Index(true) : nullptr; }

String KObjectPtr::Description() const {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    return LinkName() + String(" (") + (owner ? owner->get_Name() : String()) + String(".") + Field_Imp::get_Name() +
           String(" )");
}

smart_ptr<I_Table> KObjectPtr::get_Table(ELinkSide side) const {
    switch (side) {
        case kLeftSide:
            return get_Target();
        case kRightSide:
            return Field_Imp::get_Table();
    }
    return nullptr;
}

void KObjectPtr::put_LinkOwner(const smart_ptr<I_Table>& owner) {
    if (IsTarget(owner.get())) return;
    throw xLinkError(err::kLinkOwnerMismatch, owner ? owner->get_Name() : String(), LinkName());
}

// Lookups. The index holds every owner record by its pointer, so a lookup from the target
// side costs one search of the index, never a pass over the table.

smart_ptr<ArraySet> KObjectPtr::RecordsPointingTo(RecID rec) {
    const smart_ptr<I_Value> value = PointerValue(rec);
    if (const smart_ptr<I_Index> index = Index()) {
        smart_ptr<ArraySet> found = index->FindEqualAsArraySet(*value);
        return IsEmpty(found) ? nullptr : found;
    }
    // Without its index the field is read record by record.
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner) return nullptr;
    const smart_ptr<BitSet> records = owner->SelectAllRecords();
    smart_ptr<ArraySet> found = new ArraySet;
    const u32 last = records->get_MaxValue();
    for (RecID r = records->FindNext_1_Bit(1); r != 0; r = r < last ? records->FindNext_1_Bit(r + 1) : 0)
        if (ReadPointer(r) == rec) found->Append(r);
    return IsEmpty(found) ? nullptr : found;
}

u32 KObjectPtr::CountLinkedFromLeft(RecID left) {
    if (const smart_ptr<I_Index> index = Index()) {
        u32 count = 0;
        return index->Contains(*PointerValue(left), &count) ? count : 0;
    }
    const smart_ptr<ArraySet> found = RecordsPointingTo(left);
    return found ? found->get_Count() : 0;
}

// A deleted record keeps its pointer in the file until its slot is taken again; it links to
// nothing.
u32 KObjectPtr::CountLinkedFromRight(RecID right) {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    return owner && owner->IsRecordExists(right) && ReadPointer(right) != 0 ? 1 : 0;
}

smart_ptr<ArraySet> KObjectPtr::FindLinkedFromLeft(RecID left) {
    if (mTarget == nullptr || !mTarget->IsRecordExists(left)) return nullptr;
    return RecordsPointingTo(left);
}

smart_ptr<ArraySet> KObjectPtr::FindLinkedFromRight(RecID right) {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner || !owner->IsRecordExists(right)) return nullptr;
    const RecID pointer = ReadPointer(right);
    if (pointer == 0) return nullptr;
    smart_ptr<ArraySet> found = new ArraySet(1);
    found->Append(pointer);
    return found;
}

smart_ptr<BitSet> KObjectPtr::FindAllLinkedFromLeft() {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner) return nullptr;
    const u32 size = owner->get_PhysicalRecordCount();
    if (const smart_ptr<I_Index> index = Index())
        return index->FindRange(Range(true, PointerValue(1), nullptr, false), size);
    const smart_ptr<BitSet> records = owner->SelectAllRecords();
    smart_ptr<BitSet> found = new BitSet(size);
    const u32 last = records->get_MaxValue();
    for (RecID r = records->FindNext_1_Bit(1); r != 0; r = r < last ? records->FindNext_1_Bit(r + 1) : 0)
        if (ReadPointer(r) != 0) found->Append(r);
    return found;
}

smart_ptr<BitSet> KObjectPtr::FindAllLinkedFromRight() {
    if (mTarget == nullptr) return nullptr;
    smart_ptr<BitSet> found = mTarget->MakeEmptySelection();
    const u32 size = found->get_MaxValue();
    // One read for each record that points somewhere.
    const smart_ptr<BitSet> pointing = FindAllLinkedFromLeft();
    const u32 last = pointing ? pointing->get_MaxValue() : 0;
    const smart_ptr<I_Value> value = mValue->Clone(false);
    for (RecID r = last != 0 ? pointing->FindNext_1_Bit(1) : 0; r != 0;
         r = r < last ? pointing->FindNext_1_Bit(r + 1) : 0) {
        ReadRecValue(r, value);
        const RecID pointer = value->get_IsNull() ? 0 : value->get_ULong();
        if (pointer != 0 && pointer <= size) found->Append(pointer);
    }
    return found;
}

bool KObjectPtr::IsLinked(const RecIDPair& pair) {
    // A pointer of 0 or NULL points nowhere: RecID 0 is no record to be linked to.
    if (pair[0] == 0) return false;
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    return owner && owner->IsRecordExists(pair[1]) && ReadPointer(pair[1]) == pair[0];
}

// Linking.

void KObjectPtr::LinkRecords(const RecIDPair& pair) {
    const RecID left = pair[0];
    const RecID right = pair[1];
    if (mTarget == nullptr) throw xLinkError(err::kLinkOwnerMismatch, "NULL", LinkName());
    if (!mTarget->IsRecordExists(left)) throw xTableError(err::kRecordNotFound, Number(left), mTarget->get_Name());
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner || !owner->IsRecordExists(right))
        throw xTableError(err::kRecordNotFound, Number(right), owner ? owner->get_Name() : String());
    if (IsLinked(pair)) throw xLinkError(err::kRecordsAlreadyLinked, LinkName(), Number(left), Number(right));
    const smart_ptr<I_Index> index = Index();
    const smart_ptr<I_Value> value = PointerValue(left);
    if (get_Unique() && index && index->Contains(*value))
        throw xConstraintError(err::kUniqueViolated, owner->get_Name(), index->get_Name());
    if (index) {
        const smart_ptr<I_Value> old = mValue->Clone(false);
        ReadRecValue(right, old);
        index->Remove(old.get(), right);
    }
    WriteRecValue(right, value);
    if (index) index->Insert(value.get(), right);
}

void KObjectPtr::UnlinkRecordPair(const RecIDPair& pair) {
    if (!IsLinked(pair)) throw xLinkError(err::kRecordsNotLinked, LinkName(), Number(pair[0]), Number(pair[1]));
    const smart_ptr<I_Value> cleared = ClearedValue();
    const smart_ptr<I_Index> index = Index();
    if (index) index->Remove(PointerValue(pair[0]).get(), pair[1]);
    WriteRecValue(pair[1], cleared);
    if (index) index->Insert(cleared.get(), pair[1]);
}

void KObjectPtr::UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) {
    RequireTable(table, "KObjectPtr::UnlinkRecords");
    if (!IsTarget(table.get())) return;
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner || owner->get_RecordCount() == 0) return;
    if (const smart_ptr<ArraySet> pointing = RecordsPointingTo(rec)) FillValues(pointing, ClearedValue());
}

// Deletion rules.

void KObjectPtr::DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool) {
    RequireTable(table, "KObjectPtr::DeleteLinkedRecords");
    if (!IsTarget(table.get())) return;
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner || owner->get_RecordCount() == 0) return;
    const smart_ptr<ArraySet> pointing = RecordsPointingTo(rec);
    if (!pointing) return;
    // The pointers of a record that a cursor holds keep their values, and the target its record.
    if (mOnDelete == kOnDeletionSetNull || mOnDelete == kOnDeletionSetDefault || mOnDelete == kOnDeletionCascade)
        RefuseLockedRecords(*owner, smart_ptr<Set>(pointing.get()));
    switch (mOnDelete) {
        // A pointer has no default of its own to fall back on: set default clears it too, so
        // that no pointer outlives its record and names the next one to take its RecID.
        case kOnDeletionSetNull:
        case kOnDeletionSetDefault:
            RefuseSetNullOnNotNull(PointedToByOthers(rec));
            FillValues(pointing, ClearedValue());
            break;
        case kOnDeletionCascade: {
            // While the cascade runs, a ring of links that comes back to this record leaves it.
            RecordDeletionScope deleting(*table, rec);
            if (IsOwner(table.get())) FillValues(pointing, ZeroPointer());
            DeleteRecordsOfSet(pointing, owner.get());
            break;
        }
        case kOnDeletionRestrict:
            if (PointedToByOthers(rec)) throw xLinkError(err::kDeletionRestricted, LinkName());
            // A record that points only to itself goes with its pointer.
            break;
        default:
            break;
    }
}

// A NOT NULL pointer cannot be cleared: the rule would leave it naming no record, a NULL in all
// but name, and the deletion is refused as a restricting rule refuses it.
void KObjectPtr::RefuseSetNullOnNotNull(bool pointedTo) const {
    if (pointedTo && !get_Nullable()) throw xLinkError(err::kSetNullOnNotNullable, Field_Imp::get_Name());
}

bool KObjectPtr::PointedToByOthers(RecID rec) {
    const u32 count = CountLinkedFromLeft(rec);
    return count > (IsOwner(Target()) && ReadPointer(rec) == rec ? 1u : 0u);
}

void KObjectPtr::DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) {
    RequireTable(table, "KObjectPtr::DeleteAllLinkedRecords");
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (!owner) return;
    if (IsTarget(table.get())) {
        if (owner->get_RecordCount() == 0) return;
        const smart_ptr<BitSet> pointing = FindAllLinkedFromLeft();
        if (!pointing || pointing->get_Count() == 0) return;
        switch (mOnDelete) {
            case kOnDeletionSetNull:
            case kOnDeletionSetDefault:
                RefuseSetNullOnNotNull(true);
                FillValues(pointing, ZeroPointer());
                break;
            case kOnDeletionCascade:
                if (IsOwner(table.get())) FillValues(pointing, ZeroPointer());
                owner->DeleteRecords(pointing);
                break;
            case kOnDeletionRestrict:
                throw xLinkError(err::kDeletionRestricted, LinkName());
            default:
                break;
        }
        return;
    }
    if (IsOwner(table.get()) && !keepPointers) {
        const smart_ptr<BitSet> pointing = FindAllLinkedFromLeft();
        if (pointing && pointing->get_Count() != 0) FillValues(pointing, ZeroPointer());
    }
}

bool KObjectPtr::IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID, bool) {
    RequireTable(table, "KObjectPtr::IsUpdateAllowedFor");
    // The current value is the owner's: a write to any other table does not touch it.
    if (!IsOwner(table.get()) || !get_IsChanged()) return true;
    const RecID pointer = get_TargetRecID();
    if (pointer == 0) return true;
    // A column without a target table, never given one or left by a dropped one, points into
    // nothing: no number names a record there.
    if (mTarget == nullptr)
        throw xConstraintError(err::kChangeRestricted,
                               String("column \"") + Field_Imp::get_Name() + String("\" of \"") + table->get_Name() +
                                   String("\" points into no table; it takes 0 or NULL, not ") + Number(pointer));
    return mTarget->IsRecordExists(pointer);
}

bool KObjectPtr::IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) {
    RequireTable(table, "KObjectPtr::IsDeletionAllowedFor");
    if (mTarget == nullptr) return true;
    if (rec == 0) return false;
    if (IsTarget(table.get())) return mOnDelete != kOnDeletionRestrict || !PointedToByOthers(rec);
    return IsOwner(table.get());
}

// Conversions and iterators.

void KObjectPtr::ConvertFromLink(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    CheckLinkConversion(link, self);
    ConvertObjectPtrLink(link, self);
}

smart_ptr<I_IndexIterator> KObjectPtr::CreateIterator(const smart_ptr<I_Table>& table) {
    // For a link of a table to itself the owner's side, the field's index, is the one asked.
    if (IsTarget(table.get()) && !IsOwner(table.get())) {
        smart_ptr<BitSet> records = mTarget->SelectAllRecords();
        return CreateIndexIterator_RecID(records.get());
    }
    const smart_ptr<I_Index> index = Index();
    return index ? index->CreateIterator() : nullptr;
}

// The link's schema item.

void KObjectPtr::StoreLinkProperties() {
    const smart_ptr<I_Table> owner = Field_Imp::get_Table();
    if (owner && owner->get_IsTemporary()) return;
    Link_Imp::StoreProperties();
    LinkSchemaPart& part = Link_Imp::get_SchemaPart();
    const smart_ptr<I_Schema> schema = part.get_Schema();
    if (!schema || mTemporary) return;
    schema->put_LongProperty(&part, schema_kind::kLinkLeftTable, owner ? owner->get_ID() : 0);
    if (mTarget != nullptr) schema->put_LongProperty(&part, schema_kind::kLinkRightTable, mTarget->get_ID());
    schema->put_LongProperty(&part, schema_kind::kLinkLeftField, i32(Field_Imp::get_ID()));
}

void KObjectPtr::LoadLinkProperties() {
    Link_Imp::LoadProperties();
    LinkSchemaPart& part = Link_Imp::get_SchemaPart();
    const smart_ptr<I_Schema> schema = part.get_Schema();
    if (!schema) return;
    const i32 targetID = schema->get_LongProperty(&part, schema_kind::kLinkRightTable, nullptr);
    const EOnDeletion deletion =
        EOnDeletion(u32(schema->get_LongProperty(&part, schema_kind::kLinkDeletionControl, nullptr)));
    const smart_ptr<I_Table> stored = mDatabase ? mDatabase->get_TableByID(targetID) : nullptr;
    if (I_SchemaStorable_Impl::get_IsStatic()) {
        const smart_ptr<I_Table> current = get_Target();
        if (!(current == stored))
            throw xLinkError(err::kTableNotInLink, current ? current->get_Name() : String(), Description());
        if (mOnDelete != deletion) throw xLinkError(err::kStoredDeletionRuleMismatch, Description());
    }
    if (const smart_ptr<I_TableEx> owner = get_TableEx()) owner->AddLink(this);
    if (mDatabase) mDatabase->RegisterLink(this);
    if (stored) ReplaceTarget(stored);
    mOnDelete = deletion;
}

}  // namespace kor
