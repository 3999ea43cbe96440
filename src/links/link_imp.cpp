/*
 * Gives links their shared state and turns questions about two tables into one-sided searches.
 * `Link_Imp` holds name, rules and ID in memory and writes changes to the schema through its
 * embedded part; a temporary link stays in memory only. `Link2Ex_Imp` keeps no record pairs
 * itself: its searches ask `GetDirection` how the given tables lie in the link, then pass the
 * record to a method of the concrete kind. `fromRight` matters only for a link of a table to
 * itself. Tables the link does not join are no error: the answer is 0, null or an empty set.
 */
#include "links/link_imp.h"

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "frame/within_memory.h"
#include "index/index.h"
#include "kor/database.h"
#include "kor/exceptions.h"
#include "kor/field.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

String DecimalText(u32 value) {
    String text;
    text.addInt(static_cast<i32>(value));
    return text;
}

// A missing table gives an empty name, so a mismatch can still be reported when this link has no
// table on that side.
String NameOf(const smart_ptr<I_Table>& table) { return table ? table->get_Name() : String(); }

}  // namespace

// ---- LinkSchemaPart ----

LinkSchemaPart::LinkSchemaPart(Link_Imp& link) : I_SchemaStorable_Impl(nullptr, schema_kind::kLink), mLink(link) {}

// The part is a member of the link and cannot outlive it, so a reference to the part has to keep
// the whole link alive.
u32 LinkSchemaPart::AddRef() const noexcept { return mLink.AddRef(); }
u32 LinkSchemaPart::Release() const noexcept { return mLink.Release(); }
void* LinkSchemaPart::QueryInterface(InterfaceID iid) noexcept { return mLink.QueryInterface(iid); }
void LinkSchemaPart::StoreProperties() { mLink.StoreProperties(); }
void LinkSchemaPart::LoadProperties() { mLink.LoadProperties(); }
// The call is virtual, and its body in `Link_Imp` comes back through `SetOwnStatic`, which names
// the base method outright. Calling `put_IsStatic` from there instead would recurse without end.
void LinkSchemaPart::put_IsStatic(bool isStatic) { mLink.put_VerifyOnLoad(isStatic); }

// ---- Link_Imp ----

Link_Imp::Link_Imp(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, EOnDeletion onDelete,
                   EOnUpdate onUpdate, bool temporary)
    : mOnDelete(onDelete),
      mOnUpdate(onUpdate),
      mDatabase(database.get()),
      mTemporary(temporary),
      mName(name),
      mID(id),
      mSchemaPart(*this) {}

smart_ptr<I_DatabaseEx> Link_Imp::get_Database() const { return smart_ptr<I_DatabaseEx>(mDatabase); }

void* Link_Imp::QuerySchemaPart(InterfaceID iid) noexcept {
    // The cast comes before the conversion to `void*`, because the receiver casts the result back
    // to `I_SchemaStorable*` and needs the address of exactly that base.
    return iid == I_SchemaStorable::kIID ? static_cast<I_SchemaStorable*>(&mSchemaPart) : nullptr;
}

void Link_Imp::WriteNumber(SchemaKind kind, u32 value) {
    // When the part may not write now, the new value lives in memory only, until `StoreProperties`
    // writes the whole item.
    if (mTemporary || !mSchemaPart.get_CanWriteProperty()) return;
    mSchemaPart.get_Schema()->put_LongProperty(&mSchemaPart, kind, static_cast<i32>(value));
}

void Link_Imp::put_Name(const String& name) {
    // A change of letter case only is no change: the name keeps its first spelling.
    if (mName.caseCompare(name) == 0) return;
    // Checked before anything changes: if the check throws, the name in memory and the one in the
    // schema both remain the old one.
    if (mDatabase) CheckLinkNameIsUnique(*mDatabase, name);
    mName = name;
    if (!mTemporary && mSchemaPart.get_CanWriteProperty())
        mSchemaPart.get_Schema()->put_Property(&mSchemaPart, schema_kind::kLinkName, mName);
}

void Link_Imp::put_OnDelete(EOnDeletion rule) {
    mOnDelete = rule;
    WriteNumber(schema_kind::kLinkDeletionControl, rule);
}

void Link_Imp::put_OnUpdate(EOnUpdate rule) {
    mOnUpdate = rule;
    WriteNumber(schema_kind::kLinkUpdateControl, rule);
}

bool Link_Imp::Diagnose(I_OStream* stream, u32 verbosity) {
    if (get_LinkType() == kLinkObjectPtr) {
        // The link of an ObjectPtr field is the field: its check is the field's.
        if (auto* field = static_cast<I_FldObjectPtr*>(QueryInterface(I_FldObjectPtr::kIID)))
            return field->DiagnoseLink(stream, verbosity);
    }
    DiagnoseReporter section(stream, verbosity, 2, String("Link: ") + mName);
    section.put_Result(true);
    return true;
}

void Link_Imp::StoreProperties() {
    const smart_ptr<I_Schema> schema = mSchemaPart.get_Schema();
    if (!schema || mTemporary) return;
    I_SchemaStorable* item = &mSchemaPart;
    // Only what every link has is written here. The owner and table IDs that `VerifyStoredLink`
    // reads are not among it.
    schema->put_LongProperty(item, schema_kind::kLinkID, static_cast<i32>(get_LinkID()));
    schema->put_Property(item, schema_kind::kLinkName, mName);
    schema->put_LongProperty(item, schema_kind::kLinkType, static_cast<i32>(get_LinkType()));
    schema->put_LongProperty(item, schema_kind::kLinkDeletionControl, static_cast<i32>(mOnDelete));
    schema->put_LongProperty(item, schema_kind::kLinkUpdateControl, static_cast<i32>(mOnUpdate));
}

void Link_Imp::LoadProperties() {
    const smart_ptr<I_Schema> schema = mSchemaPart.get_Schema();
    if (!schema) return;
    I_SchemaStorable* item = &mSchemaPart;
    // The stored ID replaces the one given at construction even when the flag below is clear. Name
    // and rules are not read back here; they stay as constructed.
    mID = static_cast<u32>(schema->get_LongProperty(item, schema_kind::kLinkID, nullptr));
    if (!get_StorableFlag()) return;
    const u32 storedType = static_cast<u32>(schema->get_LongProperty(item, schema_kind::kLinkType, nullptr));
    // The number in the error is the type this link expects, not the one found in the schema.
    if (storedType != get_LinkType())
        throw xLinkError(err::kStoredLinkTypeMismatch, mName, DecimalText(get_LinkType()));
}

void Link_Imp::VerifyStoredLink() {
    const smart_ptr<I_Schema> schema = mSchemaPart.get_Schema();
    if (!schema) return;
    I_SchemaStorable* item = &mSchemaPart;
    const i32 ownerID = schema->get_LongProperty(item, schema_kind::kLinkOwner, nullptr);
    const i32 rightID = schema->get_LongProperty(item, schema_kind::kLinkRightTable, nullptr);
    const i32 leftID = schema->get_LongProperty(item, schema_kind::kLinkLeftTable, nullptr);
    const u32 deletion = static_cast<u32>(schema->get_LongProperty(item, schema_kind::kLinkDeletionControl, nullptr));
    const u32 update = static_cast<u32>(schema->get_LongProperty(item, schema_kind::kLinkUpdateControl, nullptr));

    // Table IDs are compared whole: tables that differ only above the low 16 bits differ.
    auto tableByID = [this](i32 id) { return mDatabase ? mDatabase->get_TableByID(id) : smart_ptr<I_Table>(); };
    const smart_ptr<I_Table> storedRight = tableByID(rightID);
    const smart_ptr<I_Table> storedLeft = tableByID(leftID);

    // An owner ID of 0 means that none was stored, so there is nothing to compare. The two tables
    // and both rules are compared in any case, and the first difference ends the check.
    if (ownerID != 0) {
        const smart_ptr<I_Table> owner = get_LinkOwner();
        if (!(tableByID(ownerID) == owner)) throw xLinkError(err::kLinkOwnerMismatch, NameOf(owner), mName);
    }
    const smart_ptr<I_Table> left = get_Table(kLeftSide);
    if (!(left == storedLeft)) throw xLinkError(err::kTableNotInLink, NameOf(left), mName);
    const smart_ptr<I_Table> right = get_Table(kRightSide);
    if (!(right == storedRight)) throw xLinkError(err::kTableNotInLink, NameOf(right), mName);
    if (deletion != mOnDelete) throw xLinkError(err::kStoredDeletionRuleMismatch, mName);
    if (update != mOnUpdate) throw xLinkError(err::kStoredUpdateRuleMismatch, mName);
}

// ---- Link2Ex_Imp ----

bool Link2Ex_Imp::IsBetween(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const {
    const smart_ptr<I_Table> left = get_Table(kLeftSide);
    const smart_ptr<I_Table> right = get_Table(kRightSide);
    return (left == a && right == b) || (left == b && right == a);
}

ELinkDirection Link2Ex_Imp::GetDirection(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b) const {
    const smart_ptr<I_Table> left = get_Table(kLeftSide);
    const smart_ptr<I_Table> right = get_Table(kRightSide);
    // On a link of a table to itself only the second table tells anything.
    if (left && left == right) return b == left ? kRecursive : kNotBetween;
    if (left == a && right == b) return kLeftToRight;
    if (left == b && right == a) return kRightToLeft;
    return kNotBetween;
}

smart_ptr<I_Table> Link2Ex_Imp::GetOtherTable(const smart_ptr<I_Table>& table) const {
    smart_ptr<I_Table> left = get_Table(kLeftSide);
    smart_ptr<I_Table> right = get_Table(kRightSide);
    // For a link of a table to itself this first test answers, and the other table is the same
    // table again.
    if (left == table) return right;
    if (right == table) return left;
    return nullptr;
}

namespace {

void CheckTables(const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second, const char* operation) {
    if (!first || !second) throw xInternalError(err::kNullArgument, operation);
}

}  // namespace

u32 Link2Ex_Imp::CountLinked(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                             bool fromRight) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> u32 {
        CheckTables(first, second, "Link2Ex_Imp::CountLinked");
        switch (GetDirection(first, second)) {
            case kLeftToRight:
                return CountLinkedFromLeft(rec);
            case kRightToLeft:
                return CountLinkedFromRight(rec);
            case kRecursive:
                // `fromRight` says on which side `rec` stands. If a table's link to itself holds
                // the pair (3, 7), record 3 with false counts 7, and record 7 with true counts 3.
                // `CountLinkedToRight` takes a left record, so it is the same count as
                // `CountLinkedFromLeft`.
                return fromRight ? CountLinkedFromRight(rec) : CountLinkedToRight(rec);
            case kNotBetween:
                break;
        }
        return 0;
    });
}

smart_ptr<ArraySet> Link2Ex_Imp::FindLinked(RecID rec, const smart_ptr<I_Table>& first,
                                            const smart_ptr<I_Table>& second, bool fromRight) {
    CheckTables(first, second, "Link2Ex_Imp::FindLinked");
    return WithinMemory(kSearchOutOfMemory, [&] { return LinkedOf(rec, first, second, fromRight); });
}

smart_ptr<ArraySet> Link2Ex_Imp::LinkedOf(RecID rec, const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                          bool fromRight) {
    // Neither the tables nor memory failures are handled here: callers run `CheckTables` first and
    // call this inside `WithinMemory`.
    switch (GetDirection(first, second)) {
        case kLeftToRight:
            return FindLinkedFromLeft(rec);
        case kRightToLeft:
            return FindLinkedFromRight(rec);
        case kRecursive:
            return fromRight ? FindLinkedToLeft(rec) : FindLinkedToRight(rec);
        case kNotBetween:
            break;
    }
    return nullptr;
}

smart_ptr<ArraySet> Link2Ex_Imp::FindExclusivelyLinked(RecID rec, const smart_ptr<I_Table>& first,
                                                       const smart_ptr<I_Table>& second, bool fromRight) {
    // No distinction is made at this level: the answer is the same set that `FindLinked` gives.
    return FindLinked(rec, first, second, fromRight);
}

smart_ptr<BitSet> Link2Ex_Imp::FindAllLinked(const smart_ptr<I_Table>& first, const smart_ptr<I_Table>& second,
                                             bool fromRight) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        CheckTables(first, second, "Link2Ex_Imp::FindAllLinked");
        switch (GetDirection(first, second)) {
            case kLeftToRight:
                return FindAllLinkedFromLeft();
            case kRightToLeft:
                return FindAllLinkedFromRight();
            case kRecursive:
                // These two can be overridden apart from the from-left and from-right searches, so
                // a kind may answer differently for a table linked to itself.
                return fromRight ? FindAllLinkedToLeft() : FindAllLinkedToRight();
            case kNotBetween:
                break;
        }
        return nullptr;
    });
}

smart_ptr<BitSet> Link2Ex_Imp::FindLinkedForSet(const smart_ptr<Set>& records, const smart_ptr<I_Table>& first,
                                                const smart_ptr<I_Table>& second, bool fromRight) {
    if (!records) return nullptr;
    CheckTables(first, second, "Link2Ex_Imp::FindLinkedForSet");
    return WithinMemory(kSearchOutOfMemory, [&] {
        // The result belongs to `second`, whose records the partners are. Tables the link does not
        // join therefore give this empty set, where `FindLinked` and `FindAllLinked` give null.
        smart_ptr<BitSet> result = second->MakeEmptySelection();
        const smart_ptr<SetIterator> it = records->get_Iterator();
        for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
            const smart_ptr<ArraySet> linked = LinkedOf(rec, first, second, fromRight);
            if (!linked) continue;
            const u32 count = linked->get_Count();
            // Items count from 1. Several records may share a partner: if 2 and 5 both lead to 9,
            // then 9 is appended twice, and the bit set still holds it once.
            for (u32 i = 1; i <= count; ++i) result->Append(linked->get_Item(i));
        }
        return result;
    });
}

void Link2Ex_Imp::ConvertFromLinkPair(const smart_ptr<I_Link>&, const smart_ptr<I_Link>&) {
    throw xFeatureError(err::kFeatureNotSupported, "Convert M::1, 1::M or 1::1 from link-pair");
}

smart_ptr<I_IndexIterator> Link2Ex_Imp::CreateIterator(const smart_ptr<I_Table>&) { return nullptr; }

}  // namespace kor
