#pragma once

#include "sql/core/sql_node.h"

namespace kor::ksql {

// SET TRANSACTION. There are no transactions: every change takes effect at once, so the
// isolation level and the access mode are kept for the dump and change nothing.
class Node_Transaction final : public SqlNode {
public:
    enum IsolationLevel : u32 { kReadUncommitted = 1, kReadCommitted = 2, kRepeatableRead = 3, kSerializable = 4 };
    enum AccessMode : u8 { kReadOnly = 0, kReadWrite = 1 };

    void put_IsolationLevel(u32 level) noexcept { mIsolationLevel = level; }
    void put_AccessMode(u8 mode) noexcept { mAccessMode = mode; }
    u32 get_IsolationLevel() const noexcept { return mIsolationLevel; }
    u8 get_AccessMode() const noexcept { return mAccessMode; }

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

// ROLLBACK: nothing is undone.
class Node_Rollback final : public SqlNode {
public:
    void Dump(I_OStream& stream) override;
};

}  // namespace kor::ksql
