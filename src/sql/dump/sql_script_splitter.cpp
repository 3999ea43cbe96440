/*
 * Reads a script through a character-driven state machine and reports where each statement ends.
 * Put dispatches on the lexical state and consumes quotes, comments and numbers itself; what
 * remains goes to Code, the one place that decides whether a semicolon ends the statement. A
 * finished word goes to EndWord, which keeps the stack of open constructs that Code consults.
 * Code, EndWord and Significant share the flags for a statement start and an expected closing
 * word, so a change in one of them alters how the others read the next word.
 */
#include "sql/dump/sql_script_splitter.h"

namespace kor::ksql {

namespace {

// The at sign counts as a letter, so "@end" is one word and does not match the keyword END.
bool IsWordStart(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'@';
}
bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
bool IsWordPart(char16_t c) noexcept { return IsWordStart(c) || IsDigit(c); }
// Both callers pass word characters only, which are ASCII, so narrowing to char loses nothing.
char Lower(char16_t c) noexcept { return static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c); }

// Blanks of the scanner, line breaks included: they separate tokens and are no token.
bool IsBlank(char16_t c) noexcept { return c <= u' ' || c == 0x7F || c == 0xA0 || c == 0xFEFF; }

}  // namespace

void SqlScriptSplitter::StartStatement() {
    mText.clear();
    mHasCode = false;
    mOpen.clear();
    mLex = Lex::kCode;
    mCloserExpected = false;
    mStatementStart = true;
}

bool SqlScriptSplitter::Put(char16_t c) {
    // The reset waits for this call so that the caller can still read the finished text. Without
    // it the next statement would be appended to the old one.
    if (mEnded) {
        StartStatement();
        mEnded = false;
    }
    // A state that needs the next character to decide gives it back to the code state.
    for (;;) {
        // Each `continue` below has first set kCode, and that state returns, so a character takes
        // at most two passes.
        switch (mLex) {
            case Lex::kCode:
                return mEnded = Code(c);
            case Lex::kSlash:
            case Lex::kDash:
                if ((c == u'-' && mLex == Lex::kDash) || (c == u'/' && mLex == Lex::kSlash)) {
                    mText += c;
                    mLex = Lex::kLineComment;
                    return false;
                }
                if (c == u'*' && mLex == Lex::kSlash) {
                    mText += c;
                    mLex = Lex::kBlockComment;
                    return false;
                }
                mLex = Lex::kCode;  // the sign was an operator
                Significant();
                continue;
            case Lex::kLineComment:
                mText += c;
                if (c == u'\r' || c == u'\n') mLex = Lex::kCode;
                return false;
            case Lex::kBlockComment:
                mText += c;
                if (c == u'*') mLex = Lex::kBlockStar;
                return false;
            case Lex::kBlockStar:
                mText += c;
                if (c == u'/')
                    mLex = Lex::kCode;
                else if (c != u'*')
                    mLex = Lex::kBlockComment;
                return false;
            case Lex::kString:
                mText += c;
                // The character after a backslash is taken unseen, so in 'it\'s; ok' the middle
                // apostrophe does not close the string and the semicolon stays inside it.
                if (c == u'\\')
                    mLex = Lex::kStringEscape;
                else if (c == u'\'')
                    mLex = Lex::kStringQuote;
                return false;
            case Lex::kStringEscape:
                mText += c;
                mLex = Lex::kString;
                return false;
            case Lex::kName:
            case Lex::kBackName: {
                mText += c;
                const bool name = mLex == Lex::kName;
                if (c == (name ? u'"' : u'`')) mLex = name ? Lex::kNameQuote : Lex::kBackNameQuote;
                return false;
            }
            case Lex::kStringQuote:
            case Lex::kNameQuote:
            case Lex::kBackNameQuote: {
                // A doubled quote stays inside; any other character follows the closed quote.
                const Lex inside = mLex == Lex::kStringQuote ? Lex::kString
                                   : mLex == Lex::kNameQuote ? Lex::kName
                                                             : Lex::kBackName;
                const char16_t quote = mLex == Lex::kStringQuote ? u'\'' : mLex == Lex::kNameQuote ? u'"' : u'`';
                if (c == quote) {
                    mText += c;
                    mLex = inside;
                    return false;
                }
                // The quote had closed one character earlier, so this character is read again as
                // code: after 'a' a semicolon still ends the statement.
                mLex = Lex::kCode;
                continue;
            }
            case Lex::kBracket:
                mText += c;
                if (c == u']') mLex = Lex::kCode;
                return false;
            case Lex::kWord:
                if (IsWordPart(c)) {
                    mText += c;
                    // The buffer stops at six letters, the length of "repeat". The flag records
                    // that more followed; without it "repeats" would be compared as "repeat" and
                    // open a loop.
                    if (mWord.size() < kLongestKeyword)
                        mWord += Lower(c);
                    else
                        mWordTooLong = true;
                    return false;
                }
                mLex = Lex::kCode;
                // The word must take effect before the character after it: in "END;" the stack has
                // to be popped before Code sees the semicolon, or the statement would run on.
                EndWord();
                continue;
            case Lex::kNumber:
                if (IsDigit(c) || c == u'.' || c == u'e' || c == u'E') {
                    mText += c;
                    if (c == u'e' || c == u'E') mLex = Lex::kExponent;
                    return false;
                }
                mLex = Lex::kCode;
                continue;
            case Lex::kExponent:
            case Lex::kExponentDigits:
                // A sign belongs to the number only straight after the "e": "1e-5" is one number,
                // while the minus in "1e5-2" goes back to Code.
                if (IsDigit(c) || (mLex == Lex::kExponent && (c == u'+' || c == u'-'))) {
                    mText += c;
                    mLex = Lex::kExponentDigits;
                    return false;
                }
                mLex = Lex::kCode;
                continue;
        }
    }
}

bool SqlScriptSplitter::Code(char16_t c) {
    if (c == u';') {
        // With nothing open the semicolon is a separator and stays out of the text. Inside a
        // construct it is part of the compound statement and only starts the next inner one.
        if (mOpen.empty()) return true;
        mText += c;
        mStatementStart = true;
        mCloserExpected = false;
        return false;
    }
    mText += c;
    // Blanks leave the flags alone, as comments do, so END and IF still pair up when a line break
    // or a comment stands between them.
    if (IsBlank(c)) return false;
    if (IsWordStart(c)) {
        mLex = Lex::kWord;
        mHasCode = true;
        mWord.assign(1, Lower(c));
        mWordTooLong = false;
        return false;
    }
    switch (c) {
        // Significant is not called yet, because the sign may open a comment, and a statement of
        // comments alone must not count as code.
        case u'/':
            mLex = Lex::kSlash;
            return false;
        case u'-':
            mLex = Lex::kDash;
            return false;
        case u':':  // after a label a statement starts; ":=" and ":1" reset it at their next sign
            mStatementStart = true;
            mCloserExpected = false;
            return false;
        case u'\'':
            mLex = Lex::kString;
            break;
        case u'"':
            mLex = Lex::kName;
            break;
        case u'`':
            mLex = Lex::kBackName;
            break;
        case u'[':
            mLex = Lex::kBracket;
            break;
        default:
            if (IsDigit(c)) mLex = Lex::kNumber;
            break;
    }
    Significant();
    return false;
}

// Applies a finished word to the stack of open constructs. In "BEGIN IF a THEN x; END IF; END;"
// BEGIN and IF push two entries, so the first semicolon stays inside. END pops the IF, the next IF
// is taken as its closing word, and the last END empties the stack, so the final semicolon ends
// the statement.
void SqlScriptSplitter::EndWord() {
    static constexpr struct {
        const char* word;
        Keyword keyword;
    } kKeywords[] = {
        {"begin", Keyword::kBegin}, {"end", Keyword::kEnd},   {"if", Keyword::kIf},         {"case", Keyword::kCase},
        {"while", Keyword::kWhile}, {"loop", Keyword::kLoop}, {"repeat", Keyword::kRepeat}, {"then", Keyword::kThen},
        {"else", Keyword::kElse},   {"do", Keyword::kDo},
    };
    Keyword keyword = Keyword::kNone;
    if (!mWordTooLong)
        for (const auto& entry : kKeywords)
            if (mWord == entry.word) keyword = entry.keyword;

    // Only the first word after END can be the closing word. If it does not fit, it is handled
    // below like any other word.
    if (mCloserExpected) {
        mCloserExpected = false;
        const bool closes = (mCloser == Open::kIf && keyword == Keyword::kIf) ||
                            (mCloser == Open::kCaseStatement && keyword == Keyword::kCase) ||
                            (mCloser == Open::kWhile && keyword == Keyword::kWhile) ||
                            (mCloser == Open::kLoop && keyword == Keyword::kLoop) ||
                            (mCloser == Open::kRepeat && keyword == Keyword::kRepeat);
        if (closes) {
            mStatementStart = true;
            return;
        }
    }

    const bool inBlock = !mOpen.empty();
    const bool inCaseExpression = inBlock && mOpen.back() == Open::kCaseExpression;
    switch (keyword) {
        case Keyword::kBegin:
            mOpen.push_back(Open::kBlock);
            mStatementStart = true;
            return;
        case Keyword::kEnd:
            // An END with nothing open must not pop the empty stack.
            if (inBlock) {
                const Open closed = mOpen.back();
                mOpen.pop_back();
                if (closed != Open::kBlock && closed != Open::kCaseExpression) {
                    mCloserExpected = true;
                    mCloser = closed;
                }
            }
            mStatementStart = true;
            return;
        case Keyword::kThen:
        case Keyword::kElse:
        case Keyword::kDo:
            // Inside a CASE expression an expression follows, never a statement.
            mStatementStart = !inCaseExpression;
            return;
        // Where a statement may start, CASE is the statement form and closes with END CASE. After
        // "x :=" the equals sign has cleared the flag, so CASE is an expression that a bare END
        // closes.
        case Keyword::kCase:
            // Outside a block a CASE is an expression holding no semicolon: it needs no tracking.
            if (inBlock) mOpen.push_back(mStatementStart ? Open::kCaseStatement : Open::kCaseExpression);
            break;
        case Keyword::kIf:
        case Keyword::kWhile:
        case Keyword::kLoop:
        case Keyword::kRepeat:
            // Elsewhere IF is the function or the IF [NOT] EXISTS of a definition.
            if (inBlock && mStatementStart) {
                mOpen.push_back(keyword == Keyword::kIf      ? Open::kIf
                                : keyword == Keyword::kWhile ? Open::kWhile
                                : keyword == Keyword::kLoop  ? Open::kLoop
                                                             : Open::kRepeat);
                // The body of LOOP and REPEAT starts at once; IF and WHILE have a condition first.
                mStatementStart = keyword == Keyword::kLoop || keyword == Keyword::kRepeat;
                return;
            }
            break;
        default:
            break;
    }
    // An ordinary word uses up the statement start, so in a block the IF of "DROP TABLE IF EXISTS
    // t" opens nothing.
    mStatementStart = false;
}

// Runs the text through a splitter of its own and looks at the state it stops in: "a -- b" gives
// true, and the same text with a line break after it gives false.
bool SqlScriptSplitter::EndsInLineComment(std::u16string_view text) {
    SqlScriptSplitter splitter;
    for (const char16_t c : text) splitter.Put(c);
    return splitter.mLex == Lex::kLineComment;
}

}  // namespace kor::ksql
