#pragma once

#include <antlr/CommonAST.hpp>

#include "kshared/base/types.h"
#include "sql/parser/recycled_blocks.h"

namespace kor::ksql {

// A node of the SQL syntax tree: a type and a text like every tree node, and where its text lies
// in the statement text. A node made from a token spans that token; an SQL_STATEMENT node spans
// its whole statement, so that a view or a procedure can keep its own source.
//
// Sibling chains run to hundreds of thousands of nodes (a long VALUES list, a long script) and
// operator chains nest as deep; a node therefore takes its children and siblings apart one at a
// time when it dies, instead of by recursion.
class SqlAST final : public antlr::CommonAST, public RecycledBlocks<SqlAST> {
public:
    SqlAST() = default;
    ~SqlAST() override;

    using antlr::CommonAST::initialize;
    void initialize(antlr::RefToken token) override;
    void initialize(antlr::RefAST node) override;
    void initialize(int type, const std::string& text) override { antlr::CommonAST::initialize(type, text); }

    // A node of `type` whose text is `name`, a text that outlives every node, as the names of
    // the node types do; the wrappers of clauses and lists are such nodes, and their names stay
    // uncopied until the text is asked for.
    void InitializeNamed(int type, const char* name) {
        setType(type);
        text.clear();
        mName = name;
    }
    std::string getText() const override { return mName != nullptr ? std::string(mName) : text; }
    void setText(const std::string& newText) override {
        mName = nullptr;
        antlr::CommonAST::setText(newText);
    }

    // Byte offset of the first byte of the node's text, and just behind its last byte.
    u32 get_StartOffset() const noexcept { return mStart; }
    u32 get_EndOffset() const noexcept { return mEnd; }
    void put_Span(u32 start, u32 end) noexcept {
        mStart = start;
        mEnd = end;
    }

    static antlr::RefAST factory();

    // The span of `node`, which the parser made.
    static const SqlAST& From(const antlr::RefAST& node) { return static_cast<const SqlAST&>(*node); }

private:
    u32 mStart = 0;
    u32 mEnd = 0;
    const char* mName = nullptr;
};

}  // namespace kor::ksql
