/*
 * Adds to the shared SQL-text base what a view has besides its text: a column list and three
 * borrowed INSTEAD OF triggers. One table ties events to slots, and the lookup, the check and the
 * filling of slots walk it in the same order. `CheckTrigger` stores nothing; it has to run before
 * `AddTrigger`, which overwrites an occupied slot without asking.
 */
#include "database/views/view.h"

#include <iterator>

#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

const SqlTextKind kViewKind{
    .item = schema_kind::kView,
    .id = schema_kind::kViewID,
    .name = schema_kind::kViewName,
    .text = schema_kind::kViewText,
    .consumer = kConsumerView,
    .description = "view '",
    .names = &I_DatabaseEx::get_ViewNames,
    .checkNameIsUnique = &CheckViewNameIsUnique,
};

// The events in the order of the view's slots, which is the order they are tested in, with
// the text that names an occupied slot.
struct SlotEvent {
    // Tested as a bit of a trigger's event mask, but compared for equality when a slot is looked
    // up.
    ETriggerEvent event;
    const char* taken;
};
// An index here is also an index into `mTriggers`, so the two arrays must keep the same length and
// order.
constexpr SlotEvent kSlotEvents[] = {
    {kTriggerOnInsert, "InsertInsteadOf"},
    {kTriggerOnUpdate, "UpdateInsteadOf"},
    {kTriggerOnDelete, "DeleteInsteadOf"},
};

// The action times that a view refuses, by their code.
constexpr const char* kRefusedTimes[] = {"Unknown", "Before", "After"};

}  // namespace

ViewParts::ViewParts(I_DatabaseEx* database, u32 id, const String& name, const String& text,
                     const smart_ptr<I_Node>& columns, const smart_ptr<I_Node>& query)
    : SqlTextObjectOf(kViewKind, database, id, name, text, query), mColumns(columns) {}

void ViewParts::put_ViewText(const String& text) {
    // Cleared before the text changes, so that a consumer told of the change does not find the old
    // columns beside the new text.
    mColumns = nullptr;
    ChangeText(text);
}

smart_ptr<I_Trigger> ViewParts::get_InsteadOfTrigger(u32 event) const {
    // Takes one event, not a mask: insert and update combined match no row and give null.
    for (size_t i = 0; i < std::size(kSlotEvents); ++i)
        if (event == kSlotEvents[i].event) return smart_ptr<I_Trigger>(mTriggers[i]);
    return nullptr;
}

void ViewParts::CheckTrigger(const smart_ptr<I_Trigger>& trigger) {
    if (!trigger) return;
    const ETriggerTime time = trigger->get_TriggeredTime();
    if (time != kTriggerInsteadOf) {
        // A code beyond the table is reported as "Unknown" instead of reading past its end.
        const char* refused = time < std::size(kRefusedTimes) ? kRefusedTimes[time] : kRefusedTimes[0];
        throw xTriggerError(err::kTriggerTimeRefused, trigger->get_Name(), String(refused));
    }
    const u16 events = trigger->get_TriggeredEvents();
    // The first occupied slot is the one reported: a trigger for insert and update, with both
    // taken, fails with "InsertInsteadOf".
    for (size_t i = 0; i < std::size(kSlotEvents); ++i)
        if ((events & kSlotEvents[i].event) && mTriggers[i])
            throw xTriggerError(err::kSecondInsteadOfTrigger, trigger->get_Name(), String(kSlotEvents[i].taken), mName);
}

void ViewParts::SetInsteadOfTrigger(I_Trigger* trigger, bool on) {
    if (trigger == nullptr) return;
    const u16 events = trigger->get_TriggeredEvents();
    // One trigger can hold several slots: one for insert and delete sets slots 0 and 2 and leaves
    // slot 1 as it was.
    for (size_t i = 0; i < std::size(kSlotEvents); ++i)
        if (events & kSlotEvents[i].event) mTriggers[i] = on ? trigger : nullptr;
}

void ViewParts::DetachFromDatabase() {
    // The slots are borrowed from the database, so they are emptied before the base forgets it.
    for (I_Trigger*& trigger : mTriggers) trigger = nullptr;
    SqlTextObject::DetachFromDatabase();
}

View::View(const smart_ptr<I_DatabaseEx>& database, const String& name)
    : Unknown_Over(database.get(), 0u, name, String(), nullptr, nullptr) {}

View::View(I_DatabaseEx* database, u32 id, const String& name, const String& text, const smart_ptr<I_Node>& columns,
           const smart_ptr<I_Node>& query)
    : Unknown_Over(database, id, name, text, columns, query) {}

}  // namespace kor
