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

}  // namespace

smart_ptr<I_View> FirstViewBrokenBy(SqlEnvironment& env, I_TableEx& table, const std::function<void()>& rename) {
    const smart_ptr<I_Goods> goods = query_interface<I_Goods>(&table);
    CompileStoredReaders(env);
    const std::vector<smart_ptr<I_View>> views = goods ? ReadingViews(*goods) : std::vector<smart_ptr<I_View>>();
    rename();
    if (goods) goods->NotifyConsumers();
    smart_ptr<I_View> broken;
    for (const smart_ptr<I_View>& view : views) {
        if (view->get_SqlObject()) continue;
        try {
            CompileView(env, *view);
        } catch (const xException&) {
            broken = view;
            break;
        }
    }
    if (goods) goods->NotifyConsumers();
    return broken;
}

}  // namespace kor::ksql
