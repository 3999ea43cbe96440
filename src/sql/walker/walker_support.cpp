/*
 * Holds the walker's nesting count under its limit and maps tree nodes back to their source text.
 * DepthGuard and DepthLevels work on the same kind of borrowed counter and refuse at the same
 * limit with one shared syntax error.
 */
#include "sql/walker/walker_support.h"

#include <antlr/RecognitionException.hpp>

#include <string>

#include "expressions/node.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "sql/parser/sql_ast.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace kor::ksql {

smart_ptr<StatementList> MakeStatementList() { return smart_ptr<StatementList>(new StatementList(10)); }

namespace {

[[noreturn]] void RefuseDeepNesting() {
    static const std::string message = "the statement nests too deeply: its tree holds at most " +
                                       std::to_string(kWalkDepthLimit) +
                                       " levels, and each change of operator in a run of operators is one";
    throw ksql::xKSQLException(err::kSyntaxError, message.c_str());
}

}  // namespace

DepthGuard::DepthGuard(u32& depth) : mDepth(depth) {
    // The check comes before the count: a constructor that throws runs no destructor, so nothing
    // would take the level back.
    if (mDepth >= kWalkDepthLimit) RefuseDeepNesting();
    ++mDepth;
}

void DepthLevels::Add() {
    // On refusal neither counter has moved, so the destructor subtracts exactly the levels that
    // were added.
    if (mDepth >= kWalkDepthLimit) RefuseDeepNesting();
    ++mDepth;
    ++mCount;
}

u32 StartOffset(const antlr::RefAST& node) { return SqlAST::From(node).get_StartOffset(); }

u32 EndOffset(const antlr::RefAST& node) { return SqlAST::From(node).get_EndOffset(); }

std::string SpanText(std::string_view text, const antlr::RefAST& node) {
    const u32 start = StartOffset(node);
    const u32 end = EndOffset(node);
    // A reversed span would wrap in the unsigned subtraction below.
    if (start > end || end > text.size()) return std::string();
    return std::string(text.substr(start, end - start));
}

void KSQL_TreeParser::reportError(const antlr::RecognitionException& failure) {
    if (mErrorOutput == nullptr) return;
    mErrorOutput->WriteText(StringFromUTF8(failure.toString()).c_str());
    mErrorOutput->WriteText(u"\n");
}

}  // namespace kor::ksql
