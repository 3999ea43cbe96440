/*
 * Builds the nodes for SET, CALL, RAISE and DECLARE and returns them as plain `I_SqlNode`
 * pointers, so callers need none of the node classes. The factories check nothing themselves; they
 * move their arguments into the node as given.
 */
#include "sql/procedures/procedure_factories.h"

#include "expressions/name_lists.h"
#include "sql/procedures/block_nodes.h"
#include "sql/procedures/handler_nodes.h"
#include "sql/procedures/procedure_nodes.h"

namespace kor::ksql {

smart_ptr<I_SqlNode> CreateAssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value) {
    return smart_ptr<I_SqlNode>(new Node_AssignStatementDef(std::move(target), std::move(value)));
}

smart_ptr<I_SqlNode> CreateAssignCursorDef(smart_ptr<Name_List> names, smart_ptr<I_SqlNode> query) {
    return smart_ptr<I_SqlNode>(new Node_AssignCursorDef(std::move(names), std::move(query)));
}

// `arguments` may be null: the node puts an empty list in its place.
smart_ptr<I_SqlNode> CreateCallProcedureDef(std::string name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments) {
    return smart_ptr<I_SqlNode>(new Node_CallProcedureDef(std::move(name), std::move(arguments)));
}

// The code text is resolved only in the node's `Check`, so a bad name passes here.
smart_ptr<I_SqlNode> CreateRaiseError(std::string codeText, std::string message) {
    return smart_ptr<I_SqlNode>(new Node_RaiseError(std::move(codeText), std::move(message)));
}

smart_ptr<I_SqlNode> CreateVariableDef(std::string name, smart_ptr<I_ENode> type, smart_ptr<I_ENode> defaultValue) {
    return smart_ptr<I_SqlNode>(new Node_VariableDef(std::move(name), std::move(type), std::move(defaultValue)));
}

}  // namespace kor::ksql
