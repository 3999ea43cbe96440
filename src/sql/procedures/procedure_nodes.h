#pragma once

#include <string>
#include <string_view>

#include "sql/procedures/call_frame.h"
#include "sql/procedures/procedural_node.h"

namespace kor {
class ENode_ParameterDef;
class I_StoredProcedure;
}  // namespace kor

namespace kor::ksql {

class Node_Block;

// A procedure's compiled body with what each run needs to know of it. This is what a stored
// procedure caches; every call runs the one checked body in a frame of its own.
class ProcedureBody final : public Node {
public:
    explicit ProcedureBody(smart_ptr<Node_Block> block);

    const smart_ptr<Node_Block>& get_Block() const noexcept { return mBlock; }
    // Checks the block in `fresh`, an environment that holds nothing of any caller: no
    // variables, tables, trigger or bound values. The tables the body reads are left in its
    // touched list.
    void Compile(SqlEnvironment& fresh);
    // Binds the arguments and runs the block in a frame of its own; the count of records it
    // changed is added to `env`.
    RunSignal Call(const ArrayOfSmartPtrs<I_ENode>& arguments, SqlEnvironment* env,
                   const smart_ptr<Node_Explain>& explain);

    void Dump(I_OStream& stream) override;

private:
    ~ProcedureBody() override;

    smart_ptr<Node_Block> mBlock;
    BodyLayout mLayout;
};

// CREATE [OR REPLACE] PROCEDURE name (parameters) BEGIN ... END. The procedure stores the text
// of this statement alone, and the body checked here as its compiled form.
class Node_Procedure_Def final : public ProceduralNode {
public:
    // `text` is the statement's own source, as UTF-8.
    Node_Procedure_Def(std::string name, bool orReplace, smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> parameters,
                       smart_ptr<Node_Block> body, std::string text);

    smart_ptr<Node_Block> get_Body() const;
    const smart_ptr<ProcedureBody>& get_ProcedureBody() const noexcept { return mBody; }

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_Procedure_Def() override;

    std::string mName;
    bool mOrReplace;
    smart_ptr<ProcedureBody> mBody;
    std::string mText;
    bool mCompiled = false;
};

// DROP PROCEDURE [IF EXISTS] name.
class Node_ProcedureDropDef final : public ProceduralNode {
public:
    Node_ProcedureDropDef(std::string name, bool ifExists);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_ProcedureDropDef() override = default;

    std::string mName;
    bool mIfExists;
};

// CALL name (arguments).
class Node_CallProcedureDef final : public ProceduralNode {
public:
    // Calls nest at most this deep; a deeper one is refused with 0x0A000.
    static constexpr u32 kCallDepthLimit = 100;

    Node_CallProcedureDef(std::string name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_CallProcedureDef() override = default;

    std::string mName;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> mArguments;
};

// Compiles the stored text of `procedure` in a fresh environment of `env`'s SQL database, makes
// the procedure a consumer of the tables that the body reads and keeps the body as its SQL
// object. A text that is no CREATE PROCEDURE gives 0x92501.
smart_ptr<ProcedureBody> CompileProcedure(const SqlEnvironment& env, I_StoredProcedure& procedure);

// The text a definition stores: the whole of `text` when the definition is its only statement,
// otherwise the bytes from `start` to `end`, the definition's own span.
std::string OwnStatementText(std::string_view text, u32 start, u32 end);

}  // namespace kor::ksql
