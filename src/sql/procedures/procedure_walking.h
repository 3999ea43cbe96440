#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <antlr/AST.hpp>

#include "expressions/name_lists.h"
#include "expressions/variables/parameter_def.h"
#include "sql/procedures/block_nodes.h"
#include "sql/procedures/control_nodes.h"
#include "sql/procedures/cursor_nodes.h"
#include "sql/procedures/handler_nodes.h"
#include "sql/procedures/procedure_factories.h"
#include "sql/procedures/procedure_nodes.h"

// What the tree walker's rules of the procedural language call: one-line builders of the
// statement nodes, so the grammar holds no logic.

namespace kor::ksql {

using ParameterList = ArrayOfSmartPtrs<ENode_ParameterDef>;
using SqlNodeList = ArrayOfSmartPtrs<I_SqlNode>;

// A new block under `upper` (null for the outermost block of a body).
smart_ptr<Node_Block> MakeBlock(Node_Block* upper);
smart_ptr<SqlNodeList> MakeSqlNodeList();
smart_ptr<ParameterList> MakeParameterList();
smart_ptr<ENode_ParameterDef> MakeParameter(const std::string& name, smart_ptr<I_ENode> type, u32 mode);
// `text` is the whole text being walked; the procedure keeps the statement's own part of it.
smart_ptr<I_SqlNode> MakeProcedureDef(const std::string& name, bool orReplace, smart_ptr<ParameterList> parameters,
                                      smart_ptr<Node_Block> body, std::string_view text,
                                      const antlr::RefAST& statement);
smart_ptr<I_SqlNode> CreateProcedureDropDef(const std::string& name, bool ifExists);

// Appends a statement the rule built; DECLARE of variables builds none here, having appended its
// own declarations.
void AddStatement(SqlNodeList& list, const smart_ptr<I_SqlNode>& statement);
// One DECLARE of a variable list: a declaration for each name, each of its own.
void AddVariableDef(SqlNodeList& list, const std::string& name, smart_ptr<I_ENode> type,
                    smart_ptr<I_ENode> defaultValue);

smart_ptr<Node_If> MakeIf();
void AddBranch(Node_If& node, smart_ptr<I_ENode> condition, const smart_ptr<Node_Block>& branch);
void AddElseBranch(Node_If& node, const smart_ptr<Node_Block>& branch);
// The condition of a WHEN of a simple CASE: operand = value.
smart_ptr<I_ENode> MakeCaseCondition(smart_ptr<I_ENode> operand, smart_ptr<I_ENode> value);
smart_ptr<I_SqlNode> MakeWhile(smart_ptr<I_ENode> condition, smart_ptr<Node_Block> body);
smart_ptr<I_SqlNode> MakeRepeat(smart_ptr<Node_Block> body, smart_ptr<I_ENode> condition);
smart_ptr<I_SqlNode> MakeLoop(smart_ptr<Node_Block> body);
// The labels of the statements that enclose the statement being walked, innermost last. A body
// starts with none: the labels around a CREATE PROCEDURE are not the body's.
class StatementLabels {
public:
    // The labels of the statements entered through it, for as long as it lives.
    class Scope {
    public:
        explicit Scope(StatementLabels& labels) noexcept : mLabels(labels), mDepth(labels.mEntries.size()) {}
        ~Scope() { mLabels.mEntries.resize(mDepth); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // `label` names the statement whose tree starts at `statement`.
        void Enter(const std::string& label, const antlr::RefAST& statement);

    private:
        StatementLabels& mLabels;
        size_t mDepth;
    };

    // The labels of the enclosing body, set aside while a body of its own is walked.
    class Body {
    public:
        explicit Body(StatementLabels& labels, bool ownBody) noexcept;
        ~Body();
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;

    private:
        StatementLabels& mLabels;
        bool mOwnBody;
        std::vector<std::pair<std::string, bool>> mOuter;
    };

    // Refuses with 0x55502 a LEAVE whose label no enclosing loop, block or IF bears, and an
    // ITERATE whose label no enclosing loop bears.
    void CheckTarget(RunSignal::Kind kind, const std::string& label) const;

private:
    // Each label with whether its statement is a loop.
    std::vector<std::pair<std::string, bool>> mEntries;
};

smart_ptr<I_SqlNode> MakeIterate(const std::string& label);
smart_ptr<I_SqlNode> MakeLeave(const std::string& label);
// Gives the label to the loop, block or IF it was written before; no other statement holds
// statements that could leave it.
void PutLabel(const smart_ptr<I_SqlNode>& statement, const std::string& label);

smart_ptr<Node_EcxeptionWhen> MakeHandler();
smart_ptr<ErrorCodeName_List> MakeCodeList();
void AddCode(ErrorCodeName_List& list, const std::string& text);

smart_ptr<I_SqlNode> MakeCursorDef(const std::string& name, smart_ptr<I_SqlNode> query);
smart_ptr<I_SqlNode> MakeCursorOpen(const std::string& name);
smart_ptr<I_SqlNode> MakeCursorClose(const std::string& name);
smart_ptr<I_SqlNode> MakeCursorFetch(const std::string& name, u32 orientation, i32 count, smart_ptr<Name_List> into);
// The number after ABSOLUTE or RELATIVE, in decimal; a larger one than 2147483647 stops there.
i32 ReadFetchCount(const std::string& digits);

// The statement of a body whose tree has the root type `rootType`: a definition (CREATE, DROP,
// ALTER of any object) is wrapped so that it is checked again right before each run, against
// the schema as the statements before it left it.
smart_ptr<I_SqlNode> BodyStatement(smart_ptr<I_SqlNode> statement, int rootType);

// Refuses a tree node left over where a statement list or a clause should have ended: such a
// statement (GRANT in a loop body, for one) would otherwise vanish unseen.
void ExpectEnd(const antlr::RefAST& node);

}  // namespace kor::ksql
