/*
 * Runs the three statements that act on a session: switching databases, listing users and printing
 * a value. SHOW USERS and PRINT bind or prepare in `Check` what `Execute` then reads, while USE
 * does its whole lookup in `Execute`. USE and SHOW USERS leave their outcome in the environment,
 * as change flags or a result cursor; PRINT hands its text to one process-wide handler, or to the
 * log when none is set.
 */
#include "sql/statements/admin/session_nodes.h"

#include "expressions/constants.h"
#include "frame/database_not_open.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kshared/registry/database_manager.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/cursor/cursor_on_values.h"

namespace kor::ksql {

// ---------------------------------------------------------------------------------------------
// USE

Node_UseDB::Node_UseDB(const std::string& name) : mName(StringFromUTF8(name)) {}

// Takes the first registered database whose shortened name matches and which offers the SQL
// interface; a match without that interface lets the search go on.
void Node_UseDB::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    smart_ptr<I_SqlDatabase> found;
    for (I_RegisteredDatabase* registered : DatabaseManager::get_DatabaseManager()->get_Databases()) {
        if (registered == nullptr) continue;
        String name = registered->get_Name();
        // "Sales.db" has its dot at 5 and loses 3 characters, leaving "Sales"; a name without a
        // dot is compared whole.
        const i32 dot = name.find(u'.');
        if (dot >= 0) name.remove(dot, name.length() - dot);
        if (name.caseCompare(mName) != 0) continue;
        found = query_interface<I_SqlDatabase>(registered);
        if (found) break;
    }
    if (!found) ThrowNoOpenDatabaseNamed(mName);
    // Reached only with a database in hand, so a failed USE changes neither the connection nor the
    // flags.
    GetLocalConnection()->put_CurrentDatabase(found);
    env->changeFlags |= kQuerySwitchedDatabase;
    env->databaseSwitched = true;
}

void Node_UseDB::Dump(I_OStream& stream) {
    DumpLine(stream, "Use Database");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
}

// ---------------------------------------------------------------------------------------------
// SHOW USERS

void Node_UsersShowDef::Check(SqlEnvironment* env) {
    if (env == nullptr || env->database == nullptr)
        throw xInternalError(kor::err::kNullArgument, "A statement needs its database");
    mTable = env->database->FindTable(String("sysuser"));
    if (!mTable)
        throw xTableError(err::kTableNotFound, "sysuser",
                          " This database has no user table \"sysuser\": the engine never makes it; a host that "
                          "lists users creates it first, with the fields name and is_admin, as the SQL reference "
                          "shows.");
    // Both fields are bound once here, so `Execute` needs no search by name for each record.
    mName = mTable->get_Field(String("name"));
    if (!mName) throw xFieldError(err::kFieldNotFound, "name");
    mIsAdmin = mTable->get_Field(String("is_admin"));
    if (!mIsAdmin) throw xFieldError(err::kFieldNotFound, "is_admin");
}

void Node_UsersShowDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    if (!mTable) throw xInternalError(kor::err::kNullArgument, "SHOW USERS runs only once checked");
    std::vector<ValueRow> rows;
    rows.reserve(mTable->get_RecordCount());
    // The bound fields read the table's current record, so each row copies their values into new
    // constants before the table moves on.
    for (bool on = mTable->FirstRecord(); on; on = mTable->NextRecord()) {
        rows.push_back({smart_ptr<I_ENode>(new ENode_Str(mName->get_Value()->get_String())),
                        smart_ptr<I_ENode>(new ENode_Int(mIsAdmin->get_Value()->get_Long()))});
    }
    // The titles stand in the order of the values in each row. An empty table still gives a
    // cursor, one without rows.
    env->resultCursor =
        new CursorOnValues(env->get_SqlDatabase(), std::move(rows), {String("Name"), String("IsAdmin")});
}

void Node_UsersShowDef::Dump(I_OStream& stream) { DumpLine(stream, "Show Users"); }

// ---------------------------------------------------------------------------------------------
// PRINT

namespace {

// The context is kept beside its handler and handed back with each line, never read here.
struct PrintTarget {
    PrintHandler handler = nullptr;
    void* context = nullptr;
};

PrintTarget& Printer() {
    static PrintTarget target;
    return target;
}

}  // namespace

// Replaces handler and context together; a null handler sends later lines to the log again.
void put_PrintHandler(PrintHandler handler, void* context) { Printer() = PrintTarget{handler, context}; }

void Node_PrintExpr::Check(SqlEnvironment* env) {
    if (!mExpression) throw xInternalError(kor::err::kNullArgument, "PRINT needs an expression");
    // Preparing may give another node to evaluate in place of this one; a null result keeps the
    // expression as it is.
    if (smart_ptr<I_ENode> prepared = mExpression->Prepare(env)) mExpression = std::move(prepared);
}

void Node_PrintExpr::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    const std::optional<String> text = mExpression->get_String(0, -1);
    // NULL arrives as an empty optional and becomes an empty text, so the line is still sent.
    const String line = text ? *text : String();
    if (const PrintTarget& target = Printer(); target.handler != nullptr)
        target.handler(line, target.context);
    else
        LogWarning("Print", line.c_str(), true);
}

void Node_PrintExpr::Dump(I_OStream& stream) {
    DumpLine(stream, "Print Expr");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mExpression));
}

}  // namespace kor::ksql
