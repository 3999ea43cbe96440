#pragma once

#include "database/object/database_imp.h"
#include "kor/sql.h"
#include "kshared/base/arrays.h"
#include "kshared/sets/bit_set.h"
#include "sql/database/sql_pools.h"

namespace kor::ksql {

// A database that also runs SQL. A text is parsed and walked whole with the process's parser
// set, so that a syntax error runs nothing; then each statement gets its own environment and is
// checked and executed in text order, so that it sees what the statements before it did.
//
// Texts run with bound values are kept as plans and run again without a parse, whichever call
// runs them, and so are the shapes of queries that differ in the values they compare only; the
// database also lists its open cursors and hands out their ids.
class SqlDatabase final : public Database_imp, public I_SqlDatabaseEx {
public:
    explicit SqlDatabase(EStorageType type);

    // ---- one count for every face
    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override;
    void* QueryInterface(InterfaceID iid) noexcept override;

    // ---- I_Database
    // Closes the open cursors first; they give back their locks and tables.
    void Close() override;
    void Dump(const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data, bool formatted, ELineEnd lineEnd,
              const char* encoding) override;
    void LoadDump(const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& database, EDumpKind kind,
                  const char* encoding) override;
    void DumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind, EDumpData data,
                   bool formatted, ELineEnd lineEnd, const char* encoding) override;
    void LoadDumpTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpKind kind,
                       const char* encoding) override;
    smart_ptr<I_Database> CreateCloneTarget() const override;

    // ---- I_SqlDatabase
    smart_ptr<I_Cursor> SqlSelect(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                  smart_ptr<BoundValues> values) override;
    u32 SqlExecute(const String& text, smart_ptr<BoundColumns> columns) override;
    u32 SqlExecute(const String& text, smart_ptr<BoundValues> values) override;
    smart_ptr<QueryResult> SqlQuery(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                    smart_ptr<BoundValues> values) override;

    // ---- I_SqlDatabaseEx
    u32 get_CursorCount() const override { return mCursors.get_Count(); }
    I_Cursor* get_Cursor(u32 position) const override;
    void RemoveCursor(I_Cursor* cursor) override { mCursors.RemoveItem(cursor); }
    smart_ptr<I_Database> get_Database() override { return smart_ptr<I_Database>(this); }
    SqlPlanPool* get_SqlPlanPool() override { return &mPlanPool; }
    void IncPlanReuseCount() override { ++mPlanReuseCount; }
    u32 get_PlanReuseCount() const override { return mPlanReuseCount; }
    void AddCursor(I_Cursor* cursor) override { mCursors.AddItem(cursor); }
    u16 TakeCursorId() override;
    void FreeCursorId(u16 id) override;

    // Parses `text` and runs its first statement alone, checked: the cursor it made, or null.
    smart_ptr<I_Cursor> RunFirstStatement(const String& text, const CursorOptions& options,
                                          smart_ptr<BoundValues> values);

private:
    // A cursor of a text that was one statement changing no records and no schema keeps the
    // text and its bound values, so that its `Requery` can run them again.
    static void KeepQueryOf(const smart_ptr<I_Cursor>& cursor, const String& text, const BoundValues* values);
    ~SqlDatabase() override;

    // Parses and walks the whole text, then makes one environment for each statement.
    std::unique_ptr<EnvironmentList> MakeStatementEnvironments(const String& text, smart_ptr<BoundValues> values);
    // Hands the database a USE made current to the statements after `done`.
    static void FollowUse(const SqlEnvironment& env, EnvironmentList& list, u32 done);
    // Runs the text's statements in order, each checked right before it runs (a cached plan's
    // were checked when it was made), and hands each one's environment to `take` once it ran.
    // With bound values the text goes through the plan pool; a failure there empties the pool.
    // Memory that cannot be had fails the statement under kOutOfResources, as any failure does.
    template <class Take>
    void RunText(const String& text, smart_ptr<BoundValues> values, const CursorOptions& options, Take&& take);
    template <class Take>
    void RunList(EnvironmentList& list, const CursorOptions& options, bool check, Take&& take);
    template <class Take>
    void RunWithValues(const String& text, smart_ptr<BoundValues> values, const CursorOptions& options, Take&& take);
    // A text without bound values that is a single SELECT comparing literals with columns is
    // read as its shape: the plan of that shape runs with the text's literals as the values of
    // its markers, or the shape earns a plan at its second text. False where the text takes its
    // own parse instead: it has no shape, the shape is new or refused, the plan's last cursor is
    // still open, or the run failed, so that the parse tells the failure as it reads.
    template <class Take>
    bool RunByShape(const String& text, const CursorOptions& options, Take&& take);
    template <class Take>
    bool MakeShapePlan(const String& text, const TextShape& shape, const CursorOptions& options, Take&& take);
    // Empties the plan pool when the stored schema changed since it was last looked at: a plan
    // keeps the tables, fields, views and links it was checked against, however they changed.
    void ForgetStalePlans();
    // Whether the cursor a plan handed out last is still open: its rows may read the plan's
    // expressions and bound values, which a new run would change under them.
    bool IsOpenCursor(const I_Cursor* cursor) const;

    mutable u32 mRefCount = 0;
    ArrayOfPtrs<I_Cursor> mCursors{Ownership::kBorrows, 20};
    smart_ptr<BitSet> mCursorIds;
    SqlPlanPool mPlanPool;
    u32 mPlanReuseCount = 0;
    u32 mPlanSchemaStamp = 0;
};

// Checks the statement of `env`, then runs it; with the warnings log on, the run is traced there.
void CheckStatementNode(SqlEnvironment& env);
void ExecuteStatementNode(SqlEnvironment& env);

// The first statement node of a stored text (a view's, a trigger's, a procedure's), or null.
smart_ptr<I_SqlNode> ParseFirstStatement(const String& text);

// The SQL database's factory, as the database layer makes whole new databases.
smart_ptr<I_Database> MakeSqlDatabase(EStorageType type);

}  // namespace kor::ksql
