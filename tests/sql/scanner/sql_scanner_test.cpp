/*
 * Pins down how SQL text is cut into tokens: their types, texts, lines, columns and byte spans,
 * and the exact message when a text cannot be scanned. Most checks go through two helpers that
 * scan a whole text with a scanner of their own, one returning the tokens as readable strings and
 * the other the failure message. The remaining tests drive one scanner by hand, because they check
 * what it does from call to call: Reset gives it a text, and each Next fills in the following
 * token until the end token comes. The vocabulary table of token names serves both as something to
 * check and as a source of inputs.
 */
#include "sql/parser/sql_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kshared/base/utf8.h"
#include "kshared/text/sql_escape.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql {
namespace {

using testing::ElementsAreArray;

// Each token before the end of the text as "name text line:column".
std::vector<std::string> Tokens(std::string_view text) {
    SqlScanner scanner;
    scanner.Reset(text);
    std::vector<std::string> tokens;
    // The comma operator scans a token before each test of the condition, so the end token stops
    // the loop and is not collected. An empty or fully commented text therefore gives an empty
    // list.
    for (ScannedToken token; scanner.Next(token), token.type != SqlTokenType::EOF_;) {
        tokens.push_back(std::string(SqlTokenName(token.type)) + " " + token.text + " " + std::to_string(token.line) +
                         ":" + std::to_string(token.column));
    }
    return tokens;
}

// The message of the failure that scanning the whole of `text` ends in, or "" without one.
std::string Failure(std::string_view text) {
    // The tokens are thrown away, since only the way the scan ends matters. The error code is
    // checked here for all callers, so they need to compare only the message, which is text 1 of
    // the exception.
    SqlScanner scanner;
    scanner.Reset(text);
    try {
        for (ScannedToken token; scanner.Next(token), token.type != SqlTokenType::EOF_;) {
        }
    } catch (const xKSQLException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError);
        return Utf16ToUtf8(failure.get_Text(1));
    }
    return "";
}

// The expected tokens are written in the form that Tokens produces. An empty quoted text leaves
// two spaces in a row, as in "a text in quotes  1:9".
struct TokenCase {
    std::string text;
    std::vector<std::string> tokens;
};

TEST(SqlScanner, CutsTextsIntoTheLongestTokensWithTheirLinesAndColumns) {
    // The longest match decides, from left to right and without going back: "*=*=" gives "*=*" and
    // then "=", not "*=" twice. An exponent letter belongs to the number even without digits, so
    // "12end" gives "12e" and the name "nd". An octal escape takes at most three digits and keeps
    // the low byte: \1234 is \123, an S, followed by a 4, and \777 is 511, which leaves 0xFF.
    // Columns count bytes, so after the three bytes of a byte order mark the next token stands in
    // column 4.
    const TokenCase cases[] = {
        {"SeLeCt a.b", {"\"select\" SeLeCt 1:1", "a name a 1:8", "'.' . 1:9", "a name b 1:10"}},
        {"a*=b", {"a name a 1:1", "'*=' *= 1:2", "a name b 1:4"}},
        {"a=*b", {"a name a 1:1", "'=*' =* 1:2", "a name b 1:4"}},
        {"*=*=", {"'*=*' *=* 1:1", "'=' = 1:4"}},
        {"<>=", {"'<>' <> 1:1", "'=' = 1:3"}},
        {"<<>>||**%/<=>=!=<>?:=:{}",
         {"'<<' << 1:1", "'>>' >> 1:3", "'||' || 1:5", "'**' ** 1:7", "'%' % 1:9", "'/' / 1:10", "'<=' <= 1:11",
          "'>=' >= 1:13", "'!=' != 1:15", "'<>' <> 1:17", "'?' ? 1:19", "':=' := 1:20", "':' : 1:22", "'{' { 1:23",
          "'}' } 1:24"}},
        {"a->b", {"a name a 1:1", "'->' -> 1:2", "a name b 1:4"}},
        {"a - -b", {"a name a 1:1", "'-' - 1:3", "'-' - 1:5", "a name b 1:6"}},
        {"a--b", {"a name a 1:1"}},
        {"1--2", {"a whole number 1 1:1"}},
        {"-->", {}},
        {"1..2", {"a number with a point or an exponent 1. 1:1", "a number with a point or an exponent .2 1:3"}},
        {"...", {"'.' . 1:1", "'.' . 1:2", "'.' . 1:3"}},
        {"12abc", {"a whole number 12 1:1", "a name abc 1:3"}},
        {"12e 12end",
         {"a number with a point or an exponent 12e 1:1", "a number with a point or an exponent 12e 1:5",
          "a name nd 1:8"}},
        {"1e5e5", {"a number with a point or an exponent 1e5 1:1", "a name e5 1:4"}},
        {"1e+", {"a number with a point or an exponent 1e 1:1", "'+' + 1:3"}},
        {"1E-5 1.e5 .5 12.5e",
         {"a number with a point or an exponent 1E-5 1:1", "a number with a point or an exponent 1.e5 1:6",
          "a number with a point or an exponent .5 1:11", "a number with a point or an exponent 12.5e 1:14"}},
        {"1.2.3", {"a number with a point or an exponent 1.2 1:1", "a number with a point or an exponent .3 1:4"}},
        {"0x1F", {"a whole number 0 1:1", "a name x1F 1:2"}},
        {"x'41' X", {"\"x\" x 1:1", "a text in quotes 41 1:2", "\"x\" X 1:7"}},
        {"@@x _a1", {"a name @ 1:1", "a name @x 1:2", "a name _a1 1:5"}},
        {"character_length selects select1",
         {"a name character_length 1:1", "a name selects 1:18", "a name select1 1:26"}},
        // Quoted text: doubled quotes, escapes only between apostrophes, names in three quotes.
        {"'it''s' '' ''''", {"a text in quotes it's 1:1", "a text in quotes  1:9", "a text in quotes ' 1:12"}},
        {R"('a\tb' "a\tb")", {"a text in quotes a\tb 1:1", "a name a\\tb 1:8"}},
        {R"('\b\f\n\r\t\N\\\'\x\8')", {"a text in quotes \b\f\n\r\tN\\'x8 1:1"}},
        {R"('\101\1234\777')", {"a text in quotes AS4\xff 1:1"}},
        {"\"order\" `order` [order]", {"a name order 1:1", "a name order 1:9", "a name order 1:17"}},
        {"\"a\"\"b\" `a``b` [a[b]", {"a name a\"b 1:1", "a name a`b 1:8", "a name a[b 1:15"}},
        {"'-- /* x */' '\xc3\xa9'", {"a text in quotes -- /* x */ 1:1", "a text in quotes \xc3\xa9 1:14"}},
        // Line breaks count outside quotes and comments only; columns count bytes from the line start.
        {"a\nb\rc\r\nd\n\re", {"a name a 1:1", "a name b 2:1", "a name c 3:1", "a name d 4:1", "a name e 6:1"}},
        {"  y", {"a name y 1:3"}},
        {"'a\nb' y", {"a text in quotes a\nb 1:1", "a name y 1:7"}},
        {"/* a\nb */ y", {"a name y 1:11"}},
        {"a -- c\r\nb // d\ne", {"a name a 1:1", "a name b 2:1", "a name e 3:1"}},
        {"a -- c\rb", {"a name a 1:1", "a name b 2:1"}},
        // A block comment ends at the first star and slash after its opener.
        {"/**/a /***/b /*x**/c", {"a name a 1:5", "a name b 1:12", "a name c 1:20"}},
        {"/* **/ */", {"'*' * 1:8", "'/' / 1:9"}},
        {"/*x*/*/", {"'*' * 1:6", "'/' / 1:7"}},
        {"DELETE FROM t /** note **/ WHERE a = 1 /* end */",
         {"\"delete\" DELETE 1:1", "\"from\" FROM 1:8", "a name t 1:13", "\"where\" WHERE 1:28", "a name a 1:34",
          "'=' = 1:36", "a whole number 1 1:38"}},
        // Control characters, no-break space and the byte order mark are blanks.
        {"\xef\xbb\xbfselect\xc2\xa0*\x01\x7f\x0b\t\fa", {"\"select\" select 1:4", "'*' * 1:12", "a name a 1:18"}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Tokens(c.text), ElementsAreArray(c.tokens)) << c.text;
    }
}

TEST(SqlScanner, GivesEveryKeywordInAnyCaseItsTypeAndItsTextAsWritten) {
    // A keyword's name is its word in double quotes; the quoted comma is no keyword.
    auto word_of = [](std::string name) {
        // The length test comes first so that front, back and substr are not used on a name too
        // short to hold a quoted word. What is not a keyword gives an empty string, which the
        // callers skip.
        bool quoted = name.size() > 2 && name.front() == '"' && name.back() == '"';
        std::string word = quoted ? name.substr(1, name.size() - 2) : "";
        return word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos ? word : "";
    };
    // A set, so a word that two types shared would count once and the total would fall short of
    // the keyword count.
    std::set<std::string> keywords;
    for (int type = 0; type < kSqlTokenTypeCount; ++type) {
        if (std::string word = word_of(kSqlTokenNames[type]); !word.empty()) keywords.insert(word);
    }
    ASSERT_EQ(keywords.size(), 313u);
    ASSERT_EQ(kSqlKeywordCount, 313);

    for (int type = 0; type < kSqlTokenTypeCount; ++type) {
        std::string name = kSqlTokenNames[type];
        std::string word = word_of(name);
        if (word.empty()) continue;
        std::string mixed = word;
        // Raises every second letter, starting with the first: "select" becomes "SeLeCt". The type
        // must be found whatever the case, while the token's text keeps the case as written.
        for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
        EXPECT_THAT(Tokens(mixed), ElementsAreArray({name + " " + mixed + " 1:1"}));

        // One more letter, or quotes, make a name of it.
        std::string longer = word + "q";
        // Adding a q could by chance spell another keyword, which would rightly not scan as a
        // name; a z is added instead then.
        if (keywords.count(longer) != 0) longer = word + "z";
        EXPECT_THAT(Tokens(longer), ElementsAreArray({"a name " + longer + " 1:1"}));
        EXPECT_THAT(Tokens("\"" + mixed + "\""), ElementsAreArray({"a name " + mixed + " 1:1"}));
    }
}

TEST(SqlScanner, KeepsTheFixedNumbersOfTheVocabulary) {
    // These numbers and names are compared exactly, odd spellings included, so a vocabulary that
    // is renumbered or has its names tidied fails here. The entries sit at both ends of the table
    // and at places in between, so an insertion that shifts part of the numbers shows up as well.
    const std::pair<int, const char*> fixed[] = {
        {0, "<0>"},
        {1, "EOF"},
        {3, "NULL_TREE_LOOKAHEAD"},
        {4, "ALTER_TRIGGER"},
        {85, "ZONE"},
        {86, "';'"},
        {87, "\"set\""},
        {91, "a name"},
        {92, "DELIMITED"},
        {94, "\"x\""},
        {133, "','"},
        {156, "'.'"},
        {173, "\"chararacter_length\""},
        {228, "\"select\""},
        {307, "\"triger\""},
        {315, "\"trigger\""},
        {324, "\",\""},
        {330, "':='"},
        {432, "\"ends\""},
        {433, "'double quote'"},
        {438, "'{'"},
        {439, "'}'"},
        {446, "NUM_HEX"},
    };
    ASSERT_EQ(kSqlTokenTypeCount, 447);
    for (const auto& [type, name] : fixed) EXPECT_STREQ(SqlTokenName(type), name) << type;
    // Valid types run from 0 to 446; one step outside on either side must give a null pointer
    // instead of reading beyond the table.
    EXPECT_EQ(SqlTokenName(447), nullptr);
    EXPECT_EQ(SqlTokenName(-1), nullptr);
    EXPECT_EQ(SqlTokenType::LITERAL_select, 228);
    EXPECT_EQ(SqlTokenType::IDENTIFIER, 91);

    // Every punctuation token of the vocabulary scans from its characters.
    int punctuation = 0;
    // The range runs from the semicolon, 86, to the closing brace, 439.
    for (int type = 86; type <= 439; ++type) {
        std::string name = kSqlTokenNames[type];
        // Names in apostrophes are punctuation, except those with a space, such as 'double quote',
        // which describe a character instead of spelling it. The size test also keeps front from
        // being called on an empty name.
        if (name.size() < 3 || name.front() != '\'' || name.find(' ') != std::string::npos) continue;
        std::string chars = name.substr(1, name.size() - 2);
        if (chars == "[" || chars == "]") continue;  // these open and close names instead
        ++punctuation;
        EXPECT_THAT(Tokens(chars), ElementsAreArray({name + " " + chars + " 1:1"}));
    }
    // The count guards the filter above: if it began to skip names, the loop would check less and
    // still pass.
    EXPECT_EQ(punctuation, 28 + 2);
}

// The text is a std::string and not a character pointer so that it can hold zero bytes.
struct FailureCase {
    std::string text;
    std::string message;
};

TEST(SqlScanner, RefusesWhatNoRuleTakesWithItsPlace) {
    using namespace std::string_literals;
    const FailureCase cases[] = {
        {"DROP TABLE t\xc3\xa9", "line 1:13: unexpected character U+00E9"},
        {"a ^= 1", "line 1:3: unexpected character '^'"},
        {"a\n # b", "line 2:2: unexpected character '#'"},
        {"a$b", "line 1:2: unexpected character '$'"},
        {"&", "line 1:1: unexpected character '&'"},
        {"~", "line 1:1: unexpected character '~'"},
        {"\\", "line 1:1: unexpected character '\\'"},
        {"!!=", "line 1:1: unexpected character '!'"},
        {"|||", "line 1:3: unexpected character '|'"},
        {"[a]]b]", "line 1:4: unexpected character ']'"},
        {"\xff", "line 1:1: unexpected byte 0xFF"},
        {"a \xc3", "line 1:3: unexpected byte 0xC3"},
        {"\xc2\xa0\xa0", "line 1:1: unexpected byte 0xC2"},
        {"\xed\xa0\x80", "line 1:1: unexpected byte 0xED"},
        // The end of the text inside a quote or a comment, reported where it opened.
        {"select 'abc", "line 1:8: unterminated string literal"},
        {"DELETE FROM t '", "line 1:15: unterminated string literal"},
        {"'\\", "line 1:1: unterminated string literal"},
        {"'it''", "line 1:1: unterminated string literal"},
        {"x\n  \"ab", "line 2:3: unterminated quoted name"},
        {"`ab``", "line 1:1: unterminated quoted name"},
        {"a [ab", "line 1:3: unterminated quoted name"},
        {"a /* b", "line 1:3: unterminated comment"},
        {"/*/", "line 1:1: unterminated comment"},
        {"/* a */ /* b **", "line 1:9: unterminated comment"},
        // A zero byte, written or escaped, never belongs to a text.
        {"a\0b"s, "line 1:2: zero byte in the text"},
        {"-- a\0"s, "line 1:5: zero byte in the text"},
        {"/* \0 */"s, "line 1:4: zero byte in a comment"},
        {"'ab\0cd'"s, "line 1:4: zero byte in a string literal"},
        {"'ab\\0cd'", "line 1:4: zero byte in a string literal"},
        {"'\\000'", "line 1:2: zero byte in a string literal"},
        {"'\\400'", "line 1:2: zero byte in a string literal"},
        {"'\\\0'"s, "line 1:2: zero byte in a string literal"},
        {"\"a\0\""s, "line 1:3: zero byte in a quoted name"},
        {"[\0]"s, "line 1:2: zero byte in a quoted name"},
    };
    // A text that scans without failure gives an empty message here and so fails the comparison.
    for (const auto& c : cases) EXPECT_EQ(Failure(c.text), c.message) << c.text;
}

TEST(SqlScanner, StartsTheNextTextFreshAfterAFailure) {
    SqlScanner scanner;
    ScannedToken token;
    scanner.Reset("a\nb\n  'abc");
    for (int i = 0; i < 2; ++i) scanner.Next(token);
    EXPECT_THROW(scanner.Next(token), xKSQLException);
    // It stays failed until it is given a new text.
    try {
        // The second failure must repeat the place of the first, which shows that the scanner has
        // not moved on into the rest of the text.
        scanner.Next(token);
        ADD_FAILURE() << "no second failure";
    } catch (const xKSQLException& failure) {
        EXPECT_EQ(Utf16ToUtf8(failure.get_Text(1)), "line 3:3: unterminated string literal");
    }

    scanner.Reset("select 1");
    scanner.Next(token);
    EXPECT_EQ(token.type, SqlTokenType::LITERAL_select);
    EXPECT_EQ(token.line, 1);
    scanner.Next(token);
    EXPECT_EQ(token.type, SqlTokenType::UINT);
    EXPECT_EQ(token.column, 8);
    // Asking again past the end is allowed and keeps giving the same end token. It stands one
    // column after the last byte: "select 1" has eight bytes, so column 9.
    for (int i = 0; i < 2; ++i) {
        scanner.Next(token);
        EXPECT_EQ(token.type, SqlTokenType::EOF_);
        EXPECT_EQ(token.text, "EOF");
        EXPECT_EQ(token.column, 9);
    }

    // A text cut inside a comment leaves nothing open for the next one either.
    scanner.Reset("/* x");
    EXPECT_THROW(scanner.Next(token), xKSQLException);
    scanner.Reset("*/");
    scanner.Next(token);
    // Had the comment stayed open, these two characters would have closed it and the first token
    // would be the end of the text.
    EXPECT_EQ(token.type, SqlTokenType::STAR);
}

TEST(SqlScanner, GivesEachTokenItsByteSpanInTheText) {
    const std::string text = "SELECT 'a''b' AS [c d]\n  FROM \"t\"";
    SqlScanner scanner;
    scanner.Reset(text);
    // The span runs from the first byte of the token to just past its last, counted from 0, while
    // line and column count from 1.
    struct Span {
        int type;
        u32 start, end;
        i32 line, column;
    };
    const Span spans[] = {
        {SqlTokenType::LITERAL_select, 0, 6, 1, 1}, {SqlTokenType::STRING_LITERAL, 7, 13, 1, 8},
        {SqlTokenType::LITERAL_as, 14, 16, 1, 15},  {SqlTokenType::IDENTIFIER, 17, 22, 1, 18},
        {SqlTokenType::LITERAL_from, 25, 29, 2, 3}, {SqlTokenType::IDENTIFIER, 30, 33, 2, 8},
        {SqlTokenType::EOF_, 33, 33, 2, 11},
    };
    for (const auto& span : spans) {
        ScannedToken token;
        scanner.Next(token);
        EXPECT_EQ(token.type, span.type);
        EXPECT_EQ(token.start, span.start) << token.text;
        EXPECT_EQ(token.end, span.end) << token.text;
        EXPECT_EQ(token.line, span.line) << token.text;
        EXPECT_EQ(token.column, span.column) << token.text;
    }
}

TEST(SqlScanner, ScansHugeLiteralsAndCommentsWhole) {
    // About ten million bytes for the comment and as many for the literal, enough to show a limit
    // on token length or a scan that nests deeper with each character.
    const std::size_t size = 10u << 20;
    std::string literal = "'" + std::string(size, 'a') + "''b\\n'";
    // The comment is filled with stars because each one might begin the closing star and slash and
    // has to be turned down.
    std::string text = "/*" + std::string(size, '*') + " */ " + literal + " x";
    SqlScanner scanner;
    scanner.Reset(text);
    ScannedToken token;
    scanner.Next(token);
    EXPECT_EQ(token.type, SqlTokenType::STRING_LITERAL);
    // After the letters come three more characters: the doubled apostrophe as one, the b, and the
    // escape \n as one line break.
    EXPECT_EQ(token.text.size(), size + 3);
    EXPECT_EQ(token.text.substr(size), "'b\n");
    // The span is measured in the source and not in the decoded text, so it counts both outer
    // quotes and each escape at its written length.
    EXPECT_EQ(token.end - token.start, literal.size());
    scanner.Next(token);
    EXPECT_EQ(token.text, "x");
    EXPECT_EQ(token.start, text.size() - 1);
}

// What the escaper writes between apostrophes, the scanner reads back as the text it was given.
TEST(SqlScanner, ReadsEscapedTextsBackUnchanged) {
    // The texts hold what could end a literal early or change its meaning: apostrophes,
    // backslashes before letters and digits, line breaks, comment openers and characters of more
    // than one byte. None contains a zero character, since they are handed over as zero-terminated
    // strings.
    const std::u16string texts[] = {
        u"",
        u"it's",
        u"''",
        u"back\\slash\\ and \\' and \\n and \\101",
        u"line\nbreaks\r\nof\revery kind\n",
        u"\b\f\ttabs and controls\x01",
        u"-- no comment /* nor this */ // nor this",
        u"Gr\u00fc\u00dfe, \u65e5\u672c, \U0001F600 and \u00a0",
        u"\"quoted\" [name] `name`",
    };
    for (const std::u16string& text : texts) {
        for (bool escapeControls : {false, true}) {
            // The escaped string belongs to the caller and is freed as soon as its UTF-8 copy has
            // been made.
            UChar* escaped = EscapeStringU(text.c_str(), escapeControls);
            // The x after the literal shows that scanning goes on at the right place once the
            // closing apostrophe is passed.
            const std::string literal = "'" + Utf16ToUtf8(escaped) + "' x";
            FreeStringU(escaped);
            SqlScanner scanner;
            scanner.Reset(literal);
            ScannedToken token;
            scanner.Next(token);
            EXPECT_EQ(token.type, SqlTokenType::STRING_LITERAL) << literal;
            EXPECT_EQ(token.text, Utf16ToUtf8(text)) << literal;
            // The two bytes not covered are the space and the x.
            EXPECT_EQ(token.end, literal.size() - 2) << literal;
            // Line breaks inside the literal do not count.
            scanner.Next(token);
            EXPECT_EQ(token.type, SqlTokenType::LITERAL_x) << literal;
            EXPECT_EQ(token.line, 1) << literal;
        }
    }
}

TEST(SqlScanner, PrintsNothing) {
    // Both streams are captured before the first scan and read back after the last, so output from
    // any of these texts would be seen. Four of them fail and one, with blanks and a keyword,
    // scans to its end. The messages that Failure returns are ignored, as only printed output
    // counts here.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const char* text : {"a $ b", "select 'abc", "\x01\xc2\xa0 x", "/* open", "a ~"}) Failure(text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kor::ksql
