#include "kor/database.h"
#include "kor/goods.h"
#include "kor/view.h"
#include "sql/core/sql_environment.h"
#include "sql/query/view_definition.h"

namespace kor::ksql {

// A view of the name hides a table of the same name. A view is compiled on its first use and
// keeps its compiled query; both are recorded as touched so that a change to them reaches the
// statement.
void GetTableOrView(SqlEnvironment& env, const String& name, I_Table** table, I_View** view) {
    const smart_ptr<I_View> found = env.database->get_View(name);
    *view = found.get();
    if (found) {
        if (!found->get_SqlObject()) CompileView(env, *found);
        env.AddTouched(query_interface<I_Goods>(found.get()).get());
        return;
    }
    const smart_ptr<I_TableEx> stored = env.database->FindTable(name);
    *table = stored.get();
    if (stored) env.AddTouched(query_interface<I_Goods>(stored.get()).get());
}

}  // namespace kor::ksql
