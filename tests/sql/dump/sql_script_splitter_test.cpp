/*
 * Checks how a script is cut into statements. Split feeds the splitter one character at a time;
 * Put answers true when a character completes a statement, whose text is then read with
 * get_Statement. Semicolons inside strings, quoted names, comments and BEGIN blocks must not cut.
 * A second test asks whether a text ends inside a line comment.
 */
#include "sql/dump/sql_script_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kor::ksql {
namespace {

// Turns each byte into one unit, which is right only for ASCII scripts.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The statement is copied as soon as Put reports it, before the next character goes in. Whatever
// follows the last semicolon never makes Put return true and is left out of the result.
std::vector<std::string> Split(const std::string& script) {
    SqlScriptSplitter splitter;
    std::vector<std::string> statements;
    for (const char16_t c : Widen(script))
        if (splitter.Put(c)) statements.emplace_back(splitter.get_Statement().begin(), splitter.get_Statement().end());
    return statements;
}

struct SplitCase {
    const char* what;
    const char* script;
    std::vector<std::string> statements;
};

TEST(SqlScriptSplitter, CutsOnlyAtTopLevelSemicolons) {
    // Statements lose their semicolon but keep blanks and comments, so "a; b;c" gives "a" and "
    // b". In blocks, each END has to be matched to what it closes: in "begin begin x; end if a
    // then y; end if; end; z;" the first END closes the inner block, the IF behind it opens a
    // statement of its own, END IF closes that, and only the last END makes the next semicolon a
    // cut.
    const SplitCase cases[] = {
        {"text after the last semicolon is no statement", "a; b;c", {"a", " b"}},
        {"semicolons and apostrophes in strings", "x 'a;b' 'it''s;' ; y;", {"x 'a;b' 'it''s;' ", " y"}},
        {"an escaped apostrophe keeps the string open", "x 'a\\';b'; y;", {"x 'a\\';b'", " y"}},
        {"a string ending in an escaped backslash closes", "x 'c:\\\\'; y;", {"x 'c:\\\\'", " y"}},
        {"quoted names", "\"a;'b\" `c;d` [e;f]; \"x\"\"\"; y;", {"\"a;'b\" `c;d` [e;f]", " \"x\"\"\"", " y"}},
        {"comments keep their text and hide what is in them",
         "-- it's; BEGIN\r\nselect 1; /* ; ' BEGIN */ x; // ;\ny;",
         {"-- it's; BEGIN\r\nselect 1", " /* ; ' BEGIN */ x", " // ;\ny"}},
        {"keywords in names, strings and longer words do not nest",
         "select 'BEGIN' from \"BEGIN\" where beginning = endless; z;",
         {"select 'BEGIN' from \"BEGIN\" where beginning = endless", " z"}},
        {"a block in any letter case",
         "create procedure p() Begin x; y; eNd; z;",
         {"create procedure p() Begin x; y; eNd", " z"}},
        {"nested blocks end at their own END",
         "create procedure p() begin begin x; end y; end; z;",
         {"create procedure p() begin begin x; end y; end", " z"}},
        {"a block's END followed by an IF statement",
         "begin begin x; end if a then y; end if; end; z;",
         {"begin begin x; end if a then y; end if; end", " z"}},
        {"END IF inside an ELSE branch",
         "begin if a then x; else if b then y; end if; end if; w; end; z;",
         {"begin if a then x; else if b then y; end if; end if; w; end", " z"}},
        {"a CASE expression ends at its END",
         "begin set x = case when a then if(b, 1, 2) else 3 end; y; end; z;",
         {"begin set x = case when a then if(b, 1, 2) else 3 end; y; end", " z"}},
        {"a CASE statement ends at END CASE",
         "begin case when a then x; else y; end case; w; end; z;",
         {"begin case when a then x; else y; end case; w; end", " z"}},
        {"loops and labels",
         "begin while a do x; end while; l: loop x; end loop; repeat x; until a end repeat; end; z;",
         {"begin while a do x; end while; l: loop x; end loop; repeat x; until a end repeat; end", " z"}},
        {"IF EXISTS and the IF function open nothing",
         "begin drop table if exists t; set v := if(a, 1, 2); end; drop table if exists u; z;",
         {"begin drop table if exists t; set v := if(a, 1, 2); end", " drop table if exists u", " z"}},
        {"a stray END outside a block changes nothing", "end; z;", {"end", " z"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Split(c.script), c.statements);
    }
}

TEST(SqlScriptSplitter, TellsWhetherATextEndsInALineComment) {
    // A semicolon added to a text that ends in a line comment would be swallowed by it. A line end
    // closes such a comment, so "-- note\r\n" gives false. Two dashes inside a string or a block
    // comment start none, and neither does a single minus.
    const struct {
        const char* text;
        bool inComment;
    } cases[] = {
        {"select 1 -- note", true}, {"select 1 // note", true}, {"select 1 -- note\r\n", false}, {"select '--'", false},
        {"x /* -- */", false},      {"select 1 - 2", false},    {"begin x; end -- done", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text is judged in one call, without a splitter object of the test's own.
        EXPECT_EQ(SqlScriptSplitter::EndsInLineComment(Widen(c.text)), c.inComment);
    }
}

}  // namespace
}  // namespace kor::ksql
