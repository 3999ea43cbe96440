/*
 * Carries out SET TRANSACTION, COMMIT and ROLLBACK for an engine without transactions: what cannot
 * be honoured is refused in Check, and of the three only COMMIT acts when it runs.
 */
#include "sql/statements/transactions/transaction_nodes.h"

#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

void Node_Transaction::Dump(I_OStream& stream) {
    DumpLine(stream, "Transaction");
    DumpIndentGuard indent(stream);
    DumpNameValueLine(stream, static_cast<i32>(mIsolationLevel), String("IsolationLevel"));
    DumpNameValueLine(stream, mAccessMode, String("AccessMode"));
}

void Node_Transaction::Check(SqlEnvironment*) {
    // The access mode starts as kReadWrite, so a statement that never sets one passes this test.
    if (mAccessMode == kReadOnly)
        throw xFeatureError(0x0A000, String("READ ONLY transactions: there are no transactions, and every change "
                                            "takes effect at once; open the database read-only to refuse writes"));
}

void Node_Rollback::Check(SqlEnvironment*) {
    throw xFeatureError(0x0A000, String("ROLLBACK: there are no transactions, so nothing can be undone; every "
                                        "change takes effect when its statement ends"));
}

// Flushing belongs in Execute: a plan that is checked once and run three times must write the
// database out three times.
void Node_Commit::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { env->database->Flush(); }

void Node_Commit::Dump(I_OStream& stream) { DumpLine(stream, "Commit"); }

void Node_Rollback::Dump(I_OStream& stream) { DumpLine(stream, "Rollback"); }

}  // namespace kor::ksql
