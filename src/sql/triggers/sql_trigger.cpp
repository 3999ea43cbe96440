#include "sql/triggers/sql_trigger.h"

#include <optional>

#include "expressions/fields/held_trigger_rows.h"
#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "sql/core/sql_errors.h"
#include "sql/database/sql_database.h"
#include "sql/procedures/block_nodes.h"
#include "sql/procedures/procedure_nodes.h"
#include "sql/triggers/trigger_nodes.h"

namespace kor::ksql {

namespace {

// How deep the trigger firings of this thread nest at the moment.
thread_local u32 tFiringDepth = 0;

constexpr const char* kFiringsTooDeep =
    "triggers fired within one another more than 32 deep; a trigger whose writes fire it again, itself or through "
    "other triggers, needs a WHEN condition that ends the chain";
static_assert(Trigger::kFiringDepthLimit == 32);

class FiringDepthGuard {
public:
    FiringDepthGuard() {
        if (tFiringDepth >= Trigger::kFiringDepthLimit) throw xFeatureError(err::kFeatureNotSupported, kFiringsTooDeep);
        ++tFiringDepth;
    }
    ~FiringDepthGuard() { --tFiringDepth; }
    FiringDepthGuard(const FiringDepthGuard&) = delete;
    FiringDepthGuard& operator=(const FiringDepthGuard&) = delete;
};

// A trigger runs in the middle of a write to its table: the statement that fired it goes on
// over that table once the body ends. So the table counts as busy while the body runs, and a
// DROP TABLE in the body (or in a trigger it fires in turn) is refused with 0x70508.
class TableBusyGuard {
public:
    explicit TableBusyGuard(I_TableEx* table) : mTable(table) {
        if (mTable) mTable->put_IsBusy(true);
    }
    ~TableBusyGuard() {
        if (mTable) mTable->put_IsBusy(false);
    }
    TableBusyGuard(const TableBusyGuard&) = delete;
    TableBusyGuard& operator=(const TableBusyGuard&) = delete;

private:
    smart_ptr<I_TableEx> mTable;
};

I_SchemaStorable* SchemaPartOf(I_DatabaseEx* database) {
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

bool IsTriggerFiring() noexcept { return tFiringDepth != 0; }

TriggerParts::TriggerParts(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name)
    : I_SchemaStorable_Impl(SchemaPartOf(database.get()), schema_kind::kTrigger),
      mDatabase(database.get()),
      mSqlDatabase(database ? query_interface<I_SqlDatabaseEx>(database.get()).get() : nullptr),
      mID(id),
      mName(name) {}

TriggerParts::~TriggerParts() { RemoveAllGoods(); }

String TriggerParts::get_Description() const {
    String text("trigger '");
    text += mName;
    text += "'";
    return text;
}

void TriggerParts::StoreLong(SchemaKind kind, i32 value) {
    if (mID > 0 && get_CanWriteProperty()) get_Schema()->put_LongProperty(this, kind, value);
}

void TriggerParts::put_IsEnabled(bool enabled) {
    if (enabled == mEnabled) return;
    mEnabled = enabled;
    StoreLong(schema_kind::kTriggerIsEnable, enabled ? 1 : 0);
}

void TriggerParts::put_IsForEachRow(bool forEachRow) {
    if (forEachRow == mForEachRow) return;
    mForEachRow = forEachRow;
    StoreLong(schema_kind::kTriggerIsForEachRow, forEachRow ? 1 : 0);
}

void TriggerParts::put_Name(const String& name) {
    if (name.caseCompare(mName) == 0) return;
    if (mDatabase != nullptr) CheckTriggerNameIsUnique(*mDatabase, name);
    mName = name;
    if (mID > 0 && get_CanWriteProperty()) get_Schema()->put_Property(this, schema_kind::kTriggerName, mName);
}

void TriggerParts::put_Text(const String& text) {
    mText = text;
    Reset();
    if (mID > 0 && get_CanWriteProperty()) get_Schema()->put_Property(this, schema_kind::kTriggerText, mText);
}

void TriggerParts::put_TriggeredTime(ETriggerTime time) {
    if (time == mTime) return;
    mTime = time;
    StoreLong(schema_kind::kTriggeredTime, static_cast<i32>(time));
}

void TriggerParts::put_TriggeredEvents(u16 events) {
    if (events == mEvents) return;
    mEvents = events;
    StoreLong(schema_kind::kTriggeredEvents, events);
}

ETriggeringObject TriggerParts::get_TriggeringObjectType() const {
    if (mTable != nullptr) return kTriggeringTable;
    if (mView != nullptr) return kTriggeringView;
    return kTriggeringNothing;
}

void TriggerParts::StoreObject() {
    if (mTable != nullptr) {
        StoreLong(schema_kind::kTriggeringObject, mTable->get_ID());
        StoreLong(schema_kind::kTriggeringObjectType, kTriggeringTable);
    } else if (mView != nullptr) {
        StoreLong(schema_kind::kTriggeringObject, static_cast<i32>(mView->get_ID()));
        StoreLong(schema_kind::kTriggeringObjectType, kTriggeringView);
    } else {
        StoreLong(schema_kind::kTriggeringObject, 0);
        StoreLong(schema_kind::kTriggeringObjectType, kTriggeringNothing);
    }
}

void TriggerParts::Detach() {
    const smart_ptr<I_Trigger> self(this);
    if (mTable != nullptr) {
        const smart_ptr<I_TableEx> table(mTable);
        mTable = nullptr;
        table->RemoveTrigger(self);
    }
    if (mView != nullptr) {
        const smart_ptr<I_View> view(mView);
        mView = nullptr;
        view->RemoveTrigger(self);
    }
}

void TriggerParts::put_Table(const smart_ptr<I_TableEx>& table) {
    if (table.get() == mTable && mView == nullptr) return;
    Detach();
    if (table) {
        const smart_ptr<I_Trigger> self(this);
        table->CheckTriggerSlot(self);
        table->AddTrigger(self);
        mTable = table.get();
    }
    StoreObject();
}

void TriggerParts::put_View(const smart_ptr<I_View>& view) {
    if (view.get() == mView && mTable == nullptr) return;
    Detach();
    if (view) {
        const smart_ptr<I_Trigger> self(this);
        view->CheckTrigger(self);
        view->AddTrigger(self);
        mView = view.get();
    }
    StoreObject();
}

void TriggerParts::Reset() {
    mBody = nullptr;
    NotifyConsumers();
}

void TriggerParts::Compile() {
    if (mSqlDatabase == nullptr) throw xInternalError(0x99000);
    const auto text = std::make_shared<const String>(mText);
    const smart_ptr<I_SqlNode> statement = ParseFirstStatement(*text);
    auto* definition = dynamic_cast<Node_Trigger_Def*>(statement.get());
    if (definition == nullptr) throw xTriggerError(kor::err::kTriggerNotFound, mName);
    auto environment = std::make_shared<SqlEnvironment>(mSqlDatabase, text, smart_ptr<BoundValues>());
    environment->trigger = this;
    smart_ptr<ProcedureBody> body(new ProcedureBody(definition->get_Body()));
    // Nothing of a failed compile stays: the next firing compiles again, and never runs a body
    // whose check did not end.
    body->Compile(*environment);
    smart_ptr<I_ENode> when = definition->get_When();
    if (when)
        if (smart_ptr<I_ENode> prepared = when->Prepare(environment.get())) when = prepared;
    ForEachTable(*environment, smart_ptr<I_Consumer>(this));
    // NEW and OLD read the fields of the trigger's own table, which need not be touched by name:
    // a change of them must reach the body too, or it would go on reading the fields that went.
    if (mTable != nullptr)
        if (const smart_ptr<I_Goods> own = query_interface<I_Goods>(mTable)) AddGoods(own.get());
    mEnvironment = std::move(environment);
    mWhen = std::move(when);
    mBody = std::move(body);
}

void TriggerParts::Fire() {
    // A DROP TRIGGER in the body lets go of this trigger while it still runs.
    const smart_ptr<I_Trigger> self(this);
    if (!mBody) {
        try {
            Compile();
        } catch (const xException& failure) {
            ThrowBodyNoLongerCompiles(failure, u"Trigger", mName);
        }
    }
    if (!get_IsEnabled()) return;
    FiringDepthGuard depth;
    const TableBusyGuard busy(mTable);
    // Held for the firing: a reset or a compile from inside the body must not free what runs.
    const smart_ptr<ProcedureBody> body = mBody;
    const smart_ptr<I_ENode> when = mWhen;
    const std::shared_ptr<SqlEnvironment> environment = mEnvironment;
    // A row trigger's NEW and OLD are its own firing record, also inside a statement of an
    // outer trigger's body that holds another record of this table.
    std::optional<HeldTriggerRows::Firing> firing;
    if (mForEachRow && mTable != nullptr) firing.emplace(mTable);
    if (when && when->get_LLong(kNoRecord) == 0) return;
    static const ArrayOfSmartPtrs<I_ENode> kNoArguments;
    const u32 before = environment->affectedCount;
    const RunSignal signal = body->Call(kNoArguments, environment.get(), smart_ptr<Node_Explain>());
    environment->affectedCount = before;
    if (signal.kind == RunSignal::kLeave) throw xKSQL_Semantic(err::kSignalOutsideBlock, "LEAVE");
    if (signal.kind == RunSignal::kIterate) throw xKSQL_Semantic(err::kSignalOutsideBlock, "ITERATE");
}

void TriggerParts::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mID < 0) return;
    schema->put_LongProperty(this, schema_kind::kTriggerID, mID);
    schema->put_LongProperty(this, schema_kind::kTriggerIsEnable, mEnabled ? 1 : 0);
    schema->put_LongProperty(this, schema_kind::kTriggerIsForEachRow, mForEachRow ? 1 : 0);
    schema->put_Property(this, schema_kind::kTriggerName, mName);
    schema->put_LongProperty(this, schema_kind::kTriggeredTime, static_cast<i32>(mTime));
    schema->put_LongProperty(this, schema_kind::kTriggeredEvents, mEvents);
    if (mTable != nullptr) {
        schema->put_LongProperty(this, schema_kind::kTriggeringObject, mTable->get_ID());
        schema->put_LongProperty(this, schema_kind::kTriggeringObjectType, kTriggeringTable);
    } else if (mView != nullptr) {
        schema->put_LongProperty(this, schema_kind::kTriggeringObject, static_cast<i32>(mView->get_ID()));
        schema->put_LongProperty(this, schema_kind::kTriggeringObjectType, kTriggeringView);
    }
    // The schema puts a long text into the long-text column and clears the other one.
    schema->put_Property(this, schema_kind::kTriggerText, mText);
}

void TriggerParts::LoadProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mEnabled = schema->get_LongProperty(this, schema_kind::kTriggerIsEnable, nullptr) != 0;
    mForEachRow = schema->get_LongProperty(this, schema_kind::kTriggerIsForEachRow, nullptr) != 0;
    mTime = static_cast<ETriggerTime>(schema->get_LongProperty(this, schema_kind::kTriggeredTime, nullptr));
    mEvents = static_cast<u16>(schema->get_LongProperty(this, schema_kind::kTriggeredEvents, nullptr));
    const i32 kind = schema->get_LongProperty(this, schema_kind::kTriggeringObjectType, nullptr);
    const i32 object = schema->get_LongProperty(this, schema_kind::kTriggeringObject, nullptr);
    mText = schema->get_Property(this, schema_kind::kTriggerText, nullptr);
    if (mText.isEmpty()) mText = schema->get_TextProperty(this, schema_kind::kTriggerText, nullptr);
    if (object == 0 || mDatabase == nullptr) return;
    const smart_ptr<I_Trigger> self(this);
    // A trigger whose table or view is gone stays detached and never fires.
    if (kind == kTriggeringTable) {
        if (const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(mDatabase->get_TableByID(object))) {
            mTable = table.get();
            table->AddTrigger(self);
        }
    } else if (kind == kTriggeringView) {
        if (const smart_ptr<I_View> view = mDatabase->get_ViewByID(static_cast<u32>(object))) {
            mView = view.get();
            view->AddTrigger(self);
        }
    }
}

Trigger::Trigger(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name)
    : Unknown_Over(database, id, name) {}

I_Trigger* TriggerFactory(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name) {
    return new Trigger(database, id, name);
}

void InstallTriggerFactory() noexcept { pCreateTriggerFactory = &TriggerFactory; }

}  // namespace kor::ksql
