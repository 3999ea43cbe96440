/*
 * Carries out CREATE, ALTER, DROP and SHOW EVENTS as plain record work on the event table. Check
 * must run before Execute: it finds the tables, fields and link that Execute then uses without
 * testing them. CREATE and ALTER resolve their schedule, fill the event table's record buffer
 * field by field and store it with a single AddRecord or UpdateRecord; names and schedules are
 * refused before the first field is touched. SHOW goes the other way, from the database's record
 * over the link to its events, whose values become the rows of a cursor.
 */
#include "sql/statements/events/event_nodes.h"

#include <cstring>
#include <string>

#include "expressions/constants.h"
#include "expressions/current_markers.h"
#include "expressions/node.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/type_def.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/cursor/cursor_on_values.h"

namespace kor::ksql {

namespace {

constexpr const char* kEventTable = "sysevent";
constexpr const char* kDatabaseTable = "sysdatabase";
constexpr const char* kDatabaseLink = "Lnk_sysevent_sysdatabase";
// The order must match EventField: PrepareWrite puts the field found under name i at index i, and
// Field() picks it by enumerator. With "starts" and "ends" swapped here, every start would be
// written as an end. The name field is kept apart, in mNameField.
constexpr std::array<const char*, Node_Event::kEventFieldCount> kFieldNames = {
    "enabled",    "preserve_on_completion", "action",        "comment", "created", "modified",
    "execute_at", "interval_value",         "interval_unit", "starts",  "ends"};
// 9999-12-31 23:59:59.000: where an EVERY schedule without ENDS ends.
constexpr i64 kEndOfTime = 0x004E1F9FBF7D8000;

// What a host must make before events can be kept: the engine makes none of the three.
constexpr const char* kEventTablesMadeByHost =
    "; a host that keeps events creates the tables \"sysevent\" and \"sysdatabase\" and the link "
    "\"Lnk_sysevent_sysdatabase\" first, as the SQL reference shows.";

// The result is never null, so callers keep it without a test. The name also chooses the wording
// of the error, which tells the host which of the two tables it has yet to make.
smart_ptr<I_Table> FindTableOrThrow(const SqlEnvironment& env, const char* name) {
    smart_ptr<I_Table> table = env.database->FindTable(String(name));
    if (!table) {
        const char* what = std::strcmp(name, kEventTable) == 0 ? " This database has no event table \""
                                                               : " This database has no table of databases \"";
        throw xTableError(
            0x70503, name,
            (what + std::string(name) + "\": the engine never makes it" + kEventTablesMadeByHost).c_str());
    }
    return table;
}

smart_ptr<I_Link> FindDatabaseLinkOrThrow(const SqlEnvironment& env) {
    smart_ptr<I_Link> link = env.database->get_Link(String(kDatabaseLink));
    if (!link)
        throw xLinkError(0x81502, kDatabaseLink,
                         (std::string(" This database does not tie events to their databases: the engine never "
                                      "makes the link") +
                          kEventTablesMadeByHost)
                             .c_str());
    return link;
}

// Called from Check for every field a statement uses, so a table that lacks one is refused before
// a record is touched, not halfway through writing it.
smart_ptr<I_Field> FindFieldOrThrow(const smart_ptr<I_Table>& table, const char* name) {
    smart_ptr<I_Field> field = table->get_Field(String(name));
    if (!field) throw xFieldError(0x8050B, name);
    return field;
}

// A value of `field`'s type holding `text`; the search key of a lookup by name.
smart_ptr<I_Value> SearchValue(const smart_ptr<I_Field>& field, String text) {
    // The text goes into a clone, because writing it into the field's own value would change the
    // record buffer.
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_String(text.c_str(), text.c_str() + text.length());
    return value;
}

// The null mark is cleared before the value is asked for, and both steps get the same kind: kNew
// from CREATE, kChange from ALTER. PutBool and WriteDateTime keep to the same order.
void PutText(I_Field& field, const String& text, EChangeKind kind) {
    field.put_IsNull(false, kind);
    field.get_ValueForChange(kind)->put_String(text.c_str(), text.c_str() + text.length());
}

void PutBool(I_Field& field, bool value, EChangeKind kind) {
    field.put_IsNull(false, kind);
    field.get_ValueForChange(kind)->put_Boolean(value);
}

// Two events of one name could not be told apart by ALTER or DROP.
[[noreturn]] void RefuseTakenName(const std::string& name, std::u16string_view remedy) {
    // The caller supplies the remedy because the ways out differ: CREATE can offer IF NOT EXISTS,
    // while ALTER can only ask for another name or a DROP.
    std::u16string message = u"An event named \"";
    message += StringFromUTF8(name).view();
    message += u"\" exists already: ";
    message += remedy;
    throw xWordedError(kor::err::kUniqueViolated, std::move(message));
}

// Empty text writes no line at all, so a statement without a comment has a shorter dump, not a
// blank line in it.
void DumpText(I_OStream& stream, const std::string& text) {
    if (!text.empty()) DumpStringLine(stream, StringFromUTF8(text));
}

// A null node, such as the schedule of an ALTER without ON SCHEDULE, writes nothing.
void DumpChild(I_OStream& stream, I_Unknown* node) {
    if (node != nullptr) DumpNodeAndRelease(stream, query_interface<I_Node>(node));
}

}  // namespace

// The cast of a null schedule gives null, so a null mSchedule stands for a statement without ON
// SCHEDULE. Later code tests it before each use.
Node_Event::Node_Event(std::string name, smart_ptr<I_SqlNode> schedule, smart_ptr<I_SqlNode> action,
                       std::string actionText)
    : mName(std::move(name)),
      mSchedule(dynamic_cast<Node_Schedule*>(schedule.get())),
      mAction(std::move(action)),
      mActionText(StringFromUTF8(std::move(actionText))) {}

// The first step of CREATE, ALTER and DROP, and all that DROP needs. The table is looked for
// before the name is tested, so a database that keeps no events reports that first.
void Node_Event::CheckEvent(SqlEnvironment& env) {
    mEventTable = FindTableOrThrow(env, kEventTable);
    mNameField = FindFieldOrThrow(mEventTable, "name");
    if (mName.empty()) throw xScheduleError(0x65502);
}

// Needs mEventTable, so CheckEvent must have run before it.
void Node_Event::PrepareWrite(SqlEnvironment& env) {
    for (u32 i = 0; i < kEventFieldCount; ++i) mFields[i] = FindFieldOrThrow(mEventTable, kFieldNames[i]);
    // The clock must be ready before ResolveSchedule is called below, since a schedule without
    // STARTS asks it for the present time.
    mClock = smart_ptr<I_ENode>(new ENode_Current_TimeStamp);
    mClock->Prepare(&env);
    if (mSchedule) {
        mSchedule->Check(&env);
        // The result is dropped on purpose: this call only lets a bad schedule throw during Check.
        // Execute resolves it again with the time of its own run.
        ResolveSchedule(env);
    }
}

// A time of 0 means that the clause was not given. EVERY 1 DAY with neither STARTS nor ENDS, run
// at time T, thus gives starts = T and ends = kEndOfTime.
Node_Event::Resolved Node_Event::ResolveSchedule(SqlEnvironment&) const {
    Resolved r;
    r.unit = mSchedule->get_IntervalUnit();
    r.quantity = mSchedule->get_IntervalQuantity();
    r.executeAt = mSchedule->get_ExecuteAt();
    r.starts = mSchedule->get_Starts();
    r.ends = mSchedule->get_Ends();
    // A one-time event is complete here. It skips the tests of range and interval, and
    // WriteSchedule stores NULL for its start and end.
    if (r.executeAt != 0) return r;
    if (r.starts == 0) r.starts = Now();
    if (r.ends == 0) r.ends = kEndOfTime;
    const String name = StringFromUTF8(mName);
    // Equal times are refused too. Since a missing STARTS has become the present time, an ENDS
    // that has already passed fails here as well, so a statement that passed Check can still be
    // refused when it runs later.
    if (r.starts >= r.ends) throw xScheduleError(0x65500, name);
    if (r.quantity == 0 || r.unit == 0)
        throw xScheduleError(0x65504, name, String("empty: EVERY takes 1 unit or more"));
    return r;
}

void Node_Event::WriteDateTime(EventField field, i64 value, EChangeKind kind) const {
    Field(field).put_IsNull(false, kind);
    Field(field).get_ValueForChange(kind)->put_LLong(value);
}

void Node_Event::WriteSchedule(const Resolved& schedule, EChangeKind kind) const {
    if (schedule.executeAt != 0) {
        WriteDateTime(kExecuteAt, schedule.executeAt, kind);
        // An ALTER from EVERY to AT has to clear the old start and end, or the record would
        // describe both kinds of schedule at once. The other branch clears execute_at for the same
        // reason.
        Field(kStarts).put_IsNull(true, kind);
        Field(kEnds).put_IsNull(true, kind);
    } else {
        Field(kExecuteAt).put_IsNull(true, kind);
        WriteDateTime(kStarts, schedule.starts, kind);
        WriteDateTime(kEnds, schedule.ends, kind);
    }
    // Interval and unit are written for both kinds of schedule, so an ALTER always replaces the
    // pair that the event had before.
    Field(kIntervalValue).put_IsNull(false, kind);
    Field(kIntervalValue).get_ValueForChange(kind)->put_UShort(schedule.quantity);
    Field(kIntervalUnit).put_IsNull(false, kind);
    // The unit is stored as a 16-bit code, the same one that SHOW EVENTS reads back and turns into
    // a word with UnitName.
    Field(kIntervalUnit).get_ValueForChange(kind)->put_UShort(static_cast<u16>(schedule.unit));
}

// Uses mNameField, so CheckEvent must have run. The name is searched as written, whereas names of
// databases are lowered first.
RecID Node_Event::FindEvent(const std::string& name) const {
    return mNameField->FindFirstValue(SearchValue(mNameField, StringFromUTF8(name)), nullptr, false);
}

void Node_Event::DumpEvent(I_OStream& stream) const { DumpText(stream, mName); }

// ---------------------------------------------------------------- CREATE EVENT

Node_EventCreateDef::Node_EventCreateDef(std::string name, std::string database, smart_ptr<I_SqlNode> schedule,
                                         bool ifNotExists, bool notPreserve, bool enabled, std::string comment,
                                         smart_ptr<I_SqlNode> action, std::string actionText)
    : Node_Event(std::move(name), std::move(schedule), std::move(action), std::move(actionText)),
      mDatabase(std::move(database)),
      mIfNotExists(ifNotExists),
      mNotPreserve(notPreserve),
      mEnabled(enabled),
      mComment(std::move(comment)) {}

void Node_EventCreateDef::Check(SqlEnvironment* env) {
    CheckEvent(*env);
    PrepareWrite(*env);
    mDatabaseLink = FindDatabaseLinkOrThrow(*env);
    mDatabaseTable = FindTableOrThrow(*env, kDatabaseTable);
    mDatabaseName = FindFieldOrThrow(mDatabaseTable, "name");
    // A new event must have an action. ALTER makes no such test, because there a missing DO keeps
    // the stored action.
    if (mActionText.isEmpty()) throw xScheduleError(0x65503, StringFromUTF8(mName));
}

void Node_EventCreateDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    String database = StringFromUTF8(mDatabase);
    // The database is searched by its lowered name, so Shop looks for shop, while the error below
    // shows the name as the statement gave it.
    database.toLower();
    const RecID owner = mDatabaseName->FindFirstValue(SearchValue(mDatabaseName, database), nullptr, false);
    if (owner == 0) throw xScheduleError(0x65501, StringFromUTF8(mName), StringFromUTF8(mDatabase));
    // Resolved before SetBlank, so that a refused schedule leaves the record buffer alone. The
    // default value is never stored, since WriteSchedule is called only when there is a schedule.
    const Resolved schedule = mSchedule ? ResolveSchedule(*env) : Resolved();
    env->changeFlags |= kQueryChangedSchema;
    if (FindEvent(mName) != 0) {
        // With IF NOT EXISTS the stored event stays as it is, and affectedCount does not grow.
        if (mIfNotExists) return;
        RefuseTakenName(mName, u"give the new one another name, or keep the old one with CREATE EVENT IF NOT EXISTS.");
    }

    constexpr EChangeKind kNew = kChangeWithoutOldValue;
    // Starts the new record in the buffer, so it must come before the first field is written.
    // Fields not set below, such as "modified" or an absent comment, stay as SetBlank leaves them.
    mEventTable->SetBlank(kNew);
    PutText(*mNameField, StringFromUTF8(mName), kNew);
    PutBool(Field(kEnabled), mEnabled, kNew);
    // The clause is kept in its negative form and the field in its positive one, hence the
    // negation: NOT PRESERVE makes mNotPreserve true and stores false.
    PutBool(Field(kPreserveOnCompletion), !mNotPreserve, kNew);
    PutText(Field(kAction), mActionText, kNew);
    if (!mComment.empty()) PutText(Field(kComment), StringFromUTF8(mComment), kNew);
    WriteDateTime(kCreated, Now(), kNew);
    if (mSchedule) WriteSchedule(schedule, kNew);
    const RecID event = mEventTable->AddRecord();
    // An id of 0 means that no record was added, so there is nothing to link or count.
    if (event == 0) return;
    // Linking needs the id that AddRecord gave, so it cannot come earlier. SHOW EVENTS reaches
    // events through this link alone and would not list one without it.
    mDatabaseLink->LinkRecords(RecIDPair{owner, event});
    ++env->affectedCount;
    // Flushed after the link is made, so that the record and its tie to the database are written
    // out together.
    env->database->Flush();
}

void Node_EventCreateDef::Dump(I_OStream& stream) {
    DumpLine(stream, "EventCreateDef");
    DumpIndentGuard indent(stream);
    DumpEvent(stream);
    DumpText(stream, mDatabase);
    DumpChild(stream, static_cast<SqlNode*>(mSchedule.get()));
    // The three flags are dumped as bare numbers, so only their order tells them apart.
    DumpNumberLine(stream, mIfNotExists);
    DumpNumberLine(stream, mNotPreserve);
    DumpNumberLine(stream, mEnabled);
    DumpText(stream, mComment);
    DumpChild(stream, mAction.get());
}

// ---------------------------------------------------------------- ALTER EVENT

Node_EventAlterDef::Node_EventAlterDef(std::string name, std::string newName, smart_ptr<I_SqlNode> schedule,
                                       std::optional<bool> notPreserve, std::optional<bool> enabled,
                                       std::string comment, smart_ptr<I_SqlNode> action, std::string actionText)
    : Node_Event(std::move(name), std::move(schedule), std::move(action), std::move(actionText)),
      mNewName(std::move(newName)),
      mNotPreserve(notPreserve),
      mEnabled(enabled),
      mComment(std::move(comment)) {}

// The link and the database table are not looked up, because ALTER leaves the event with the
// database it already belongs to.
void Node_EventAlterDef::Check(SqlEnvironment* env) {
    CheckEvent(*env);
    PrepareWrite(*env);
}

void Node_EventAlterDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const RecID event = FindEvent(mName);
    if (event == 0) throw xScheduleError(0x65505, StringFromUTF8(mName));
    // Renaming an event to the name it already has is let through. Without that test, FindEvent
    // would find the event itself and refuse the name as taken.
    if (!mNewName.empty() && mNewName != mName && FindEvent(mNewName) != 0)
        RefuseTakenName(mNewName, u"RENAME TO a name that no event has, or DROP EVENT that one first.");
    const Resolved schedule = mSchedule ? ResolveSchedule(*env) : Resolved();
    // Makes the event the table's current record before any field is written, so that fields whose
    // clauses are absent keep their stored values. The checks that can refuse the statement come
    // before this step.
    mEventTable->put_RecID(event);

    constexpr EChangeKind kChange = kKeepOldValue;
    if (!mNewName.empty()) PutText(*mNameField, StringFromUTF8(mNewName), kChange);
    // The test asks whether the clause was given and the star reads its value. DISABLED holds
    // false, so it passes the test and writes false, while a statement with neither word skips the
    // line. The next line works the same way.
    if (mEnabled) PutBool(Field(kEnabled), *mEnabled, kChange);
    if (mNotPreserve) PutBool(Field(kPreserveOnCompletion), !*mNotPreserve, kChange);
    // The action node only shows that DO was given; what is stored is its text.
    if (mAction) PutText(Field(kAction), mActionText, kChange);
    if (!mComment.empty()) PutText(Field(kComment), StringFromUTF8(mComment), kChange);
    WriteDateTime(kModified, Now(), kChange);
    if (mSchedule) WriteSchedule(schedule, kChange);
    mEventTable->UpdateRecord(event);
    ++env->affectedCount;
    env->changeFlags |= kQueryChangedSchema;
    env->database->Flush();
}

void Node_EventAlterDef::Dump(I_OStream& stream) {
    DumpLine(stream, "EventAlterDef");
    DumpIndentGuard indent(stream);
    DumpEvent(stream);
    DumpText(stream, mNewName);
    DumpChild(stream, static_cast<SqlNode*>(mSchedule.get()));
    // An absent clause is dumped as true, so this line and the next are there in every dump.
    DumpNumberLine(stream, mNotPreserve.value_or(true));
    DumpNumberLine(stream, mEnabled.value_or(true));
    DumpText(stream, mComment);
    DumpChild(stream, mAction.get());
}

// ---------------------------------------------------------------- DROP EVENT

Node_EventDropDef::Node_EventDropDef(std::string name, bool ifExists)
    : Node_Event(std::move(name), {}, {}, {}), mIfExists(ifExists) {}

// DROP writes no fields and has no schedule, so PrepareWrite is not needed.
void Node_EventDropDef::Check(SqlEnvironment* env) { CheckEvent(*env); }

void Node_EventDropDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const RecID event = FindEvent(mName);
    // With IF EXISTS a missing event is no error: nothing is deleted or flushed, and affectedCount
    // stays as it was.
    if (event == 0 && !mIfExists) throw xScheduleError(0x65505, StringFromUTF8(mName));
    if (event != 0) {
        mEventTable->DeleteRecord(event);
        env->database->Flush();
        ++env->affectedCount;
    }
    env->changeFlags |= kQueryChangedSchema;
}

void Node_EventDropDef::Dump(I_OStream& stream) {
    DumpLine(stream, "EventDropDef");
    DumpIndentGuard indent(stream);
    DumpEvent(stream);
    DumpNumberLine(stream, mIfExists);
}

// ---------------------------------------------------------------- SHOW EVENTS

namespace {

// The columns of SHOW EVENTS: the field each comes from, the name it shows and how its value is
// copied. "Enabled" is the one column named apart from its field.
enum class ShowKind { kText, kNumber, kDateTime, kUnit };
struct ShowColumn {
    const char* field;
    const char* title;
    ShowKind kind;
};
// The order here is the order of the columns shown, and mFields[i] holds the field of entry i. The
// number of entries must equal kColumnCount, which bounds the loops over both.
constexpr std::array<ShowColumn, 13> kShowColumns = {{
    {"name", "name", ShowKind::kText},
    {"enabled", "Enabled", ShowKind::kNumber},
    {"preserve_on_completion", "preserve_on_completion", ShowKind::kNumber},
    {"action", "action", ShowKind::kText},
    {"comment", "comment", ShowKind::kText},
    {"created", "created", ShowKind::kDateTime},
    {"modified", "modified", ShowKind::kDateTime},
    {"last_executed", "last_executed", ShowKind::kDateTime},
    {"execute_at", "execute_at", ShowKind::kDateTime},
    {"interval_value", "interval_value", ShowKind::kNumber},
    {"interval_unit", "interval_unit", ShowKind::kUnit},
    {"starts", "starts", ShowKind::kDateTime},
    {"ends", "ends", ShowKind::kDateTime},
}};

// The code is the index into the names: 4 gives "Day", while 0 and anything from 8 up give
// "Unknown".
const char* UnitName(u16 code) {
    static constexpr std::array<const char*, 8> kNames = {"Unknown", "Year", "Month",  "Week",
                                                          "Day",     "Hour", "Minute", "Second"};
    return code < kNames.size() ? kNames[code] : kNames[0];
}

// Makes a constant of the type that suits the column. The unit is the one kind that is translated,
// so its case leaves the switch for the return at the end.
smart_ptr<I_ENode> ShowValue(ShowKind kind, const smart_ptr<I_Value>& value) {
    switch (kind) {
        case ShowKind::kText:
            return MakeConstFromValue(kTypeString, value, {});
        case ShowKind::kNumber:
            return MakeConstFromValue(kTypeLLong, value, {});
        case ShowKind::kDateTime:
            return MakeConstFromValue(kTypeDateTime, value, {});
        case ShowKind::kUnit:
            break;
    }
    // A NULL unit is read as code 0 and therefore shows as "Unknown".
    return smart_ptr<I_ENode>(new ENode_Str(String(UnitName(value->get_IsNull() ? 0 : value->get_UShort()))));
}

}  // namespace

Node_EventsShowDef::Node_EventsShowDef(std::string database) : mDatabase(std::move(database)) {}

// Does the lookups itself, since this class is not a Node_Event and has no event name to check.
void Node_EventsShowDef::Check(SqlEnvironment* env) {
    // The event table is looked for first: a database that keeps no events lacks it too.
    mEventTable = FindTableOrThrow(*env, kEventTable);
    mDatabaseLink = FindDatabaseLinkOrThrow(*env);
    mDatabaseTable = FindTableOrThrow(*env, kDatabaseTable);
    mDatabaseName = FindFieldOrThrow(mDatabaseTable, "name");
    for (u32 i = 0; i < kColumnCount; ++i) mFields[i] = FindFieldOrThrow(mEventTable, kShowColumns[i].field);
}

void Node_EventsShowDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    String database = StringFromUTF8(mDatabase);
    database.toLower();
    const RecID owner = mDatabaseName->FindFirstValue(SearchValue(mDatabaseName, database), nullptr, false);
    if (owner == 0) throw xDBError(0x51504, StringFromUTF8(mDatabase));
    std::vector<ValueRow> rows;
    // When FindLinked gives no set, the rows stay empty and the result is a cursor that has its
    // column names but no records.
    if (const smart_ptr<ArraySet> events = mDatabaseLink->FindLinked(owner, mDatabaseTable, mEventTable, false)) {
        // Items of the set are numbered from 1, so the last one is at get_Count() itself.
        for (u32 i = 1; i <= events->get_Count(); ++i) {
            const RecID event = events->get_Item(i);
            // The fields in mFields read from the table's current record. Each event must
            // therefore be made current first, and its row completed before the loop moves on to
            // the next.
            mEventTable->put_RecID(event);
            ValueRow row;
            row.reserve(kColumnCount);
            for (u32 i = 0; i < kColumnCount; ++i)
                row.push_back(ShowValue(kShowColumns[i].kind, mFields[i]->get_Value()));
            rows.push_back(std::move(row));
        }
    }
    std::vector<String> names;
    for (const ShowColumn& column : kShowColumns) names.emplace_back(column.title);
    // The result is handed over through env->resultCursor. The rows and names are moved into the
    // cursor, so it does not depend on which event record is current afterwards.
    env->resultCursor =
        smart_ptr<I_Cursor>(new CursorOnValues(env->get_SqlDatabase(), std::move(rows), std::move(names)));
}

void Node_EventsShowDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Show Events");
    DumpIndentGuard indent(stream);
    DumpLine(stream, "From DB name:");
    DumpText(stream, mDatabase);
}

// Like the three factories below, this only builds the node from the parsed parts. Nothing is
// looked up in the database until Check.
smart_ptr<I_SqlNode> CreateEventsShowDef(const std::string& database) {
    return smart_ptr<I_SqlNode>(new Node_EventsShowDef(database));
}

smart_ptr<I_SqlNode> CreateEventCreateDef(const std::string& name, const std::string& database,
                                          smart_ptr<I_SqlNode> schedule, bool ifNotExists, bool notPreserve,
                                          bool enabled, const std::string& comment, smart_ptr<I_SqlNode> action,
                                          const std::string& actionText) {
    return smart_ptr<I_SqlNode>(new Node_EventCreateDef(name, database, std::move(schedule), ifNotExists, notPreserve,
                                                        enabled, comment, std::move(action), actionText));
}

smart_ptr<I_SqlNode> CreateEventAlterDef(const std::string& name, const std::string& newName,
                                         smart_ptr<I_SqlNode> schedule, std::optional<bool> notPreserve,
                                         std::optional<bool> enabled, const std::string& comment,
                                         smart_ptr<I_SqlNode> action, const std::string& actionText) {
    return smart_ptr<I_SqlNode>(new Node_EventAlterDef(name, newName, std::move(schedule), notPreserve, enabled,
                                                       comment, std::move(action), actionText));
}

smart_ptr<I_SqlNode> CreateEventDropDef(const std::string& name, bool ifExists) {
    return smart_ptr<I_SqlNode>(new Node_EventDropDef(name, ifExists));
}

}  // namespace kor::ksql
