// Any bytes at all must parse into statements or end in the syntax error, with each
// statement's span inside the text and the parser usable for the next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kshared/base/utf8.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"
#include "sql/parser/sql_token_types.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kor::ksql;
    // One parser over every input, as the engine keeps one for many texts.
    static SqlParser parser;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        kor::u32 last_end = 0;
        for (antlr::RefAST statement = parser.ParseStatements(text); statement;
             statement = statement->getNextSibling()) {
            Require(statement->getType() == SqlTokenType::SQL_STATEMENT);
            Require(statement->getFirstChild() != nullptr);
            const SqlAST& span = SqlAST::From(statement);
            Require(last_end <= span.get_StartOffset() && span.get_StartOffset() < span.get_EndOffset());
            Require(span.get_EndOffset() <= size);
            last_end = span.get_EndOffset();
        }
    } catch (const xKSQLException& failure) {
        Require(failure.get_ErrorCode() == err::kSyntaxError);
        Require(kor::Utf16ToUtf8(failure.get_Text(1)).rfind("line ", 0) == 0);
    }
    return 0;
}
