#pragma once

#include <string>

#include "sql/core/sql_node.h"

namespace kor {
class Name_List;
}

namespace kor::ksql {

// The statement factories of the procedural language that the tree walker calls.

// SET target = value (value null for SET target = NULL).
smart_ptr<I_SqlNode> CreateAssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value);
// SET names = query.
smart_ptr<I_SqlNode> CreateAssignCursorDef(smart_ptr<Name_List> names, smart_ptr<I_SqlNode> query);
// CALL name (arguments).
smart_ptr<I_SqlNode> CreateCallProcedureDef(std::string name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);
// RAISE code [, message].
smart_ptr<I_SqlNode> CreateRaiseError(std::string codeText, std::string message);
// One name of a DECLARE.
smart_ptr<I_SqlNode> CreateVariableDef(std::string name, smart_ptr<I_ENode> type, smart_ptr<I_ENode> defaultValue);

}  // namespace kor::ksql
