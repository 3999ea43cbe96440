#pragma once

#include <string>

#include "sql/core/sql_node.h"

namespace kor::ksql {

// USE [DATABASE] name: makes the process's SQL database of that name the local connection's
// current one; the statements after it in the same call run there. A name matches a
// database's location name in any letter case, without its extension.
class Node_UseDB final : public SqlNode {
public:
    explicit Node_UseDB(const std::string& name);

    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mName;
};

// SHOW USERS: the rows (Name, IsAdmin) of the table "sysuser", in record order.
class Node_UsersShowDef final : public SqlNode {
public:
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_Table> mTable;
    smart_ptr<I_Field> mName;
    smart_ptr<I_Field> mIsAdmin;
};

// PRINT expression: writes "Print : " and the expression's text as a line of the warnings
// log, flushed at once, while the warnings mode is on; nothing otherwise. A NULL value writes
// an empty text.
class Node_PrintExpr final : public SqlNode {
public:
    explicit Node_PrintExpr(smart_ptr<I_ENode> expression) : mExpression(std::move(expression)) {}

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const smart_ptr<I_ENode>& get_Expression() const noexcept { return mExpression; }

private:
    smart_ptr<I_ENode> mExpression;
};

}  // namespace kor::ksql
