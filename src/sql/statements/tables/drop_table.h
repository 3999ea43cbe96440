#pragma once

#include "kshared/base/string.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// DROP TABLE [IF EXISTS] name [CASCADE | RESTRICT]. CASCADE, also when neither word is
// written, first removes the foreign keys of other tables that reference the table; RESTRICT
// refuses a table that owns a link (0x23001). A drop that the database would refuse because
// the table is busy or read by a view, trigger or procedure (0x70508) is refused before anything
// changes.
class Node_DropTable final : public SqlNode {
public:
    enum Behavior : u32 { kCascade = 0, kRestrict = 1 };

    Node_DropTable(const String& name, u32 behavior, bool ifExists);

    const String& get_Name() const noexcept { return mName; }

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_DropTable() override = default;

    String mName;
    u32 mBehavior;
    bool mIfExists;
};

}  // namespace kor::ksql
