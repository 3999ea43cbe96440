#pragma once

#include <string>

#include "kor/table.h"
#include "kshared/base/smart_ptr.h"
#include "sql/core/sql_node.h"

namespace kor {
class I_Link;
}

namespace kor::ksql {

class Node_QueryExpr;

// An item of a FROM clause. It stands for a table once that table is known: a stored table
// after `Check`, the result of a query once it ran.
class Node_TableRef : public SqlNode {
public:
    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }

protected:
    ~Node_TableRef() override = default;

    smart_ptr<I_Table> mTable;
};

// A FROM item that is no join: the name of a table, a view or the statement's WITH query, or
// a subquery, each with an optional correlation name. Names are kept as written (UTF-8).
class Node_Table_NonJoin final : public Node_TableRef {
public:
    Node_Table_NonJoin(std::string tableName, std::string alias);
    Node_Table_NonJoin(smart_ptr<Node_QueryExpr> query, std::string alias);

    void Dump(I_OStream& stream) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Check(SqlEnvironment* env) override;

    // The item's FROM-list position, 0 for a query.
    u32 get_Position() const noexcept { return mQuery ? 0 : mPosition; }
    const smart_ptr<Node_QueryExpr>& get_Query() const noexcept { return mQuery; }
    const std::string& get_TableName() const noexcept { return mTableName; }
    const std::string& get_Alias() const noexcept { return mAlias; }
    // Whether the item's rows come from a query (a subquery, a view, the WITH query).
    bool get_IsDerived() const noexcept { return mQuery != nullptr; }

private:
    ~Node_Table_NonJoin() override;

    void DumpAsTable(I_OStream& stream);
    void DumpAsQuery(I_OStream& stream);
    void ExecuteQuery(SqlEnvironment& env, smart_ptr<Node_Explain> explain);
    void CheckTable(SqlEnvironment& env);

    std::string mTableName;
    std::string mAlias;
    smart_ptr<Node_QueryExpr> mQuery;
    bool mFromView = false;  // mQuery is the compiled query of the view mTableName names
    u32 mPosition = 0;
};

// The declared column names of the view whose query ran in `run`, given to its result.
void NameViewColumns(const SqlEnvironment& run);

// A link between two FROM tables, tied to them by their FROM-list positions.
class LinkAlias final : public Unknown_Imp<I_Unknown> {
public:
    LinkAlias(smart_ptr<I_Link> link, u32 left, u32 right);

    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }
    u32 get_Left() const noexcept { return mLeft; }
    u32 get_Right() const noexcept { return mRight; }

private:
    ~LinkAlias() override;

    smart_ptr<I_Link> mLink;
    u32 mLeft;
    u32 mRight;
};

}  // namespace kor::ksql
