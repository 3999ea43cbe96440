#pragma once

// Doubles around the engine's database object: links, triggers and views that record what the
// database does to them, a database made with a trigger factory as the SQL layer makes one, and
// rows written straight into the in-memory schema.

#include <memory>
#include <string>
#include <vector>

#include "database/object/database_imp.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "support/doubles/schema_stubs.h"

namespace kor::test {

using Log = std::vector<std::string>;

// A new database of the disk kind, created at `name` in `place`.
inline smart_ptr<I_DatabaseEx> CreatedDiskDatabase(const test::StoragePlace& place, const char* name) {
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location(name));
    database->Create();
    return database;
}

// A database object of the plain kind, with an in-memory schema in place of the system tables.
inline smart_ptr<Database> NewDatabase(const smart_ptr<FakeSchema>& schema, EStorageType type = kStorageDisk) {
    auto database = make_counted<Database>(type);
    if (schema) database->put_Schema(smart_ptr<I_Schema>(schema.get()));
    return database;
}

// A link between two tables that logs the storage steps the database asks of it.
class LinkDouble final : public Unknown_Over<Stub_Link, I_Link, I_Storage> {
public:
    LinkDouble(const char* name, ELinkType type, I_Table* left, I_Table* right, Log* log)
        : mName(name), mType(type), mLeft(left), mRight(right), mLog(log) {}
    u16 get_TableCount() const override { return 2; }
    u32 get_LinkID() const override { return 40; }
    bool get_IsTemporary() const override { return false; }
    ELinkType get_LinkType() const override { return mType; }
    const String& get_Name() const override { return mName; }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override {
        return smart_ptr<I_Table>(side == kLeftSide ? mLeft : mRight);
    }
    bool get_IsOpen() const override { return true; }
    void Close() override { mLog->push_back(mName.toUTF8() + " close"); }
    void ThrowOut() override { mLog->push_back(mName.toUTF8() + " throw out"); }
    void Flush() override {}
    u64 get_Size() const override { return 0; }

private:
    String mName;
    ELinkType mType;
    I_Table* mLeft;
    I_Table* mRight;
    Log* mLog;
};

// A trigger as the SQL layer makes it: it keeps its settings and the object it is attached to.
class TriggerSettings : public Stub_Trigger {
public:
    TriggerSettings(i32 id, const String& name) : mID(id), mName(name) {}
    i32 get_ID() const override { return mID; }
    String get_Name() const override { return mName; }
    bool get_IsForEachRow() const override { return mForEachRow; }
    void put_IsForEachRow(bool forEachRow) override { mForEachRow = forEachRow; }
    String get_Text() const override { return mText; }
    void put_Text(const String& text) override { mText = text; }
    bool get_IsEnabled() const override { return mEnabled && mActive; }
    void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
    void put_IsActive(bool active) override { mActive = active; }
    ETriggerTime get_TriggeredTime() const override { return mTime; }
    void put_TriggeredTime(ETriggerTime time) override { mTime = time; }
    u16 get_TriggeredEvents() const override { return mEvents; }
    void put_TriggeredEvents(u16 events) override { mEvents = events; }
    ETriggeringObject get_TriggeringObjectType() const override {
        return mTable ? kTriggeringTable : mView ? kTriggeringView : kTriggeringNothing;
    }
    smart_ptr<I_TableEx> get_Table() const override { return mTable; }
    void put_Table(const smart_ptr<I_TableEx>& table) override {
        if (table && mTime == kTriggerInsteadOf) throw xTriggerError(err::kTriggerTimeRefused, mName);
        mTable = table;
    }
    smart_ptr<I_View> get_View() const override { return mView; }
    void put_View(const smart_ptr<I_View>& view) override { mView = view; }
    void Compile() override {
        if (mText == String("broken")) throw xTriggerError(err::kTriggerReferenceRefused, mName);
    }

    i32 mID;
    String mName;
    String mText;
    bool mForEachRow = false;
    bool mEnabled = false;
    bool mActive = true;
    ETriggerTime mTime = kTriggerTimeUndefined;
    u16 mEvents = 0;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_View> mView;
};

class TriggerDouble final : public Unknown_Over<TriggerSettings, I_Trigger> {
public:
    using Unknown_Over::Unknown_Over;
};

inline I_Trigger* MakeTriggerDouble(const smart_ptr<I_DatabaseEx>&, i32 id, const String& name) {
    return new TriggerDouble(id, name);
}

// A database that makes triggers, as the SQL database does.
class DatabaseWithTriggers final
    : public Unknown_Over<Database_imp, I_Database, I_DatabaseEx, I_Localizable, I_SchemaStorable> {
public:
    explicit DatabaseWithTriggers(CreateTriggerFunc factory = &MakeTriggerDouble)
        : Unknown_Over(kStorageDisk, factory) {}

private:
    ~DatabaseWithTriggers() override {
        AddRef();
        PutAway();
    }
};

// A view that only has a name.
class ViewDouble final : public Unknown_Over<Stub_View, I_View> {
public:
    explicit ViewDouble(const char* name) : mName(name) {}
    u32 get_ID() const override { return 1; }
    const String& get_Name() const override { return mName; }
    void RemoveTrigger(const smart_ptr<I_Trigger>&) override {}

private:
    String mName;
};

// Rows written into the in-memory schema as another database object left them: each row's
// properties hang on a holder of its RecID.
class StoredRows {
public:
    explicit StoredRows(FakeSchema& schema) : mSchema(schema) {}

    // A row of `kind` under the row `parent` with text properties.
    u32 Add(u32 parent, SchemaKind kind, const std::vector<std::pair<SchemaKind, std::string>>& properties) {
        const u32 rec = ++mSchema.mLastRow;
        mSchema.mRows[rec] = {parent, kind};
        mHolders.push_back(std::make_unique<Holder>(kind));
        mHolders.back()->put_ItemRecID(rec);
        for (const auto& [property, text] : properties)
            mSchema.put_Property(mHolders.back().get(), property, String(text.c_str()));
        return rec;
    }

private:
    class Holder final : public I_SchemaStorable_Impl {
    public:
        explicit Holder(SchemaKind kind) : I_SchemaStorable_Impl(nullptr, kind) {}
        ~Holder() override = default;
        u32 AddRef() const noexcept override { return 1; }
        u32 Release() const noexcept override { return 1; }
        void* QueryInterface(InterfaceID) noexcept override { return nullptr; }
    };

    FakeSchema& mSchema;
    std::vector<std::unique_ptr<Holder>> mHolders;
};

}  // namespace kor::test
