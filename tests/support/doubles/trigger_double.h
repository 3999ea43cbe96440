/*
 * Answers a trigger's questions from public fields, which a test sets directly or through the
 * setters that write to them. A setter with no field behind it throws NotInDouble, so a test that
 * reaches one fails at once instead of running on with a dropped value.
 */
#pragma once

// A trigger whose name, time, events and table a test sets; it never compiles. It fires only
// when `countFires` is set, and then just counts.

#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/unknown.h"
#include "support/doubles/schema_stubs.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

class TriggerDouble final : public Unknown_Imp<I_Trigger> {
public:
    String name{"trg"};
    // The defaults make a row trigger that runs before an update and has no table yet.
    ETriggerTime time = kTriggerBefore;
    u16 events = kTriggerOnUpdate;
    bool forEachRow = true;
    smart_ptr<I_TableEx> table;
    bool countFires = false;
    u32 fireCount = 0;

    i32 get_ID() const override { return 1; }
    bool get_IsEnabled() const override { return true; }
    void put_IsEnabled(bool) override { throw NotInDouble(); }
    void put_IsActive(bool) override { throw NotInDouble(); }
    bool get_IsForEachRow() const override { return forEachRow; }
    void put_IsForEachRow(bool value) override { forEachRow = value; }
    String get_Name() const override { return name; }
    void put_Name(const String& value) override { name = value; }
    String get_Text() const override { return String(); }
    void put_Text(const String&) override { throw NotInDouble(); }
    ETriggerTime get_TriggeredTime() const override { return time; }
    void put_TriggeredTime(ETriggerTime value) override { time = value; }
    u16 get_TriggeredEvents() const override { return events; }
    void put_TriggeredEvents(u16 value) override { events = value; }
    ETriggeringObject get_TriggeringObjectType() const override { return kTriggeringTable; }
    smart_ptr<I_TableEx> get_Table() const override { return table; }
    void put_Table(const smart_ptr<I_TableEx>& value) override { table = value; }
    // The triggering object is fixed to a table, so there is no view to return and setting one
    // throws.
    smart_ptr<I_View> get_View() const override { return nullptr; }
    void put_View(const smart_ptr<I_View>&) override { throw NotInDouble(); }
    // Leaves fireCount as it is, so the count runs on across resets.
    void Reset() override {}
    void Compile() override { throw NotInDouble(); }
    void Fire() override {
        // Checked before counting, so a refused firing leaves fireCount unchanged.
        if (!countFires) throw NotInDouble();
        ++fireCount;
    }
};

}  // namespace kor::test

#pragma GCC diagnostic pop
