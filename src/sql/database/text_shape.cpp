/*
 * Reads a query text so that texts differing just in literals compared with a name can share one
 * plan. Read cuts the text into tokens, marks those literals and hashes the text with literals
 * replaced by their kinds; a text outside the forms it knows is refused by returning false.
 * MarkerText then writes the text with markers, while MakeValues and RefillValues supply the
 * marked values in the same order. Matches compares two texts unit by unit, because equal hashes
 * do not prove equal shapes. Literals hold offsets and not units, so these methods need the very
 * text that was read.
 */
#include "sql/database/text_shape.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "expressions/constants.h"

namespace kor::ksql {

namespace {

constexpr u64 kHashStart = 14695981039346656037ull;
constexpr u64 kHashStep = 1099511628211ull;

// The product wraps modulo 2^64, as unsigned arithmetic does. The xor before the multiplication
// makes the order of the units count.
u64 Mix(u64 hash, u64 unit) noexcept { return (hash ^ unit) * kHashStep; }

u64 MixUnits(u64 hash, const UChar* units, u32 count) noexcept {
    for (u32 i = 0; i < count; ++i) hash = Mix(hash, units[i]);
    return hash;
}

bool IsDigit(UChar c) noexcept { return c >= '0' && c <= '9'; }

bool IsLetter(UChar c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsWordStart(UChar c) noexcept { return IsLetter(c) || c == '_' || c == '@'; }

// An `@` can start a word but not continue one, so `a@b` is cut into `a` and `@b`.
bool IsWordUnit(UChar c) noexcept { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The blanks and line breaks between tokens.
bool IsBlank(UChar c) noexcept { return (c >= 1 && c <= 0x20) || c == 0x7f || c == 0xa0 || c == 0xfeff; }

bool IsSurrogate(UChar c) noexcept { return c >= 0xd800 && c <= 0xdfff; }

// Whether the word of `length` units at `word` is `lower` in any letter case.
bool IsWord(const UChar* word, u32 length, std::string_view lower) noexcept {
    if (length != lower.size()) return false;
    // Setting bit 0x20 turns `A` (0x41) into `a` (0x61). Digits stay as they are, and `_` and `@`
    // do not become letters, so no other word unit passes for one.
    for (u32 i = 0; i < length; ++i)
        if (char16_t(word[i] | 0x20) != char16_t(lower[i])) return false;
    return true;
}

// The value of digits of a whole number, or nothing above the signed 64-bit range.
std::optional<i64> ReadWhole(const UChar* digits, u32 count) noexcept {
    u64 value = 0;
    constexpr u64 kLargest = u64(std::numeric_limits<i64>::max());
    for (u32 i = 0; i < count; ++i) {
        const u64 digit = u64(digits[i] - '0');
        // Tested before multiplying, so the sum cannot overflow. After 922337203685477580 a digit
        // 7 still fits and gives the largest i64, while a digit 8 is refused.
        if (value > (kLargest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return i64(value);
}

// The value of a number with a point or an exponent, read as the literal reads it; nothing
// where that reading does not take the whole text or leaves the double's range.
std::optional<double> ReadReal(const UChar* units, u32 count) noexcept {
    char text[64];
    // A number of 64 units or more is not converted; its literal stays kOther and is never marked.
    if (count >= sizeof text) return std::nullopt;
    for (u32 i = 0; i < count; ++i) text[i] = char(units[i]);
    double value = 0;
    const std::from_chars_result read = std::from_chars(text, text + count, value);
    if (read.ec != std::errc() || read.ptr != text + count) return std::nullopt;
    return value;
}

}  // namespace

bool TextShape::Read(const String& text) {
    const UChar* units = text.c_str();
    const u32 length = u32(text.length());
    if (!Cut(units, length)) return false;
    if (mTokens.empty() || mTokens.front().type != EToken::kSelect) return false;
    // The last token is left out of the check: a closing semicolon passes, but one with another
    // token after it means a second statement and refuses the text.
    for (size_t i = 0; i + 1 < mTokens.size(); ++i)
        if (mTokens[i].type == EToken::kSemicolon) return false;
    if (MarkCompared() == 0) return false;
    u64 hash = kHashStart;
    u32 from = 0;
    for (const ShapeLiteral& literal : mLiterals) {
        hash = MixUnits(hash, units + from, literal.start - from);
        // Units are 16 bits wide, so a value from 0x10000 up cannot be confused with a unit of the
        // text. The literal's own units stay out: `a = 5` and `a = 77` hash alike.
        hash = Mix(hash, 0x10000u + u32(literal.kind));
        // The width of a text does count, as it does in Matches: `'ab'` and `'xyz'` belong to
        // different shapes.
        if (literal.kind == ELiteralKind::kText) hash = Mix(hash, literal.end - literal.start);
        from = literal.end;
    }
    mHash = MixUnits(hash, units + from, length - from);
    return true;
}

bool TextShape::Cut(const UChar* text, u32 length) {
    mTokens.clear();
    mLiterals.clear();
    // Past the end this yields 0, so looking ahead needs no bounds check. That is also why a zero
    // unit inside the text is refused below: it would look like the end.
    const auto at = [&](u32 i) -> UChar { return i < length ? text[i] : UChar(0); };
    const auto token = [&](EToken type) { mTokens.push_back({type, 0}); };
    const auto literal = [&](u32 start, u32 end, ELiteralKind kind) -> ShapeLiteral& {
        // The index is taken before the literal is added, so it names the one that emplace_back
        // makes next.
        mTokens.push_back({EToken::kLiteral, u32(mLiterals.size())});
        ShapeLiteral& made = mLiterals.emplace_back();
        made.start = start;
        made.end = end;
        made.kind = kind;
        return made;
    };
    u32 i = 0;
    while (i < length) {
        // Only a query has a shape: the rest of another text is not read.
        if (mTokens.size() == 1 && mTokens.front().type != EToken::kSelect) return false;
        const UChar c = text[i];
        const UChar next = at(i + 1);
        if (c == 0) return false;
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if ((c == '-' && next == '-') || (c == '/' && next == '/')) {
            // The line break itself is left for the blank branch. Comments give no tokens, but
            // their units still count in the hash and in Matches.
            while (i < length && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == 0) return false;
                ++i;
            }
            continue;
        }
        if (c == '/' && next == '*') {
            u32 j = i + 2;
            while (j < length && !(text[j] == '*' && at(j + 1) == '/')) {
                if (text[j] == 0) return false;
                ++j;
            }
            if (j >= length) return false;
            i = j + 2;
            continue;
        }
        if (c == '\'') {
            // Only a text without escapes and doubled apostrophes holds its value as written.
            bool plain = true;
            u32 j = i + 1;
            for (;;) {
                if (j >= length || text[j] == 0) return false;
                const UChar unit = text[j];
                if (unit == '\'') {
                    if (at(j + 1) != '\'') break;
                    plain = false;
                    j += 2;
                } else if (unit == '\\') {
                    plain = false;
                    if (j + 1 >= length || text[j + 1] == 0) return false;
                    j += 2;
                } else {
                    // A text holding a surrogate unit is classed with the escaped ones, so it
                    // stays in the marker text as written.
                    if (IsSurrogate(unit)) plain = false;
                    ++j;
                }
            }
            literal(i, j + 1, plain ? ELiteralKind::kText : ELiteralKind::kOther);
            i = j + 1;
            continue;
        }
        if (c == '"' || c == '`' || c == '[') {
            const UChar close = c == '[' ? UChar(']') : c;
            u32 j = i + 1;
            for (;;) {
                if (j >= length || text[j] == 0) return false;
                if (text[j] == close) {
                    // A doubled quote continues a name, so `"a""b"` is one token; a bracketed name
                    // ends at its first `]`.
                    if (close == ']' || at(j + 1) != close) break;
                    j += 2;
                } else {
                    ++j;
                }
            }
            token(EToken::kName);
            i = j + 1;
            continue;
        }
        if (IsWordStart(c)) {
            u32 j = i + 1;
            while (j < length && IsWordUnit(text[j])) ++j;
            const UChar* word = text + i;
            const u32 count = j - i;
            // Words not listed below stay kWord, which passes for a name in IsNameBefore and does
            // not end an operand. So the 5 in `when a = 5 then` is left unmarked.
            EToken type = EToken::kWord;
            if (IsWord(word, count, "and"))
                type = EToken::kAnd;
            else if (IsWord(word, count, "or"))
                type = EToken::kOr;
            else if (IsWord(word, count, "not"))
                type = EToken::kNot;
            else if (IsWord(word, count, "between"))
                type = EToken::kBetween;
            else if (IsWord(word, count, "in"))
                type = EToken::kIn;
            else if (IsWord(word, count, "select"))
                type = EToken::kSelect;
            else if (IsWord(word, count, "order") || IsWord(word, count, "group") || IsWord(word, count, "having") ||
                     IsWord(word, count, "limit") || IsWord(word, count, "offset") || IsWord(word, count, "union") ||
                     IsWord(word, count, "except") || IsWord(word, count, "intersect"))
                type = EToken::kClauseWord;
            token(type);
            i = j;
            continue;
        }
        if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            // digits, digits "." digits, "." digits, each with an exponent "e" [sign digits].
            u32 j = i;
            while (j < length && IsDigit(text[j])) ++j;
            bool real = false;
            bool whole = true;  // false for an exponent without digits
            if (at(j) == '.') {
                real = true;
                ++j;
                while (j < length && IsDigit(text[j])) ++j;
            }
            if (at(j) == 'e' || at(j) == 'E') {
                real = true;
                u32 k = j + 1;
                if (at(k) == '+' || at(k) == '-') ++k;
                // Without digits after it the `e` alone joins the number: `1e+` gives the literal
                // `1e`, kept as kOther, and then a `+`.
                if (IsDigit(at(k))) {
                    while (k < length && IsDigit(text[k])) ++k;
                    j = k;
                } else {
                    whole = false;
                    ++j;
                }
            }
            ShapeLiteral& made = literal(i, j, ELiteralKind::kOther);
            if (!real) {
                // 2147483647 becomes kInteger32 and 2147483648 kInteger64; a number above the i64
                // range stays kOther. A minus sign is a token of its own, so the value is never
                // negative.
                if (const std::optional<i64> value = ReadWhole(text + i, j - i)) {
                    made.integer = *value;
                    made.kind =
                        *value <= std::numeric_limits<i32>::max() ? ELiteralKind::kInteger32 : ELiteralKind::kInteger64;
                }
            } else if (whole) {
                if (const std::optional<double> value = ReadReal(text + i, j - i)) {
                    made.real = *value;
                    made.kind = ELiteralKind::kReal;
                }
            }
            i = j;
            continue;
        }
        static constexpr struct {
            UChar unit;
            EToken type;
        } kMarks[] = {
            {u'(', EToken::kOpen}, {u')', EToken::kClose}, {u',', EToken::kComma}, {u';', EToken::kSemicolon}};
        u32 width = 1;
        EToken type = EToken::kOther;
        for (const auto& mark : kMarks)
            if (c == mark.unit) type = mark.type;
        // The four marks already have their type and are sent to case 0; a real zero unit cannot
        // get here, as it was refused above.
        switch (type == EToken::kOther ? c : UChar(0)) {
            case 0:  // one of the marks
                break;
            case '=':
                // "=*" marks an outer join.
                if (next == '*')
                    width = 2;
                else
                    type = EToken::kCompare;
                break;
            case '<':
            case '>':
                // "<<" and ">>" shift; "<", "<=", "<>", ">" and ">=" compare.
                if (next == c)
                    width = 2;
                else {
                    type = EToken::kCompare;
                    if (next == '=' || (c == '<' && next == '>')) width = 2;
                }
                break;
            case '!':
                if (next != '=') return false;
                type = EToken::kCompare;
                width = 2;
                break;
            case '*':
                if (next == '=')
                    width = at(i + 2) == '*' ? 3 : 2;
                else if (next == '*')
                    width = 2;
                break;
            case '|':
                if (next != '|') return false;
                width = 2;
                break;
            case '-':
                if (next == '>') width = 2;
                break;
            case '.':
            case '{':
            case '}':
            case '+':
            case '/':
            case '%':
                break;
            default:
                // Markers, ":=" and whatever the scanner refuses take the ordinary road.
                return false;
        }
        token(type);
        i += width;
    }
    return true;
}

// Tells whether a literal before `position` is the whole operand. In `a = 5 + b` the `+` says no,
// and so does a comma; the end of the text says yes.
bool TextShape::EndsOperand(u32 position) const {
    if (position >= mTokens.size()) return true;
    switch (mTokens[position].type) {
        case EToken::kClose:
        case EToken::kSemicolon:
        case EToken::kAnd:
        case EToken::kOr:
        case EToken::kClauseWord:
            return true;
        default:
            return false;
    }
}

// Looks at the one token before `position`: `t.a = 5` passes through `a`, while `f(a) = 5` fails
// on the parenthesis.
bool TextShape::IsNameBefore(u32 position) const {
    if (position == 0) return false;
    const EToken type = mTokens[position - 1].type;
    return type == EToken::kWord || type == EToken::kName;
}

u32 TextShape::MarkCompared() {
    u32 count = 0;
    const auto mark = [&](u32 position) {
        ShapeLiteral& literal = mLiterals[mTokens[position].literal];
        // A literal without a value read from it stays as written even among marked ones: `a in
        // (1, 'it''s', 3)` gets markers for 1 and 3.
        if (literal.kind == ELiteralKind::kOther) return;
        literal.compared = true;
        ++count;
    };
    const auto type = [&](u32 position) {
        // Past the end every position reads as a semicolon, so the patterns below may look ahead
        // freely.
        return position < mTokens.size() ? mTokens[position].type : EToken::kSemicolon;
    };
    // The name tested by the BETWEEN or IN at `position`, NOT between them allowed.
    const auto tested = [&](u32 position) {
        return IsNameBefore(position) ||
               (position >= 1 && type(position - 1) == EToken::kNot && IsNameBefore(position - 1));
    };
    const u32 tokens = u32(mTokens.size());
    // The shortest pattern has a name and an operator before its literal. Starting at 2 also keeps
    // `p - 2` from wrapping.
    for (u32 p = 2; p < tokens; ++p) {
        if (type(p) != EToken::kLiteral) continue;
        const EToken before = type(p - 1);
        if (before == EToken::kCompare && IsNameBefore(p - 1) && EndsOperand(p + 1)) {
            mark(p);
        } else if (before == EToken::kBetween && tested(p - 1) && type(p + 1) == EToken::kAnd &&
                   type(p + 2) == EToken::kLiteral && EndsOperand(p + 3)) {
            // Both bounds are marked or neither: `a between 1 and 9` gives two markers, `a between
            // 1 and b` none. The jump then passes over the upper bound, already dealt with.
            mark(p);
            mark(p + 2);
            p += 2;
        } else if (before == EToken::kOpen && type(p - 2) == EToken::kIn && tested(p - 2)) {
            // Steps from literal to literal over the commas. For `in (1, 2, b)` it stops at 2,
            // finds a comma where the parenthesis should close, and the whole list stays unmarked.
            u32 last = p;
            while (type(last + 1) == EToken::kComma && type(last + 2) == EToken::kLiteral) last += 2;
            if (type(last + 1) != EToken::kClose || !EndsOperand(last + 2)) continue;
            for (u32 item = p; item <= last; item += 2) mark(item);
            p = last;
        }
    }
    return count;
}

String TextShape::MarkerText(const String& text) const {
    const UChar* units = text.c_str();
    std::u16string written;
    written.reserve(size_t(text.length()));
    u32 from = 0;
    for (const ShapeLiteral& literal : mLiterals) {
        // `from` does not move here, so an unmarked literal is copied with the units around it. `a
        // = 5 and b = 'x'` becomes `a = ? and b = ?`.
        if (!literal.compared) continue;
        written.append(units + from, units + literal.start);
        written.push_back(u'?');
        from = literal.end;
    }
    written.append(units + from, units + text.length());
    return String(written.data(), i32(written.size()));
}

smart_ptr<BoundValues> TextShape::MakeValues(const String& text) const {
    smart_ptr<BoundValues> values(new BoundValues);
    for (const ShapeLiteral& literal : mLiterals) {
        if (!literal.compared) continue;
        smart_ptr<I_ENode> made;
        switch (literal.kind) {
            case ELiteralKind::kInteger32:
            case ELiteralKind::kInteger64:
                made = make_counted<ENode_Int>(literal.integer);
                break;
            case ELiteralKind::kReal:
                made = make_counted<ENode_Double>(literal.real);
                break;
            case ELiteralKind::kText:
                // The offsets include both apostrophes: `'abc'` spans 5 units, of which 3 are the
                // value.
                made = make_counted<ENode_Str>(text.c_str() + literal.start + 1, i32(literal.end - literal.start - 2));
                break;
            case ELiteralKind::kOther:
                break;
        }
        // `made` is set by now, because MarkCompared never marks a literal of kind kOther.
        values->AddItem(made->MakeValue());
    }
    return values;
}

// Overwrites the values in place, so `values` must come from MakeValues for a text of the same
// shape: one value for each marked literal, in the same order and of the same kind.
void TextShape::RefillValues(const String& text, BoundValues& values) const {
    u32 position = 0;
    for (const ShapeLiteral& literal : mLiterals) {
        if (!literal.compared) continue;
        I_Value& value = *values.get_Item(++position);
        switch (literal.kind) {
            case ELiteralKind::kInteger32:
            case ELiteralKind::kInteger64:
                value.put_LLong(literal.integer);
                break;
            case ELiteralKind::kReal:
                value.put_Double(literal.real);
                break;
            case ELiteralKind::kText:
                // Takes a begin and an end pointer, unlike the length above; the end is the
                // closing apostrophe, one past the last unit of the value.
                value.put_String(text.c_str() + literal.start + 1, text.c_str() + literal.end - 1);
                break;
            case ELiteralKind::kOther:
                break;
        }
    }
}

bool ShapeOfPlan::Matches(const String& other, const TextShape& shape) const {
    const std::vector<ShapeLiteral>& theirs = shape.get_Literals();
    // Equal counts are also what allows one index for both lists below.
    if (shape.get_Hash() != hash || theirs.size() != literals.size()) return false;
    const UChar* mine = text.c_str();
    const UChar* units = other.c_str();
    const auto same = [](const UChar* a, const UChar* b, u32 count) {
        return std::memcmp(a, b, size_t(count) * sizeof(UChar)) == 0;
    };
    u32 mineFrom = 0;
    u32 theirFrom = 0;
    for (size_t i = 0; i < literals.size(); ++i) {
        const ShapeLiteral& a = literals[i];
        const ShapeLiteral& b = theirs[i];
        // Distances are compared and not offsets, since a longer number shifts what follows. In `a
        // = 5 and b = 7` and `a = 123 and b = 7` the second literals start at 14 and 16, but both
        // gaps are 9.
        const u32 gap = a.start - mineFrom;
        if (gap != b.start - theirFrom || !same(mine + mineFrom, units + theirFrom, gap)) return false;
        if (a.kind != b.kind || a.compared != b.compared) return false;
        const u32 width = a.end - a.start;
        if (a.compared) {
            // Marked numbers may differ in value and in width; marked texts must be equally long.
            // Unmarked literals must agree unit for unit, because the plan has them built in.
            if (a.kind == ELiteralKind::kText && width != b.end - b.start) return false;
        } else if (width != b.end - b.start || !same(mine + a.start, units + b.start, width)) {
            return false;
        }
        mineFrom = a.end;
        theirFrom = b.end;
    }
    const u32 rest = u32(text.length()) - mineFrom;
    // The lengths are compared first, so the byte comparison does not run past the shorter text.
    return rest == u32(other.length()) - theirFrom && same(mine + mineFrom, units + theirFrom, rest);
}

}  // namespace kor::ksql
