#include "sql/query/table_ref.h"

#include "expressions/environment/table_or_alias.h"
#include "expressions/node_explain.h"
#include "kor/link.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/query/query_expr.h"

namespace kor::ksql {

Node_Table_NonJoin::Node_Table_NonJoin(std::string tableName, std::string alias)
    : mTableName(std::move(tableName)), mAlias(std::move(alias)) {}

Node_Table_NonJoin::Node_Table_NonJoin(smart_ptr<Node_QueryExpr> query, std::string alias)
    : mAlias(std::move(alias)), mQuery(std::move(query)) {}

Node_Table_NonJoin::~Node_Table_NonJoin() = default;

void Node_Table_NonJoin::Dump(I_OStream& stream) {
    if (mQuery)
        DumpAsQuery(stream);
    else
        DumpAsTable(stream);
}

void Node_Table_NonJoin::DumpAsTable(I_OStream& stream) {
    DumpLine(stream, "Table_NonJoin - Table");
    DumpIndentGuard indent(stream);
    DumpLine(stream, mTableName.c_str());
    DumpLine(stream, mAlias.c_str());
}

void Node_Table_NonJoin::DumpAsQuery(I_OStream& stream) {
    DumpLine(stream, "Table_NonJoin - Query");
    DumpIndentGuard indent(stream);
    mQuery->Dump(stream);
    DumpLine(stream, mAlias.c_str());
}

void Node_Table_NonJoin::Check(SqlEnvironment* env) {
    // A view's query was checked once, in its own environment, when the view was compiled: an
    // item checked again (a subquery is checked more than once) takes the view anew, since a
    // second check would put the view's tables twice into that environment's FROM list.
    if (!mTableName.empty() && (!mQuery || mFromView)) {
        CheckTable(*env);
        return;
    }
    if (mQuery) mQuery->Check(mQuery->get_OwnEnvironment() != nullptr ? mQuery->get_OwnEnvironment() : env);
}

void Node_Table_NonJoin::CheckTable(SqlEnvironment& env) {
    if (Node_QueryWith* with = env.withClause; with != nullptr && with->get_Name() == mTableName) {
        // A definition that reads its own name would run itself for ever.
        if (with->get_IsBeingDefined()) throw xFeatureError(0x0A000, String("Recursive WITH query"));
        mQuery = smart_ptr<Node_QueryExpr>(with->get_Query().get());
        return;
    }
    const String name = StringFromUTF8(mTableName);
    I_Table* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, name, &table, &view);
    if (view != nullptr) {
        mQuery = smart_ptr<Node_QueryExpr>(dynamic_cast<Node_QueryExpr*>(view->get_SqlObject().get()));
        if (!mQuery) throw xTableError(0x70503, name);
        mFromView = true;
        return;
    }
    if (table == nullptr) throw xTableError(0x70503, name);
    mTable = smart_ptr<I_Table>(table);
    env.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, StringFromUTF8(mAlias))));
    mPosition = env.tables->get_Count();
}

// A stored table has nothing to run.
void Node_Table_NonJoin::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    if (mQuery) ExecuteQuery(*env, std::move(explain));
}

// A query runs in its own environment when it keeps one (a view's), else in the caller's.
void Node_Table_NonJoin::ExecuteQuery(SqlEnvironment& env, smart_ptr<Node_Explain> explain) {
    SqlEnvironment* runIn = mQuery->get_OwnEnvironment() != nullptr ? mQuery->get_OwnEnvironment() : &env;
    mQuery->Execute(runIn, std::move(explain));
    NameViewColumns(*runIn);
}

void NameViewColumns(const SqlEnvironment& run) {
    if (run.viewColumnNames && run.resultCursor) run.viewColumnNames->NameColumns(*run.resultCursor);
}

LinkAlias::LinkAlias(smart_ptr<I_Link> link, u32 left, u32 right)
    : mLink(std::move(link)), mLeft(left), mRight(right) {}

LinkAlias::~LinkAlias() = default;

}  // namespace kor::ksql
