#pragma once

#include <antlr/AST.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/NoViableAltException.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "sql/parser/lex_token_stream.h"

namespace kor::ksql {

class KSQL_Parser;

// True when `text` equals `lowerWord` with its letters lowered (ASCII); `lowerWord` is taken as
// written, so an upper-case letter in it never matches.
bool IsEqualIgnoreCase(const char* text, const char* lowerWord);

// `text` with its ASCII capitals lowered and every other byte as it is; the trigger aliases of
// REFERENCING are kept so, to be met again by `IsEqualIgnoreCase`.
std::string ToLowerString(const char* text);

// Turns SQL texts into syntax trees: the scanner, the parser and the node factory, kept for
// many texts.
//
// A text that does not parse throws xKSQLException err::kSyntaxError, "line L:C: what is
// wrong"; so does one that nests deeper than the parser allows. A tree stays valid until the
// next parse, and as long as a handle to it is held.
class SqlParser final {
public:
    SqlParser();
    ~SqlParser();
    SqlParser(const SqlParser&) = delete;
    SqlParser& operator=(const SqlParser&) = delete;

    // The statements of a whole text: one SQL_STATEMENT node for each, as siblings in text
    // order; null for a text without statements.
    antlr::RefAST ParseStatements(std::string_view text);
    // How many bound values the text last parsed reads: its highest marker number.
    u32 get_MarkerCount() const;

    // One search condition at the start of `text`; what follows the condition stays unread.
    antlr::RefAST ParseCondition(std::string_view text);

private:
    template <class Rule>
    antlr::RefAST Parse(std::string_view text, Rule rule);
    template <class Rule>
    antlr::RefAST Run(std::string_view text, Rule rule);
    template <class Rule>
    antlr::RefToken BadToken(std::string_view text, Rule rule, const antlr::NoViableAltException& failure);
    template <class Rule>
    bool HoldsTypedNull(std::string_view text, Rule rule, const antlr::RefToken& null);

    LexTokenStream mTokens;
    SqlTokenBuffer mLookahead{mTokens};
    antlr::ASTFactory mFactory;
    std::unique_ptr<KSQL_Parser> mParser;
};

}  // namespace kor::ksql
