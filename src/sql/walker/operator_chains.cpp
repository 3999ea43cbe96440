// The walk of runs of binary operators.
#include <vector>

#include "expressions/factories/expression_factories.h"
#include "expressions/factories/operator_codes.h"
#include "expressions/function_node.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace kor::ksql {

namespace {

// The operator code of a binary operator node, or 0 for any other node.
u32 BinaryOperatorCode(int type) {
    switch (type) {
        case KSQL_TreeParserTokenTypes::SHIFT_LEFT:
            return kOperatorShiftLeft;
        case KSQL_TreeParserTokenTypes::SHIFT_RIGHT:
            return kOperatorShiftRight;
        case KSQL_TreeParserTokenTypes::PLUS:
            return kOperatorPlus;
        case KSQL_TreeParserTokenTypes::MINUS:
            return kOperatorMinus;
        case KSQL_TreeParserTokenTypes::CONCAT:
            return kOperatorConcat;
        case KSQL_TreeParserTokenTypes::STAR:
            return kOperatorMult;
        case KSQL_TreeParserTokenTypes::SLASH:
            return kOperatorDiv;
        case KSQL_TreeParserTokenTypes::PERCENT:
            return kOperatorMod;
        default:
            return 0;
    }
}

// Whether the node made for `code` computes any number of operands as a run of its operator:
// the arithmetic operators that merge with their left operand, and ||.
ENode_Func* TakingMoreOperands(const smart_ptr<I_ENode>& made, u32 code) {
    auto* node = dynamic_cast<ENode_Func*>(made.get());
    if (node == nullptr) return nullptr;
    if (code == kOperatorConcat || node->get_MergeRule().family == EMergeFamily::kOperator) return node;
    return nullptr;
}

}  // namespace

// The operands are walked in text order, as the recursive walk did: the innermost left operand
// first, then each right operand from the bottom of the edge up. A missing operand fails in
// `operator_expression`, as in the rule.
//
// An operator equal to the one below it joins that node as one more operand when the node
// computes its operands so in turn: + and * (associative), - / % (from the left) and ||.
// Every other step is a level of the tree, counted against the walker's depth.
smart_ptr<I_ENode> KSQL_TreeParser::WalkOperatorChain(antlr::RefAST root) {
    std::vector<antlr::RefAST> edge;
    antlr::RefAST node = root;
    while (node && BinaryOperatorCode(node->getType()) != 0) {
        edge.push_back(node);
        node = node->getFirstChild();
    }
    DepthLevels levels(mDepth);
    smart_ptr<I_ENode> result = operator_expression(node);
    // The node made for the operator below, while it may take more operands.
    ENode_Func* open = nullptr;
    u32 below = 0;
    for (auto place = edge.rbegin(); place != edge.rend(); ++place) {
        const u32 code = BinaryOperatorCode((*place)->getType());
        smart_ptr<I_ENode> operand = operator_expression((*place)->getFirstChild()->getNextSibling());
        if (open != nullptr && code == below) {
            open->AddArgument(std::move(operand));
            continue;
        }
        levels.Add();
        result = MakeBinaryFunc(code, std::move(result), std::move(operand));
        open = TakingMoreOperands(result, code);
        below = code;
    }
    return result;
}

}  // namespace kor::ksql
