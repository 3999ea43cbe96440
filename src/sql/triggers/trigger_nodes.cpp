/*
 * Carries out CREATE, DROP, ALTER and SHOW TRIGGER against the triggers of the environment's
 * database. For CREATE TRIGGER, Check resolves the target and gathers the events into fields of
 * the node, and Run reads those fields, so Check has to come first on the same node. The
 * statements that change triggers clear the plan pool in Check and report a schema change from
 * Run. A stored trigger parses its text back into a Node_Trigger_Def and takes just the body and
 * the WHEN condition from it, without calling that node's Check or Run.
 */
#include "sql/triggers/trigger_nodes.h"

#include "expressions/constants.h"
#include "expressions/name_lists.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_environment.h"
#include "sql/cursor/cursor_on_values.h"
#include "sql/database/sql_pools.h"
#include "sql/procedures/block_nodes.h"

namespace kor::ksql {

namespace {

// Turns an environment without a database into an internal error, so that callers can use the
// reference without a null test of their own.
I_DatabaseEx& DatabaseOf(const SqlEnvironment& env) {
    if (env.database == nullptr) throw xInternalError(0x99000);
    return *env.database;
}

// What a trigger is, apart from its name and ID: what OR REPLACE changes and, on a failure,
// gives back.
struct TriggerShape {
    bool forEachRow;
    String text;
    bool enabled;
    ETriggerTime time;
    u16 events;
    // These two are counted references, while the trigger itself only borrows its target. They
    // keep the old table or view alive while the trigger is detached, so that it can be attached
    // again.
    smart_ptr<I_TableEx> table;
    smart_ptr<I_View> view;

    // The values are matched to the fields by position, so a field added or moved above must be
    // added or moved here too, and in the list that Replace builds.
    static TriggerShape Of(const I_Trigger& trigger) {
        return {
            trigger.get_IsForEachRow(),    trigger.get_Text(),  trigger.get_IsEnabled(), trigger.get_TriggeredTime(),
            trigger.get_TriggeredEvents(), trigger.get_Table(), trigger.get_View()};
    }

    // Detaches first, so that the slots of the target are free for the shape's own check.
    void ApplyTo(I_Trigger& trigger) const {
        trigger.put_Table(nullptr);
        trigger.put_View(nullptr);
        trigger.put_IsForEachRow(forEachRow);
        trigger.put_IsEnabled(enabled);
        trigger.put_TriggeredTime(time);
        trigger.put_TriggeredEvents(events);
        // Attaching hands the trigger itself to the target's check, which can see only what is
        // already set; row mode, time and events therefore come first. At most one of the two is
        // set, since attaching to a view detaches from a table and the other way round.
        if (table) trigger.put_Table(table);
        if (view) trigger.put_View(view);
        // Unlike the other setters, put_Text does not return early on an equal value: it drops the
        // compiled body each time, so the next compile starts from this text.
        trigger.put_Text(text);
    }
};

}  // namespace

// ---------------------------------------------------------------- events

Node_Trigger_Event::~Node_Trigger_Event() = default;

void Node_Trigger_Event::put_Columns(smart_ptr<Name_List> columns) { mColumns = std::move(columns); }

void Node_Trigger_Event::Dump(I_OStream& stream) {
    DumpLine(stream, "TriggerEvent");
    DumpIndentGuard level(stream);
    DumpNumberLine(stream, mKind);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mColumns.get()));
}

// ---------------------------------------------------------------- CREATE TRIGGER

Node_Trigger_Def::Node_Trigger_Def(std::string name, bool orReplace, bool ifNotExists, u32 time,
                                   smart_ptr<TriggerEventList> events, std::string target, bool forEachRow,
                                   smart_ptr<I_ENode> when, smart_ptr<Node_Block> body, std::string text)
    : mName(std::move(name)),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists),
      mTime(time),
      mEvents(events ? std::move(events) : smart_ptr<TriggerEventList>(new TriggerEventList())),
      mTarget(std::move(target)),
      mForEachRow(forEachRow),
      mWhen(std::move(when)),
      mBody(std::move(body)),
      mText(std::move(text)) {}

// Defined here because the header only forward-declares Node_Block, I_Table and I_View, and
// releasing the members needs the full classes.
Node_Trigger_Def::~Node_Trigger_Def() = default;

smart_ptr<Node_Block> Node_Trigger_Def::get_Body() const { return mBody; }

void Node_Trigger_Def::Check(SqlEnvironment* env) {
    // Comes before the target is looked up, so the pool is cleared even when the statement is then
    // refused.
    ClearPlanPool(*env);
    I_DatabaseEx& database = DatabaseOf(*env);
    const String target = StringFromUTF8(mTarget);
    // A view takes precedence over a table of the same name. Past the test below exactly one of
    // mView and mTable is set, and Run picks the kind of trigger by mView alone.
    mView = database.get_View(target);
    mTable = mView ? smart_ptr<I_Table>() : database.get_Table(target);
    if (!mView && !mTable) throw xTableError(kor::err::kTableNotFound, target);
    // Starts from zero so that a second Check of this node does not keep bits of the first. Kinds
    // are combined with OR: kinds 1 and 4 would give 5, and naming one of them twice would still
    // give 5.
    mEventBits = 0;
    for (const smart_ptr<Node_Trigger_Event>& event : *mEvents) {
        // A trigger fires on every UPDATE of its table: a column list would promise otherwise.
        // Only a new definition is refused; a stored one compiles without this check.
        if (event->get_HasColumns())
            throw xFeatureError(err::kFeatureNotSupported,
                                String("a column list after UPDATE OF, for the trigger would fire on every UPDATE of "
                                       "the table; write UPDATE and test the columns in WHEN"));
        mEventBits |= event->get_Kind();
    }
}

void Node_Trigger_Def::Replace(const smart_ptr<I_Trigger>& trigger, const String& text) {
    // Must be taken before the first change, as it is the only record of the old definition. The
    // new shape is always enabled, so replacing a disabled trigger enables it.
    const TriggerShape old = TriggerShape::Of(*trigger);
    const TriggerShape next{
        mForEachRow, text, true, static_cast<ETriggerTime>(mTime), mEventBits, query_interface<I_TableEx>(mTable),
        mView};
    try {
        next.ApplyTo(*trigger);
        // Compiling inside the try block finds a faulty body or condition while the old definition
        // can still be put back, not at the next firing.
        trigger->Compile();
    } catch (...) {
        // Restoring the text leaves the trigger uncompiled; its next firing compiles the old text
        // again.
        old.ApplyTo(*trigger);
        throw;
    }
}

RunSignal Node_Trigger_Def::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const String name = StringFromUTF8(mName);
    const String text = StringFromUTF8(mText);
    // OR REPLACE wins when both options are given. With IF NOT EXISTS alone, an existing trigger
    // ends the statement with no change and no schema flag. With neither option, or when the name
    // is free, control goes on to the creation below.
    if (mOrReplace || mIfNotExists) {
        if (const smart_ptr<I_Trigger> existing = database.get_Trigger(name)) {
            if (!mOrReplace) return {};
            Replace(existing, text);
            env->changeFlags |= kQueryChangedSchema;
            return {};
        }
    }
    const auto time = static_cast<ETriggerTime>(mTime);
    if (mView)
        database.CreateViewTrigger(name, mView, mForEachRow, text, true, time, mEventBits);
    else
        database.CreateTrigger(name, mTable, mForEachRow, text, true, time, mEventBits);
    env->changeFlags |= kQueryChangedSchema;
    return {};
}

// The number lines carry no labels, so their order alone tells them apart: OR REPLACE, IF NOT
// EXISTS, then the time.
void Node_Trigger_Def::Dump(I_OStream& stream) {
    DumpLine(stream, "TriggerCreate");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    DumpNumberLine(stream, mOrReplace ? 1 : 0);
    DumpNumberLine(stream, mIfNotExists ? 1 : 0);
    DumpNumberLine(stream, static_cast<i32>(mTime));
    for (const smart_ptr<Node_Trigger_Event>& event : *mEvents) event->Dump(stream);
    DumpStringLine(stream, StringFromUTF8(mTarget));
    DumpNumberLine(stream, mForEachRow ? 1 : 0);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mWhen.get()));
    if (mBody) mBody->Dump(stream);
}

// ---------------------------------------------------------------- DROP and ALTER TRIGGER

void Node_TriggerDropDef::Check(SqlEnvironment* env) { ClearPlanPool(*env); }

RunSignal Node_TriggerDropDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const String name = StringFromUTF8(mName);
    // A missing trigger is an error unless IF EXISTS was written.
    if (const smart_ptr<I_Trigger> trigger = database.get_Trigger(name))
        database.DropTrigger(trigger);
    else if (!mIfExists)
        throw xTriggerError(kor::err::kTriggerNotFound, name);
    env->changeFlags |= kQueryChangedSchema;
    return {};
}

void Node_TriggerDropDef::Dump(I_OStream& stream) {
    DumpLine(stream, "TriggerDrop");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    if (mIfExists) DumpNameNumberLine(stream, 1, "IfExists");
}

void Node_TriggerAlterDef::Check(SqlEnvironment* env) { ClearPlanPool(*env); }

RunSignal Node_TriggerAlterDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    const String name = StringFromUTF8(mName);
    const smart_ptr<I_Trigger> trigger = DatabaseOf(*env).get_Trigger(name);
    if (!trigger) throw xTriggerError(kor::err::kTriggerNotFound, name);
    // The setter returns early when the flag already has this value. The text and the compiled
    // body stay as they are, since Fire tests the flag at each firing.
    trigger->put_IsEnabled(mEnable);
    env->changeFlags |= kQueryChangedSchema;
    return {};
}

void Node_TriggerAlterDef::Dump(I_OStream& stream) {
    DumpLine(stream, "TriggerAlter");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mName));
    // DISABLE prints no line of its own; it shows by the absence of this one.
    if (mEnable) DumpNameNumberLine(stream, 1, "IfEnabled");
}

// ---------------------------------------------------------------- SHOW TRIGGERS

RunSignal Node_TriggersShowDef::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>&) {
    I_DatabaseEx& database = DatabaseOf(*env);
    const u32 count = database.get_TriggerCount();
    std::vector<ValueRow> rows;
    rows.reserve(count);
    // Positions run from 1 to count inclusive: with three triggers the loop asks for 1, 2 and 3.
    // An empty position is skipped, so there can be fewer rows than count.
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_Trigger> trigger = database.get_TriggerAt(i);
        if (!trigger) continue;
        // The values must stand in the order of the column names given to the cursor below. The
        // enabled value is the effective one: a trigger that is enabled but not active shows 0.
        rows.push_back({smart_ptr<I_ENode>(new ENode_Int(trigger->get_ID())),
                        smart_ptr<I_ENode>(new ENode_Str(trigger->get_Name())),
                        smart_ptr<I_ENode>(new ENode_Int(trigger->get_IsEnabled() ? 1 : 0)),
                        smart_ptr<I_ENode>(new ENode_Str(trigger->get_Text()))});
    }
    // The rows are complete before the cursor is made, so reading it does not walk the database's
    // trigger list.
    env->resultCursor = new CursorOnValues(env->get_SqlDatabase(), std::move(rows),
                                           {String("ID"), String("Name"), String("Enabled"), String("Text")});
    return {};
}

void Node_TriggersShowDef::Dump(I_OStream& stream) { DumpLine(stream, "Triggers Show"); }

}  // namespace kor::ksql
