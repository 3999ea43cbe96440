#pragma once

#include <array>
#include <optional>
#include <string>

#include "kor/enode.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "sql/core/sql_node.h"
#include "sql/statements/events/schedule_nodes.h"

namespace kor::ksql {

// The statements of scheduled events. An event is a record of the system table "sysevent",
// linked through "Lnk_sysevent_sysdatabase" to the record of its database in "sysdatabase"; the
// engine only stores events and never runs them. The host makes the two tables and the link.
//
// `Check` finds the tables, fields and link and validates the schedule; `Execute` resolves the
// schedule and reads the clock afresh on every run, so that a statement run again writes what a
// new one would.
class Node_Event : public SqlNode {
public:
    // The fields of "sysevent" that the statements write, in this order.
    enum EventField : u32 {
        kEnabled,
        kPreserveOnCompletion,
        kAction,
        kComment,
        kCreated,
        kModified,
        kExecuteAt,
        kIntervalValue,
        kIntervalUnit,
        kStarts,
        kEnds,
        kEventFieldCount
    };

protected:
    Node_Event(std::string name, smart_ptr<I_SqlNode> schedule, smart_ptr<I_SqlNode> action, std::string actionText);

    // Finds "sysevent" and its "name" field, and refuses an empty event name.
    void CheckEvent(SqlEnvironment& env);
    // Finds the fields that CREATE and ALTER write and validates the schedule.
    void PrepareWrite(SqlEnvironment& env);

    // The schedule's values as this run stores them.
    struct Resolved {
        u32 unit = 0;
        u16 quantity = 0;
        i64 executeAt = 0;
        i64 starts = 0;
        i64 ends = 0;
    };
    Resolved ResolveSchedule(SqlEnvironment& env) const;
    // Writes a resolved schedule into the record buffer; the other kind's times become NULL.
    void WriteSchedule(const Resolved& schedule, EChangeKind kind) const;
    void WriteDateTime(EventField field, i64 value, EChangeKind kind) const;
    // The record of the event of `name`, or 0.
    RecID FindEvent(const std::string& name) const;
    I_Field& Field(EventField field) const { return *mFields[field]; }
    i64 Now() const { return mClock->get_LLong(0); }
    void DumpEvent(I_OStream& stream) const;

    std::string mName;
    smart_ptr<Node_Schedule> mSchedule;
    smart_ptr<I_SqlNode> mAction;
    // The text after DO up to the end of the action statement, as written.
    String mActionText;

    smart_ptr<I_Table> mEventTable;
    smart_ptr<I_Field> mNameField;
    std::array<smart_ptr<I_Field>, kEventFieldCount> mFields;
    smart_ptr<I_ENode> mClock;
};

// CREATE EVENT [IF NOT EXISTS] name FOR [DATABASE] db ON SCHEDULE ... DO statement
class Node_EventCreateDef final : public Node_Event {
public:
    Node_EventCreateDef(std::string name, std::string database, smart_ptr<I_SqlNode> schedule, bool ifNotExists,
                        bool notPreserve, bool enabled, std::string comment, smart_ptr<I_SqlNode> action,
                        std::string actionText);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    std::string mDatabase;
    bool mIfNotExists;
    bool mNotPreserve;
    bool mEnabled;
    std::string mComment;
    smart_ptr<I_Link> mDatabaseLink;
    smart_ptr<I_Table> mDatabaseTable;
    smart_ptr<I_Field> mDatabaseName;
};

// ALTER EVENT name [ON SCHEDULE ...] [RENAME TO new] [ON COMPLETION [NOT] PRESERVE]
// [COMMENT 'text'] [ENABLED | DISABLED] [DO statement]. A clause that is absent keeps what the
// event has stored.
class Node_EventAlterDef final : public Node_Event {
public:
    Node_EventAlterDef(std::string name, std::string newName, smart_ptr<I_SqlNode> schedule,
                       std::optional<bool> notPreserve, std::optional<bool> enabled, std::string comment,
                       smart_ptr<I_SqlNode> action, std::string actionText);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    std::string mNewName;
    std::optional<bool> mNotPreserve;
    std::optional<bool> mEnabled;
    std::string mComment;
};

// DROP EVENT [IF EXISTS] name
class Node_EventDropDef final : public Node_Event {
public:
    Node_EventDropDef(std::string name, bool ifExists);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    bool mIfExists;
};

// SHOW EVENTS FROM db: a cursor over the events linked to the database's record, one row each,
// every value copied as it is stored, NULL as NULL, the interval's unit by its name.
class Node_EventsShowDef final : public SqlNode {
public:
    explicit Node_EventsShowDef(std::string database);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    static constexpr u32 kColumnCount = 13;

    std::string mDatabase;
    smart_ptr<I_Link> mDatabaseLink;
    smart_ptr<I_Table> mDatabaseTable;
    smart_ptr<I_Field> mDatabaseName;
    smart_ptr<I_Table> mEventTable;
    std::array<smart_ptr<I_Field>, kColumnCount> mFields;
};

smart_ptr<I_SqlNode> CreateEventCreateDef(const std::string& name, const std::string& database,
                                          smart_ptr<I_SqlNode> schedule, bool ifNotExists, bool notPreserve,
                                          bool enabled, const std::string& comment, smart_ptr<I_SqlNode> action,
                                          const std::string& actionText);
smart_ptr<I_SqlNode> CreateEventAlterDef(const std::string& name, const std::string& newName,
                                         smart_ptr<I_SqlNode> schedule, std::optional<bool> notPreserve,
                                         std::optional<bool> enabled, const std::string& comment,
                                         smart_ptr<I_SqlNode> action, const std::string& actionText);
smart_ptr<I_SqlNode> CreateEventDropDef(const std::string& name, bool ifExists);
smart_ptr<I_SqlNode> CreateEventsShowDef(const std::string& database);

}  // namespace kor::ksql
