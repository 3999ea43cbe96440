#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_DatabaseEx;
class I_TableEx;
class I_Trigger;
class I_View;

// Makes a new trigger object of a database, with no reference yet. A database without one
// neither makes triggers nor reads them back.
using CreateTriggerFunc = I_Trigger* (*)(const smart_ptr<I_DatabaseEx>& database, i32 id, const String& name);

// The process's trigger factory: the engine's start-up installs the SQL layer's, and every SQL
// database made from then on makes its triggers through it. No database clears it, so making
// or dropping another database never disarms the triggers of SQL databases. Null before the
// start; a host may install its own.
KOR_API extern CreateTriggerFunc pCreateTriggerFactory;

// The events a trigger reacts to, as a bit set.
enum ETriggerEvent : u16 {
    kTriggerOnInsert = 1,
    kTriggerOnDelete = 2,
    kTriggerOnUpdate = 4,
};

// When a trigger runs against its event. Tables take before and after; views take instead of.
enum ETriggerTime : u32 {
    kTriggerTimeUndefined = 0,
    kTriggerBefore = 1,
    kTriggerAfter = 2,
    kTriggerInsteadOf = 3,
};

// What a trigger is attached to.
enum ETriggeringObject : u32 {
    kTriggeringNothing = 0,
    kTriggeringTable = 1,
    kTriggeringView = 2,
};

// A stored piece of SQL that runs around the record writes of one table or view. The SQL
// layer implements it; the kernel holds it, files it in the schema and fires it. The table
// and view it is attached to hold no reference on it: the database's list keeps it alive.
// Exported so that a host can derive its own triggers.
class KOR_API I_Trigger : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2057;

    // Positive for a trigger kept in the schema.
    virtual i32 get_ID() const = 0;
    // The stored enabled flag and the run-time switch, both on.
    virtual bool get_IsEnabled() const = 0;
    virtual void put_IsEnabled(bool enabled) = 0;
    // The run-time switch; never stored.
    virtual void put_IsActive(bool active) = 0;
    // True for FOR EACH ROW, false for FOR EACH STATEMENT.
    virtual bool get_IsForEachRow() const = 0;
    virtual void put_IsForEachRow(bool forEachRow) = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    // The SQL text that defines the trigger; setting it drops the compiled body.
    virtual String get_Text() const = 0;
    virtual void put_Text(const String& text) = 0;
    virtual ETriggerTime get_TriggeredTime() const = 0;
    virtual void put_TriggeredTime(ETriggerTime time) = 0;
    // ETriggerEvent bits.
    virtual u16 get_TriggeredEvents() const = 0;
    virtual void put_TriggeredEvents(u16 events) = 0;
    virtual ETriggeringObject get_TriggeringObjectType() const = 0;
    // Attaching to a table or a view detaches from the one before; null detaches.
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
    virtual void put_Table(const smart_ptr<I_TableEx>& table) = 0;
    virtual smart_ptr<I_View> get_View() const = 0;
    virtual void put_View(const smart_ptr<I_View>& view) = 0;
    // Drops the compiled body and notifies the trigger's consumers.
    virtual void Reset() = 0;
    // Parses the text and prepares the body and its WHEN condition.
    virtual void Compile() = 0;
    // Runs the trigger once, on the current record of its table.
    virtual void Fire() = 0;
};

}  // namespace kor
