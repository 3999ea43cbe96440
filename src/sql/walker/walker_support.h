#pragma once

#include <antlr/AST.hpp>

#include <string>
#include <string_view>
#include <utility>

#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "sql/core/sql_node.h"

namespace kor {
class I_OStream;
}

namespace kor::ksql {

// The statement nodes of one text, in text order; an entry is null where a statement built no
// node.
using StatementList = ArrayOfSmartPtrs<I_SqlNode>;
smart_ptr<StatementList> MakeStatementList();

// The deepest nesting of expressions, queries and blocks the walker follows, and of the
// expression trees it builds: every walk of an expression recurses through its tree, so the
// limit holds in every build, sanitized ones included. A run of one operator (a + b + c) is
// walked in a loop and becomes one node over all its operands; only a run that changes
// operators or cannot take more operands (a << b << c) adds a level for each operator.
inline constexpr u32 kWalkDepthLimit = 3000;

// Counts one level of the walker's nesting for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(u32& depth);
    ~DepthGuard() { --mDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    u32& mDepth;
};

// Counts levels one at a time, as many DepthGuards would, for as long as it lives.
class DepthLevels {
public:
    explicit DepthLevels(u32& depth) : mDepth(depth) {}
    ~DepthLevels() { mDepth -= mCount; }
    DepthLevels(const DepthLevels&) = delete;
    DepthLevels& operator=(const DepthLevels&) = delete;

    // One level more; past the limit, the syntax error of DepthGuard.
    void Add();

private:
    u32& mDepth;
    u32 mCount = 0;
};

// The byte span of a node's text in the statement text.
u32 StartOffset(const antlr::RefAST& node);
u32 EndOffset(const antlr::RefAST& node);
// The bytes of `text` that a node spans; empty when the span lies outside the text.
std::string SpanText(std::string_view text, const antlr::RefAST& node);

}  // namespace kor::ksql

namespace kor::ksql {

// A new statement node of class `T`, seen through its `I_SqlNode` face.
template <class T, class... Args>
smart_ptr<I_SqlNode> MakeNode(Args&&... args) {
    return smart_ptr<I_SqlNode>(new T(std::forward<Args>(args)...));
}

}  // namespace kor::ksql
