#pragma once

#include "kor/database.h"
#include "kor/table.h"
#include "kshared/base/api.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_Value;
class QueryResult;

namespace ksql {

class SqlPlanPool;

// The bound values of one statement call: the value of "?" number n, or of ":n", at position n.
using BoundValues = ArrayOfSmartPtrs<I_Value>;
// One column of values for each parameter, all of one length: a statement run once per row.
using BoundColumns = ArrayOfSmartPtrs<BoundValues>;

// The default cursor options of a statement call. The first option 1 makes a cursor refuse
// exclusive record locks; the lock option is 1 (no locks), 2 (read-only, shared locks) or
// 3 (exclusive locks); the third is kept and never read.
inline constexpr u32 kDefaultFirstCursorOption = 2;
inline constexpr u32 kDefaultCursorLockOption = 1;
inline constexpr u32 kDefaultThirdCursorOption = 1;

// The result of an SQL query as a table of rows. A cursor walks its rows with a position of its
// own (0 before the first row, 1 to n on a row, n + 1 past the last), which `Next`, `Prev`,
// `IsBOF` and `IsEOF` go by, and forwards everything else a table does to the table that holds
// its rows. Every other operation of `I_Table` reads
// or changes that table; structure changes do nothing.
class KOR_API I_Cursor : public I_Table {
public:
    static constexpr InterfaceID kIID = 303;

    // True for the lock option 2: every record change throws 0x56500.
    virtual bool get_IsReadOnly() const = 0;
    virtual bool get_Reserved1() const = 0;
    virtual bool get_Reserved2() const = 0;
    virtual bool get_Reserved3() const = 0;
    // The code of the failure that `Requery` caught and keeps; 0 for none.
    virtual u32 get_ErrorCode() const = 0;
    // The table that holds the rows, or null.
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
    virtual void put_Table(const smart_ptr<I_Table>& table) = 0;

    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;
    // Compiles `text` and keeps its first statement, unrun, as the cursor's query, in place of
    // its rows. A closed cursor keeps nothing and answers 0x56502; a text that memory cannot
    // hold keeps nothing and answers 0x53502, which `Requery` answers again.
    virtual u32 SetSql(const String& text) = 0;
    // Runs the cursor's query again and shows the rows it makes now, standing on the first as
    // a new cursor of the query would; the fields, the lock option and the id stay. The query
    // is the statement `SetSql` kept, or the text that made the cursor when it was one
    // statement that changed no records and no schema, with the values bound to it then.
    // Answers 0, or the code of the failure, which is kept and answered again until `SetSql`:
    // 0x56502 for a closed cursor, 0x0A000 for one without such a query (its rows stay), or
    // the query's own failure (it leaves no rows). Ask for the fields again after it: the rows
    // stand in a new table, and a field taken before refuses every read with 0x8050B.
    virtual u32 Requery() = 0;
    // The row the fields show, 1 to n: a new cursor already shows row 1 and one past its last
    // row still shows row n. 0 without rows.
    virtual u32 get_Position() const = 0;
    virtual bool put_Position(u32 position) = 0;

    // The tables the query made for these rows; the cursor drops them when it closes.
    virtual void AddSourceTable(const smart_ptr<I_Table>& table) = 0;
    virtual void AddSubCursor(const smart_ptr<I_Cursor>& cursor) = 0;
    // Brings the current row up to date after records changed under the result.
    virtual void SyncCurrentRecord() = 0;
    virtual void Reserved4(u32 first, u32 second) = 0;
    // A copy of the rows' record order, or null when the rows are no selection of one table.
    virtual smart_ptr<ArraySet> get_Selection() const = 0;
    virtual void AddLink(const smart_ptr<I_Link>& link) = 0;
    virtual void RemoveLink(const smart_ptr<I_Link>& link) = 0;
    virtual void RemoveAllLinks() = 0;
    // What `Requery` does, with the failure thrown: 0x0A000 when there is no query to run.
    virtual void Rebuild() = 0;
    // Drops the tables the query made, keeping the rows' table.
    virtual void ReleaseSourceTables() = 0;
    // Gives back every lock and every table the cursor holds and forgets its database.
    virtual void Close() = 0;
    virtual bool IsEOF() const = 0;
    virtual bool IsBOF() const = 0;
};

// A database that runs SQL texts. A text is parsed whole before its first statement runs, then
// its statements run in order; a failure keeps the work of the statements before it.
class KOR_API I_SqlDatabase : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 0x1C7;

    // The cursor of the text's last statement, or null when it made none.
    virtual smart_ptr<I_Cursor> SqlSelect(const String& text, u32 firstOption = kDefaultFirstCursorOption,
                                          u32 lockOption = kDefaultCursorLockOption,
                                          u32 thirdOption = kDefaultThirdCursorOption,
                                          smart_ptr<BoundValues> values = {}) = 0;
    // Runs the text once for each row of the columns; 0 for no columns. Columns of different
    // lengths run nothing and throw 0x21502.
    virtual u32 SqlExecute(const String& text, smart_ptr<BoundColumns> columns) = 0;
    // The records the text's statements added, changed or removed.
    virtual u32 SqlExecute(const String& text, smart_ptr<BoundValues> values = {}) = 0;
    // The last statement's cursor, or the count of changed records, with the change flags.
    virtual smart_ptr<QueryResult> SqlQuery(const String& text, u32 firstOption = kDefaultFirstCursorOption,
                                            u32 lockOption = kDefaultCursorLockOption,
                                            u32 thirdOption = kDefaultThirdCursorOption,
                                            smart_ptr<BoundValues> values = {}) = 0;
};

// The SQL database's own side: its open cursors, their ids and its cache of parsed texts.
class KOR_API I_SqlDatabaseEx : public I_SqlDatabase {
public:
    static constexpr InterfaceID kIID = 0x771;

    virtual u32 get_CursorCount() const = 0;
    // The open cursor at a 1-based position, or null; no reference is added.
    virtual I_Cursor* get_Cursor(u32 position) const = 0;
    virtual void RemoveCursor(I_Cursor* cursor) = 0;
    virtual smart_ptr<I_Database> get_Database() = 0;
    virtual SqlPlanPool* get_SqlPlanPool() = 0;
    virtual void IncPlanReuseCount() = 0;
    virtual u32 get_PlanReuseCount() const = 0;
    virtual void AddCursor(I_Cursor* cursor) = 0;
    // The lowest free cursor id; 0x53000 when none is free.
    virtual u16 TakeCursorId() = 0;
    virtual void FreeCursorId(u16 id) = 0;
};

// The process's in-process connection: it sends SQL texts to its current database.
class KOR_API I_SqlConnection : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 0x772;

    // Without a current database these answer null or 0.
    virtual smart_ptr<I_Cursor> SqlSelect(const String& text, u32 firstOption = kDefaultFirstCursorOption,
                                          u32 lockOption = kDefaultCursorLockOption,
                                          u32 thirdOption = kDefaultThirdCursorOption,
                                          smart_ptr<BoundValues> values = {}) = 0;
    virtual u32 SqlExecute(const String& text, smart_ptr<BoundValues> values = {}) = 0;
    virtual smart_ptr<QueryResult> SqlQuery(const String& text, u32 firstOption = kDefaultFirstCursorOption,
                                            u32 lockOption = kDefaultCursorLockOption,
                                            u32 thirdOption = kDefaultThirdCursorOption,
                                            smart_ptr<BoundValues> values = {}) = 0;
    // Borrows the database: it tells the connection when it goes.
    virtual void put_CurrentDatabase(smart_ptr<I_SqlDatabase> database) = 0;
    virtual smart_ptr<I_SqlDatabase> get_CurrentDatabase() const = 0;
};

class KOR_API I_SqlConnectionEx : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 0x7A4;

    // Forgets `database` when it is the current one.
    virtual void ForgetDatabase(I_SqlDatabase* database) = 0;
};

// A closed SQL database of a storage type, with its schema object; `Create` or `Open` it through
// its `I_Database` face.
KOR_API smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType type);
// The process's one local connection.
KOR_API smart_ptr<I_SqlConnection> GetLocalConnection();

// Receives the text of each PRINT statement, without a line feed, and the context it was set
// with. Without a handler, the default, PRINT writes to the warnings log while warnings are on.
using PrintHandler = void (*)(const String& text, void* context);
// Sets the handler of the process, or removes it with null.
KOR_API void put_PrintHandler(PrintHandler handler, void* context = nullptr);

}  // namespace ksql

// The answer of `SqlQuery`: a cursor, a count, or neither (a SELECT ... INTO), with the change
// flags of the statements.
enum EQueryFlags : u16 {
    kQueryChangedSchema = 1,     // a definition or a setting changed
    kQuerySwitchedDatabase = 2,  // USE made another database current
};

class KOR_API QueryResult final : public Unknown_Imp<I_Unknown> {
public:
    enum class Kind { kNone, kCursor, kULong };

    void put_AsCursor(smart_ptr<ksql::I_Cursor> cursor);
    void put_AsULong(u32 count);
    // Adds the flags of one statement to those of the statements before it.
    void SetFlags(u16 flags) noexcept { mFlags |= flags; }

    Kind get_Kind() const noexcept { return mKind; }
    const smart_ptr<ksql::I_Cursor>& get_Cursor() const noexcept { return mCursor; }
    u32 get_ULong() const noexcept { return mCount; }
    u16 get_Flags() const noexcept { return mFlags; }

private:
    ~QueryResult() override;

    Kind mKind = Kind::kNone;
    smart_ptr<ksql::I_Cursor> mCursor;
    u32 mCount = 0;
    u16 mFlags = 0;
};

}  // namespace kor
