#include "frame/error_codes.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"
#include "table/table.h"

namespace kor {

namespace {

// Slots by event (insert, update, delete), then time (before, after), then granularity (row,
// statement): insert-before-row is 0, delete-after-statement 11.
u32 TriggerSlot(ETriggerEvent event, ETriggerTime time, bool forEachRow) {
    const u32 e = event == kTriggerOnInsert ? 0 : event == kTriggerOnUpdate ? 1 : 2;
    return e * 4 + (time == kTriggerAfter ? 2 : 0) + (forEachRow ? 0 : 1);
}

// The events in the order a table tests and fills their slots, with the texts that name an
// occupied slot by time.
struct SlotEvent {
    ETriggerEvent event;
    const char* before;
    const char* after;
};
constexpr SlotEvent kSlotEvents[] = {
    {kTriggerOnInsert, "InsertBefore", "InsertAfter"},
    {kTriggerOnUpdate, "UpdateBefore", "UpdateAfter"},
    {kTriggerOnDelete, "DeleteBefore", "DeleteAfter"},
};

}  // namespace

String Table::get_Description() const {
    String text("table '");
    text += mName;
    text += "'";
    return text;
}

smart_ptr<I_Trigger> Table::get_Trigger(ETriggerEvent event, ETriggerTime time, bool forEachRow) const {
    if (time != kTriggerBefore && time != kTriggerAfter) return nullptr;
    if (event != kTriggerOnInsert && event != kTriggerOnUpdate && event != kTriggerOnDelete) return nullptr;
    if (mHoldBack) return nullptr;
    return smart_ptr<I_Trigger>(mTriggers[TriggerSlot(event, time, forEachRow)]);
}

bool Table::HasTriggers(ETriggerEvent event, bool forEachRow) const {
    return mTriggers[TriggerSlot(event, kTriggerBefore, forEachRow)] != nullptr ||
           mTriggers[TriggerSlot(event, kTriggerAfter, forEachRow)] != nullptr;
}

bool Table::NeedsTrialRun(ETriggerEvent event) const {
    // A BEFORE row trigger may change the values of its record, which a run without it cannot
    // know: there the statement's own records are taken back, and what the triggers wrote
    // elsewhere stays.
    if (mTriggers[TriggerSlot(event, kTriggerBefore, true)] != nullptr) return false;
    if (HasTriggers(event, true) || HasTriggers(event, false)) return true;
    // A changed key passes on to the records that refer to it; an added record has none.
    return event == kTriggerOnUpdate && mLinks.get_Count() != 0;
}

bool Table::Fire(ETriggerEvent event, ETriggerTime time, bool forEachRow) const {
    I_Trigger* trigger = mTriggers[TriggerSlot(event, time, forEachRow)];
    if (trigger == nullptr || mHoldBack) return false;
    trigger->Fire();
    return true;
}

void Table::CheckTriggerSlot(const smart_ptr<I_Trigger>& trigger) {
    if (!trigger) return;
    const ETriggerTime time = trigger->get_TriggeredTime();
    if (time == kTriggerTimeUndefined)
        throw xTriggerError(err::kTriggerTimeRefused, trigger->get_Name(), String("Unknown"));
    if (time == kTriggerInsteadOf)
        throw xTriggerError(err::kTriggerTimeRefused, trigger->get_Name(), String("InsteadOf"));
    if (time != kTriggerBefore && time != kTriggerAfter) return;
    const u16 events = trigger->get_TriggeredEvents();
    const bool forEachRow = trigger->get_IsForEachRow();
    for (const SlotEvent& slot : kSlotEvents) {
        if (!(events & slot.event) || !mTriggers[TriggerSlot(slot.event, time, forEachRow)]) continue;
        throw xTriggerError(err::kSecondInsteadOfTrigger, trigger->get_Name(),
                            String(time == kTriggerBefore ? slot.before : slot.after), mName);
    }
}

void Table::SetTriggerSlots(const I_Trigger& trigger, I_Trigger* value) {
    const ETriggerTime time = trigger.get_TriggeredTime();
    if (time != kTriggerBefore && time != kTriggerAfter) return;
    const u16 events = trigger.get_TriggeredEvents();
    const bool forEachRow = trigger.get_IsForEachRow();
    for (const SlotEvent& slot : kSlotEvents)
        if (events & slot.event) mTriggers[TriggerSlot(slot.event, time, forEachRow)] = value;
}

void Table::AddTrigger(const smart_ptr<I_Trigger>& trigger) {
    if (!trigger) return;
    SetTriggerSlots(*trigger, trigger.get());
    // The table hears through its consumer part when the trigger goes.
    if (auto* goods = static_cast<I_Goods*>(trigger->QueryInterface(I_Goods::kIID))) AddGoods(goods);
}

void Table::RemoveTrigger(const smart_ptr<I_Trigger>& trigger) {
    if (!trigger) return;
    SetTriggerSlots(*trigger, nullptr);
    if (auto* goods = static_cast<I_Goods*>(trigger->QueryInterface(I_Goods::kIID))) RemoveGoods(goods);
}

}  // namespace kor
