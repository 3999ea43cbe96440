// Statement lists, the dispatch of statements, failure positions and the limits of size and depth.
#include <gtest/gtest.h>
#include <antlr/AST.hpp>

#include <string>

#include <antlr/NoViableAltException.hpp>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/unknown.h"
#include "kshared/base/utf8.h"
#include "kshared/io/stream.h"
#include "sql/parser/KSQL_Parser.hpp"
#include "sql/parser/parser_fixture.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql::test {
namespace {

// A further semicolon between statements is skipped, but a text may not begin with one. A text of
// blanks and comments gives an empty result, not an error. The failures name the token where the
// text stops making sense, except for a lone SET, which is reported at the SET itself.
TEST(StatementList, SeparatesStatementsBySemicolons) {
    const Case cases[] = {
        {"", ""},
        {"  /* only */ -- a comment", ""},
        {"COMMIT;;ROLLBACK WORK;", "COMMIT\nROLLBACK"},
        {";", "error: line 1:1: unexpected token: ;"},
        {"PRINT 1 PRINT 2", "error: line 1:9: unexpected token: PRINT"},
        {"COMMIT ROLLBACK", "error: line 1:8: unexpected token: ROLLBACK"},
        {"COMMIT TRANSACTION", "error: line 1:8: unexpected token: TRANSACTION"},
        {"COMMIT t", "error: line 1:8: unexpected token: t"},
        {"SET", "error: line 1:1: unexpected token: SET"},
        {"SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ", "SET(ONLY REPEATABLE)"},
        {"SET a = 1", "COLUMN_REFERENCE(a) EXPR(CONST_UINT:1)"},
        // A decision over two tokens names the second when the text is sound up to it.
        {"PRINT 1;\nPRINT 2 {", "error: line 2:9: unexpected token: {"},
        {"PRINT SELECT 1", "error: line 1:7: unexpected token: SELECT"},
        {"SELECT 'ab' {", "error: line 1:13: unexpected token: {"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(StatementList, FailsWithTheScannersMessageOnBadBytes) {
    // The column is that of the opening quote, behind the 14 characters of `DELETE FROM t `, not
    // the end of the text where the scanner gives up.
    EXPECT_EQ(Parse("DELETE FROM t '"), "error: line 1:15: unterminated string literal");
}

// A span covers the first to the last token of its statement: the blank before the semicolon, the
// blanks after it and the line break at the end belong to neither.
TEST(StatementList, CarriesTheByteSpanOfEachStatement) {
    SqlParser parser;
    const std::string text = "PRINT 1 ;  DELETE FROM t WHERE a = 1\n;";
    antlr::RefAST first = parser.ParseStatements(text);
    antlr::RefAST second = first->getNextSibling();
    // Without a second statement the test has to stop, since span reads through the node.
    ASSERT_TRUE(second);
    auto span = [&](const antlr::RefAST& node) {
        const SqlAST& sql = SqlAST::From(node);
        return text.substr(sql.get_StartOffset(), sql.get_EndOffset() - sql.get_StartOffset());
    };
    EXPECT_EQ(span(first), "PRINT 1");
    EXPECT_EQ(span(second), "DELETE FROM t WHERE a = 1");
}

// One parser meets each kind of bad text and takes the next text from line 1, silently.
TEST(StatementList, FailsOnBadTextsAndTakesTheNextOneFromLineOne) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"PRINT 1;\nDELETE FROM t 'abc", "line 2:15: unterminated string literal"},
        {"PRINT 1;\nDROP TABLE t\xc3\xa9", "line 2:13: unexpected character U+00E9"},
        {"PRINT 1;\nPRINT a ^= 1", "line 2:9: unexpected character '^'"},
        {"PRINT 1;\nPRINT 2 /* open", "line 2:9: unterminated comment"},
        {"PRINT 1;\nPRINT ;", "line 2:7: unexpected token: ;"},
    };
    // The `s` suffix keeps the bytes behind the zero. As a pointer in Case, the text would end at
    // the zero and fail as an unterminated literal instead.
    const std::string zero = "PRINT 1;\nPRINT 'a\0b'"s;
    SqlParser parser;
    // Uses the shared parser, not Parse, which makes a new one each time and so could not show
    // state left over from a failure.
    auto failure = [&](std::string_view text) -> std::string {
        try {
            parser.ParseStatements(text);
        } catch (const xKSQLException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError);
            return Utf16ToUtf8(failure.get_Text(1));
        }
        return "no failure";
    };
    // Captures both streams, because an ANTLR parser by default prints recognition errors to
    // stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.text), c.expected) << c.text;
        EXPECT_EQ(failure("PRINT 1 PRINT 2"), "line 1:9: unexpected token: PRINT") << c.text;
        EXPECT_TRUE(parser.ParseStatements("PRINT 1")) << c.text;
    }
    EXPECT_EQ(failure(zero), "line 2:9: zero byte in a string literal");
    EXPECT_EQ(failure("PRINT 1 PRINT 2"), "line 1:9: unexpected token: PRINT");
    // Reading the captured text also ends the capture.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Statements and list items are siblings, so their number must not use up the stack or count
// towards the nesting limit.
TEST(StatementList, ParsesLongScriptsAndLongListsWithoutRecursion) {
    std::string script;
    for (int i = 0; i < 100000; ++i) script += "PRINT 1;";
    SqlParser parser;
    int count = 0;
    for (antlr::RefAST node = parser.ParseStatements(script); node; node = node->getNextSibling()) ++count;
    EXPECT_EQ(count, 100000);

    std::string values = "VALUES 1";
    // Starts at 1 because the text already holds the first value: 199999 more make 200000.
    for (int i = 1; i < 200000; ++i) values += ",1";
    antlr::RefAST query = parser.ParseStatements(values);
    // Goes from the statement root past QUERY_EXPRESSION down to the node whose children are the
    // values.
    antlr::RefAST rows = query->getFirstChild()->getFirstChild()->getFirstChild();
    EXPECT_EQ(rows->getNumberOfChildren(), 200000);

    // A long chain of operators nests its tree as deep; a failure at the end drops it all.
    std::string sum = "PRINT 1";
    // The text is 7 + 2 * 100000 = 200007 characters long. With ` +` behind it, the plus stands at
    // column 200009 and the end of the text at 200010, the column expected below.
    for (int i = 0; i < 100000; ++i) sum += "+1";
    EXPECT_NO_THROW(parser.ParseStatements(sum));
    EXPECT_EQ(Parse(sum + " +"), "error: line 1:200010: the statement ends too early");
}

// A parenthesis can open a value, a condition or a query. A parser that tried two readings at each
// level would double its work every time, and 100 levels would not end in any useful time, so
// these cases also hold the cost down.
TEST(StatementList, RefusesNestingBeyondTheLimitButParsesDeepTextAtOnce) {
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    SqlParser parser;
    EXPECT_NO_THROW(parser.ParseStatements("PRINT " + nested("(", "1", ")", 100)));
    EXPECT_NO_THROW(parser.ParseStatements("SELECT * FROM t WHERE " + nested("(", "a = 1", ")", 100)));
    EXPECT_NO_THROW(parser.ParseStatements("PRINT " + nested("(SELECT ", "1", ")", 60)));
    EXPECT_NO_THROW(parser.ParseStatements("PRINT " + nested("IF(a = 1, 2, ", "3", ")", 60)));
    EXPECT_NO_THROW(
        parser.ParseStatements("SELECT * FROM t WHERE a IN " + nested("(SELECT a FROM t WHERE a IN ", "(1)", ")", 40)));
    // Has to be refused by counting levels on the way down, as a recursion this deep could exhaust
    // the stack.
    const std::string deep = "PRINT " + nested("(", "1", ")", 100000);
    EXPECT_NE(Parse(deep).find("nests too deeply: expressions, conditions, queries and blocks nest at most 256 levels"),
              std::string::npos);
    // Parsed again for the code alone: Parse would only put "(wrong code) " into its text, and the
    // search above would not notice.
    try {
        parser.ParseStatements(deep);
        ADD_FAILURE();
    } catch (const xKSQLException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError);
    }
}

// Every form that holds a value holds its own kind again: thirty levels parse, and a deep nest
// is refused before it can exhaust the stack.
TEST(StatementList, NestsEveryFunctionFormThirtyDeepAndRefusesAHundredThousand) {
    struct Form {
        const char* open;
        const char* close;
    };
    // Each pair wraps one level around the value, so SUBSTRING at depth 2 reads `PRINT
    // SUBSTRING(SUBSTRING(1 FROM 1 FOR 2) FROM 1 FOR 2)`. In the CASE form the nest is the operand
    // before WHEN. A new function form of the grammar that holds a value belongs in this list.
    const Form forms[] = {
        {"UPPER(", ")"},
        {"SUBSTRING(", " FROM 1 FOR 2)"},
        {"TRIM(LEADING ", ")"},
        {"POSITION('a' IN ", ")"},
        {"CHAR_LENGTH(", ")"},
        {"OCTET_LENGTH(", ")"},
        {"CAST(", " AS INT)"},
        {"CASE ", " WHEN 1 THEN 2 END"},
        {"COALESCE(", ")"},
        {"SUM(DISTINCT ", ")"},
        {"STDDEV(", ")"},
        {"IF(a = 1, 2, ", ")"},
        {"f(", ")"},
        {"(SELECT ", ")"},
        {"XMLFOREST(", " AS n)"},
        {"XMLAGG(", ")"},
        {"XMLELEMENT(name e, ", ")"},
        {"XMLELEMENT(name e, XMLATTRIBUTES(", "))"},
    };
    SqlParser parser;
    for (const Form& form : forms) {
        auto nested = [&](int depth) {
            std::string text = "PRINT ";
            for (int i = 0; i < depth; ++i) text += form.open;
            text += "1";
            for (int i = 0; i < depth; ++i) text += form.close;
            return text;
        };
        EXPECT_NO_THROW(parser.ParseStatements(nested(30))) << form.open;
        EXPECT_NE(Parse(nested(100000)).find("nests too deeply"), std::string::npos) << form.open;
    }
}

TEST(Parser, NamesTokensByTheVocabulary) {
    LexTokenStream tokens;
    KSQL_Parser parser(tokens);
    // Stops on another count, since the loop below compares the names of types 0 to 446.
    ASSERT_EQ(parser.getNumTokens(), 447);
    for (int type = 0; type < 447; ++type) EXPECT_STREQ(parser.getTokenName(type), SqlTokenName(type)) << type;
    // Keywords are named in double quotes and in lower case, while other kinds have a describing
    // name; the `expecting` messages show both forms.
    EXPECT_STREQ(parser.getTokenName(87), "\"set\"");
    EXPECT_STREQ(parser.getTokenName(91), "a name");
    // One past the last type and a negative type give null, not a read outside the table.
    EXPECT_EQ(parser.getTokenName(447), nullptr);
    EXPECT_EQ(parser.getTokenName(-1), nullptr);
    // The comparison is one-sided: the first text may have any case, the second has to be in lower
    // case already, so swapping the arguments changes the answer.
    EXPECT_TRUE(IsEqualIgnoreCase("First", "first"));
    EXPECT_FALSE(IsEqualIgnoreCase("first", "First"));
    EXPECT_FALSE(IsEqualIgnoreCase("firs", "first"));
    EXPECT_TRUE(IsEqualIgnoreCase("", ""));
    // Only ASCII letters change; the two bytes of the UTF-8 letter at the end stay as they are.
    EXPECT_EQ(ToLowerString("New_Row\xC3\x84"), "new_row\xC3\x84");
    EXPECT_EQ(ToLowerString(""), "");
}

// Collects what a parser reports; only the UTF-16 text calls are used.
class TextSink final : public Unknown_Imp<I_OStream> {
public:
    void Write(const void*, u32) override {}
    void WriteText(const char*, i32) override {}
    // Appends up to the terminating zero and leaves the length argument unused.
    void WriteText(const UChar* text, i32) override { mText += text; }
    void WriteChar(char) override {}
    void WriteNumber(i64) override {}
    void WriteUNumber(u64) override {}
    void Flush() override {}
    u32 get_Indent() const override { return 0; }
    void put_Indent(u32) override {}
    void WriteIndent() override {}

    std::u16string mText;
};

TEST(Parser, ReportsRecognitionErrorsOnlyToAnErrorStreamItIsGiven) {
    LexTokenStream tokens;
    tokens.Reset("\n  SELECT");
    KSQL_Parser parser(tokens);
    antlr::NoViableAltException failure(tokens.nextToken(), "");
    // No stream is set yet, so this report has to vanish; the sink would otherwise hold the
    // message twice.
    parser.reportError(failure);
    smart_ptr<TextSink> sink(new TextSink);
    parser.put_ErrorStream(sink.get());
    parser.reportError(failure);
    // A warning is written without a position, and each report ends its own line.
    parser.reportWarning("w");
    EXPECT_EQ(sink->mText, u"line 2:3: unexpected token: SELECT\nw\n");
}

}  // namespace
}  // namespace kor::ksql::test

namespace kor::ksql::test {
namespace {

// Texts cut from pieces of statements and stray bytes, at random with a fixed seed: each gives a
// tree or a syntax error, and the parser goes on with the next text.
TEST(StatementList, AnswersEveryTextWithATreeOrASyntaxError) {
    // Pieces without a blank at the end run into the next one, and an open quote or comment
    // swallows what follows, so the texts reach the scanner's failures as well as the parser's.
    // Adding a piece changes nearly all the texts drawn.
    const char* pieces[] = {"SELECT ", "* ",      "FROM ", "t ",   "WHERE ", "(",  ")",     "a ",     "= ",
                            "1 ",      ", ",      "'s' ",  "'",    "\"",     "; ", "JOIN ", "ON ",    "IF(",
                            "CASE ",   "WHEN ",   "END ",  "NOT ", "IN ",    "? ", ":",     "-- c\n", "/*",
                            "*/",      "VALUES ", "\x01",  "\xff", "{",      "+ ", "x"};
    SqlParser parser;
    u32 seed = 12345;
    int errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = 0; i < 12; ++i) {
            // The product wraps at 32 bits, which is defined for unsigned numbers. The index comes
            // from the upper half, because the low bits of such a generator repeat after few
            // steps. The first round turns 12345 into 3554416254; shifted that is 54236, and
            // modulo the 34 pieces 6, the closing parenthesis.
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        try {
            parser.ParseStatements(text);
        } catch (const xKSQLException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError) << text;
            // The message has to begin with a position, for scanner and parser failures alike.
            EXPECT_EQ(Utf16ToUtf8(failure.get_Text(1)).rfind("line ", 0), 0u) << text;
            ++errors;
        }
    }
    // Without a single failure the checks in the handler would never have run.
    EXPECT_GT(errors, 0);
    EXPECT_TRUE(parser.ParseStatements("SELECT 1"));
}

}  // namespace
}  // namespace kor::ksql::test

namespace kor::ksql::test {
namespace {

// Each statement kind is told by the first node under SQL_STATEMENT.
TEST(StatementList, DispatchesEveryKindOfStatementByItsFirstTwoTokens) {
    // The first token alone often does not decide: `t JOIN u ON l` is a query, `t = 1` an
    // assignment without SET, and CREATE, DROP, SHOW and SET each lead to several kinds.
    const Case cases[] = {
        {"SET PROPERTY p TO 1", "SET_PROPERTY"},
        {"SET TRANSACTION READ WRITE", "SET"},
        {"SET a = 1", "COLUMN_REFERENCE"},
        {"SET", "error: line 1:1: unexpected token: SET"},
        {"COMMIT t", "error: line 1:8: unexpected token: t"},
        {"CREATE TABLE t (a INT)", "CREATE"},
        {"CREATE TEMPORARY RAM TABLE t (a INT)", "CREATE"},
        {"CREATE OR REPLACE TRIGGER t BEFORE DELETE ON e FOR EACH ROW BEGIN END", "CREATE_TRIGGER"},
        {"CREATE OR REPLACE PROCEDURE p() BEGIN END", "CREATE_PROCEDURE"},
        {"CREATE OR REPLACE VIEW v AS TABLE t", "CREATE_VIEW"},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, b) AS ONE TO ONE", "CREATE_BINARY_LINK"},
        {"CREATE UNIQUE INDEX i ON t (a)", "CREATE_INDEX"},
        {"CREATE ROLE r", "ROLE_CREATE"},
        {"CREATE DATABASE d", "DATABASE_CREATE"},
        {"CREATE EVENT e FOR d ON SCHEDULE EVERY 1 DAY DO COMPACT", "EVENT_CREATE"},
        {"CREATE SEQUENCE s", "error: line 1:1: unexpected token: CREATE"},
        {"ALTER TABLE t DROP a", "ALTER"},
        {"ALTER TRIGGER t ENABLE", "ALTER_TRIGGER"},
        {"ALTER EVENT e", "EVENT_ALTER"},
        {"DROP DATABASE d", "DATABASE_DROP"},
        {"DROP EVENT e", "EVENT_DROP"},
        {"DROP ROLE r", "ROLE_DROP"},
        {"REVOKE r FROM u CASCADE", "REVOKE"},
        {"GRANT DELETE ON t TO u", "GRANT"},
        {"SHOW EVENTS FROM d", "EVENT_SHOW"},
        {"SHOW PROPERTIES", "SHOW"},
        {"SHOW TABLES", "TABLES"},
        {"SHOW", "error: line 1:1: unexpected token: SHOW"},
        {"LINK (1) OF a WITH (2) OF b", "LINK"},
        {"UNLINK (1) OF a FROM (2) OF b", "UNLINK"},
        {"GET PROPERTY p", "GET"},
        {"CONVERT RDBLINK a.b = c.d INTO e", "RDBLINK"},
        {"COPY LINKS FROM a TO b", "LINKS"},
        {"t JOIN u ON l", "QUERY_EXPRESSION"},
        {"t = 1", "COLUMN_REFERENCE"},
        {"t.c := 1", "COLUMN_REFERENCE"},
        {"BEGIN END", "error: line 1:1: unexpected token: BEGIN"},
        {"DECLARE a INT", "error: line 1:1: unexpected token: DECLARE"},
    };
    for (const Case& c : cases) {
        std::string tree = Parse(c.text);
        // Keeps the first node's name, so `COLUMN_REFERENCE(a) EXPR(CONST_UINT:1)` becomes
        // `COLUMN_REFERENCE`. A result with neither a parenthesis nor a blank stays whole, and
        // errors are compared in full.
        if (tree.rfind("error", 0) != 0) tree = tree.substr(0, tree.find_first_of("( "));
        EXPECT_EQ(tree, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace kor::ksql::test
