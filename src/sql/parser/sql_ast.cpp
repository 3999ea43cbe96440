#include "sql/parser/sql_ast.h"

#include <vector>

#include "sql/parser/lex_token_stream.h"

namespace kor::ksql {

namespace {

// True when `node` is held by the one handle that the caller has. Asking for the count takes a
// reference, which is given back at once.
bool IsLastHandle(const antlr::RefBaseAST& node) {
    antlr::ASTRef* ref = antlr::ASTRef::getRef(node.get());
    const bool last = ref->count == 2;
    ref->decrement();
    return last;
}

}  // namespace

SqlAST::~SqlAST() {
    // Each node popped here is the last handle to it only if nobody else shares it; only then
    // are its links moved onto the stack, so that it dies without recursing.
    std::vector<antlr::RefBaseAST> pending;
    if (down) pending.push_back(std::move(down));
    if (right) pending.push_back(std::move(right));
    down = antlr::RefBaseAST();
    right = antlr::RefBaseAST();
    while (!pending.empty()) {
        antlr::RefBaseAST node = std::move(pending.back());
        pending.pop_back();
        if (!IsLastHandle(node)) continue;
        auto* sql = static_cast<SqlAST*>(node.get());
        if (sql->down) pending.push_back(sql->down);
        if (sql->right) pending.push_back(sql->right);
        sql->down = antlr::RefBaseAST();
        sql->right = antlr::RefBaseAST();
    }
}

void SqlAST::initialize(antlr::RefToken token) {
    antlr::CommonAST::initialize(token);
    const SqlToken& sql = SqlToken::From(token);
    mStart = sql.get_StartOffset();
    mEnd = sql.get_EndOffset();
}

void SqlAST::initialize(antlr::RefAST node) {
    antlr::CommonAST::initialize(node);
    const SqlAST& sql = From(node);
    mStart = sql.mStart;
    mEnd = sql.mEnd;
}

antlr::RefAST SqlAST::factory() { return antlr::RefAST(new SqlAST); }

}  // namespace kor::ksql
