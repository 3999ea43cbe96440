#include "database/object/database_imp.h"

#include <string>

#include "database/copy/structure_copy.h"
#include "database/object/database_kinds.h"
#include "database/object/stored_date_texts.h"
#include "fields/fixed_binary_field.h"
#include "fields/string_fields.h"
#include "fields/varbinary_field.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "index/styles/index_style.h"
#include "kor/exceptions.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/io/location.h"
#include "kshared/registry/database_manager.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

template <class T>
smart_ptr<T> ItemAt(const ArrayOfSmartPtrs<T>& list, u32 position) {
    if (position == 0 || position > list.get_Count()) return nullptr;
    return list.get_Item(position);
}

template <class T, class ID>
smart_ptr<T> ItemWithID(const ArrayOfSmartPtrs<T>& list, ID id) {
    for (const auto& item : list)
        if (item && item->get_ID() == id) return item;
    return nullptr;
}

}  // namespace

smart_ptr<I_Database> CreateDatabase(EStorageType type) {
    smart_ptr<Database> database = make_counted<Database>(type);
    database->MakeSchema();
    return database;
}

Database_imp::Database_imp(EStorageType type, CreateTriggerFunc triggerFactory)
    : Localizable_Imp(DefaultLocale::kOwn, ChildList::kWith),
      I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase),
      mTriggerFactory(triggerFactory) {
    GetCurrentDateTimeFormat(mDateFormat);
    mStorage = make_counted<DbStorage>(this, type);
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
}

void Database_imp::PutAway() noexcept {
    // Nothing finds a database in the registry once it starts going.
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
    try {
        if (get_IsOpen()) {
            Close();
        } else {
            ClearChildren();
            ForgetDynamicLinks();
            ForgetClosedIndexes();
            ForgetDynamicTables();
        }
    } catch (const xException&) {
        // A destructor cannot report; a host that cares about the files closes first.
    }
}

Database_imp::~Database_imp() {
    PutAway();
    mIndexStyles.MakeEmpty();
    mLinks.MakeEmpty();
    mIndexes.MakeEmpty();
    mViews.MakeEmpty();
    mProcedures.MakeEmpty();
    mTriggers.MakeEmpty();
    // Tables that someone still holds must not reach a database that is gone.
    for (auto* list : {&mTables, &mDerivedTables})
        for (const auto& table : *list)
            if (auto ex = query_interface<I_TableEx>(table)) ex->DetachFromDatabase();
    mTables.MakeEmpty();
    mDerivedTables.MakeEmpty();
    mStorage->DetachFromDatabase();
}

// ---- identity and sizes

const String& Database_imp::get_Name() const {
    static const String kNoName;
    auto disk = query_interface<I_Disk_Location>(mStorage->get_Location());
    if (!disk) return kNoName;
    mNameText = disk->get_Name();
    return mNameText;
}

u64 Database_imp::get_Size() const {
    const smart_ptr<I_Schema> schema = get_Schema();
    return mStorage->get_Size() + (schema ? schema->get_Size() : 0);
}

bool Database_imp::get_IsByteSwapped() const {
    const smart_ptr<I_Volume> description = mStorage->get_DescriptionVolume();
    if (description && description->get_IsOpen()) return description->get_NeedSwap();
    return mStorage->get_IsByteSwapped();
}

namespace {

// The most room a text or binary value may ask for: that of the longest value of any field of
// its kind. A larger number is an address, not a room.
std::uintptr_t LargestRoom(VALUE_TYPE type) {
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            return KString::kLargestMaxLength;
        case kTypeFixedBinary:
        case kTypeVarBinary:
            return KFixedBinary::kLargestMaxLength;
        default:
            return UINTPTR_MAX;
    }
}

}  // namespace

// A text or binary value made without its room in `context` gets the room of the longest value
// that a VarChar or VarBinary field holds, so that a host's search value keeps what it is given.
smart_ptr<I_Value> Database_imp::CreateValue(VALUE_TYPE type, u16 flags, void* context) {
    std::uintptr_t room = reinterpret_cast<std::uintptr_t>(context);
    if (room > LargestRoom(type)) {
        const std::string text = "CreateValue: a room of " + std::to_string(room) +
                                 " for a text or binary value; the context holds the room itself, at most " +
                                 std::to_string(LargestRoom(type)) + ", not its address";
        throw xInternalError(err::kNullArgument, String(text.c_str()));
    }
    if (room == 0 && (type == kTypeString || type == kTypeVarChar)) room = KVarChar::kMaxChars;
    if (room == 0 && (type == kTypeFixedBinary || type == kTypeVarBinary)) room = KVarBinary::kMaxLength;
    smart_ptr<I_Value> value = internal::CreateValue(type, flags, room);
    if (!value) {
        const std::string text = "A value of type " + std::to_string(type) + "; the types are those of VALUE_TYPE";
        throw xFeatureError(err::kFeatureNotSupported, String(text.c_str()));
    }
    return value;
}

// ---- date and time settings

void Database_imp::WriteDateProperty(SchemaKind kind, i32 value) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (get_IsOpen() && schema) schema->put_LongProperty(this, kind, value);
}

void Database_imp::put_DateFormat(EDateFormat format) {
    CheckDateFormat(format);
    DTFormat next = mDateFormat;
    next.mDateFormat = format;
    RequireStoredTextsReadAlike(*this, next);
    mDateFormat.mDateFormat = format;
    WriteDateProperty(database_kind::kDateFormat, static_cast<i32>(format));
}

void Database_imp::put_DateSep(UChar separator) {
    CheckDateTimeSeparator(separator, EDateTimePart::kDate);
    DTFormat next = mDateFormat;
    next.mDateSep = separator;
    RequireStoredTextsReadAlike(*this, next);
    mDateFormat.mDateSep = separator;
    WriteDateProperty(database_kind::kDateSep, separator);
}

void Database_imp::put_TimeSep(UChar separator) {
    CheckDateTimeSeparator(separator, EDateTimePart::kTime);
    DTFormat next = mDateFormat;
    next.mTimeSep = separator;
    RequireStoredTextsReadAlike(*this, next);
    mDateFormat.mTimeSep = separator;
    WriteDateProperty(database_kind::kTimeSep, separator);
}

void Database_imp::put_DateBound(u16 bound) {
    DTFormat next = mDateFormat;
    next.mCenturyBound = bound;
    RequireStoredTextsReadAlike(*this, next);
    mDateFormat.mCenturyBound = bound;
    WriteDateProperty(database_kind::kDateBound, bound);
}

// ---- counts and positions

u32 Database_imp::get_SystemTableCount() const {
    const smart_ptr<I_Schema> schema = get_Schema();
    return schema ? schema->get_SystemTableCount() : 0;
}

u32 Database_imp::get_TableCount() const {
    const u32 system = get_SystemTableCount();
    return mTables.get_Count() > system ? mTables.get_Count() - system : 0;
}

u32 Database_imp::UserTablePosition(u32 position) const {
    // Counted in 64 bits: a position near the top of the range does not wrap onto a system table.
    const u64 at = u64(position) + get_SystemTableCount();
    return position != 0 && at <= mTables.get_Count() ? u32(at) : 0;
}

smart_ptr<I_Table> Database_imp::get_TableAt(u32 position) const {
    LoadPendingTables();
    const u32 at = UserTablePosition(position);
    return at ? mTables.get_Item(at) : nullptr;
}

smart_ptr<I_TableEx> Database_imp::get_UserTableAt(u32 position) const {
    return query_interface<I_TableEx>(get_TableAt(position));
}

smart_ptr<I_TableEx> Database_imp::get_UserTableAsItStands(u32 position) const {
    const u32 at = UserTablePosition(position);
    return at ? query_interface<I_TableEx>(mTables.get_Item(at)) : nullptr;
}

u32 Database_imp::get_LinkCount() const {
    const smart_ptr<I_Schema> schema = get_Schema();
    const u32 system = schema ? schema->get_SystemLinkCount() : 0;
    return mLinks.get_Count() > system ? mLinks.get_Count() - system : 0;
}

// ---- lookups

// The schema's own tables are the engine's to write: a host reaches none of them, by name or by
// ID, as none by position. The engine's own lookup, `FindTable`, finds them by name.
smart_ptr<I_Table> Database_imp::get_Table(const String& name) const {
    smart_ptr<I_Table> table = FindTable(name);
    const u32 at = table ? mTables.FindIndex(table.get()) : 0;
    return at != 0 && at <= get_SystemTableCount() ? nullptr : table;
}

smart_ptr<I_TableEx> Database_imp::FindTable(const String& name) const {
    LoadPendingTables();
    return query_interface<I_TableEx>(smart_ptr<I_Table>(static_cast<I_Table*>(mTableNames.Find(name))));
}

smart_ptr<I_Table> Database_imp::get_TableByID(i32 id) const {
    LoadPendingTables();
    for (u32 at = get_SystemTableCount() + 1, n = mTables.get_Count(); at <= n; ++at)
        if (const smart_ptr<I_Table>& table = mTables.get_Item(at); table && table->get_ID() == id) return table;
    return ItemWithID(mDerivedTables, id);
}

// Links rename themselves without telling the database, so the list is the truth for names.
smart_ptr<I_Link> Database_imp::get_Link(const String& name) const {
    for (const auto& link : mLinks)
        if (link && link->get_Name().caseCompare(name) == 0) return link;
    return nullptr;
}

smart_ptr<I_Link> Database_imp::get_LinkAt(u32 position) const { return ItemAt(mLinks, position); }

smart_ptr<I_Link> Database_imp::get_LinkByID(i32 id) const {
    for (const auto& link : mLinks)
        if (link && static_cast<i32>(link->get_LinkID()) == id) return link;
    return nullptr;
}

smart_ptr<I_View> Database_imp::get_View(const String& name) const {
    return smart_ptr<I_View>(static_cast<I_View*>(mViewNames.Find(name)));
}
smart_ptr<I_View> Database_imp::get_ViewAt(u32 position) const { return ItemAt(mViews, position); }
smart_ptr<I_View> Database_imp::get_ViewByID(u32 id) const { return ItemWithID(mViews, id); }

smart_ptr<I_Trigger> Database_imp::get_Trigger(const String& name) const {
    return smart_ptr<I_Trigger>(static_cast<I_Trigger*>(mTriggerNames.Find(name)));
}
smart_ptr<I_Trigger> Database_imp::get_TriggerAt(u32 position) const { return ItemAt(mTriggers, position); }
smart_ptr<I_Trigger> Database_imp::get_TriggerByID(i32 id) const { return ItemWithID(mTriggers, id); }

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(const String& name) const {
    return smart_ptr<I_StoredProcedure>(static_cast<I_StoredProcedure*>(mProcedureNames.Find(name)));
}
smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedureAt(u32 position) const {
    return ItemAt(mProcedures, position);
}
smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedureByID(u32 id) const { return ItemWithID(mProcedures, id); }

// ---- ID counters

i32 Database_imp::NextTableID(bool temporary) { return temporary ? mTempTableID-- : mTableID++; }

i32 Database_imp::NextLinkID(bool temporary) { return temporary ? mTempLinkID-- : mLinkID++; }

u32 Database_imp::NextIndexStyleID(bool temporary) { return temporary ? 0 : mIndexStyleID++; }

// ---- forgetting what the last open made

void Database_imp::DropDynamicObjects() {
    ClearChildren();
    ForgetDynamicLinks();
    ForgetClosedIndexes();
    ForgetDynamicTables();
}

void Database_imp::ForgetDynamicLinks() {
    for (u32 i = 1; i <= mLinks.get_Count();) {
        auto storable = query_interface<I_SchemaStorable>(mLinks.get_Item(i));
        if (storable && storable->get_IsStatic()) {
            ++i;
            continue;
        }
        mLinks.RemoveItemByIndex(i);
    }
}

// An index whose storage has closed is reached by nothing but this registry; the field that
// owns it registers it again when its storage opens.
void Database_imp::ForgetClosedIndexes() {
    for (u32 i = 1; i <= mIndexes.get_Count();) {
        const auto& index = mIndexes.get_Item(i);
        if (index && index->get_IsOpen()) {
            ++i;
            continue;
        }
        mIndexes.RemoveItemByIndex(i);
    }
}

void Database_imp::RemoveTableObject(const smart_ptr<I_TableEx>& table) {
    mTableNames.Remove(table->get_Name(), static_cast<I_Table*>(table.get()));
    const smart_ptr<I_Table> plain(table.get());
    if (!mTables.RemoveItem(plain)) mDerivedTables.RemoveItem(plain);
    if (auto encryptable = query_interface<I_Encryptable>(table)) Encryptable_Imp::RemoveChild(encryptable.get());
    table->DetachFromDatabase();
}

// Tables whose contents were never read go as they are: nothing of theirs is written.
void Database_imp::ForgetDynamicTables() {
    for (u32 i = 1; i <= get_TableCount();) {
        smart_ptr<I_TableEx> table = get_UserTableAsItStands(i);
        if (table && table->get_IsStatic()) {
            ++i;
            continue;
        }
        if (table) {
            RemoveTableObject(table);
        } else {
            mTables.RemoveItemByIndex(UserTablePosition(i));
        }
    }
    // Only tables made from their rows wait for their contents, and those have gone.
    mTablesPending = false;
    ForgetDerivedTables();
}

// A derived table lives only as long as the result it presents.
void Database_imp::ForgetDerivedTables() {
    while (!mDerivedTables.get_IsEmpty()) {
        smart_ptr<I_TableEx> table = query_interface<I_TableEx>(mDerivedTables.get_Item(mDerivedTables.get_Count()));
        if (table) {
            RemoveTableObject(table);
        } else {
            mDerivedTables.RemoveItemByIndex(mDerivedTables.get_Count());
        }
    }
}

// ---- index registry

u32 Database_imp::get_IndexCount() const {
    const smart_ptr<I_Schema> schema = get_Schema();
    const u32 system = schema ? schema->get_SystemIndexCount() : 0;
    return mIndexes.get_Count() > system ? mIndexes.get_Count() - system : 0;
}

smart_ptr<I_Index> Database_imp::get_Index(const String& name) const {
    for (const auto& index : mIndexes)
        if (index && index->get_Name() == name) return index;
    return nullptr;
}

smart_ptr<I_Index> Database_imp::get_IndexAt(u32 position) const { return ItemAt(mIndexes, position); }

void Database_imp::UnregisterIndex(const smart_ptr<I_Index>& index) {
    const u32 at = mIndexes.FindIndex(index.get());
    if (at) mIndexes.RemoveItemByIndex(at);
}

// ---- copies of the structure

smart_ptr<I_Database> Database_imp::CreateCloneTarget() const {
    smart_ptr<Database> database = make_counted<Database>(kStorageDisk, mTriggerFactory);
    database->MakeSchema();
    return database;
}

void Database_imp::put_Location(const smart_ptr<I_Location>& location) {
    if (!location) throw xInternalError(err::kNullArgument, "put_Location, no location: the database keeps its place");
    mStorage->put_Location(location);
}

// A copy without a place to go is refused: it would report a copy that was never made.
void Database_imp::CopyToLocation(const smart_ptr<I_Location>& location, bool withRecords) {
    if (!location) throw xInternalError(err::kNullArgument, "CopyToLocation, no location");
    CloneIntoLocation(smart_ptr<I_Database>(this), CreateCloneTarget(), location, withRecords);
}

void Database_imp::CopyToDatabase(const smart_ptr<I_Database>& target, bool withRecords) {
    if (!query_interface<I_DatabaseEx>(target))
        throw xInternalError(err::kNullArgument, "CopyToDatabase, no database of this engine to copy into");
    CloneIntoDatabase(smart_ptr<I_Database>(this), target, withRecords);
}

SchemaKind Database_imp::ItemKindFromCode(EncryptionProperty code) const {
    switch (code) {
        case kIsEncryptedProperty:
            return schema_kind::kDatabaseIsEncrypted;
        case kEncryptedExampleProperty:
            return schema_kind::kDatabaseEncryptedExample;
    }
    throw xInternalError(err::kInvalidParameter, "Invalid enum value specified in Database_imp::ItemKindFromCode()");
}

}  // namespace kor
