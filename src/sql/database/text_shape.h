#pragma once

#include <vector>

#include "kor/sql.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"

namespace kor::ksql {

// The kinds of literal a text's shape tells apart. A literal of one kind never stands in for one
// of another: the kind of a value decides how it compares and whether an index serves it.
enum class ELiteralKind : u8 {
    kInteger32,  // digits of a value up to 2147483647
    kInteger64,  // digits of a larger value up to 9223372036854775807
    kReal,       // a number with a point or an exponent
    kText,       // a text in apostrophes without escapes or doubled apostrophes
    kOther,      // any other number or text: it is kept as written
};

// One literal of a text, as written.
struct ShapeLiteral {
    u32 start = 0;  // its first unit
    u32 end = 0;    // just behind its last unit; the closing apostrophe of a text is its own
    ELiteralKind kind = ELiteralKind::kOther;
    // Whether its neighbours make it a whole value compared with a name: `name op literal`
    // before AND, OR, ")" or the end of a clause; `name BETWEEN literal AND literal`; or a list
    // of literals after `name IN`.
    bool compared = false;
    i64 integer = 0;
    double real = 0;
};

// A text read as its shape: the text with its literals cut out, and the literals. Texts of the
// same shape differ in the values of literals only. Only a single SELECT without parameter
// markers that compares some literal has a shape; for any other text, and for a text that the
// scanner refuses, `Read` answers false and the text takes its ordinary road.
//
// The reading follows the scanner's rules for blanks, comments, quotes, words and numbers, on
// the text's own units, in one pass; the buffers stay for the next text.
class TextShape {
public:
    bool Read(const String& text);

    // A hash of the text between the literals and of the literals' kinds (and lengths of texts).
    u64 get_Hash() const noexcept { return mHash; }
    const std::vector<ShapeLiteral>& get_Literals() const noexcept { return mLiterals; }
    // `text`, read last, with a parameter marker in place of each compared literal.
    String MarkerText(const String& text) const;
    // The values of the compared literals of `text`, in text order, as the literals make them.
    smart_ptr<BoundValues> MakeValues(const String& text) const;
    // Writes the compared literals of `text` into `values`, made by `MakeValues` for a text of
    // the same shape.
    void RefillValues(const String& text, BoundValues& values) const;

private:
    enum class EToken : u8 {
        kWord,
        kName,
        kLiteral,
        kCompare,
        kAnd,
        kOr,
        kNot,
        kBetween,
        kIn,
        kSelect,
        kClauseWord,  // ORDER, GROUP, HAVING, LIMIT, OFFSET, UNION, EXCEPT, INTERSECT
        kOpen,
        kClose,
        kComma,
        kSemicolon,
        kOther,
    };
    struct Token {
        EToken type;
        u32 literal;  // for a literal, its place in `mLiterals`
    };

    // Cuts the text into tokens and literals; false for a text that is no query, where the
    // scanner would stop, and where a marker stands.
    bool Cut(const UChar* text, u32 length);
    // Marks the literals that stand as compared values; answers how many do.
    u32 MarkCompared();
    bool EndsOperand(u32 position) const;
    bool IsNameBefore(u32 position) const;

    std::vector<Token> mTokens;
    std::vector<ShapeLiteral> mLiterals;
    u64 mHash = 0;
};

// What a plan made from a text's shape keeps of that text: the text, its literals and its hash.
struct ShapeOfPlan {
    String text;
    std::vector<ShapeLiteral> literals;
    u64 hash = 0;

    // Whether `text`, read into `shape`, is this text but for the values of its compared
    // literals, which are of the same kinds (texts of the same lengths).
    bool Matches(const String& other, const TextShape& shape) const;
};

}  // namespace kor::ksql
