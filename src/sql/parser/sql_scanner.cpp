/*
 * Turns an SQL text into tokens with positions, as the C++ side of a flex automaton whose rule
 * actions call back into these methods. Reset copies the text and puts line, mode and failure back
 * to their start; Next then lends the caller's token to the rules through mOut until one of them
 * fills it or throws. A quoted token grows over several matches: OpenQuote notes where it began,
 * the Append methods collect its bytes in mQuoted, and CloseQuote hands them over. Offsets are
 * pointer differences from mText, so a match pointer must point into that buffer.
 */
#include "sql/parser/sql_scanner.h"

#include <climits>
#include <cstdio>

#include "sql/parser/sql_token_types.h"

namespace kor::ksql {

namespace {

// The longest text the automaton can count: its lengths are ints, and two end bytes follow.
constexpr std::size_t kMaxTextLength = INT_MAX - 2;

// The code point of the UTF-8 sequence `bytes`, or -1 when it is not one well-formed character.
long DecodeUtf8(const unsigned char* bytes, int length) {
    unsigned char lead = bytes[0];
    // Leads 0x80 to 0xC1 get length 0: they are continuation bytes or could only begin an overlong
    // pair. Example: E2 82 AC has length 3, the mask 0x7F >> 3 keeps 2, and the loop makes 0x82,
    // then 0x20AC.
    int expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (expected == 0 || expected != length || lead > 0xF4) return -1;
    long code = lead & (0x7F >> expected);
    for (int i = 1; i < length; ++i) code = (code << 6) | (bytes[i] & 0x3F);
    // Indexed by sequence length; a value below its entry was written with more bytes than it
    // needs, as E0 80 80 gives 0, below 0x800.
    static constexpr long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[expected] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    return code;
}

// The byte that a backslash and `byte` stand for in a string literal.
char DecodeEscapeChar(char byte) {
    switch (byte) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return byte;
    }
}

}  // namespace

void SqlScanner::Reset(std::string_view text) {
    if (text.size() > kMaxTextLength) {
        throw xKSQLException(err::kSyntaxError, "the SQL text is too long to scan");
    }
    // The automaton scans mText in place; StartText hands it the new bytes.
    mText.clear();
    mText.reserve(text.size() + 2);
    mText.append(text);
    mText.append(2, '\0');
    StartText();
    ClearText();
    // A huge literal of the last text need not stay allocated for the next one.
    if (mQuoted.capacity() > 1 << 20) mQuoted.shrink_to_fit();
    mLine = 1;
    mLineStart = 0;
    mInside = Inside::kText;
    mAtEnd = false;
    mFailure.reset();
}

void SqlScanner::Next(ScannedToken& token) {
    if (mFailure) throw *mFailure;
    mOut = &token;
    // Once the end was reached the automaton is not run again; the end token is just filled in
    // anew.
    if (mAtEnd) {
        EndOfInput();
        return;
    }
    try {
        RunRules();
    } catch (const xKSQLException& failure) {
        mFailure = failure;
        throw;
    }
}

int SqlScanner::Keep(const char* match, int length, int type) {
    ScannedToken& token = *mOut;
    token.type = type;
    token.text.assign(match, static_cast<std::size_t>(length));
    token.start = OffsetOf(match);
    token.end = token.start + static_cast<u32>(length);
    token.line = mLine;
    token.column = ColumnOf(token.start);
    return type;
}

void SqlScanner::CountNewLine(const char* after) {
    ++mLine;
    mLineStart = OffsetOf(after);
}

void SqlScanner::OpenComment(const char* at) {
    mOpenStart = OffsetOf(at);
    mOpenLine = mLine;
    mInside = Inside::kComment;
}

void SqlScanner::CloseComment() { mInside = Inside::kText; }

void SqlScanner::OpenQuote(const char* at, Quote kind) {
    mOpenStart = OffsetOf(at);
    mOpenLine = mLine;
    mInside = kind == Quote::kString ? Inside::kString : Inside::kName;
    ClearText();
}

void SqlScanner::AppendText(const char* bytes, int length) { mQuoted.append(bytes, static_cast<std::size_t>(length)); }

void SqlScanner::AppendChar(char byte, const char* at) {
    if (byte == '\0') FailZeroByte(at);
    mQuoted.push_back(byte);
}

void SqlScanner::AppendOctal(const char* match) {
    unsigned value = 0;
    // No length is needed: flex puts a zero byte behind the match, which stops the loop. Example:
    // \101 gives 1, 8, 65, the letter A; \400 gives 256, which the mask turns into 0, and
    // AppendChar refuses that.
    for (const char* digit = match + 1; *digit >= '0' && *digit <= '7'; ++digit) {
        value = value * 8 + static_cast<unsigned>(*digit - '0');
    }
    AppendChar(static_cast<char>(value & 0xFF), match);
}

void SqlScanner::AppendEscape(const char* match) { AppendChar(DecodeEscapeChar(match[1]), match); }

int SqlScanner::CloseQuote(const char* after, int type) {
    ScannedToken& token = *mOut;
    token.type = type;
    TakeText(token.text);
    mInside = Inside::kText;
    // The span covers both quotes although the token's text holds neither, so end - start is not
    // the text's length.
    token.start = mOpenStart;
    token.end = OffsetOf(after);
    token.line = mOpenLine;
    token.column = ColumnOf(mOpenStart);
    return type;
}

void SqlScanner::TakeText(std::string& text) {
    // Swapping avoids a copy and leaves the token's former buffer to collect the next quote, so
    // its old content has to be cleared.
    text.swap(mQuoted);
    mQuoted.clear();
}

int SqlScanner::EndOfInput() {
    ScannedToken& token = *mOut;
    token.type = SqlTokenType::EOF_;
    token.text = "EOF";
    // The two end bytes do not count: a text of 5 bytes makes mText 7 long, and the end token is
    // the empty span at 5.
    token.start = token.end = static_cast<u32>(mText.size() - 2);
    token.line = mLine;
    token.column = ColumnOf(token.start);
    mAtEnd = true;
    return token.type;
}

void SqlScanner::FailUnexpected(const char* match, int length) {
    auto bytes = reinterpret_cast<const unsigned char*>(match);
    char what[64];
    // Spaces and control bytes fall through to the hexadecimal form, since DecodeUtf8 answers -1
    // for one-byte characters. C3 A9 is reported as U+00E9.
    if (bytes[0] >= 0x21 && bytes[0] < 0x7F) {
        std::snprintf(what, sizeof what, "unexpected character '%c'", bytes[0]);
    } else if (long code = DecodeUtf8(bytes, length); code >= 0) {
        std::snprintf(what, sizeof what, "unexpected character U+%04lX", static_cast<unsigned long>(code));
    } else {
        std::snprintf(what, sizeof what, "unexpected byte 0x%02X", bytes[0]);
    }
    Fail(OffsetOf(match), mLine, what);
}

void SqlScanner::FailZeroByte(const char* at) {
    // Indexed by Inside, so the entries must stay in the order of its enumerators; the same holds
    // for kWhat below.
    static constexpr const char* kWhere[] = {"zero byte in the text", "zero byte in a comment",
                                             "zero byte in a string literal", "zero byte in a quoted name"};
    Fail(OffsetOf(at), mLine, kWhere[static_cast<int>(mInside)]);
}

void SqlScanner::FailUnterminated() {
    static constexpr const char* kWhat[] = {"unexpected end of text", "unterminated comment",
                                            "unterminated string literal", "unterminated quoted name"};
    // Reports where the quote or comment was opened, not the end of the text, where the scanner
    // noticed.
    Fail(mOpenStart, mOpenLine, kWhat[static_cast<int>(mInside)]);
}

void SqlScanner::Fail(u32 offset, i32 line, const std::string& what) {
    std::string message = "line " + std::to_string(line) + ":" + std::to_string(ColumnOf(offset)) + ": " + what;
    throw xKSQLException(err::kSyntaxError, message.c_str());
}

void SqlScanner::LexerError(const char* message) {
    throw xKSQLException(err::kSyntaxError, (std::string("SQL scanner failure: ") + message).c_str());
}

}  // namespace kor::ksql
