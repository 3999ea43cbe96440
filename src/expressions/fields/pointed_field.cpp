/*
 * Reads a field through a link: each getter turns the source record into its one target record
 * with ResolveTargetRecord and then asks the target leaf for the value there. The NULL flag starts
 * set and is taken from the leaf only after a target was read. Locking works on whole sets
 * instead, mapping the source records to their targets before calling the target table.
 * ResolvePointed finds the link behind a field and hands it to MakePointedNode, which builds the
 * node.
 */
#include "expressions/fields/pointed_field.h"

#include "expressions/fields/typed_field_nodes.h"
#include "frame/error_codes.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

ENode_Pointed_Field::ENode_Pointed_Field(smart_ptr<ENode_Field> targetField, smart_ptr<I_Table> targetTable,
                                         smart_ptr<I_Table> sourceTable, smart_ptr<I_Link> link)
    : ENode(kNodeField),
      mTargetField(std::move(targetField)),
      mTargetTable(targetTable.get()),
      mSourceTable(sourceTable.get()),
      mLink(std::move(link)) {
    mDataType = mTargetField->get_DataType();
    // The text of each target record is measured for that record.
    mLengthState = kLengthUnbounded;
}

void ENode_Pointed_Field::PositionOnRow(std::span<const RecID> rows) {
    mOnRow = true;
    // Join indexes count from 1: with rows {7, 12}, index 2 takes record 12, while index 0 or 3
    // takes 0, which later reads as NULL.
    mRowRecID = mJoinIndex >= 1 && mJoinIndex <= rows.size() ? rows[mJoinIndex - 1] : 0;
}

void ENode_Pointed_Field::ComputeLengthState() { mLengthState = kLengthUnbounded; }

RecID ENode_Pointed_Field::ResolveTargetRecord(RecID recID) {
    // Set first, so that each early return below, and the throw, leaves the node NULL; a getter
    // that reaches a target overwrites it.
    mIsNull = true;
    // Once the node is on a row, a row record of 0 stays 0 and reads NULL; the source table's
    // current record is not used in its place.
    if (recID == 0) recID = mOnRow ? mRowRecID : mSourceTable->get_RecID();
    if (recID == 0) return 0;
    // The source table is the link's second side: for a link of a table to itself, follow it
    // from right to left.
    const smart_ptr<ArraySet> targets =
        mLink->FindLinked(recID, smart_ptr<I_Table>(mSourceTable), smart_ptr<I_Table>(mTargetTable), true);
    if (!targets || targets->get_Count() == 0) return 0;
    if (targets->get_Count() > 1) throw xFieldError(err::kSeveralLinkedRecords, String("->"));
    // The set counts its elements from 1, and the checks above leave exactly one.
    return (*targets)[1];
}

i32 ENode_Pointed_Field::get_Long(RecID recID) {
    const RecID target = ResolveTargetRecord(recID);
    if (target == 0) return 0;
    const i32 value = mTargetField->get_Long(target);
    // The leaf's flag describes its latest read, so it is copied after the getter has run.
    mIsNull = mTargetField->IsNull();
    return value;
}

i64 ENode_Pointed_Field::get_LLong(RecID recID) {
    const RecID target = ResolveTargetRecord(recID);
    if (target == 0) return 0;
    const i64 value = mTargetField->get_LLong(target);
    mIsNull = mTargetField->IsNull();
    return value;
}

double ENode_Pointed_Field::get_Double(RecID recID) {
    const RecID target = ResolveTargetRecord(recID);
    if (target == 0) return 0.0;
    const double value = mTargetField->get_Double(target);
    mIsNull = mTargetField->IsNull();
    return value;
}

std::optional<String> ENode_Pointed_Field::get_String(RecID recID, i32 limit) {
    const RecID target = ResolveTargetRecord(recID);
    if (target == 0) return std::nullopt;
    std::optional<String> value = mTargetField->get_String(target, limit);
    // Here the missing text itself tells NULL, so an empty string that is present stays not NULL.
    mIsNull = !value;
    return value;
}

UChar* ENode_Pointed_Field::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const RecID target = ResolveTargetRecord(recID);
    // With no target the buffer still goes through CopyTextToBuffer, as an empty text, so the
    // caller gets an end pointer in this case too.
    if (target == 0) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    UChar* end = mTargetField->CopyString(target, buffer, capacity);
    mIsNull = mTargetField->IsNull();
    return end;
}

u32 ENode_Pointed_Field::ComputeMaxLength(RecID recID) {
    const RecID target = ResolveTargetRecord(recID);
    return target == 0 ? 0 : mTargetField->get_MaxLength(target);
}

I_Collator* ENode_Pointed_Field::get_Collator() {
    if (mCollator == nullptr) mCollator = mTargetField->get_Collator();
    return mCollator;
}

smart_ptr<Set> ENode_Pointed_Field::TargetsOf(const smart_ptr<Set>& records) {
    smart_ptr<Set> targets(
        mLink->FindLinkedForSet(records, smart_ptr<I_Table>(mSourceTable), smart_ptr<I_Table>(mTargetTable), true));
    // An empty set becomes null, so callers have a single case to test for no targets.
    if (!targets || targets->get_IsEmpty()) return nullptr;
    return targets;
}

LockResult ENode_Pointed_Field::LockLinkedRecords(smart_ptr<Set> records, LockMode mode, u16 owner) {
    const smart_ptr<Set> targets = TargetsOf(records);
    // Source records that point nowhere need no lock, so the target table is not called.
    if (!targets) return std::nullopt;
    return mTargetTable->LockRecords(targets, mode, owner, true);
}

bool ENode_Pointed_Field::UnlockLinkedRecords(smart_ptr<Set> records, u16 owner) {
    const smart_ptr<Set> targets = TargetsOf(records);
    if (!targets) return true;
    return mTargetTable->UnlockRecords(targets, owner, true);
}

smart_ptr<ENode_Pointed_Field> MakePointedNode(const smart_ptr<I_Link>& link, const std::string& b,
                                               ETriggerAlias alias) {
    // The left side holds the field to be read and the right side the records that point;
    // FindLinked is given the tables in the matching roles.
    const smart_ptr<I_Table> target = link->get_Table(kLeftSide);
    const smart_ptr<I_Table> source = link->get_Table(kRightSide);
    const String name = StringFromUTF8(b);
    const smart_ptr<I_Field> field = target ? target->get_Field(name) : nullptr;
    if (!field) throw xFieldError(err::kFieldNotFound, name);
    return make_counted<ENode_Pointed_Field>(MakeTypedFieldNode(field, alias), target, source, link);
}

bool ENode_Pointed_Field::RefersToField(smart_ptr<I_Field> field) {
    if (!field) return false;
    if (mTargetField->RefersToField(field)) return true;
    // A link that is itself a field is the pointer, so this comparison is final; otherwise each
    // pointer field of a link on values is compared. Fields match by identity, not by name.
    if (const smart_ptr<I_Field> pointer = query_interface<I_Field>(mLink.get())) return pointer.get() == field.get();
    if (const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(mLink.get()))
        for (u16 i = 1, n = values->get_FieldCount(); i <= n; ++i)
            if (values->get_PtrField(i).get() == field.get()) return true;
    return false;
}

smart_ptr<ENode_Pointed_Field> ResolvePointed(const smart_ptr<I_Field>& a, const std::string& b, ETriggerAlias alias) {
    smart_ptr<I_Link> link;
    if (a->get_Type() == kTypeObjectPtr) {
        link = query_interface<I_Link>(a);
    } else if (const smart_ptr<I_Table> table = a->get_Table()) {
        // Links are numbered from 1, and the walk ends at the first match, so the lowest-numbered
        // link wins when several start from this field.
        for (u16 i = 1; i <= table->get_LinkCount() && !link; ++i) {
            const smart_ptr<I_Link> candidate = table->get_Link(i);
            const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(candidate);
            // A link over two fields, say a and c, does not qualify, since a alone does not
            // determine its target.
            if (values && values->get_FieldCount() == 1 && values->get_PtrField(1).get() == a.get()) link = candidate;
        }
    }
    if (!link) throw xLinkError(err::kLinkNotFound, String("->"));
    return MakePointedNode(link, b, alias);
}

}  // namespace kor
