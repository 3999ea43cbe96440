#pragma once

#include "sql/core/sql_node.h"

namespace kor::ksql {

// SET TRANSACTION. There are no transactions: every change takes effect at once, so the
// isolation level is kept for the dump and changes nothing. READ ONLY is refused when the
// statement is checked: nothing would keep the writes that follow from going through.
class Node_Transaction final : public SqlNode {
public:
    enum IsolationLevel : u32 { kReadUncommitted = 1, kReadCommitted = 2, kRepeatableRead = 3, kSerializable = 4 };
    enum AccessMode : u8 { kReadOnly = 0, kReadWrite = 1 };

    void put_IsolationLevel(u32 level) noexcept { mIsolationLevel = level; }
    void put_AccessMode(u8 mode) noexcept { mAccessMode = mode; }
    u32 get_IsolationLevel() const noexcept { return mIsolationLevel; }
    u8 get_AccessMode() const noexcept { return mAccessMode; }

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

private:
    u32 mIsolationLevel = kReadCommitted;
    u8 mAccessMode = kReadWrite;
};

// COMMIT: writes the database out, every time it runs, also from a cached plan, a procedure
// or a trigger.
class Node_Commit final : public SqlNode {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// ROLLBACK: refused when the statement is checked, since nothing can be undone; a success
// would tell the host that the changes before it were taken back.
class Node_Rollback final : public SqlNode {
public:
    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;
};

}  // namespace kor::ksql
