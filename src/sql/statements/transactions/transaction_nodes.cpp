#include "sql/statements/transactions/transaction_nodes.h"

#include "kor/database.h"
#include "kshared/io/stream.h"
#include "sql/core/sql_environment.h"

namespace kor::ksql {

void Node_Transaction::Dump(I_OStream& stream) {
    DumpLine(stream, "Transaction");
    DumpIndentGuard indent(stream);
    DumpNameValueLine(stream, static_cast<i32>(mIsolationLevel), String("IsolationLevel"));
    DumpNameValueLine(stream, mAccessMode, String("AccessMode"));
}

void Node_Commit::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { env->database->Flush(); }

void Node_Commit::Dump(I_OStream& stream) { DumpLine(stream, "Commit"); }

void Node_Rollback::Dump(I_OStream& stream) { DumpLine(stream, "Rollback"); }

}  // namespace kor::ksql
