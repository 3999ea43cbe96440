#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "expressions/environment/environment.h"
#include "kor/sql.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "sql/core/sql_node.h"

namespace kor {
class I_Consumer;
class I_Goods;
class Name_List;
class SortOrder;
}  // namespace kor

namespace kor::ksql {

class Node_QueryWith;

// The column names a CREATE VIEW declares, handed out one by one to the select list of the
// view's query. More columns than names is 0x88505, fewer is 0x88504.
class ViewColumnNames final : public Unknown_Imp<I_Unknown> {
public:
    ViewColumnNames(const std::string& viewName, smart_ptr<Name_List> names);

    bool HasColumnNames() const noexcept { return mCount != 0; }
    const String* NextColumnName();
    void RestartColumnNames() noexcept { mPosition = 0; }
    void CheckAllColumnNamesUsed() const;
    // Gives the columns of the view's result their declared names, whatever kind of query made
    // the result: 0x88505 for more columns than names, 0x88504 for fewer.
    void NameColumns(I_Table& result) const;
    // Whether `name` is one of the declared names, in any letter case, as a field is found.
    bool Declares(const String& name) const { return PositionOf(name) != 0; }
    // The place (from 1) of the declared name `name`, in any letter case, or 0.
    u32 PositionOf(const String& name) const;

private:
    ~ViewColumnNames() override = default;

    String mViewName;
    smart_ptr<Name_List> mNames;
    u32 mPosition = 0;
    u32 mCount = 0;
};

// A cursor that a procedure block declares: its name, its declaration and, while it is open,
// the cursor itself.
struct CursorDef {
    String name;
    smart_ptr<I_SqlNode> declaration;
    smart_ptr<I_Cursor> cursor;
};
using CursorDefList = ArrayOfClasses<CursorDef>;

// The cursors declared in one block, shared by the statements of the block, found by name
// without a walk of the list. Names compare exactly, case included.
class CursorDefs final : public Unknown_Imp<I_Unknown> {
public:
    // In the order of their declarations; their names stay as they were added.
    CursorDefList items;

    // The cursor named `name`, or null.
    CursorDef* Find(const String& name);
    // Adds `record` behind the others, or answers false, adding nothing, when its name is taken.
    bool Add(CursorDef record);

private:
    ~CursorDefs() override = default;

    std::unordered_map<std::u16string, u32> mPositions;  // of each name in `items`
};

// The INTO targets of a SELECT, shared by copies of its environment.
class IntoTargets final : public Unknown_Imp<I_Unknown> {
public:
    TargetList items;

private:
    ~IntoTargets() override = default;
};

// What one statement runs in: its database, the text it came from, the bound values and the
// cursor options of the call, the answer it leaves (a cursor, a count, change flags), and the
// state its clauses hand to one another. The statement road makes one for each statement; a
// query, a block, a trigger or a procedure call makes or copies its own.
class SqlEnvironment : public Environment {
public:
    // The text is shared, not copied: every statement of one call reads the same text.
    SqlEnvironment(I_SqlDatabaseEx* database, std::shared_ptr<const String> text, smart_ptr<BoundValues> values);
    SqlEnvironment(I_SqlDatabaseEx* database, const String& text, smart_ptr<BoundValues> values);
    // A copy starts without statement, cursor, sort order, limit, view column names and
    // set-operation mark, with a touched-object list of its own holding the same entries.
    SqlEnvironment(const SqlEnvironment& other);
    SqlEnvironment& operator=(const SqlEnvironment&) = delete;
    ~SqlEnvironment() override;

    // The statements after a USE run on the database it made current.
    void put_SqlDatabase(I_SqlDatabaseEx* database);
    I_SqlDatabaseEx* get_SqlDatabase() const noexcept { return mSqlDatabase; }
    const String& get_SqlText() const noexcept;
    const std::shared_ptr<const String>& get_SharedSqlText() const noexcept { return mText; }

    // 0x99000 when the environment holds no statement.
    void CheckStatement() const;
    // Records a table or a view that the statement resolved by name, once.
    void AddTouched(I_Goods* object);
    // With what the environment it was copied from had touched before.
    const ArrayOfPtrs<I_Goods>& get_Touched() const noexcept { return mTouched; }
    // Only what was recorded in this environment itself.
    const ArrayOfPtrs<I_Goods>& get_OwnTouched() const noexcept { return mOwnTouched; }

    u32 firstCursorOption = kDefaultFirstCursorOption;
    u32 cursorLockOption = kDefaultCursorLockOption;
    u32 thirdCursorOption = kDefaultThirdCursorOption;
    smart_ptr<I_SqlNode> statement;
    smart_ptr<IntoTargets> intoTargets;
    Node_QueryWith* withClause = nullptr;
    smart_ptr<ViewColumnNames> viewColumnNames;
    smart_ptr<CursorDefs> declaredCursors;
    SqlEnvironment* enclosingSql = nullptr;
    u32 affectedCount = 0;
    smart_ptr<I_Cursor> resultCursor;
    i32 rowLimit = -1;
    u32 rowOffset = 0;
    smart_ptr<SortOrder> sortOrder;
    u16 changeFlags = 0;
    u32 selectListPosition = 0;
    bool setOperationOperand = false;
    bool databaseSwitched = false;
    // The statement is a kept plan's, run again: a look-up may keep its result table for the
    // next run. A copy does not take it.
    bool keepsResult = false;

private:
    I_SqlDatabaseEx* mSqlDatabase;
    std::shared_ptr<const String> mText;
    ArrayOfPtrs<I_Goods> mTouched{Ownership::kBorrows};
    ArrayOfPtrs<I_Goods> mOwnTouched{Ownership::kBorrows};
};

// The statements of one call, or of a cached plan, each with its environment.
using EnvironmentList = ArrayOfPtrs<SqlEnvironment>;

// Tells `consumer` of every table and view the environment's statement read.
void ForEachTable(const SqlEnvironment& env, smart_ptr<I_Consumer> consumer);

// The table or the view named `name` in the environment's database, recorded as touched. A view
// is compiled from its stored text on first use. Both out-pointers are borrowed; the view one
// is always written, the table one only when there is no view of the name.
void GetTableOrView(SqlEnvironment& env, const String& name, I_Table** table, I_View** view);

}  // namespace kor::ksql
