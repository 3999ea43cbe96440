#include "sql/parser/lex_token_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kshared/base/utf8.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql {
namespace {

TEST(LexTokenStream, HandsTheParserTokensWithPlacesAndSpans) {
    const std::string text = "select\r\n  [a b] -- x\r\n, 'c''d'";
    LexTokenStream stream(text);
    struct Expected {
        int type;
        const char* text;
        int line, column;
        u32 start, end;
    };
    const Expected expected[] = {
        {SqlTokenType::LITERAL_select, "select", 1, 1, 0, 6},
        {SqlTokenType::IDENTIFIER, "a b", 2, 3, 10, 15},
        {SqlTokenType::COMMA, ",", 3, 1, 22, 23},
        {SqlTokenType::STRING_LITERAL, "c'd", 3, 3, 24, 30},
        {SqlTokenType::EOF_, "EOF", 3, 9, 30, 30},
        {SqlTokenType::EOF_, "EOF", 3, 9, 30, 30},
    };
    for (const auto& e : expected) {
        antlr::RefToken token = stream.nextToken();
        EXPECT_EQ(token->getType(), e.type);
        EXPECT_EQ(token->getText(), e.text);
        EXPECT_EQ(token->getLine(), e.line) << e.text;
        EXPECT_EQ(token->getColumn(), e.column) << e.text;
        EXPECT_EQ(SqlToken::From(token).get_StartOffset(), e.start) << e.text;
        EXPECT_EQ(SqlToken::From(token).get_EndOffset(), e.end) << e.text;
    }
}

TEST(LexTokenStream, FailsWithTheSyntaxErrorAndRunsTheNextTextFromLineOne) {
    LexTokenStream stream;
    stream.Reset("select\n 'abc");
    EXPECT_EQ(stream.nextToken()->getType(), SqlTokenType::LITERAL_select);
    try {
        stream.nextToken();
        ADD_FAILURE() << "an open quote scanned";
    } catch (const xKSQLException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError);
        EXPECT_EQ(Utf16ToUtf8(failure.get_Text(1)), "line 2:2: unterminated string literal");
    }
    stream.Reset("x");
    antlr::RefToken token = stream.nextToken();
    EXPECT_EQ(token->getType(), SqlTokenType::LITERAL_x);
    EXPECT_EQ(token->getLine(), 1);
    EXPECT_EQ(token->getColumn(), 1);
}

// The parser's buffer answers as the library's buffer over the same text, through consumes,
// marks and rewinds, past the end of the text, and over a text long enough for the tokens
// behind the place to be dropped.
TEST(SqlTokenBuffer, LooksAheadAsTheLibrarysBufferDoes) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "select a, b from t where (a, b) in ((1, 2)) order by 1;\n";
    LexTokenStream ours(text), theirs(text);
    SqlTokenBuffer fast(ours);
    antlr::TokenBuffer plain(theirs);
    // c consumes, m marks, r rewinds to the last mark, and every step looks 1 to 3 ahead; the
    // first look comes before the first consume, as in the parser.
    std::string steps;
    for (int i = 0; i < 200; ++i) steps += " cc m ccc r c m cccc m cc r ccccc r cccccccccccccccccccc";
    std::vector<unsigned int> fastMarks, plainMarks;
    for (const char step : steps) {
        switch (step) {
            case 'c':
                fast.Consume();
                plain.consume();
                break;
            case 'm':
                fastMarks.push_back(fast.Mark());
                plainMarks.push_back(plain.mark());
                break;
            case 'r':
                fast.Rewind(fastMarks.back());
                plain.rewind(plainMarks.back());
                fastMarks.pop_back();
                plainMarks.pop_back();
                break;
            default:
                break;
        }
        for (unsigned int ahead = 1; ahead <= 3; ++ahead) {
            ASSERT_EQ(fast.LA(ahead), plain.LA(ahead)) << step << ahead;
            ASSERT_EQ(SqlToken::From(fast.LT(ahead)).get_StartOffset(),
                      SqlToken::From(plain.LT(ahead)).get_StartOffset())
                << step << ahead;
        }
    }
}

}  // namespace
}  // namespace kor::ksql
