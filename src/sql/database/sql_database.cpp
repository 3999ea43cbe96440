#include "sql/database/sql_database.h"

#include <algorithm>
#include <string>

#include "expressions/node_explain.h"
#include "frame/database_not_open.h"
#include "frame/error_codes.h"
#include "frame/within_memory.h"
#include "kor/engine.h"
#include "kor/schema.h"
#include "kshared/io/stream.h"
#include "kshared/sets/bit_set.h"
#include "sql/core/sql_errors.h"
#include "sql/cursor/cursor.h"
#include "sql/dump/sql_dump_tasks.h"
#include "sql/query/compared_markers.h"
#include "sql/triggers/sql_trigger.h"

namespace kor::ksql {

namespace {

constexpr u32 kCursorIdCount = 65535;

// The process's local connection, seen from a database that runs a text.
void PointConnectionAt(I_SqlDatabase* database) {
    // The local connection lives as long as the process: every statement borrows it.
    static I_SqlConnection* const connection = GetLocalConnection().get();
    connection->put_CurrentDatabase(smart_ptr<I_SqlDatabase>(database));
}

// Whether a plan's array already holds the host's value objects, in their order: a host that
// refills the same objects between runs leaves nothing to copy.
bool HoldsSameValues(const BoundValues& shared, const BoundValues& values) {
    const u32 count = values.get_Count();
    if (shared.get_Count() != count) return false;
    for (u32 i = 1; i <= count; ++i)
        if (shared.get_Item(i).get() != values.get_Item(i).get()) return false;
    return true;
}

// Every marker of a text reads its own value, and each value given is read by a marker: a value
// too many would be dropped without a word, one too few found only when its marker is read.
class xBoundValueCount final : public xDynamicSQLError {
public:
    xBoundValueCount(u32 markers, u32 values) : xDynamicSQLError(err::kParameterNumberInvalid) {
        const auto count = [](u32 n, const char* one, const char* many) {
            return (n == 0 ? std::string("no ") : std::to_string(n) + " ") + (n == 1 ? one : many);
        };
        const std::string text = "The statement has " + count(markers, "parameter marker", "parameter markers") +
                                 ", but " + count(values, "value was", "values were") +
                                 " bound to it: bind one value for each marker.";
        mMessage = String(text.c_str()).c_str();
    }

protected:
    std::u16string Message() const override { return mMessage; }

private:
    std::u16string mMessage;
};

// Runs `run`, a statement's road from its text to its rows, so that memory that cannot be had
// ends the statement and not the process; the undo of a write statement took back its records
// on the way out, as for any failure.
template <class Run>
void RunWithinMemory(Run&& run) {
    WithinMemory(kStatementOutOfMemory, std::forward<Run>(run));
}

}  // namespace

SqlDatabase::SqlDatabase(EStorageType type)
    : Database_imp(type, pCreateTriggerFactory), mCursorIds(new BitSet(kCursorIdCount)) {}

SqlDatabase::~SqlDatabase() {
    ++mRefCount;
    const smart_ptr<I_SqlConnectionEx> connection = query_interface<I_SqlConnectionEx>(GetLocalConnection().get());
    if (connection) connection->ForgetDatabase(this);
    mPlanPool.Clear();
    if (get_IsOpen()) {
        try {
            Close();
        } catch (...) {
            // A destructor must not throw; what could be written out was.
        }
    }
    PutAway();
}

u32 SqlDatabase::Release() const noexcept {
    const u32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

void* SqlDatabase::QueryInterface(InterfaceID iid) noexcept {
    return InterfaceTableQueryInterface<SqlDatabase, I_Database, I_DatabaseEx, I_Encryptable, I_EncryptableEx,
                                        I_Localizable, I_SchemaStorable, I_ForeignPlugin, I_SqlDatabase,
                                        I_SqlDatabaseEx>(this, iid);
}

void SqlDatabase::Close() {
    mPlanPool.Clear();
    while (!mCursors.get_IsEmpty()) {
        I_Cursor* cursor = mCursors.get_Item(mCursors.get_Count());
        mCursors.RemoveItemByIndex(mCursors.get_Count());
        cursor->Close();
    }
    Database_imp::Close();
}

void SqlDatabase::Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted,
                       ELineEnd lineEnd, const char* encoding) {
    if (kind == kDumpSql) {
        RequireOpen();
        return DumpSql(*this, dump, data, encoding);
    }
    Database_imp::Dump(dump, kind, data, formatted, lineEnd, encoding);
}

void SqlDatabase::LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                           const char* encoding) {
    if (kind == kDumpSql) return LoadSqlDump(*this, dump, database, encoding);
    Database_imp::LoadDump(dump, database, kind, encoding);
}

void SqlDatabase::DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                            EDumpData data, bool formatted, ELineEnd lineEnd, const char* encoding) {
    if (kind == kDumpSql) {
        RequireOpen();
        return DumpSqlTable(table, dump, data, encoding);
    }
    Database_imp::DumpTable(table, dump, kind, data, formatted, lineEnd, encoding);
}

void SqlDatabase::LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                                const char* encoding) {
    if (kind == kDumpSql) return LoadSqlDumpTable(*this, dump, encoding);
    Database_imp::LoadDumpTable(table, dump, kind, encoding);
}

smart_ptr<I_Database> SqlDatabase::CreateCloneTarget() const { return MakeSqlDatabase(kStorageDisk); }

I_Cursor* SqlDatabase::get_Cursor(u32 position) const {
    if (position == 0 || position > mCursors.get_Count()) return nullptr;
    return mCursors.get_Item(position);
}

u16 SqlDatabase::TakeCursorId() {
    const u32 id = BitSetIterator(mCursorIds).FirstBit_0();
    if (id == 0)
        throw xInsufficientError(kor::err::kOutOfResources,
                                 "A database holds at most 65535 cursors at once, and a statement one for each SELECT "
                                 "of its set operations while it runs: close cursors, or split the statement.");
    mCursorIds->Append(id);
    return static_cast<u16>(id);
}

void SqlDatabase::FreeCursorId(u16 id) {
    if (id != 0) mCursorIds->Remove(id);
}

// ---------------------------------------------------------------- the statement road

std::unique_ptr<EnvironmentList> SqlDatabase::MakeStatementEnvironments(const String& text,
                                                                        smart_ptr<BoundValues> values) {
    SqlParserSet& parser = get_SqlParserPool().get_Set();
    const smart_ptr<StatementList> statements = parser.MakeStatements(text);
    if (values && values->get_Count() != parser.get_MarkerCount())
        throw xBoundValueCount(parser.get_MarkerCount(), values->get_Count());
    auto list = std::make_unique<EnvironmentList>(Ownership::kOwns, 10);
    const auto sharedText = std::make_shared<const String>(text);
    for (const smart_ptr<I_SqlNode>& statement : *statements) {
        auto env = std::make_unique<SqlEnvironment>(this, sharedText, values);
        env->statement = statement;
        list->AddItem(env.release());
    }
    return list;
}

void SqlDatabase::FollowUse(const SqlEnvironment& env, EnvironmentList& list, u32 done) {
    if (!env.databaseSwitched) return;
    const smart_ptr<I_SqlDatabase> current = GetLocalConnection()->get_CurrentDatabase();
    const smart_ptr<I_SqlDatabaseEx> next = query_interface<I_SqlDatabaseEx>(current.get());
    for (u32 i = done + 1; i <= list.get_Count(); ++i) list.get_Item(i)->put_SqlDatabase(next.get());
}

bool SqlDatabase::IsOpenCursor(const I_Cursor* cursor) const {
    if (cursor == nullptr) return false;
    for (u32 i = 1; i <= mCursors.get_Count(); ++i)
        if (mCursors.get_Item(i) == cursor) return true;
    return false;
}

template <class Take>
void SqlDatabase::RunList(EnvironmentList& list, const CursorOptions& options, bool check, Take&& take) {
    const u32 count = list.get_Count();
    for (u32 i = 1; i <= count; ++i) {
        SqlEnvironment& env = *list.get_Item(i);
        env.firstCursorOption = options.first;
        env.cursorLockOption = options.lock;
        env.thirdCursorOption = options.third;
        if (check) CheckStatementNode(env);
        ExecuteStatementNode(env);
        FollowUse(env, list, i);
        take(env, i == count);
    }
}

// A cached plan runs its checked statements again. The statements keep what `Check` decided
// and compute every result afresh in each run, so a reused plan answers exactly as a new parse
// with the same values would.
void SqlDatabase::ForgetStalePlans() {
    const smart_ptr<I_Schema> schema = get_Schema();
    const u32 stamp = schema ? schema->get_ChangeCount() : 0;
    if (stamp == mPlanSchemaStamp) return;
    mPlanPool.Clear();
    mPlanSchemaStamp = stamp;
}

template <class Take>
void SqlDatabase::RunWithValues(const String& text, smart_ptr<BoundValues> values, const CursorOptions& options,
                                Take&& take) {
    ForgetStalePlans();
    SqlPlan* plan = mPlanPool.Find(text, *values, options);
    // The plan goes on serving once the host let go of the rows it answered last.
    if (plan != nullptr && IsOpenCursor(plan->lastCursor)) {
        const std::unique_ptr<EnvironmentList> list = MakeStatementEnvironments(text, std::move(values));
        RunList(*list, options, true, take);
        return;
    }
    if (plan != nullptr) {
        EnvironmentList& list = *plan->environments;
        // The plan's markers read the one array its statements share: it takes this run's
        // values, the objects themselves, so that a host may refill them between runs.
        if (!list.get_IsEmpty())
            if (const smart_ptr<BoundValues>& shared = list.get_Item(1)->boundValues)
                if (!HoldsSameValues(*shared, *values)) {
                    shared->MakeEmpty();
                    for (const smart_ptr<I_Value>& value : *values) shared->AddItem(value);
                }
        for (SqlEnvironment* env : list) {
            env->affectedCount = 0;
            env->keepsResult = true;
        }
        ++mPlanReuseCount;
        RunList(list, options, false, take);
        plan->KeepNoRows();
        return;
    }
    // An array of the plan's own, so that a later run can refill it without touching the
    // host's.
    smart_ptr<BoundValues> shared(new BoundValues(std::max<u32>(values->get_Count(), 1)));
    for (const smart_ptr<I_Value>& value : *values) shared->AddItem(value);
    std::unique_ptr<EnvironmentList> list = MakeStatementEnvironments(text, shared);
    bool storable = true;
    RunList(*list, options, true, [&](SqlEnvironment& env, bool last) {
        take(env, last);
        // A text that changes the schema or the database would run against what it replaced.
        if (env.changeFlags != 0) storable = false;
    });
    ForgetStalePlans();
    if (!storable) return;
    auto made = std::make_unique<SqlPlan>(std::move(list), text, *values, options);
    made->KeepNoRows();
    mPlanPool.Store(std::move(made));
}

template <class Take>
bool SqlDatabase::RunByShape(const String& text, const CursorOptions& options, Take&& take) {
    // The warnings log shows the statement's nodes, which are markers in a shape's plan.
    if (!mPlanPool.get_TakesShapes() || gWarningsMode != kWarningsOff) return false;
    TextShape& shape = mPlanPool.get_Reading();
    if (!shape.Read(text)) return false;
    ForgetStalePlans();
    SqlPlan* plan = mPlanPool.FindShape(text, shape, options);
    if (plan == nullptr) {
        if (mPlanPool.Sight(shape.get_Hash()) != SqlPlanPool::ESighting::kSeen) return false;
        return MakeShapePlan(text, shape, options, take);
    }
    // The rows of the plan's last run may still read its markers' values.
    if (IsOpenCursor(plan->lastCursor)) return false;
    EnvironmentList& list = *plan->environments;
    shape.RefillValues(text, *list.get_Item(1)->boundValues);
    for (SqlEnvironment* env : list) {
        env->affectedCount = 0;
        env->keepsResult = true;
    }
    try {
        RunList(list, options, false, take);
    } catch (const xException&) {
        // The text's own parse fails as it fails for this text, with its own words.
        mPlanPool.Clear();
        return false;
    }
    plan->KeepNoRows();
    mPlanPool.CountShapeReuse();
    return true;
}

template <class Take>
bool SqlDatabase::MakeShapePlan(const String& text, const TextShape& shape, const CursorOptions& options, Take&& take) {
    // Kept before anything runs: a statement that runs a text of its own reads into the same
    // buffers.
    auto made = std::make_unique<ShapeOfPlan>(ShapeOfPlan{text, shape.get_Literals(), shape.get_Hash()});
    const String markerText = shape.MarkerText(text);
    const smart_ptr<BoundValues> values = shape.MakeValues(text);
    std::unique_ptr<EnvironmentList> list;
    try {
        list = MakeStatementEnvironments(markerText, values);
        if (list->get_Count() != 1) {
            mPlanPool.Refuse(made->hash);
            return false;
        }
        SqlEnvironment& env = *list->get_Item(1);
        env.firstCursorOption = options.first;
        env.cursorLockOption = options.lock;
        env.thirdCursorOption = options.third;
        CheckStatementNode(env);
        if (!MarkersAreComparedValues(*env.statement, values->get_Count())) {
            mPlanPool.Refuse(made->hash);
            return false;
        }
    } catch (const xException&) {
        // A marker where the text's literal stands is no value there: the text's own parse
        // answers, now and for the next texts of the shape.
        mPlanPool.Refuse(made->hash);
        return false;
    }
    bool storable = true;
    try {
        RunList(*list, options, false, [&](SqlEnvironment& env, bool last) {
            take(env, last);
            if (env.changeFlags != 0) storable = false;
        });
    } catch (const xException&) {
        // The text's own parse fails as it fails for this text, with its own words.
        return false;
    }
    ForgetStalePlans();
    if (!storable) return true;
    auto plan = std::make_unique<SqlPlan>(std::move(list), markerText, *values, options);
    plan->shape = std::move(made);
    plan->KeepNoRows();
    mPlanPool.Store(std::move(plan));
    return true;
}

template <class Take>
void SqlDatabase::RunText(const String& text, smart_ptr<BoundValues> values, const CursorOptions& options,
                          Take&& take) {
    RequireOpen();
    const smart_ptr<I_SqlDatabaseEx> self(this);
    PointConnectionAt(this);
    RunWithinMemory([&] {
        if (!values) {
            try {
                if (RunByShape(text, options, take)) return;
            } catch (...) {
                // A plan whose run failed part way is made again by the next text of its shape.
                mPlanPool.Clear();
                throw;
            }
            const std::unique_ptr<EnvironmentList> list = MakeStatementEnvironments(text, {});
            RunList(*list, options, true, take);
            return;
        }
        try {
            RunWithValues(text, std::move(values), options, take);
        } catch (...) {
            mPlanPool.Clear();
            throw;
        }
    });
}

smart_ptr<I_Cursor> SqlDatabase::SqlSelect(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                           smart_ptr<BoundValues> values) {
    smart_ptr<I_Cursor> result;
    const smart_ptr<BoundValues> bound = values;
    bool again = true;
    u32 runs = 0;
    RunText(text, std::move(values), {firstOption, lockOption, thirdOption}, [&](SqlEnvironment& env, bool last) {
        again = ++runs == 1 && env.affectedCount == 0 && env.changeFlags == 0;
        if (last) result = env.resultCursor;
    });
    if (again) KeepQueryOf(result, text, bound.get());
    return result;
}

u32 SqlDatabase::SqlExecute(const String& text, smart_ptr<BoundValues> values) {
    u32 total = 0;
    RunText(text, std::move(values), {}, [&](SqlEnvironment& env, bool) {
        // Nobody reads a cursor of this call: it goes at once, and with it its hold on its
        // tables and records, before the next statement runs.
        env.resultCursor = nullptr;
        total += env.affectedCount;
    });
    return total;
}

u32 SqlDatabase::SqlExecute(const String& text, smart_ptr<BoundColumns> columns) {
    if (!columns || columns->get_IsEmpty()) return 0;
    const u32 rows = columns->get_Item(1)->get_Count();
    for (const smart_ptr<BoundValues>& column : *columns)
        if (!column || column->get_Count() != rows) throw xKSQLException(err::kRowCountMismatch);
    u32 total = 0;
    for (u32 row = 1; row <= rows; ++row) {
        smart_ptr<BoundValues> values(new BoundValues(10));
        for (const smart_ptr<BoundValues>& column : *columns) values->AddItem(column->get_Item(row));
        total += SqlExecute(text, values);
    }
    return total;
}

smart_ptr<QueryResult> SqlDatabase::SqlQuery(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                             smart_ptr<BoundValues> values) {
    if (text.isEmpty()) return {};
    smart_ptr<QueryResult> result(new QueryResult);
    const smart_ptr<BoundValues> bound = values;
    u32 total = 0;
    u32 runs = 0;
    bool again = true;
    RunText(text, std::move(values), {firstOption, lockOption, thirdOption}, [&](SqlEnvironment& env, bool last) {
        again = ++runs == 1 && env.affectedCount == 0 && env.changeFlags == 0;
        total += env.affectedCount;
        result->SetFlags(env.changeFlags);
        if (!last || env.intoTargets) return;
        if (env.resultCursor) {
            if (again) KeepQueryOf(env.resultCursor, text, bound.get());
            result->put_AsCursor(env.resultCursor);
        } else {
            result->put_AsULong(total);
        }
    });
    const bool any = runs != 0;
    if (!any) result->put_AsULong(0);
    return result;
}

void SqlDatabase::KeepQueryOf(const smart_ptr<I_Cursor>& cursor, const String& text, const BoundValues* values) {
    auto* own = dynamic_cast<Cursor*>(cursor.get());
    if (own == nullptr) return;
    // Copies of the values as they were bound: the host may refill its objects for other calls.
    smart_ptr<BoundValues> kept;
    if (values != nullptr) {
        kept = smart_ptr<BoundValues>(new BoundValues(std::max<u32>(values->get_Count(), 1)));
        for (const smart_ptr<I_Value>& value : *values) kept->AddItem(value ? value->Clone() : value);
    }
    own->KeepQuery(text, std::move(kept));
}

smart_ptr<I_Cursor> SqlDatabase::RunFirstStatement(const String& text, const CursorOptions& options,
                                                   smart_ptr<BoundValues> values) {
    RequireOpen();
    const smart_ptr<I_SqlDatabaseEx> self(this);
    PointConnectionAt(this);
    const std::unique_ptr<EnvironmentList> list = MakeStatementEnvironments(text, std::move(values));
    if (list->get_IsEmpty()) return nullptr;
    SqlEnvironment& env = *list->get_Item(1);
    env.firstCursorOption = options.first;
    env.cursorLockOption = options.lock;
    env.thirdCursorOption = options.third;
    CheckStatementNode(env);
    ExecuteStatementNode(env);
    return env.resultCursor;
}

void CheckStatementNode(SqlEnvironment& env) {
    if (!env.statement) throw xMethodError(0x90504, kNoStatementToRun);
    env.statement->Check(&env);
}

void ExecuteStatementNode(SqlEnvironment& env) {
    smart_ptr<Node_Explain> explain;
    if (gWarningsMode != 0) {
        explain = smart_ptr<Node_Explain>(new Node_Explain);
        explain->what = String("SQL QUERY");
        explain->startTicks = GetTickCount();
    }
    try {
        env.statement->Execute(&env, explain);
    } catch (const xLeaveIssued&) {
        throw xKSQL_Semantic(0x55502, "LEAVE");
    } catch (const xIterateIssued&) {
        throw xKSQL_Semantic(0x55502, "ITERATE");
    }
    if (explain) {
        explain->endTicks = GetTickCount();
        if (I_OStream* log = GetWarningsLog()) explain->Dump(*log);
    }
}

smart_ptr<I_SqlNode> ParseFirstStatement(const String& text) {
    const smart_ptr<StatementList> statements = get_SqlParserPool().get_Set().MakeStatements(text);
    return statements->get_IsEmpty() ? smart_ptr<I_SqlNode>() : statements->get_Item(1);
}

smart_ptr<I_Database> MakeSqlDatabase(EStorageType type) {
    const smart_ptr<I_SqlDatabase> database = CreateSqlDatabase(type);
    return query_interface<I_Database>(database.get());
}

}  // namespace kor::ksql
