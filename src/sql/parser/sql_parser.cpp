#include "sql/parser/sql_parser.h"

#include <antlr/ANTLRException.hpp>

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

template <class Rule>
antlr::RefAST SqlParser::Run(std::string_view text, Rule rule) {
    mTokens.Reset(text);
    mParser->getInputState()->reset();
    mParser->ResetForText();
    try {
        ((*mParser).*rule)();
    } catch (const antlr::ANTLRException& failure) {
        throw xKSQLException(err::kSyntaxError, failure.toString().c_str());
    }
    return mParser->getAST();
}

antlr::RefAST SqlParser::ParseStatements(std::string_view text) { return Run(text, &KSQL_Parser::statement_list); }

antlr::RefAST SqlParser::ParseCondition(std::string_view text) { return Run(text, &KSQL_Parser::search_condition); }

}  // namespace kor::ksql
