/*
 * Turns scanner output into reference-counted ANTLR tokens, pulled one at a time, and numbers them
 * from 0 as they are read. The buffer keeps each token and its type at the same index of two
 * vectors, so Fill and Drop must change both together.
 */
#include "sql/parser/lex_token_stream.h"

#include <algorithm>
#include <utility>

namespace kor::ksql {

SqlToken::SqlToken(ScannedToken&& scanned, u32 ordinal) : mStart(scanned.start), mEnd(scanned.end), mOrdinal(ordinal) {
    setType(scanned.type);
    text = std::move(scanned.text);
    line = scanned.line;
    col = scanned.column;
}

LexTokenStream::LexTokenStream(std::string_view text) { mScanner.Reset(text); }

antlr::RefToken LexTokenStream::nextToken() {
    mScanner.Next(mScratch);
    return antlr::RefToken(new SqlToken(std::move(mScratch), mCount++));
}

void SqlTokenBuffer::Fill(size_t count) {
    while (mTypes.size() < count) {
        mTokens.push_back(input.nextToken());
        mTypes.push_back(mTokens.back()->getType());
    }
}

void SqlTokenBuffer::Drop() {
    // A consume may run ahead of the tokens read; those are read when next looked at.
    const u32 behind = std::min<u32>(mNext, static_cast<u32>(mTypes.size()));
    mTokens.erase(mTokens.begin(), mTokens.begin() + behind);
    mTypes.erase(mTypes.begin(), mTypes.begin() + behind);
    // With 1026 tokens read and 1024 consumed, two stay and the place becomes 0.
    mNext -= behind;
}

}  // namespace kor::ksql
