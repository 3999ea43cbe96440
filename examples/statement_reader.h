// Gathers lines of SQL text into whole statements, as a reader of a terminal or a file meets them.
//
// A statement ends at a line whose last token is a `;` that stands outside strings, quoted names,
// comments and the bodies of blocks, or at a blank line outside them. A block body runs from
// BEGIN, or from the CASE of a CASE expression or statement, to its END; `END IF`, `END LOOP`,
// `END WHILE` and `END REPEAT` close control statements, which open no body of their own, so the
// `;` or the blank line inside a procedure or trigger does not end it.
//
//   StatementReader reader;
//   for (std::string line; std::getline(in, line);)
//       if (reader.Add(line))
//           for (const std::string& statement : reader.TakeStatements()) Run(statement);
//
// Take gives the gathered text whole; TakeStatements cuts it at each top-level `;` within it
// too, and leaves out the pieces that hold only white space and comments.

#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

class StatementReader {
public:
    // Adds one line (without its line feed); true when the text gathered so far is a whole
    // statement. A blank line ends the text before it, and is no part of any, unless it stands
    // in a string, a quoted name, a comment or the body of a block: a procedure or trigger
    // with blank lines in its body is still one statement.
    bool Add(std::string_view line) {
        ++mLine;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos && !mInString && !mInName && !mInComment) {
            // An END before the blank line closes its body: no IF or LOOP follows it.
            ResolveEnd({});
            if (mDepth == 0) return !Empty();
        }
        if (Empty()) mFirstLine = mLine;
        const size_t start = mText.size();
        mText.append(line);
        mText += '\n';
        return ScanLine(line, start);
    }

    // The gathered statement, with the line feed of each of its lines; the reader starts afresh.
    std::string Take() {
        std::string text = std::move(mText);
        mText.clear();
        mCuts.clear();
        mTokenSinceCut = false;
        mDepth = 0;
        mPendingEnd = false;
        mInString = false;
        mInName = false;
        mInComment = false;
        return text;
    }

    // The gathered statements, each with the text up to and with its `;`.
    std::vector<std::string> TakeStatements() {
        std::vector<Cut> cuts = mCuts;
        cuts.push_back({mText.size(), mTokenSinceCut});
        const std::string text = Take();
        std::vector<std::string> statements;
        size_t from = 0;
        for (const Cut& cut : cuts) {
            if (cut.holdsToken) statements.push_back(text.substr(from, cut.end - from));
            from = cut.end;
        }
        return statements;
    }

    // True when no line of a statement waits: the place for a first prompt.
    bool Empty() const { return mText.find_first_not_of(" \t\r\n") == std::string::npos; }

    // The number, from 1, of the first line of the text that Take gives.
    int get_FirstLine() const { return mFirstLine; }

private:
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    static bool Is(std::string_view word, std::string_view keyword) {
        if (word.size() != keyword.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
        return true;
    }

    // An END waits for the word after it: `END IF` and its kin close no body.
    void ResolveEnd(std::string_view next) {
        if (!mPendingEnd) return;
        mPendingEnd = false;
        if (Is(next, "IF") || Is(next, "LOOP") || Is(next, "WHILE") || Is(next, "REPEAT")) return;
        if (mDepth > 0) --mDepth;
    }

    void Word(std::string_view word) {
        const bool wasEnd = mPendingEnd;
        ResolveEnd(word);
        if (wasEnd && Is(word, "CASE")) return;  // END CASE closes the CASE it ends
        if (Is(word, "BEGIN") || Is(word, "CASE"))
            ++mDepth;
        else if (Is(word, "END"))
            mPendingEnd = true;
    }

    // Scans the line's tokens, which begins at `start` of the text; true when its last token is a
    // `;` at the top level.
    bool ScanLine(std::string_view line, size_t start) {
        bool endsStatement = false;
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (mInComment) {
                const size_t close = line.find("*/", i);
                if (close == std::string_view::npos) return false;
                mInComment = false;
                i = close + 2;
                continue;
            }
            if (mInString || mInName) {
                const char quote = mInString ? '\'' : '"';
                if (c == '\\' && mInString) {
                    i += 2;
                    continue;
                }
                if (c == quote) {
                    if (i + 1 < line.size() && line[i + 1] == quote)
                        ++i;
                    else
                        mInString = mInName = false;
                }
                ++i;
                endsStatement = false;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if ((c == '-' || c == '/') && i + 1 < line.size() && line[i + 1] == c) break;
            if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
                mInComment = true;
                i += 2;
                continue;
            }
            if (IsWordChar(c)) {
                size_t end = i;
                while (end < line.size() && IsWordChar(line[end])) ++end;
                Word(line.substr(i, end - i));
                i = end;
                endsStatement = false;
                mTokenSinceCut = true;
                continue;
            }
            ResolveEnd({});
            if (c == '\'') mInString = true;
            if (c == '"') mInName = true;
            endsStatement = c == ';' && mDepth == 0;
            if (endsStatement) {
                mCuts.push_back({start + i + 1, mTokenSinceCut});
                mTokenSinceCut = false;
            } else {
                mTokenSinceCut = true;
            }
            ++i;
        }
        return endsStatement && !mInComment;
    }

    // The end of a statement within the text, and whether it holds more than white space and
    // comments.
    struct Cut {
        size_t end;
        bool holdsToken;
    };

    std::string mText;
    std::vector<Cut> mCuts;
    bool mTokenSinceCut = false;
    int mLine = 0;
    int mFirstLine = 1;
    int mDepth = 0;
    bool mPendingEnd = false;
    bool mInString = false;
    bool mInName = false;
    bool mInComment = false;
};
