#pragma once

#include <string>

#include "kor/view.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "sql/core/sql_node.h"

namespace kor {
class Name_List;
}

namespace kor::ksql {

class Node_QueryExpr;
class SqlEnvironment;

// CREATE [OR REPLACE] VIEW name [(columns)] AS query. The node also carries a stored view's
// query each time the view's text is compiled again.
class Node_ViewDef final : public SqlNode {
public:
    // `textStart` and `textEnd` are the byte span of the statement in the UTF-8 text.
    Node_ViewDef(std::string name, smart_ptr<Name_List> columns, smart_ptr<Node_QueryExpr> query, bool orReplace,
                 u32 textStart, u32 textEnd);

    void Dump(I_OStream& stream) override;
    // Checks the query in an environment of its own, in which its result columns take the
    // declared names.
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    // The query part of `Check`, also for a stored view compiled again.
    void CheckQuery(SqlEnvironment& env);

    const smart_ptr<Node_QueryExpr>& get_Query() const noexcept { return mQuery; }
    const smart_ptr<Name_List>& get_Columns() const noexcept { return mColumns; }

private:
    ~Node_ViewDef() override;

    // Refuses a column list longer (0x88504) or shorter (0x88505) than the checked query's
    // columns, when the query knows them.
    void CheckColumnNames() const;
    // The text the view keeps: this CREATE VIEW statement alone.
    String OwnText(const SqlEnvironment& env) const;

    std::string mName;
    smart_ptr<Name_List> mColumns;
    smart_ptr<Node_QueryExpr> mQuery;
    bool mOrReplace;
    u32 mTextStart;
    u32 mTextEnd;
};

smart_ptr<I_SqlNode> CreateViewDef(const std::string& name, smart_ptr<Name_List> columns,
                                   smart_ptr<Node_QueryExpr> query, bool orReplace, u32 textStart, u32 textEnd);

// Compiles the stored text of `view`, a CREATE VIEW statement, and gives the view its checked
// query and its declared column names.
void CompileView(SqlEnvironment& env, I_View& view);

}  // namespace kor::ksql
