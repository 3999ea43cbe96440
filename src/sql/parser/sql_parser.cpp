#include "sql/parser/sql_parser.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include "sql/parser/KSQL_Parser.hpp"

namespace kor::ksql {

bool IsEqualIgnoreCase(const char* text, const char* lowerWord) {
    for (;; ++text, ++lowerWord) {
        const auto byte = static_cast<unsigned char>(*text);
        const char lowered = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : *text;
        if (lowered != *lowerWord) return false;
        if (*text == '\0') return true;
    }
}

std::string ToLowerString(const char* text) {
    std::string lowered(text);
    for (char& byte : lowered) {
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    return lowered;
}

SqlParser::SqlParser() : mParser(std::make_unique<KSQL_Parser>(mLookahead)) {
    mParser->UseLookahead(&mLookahead);
    KSQL_Parser::InstallNodeFactory(mFactory);
    mParser->setASTFactory(&mFactory);
}

SqlParser::~SqlParser() = default;

namespace {

// True when the parser failed on the end of the text: what came before it may go on.
bool FailsAtEnd(const antlr::ANTLRException& failure) {
    antlr::RefToken token;
    if (const auto* none = dynamic_cast<const antlr::NoViableAltException*>(&failure))
        token = none->token;
    else if (const auto* mismatch = dynamic_cast<const antlr::MismatchedTokenException*>(&failure))
        token = mismatch->token;
    return token && token->getType() == antlr::Token::EOF_TYPE;
}

}  // namespace

template <class Rule>
antlr::RefAST SqlParser::Parse(std::string_view text, Rule rule) {
    mTokens.Reset(text);
    mLookahead.Reset();
    mParser->getInputState()->reset();
    mParser->ResetForText();
    ((*mParser).*rule)();
    return mParser->getAST();
}

template <class Rule>
antlr::RefAST SqlParser::Run(std::string_view text, Rule rule) {
    try {
        return Parse(text, rule);
    } catch (const antlr::NoViableAltException& failure) {
        throw xKSQLException(err::kSyntaxError, NameBadToken(text, rule, failure).c_str());
    } catch (const antlr::ANTLRException& failure) {
        throw xKSQLException(err::kSyntaxError, failure.toString().c_str());
    }
}

// A decision that reads two tokens blames the first of them, though the text may be sound up
// to and with it, as "SELECT 'ab' {" is up to 'ab'. The text cut behind the first token tells:
// when it parses, or fails only at its end, the second token is the bad one.
template <class Rule>
std::string SqlParser::NameBadToken(std::string_view text, Rule rule, const antlr::NoViableAltException& failure) {
    const std::string blamed = failure.toString();
    if (!failure.token || failure.token->getType() == antlr::Token::EOF_TYPE ||
        mParser->LT(1).get() != failure.token.get())
        return blamed;
    const antlr::RefToken next = mParser->LT(2);
    const u32 end = SqlToken::From(failure.token).get_EndOffset();
    try {
        Parse(text.substr(0, end), rule);
    } catch (const antlr::ANTLRException& prefix) {
        if (!FailsAtEnd(prefix)) return blamed;
    } catch (const xException&) {
        // An action refused the shortened text: which token is wrong stays open.
        return blamed;
    }
    return antlr::NoViableAltException(next, failure.getFilename()).toString();
}

antlr::RefAST SqlParser::ParseStatements(std::string_view text) { return Run(text, &KSQL_Parser::statement_list); }

u32 SqlParser::get_MarkerCount() const { return mParser->mHighestMarker; }

antlr::RefAST SqlParser::ParseCondition(std::string_view text) { return Run(text, &KSQL_Parser::search_condition); }

}  // namespace kor::ksql
