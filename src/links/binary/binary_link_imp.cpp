/*
 * Implements what all binary links share: binding two tables, making the files and indexes for the
 * pairs, opening and closing them, and routing deletions to the right side. The stores themselves
 * belong to the derived kind and are reached through get_LeftStore and get_RightStore, which may
 * give null, so the loops over both test for it. Open calls CreateLinkStorage when neither store
 * is there, and ThrowOut ends by releasing both. The owner, kept in mOwner, is written to the
 * schema as a table ID and read back by LoadProperties.
 */
#include "links/binary/binary_link_imp.h"

#include "frame/error_codes.h"
#include "index/index_kinds.h"
#include "kor/database.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kshared/io/file_ram.h"
#include "kshared/values/value_factory.h"
#include "links/conversion/link_conversion.h"
#include "storage/volume/volume.h"

namespace kor {

namespace {

// A null table and a table without the I_TableEx interface end in the same error, because
// dynamic_cast of a null pointer gives null. The result is a borrowed pointer that adds no
// reference.
I_TableEx* TableExOf(const smart_ptr<I_Table>& table) {
    auto* found = dynamic_cast<I_TableEx*>(table.get());
    if (!found) throw xConstraintError(err::kConstraintPropertyMissing, "LeftTable and(or) RightTable");
    return found;
}

void CheckTable(const smart_ptr<I_Table>& table, const char* operation) {
    if (!table) throw xInternalError(err::kNullArgument, operation);
}

// The names are the same for every link. Stores in a volume are told apart by the link ID and part
// in their file key, not by these names.
constexpr const char* kLeftIndexName = "binary_link_left_0";
constexpr const char* kRightIndexName = "binary_link_right_0";

}  // namespace

// The left table is the owner until put_LinkOwner or LoadProperties sets another. mOwner is
// initialised from mLeft, so mLeft must stay declared before it in the class.
Binary_Link_Imp::Binary_Link_Imp(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                 const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                                 ELinkCardinality leftType, ELinkCardinality rightType, EOnDeletion onDelete,
                                 EStorageType storageType, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, kOnUpdateSetNull, temporary),
      mLeft(TableExOf(left)),
      mRight(TableExOf(right)),
      mLeftType(leftType),
      mRightType(rightType),
      mOwner(mLeft),
      mStorageType(storageType) {
    // A link that touches a temporary table lives and goes with it.
    if (!mTemporary) mTemporary = mLeft->get_IsTemporary() || mRight->get_IsTemporary();
    // The base class received the rule unchecked. It is set again here because the many-to-many
    // test reads mLeftType and mRightType, which have their values only by now.
    put_OnDelete(onDelete);
    get_SchemaPart().SetOwnStatic(mLeft->get_IsStatic() && mRight->get_IsStatic());
}

// The test comes before the base call, so a refused CASCADE leaves the earlier rule in force.
void Binary_Link_Imp::put_OnDelete(EOnDeletion rule) {
    if (rule == kOnDeletionCascade && get_IsManyToMany())
        throw xInternalError(err::kNullArgument, "Binary_Link::put_OnDelete");
    Link_Imp::put_OnDelete(rule);
}

smart_ptr<I_Table> Binary_Link_Imp::get_Table(ELinkSide side) const {
    if (side == kLeftSide) return smart_ptr<I_Table>(AsTable(mLeft));
    if (side == kRightSide) return smart_ptr<I_Table>(AsTable(mRight));
    return nullptr;
}

smart_ptr<I_Table> Binary_Link_Imp::get_LinkOwner() const { return smart_ptr<I_Table>(AsTable(mOwner)); }

// In a link of a table to itself the first match wins, which makes no difference as mLeft and
// mRight are then equal. A table outside the link throws before mOwner or the schema is touched.
void Binary_Link_Imp::put_LinkOwner(const smart_ptr<I_Table>& owner) {
    if (!owner)
        mOwner = nullptr;
    else if (IsLeft(owner))
        mOwner = mLeft;
    else if (IsRight(owner))
        mOwner = mRight;
    else
        throw xLinkError(err::kLinkOwnerMismatch, owner->get_Name(), mName);
    // 0 stands for no owner, and LoadProperties reads it back that way.
    WriteNumber(schema_kind::kLinkOwner, mOwner ? u32(mOwner->get_ID()) : 0);
}

[[noreturn]] void Binary_Link_Imp::ThrowNotInLink(const smart_ptr<I_Table>& table) const {
    throw xLinkError(err::kTableNotInLink, table ? table->get_Name() : String(), mName);
}

// ---- stores

smart_ptr<I_Volume> Binary_Link_Imp::GetStorageVolume(const I_DatabaseStorage& storage) const {
    return storage.get_Volume(mTemporary ? kVolumeExtra : kVolumeData, false);
}

// The link's own storage type wins, and only kStorageDefault asks the database. RAM needs no
// volume and so works without a database; any other type without a storage or volume gives null.
// For link 12 the left index has the key (12, kFileBinaryLink, 0) and the right RecID file (12,
// kFileBinaryLink, 3), so a changed ID or part number would lose the stored pairs.
smart_ptr<I_File> Binary_Link_Imp::MakeStorageFile(EPart part) const {
    EStorageType type = mStorageType;
    smart_ptr<I_DatabaseStorage> storage = mDatabase ? mDatabase->get_Storage() : nullptr;
    if (type == kStorageDefault && storage) type = storage->get_StorageType();
    if (type == kStorageRAM) return smart_ptr<I_File>(new File_RAM());
    const smart_ptr<I_Volume> volume = storage ? GetStorageVolume(*storage) : nullptr;
    if (!volume) return nullptr;
    return volume->CreateEmbeddedFile(EmbeddedFileKey(i32(mID), kFileBinaryLink, part));
}

smart_ptr<I_File> Binary_Link_Imp::MakeSideFile(EPart part) const {
    smart_ptr<I_File> file = MakeStorageFile(part);
    if (!file) throw xInsufficientError(err::kStorageFileNotMade);
    return file;
}

// The keys are the RecIDs of the index's own side. With one left record to many right ones, left
// record 5 may have partners 9 and 10, so key 5 occurs twice and the left index cannot be unique.
smart_ptr<I_Index> Binary_Link_Imp::MakeSideIndex(EPart part) const {
    const bool left = part == kLeftIndexPart;
    const ELinkCardinality otherType = left ? mRightType : mLeftType;
    const EIndexKind kind = otherType == kOneRecord ? EIndexKind::kUnique : EIndexKind::kNotUnique;
    const smart_ptr<I_File> file = MakeSideFile(part);
    const smart_ptr<I_Value> key = internal::CreateValue(kTypeULong);
    return CreateIndex(kind, *key, file.get(), String(left ? kLeftIndexName : kRightIndexName));
}

void Binary_Link_Imp::RegisterWithTables() {
    // A link that nobody holds yet must not go when a table lets go of a passing reference.
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    mLeft->AddLink(self);
    mRight->AddLink(self);
}

// A store already open is skipped, so a repeated call changes nothing. A new link finds no file
// and creates it, while a link loaded from the schema finds its file under the same key and opens
// it.
void Binary_Link_Imp::Open() {
    if (!get_LeftStore() && !get_RightStore()) CreateLinkStorage();
    for (I_Storage* store : {get_LeftStore(), get_RightStore()}) {
        if (!store || store->get_IsOpen()) continue;
        if (store->get_Exists())
            store->Open();
        else
            store->Create();
    }
}

// The store objects stay, so a later Open reopens them without going through CreateLinkStorage.
void Binary_Link_Imp::Close() {
    for (I_Storage* store : {get_LeftStore(), get_RightStore()})
        if (store && store->get_IsOpen()) store->Close();
}

void Binary_Link_Imp::Flush() {
    for (I_Storage* store : {get_LeftStore(), get_RightStore()})
        if (store && store->get_IsOpen()) store->Flush();
}

void Binary_Link_Imp::ThrowOut() {
    for (I_Storage* store : {get_LeftStore(), get_RightStore()}) {
        if (!store) continue;
        if (store->get_IsOpen()) store->Close();
        store->ThrowOut();
    }
    ReleaseStores();
}

u64 Binary_Link_Imp::get_StorageSize() const {
    u64 size = 0;
    for (I_Storage* store : {get_LeftStore(), get_RightStore()})
        if (store) size += store->get_Size();
    return size;
}

void Binary_Link_Imp::FlushWithTables(bool withTables) {
    if (withTables) {
        for (I_TableEx* table : {mLeft, mRight})
            if (table)
                if (smart_ptr<I_TableStorage> storage = table->get_Storage()) storage->Flush();
    }
    Flush();
}

// ---- rules

void Binary_Link_Imp::DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool) {
    if (!table) throw xInternalError(err::kNullArgument, "inTable == NULL");
    // A table linked to itself matches the left test first, so the left handler must deal with the
    // record's pairs on both sides.
    if (IsLeft(table))
        OnLeftRecordDeleted(rec);
    else if (IsRight(table))
        OnRightRecordDeleted(rec);
    else
        ThrowNotInLink(table);
}

// Pairs hold RecIDs and no field values, so a changed record keeps its partners and there is
// nothing to adjust. For the same reason IsUpdateAllowedFor agrees to every update.
void Binary_Link_Imp::UpdateLinkedRecords(RecID, const smart_ptr<I_Table>& table, bool) {
    CheckTable(table, "Binary_Link::UpdateLinkedRecords");
}

bool Binary_Link_Imp::IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID, bool) {
    CheckTable(table, "Binary_Link::IsUpdateAllowedFor");
    return true;
}

bool Binary_Link_Imp::IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) {
    CheckTable(table, "Binary_Link::IsDeletionAllowedFor");
    // Both sides are the same table here, so only `fromRight` can tell which role the record
    // plays. In other links the table decides and `fromRight` is ignored. A table outside the link
    // is allowed its deletion, whereas DeleteLinkedRecords throws for it.
    if (get_IsSelfLink()) {
        if (!IsLeft(table)) return true;
        return fromRight ? IsRightDeletionAllowed(rec) : IsLeftDeletionAllowed(rec);
    }
    if (IsLeft(table)) return IsLeftDeletionAllowed(rec);
    if (IsRight(table)) return IsRightDeletionAllowed(rec);
    return true;
}

// ---- schema

void Binary_Link_Imp::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema();
    // A temporary link leaves no trace in the schema, not even the base class's properties.
    if (!schema || mTemporary) return;
    Link_Imp::StoreProperties();
    I_SchemaStorable* item = &get_SchemaPart();
    schema->put_LongProperty(item, schema_kind::kLinkLeftTable, mLeft->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightTable, mRight->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkLeftType, mLeftType);
    schema->put_LongProperty(item, schema_kind::kLinkRightType, mRightType);
    schema->put_LongProperty(item, schema_kind::kLinkStorageType, i32(mStorageType));
    schema->put_LongProperty(item, schema_kind::kLinkOwner, mOwner ? mOwner->get_ID() : 0);
}

void Binary_Link_Imp::LoadProperties() {
    Link_Imp::LoadProperties();
    if (const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema()) {
        const i32 ownerID = schema->get_LongProperty(&get_SchemaPart(), schema_kind::kLinkOwner, nullptr);
        smart_ptr<I_Table> owner = ownerID != 0 && mDatabase ? mDatabase->get_TableByID(ownerID) : nullptr;
        // The stored owner replaces the one set by the constructor. ID 0, a missing database or a
        // table that is not found all leave it null. The pointer is borrowed, as `owner` drops its
        // reference at the end of the block.
        mOwner = dynamic_cast<I_TableEx*>(owner.get());
        if (get_StorableFlag()) VerifyStoredLink();
    }
    Open();
}

// ---- conversions

void Binary_Link_Imp::ConvertFromLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) {
    const smart_ptr<I_Link> self(this);
    // The check runs before any pair is added, so links that it refuses leave this one as it was.
    CheckLinksConcat(a, b, self);
    ConcatLinks(a, b, self);
}

void Binary_Link_Imp::ConvertFromLink(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link> self(this);
    CheckLinkConversion(link, self);
    ConvertBinaryLink(link, self);
}

}  // namespace kor
