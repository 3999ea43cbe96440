#pragma once

#include <antlr/AST.hpp>

#include <vector>

#include "sql/query/set_operations.h"

namespace kor::ksql {

// Walks the tree of a set operation whose root is `top`. The parser makes a chain of set
// operators left-deep, ((a UNION b) EXCEPT c) INTERSECT d, so the chain is walked in a loop
// from its innermost operation outwards and takes no stack for its length. Each operand walks
// through the walker's own rule, so an operand that nests (a parenthesised set operation, a
// subquery) still meets the walker's depth limit. A tree of another shape fails as the rules
// would fail on it.
template <class Walker>
smart_ptr<Node_QueryExpr> WalkSetOperationChain(Walker& walker, const antlr::RefAST& top) {
    const auto operatorOf = [](const antlr::RefAST& node, ESetOperator& op) {
        if (!node) return false;
        const int type = node->getType();
        if (type == Walker::LITERAL_union)
            op = ESetOperator::kUnion;
        else if (type == Walker::LITERAL_except)
            op = ESetOperator::kExcept;
        else if (type == Walker::LITERAL_intersect)
            op = ESetOperator::kIntersect;
        else
            return false;
        return true;
    };
    // The operations of the chain, the outermost first.
    std::vector<std::pair<antlr::RefAST, ESetOperator>> chain;
    ESetOperator op{};
    for (antlr::RefAST node = top; operatorOf(node, op); node = node->getFirstChild()) chain.emplace_back(node, op);
    if (chain.empty()) return walker.query_expression_body(top);
    smart_ptr<Node_QueryExpr> result = walker.query_expression_body(chain.back().first->getFirstChild());
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        antlr::RefAST right = step->first->getFirstChild()->getNextSibling();
        const bool all = right && right->getType() == Walker::LITERAL_all;
        if (all) right = right->getNextSibling();
        result = CreateQuerySetOperation(step->second, std::move(result), walker.query_expression_body(right), all);
    }
    return result;
}

}  // namespace kor::ksql
