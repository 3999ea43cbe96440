#pragma once

#include <string>

#include "expressions/name_lists.h"
#include "sql/procedures/procedural_node.h"

namespace kor {
class I_Table;
class I_View;
}  // namespace kor

namespace kor::ksql {

class Node_Block;

// One event of a CREATE TRIGGER: INSERT, DELETE or UPDATE [OF columns]. The columns would not
// narrow the event, so a new trigger is refused them.
class Node_Trigger_Event final : public SqlNode {
public:
    explicit Node_Trigger_Event(u16 kind) : mKind(kind) {}

    u16 get_Kind() const noexcept { return mKind; }
    bool get_HasColumns() const noexcept { return mColumns != nullptr; }
    void put_Columns(smart_ptr<Name_List> columns);
    void Dump(I_OStream& stream) override;

private:
    ~Node_Trigger_Event() override;

    u16 mKind;
    smart_ptr<Name_List> mColumns;
};

using TriggerEventList = ArrayOfSmartPtrs<Node_Trigger_Event>;

// CREATE [OR REPLACE] TRIGGER [IF NOT EXISTS] name time events ON target [REFERENCING ...]
// FOR EACH {ROW [WHEN condition] | STATEMENT} BEGIN ... END. The trigger stores the text of this
// statement alone, and compiles its body and WHEN condition from it.
class Node_Trigger_Def final : public ProceduralNode {
public:
    Node_Trigger_Def(std::string name, bool orReplace, bool ifNotExists, u32 time, smart_ptr<TriggerEventList> events,
                     std::string target, bool forEachRow, smart_ptr<I_ENode> when, smart_ptr<Node_Block> body,
                     std::string text);

    smart_ptr<Node_Block> get_Body() const;
    smart_ptr<I_ENode> get_When() const { return mWhen; }

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_Trigger_Def() override;

    // OR REPLACE over an existing trigger: the one object takes the new definition, and gets
    // back the whole of the old one when the new one fails.
    void Replace(const smart_ptr<I_Trigger>& trigger, const String& text);

    std::string mName;
    bool mOrReplace;
    bool mIfNotExists;
    u32 mTime;
    smart_ptr<TriggerEventList> mEvents;
    std::string mTarget;
    bool mForEachRow;
    smart_ptr<I_ENode> mWhen;
    smart_ptr<Node_Block> mBody;
    std::string mText;
    u16 mEventBits = 0;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_View> mView;
};

// DROP TRIGGER [IF EXISTS] name.
class Node_TriggerDropDef final : public ProceduralNode {
public:
    Node_TriggerDropDef(std::string name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_TriggerDropDef() override = default;

    std::string mName;
    bool mIfExists;
};

// ALTER TRIGGER name {ENABLE | DISABLE}: changes the stored flag only.
class Node_TriggerAlterDef final : public ProceduralNode {
public:
    Node_TriggerAlterDef(std::string name, bool enable) : mName(std::move(name)), mEnable(enable) {}

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_TriggerAlterDef() override = default;

    std::string mName;
    bool mEnable;
};

// SHOW TRIGGERS: one row for each trigger of the database, with its "ID", "Name", "Enabled"
// (1 or 0) and "Text".
class Node_TriggersShowDef final : public ProceduralNode {
public:
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_TriggersShowDef() override = default;
};

}  // namespace kor::ksql
