#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kshared/base/types.h"

namespace kor::ksql {

// Cuts an SQL script into its statements, one character at a time, so that a script of any
// length streams through it. A statement ends at a semicolon that stands outside every quote,
// comment and compound statement; its text is everything since the end of the one before, the
// comments and line ends before it included, without the semicolon.
//
// The characters are read as the SQL scanner reads them: text in apostrophes with doubled
// apostrophes and backslash escapes, names in double quotes, back quotes and brackets, line
// comments after "--" or "//", block comments that do not nest, and keywords in any letter case
// as whole words. Nesting follows the procedural grammar rather than counting words: BEGIN opens
// a block and END closes it; IF, WHILE, LOOP, REPEAT and a CASE statement open at the start of a
// statement inside a block and are closed by END and their own word, so that a block's END
// followed at once by an IF statement closes the block only; a CASE expression closes at its END.
class SqlScriptSplitter {
public:
    // Takes the next character of the script. True when it ended a statement: the text is then in
    // `get_Statement` until the next call, and the semicolon belongs to no statement.
    bool Put(char16_t c);

    // The text of the statement that `Put` ended, or of the one being read.
    const std::u16string& get_Statement() const { return mText; }
    // Whether the statement being read holds anything but blanks and comments.
    bool get_HasCode() const { return mHasCode; }

    // Whether `text` ends inside a line comment, which a semicolon written after it would join.
    static bool EndsInLineComment(std::u16string_view text);

private:
    enum class Lex : u8 {
        kCode,
        kSlash,  // after "/": a comment may start
        kDash,   // after "-"
        kLineComment,
        kBlockComment,
        kBlockStar,  // after "*" in a block comment
        kString,
        kStringEscape,  // after a backslash in a string
        kStringQuote,   // after an apostrophe in a string: doubled, or the end
        kName,
        kNameQuote,
        kBackName,
        kBackNameQuote,
        kBracket,
        kWord,
        kNumber,
        kExponent,  // after the "e" of a number
        kExponentDigits,
    };
    // What a nesting word opened; the closing word of the kinds after kBlock follows their END.
    enum class Open : u8 { kBlock, kCaseExpression, kIf, kCaseStatement, kWhile, kLoop, kRepeat };
    enum class Keyword : u8 { kNone, kBegin, kEnd, kIf, kCase, kWhile, kLoop, kRepeat, kThen, kElse, kDo };

    bool Code(char16_t c);
    void EndWord();
    void Significant() {
        mHasCode = true;
        mStatementStart = false;
        mCloserExpected = false;
    }
    void StartStatement();

    static constexpr size_t kLongestKeyword = 6;

    std::u16string mText;
    std::string mWord;  // the word being read, folded to lower case; longer ones are no keyword
    bool mWordTooLong = false;
    Lex mLex = Lex::kCode;
    std::vector<Open> mOpen;
    // After an END that closed `mCloser`: the next word may be its closing word.
    bool mCloserExpected = false;
    Open mCloser = Open::kBlock;
    // Whether the next word starts a statement, which IF, WHILE, LOOP and REPEAT need to open.
    bool mStatementStart = true;
    bool mEnded = false;  // the previous call ended a statement
    bool mHasCode = false;
};

}  // namespace kor::ksql
