#pragma once

#include <antlr/CommonToken.hpp>
#include <antlr/TokenBuffer.hpp>
#include <antlr/TokenStream.hpp>

#include <string>
#include <string_view>
#include <vector>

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

// The parser's look-ahead over a token stream: the tokens read so far and their types, side by
// side, and the place of the next one. The parser asks for the next token or two a few hundred
// times for a statement of ten tokens; each question is an index into the types. Marks and
// rewinds are places in the same arrays; while no mark is held, the tokens behind the place are
// dropped now and then, so a long script keeps only a window of them.
//
// The base class is the library's queue, which the parser's input state needs as its type; it
// stays empty, and every question comes here.
class SqlTokenBuffer final : public antlr::TokenBuffer {
public:
    explicit SqlTokenBuffer(antlr::TokenStream& tokens) : TokenBuffer(tokens) {}

    // Starts over with no tokens, for the next text.
    void Reset() {
        mTokens.clear();
        mTypes.clear();
        mNext = 0;
        mMarks = 0;
    }

    // The type of token `i` ahead, from 1.
    int LA(unsigned int i) {
        if (mNext + i > mTypes.size()) Fill(mNext + i);
        return mTypes[mNext + i - 1];
    }
    // Token `i` ahead, from 1.
    const antlr::RefToken& LT(unsigned int i) {
        if (mNext + i > mTypes.size()) Fill(mNext + i);
        return mTokens[mNext + i - 1];
    }
    void Consume() {
        if (++mNext >= kDropAfter && mMarks == 0) Drop();
    }
    // A place to come back to with `Rewind`; each mark is given back by one rewind.
    u32 Mark() {
        ++mMarks;
        return mNext;
    }
    void Rewind(u32 mark) {
        mNext = mark;
        --mMarks;
    }

private:
    // Tokens behind the place are dropped once this many have gathered.
    static constexpr u32 kDropAfter = 1024;

    // Reads tokens until `count` are held.
    void Fill(size_t count);
    void Drop();

    std::vector<antlr::RefToken> mTokens;
    std::vector<int> mTypes;
    u32 mNext = 0;  // the index of the next token, LA(1)
    u32 mMarks = 0;
};

}  // namespace kor::ksql
