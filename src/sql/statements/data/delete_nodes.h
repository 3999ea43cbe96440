#pragma once

#include "sql/core/sql_node.h"

namespace kor {
class I_View;
}

namespace kor::ksql {

// DELETE FROM t: every record goes, with the table's delete triggers and the rules of its
// links. A view fires its INSTEAD OF DELETE trigger and nothing else.
class Node_Delete final : public SqlNode {
public:
    explicit Node_Delete(const String& tableName);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_TableName() const noexcept { return mTableName; }

private:
    String mTableName;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_View> mView;
};

// DELETE FROM t WHERE condition: the records that a search of the condition selects go.
class Node_DeleteSearched final : public SqlNode {
public:
    Node_DeleteSearched(const String& tableName, smart_ptr<I_ENode> where);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_TableName() const noexcept { return mTableName; }
    const smart_ptr<I_ENode>& get_Where() const noexcept { return mWhere; }

private:
    String mTableName;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_View> mView;
};

}  // namespace kor::ksql
