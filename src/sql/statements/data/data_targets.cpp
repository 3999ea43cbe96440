#include "sql/statements/data/data_targets.h"

#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/sql.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

DataTarget ResolveDataTarget(SqlEnvironment& env, const String& name) {
    I_Table* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, name, &table, &view);
    DataTarget target{smart_ptr<I_Table>(table), smart_ptr<I_View>(view)};
    if (!target.table && !target.view) throw xTableError(err::kTableNotFound, name);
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
