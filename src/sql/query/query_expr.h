#pragma once

#include <memory>
#include <string>

#include "kor/sql.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_node.h"
#include "sql/cursor/cursor.h"
#include "sql/query/select_list.h"

namespace kor {
class Name_List;
class TableOrAlias;
class I_TableEx;
}  // namespace kor

namespace kor::ksql {

class Node_SelectList;
class Node_TableExpr;
class Node_TableRef;
class Node_Table_Join;
class Node_Table_Pivot;

// A query expression: a node whose execution leaves a result cursor in the environment. The
// statement, subquery or set operation that holds it checks it once and runs it as often as
// it likes; every run makes a fresh cursor.
class Node_QueryExpr : public SqlNode {
public:
    virtual u16 get_ColumnCount() { return 0; }
    // The cursor the last run left, with a new reference; null before the first run. The
    // environment owns that cursor: the answer is good only while the environment keeps it.
    virtual smart_ptr<I_Cursor> get_Cursor();
    virtual smart_ptr<Node_SelectList> get_Select() { return nullptr; }
    // The join a table-reference query stands for, also through parenthesised subqueries; null
    // for every other query.
    virtual smart_ptr<Node_Table_Join> get_JoinTableRef();
    // The 1-based position of a result column named `name`, 0 when there is none or the
    // names are known only once the query runs. ORDER BY resolves keys through it when the
    // query has no select list.
    virtual u32 FindResultColumn(const std::string& qualifier, const std::string& name);

    // An environment of the query's own (a view's query keeps one): the query then runs in it
    // instead of the environment of the statement around it. Setting it drops the one before.
    void put_OwnEnvironment(std::unique_ptr<SqlEnvironment> environment);
    SqlEnvironment* get_OwnEnvironment() const noexcept { return mOwnEnvironment.get(); }

    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

protected:
    ~Node_QueryExpr() override;
    // Keeps the environment's result cursor as the answer of `get_Cursor`, without a reference.
    void KeepResultCursor(const SqlEnvironment& env);

    I_Cursor* mResultCursor = nullptr;
    std::unique_ptr<SqlEnvironment> mOwnEnvironment;
};

// TABLE name: every record of a stored table. The cursor reads the records through a result
// table of its own, so closing it leaves the stored table untouched.
class Node_QueryTable final : public Node_QueryExpr {
public:
    explicit Node_QueryTable(const String& tableName) : mTableName(tableName) {}

    void Dump(I_OStream& stream) override;
    u16 get_ColumnCount() override;
    u32 FindResultColumn(const std::string& qualifier, const std::string& name) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_QueryTable() override = default;

    String mTableName;
    I_TableEx* mTable = nullptr;  // borrowed: the database owns it
};

// LINK name as a query: the walker accepts the form, but it yields no rows and no cursor.
class Node_QueryLink final : public Node_QueryExpr {
public:
    explicit Node_QueryLink(const String& linkName) : mLinkName(linkName) {}

    void Dump(I_OStream&) override {}
    const String& get_LinkName() const noexcept { return mLinkName; }

private:
    ~Node_QueryLink() override = default;

    String mLinkName;
};

// A table reference used as a query: a join, parenthesised or not, or a PIVOT. As a query of
// its own, a join answers what SELECT * FROM the join answers; inside a FROM list it is taken
// apart into the join around it.
class Node_QueryTRef final : public Node_QueryExpr {
public:
    explicit Node_QueryTRef(smart_ptr<Node_TableRef> tableRef);

    void Dump(I_OStream& stream) override;
    const smart_ptr<Node_TableRef>& get_TableRef() const noexcept { return mTableRef; }
    smart_ptr<Node_Table_Join> get_JoinTableRef() override;
    u16 get_ColumnCount() override;
    smart_ptr<Node_SelectList> get_Select() override;
    u32 FindResultColumn(const std::string& qualifier, const std::string& name) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_QueryTRef() override;

    smart_ptr<Node_TableRef> mTableRef;
    // SELECT * FROM the join, made by the first check; null for any other table reference.
    smart_ptr<Node_QueryExpr> mSelectAll;
};

// SELECT [ALL | DISTINCT] select-list [INTO variables] [FROM ... WHERE ... GROUP BY ...
// HAVING ...].
class Node_QuerySelect final : public Node_QueryExpr {
public:
    // `all` is 1 for ALL or no quantifier, 0 for DISTINCT; the table expression and the INTO
    // names may be null.
    Node_QuerySelect(u8 all, smart_ptr<Node_SelectList> selectList, smart_ptr<Node_TableExpr> tableExpr,
                     smart_ptr<Name_List> intoNames);

    void Dump(I_OStream& stream) override;
    u16 get_ColumnCount() override;
    smart_ptr<Node_SelectList> get_Select() override { return mSelectList; }
    const smart_ptr<Node_TableExpr>& get_TableExpr() const noexcept { return mTableExpr; }
    void put_Pivot(bool pivot) noexcept { mPivot = pivot; }
    bool get_Pivot() const noexcept { return mPivot; }
    bool get_All() const noexcept { return mAll != 0; }
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_QuerySelect() override;

    // One row of the select list's values, without reading any table.
    void ExecuteWithoutFrom(SqlEnvironment& env);
    // Rewrites each PIVOT of the FROM list into a grouped query over its source (pivot.cpp).
    void ExpandPivots(SqlEnvironment& env);
    void ExpandPivot(SqlEnvironment& env, Node_Table_Pivot& pivot);

    u8 mAll;
    smart_ptr<Node_SelectList> mSelectList;
    smart_ptr<Node_TableExpr> mTableExpr;
    bool mPivot = false;
    smart_ptr<Name_List> mIntoNames;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> mIntoTargets;
};

// VALUES (row), (row) ...: the rows as written, every value computed at each run.
class Node_QueryValues final : public Node_QueryExpr {
public:
    using Row = ArrayOfSmartPtrs<I_ENode>;
    using Rows = ArrayOfSmartPtrs<Row>;

    explicit Node_QueryValues(const smart_ptr<Rows>& rows);

    void Dump(I_OStream& stream) override;
    u16 get_ColumnCount() override;
    const Rows& get_Rows() const noexcept { return *mRows; }
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_QueryValues() override;

    smart_ptr<Rows> mRows;
};

// The named query of a WITH statement, as the body's references to the name run it: the
// definition over a FROM list of its own, its result columns renamed as declared.
class Node_WithQuery final : public Node_QueryExpr {
public:
    Node_WithQuery(smart_ptr<Name_List> columnNames, std::string name, smart_ptr<Node_QueryExpr> definition);

    void Dump(I_OStream& stream) override;
    const std::string& get_Name() const noexcept { return mName; }
    // True while the definition is checked: a reference to the name from inside it is refused.
    bool get_IsBeingDefined() const noexcept { return mChecking; }
    // Runs the definition with the declared column names; the caller takes the environment's
    // result cursor.
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_WithQuery() override;

    smart_ptr<Name_List> mColumnNames;
    smart_ptr<Node_QueryExpr> mDefinition;
    // The FROM list the definition was checked with, apart from the body's.
    smart_ptr<ArrayOfSmartPtrs<TableOrAlias>> mDefinitionTables;
    std::string mName;
    bool mChecking = false;
};

// WITH name (columns) AS (definition) body: a statement that runs its body. Checking it makes
// it the environment's WITH query, so that the body's references to the name run the named
// query; those hold the named query only, not this node, which holds them through its body.
class Node_QueryWith final : public Node_QueryExpr {
public:
    Node_QueryWith(smart_ptr<Name_List> columnNames, std::string name, smart_ptr<Node_QueryExpr> definition,
                   smart_ptr<I_SqlNode> body);

    void Dump(I_OStream& stream) override;
    const std::string& get_Name() const noexcept { return mQuery->get_Name(); }
    const smart_ptr<Node_WithQuery>& get_Query() const noexcept { return mQuery; }
    bool get_IsBeingDefined() const noexcept { return mQuery->get_IsBeingDefined(); }
    // Runs the body, wherever the statement stands: alone, in a procedure or in a trigger.
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

private:
    ~Node_QueryWith() override;

    smart_ptr<Node_WithQuery> mQuery;
    smart_ptr<I_SqlNode> mBody;
};

// The cursor over `table` that a query leaves in the environment, with the environment's
// cursor options. It replaces the environment's result cursor.
smart_ptr<I_Cursor> MakeQueryCursor(SqlEnvironment& env, const smart_ptr<I_TableEx>& table,
                                    Cursor::EResultStart start = Cursor::EResultStart::kMoveToFirst);

}  // namespace kor::ksql
