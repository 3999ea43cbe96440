#include "sql/parser/sql_parser.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include "sql/parser/KSQL_Parser.hpp"
#include "sql/parser/sql_token_types.h"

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

// The token that the parser failed on, where the failure names one.
antlr::RefToken FailedAt(const antlr::ANTLRException& failure) {
    if (const auto* none = dynamic_cast<const antlr::NoViableAltException*>(&failure)) return none->token;
    if (const auto* mismatch = dynamic_cast<const antlr::MismatchedTokenException*>(&failure)) return mismatch->token;
    return {};
}

// True when the parser failed on the end of the text: what came before it may go on.
bool FailsAtEnd(const antlr::ANTLRException& failure) {
    const antlr::RefToken token = FailedAt(failure);
    return token && token->getType() == antlr::Token::EOF_TYPE;
}

// What a syntax error calls the token that was wanted: the label of its type in the vocabulary,
// which gives a user's words ("a name", "a whole number") for the tokens that are no fixed text.
std::string Wanted(int type) {
    if (type == antlr::Token::EOF_TYPE) return "the end of the statement";
    const char* name = SqlTokenName(type);
    return name != nullptr ? name : "another word";
}

// What a syntax error calls the token that was found instead: its text as written.
std::string Found(const antlr::RefToken& token) {
    if (!token || token->getType() == antlr::Token::EOF_TYPE) return "the end of the text";
    return "'" + token->getText() + "'";
}

// The message of a failure of the parser, in the words above.
std::string SyntaxMessage(const antlr::RecognitionException& failure) {
    std::string message = failure.getFileLineColumnString();
    if (const auto* mismatch = dynamic_cast<const antlr::MismatchedTokenException*>(&failure))
        return message + "expecting " + Wanted(mismatch->expecting) + ", found " + Found(mismatch->token);
    if (const auto* none = dynamic_cast<const antlr::NoViableAltException*>(&failure);
        none != nullptr && none->token && none->token->getType() == antlr::Token::EOF_TYPE)
        return message + "the statement ends too early";
    return failure.toString();
}

// What stands in the place of a NULL operand to learn whether a typed NULL fits there, and
// what the refusal of one says.
constexpr std::string_view kTypedNull = "CAST(NULL AS INT)";
constexpr const char* kNullOperand =
    "NULL is no value here, so it is neither an operand nor an argument: CAST(NULL AS type) gives a NULL "
    "of that type, and IS NULL or IS NOT NULL tests for one";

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
        const antlr::RefToken blamed = BadToken(text, rule, failure);
        const antlr::NoViableAltException named(blamed, failure.getFilename());
        if (blamed && blamed->getType() == KSQLTokenTypes::LITERAL_null && HoldsTypedNull(text, rule, blamed)) {
            const std::string message = named.getFileLineColumnString() + kNullOperand;
            throw xKSQLException(err::kSyntaxError, message.c_str());
        }
        throw xKSQLException(err::kSyntaxError, SyntaxMessage(named).c_str());
    } catch (const antlr::RecognitionException& failure) {
        throw xKSQLException(err::kSyntaxError, SyntaxMessage(failure).c_str());
    } catch (const antlr::ANTLRException& failure) {
        throw xKSQLException(err::kSyntaxError, failure.toString().c_str());
    }
}

// A decision that reads two tokens blames the first of them, though the text may be sound up
// to and with it, as "SELECT 'ab' {" is up to 'ab'. The text cut behind the first token tells:
// when it parses, or fails only at its end, the second token is the bad one.
template <class Rule>
antlr::RefToken SqlParser::BadToken(std::string_view text, Rule rule, const antlr::NoViableAltException& failure) {
    const antlr::RefToken blamed = failure.token;
    if (!blamed || blamed->getType() == antlr::Token::EOF_TYPE || mParser->LT(1).get() != blamed.get()) return blamed;
    const antlr::RefToken next = mParser->LT(2);
    const u32 end = SqlToken::From(blamed).get_EndOffset();
    try {
        Parse(text.substr(0, end), rule);
    } catch (const antlr::ANTLRException& prefix) {
        if (!FailsAtEnd(prefix)) return blamed;
    } catch (const xException&) {
        // An action refused the shortened text: which token is wrong stays open.
        return blamed;
    }
    return next;
}

// NULL is no value expression, so it is refused as an operand or an argument. Where a NULL of
// a type would stand in its place, the message says how to write one; elsewhere, as a
// property's value, it keeps the plain message.
template <class Rule>
bool SqlParser::HoldsTypedNull(std::string_view text, Rule rule, const antlr::RefToken& null) {
    const SqlToken& token = SqlToken::From(null);
    std::string typed(text.substr(0, token.get_StartOffset()));
    typed += kTypedNull;
    const u32 behind = static_cast<u32>(typed.size());
    typed += text.substr(token.get_EndOffset());
    try {
        Parse(typed, rule);
    } catch (const antlr::ANTLRException& failure) {
        const antlr::RefToken at = FailedAt(failure);
        return at && (at->getType() == antlr::Token::EOF_TYPE || SqlToken::From(at).get_StartOffset() >= behind);
    } catch (const xException&) {
        // An action refused the text, perhaps before the typed NULL: which stays open.
        return false;
    }
    return true;
}

antlr::RefAST SqlParser::ParseStatements(std::string_view text) { return Run(text, &KSQL_Parser::statement_list); }

u32 SqlParser::get_MarkerCount() const { return mParser->mHighestMarker; }

antlr::RefAST SqlParser::ParseCondition(std::string_view text) { return Run(text, &KSQL_Parser::search_condition); }

}  // namespace kor::ksql
