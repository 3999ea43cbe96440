// Any bytes at all must scan into tokens or end in the syntax error, with every token where
// it belongs in the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sql/parser/lex_token_stream.h"
#include "sql/parser/sql_token_types.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kor::ksql;
    // One stream over every input, as a parser keeps one over many statement texts.
    static LexTokenStream stream;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    stream.Reset(text);
    kor::u32 last_end = 0;
    try {
        for (;;) {
            antlr::RefToken token = stream.nextToken();
            const SqlToken& sql = SqlToken::From(token);
            int type = token->getType();
            Require(SqlTokenName(type) != nullptr);
            Require(token->getLine() >= 1 && token->getColumn() >= 1);
            Require(last_end <= sql.get_StartOffset() && sql.get_StartOffset() <= sql.get_EndOffset());
            Require(sql.get_EndOffset() <= size);
            last_end = sql.get_EndOffset();
            if (type == SqlTokenType::EOF_) {
                Require(sql.get_StartOffset() == size);
                break;
            }
            std::string_view source = text.substr(sql.get_StartOffset(), sql.get_EndOffset() - sql.get_StartOffset());
            bool quoted = type == SqlTokenType::STRING_LITERAL || source.front() == '"' || source.front() == '`' ||
                          source.front() == '[';
            Require(quoted ? token->getText().find('\0') == std::string::npos : token->getText() == source);
        }
        // The end repeats.
        Require(stream.nextToken()->getType() == SqlTokenType::EOF_);
    } catch (const kor::ksql::xKSQLException& failure) {
        Require(failure.get_ErrorCode() == err::kSyntaxError);
    }
    return 0;
}
