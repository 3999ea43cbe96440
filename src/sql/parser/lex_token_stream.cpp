#include "sql/parser/lex_token_stream.h"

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

}  // namespace kor::ksql
