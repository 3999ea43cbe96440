/*
 * Checks the use of NEW and OLD against the trigger in the environment, throwing on a refusal and
 * returning silently otherwise. CheckTriggerReference judges a mention of an alias,
 * CheckAssignment a write to a leaf.
 */
#include "expressions/fields/trigger_aliases.h"

#include "expressions/environment/environment.h"
#include "frame/error_codes.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

[[noreturn]] void RefuseReference(const I_Trigger& trigger, const char* alias, const char* why) {
    throw xTriggerError(err::kTriggerReferenceRefused, trigger.get_Name(), String(alias), String(why));
}

}  // namespace

void CheckTriggerReference(const Environment& environment, ETriggerAlias alias) {
    const I_Trigger* trigger = environment.trigger;
    if (trigger == nullptr) throw xFeatureError(err::kFeatureNotSupported, String("NEW or OLD outside trigger body"));
    if (!trigger->get_IsForEachRow()) RefuseReference(*trigger, "NEW or OLD", "for each statement");
    const u16 events = trigger->get_TriggeredEvents();
    // Events are tested as bits, so one event is enough to refuse: a trigger on insert and update
    // may not name OLD, and one on insert and delete may name neither alias.
    if (alias == kAliasOld && (events & kTriggerOnInsert) != 0) RefuseReference(*trigger, "OLD", "on insert");
    if (alias == kAliasNew && (events & kTriggerOnDelete) != 0) RefuseReference(*trigger, "NEW", "on delete");
}

void ENode_Field::CheckAssignment(const Environment& environment) const {
    const I_Trigger* trigger = environment.trigger;
    if (trigger == nullptr)
        throw xFeatureError(err::kFeatureNotSupported, String("Assign expression to field outside trigger body"));
    // Stays null only for BEFORE; any other time, including an unknown one, gets a name and is
    // refused below.
    const char* refusedTime = nullptr;
    switch (trigger->get_TriggeredTime()) {
        case kTriggerBefore:
            break;
        case kTriggerAfter:
            refusedTime = "AFTER";
            break;
        case kTriggerInsteadOf:
            refusedTime = "INSTEAD OF";
            break;
        default:
            refusedTime = "NONE";
            break;
    }
    if (refusedTime != nullptr) throw xTriggerError(err::kTriggerTimeRefused, trigger->get_Name(), String(refusedTime));
    // A leaf without an alias is refused here as well, since only NEW passes.
    if (mTriggerAlias != kAliasNew) RefuseReference(*trigger, "OLD", "assignment");
    if ((trigger->get_TriggeredEvents() & kTriggerOnDelete) != 0) RefuseReference(*trigger, "NEW", "on delete");
}

}  // namespace kor
