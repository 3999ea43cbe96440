#pragma once

#include <antlr/CommonToken.hpp>
#include <antlr/TokenBuffer.hpp>
#include <antlr/TokenStream.hpp>

#include <string>
#include <string_view>

#include "sql/parser/recycled_blocks.h"
#include "sql/parser/sql_scanner.h"

namespace kor::ksql {

// A token of an SQL text as the parser sees it: type, text, line and column, and where its
// bytes lie in the text, so that a statement or a clause can keep its own source.
class SqlToken final : public antlr::CommonToken, public RecycledBlocks<SqlToken> {
public:
    SqlToken(ScannedToken&& scanned, u32 ordinal);

    // Byte offset of the token's first byte in the text.
    u32 get_StartOffset() const noexcept { return mStart; }
    // Byte offset just behind the token's last byte; for a quoted token, behind the closing quote.
    u32 get_EndOffset() const noexcept { return mEnd; }
    // The token's place among the tokens of its text, from 0.
    u32 get_Ordinal() const noexcept { return mOrdinal; }

    // The token behind a reference that a LexTokenStream made.
    static const SqlToken& From(const antlr::RefToken& token) { return static_cast<const SqlToken&>(*token); }

private:
    u32 mStart;
    u32 mEnd;
    u32 mOrdinal;
};

// The tokens of one SQL text after another, for the parser.
//
// One object serves many texts: `Reset` starts it on the next one at line 1. A lexical error
// throws xKSQLException err::kSyntaxError ("line L:C: ..."); so does every later call until the
// next `Reset`. At the end of the text every call gives an EOF token.
class LexTokenStream final : public antlr::TokenStream {
public:
    explicit LexTokenStream(std::string_view text = {});

    void Reset(std::string_view text) {
        mScanner.Reset(text);
        mCount = 0;
    }

    antlr::RefToken nextToken() override;

private:
    SqlScanner mScanner;
    ScannedToken mScratch;
    u32 mCount = 0;
};

// The parser's look-ahead over a token stream. A look at a token the queue already holds is
// answered inline: the parser asks for the next token or two a few hundred times for a
// statement of ten tokens, and the library's own answer refills the queue for every question.
class SqlTokenBuffer final : public antlr::TokenBuffer {
public:
    explicit SqlTokenBuffer(antlr::TokenStream& tokens) : TokenBuffer(tokens) {}

    // The type of token `i` ahead, from 1.
    int LA(unsigned int i) {
        if (numToConsume == 0 && markerOffset + i <= queue.entries())
            return queue.elementAt(markerOffset + i - 1)->getType();
        return TokenBuffer::LA(i);
    }
    // Token `i` ahead, from 1.
    antlr::RefToken LT(unsigned int i) {
        if (numToConsume == 0 && markerOffset + i <= queue.entries()) return queue.elementAt(markerOffset + i - 1);
        return TokenBuffer::LT(i);
    }
};

}  // namespace kor::ksql
