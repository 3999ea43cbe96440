#pragma once

#include "kshared/base/smart_ptr.h"
#include "sql/core/sql_node.h"

namespace kor {
class Name_List;
}

namespace kor::ksql {

// DROP VIEW [IF EXISTS] name, ... [CASCADE | RESTRICT]. The views go in the order written; a
// missing one without IF EXISTS stops the statement there (0x88501). RESTRICT first refuses the
// whole list (0x23001) while a view, procedure or trigger that is not dropped with it reads one
// of them; CASCADE, also when neither word is written, drops them all the same.
class Node_ViewDrop final : public SqlNode {
public:
    enum Behavior : u32 { kCascade = 0, kRestrict = 1 };

    Node_ViewDrop(smart_ptr<Name_List> names, u32 dropBehavior, bool ifExists);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_ViewDrop() override;

    void RefuseViewsThatOthersRead(SqlEnvironment& env) const;

    smart_ptr<Name_List> mNames;
    u32 mDropBehavior;
    bool mIfExists;
};

smart_ptr<I_SqlNode> CreateViewDrop(smart_ptr<Name_List> names, u32 dropBehavior, bool ifExists);

}  // namespace kor::ksql
