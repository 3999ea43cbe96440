#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/base/types.h"

namespace kor::ksql {

// One token as the scanner cuts it from a text.
struct ScannedToken {
    int type = 0;
    // The bytes of the token: as written for words, numbers and punctuation, the collected
    // text for quoted ones ("EOF" at the end). Escapes may leave bytes that are not UTF-8.
    std::string text;
    i32 line = 1;    // from 1; only line breaks outside comments and quotes count
    i32 column = 1;  // from 1, in bytes from the start of the line; quotes: the opening quote
    u32 start = 0;   // byte offset of the token's first byte in the text
    u32 end = 0;     // byte offset just behind its last byte (the closing quote included)
};

// Cuts an SQL text (UTF-8) into tokens by the rules of sql_scanner.l.in.
//
// The text is copied once and scanned in place, so each byte is looked at a bounded number of
// times whatever the length of a token. A failure throws xKSQLException err::kSyntaxError with
// "line L:C: what is wrong"; later calls throw it again until the next `Reset`.
class SqlScanner final {
public:
    enum class Quote { kString, kName };

    SqlScanner();
    ~SqlScanner();
    SqlScanner(const SqlScanner&) = delete;
    SqlScanner& operator=(const SqlScanner&) = delete;

    // Starts over on `text`, at line 1, outside any quote or comment.
    void Reset(std::string_view text);

    // Fills `token` with the next token. At the end of the text every call gives the end token.
    void Next(ScannedToken& token);

    // --- Called by the actions of the rules, with the current match. ---

    // A token made of the matched bytes.
    int Keep(const char* match, int length, int type);
    // A line break ends just before `after`.
    void CountNewLine(const char* after);

    void OpenComment(const char* at);
    void CloseComment();
    void OpenQuote(const char* at, Quote kind);
    void AppendText(const char* bytes, int length);
    // One byte for the quoted text, written at `at`.
    void AppendChar(char byte, const char* at);
    // A backslash, then one to three octal digits: one byte of that value modulo 256.
    void AppendOctal(const char* match);
    // A backslash and the byte after it.
    void AppendEscape(const char* match);
    // The closing quote ends just before `after`.
    int CloseQuote(const char* after, int type);
    int EndOfInput();

    [[noreturn]] void FailUnexpected(const char* match, int length);
    [[noreturn]] void FailZeroByte(const char* at);
    // The text ends inside the quote or comment that was opened last.
    [[noreturn]] void FailUnterminated();
    // A failure of the scanner's own machinery, such as memory.
    [[noreturn]] static void LexerError(const char* message);

private:
    enum class Inside { kText, kComment, kString, kName };

    void StartText();
    int RunRules();
    void ClearText() { mQuoted.clear(); }
    // Hands the collected text to `text` and empties the buffer.
    void TakeText(std::string& text);
    u32 OffsetOf(const char* at) const { return static_cast<u32>(at - mText.data()); }
    i32 ColumnOf(u32 offset) const { return static_cast<i32>(offset - mLineStart) + 1; }
    [[noreturn]] void Fail(u32 offset, i32 line, const std::string& what);

    void* mFlex = nullptr;  // the state of the generated automaton
    // The text being scanned, followed by two zero bytes; flex marks match ends in it.
    std::string mText;
    std::string mQuoted;  // the text collected inside the open quote
    ScannedToken* mOut = nullptr;
    i32 mLine = 1;
    u32 mLineStart = 0;  // offset of the first byte of the current line
    // What the scanner is inside, and where that began, for quoted tokens and for messages.
    Inside mInside = Inside::kText;
    u32 mOpenStart = 0;
    i32 mOpenLine = 1;
    bool mAtEnd = false;
    std::optional<xKSQLException> mFailure;
};

}  // namespace kor::ksql
