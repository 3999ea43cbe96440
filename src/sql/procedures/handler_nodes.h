#pragma once

#include <string>
#include <vector>

#include "sql/procedures/procedural_node.h"

namespace kor {
class ErrorCodeName_List;
}

namespace kor::ksql {

class Node_Block;

// The code that a WHEN or RAISE text names: five hexadecimal digits other than 00000, or the
// name of an entry of the kernel's or the SQL layer's error table. Anything else is 0x62507.
u32 ErrorNameToCode(const char* text, u32 length);

// The EXCEPTION part of a BEGIN ... END block: WHEN clauses listing codes, and WHEN OTHERS.
// The block hands it the code of a failure; every clause that lists the code runs, in order,
// and OTHERS only when none did. The code and whether a clause ran are state of that one
// failure, never of the node.
class Node_EcxeptionWhen final : public SqlNode {
public:
    Node_EcxeptionWhen();

    void AddErrorCodeList(smart_ptr<ErrorCodeName_List> codes);
    void AddHandlerBody(smart_ptr<I_SqlNode> body);
    void put_Others(smart_ptr<I_SqlNode> body);

    void Check(SqlEnvironment* env) override;
    // Runs the clauses for `code`; `handled` tells whether one ran. A LEAVE or ITERATE from a
    // clause ends the handling and is handed on.
    RunSignal Handle(u32 code, SqlEnvironment* env, const smart_ptr<Node_Explain>& explain, bool& handled);
    void CollectBlocks(std::vector<Node_Block*>& blocks);
    void Dump(I_OStream& stream) override;

private:
    ~Node_EcxeptionWhen() override;

    smart_ptr<ArrayOfSmartPtrs<ErrorCodeName_List>> mCodeLists;
    smart_ptr<ArrayOfSmartPtrs<I_SqlNode>> mBodies;
    smart_ptr<I_SqlNode> mOthers;
};

// RAISE code [, message]: throws `xUserError` with a code of the user range.
class Node_RaiseError final : public ProceduralNode {
public:
    Node_RaiseError(std::string codeText, std::string message);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_RaiseError() override = default;

    std::string mCodeText;
    std::string mMessage;
    u32 mCode = 0;
};

}  // namespace kor::ksql
