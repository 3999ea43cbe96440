/*
 * Drops a list of views by name. Execute runs up to two refusing passes over the whole list, the
 * RESTRICT test and the test for tables, and only then a third pass that drops the views one by
 * one. Each pass looks the names up afresh in the database, so no view is held from one to the
 * next.
 */
#include "sql/statements/tables/drop_view.h"

#include <algorithm>
#include <vector>

#include "expressions/name_lists.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/database/sql_pools.h"
#include "sql/statements/tables/stored_readers.h"

namespace kor::ksql {

Node_ViewDrop::Node_ViewDrop(smart_ptr<Name_List> names, u32 dropBehavior, bool ifExists)
    : mNames(std::move(names)), mDropBehavior(dropBehavior), mIfExists(ifExists) {}

// Defined here because the header only forward-declares Name_List, and releasing mNames needs the
// complete type.
Node_ViewDrop::~Node_ViewDrop() = default;

void Node_ViewDrop::Dump(I_OStream& stream) {
    DumpLine(stream, "DropView");
    DumpIndentGuard indent(stream);
    if (mIfExists) DumpNameNumberLine(stream, 1, "if exists");
    DumpNumberLine(stream, static_cast<i32>(mDropBehavior));
    if (mNames) mNames->Dump(stream);
}

// Looks up no name, so a missing view or a table in the list is reported by Execute.
void Node_ViewDrop::Check(SqlEnvironment* env) {
    ClearPlanPool(*env);
    env->changeFlags |= kQueryChangedSchema;
}

void Node_ViewDrop::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    if (!mNames) return;
    if (mDropBehavior == kRestrict) RefuseViewsThatOthersRead(*env);
    // A table in the list refuses it before any view goes.
    for (const String& name : mNames->get_Names())
        if (!env->database->get_View(name))
            RefuseTableAsView(*env->database, name, "DROP VIEW of %s, which is a table; DROP TABLE %n drops it");
    // With v1, v2, v3 listed and v2 missing, v1 is dropped, then v2 throws and v3 stays; with IF
    // EXISTS v2 is passed over and v3 goes too.
    for (const String& name : mNames->get_Names()) {
        const smart_ptr<I_View> view = env->database->get_View(name);
        if (view)
            env->database->DropView(view);
        else if (!mIfExists)
            throw xViewError(kor::err::kViewNotFound, name);
    }
}

// RESTRICT keeps every view of the list while a view, procedure or trigger that is not dropped
// with it reads it. A view's own INSTEAD OF triggers go with it.
void Node_ViewDrop::RefuseViewsThatOthersRead(SqlEnvironment& env) const {
    // Filled completely before a reader is judged, so the order of the names does not matter: if
    // v2 reads v1, dropping both passes, while dropping v1 alone is refused.
    std::vector<const I_Consumer*> dropped;
    for (const String& name : mNames->get_Names())
        if (const smart_ptr<I_View> view = env.database->get_View(name))
            dropped.push_back(query_interface<I_Consumer>(view.get()).get());
    if (dropped.empty()) return;
    CompileStoredReaders(env);
    for (const String& name : mNames->get_Names()) {
        const smart_ptr<I_View> view = env.database->get_View(name);
        const smart_ptr<I_Goods> goods = query_interface<I_Goods>(view.get());
        if (!goods) continue;
        for (u32 i = 1, n = goods->get_ConsumerCount(); i <= n; ++i) {
            const smart_ptr<I_Consumer> consumer = goods->get_Consumer(i);
            if (!consumer || std::find(dropped.begin(), dropped.end(), consumer.get()) != dropped.end()) continue;
            // All three conditions must hold: a trigger, fired by a view, and by this view. A
            // trigger on a table that reads the view still refuses the drop.
            if (const smart_ptr<I_Trigger> trigger = query_interface<I_Trigger>(consumer.get());
                trigger && trigger->get_TriggeringObjectType() == kTriggeringView && trigger->get_View() == view)
                continue;
            throw xConstraintError(kor::err::kDropRestricted);
        }
    }
}

// The node's destructor is private, so it lives on the heap and is released through the smart_ptr
// returned here.
smart_ptr<I_SqlNode> CreateViewDrop(smart_ptr<Name_List> names, u32 dropBehavior, bool ifExists) {
    return smart_ptr<I_SqlNode>(new Node_ViewDrop(std::move(names), dropBehavior, ifExists));
}

}  // namespace kor::ksql
