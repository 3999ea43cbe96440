/*
 * Carries out DROP TABLE in two passes that share no state: Check clears the plan pool and tries
 * the lookup and the RESTRICT test, and Execute repeats both before it acts. Execute gathers its
 * refusals first, then removes the foreign keys that use links the table owns, and drops the table
 * last.
 */
#include "sql/statements/tables/drop_table.h"

#include <vector>

#include "frame/error_codes.h"
#include "frame/notification/goods_imp.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/goods.h"
#include "kor/link.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/database/sql_pools.h"
#include "sql/statements/tables/stored_readers.h"

namespace kor::ksql {

namespace {

// The foreign keys of other tables that lean on links the table owns.
std::vector<smart_ptr<I_Constraint>> DependentForeignKeys(const I_TableEx& table) {
    // The keys are gathered into a list before the caller drops one, so the link and constraint
    // counts walked here stay fixed. Links and constraints are both numbered from 1.
    std::vector<smart_ptr<I_Constraint>> dependents;
    for (u16 i = 1, n = table.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = table.get_Link(i);
        if (!link || link->get_LinkType() != kLinkOnValues) continue;
        const smart_ptr<I_Table> owner = link->get_LinkOwner();
        if (!owner || owner->get_ID() != table.get_ID()) continue;
        // The right side of a link owned by this table is the table whose constraints may use it.
        // Only a constraint that uses this very link is taken; its other constraints stay.
        const smart_ptr<I_Constrainable> other = query_interface<I_Constrainable>(link->get_Table(kRightSide).get());
        if (!other) continue;
        for (u16 c = 1, count = other->get_ConstraintCount(); c <= count; ++c)
            if (smart_ptr<I_Constraint> constraint = other->get_Constraint(c); constraint && constraint->UsesLink(link))
                dependents.push_back(std::move(constraint));
    }
    return dependents;
}

constexpr const char* kDropOfView = "DROP TABLE of %s, which is a view; DROP VIEW %n drops it";

// IF EXISTS passes over a name that nothing has; a view of the name is refused, as without it.
smart_ptr<I_TableEx> TableToDrop(const I_DatabaseEx& database, const String& name, bool ifExists) {
    if (ifExists && !database.FindTable(name) && !database.get_View(name)) return nullptr;
    return FindStoredTable(database, name, kDropOfView);
}

// Counts a link of every type, while DependentForeignKeys passes over those that are not
// kLinkOnValues. RESTRICT can therefore refuse a table for which CASCADE would find no foreign key
// to remove.
bool OwnsLink(const I_TableEx& table) {
    for (u16 i = 1, n = table.get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = table.get_Link(i);
        const smart_ptr<I_Table> owner = link ? link->get_LinkOwner() : nullptr;
        if (owner && owner->get_ID() == table.get_ID()) return true;
    }
    return false;
}

}  // namespace

Node_DropTable::Node_DropTable(const String& name, u32 behavior, bool ifExists)
    : mName(name), mBehavior(behavior), mIfExists(ifExists) {}

void Node_DropTable::Dump(I_OStream& stream) {
    DumpLine(stream, "DropTable");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpNameValueLine(stream, static_cast<i32>(mBehavior), String("DropBehavior"));
    DumpNameNumber(stream, mIfExists, String("IfExists"));
}

void Node_DropTable::Check(SqlEnvironment* env) {
    ClearPlanPool(*env);
    const smart_ptr<I_TableEx> table = TableToDrop(*env->database, mName, mIfExists);
    if (!table) return;
    if (mBehavior == kRestrict && OwnsLink(*table)) throw xConstraintError(kor::err::kDropRestricted);
}

// The table is looked up and tested again, so one that was dropped or gained a link since Check is
// judged as it is now.
void Node_DropTable::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    I_DatabaseEx& database = *env->database;
    const smart_ptr<I_TableEx> table = TableToDrop(database, mName, mIfExists);
    if (!table) return;
    if (mBehavior == kRestrict && OwnsLink(*table)) throw xConstraintError(kor::err::kDropRestricted);
    // The refusals of the drop itself come before the foreign keys go.
    CompileStoredReaders(*env);
    if (table->get_IsBusy())
        throw xTableError(
            kor::err::kTableInUse, table->get_Name(),
            String("An open cursor, or a statement or trigger that runs, reads or writes it: drop it once "
                   "they are done, after CLOSE of the cursor."));
    // The table's own triggers are no obstacle here; the first other consumer is named in the
    // error through its description.
    if (const smart_ptr<I_Consumer> consumer = FirstConsumerBesidesOwnTriggers(*table))
        throw xTableError(kor::err::kTableInUse, table->get_Name(), consumer->get_Description());
    for (const smart_ptr<I_Constraint>& constraint : DependentForeignKeys(*table)) {
        // A constraint is dropped through the table that holds it, and its first field leads
        // there. One field is enough for a key over several columns, as they all belong to the
        // same table.
        const smart_ptr<I_Field> field = constraint->get_Field(1);
        const smart_ptr<I_Table> owner = field ? field->get_Table() : nullptr;
        if (const smart_ptr<I_Constrainable> holder = query_interface<I_Constrainable>(owner.get()))
            holder->DropConstraint(constraint);
    }
    database.DropTable(smart_ptr<I_Table>(table.get()));
    // Reached only after a drop that succeeded: a missing table under IF EXISTS returns earlier
    // and leaves the flags as they were.
    env->changeFlags |= 1;
}

}  // namespace kor::ksql
