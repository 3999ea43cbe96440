#pragma once

#include <memory>

#include "database/schema/schema_storable.h"
#include "frame/notification/consumer_imp.h"
#include "frame/notification/goods_imp.h"
#include "kor/database.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/foreign_plugin.h"
#include "sql/core/sql_environment.h"

namespace kor::schema_kind {
// The rows of the properties that triggers store.
inline constexpr SchemaKind kTriggerID = 132;
inline constexpr SchemaKind kTriggerIsEnable = 133;
inline constexpr SchemaKind kTriggerIsForEachRow = 134;
inline constexpr SchemaKind kTriggerName = 135;
inline constexpr SchemaKind kTriggeredTime = 136;
inline constexpr SchemaKind kTriggeredEvents = 137;
inline constexpr SchemaKind kTriggeringObjectType = 138;
inline constexpr SchemaKind kTriggeringObject = 139;
inline constexpr SchemaKind kTriggerText = 140;
}  // namespace kor::schema_kind

namespace kor::ksql {

class ProcedureBody;

// The parts of an SQL trigger below its counting; see `Trigger`.
class TriggerParts : public I_Trigger,
                     public Consumer_Imp,
                     public Goods_Imp,
                     public I_SchemaStorable_Impl,
                     public ForeignPlugin_imp {
public:
    i32 get_ID() const override { return mID; }
    bool get_IsEnabled() const override { return mEnabled && mActive; }
    void put_IsEnabled(bool enabled) override;
    void put_IsActive(bool active) override { mActive = active; }
    bool get_IsForEachRow() const override { return mForEachRow; }
    void put_IsForEachRow(bool forEachRow) override;
    String get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    String get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    ETriggerTime get_TriggeredTime() const override { return mTime; }
    void put_TriggeredTime(ETriggerTime time) override;
    u16 get_TriggeredEvents() const override { return mEvents; }
    void put_TriggeredEvents(u16 events) override;
    ETriggeringObject get_TriggeringObjectType() const override;
    smart_ptr<I_TableEx> get_Table() const override { return smart_ptr<I_TableEx>(mTable); }
    void put_Table(const smart_ptr<I_TableEx>& table) override;
    smart_ptr<I_View> get_View() const override { return smart_ptr<I_View>(mView); }
    void put_View(const smart_ptr<I_View>& view) override;
    void Reset() override;
    void Compile() override;
    // Whether the body is compiled, which makes the trigger a consumer of the tables it reads.
    bool get_IsCompiled() const noexcept { return mBody != nullptr; }
    void Fire() override;

    // ---- I_Consumer
    EConsumerKind get_ConsumerKind() const override { return kConsumerTrigger; }
    String get_Description() const override;

    // ---- I_SchemaStorable
    void StoreProperties() override;
    void LoadProperties() override;

protected:
    TriggerParts(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name);
    ~TriggerParts() override;

private:
    void StoreLong(SchemaKind kind, i32 value);
    void StoreObject();
    void Detach();

    I_DatabaseEx* mDatabase;        // borrowed: the database owns its triggers
    I_SqlDatabaseEx* mSqlDatabase;  // the same database, as an SQL database
    I_TableEx* mTable = nullptr;    // borrowed: the table lists the trigger in its slots
    I_View* mView = nullptr;
    i32 mID;
    bool mEnabled = false;
    bool mActive = true;
    bool mForEachRow = false;
    String mName;
    String mText;
    ETriggerTime mTime = kTriggerTimeUndefined;
    u16 mEvents = 0;
    smart_ptr<ProcedureBody> mBody;
    smart_ptr<I_ENode> mWhen;
    // The environment the body was checked in and every firing runs in; made anew by each
    // compile, so that the names of one compile never pile onto those of the last. Shared with
    // the firings that run in it, which a compile from inside the body must not pull it from.
    std::shared_ptr<SqlEnvironment> mEnvironment;
};

// An SQL trigger: a schema item of its database, attached to one table (BEFORE, AFTER) or one
// view (INSTEAD OF). It compiles the body of its own CREATE TRIGGER text on first use and runs
// it whenever its table or view fires it; each firing has its own variables and cursors, so a
// trigger that fires itself again through its body does not disturb the firing around it.
class Trigger final
    : public Unknown_Over<TriggerParts, I_Trigger, I_Consumer, I_Goods, I_SchemaStorable, I_ForeignPlugin> {
public:
    Trigger(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name);

    // Triggers that fire one another nest at most this deep; a deeper one is refused with
    // 0x0A000.
    static constexpr u32 kFiringDepthLimit = 32;

private:
    ~Trigger() override = default;
};

// The SQL layer's trigger factory, which the engine's start-up installs as
// `pCreateTriggerFactory`.
I_Trigger* TriggerFactory(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name);
void InstallTriggerFactory() noexcept;

// Whether a trigger fires on this thread at the moment: the statement that fired it is still
// running, over the fields it was checked against.
bool IsTriggerFiring() noexcept;

}  // namespace kor::ksql
