#pragma once

#include <string>

#include "sql/core/sql_environment.h"
#include "sql/procedures/compiled_fields.h"
#include "sql/procedures/procedural_node.h"

namespace kor {
class Name_List;
}

namespace kor::ksql {

// DECLARE name CURSOR FOR query. The query is checked, with its order and limit, in the
// declaration's environment, and OPEN runs it there, with the variables' values of that moment.
class Node_CursorDef final : public ProceduralNode {
public:
    Node_CursorDef(std::string name, smart_ptr<I_SqlNode> query);

    const String& get_Name() const noexcept { return mCursorName; }
    // A new record of this declaration for the declaring block's list, its cursor closed.
    CursorDef MakeRecord();
    // Runs the query and answers its cursor.
    smart_ptr<I_Cursor> Open(const smart_ptr<Node_Explain>& explain);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment*, const smart_ptr<Node_Explain>&) override { return {}; }
    void Dump(I_OStream& stream) override;

private:
    ~Node_CursorDef() override;

    std::string mName;
    smart_ptr<I_SqlNode> mQuery;
    String mCursorName;
    SqlEnvironment* mQueryEnv = nullptr;  // the declaration's environment, owned by its block
    CompiledFields mFields;               // what the query was checked against
};

// The record of the cursor `name` in the blocks around `env`, innermost first; null without one.
CursorDef* FindCursorDef(SqlEnvironment* env, const String& name);

// OPEN name and CLOSE name.
enum class CursorAction : u8 { kOpen, kClose };

template <CursorAction kAction>
class Node_CursorActionOf final : public ProceduralNode {
public:
    explicit Node_CursorActionOf(std::string name);

    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_CursorActionOf() override = default;

    std::string mNameText;
    String mName;
};

using Node_CursorOpen = Node_CursorActionOf<CursorAction::kOpen>;
using Node_CursorClose = Node_CursorActionOf<CursorAction::kClose>;

// FETCH [orientation] [FROM] name INTO variables.
class Node_CursorFetch final : public ProceduralNode {
public:
    enum Orientation : u32 {
        kNone = 0,
        kNext = 1,
        kPrior = 2,
        kFirst = 3,
        kLast = 4,
        kAbsolute = 5,
        kRelative = 6,
        kForward = 7,
        kBackward = 8,
    };

    Node_CursorFetch(std::string name, u32 orientation, i32 count, smart_ptr<Name_List> into);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

    // Moves the record's cursor as the orientation says; 0x56503 when it cannot.
    void PositionCursor(const CursorDef& record) const;

private:
    ~Node_CursorFetch() override;

    std::string mNameText;
    String mName;
    u32 mOrientation;
    i32 mCount;
    smart_ptr<Name_List> mInto;
    smart_ptr<TargetList> mTargets;
};

}  // namespace kor::ksql
