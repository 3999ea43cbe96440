#include "sql/statements/data/data_targets.h"

#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kor/sql.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

DataTarget ResolveDataTarget(SqlEnvironment& env, const String& name) {
    // A write only needs to know what the name is: a view is not compiled for it, since it
    // fires its INSTEAD OF trigger and reads no rows. A view hides a table of the same name.
    DataTarget target;
    target.view = env.database->get_View(name);
    if (!target.view) target.table = env.database->get_Table(name);
    I_Unknown* found = target.view ? static_cast<I_Unknown*>(target.view.get()) : target.table.get();
    if (!found) throw xTableError(err::kTableNotFound, name);
    if (const smart_ptr<I_Goods> goods = query_interface<I_Goods>(found)) env.AddTouched(goods.get());
    return target;
}

void FireInsteadOf(const I_View& view, ETriggerEvent event, const String& name) {
    const smart_ptr<I_Trigger> trigger = view.get_InsteadOfTrigger(event);
    if (!trigger) throw xViewError(kor::err::kViewNotChangeable, name);
    trigger->Fire();
}

smart_ptr<I_Cursor> RunSourceQuery(SqlEnvironment& env, I_SqlNode& source) {
    smart_ptr<I_Cursor> own = std::move(env.resultCursor);
    env.resultCursor = nullptr;
    try {
        source.Execute(&env, nullptr);
    } catch (...) {
        env.resultCursor = std::move(own);
        throw;
    }
    smart_ptr<I_Cursor> cursor = std::move(env.resultCursor);
    env.resultCursor = std::move(own);
    return cursor;
}

SourceCursorGuard::~SourceCursorGuard() {
    if (!mCursor) return;
    try {
        mCursor->Close();
    } catch (...) {
        // The statement's own outcome is the one to report.
    }
}

}  // namespace kor::ksql
