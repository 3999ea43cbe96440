#include "database/object/database_imp.h"
#include "database/views/stored_procedure.h"
#include "database/views/view.h"
#include "frame/error_codes.h"
#include "frame/identifier.h"
#include "frame/names/name_checks.h"
#include "kor/exceptions.h"
#include "kor/goods.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"

namespace kor {

namespace {

void RemoveItemOf(const smart_ptr<I_Schema>& schema, I_Unknown* object) {
    if (!schema || object == nullptr) return;
    auto storable = query_interface<I_SchemaStorable>(object);
    if (storable && storable->get_ItemRecID() != 0) schema->RemoveItem(storable.get());
}

// A view or procedure that this database does not list is another database's while that one
// lists it: its schema row number names no row of this schema. One dropped already belongs to
// none, and dropping it again changes nothing.
bool IsAnotherDatabases(I_Unknown* object, const I_DatabaseEx* database) {
    const auto* text = dynamic_cast<const SqlTextObject*>(object);
    return text == nullptr || (text->get_OwningDatabase() != nullptr && text->get_OwningDatabase() != database);
}

// Lists a new view or procedure of an open database and stores it. One that cannot be stored
// leaves the database again: it would be gone at the next open.
template <class Interface>
void ListAndStore(Database_imp& database, const smart_ptr<Interface>& object, SqlTextObject& storable,
                  void (Database_imp::*list)(const smart_ptr<Interface>&),
                  void (Database_imp::*drop)(const smart_ptr<Interface>&)) {
    (database.*list)(object);
    try {
        storable.Save(false);
    } catch (...) {
        (database.*drop)(object);
        throw;
    }
}

}  // namespace

// ---- views

smart_ptr<I_View> Database_imp::CreateView(const String& name, const String& text, const smart_ptr<I_Node>& columns,
                                           const smart_ptr<I_Node>& query) {
    if (!IsValidIdentifier(name)) throw xViewError(err::kInvalidViewName, name);
    CheckViewNameIsUnique(*this, name);
    const i32 id = NextViewID();
    // A view made while the database is closed is the caller's alone and may outlive the
    // database, so it borrows nothing.
    I_DatabaseEx* const owner = get_IsOpen() ? this : nullptr;
    smart_ptr<View> view = make_counted<View>(owner, static_cast<u32>(id), name, text, columns, query);
    if (owner) ListAndStore<I_View>(*this, view, *view, &Database_imp::RegisterView, &Database_imp::DropView);
    return view;
}

void Database_imp::RegisterView(const smart_ptr<I_View>& view) {
    if (!view || mViews.FindIndex(view.get())) return;
    mViews.AddItem(view);
    mViewNames.Add(view->get_Name(), view.get());
}

void Database_imp::DropView(const smart_ptr<I_View>& given) {
    const smart_ptr<I_View> view = given;
    if (!view) throw xInternalError(err::kNullArgument, "DropView, no view to drop");
    if (mViews.FindIndex(view.get()) == 0 && IsAnotherDatabases(view.get(), this))
        throw xViewError(err::kViewNotFound, view->get_Name());
    RemoveItemOf(get_Schema(), view.get());
    mViewNames.Remove(view->get_Name(), view.get());
    if (const u32 at = mViews.FindIndex(view.get())) mViews.RemoveItemByIndex(at);
    for (u32 i = mTriggers.get_Count(); i >= 1; --i) {
        const smart_ptr<I_Trigger> trigger = mTriggers.get_Item(i);
        if (trigger && trigger->get_TriggeringObjectType() == kTriggeringView && trigger->get_View() == view)
            DropTrigger(trigger);
    }
    // Compiled statements that read the view drop what they compiled against it.
    if (auto goods = query_interface<I_Goods>(view)) goods->NotifyConsumers();
    DetachFromDatabase(view.get());
}

// ---- stored procedures

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(const String& name, const String& text,
                                                                 const smart_ptr<I_Node>& compiled) {
    if (!IsValidIdentifier(name)) throw xStoredProcedureError(err::kInvalidProcedureName, name);
    CheckStoredProcedureNameIsUnique(*this, name);
    const i32 id = NextStoredProcedureID();
    I_DatabaseEx* const owner = get_IsOpen() ? this : nullptr;
    smart_ptr<StoredProcedure> procedure =
        make_counted<StoredProcedure>(owner, static_cast<u32>(id), name, text, compiled);
    if (owner)
        ListAndStore<I_StoredProcedure>(*this, procedure, *procedure, &Database_imp::RegisterStoredProcedure,
                                        &Database_imp::DropStoredProcedure);
    return procedure;
}

void Database_imp::RegisterStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure) {
    if (!procedure || mProcedures.FindIndex(procedure.get())) return;
    mProcedures.AddItem(procedure);
    mProcedureNames.Add(procedure->get_Name(), procedure.get());
}

void Database_imp::DropStoredProcedure(const smart_ptr<I_StoredProcedure>& given) {
    const smart_ptr<I_StoredProcedure> procedure = given;
    if (!procedure) throw xInternalError(err::kNullArgument, "DropStoredProcedure, no procedure to drop");
    if (mProcedures.FindIndex(procedure.get()) == 0 && IsAnotherDatabases(procedure.get(), this))
        throw xStoredProcedureError(err::kProcedureNotFound, procedure->get_Name());
    RemoveItemOf(get_Schema(), procedure.get());
    mProcedureNames.Remove(procedure->get_Name(), procedure.get());
    if (const u32 at = mProcedures.FindIndex(procedure.get())) mProcedures.RemoveItemByIndex(at);
    if (auto goods = query_interface<I_Goods>(procedure)) goods->NotifyConsumers();
    DetachFromDatabase(procedure.get());
}

// ---- triggers

smart_ptr<I_Trigger> Database_imp::CreateTrigger(const String& name, const smart_ptr<I_Table>& table, bool forEachRow,
                                                 const String& text, bool enabled, ETriggerTime time, u16 events) {
    return MakeTrigger(name, query_interface<I_TableEx>(table), nullptr, forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateViewTrigger(const String& name, const smart_ptr<I_View>& view, bool forEachRow,
                                                     const String& text, bool enabled, ETriggerTime time, u16 events) {
    return MakeTrigger(name, nullptr, view, forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::MakeTrigger(const String& name, const smart_ptr<I_TableEx>& table,
                                               const smart_ptr<I_View>& view, bool forEachRow, const String& text,
                                               bool enabled, ETriggerTime time, u16 events) {
    if (mTriggerFactory == nullptr) throw xFeatureError(err::kFeatureNotSupported, String("CreateTrigger"));
    if (!IsValidIdentifier(name)) throw xTriggerError(err::kInvalidTriggerName, name);
    CheckTriggerNameIsUnique(*this, name);
    const i32 id = NextTriggerID();
    smart_ptr<I_Trigger> trigger(mTriggerFactory(smart_ptr<I_DatabaseEx>(this), id, name));
    if (!trigger) return nullptr;
    // A trigger of a temporary table lives as long as its table and is never stored: it would
    // outlive the table in the schema, and keep its name taken.
    if (table && table->get_IsTemporary())
        if (const smart_ptr<I_SchemaStorable> storable = query_interface<I_SchemaStorable>(trigger))
            storable->put_IsUnstored(true);
    trigger->put_IsForEachRow(forEachRow);
    trigger->put_Text(text);
    trigger->put_IsEnabled(enabled);
    trigger->put_TriggeredTime(time);
    trigger->put_TriggeredEvents(events);
    if (table) {
        trigger->put_Table(table);
    } else {
        trigger->put_View(view);
    }
    try {
        if (get_IsOpen()) {
            RegisterTrigger(trigger);
            if (auto storable = query_interface<I_SchemaStorable>(trigger)) storable->Save(true);
        }
        trigger->Compile();
    } catch (...) {
        // A trigger that could not be stored, or whose text does not compile, must not stay
        // attached or stored.
        try {
            ForgetTrigger(trigger);
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
    return trigger;
}

void Database_imp::RegisterTrigger(const smart_ptr<I_Trigger>& trigger) {
    if (!trigger || mTriggers.FindIndex(trigger.get())) return;
    mTriggers.AddItem(trigger);
    const String& name = mTriggerNameCopies[trigger.get()] = trigger->get_Name();
    mTriggerNames.Add(name, trigger.get());
}

void Database_imp::UnlistTrigger(const smart_ptr<I_Trigger>& trigger) {
    if (auto copy = mTriggerNameCopies.find(trigger.get()); copy != mTriggerNameCopies.end()) {
        mTriggerNames.Remove(copy->second, trigger.get());
        mTriggerNameCopies.erase(copy);
    }
    if (const u32 at = mTriggers.FindIndex(trigger.get())) mTriggers.RemoveItemByIndex(at);
}

void Database_imp::DropTrigger(const smart_ptr<I_Trigger>& given) {
    // Held here: `given` may be an entry of the list it leaves.
    const smart_ptr<I_Trigger> trigger = given;
    if (!trigger) throw xInternalError(err::kNullArgument, "DropTrigger, no trigger to drop");
    if (mTriggers.FindIndex(trigger.get()) == 0) throw xTriggerError(err::kTriggerNotFound, trigger->get_Name());
    ForgetTrigger(trigger);
}

void Database_imp::ForgetTrigger(const smart_ptr<I_Trigger>& trigger) {
    switch (trigger->get_TriggeringObjectType()) {
        case kTriggeringTable:
            trigger->put_Table(nullptr);
            break;
        case kTriggeringView:
            trigger->put_View(nullptr);
            break;
        case kTriggeringNothing:
            break;
    }
    UnlistTrigger(trigger);
    RemoveItemOf(get_Schema(), trigger.get());
}

void Database_imp::EnableTriggers(bool on) {
    for (const auto& trigger : mTriggers)
        if (trigger) trigger->put_IsActive(on);
}

}  // namespace kor
