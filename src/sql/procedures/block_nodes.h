#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expressions/variables/parameter_def.h"
#include "expressions/variables/variable_names.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/procedures/compiled_fields.h"
#include "sql/procedures/procedural_node.h"

namespace kor {
class Name_List;
}  // namespace kor

namespace kor::ksql {

class Node_EcxeptionWhen;
class Node_CursorDef;
class Node_VariableDef;

// Refuses an aggregate in a value or condition of a procedural statement (0x42510): such a
// statement has no rows to group.
void RefuseAggregateInStatement(const smart_ptr<I_ENode>& value);

// A statement list of the procedural language: a BEGIN ... END block (a real one, which may have
// an EXCEPTION part), or the list of a branch, a loop body or a handler clause.
//
// `Check` gives every statement an environment of its own, a copy of the block's, that sees the
// variables and cursors declared before it in this block and, through its parent, those of the
// enclosing blocks. The environments, the variables and the cursor records belong to the
// checked tree and are shared by every run of it; the values of the variables and the open
// cursors are state of one run (see `CallFrame`).
class Node_Block final : public ProceduralNode {
public:
    Node_Block() = default;

    void put_Statements(smart_ptr<ArrayOfSmartPtrs<I_SqlNode>> statements) { mStatements = std::move(statements); }
    // Borrowed: the upper block holds this one through its statements.
    void put_UpperBlock(Node_Block* upper) noexcept { mUpper = upper; }
    void put_RealBlock(bool real) noexcept { mReal = real; }
    void put_ExceptionHandler(smart_ptr<Node_EcxeptionWhen> handler);
    // The parameters of a procedure body, which come first among its variables. Two of one
    // name are refused with 0x93501.
    void put_Parameters(smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> parameters);

    bool get_RealBlock() const noexcept { return mReal; }
    Node_Block* get_UpperBlock() const noexcept { return mUpper; }
    u32 get_ParameterCount() const noexcept { return mParameterCount; }
    const ArrayOfSmartPtrs<ENode_ParameterDef>* get_Variables() const noexcept { return mVariables.get(); }
    const smart_ptr<CursorDefs>& get_Cursors() const noexcept { return mCursors; }
    u32 get_StatementCount() const noexcept { return mStatements ? mStatements->get_Count() : 0; }

    // The environment of the statement checked last: the parent of the blocks nested in it.
    SqlEnvironment* get_LastEnvironment() const noexcept;

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void CollectBlocks(std::vector<Node_Block*>& blocks) override;
    void Dump(I_OStream& stream) override;

    void AddVariable(Node_VariableDef& declaration);
    void AddCursor(Node_CursorDef& declaration);

private:
    ~Node_Block() override;

    // Checks one statement in an environment of its own; `fields`, when given, takes the
    // fields of the tables the statement's check touched.
    void CheckStatement(I_SqlNode& statement, SqlEnvironment& env, CompiledFields* fields);
    RunSignal RunStatements(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);
    RunSignal RunHandler(const xException& failure, SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);

    smart_ptr<ArrayOfSmartPtrs<I_SqlNode>> mStatements;
    Node_Block* mUpper = nullptr;
    bool mReal = false;
    smart_ptr<Node_EcxeptionWhen> mHandler;
    smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> mVariables;
    // The variables of mVariables by name, for the check that a declaration's name is new.
    VariableNames mNames;
    smart_ptr<CursorDefs> mCursors;
    u32 mParameterCount = 0;
    // Made by `Check`: one for each statement in order, then the handler's.
    std::unique_ptr<EnvironmentList> mEnvironments;
    // The procedural face of each statement, found once by `Check`.
    std::vector<ProceduralNode*> mProcedural;
    // For each statement whose tree is run as it was checked, the fields it was checked
    // against; null for the statements that hold statement lists of their own or check
    // themselves again.
    std::vector<std::unique_ptr<CompiledFields>> mCompiled;
};

// A definition among the statements of a body. The objects it names may be made or dropped by
// the statements before it, so it is checked again each time, right before it runs.
class Node_RecheckedStatement final : public ProceduralNode {
public:
    explicit Node_RecheckedStatement(smart_ptr<I_SqlNode> statement);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void CollectBlocks(std::vector<Node_Block*>& blocks) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_RecheckedStatement() override;

    smart_ptr<I_SqlNode> mStatement;
    ProceduralNode* mProcedural;
};

// DECLARE name type [DEFAULT value]; one node for each name of the statement. Each time the
// declaration runs, the variable starts afresh from its own copy of the initial value.
class Node_VariableDef final : public ProceduralNode {
public:
    Node_VariableDef(std::string name, smart_ptr<I_ENode> type, smart_ptr<I_ENode> defaultValue);

    const std::string& get_Name() const noexcept { return mName; }
    smart_ptr<ENode_ParameterDef> get_Variable() const { return mVariable; }

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_VariableDef() override;

    // Gives the variable its own fresh initial value.
    void Initialize();

    std::string mName;
    smart_ptr<I_ENode> mType;
    smart_ptr<I_ENode> mDefault;
    smart_ptr<ENode_ParameterDef> mVariable;
};

// SET target = expression. The target is a variable, a parameter, a user variable ("@name") or,
// in a trigger body, a column of NEW.
class Node_AssignStatementDef final : public ProceduralNode {
public:
    Node_AssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_AssignStatementDef() override;

    smart_ptr<I_ENode> mTarget;
    smart_ptr<I_ENode> mValue;
};

// SET name, ... = query: the one row of the query, column by column, into the variables.
class Node_AssignCursorDef final : public ProceduralNode {
public:
    Node_AssignCursorDef(smart_ptr<Name_List> names, smart_ptr<I_SqlNode> query);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_AssignCursorDef() override;

    smart_ptr<Name_List> mNames;
    smart_ptr<I_SqlNode> mQuery;
    smart_ptr<TargetList> mTargets;
};

}  // namespace kor::ksql
