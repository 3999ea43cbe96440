#include "sql/statements/tables/stored_readers.h"

#include "kor/database.h"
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

}  // namespace kor::ksql
