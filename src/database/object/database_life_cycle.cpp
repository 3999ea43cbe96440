#include "database/object/database_imp.h"
#include "database/schema/schema_factory.h"
#include "database/schema/schema_on_sys_tables.h"
#include "database/schema/sys_item.h"
#include "database/views/sql_text_object.h"
#include "frame/error_codes.h"
#include "frame/version.h"
#include "kor/constraint.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/base/scratch_pool.h"

namespace kor {

namespace {

String VersionText(u16 version) {
    String text;
    text.setInt(version);
    return text;
}

}  // namespace

void Database_imp::MakeSchema() {
    if (get_Schema()) return;
    mTableID = 1;
    mTempTableID = -1;
    mViewID = 1;
    mTriggerID = 1;
    mProcedureID = 1;
    mIndexStyleID = 1;
    put_Schema(CreateSchemaOnSysTables(this));
}

void Database_imp::Create() {
    mStorage->Create();
    try {
        if (const smart_ptr<I_Schema> schema = get_Schema()) schema->Create();
        put_IsStatic(false);
        Save(false);
        CreateStorages();
        AdjustStorageEncoding();
        Flush();
    } catch (...) {
        // Half-made files would open later as a database that lacks what it describes.
        ThrowOutUnfinished();
        throw;
    }
}

void Database_imp::ThrowOutUnfinished() {
    ReleaseViewsTriggersAndProcedures();
    const smart_ptr<I_Schema> schema = get_Schema();
    try {
        if (schema && mStorage->get_StorageType() != kStorageRAM) schema->Close();
    } catch (const xException&) {
        // The storage lets go of what the schema could not write.
    }
    put_ItemRecID(0);
    mStorage->ThrowOutUnfinished();
    ForgetDerivedTables();
    put_IsStatic(true);
}

void Database_imp::ForEachUserTable(const std::function<void(const smart_ptr<I_TableEx>&)>& visit) const {
    for (u32 i = 1; i <= get_TableCount(); ++i)
        if (smart_ptr<I_TableEx> table = get_UserTableAt(i)) visit(table);
}

void Database_imp::CreateStorages() {
    ForEachUserTable([](const smart_ptr<I_TableEx>& table) {
        if (auto storage = table->get_Storage()) storage->Create();
        auto constraints = query_interface<I_Constrainable>(table);
        if (!constraints) return;
        for (u16 i = 1; i <= constraints->get_ConstraintCount(); ++i)
            constraints->ActivateConstraint(constraints->get_Constraint(i));
    });
    for (u32 i = 1; i <= get_LinkCount(); ++i)
        if (auto link = get_LinkAt(i)) link->Create();
}

void Database_imp::AdjustStorageEncoding() {
    if (get_IsByteSwapped() && get_StorageEncoding() == String("UTF-16")) put_StorageEncoding("UTF-16BE");
}

void Database_imp::Open() {
    mStorage->Open();
    put_IsStatic(false);
    if (mStorage->get_StorageType() == kStorageRAM) return;
    try {
        CheckFormatVersion();
    } catch (...) {
        // Refused before its schema was read: the files close as they opened, nothing written.
        mStorage->CloseOpened();
        put_IsStatic(true);
        throw;
    }
    CheckStructureKeyOnOpen();
    put_ItemRecID(1);
    try {
        ReadSchema();
    } catch (...) {
        // A schema that could not be read or upgraded leaves no database open on it, to be
        // used half-read; the failure is the one the caller hears of.
        try {
            CloseOnError();
        } catch (...) {
        }
        throw;
    }
}

namespace {

// The rows of the schema's tables read in runs while the tables' contents load, and one at a
// time again afterwards, when anyone may write them. An open reads a row or so of each table
// and needs no run. `inRuns` tells whether a run is going on already: a load inside one takes
// no second.
class SchemaLoading {
public:
    SchemaLoading(I_Schema* schema, bool& inRuns) : mInRuns(inRuns) {
        if (inRuns) return;
        if (auto* tables = dynamic_cast<Schema_OnSysTables*>(schema)) mItems = &tables->get_Items();
        if (mItems == nullptr) return;
        mItems->BeginLoad();
        mInRuns = true;
    }
    ~SchemaLoading() {
        if (mItems == nullptr) return;
        mItems->EndLoad();
        mInRuns = false;
    }
    SchemaLoading(const SchemaLoading&) = delete;
    SchemaLoading& operator=(const SchemaLoading&) = delete;

private:
    bool& mInRuns;
    SysItem* mItems = nullptr;
};

// The database's load flag, up while the contents of its tables are read after the open.
class LoadFlag {
public:
    explicit LoadFlag(I_SchemaStorable& database) : mDatabase(database), mSaved(database.get_IsLoading()) {
        mDatabase.put_IsLoading(true);
    }
    ~LoadFlag() { mDatabase.put_IsLoading(mSaved); }
    LoadFlag(const LoadFlag&) = delete;
    LoadFlag& operator=(const LoadFlag&) = delete;

private:
    I_SchemaStorable& mDatabase;
    bool mSaved;
};

}  // namespace

// The version was tested on the way in: a file of the current format or one to upgrade.
void Database_imp::ReadSchema() {
    const u16 version = mStorage->get_Header().get_FormatVersion();
    if (version == kCurrentFormatVersion) {
        Load();
    } else {
        UpgradeSchema(version);
    }
}

void Database_imp::LoadPendingTables() const {
    if (mTablesPending) const_cast<Database_imp*>(this)->LoadTableContents();
}

void Database_imp::LoadTableContents() {
    mTablesPending = false;
    const SchemaLoading loading(get_Schema().get(), mSchemaInRuns);
    const LoadFlag flag(*this);
    LoadEachPendingTable();
}

// Before the schema opens, which repairs what an older file lacks: a refused file stays as it was.
void Database_imp::CheckFormatVersion() const {
    const u16 version = mStorage->get_Header().get_FormatVersion();
    if (version == kCurrentFormatVersion || IsUpgradableVersion(version)) return;
    throw xDBError(err::kUnsupportedFileVersion, VersionText(version), VersionText(kCurrentFormatVersion));
}

void Database_imp::ReleaseViewsTriggersAndProcedures() {
    // A holder may keep one of them past the database: it keeps a detached object.
    while (!mViews.get_IsEmpty()) {
        smart_ptr<I_View> view = mViews.get_Item(mViews.get_Count());
        mViews.RemoveItemByIndex(mViews.get_Count());
        DetachFromDatabase(view.get());
    }
    mViewNames = HashMap();
    while (!mTriggers.get_IsEmpty()) {
        smart_ptr<I_Trigger> trigger = mTriggers.get_Item(mTriggers.get_Count());
        mTriggers.RemoveItemByIndex(mTriggers.get_Count());
    }
    mTriggerNames = HashMap();
    mTriggerNameCopies.clear();
    while (!mProcedures.get_IsEmpty()) {
        smart_ptr<I_StoredProcedure> procedure = mProcedures.get_Item(mProcedures.get_Count());
        mProcedures.RemoveItemByIndex(mProcedures.get_Count());
        DetachFromDatabase(procedure.get());
    }
    mProcedureNames = HashMap();
}

void Database_imp::Close() {
    if (!get_IsOpen()) return;
    ReleaseViewsTriggersAndProcedures();
    Flush();
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && mStorage->get_StorageType() != kStorageRAM) schema->Close();
    put_ItemRecID(0);
    mStorage->Close();
    ForgetDerivedTables();
    put_IsStatic(true);
    // The work arrays of this thread's queries go with the database they served.
    ReleaseScratchPools();
}

void Database_imp::Flush() {
    if (get_IsReadOnly()) return;
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && mStorage->get_StorageType() != kStorageRAM) schema->Flush();
    mStorage->Flush();
}

void Database_imp::CloseOnError() {
    if (!get_IsOpen()) return;
    try {
        Flush();
    } catch (const xException&) {
        // What the open left cannot be written: the files close all the same, and the failure
        // the caller hears of is the open's.
    }
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && mStorage->get_StorageType() != kStorageRAM) schema->Close();
    mStorage->CloseOpened();
    put_IsStatic(true);
}

}  // namespace kor
