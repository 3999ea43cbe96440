#include "sql/statements/tables/stored_readers.h"

#include <algorithm>
#include <vector>

#include "kor/database.h"
#include "kor/goods.h"
#include "kor/stored_procedure.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/procedures/call_frame.h"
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

// The views, procedures and triggers that read `goods` straight, each once.
void AddReaders(const I_Goods& goods, std::vector<smart_ptr<I_Consumer>>& readers) {
    for (u32 i = 1, n = goods.get_ConsumerCount(); i <= n; ++i) {
        smart_ptr<I_Consumer> consumer = goods.get_Consumer(i);
        if (!consumer || consumer->get_ConsumerKind() == kConsumerTable) continue;
        if (std::find(readers.begin(), readers.end(), consumer) == readers.end())
            readers.push_back(std::move(consumer));
    }
}

// Those that read `goods` straight, then those that read a view among them, and so on.
std::vector<smart_ptr<I_Consumer>> ReadersThrough(const I_Goods& goods) {
    std::vector<smart_ptr<I_Consumer>> readers;
    AddReaders(goods, readers);
    for (size_t i = 0; i < readers.size(); ++i) {
        if (readers[i]->get_ConsumerKind() != kConsumerView) continue;
        if (const smart_ptr<I_Goods> view = query_interface<I_Goods>(readers[i].get())) AddReaders(*view, readers);
    }
    return readers;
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

// Whether the reader works over the tables as they are now: a view runs, a procedure or a
// trigger compiles. A trigger that a host made, with no text of ours, is not asked. Nor is a
// body while one runs: a body may change the tables it reads itself, and its own statements
// would no longer compile over that change; the next call or firing checks it anew.
bool Works(SqlEnvironment& env, I_Consumer& reader) {
    if (reader.get_ConsumerKind() != kConsumerView && CallFrame::IsAnyRunning()) return true;
    try {
        switch (reader.get_ConsumerKind()) {
            case kConsumerView:
                if (const smart_ptr<I_View> view = query_interface<I_View>(&reader)) return Runs(env, *view);
                return true;
            case kConsumerStoredProcedure:
                if (const smart_ptr<I_StoredProcedure> procedure = query_interface<I_StoredProcedure>(&reader))
                    if (!procedure->get_SqlObject()) CompileProcedure(env, *procedure);
                return true;
            case kConsumerTrigger:
                if (auto* trigger = dynamic_cast<TriggerParts*>(&reader); trigger && !trigger->get_IsCompiled())
                    trigger->Compile();
                return true;
            case kConsumerTable:
                return true;
        }
    } catch (const xException&) {
        return false;
    }
    return true;
}

BrokenReader Named(I_Consumer& reader) {
    if (const smart_ptr<I_View> view = query_interface<I_View>(&reader)) return {"view", view->get_Name()};
    if (const smart_ptr<I_StoredProcedure> procedure = query_interface<I_StoredProcedure>(&reader))
        return {"procedure", procedure->get_Name()};
    if (const smart_ptr<I_Trigger> trigger = query_interface<I_Trigger>(&reader))
        return {"trigger", trigger->get_Name()};
    return {"reader", String()};
}

}  // namespace

BrokenReader FirstReaderBrokenBy(SqlEnvironment& env, I_TableEx& table, const std::function<void()>& rename) {
    const smart_ptr<I_Goods> goods = query_interface<I_Goods>(&table);
    CompileStoredReaders(env);
    const std::vector<smart_ptr<I_Consumer>> readers =
        goods ? ReadersThrough(*goods) : std::vector<smart_ptr<I_Consumer>>();
    // One that fails already is not one the change breaks.
    std::vector<smart_ptr<I_Consumer>> working;
    for (const smart_ptr<I_Consumer>& reader : readers)
        if (Works(env, *reader)) working.push_back(reader);
    rename();
    if (goods) goods->NotifyConsumers();
    BrokenReader broken;
    for (const smart_ptr<I_Consumer>& reader : working)
        if (!Works(env, *reader)) {
            broken = Named(*reader);
            break;
        }
    if (goods) goods->NotifyConsumers();
    return broken;
}

}  // namespace kor::ksql
