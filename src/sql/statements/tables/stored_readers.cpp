#include "sql/statements/tables/stored_readers.h"

#include <algorithm>
#include <vector>

#include "kor/database.h"
#include "kor/goods.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/procedures/procedure_nodes.h"
#include "sql/query/query_expr.h"
#include "sql/query/view_definition.h"
#include "sql/triggers/sql_trigger.h"

namespace kor::ksql {

void CompileStoredReaders(SqlEnvironment& env) {
    I_DatabaseEx& database = *env.database;
    for (u32 i = 1; i <= database.get_ViewCount(); ++i) {
        const smart_ptr<I_View> view = database.get_ViewAt(i);
        if (!view || view->get_SqlObject()) continue;
        try {
            CompileView(env, *view);
        } catch (const xException&) {
        }
    }
    for (u32 i = 1; i <= database.get_StoredProcedureCount(); ++i) {
        const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedureAt(i);
        if (!procedure || procedure->get_SqlObject()) continue;
        try {
            CompileProcedure(env, *procedure);
        } catch (const xException&) {
        }
    }
    for (u32 i = 1; i <= database.get_TriggerCount(); ++i) {
        const smart_ptr<I_Trigger> trigger = database.get_TriggerAt(i);
        auto* sql = dynamic_cast<TriggerParts*>(trigger.get());
        if (!sql || sql->get_IsCompiled()) continue;
        try {
            sql->Compile();
        } catch (const xException&) {
        }
    }
}

namespace {

// The views that read `goods` straight, each once.
std::vector<smart_ptr<I_View>> ReadingViews(const I_Goods& goods) {
    std::vector<smart_ptr<I_View>> views;
    for (u32 i = 1, n = goods.get_ConsumerCount(); i <= n; ++i) {
        const smart_ptr<I_Consumer> consumer = goods.get_Consumer(i);
        if (!consumer || consumer->get_ConsumerKind() != kConsumerView) continue;
        smart_ptr<I_View> view = query_interface<I_View>(consumer.get());
        if (view && std::find(views.begin(), views.end(), view) == views.end()) views.push_back(std::move(view));
    }
    return views;
}

// The views that read `goods` straight, then those that read one of them, and so on, each once.
std::vector<smart_ptr<I_View>> ViewsReadingThrough(const I_Goods& goods) {
    std::vector<smart_ptr<I_View>> views = ReadingViews(goods);
    for (size_t i = 0; i < views.size(); ++i) {
        const smart_ptr<I_Goods> view = query_interface<I_Goods>(views[i].get());
        if (!view) continue;
        for (smart_ptr<I_View>& reader : ReadingViews(*view))
            if (std::find(views.begin(), views.end(), reader) == views.end()) views.push_back(std::move(reader));
    }
    return views;
}

// Whether the view's query runs. The names it reads through another view, a subquery in FROM
// or a PIVOT are matched only when it runs; its rows are let go unread.
bool Runs(SqlEnvironment& env, I_View& view) {
    try {
        if (!view.get_SqlObject()) CompileView(env, view);
        auto* query = dynamic_cast<Node_QueryExpr*>(view.get_SqlObject().get());
        if (query == nullptr) return false;
        SqlEnvironment* runIn = query->get_OwnEnvironment() != nullptr ? query->get_OwnEnvironment() : &env;
        query->Execute(runIn, nullptr);
        runIn->resultCursor = nullptr;
        return true;
    } catch (const xException&) {
        return false;
    }
}

}  // namespace

smart_ptr<I_View> FirstViewBrokenBy(SqlEnvironment& env, I_TableEx& table, const std::function<void()>& rename) {
    const smart_ptr<I_Goods> goods = query_interface<I_Goods>(&table);
    CompileStoredReaders(env);
    const std::vector<smart_ptr<I_View>> views = goods ? ViewsReadingThrough(*goods) : std::vector<smart_ptr<I_View>>();
    // A view that fails already is not one the change breaks.
    std::vector<smart_ptr<I_View>> running;
    for (const smart_ptr<I_View>& view : views)
        if (Runs(env, *view)) running.push_back(view);
    rename();
    if (goods) goods->NotifyConsumers();
    smart_ptr<I_View> broken;
    for (const smart_ptr<I_View>& view : running)
        if (!Runs(env, *view)) {
            broken = view;
            break;
        }
    if (goods) goods->NotifyConsumers();
    return broken;
}

}  // namespace kor::ksql
