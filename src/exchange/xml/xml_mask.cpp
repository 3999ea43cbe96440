/*
 * Scans document text piece by piece as content, CDATA section or comment, and copies it on in
 * runs that break only where a pair replaces a unit or a whole reference. The mode and an
 * undecided tail stay in the object between calls, so one object must get the pieces of one
 * document in order, the final one with last set. The way back is static: all it carries from
 * chunk to chunk is the caller's pending flag.
 */
#include "exchange/xml/xml_mask.h"

namespace kor {

namespace {

// Unmasked tells the kinds apart by value alone, so the ranges must stay disjoint: controls take
// U+0100 to U+011F, the three single payloads follow, and surrogates take U+4000 to U+47FF.
constexpr char16_t kControlPayload = 0x0100;
constexpr char16_t kNonCharacterFFFEPayload = 0x0120;
constexpr char16_t kNonCharacterFFFFPayload = 0x0121;
constexpr char16_t kMarkPayload = 0x0122;
constexpr char16_t kSurrogatePayload = 0x4000;

constexpr bool IsHigh(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLow(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

// A code point that the parser takes neither raw nor as a reference.
constexpr bool IsRefused(u32 c) noexcept {
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF ||
           (c >= 0xD800 && c <= 0xDFFF);
}

int DigitOf(char16_t u, bool hex) noexcept {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (!hex) return -1;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// A character reference ("&#x1F;", "&#31;") at the start of `s`: its length with its value, 0
// when `s` starts with none, -1 when `s` ends inside what may still become one.
int ReferenceAt(std::u16string_view s, u32& value) noexcept {
    // Also bounds the tail held back: an unfinished reference is waited for only while it is
    // shorter than this, so at most 11 units.
    constexpr size_t kLongest = 12;  // "&#x10FFFF;" and "&#1114111;" with room to spare
    if (s.size() < 2) return -1;
    if (s[1] != u'#') return 0;
    size_t j = 2;
    if (j == s.size()) return -1;
    const bool hex = s[j] == u'x';
    if (hex) ++j;
    const size_t digits = j;
    value = 0;
    for (; j < s.size() && j < kLongest; ++j) {
        const int digit = DigitOf(s[j], hex);
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<u32>(digit);
        // Tested after each digit, which keeps the next multiplication within 32 bits however many
        // digits follow.
        if (value > 0x10FFFF) return 0;
    }
    if (j == s.size()) return j < kLongest ? -1 : 0;
    // "&#;" has no digits and is no reference. In "&#31;" j stops at 4 on the semicolon, so the
    // length is 5.
    if (j == digits || s[j] != u';') return 0;
    return static_cast<int>(j + 1);
}

// Whether `s` starts with `pattern` (1), may still become it (-1) or does not (0).
int PatternAt(std::u16string_view s, std::u16string_view pattern) noexcept {
    if (s.starts_with(pattern)) return 1;
    // "<![C" may still become "<![CDATA[" and gives -1, while "<b" gives 0.
    return s.size() < pattern.size() && pattern.starts_with(s) ? -1 : 0;
}

constexpr char16_t Unmasked(char16_t payload) noexcept {
    if (payload >= kControlPayload && payload < kControlPayload + 0x20) return payload - kControlPayload;
    if (payload == kNonCharacterFFFEPayload) return 0xFFFE;
    if (payload == kNonCharacterFFFFPayload) return 0xFFFF;
    if (payload == kMarkPayload) return XmlMask::kMark;
    if (payload >= kSurrogatePayload && payload < kSurrogatePayload + 0x800)
        return static_cast<char16_t>(0xD800 + (payload - kSurrogatePayload));
    return payload;  // never written by the mask
}

}  // namespace

// The unit must be a refused one or the mark: the last branch takes whatever remains for a
// surrogate, so 0xD83D gets the payload 0x403D.
void XmlMask::Put(char16_t unit, std::u16string& out) {
    out.push_back(kMark);
    if (unit < 0x20)
        out.push_back(static_cast<char16_t>(kControlPayload + unit));
    else if (unit == 0xFFFE)
        out.push_back(kNonCharacterFFFEPayload);
    else if (unit == 0xFFFF)
        out.push_back(kNonCharacterFFFFPayload);
    else if (unit == kMark)
        out.push_back(kMarkPayload);
    else
        out.push_back(static_cast<char16_t>(kSurrogatePayload + (unit - 0xD800)));
}

void XmlMask::Mask(std::u16string_view text, bool last, std::u16string& out) {
    std::u16string_view s = text;
    // The held tail goes in front of the new text, so a construct cut between two calls is seen
    // whole. From here s may view mWork, which must not change until the return.
    if (!mHeld.empty()) {
        mWork.assign(mHeld);
        mWork.append(text);
        mHeld.clear();
        s = mWork;
    }
    size_t run = 0;  // the first unit not yet copied to `out`
    size_t i = 0;
    auto mask = [&](char16_t unit, size_t length) {
        out.append(s.data() + run, i - run);
        Put(unit, out);
        i += length;
        run = i;
    };
    auto hold = [&] {
        out.append(s.data() + run, i - run);
        mHeld.assign(s.substr(i));
    };
    while (i < s.size()) {
        const char16_t u = s[i];
        // Most units are ordinary text; only these few need a look.
        if (u >= 0x20 && u < 0xD800 && u != u'&' && u != u'<' && u != u']' && u != u'-') {
            ++i;
            continue;
        }
        if (u == u'&' && mMode == Mode::kContent) {
            u32 value = 0;
            const int length = ReferenceAt(s.substr(i), value);
            // At the end of the document nothing can complete the reference, so it goes out as it
            // stands.
            if (length < 0 && !last) return hold();
            if (length > 0 && IsRefused(value)) {
                mask(static_cast<char16_t>(value), static_cast<size_t>(length));
                continue;
            }
        } else if (u == u'<' && mMode == Mode::kContent) {
            const std::u16string_view rest = s.substr(i);
            const int cdata = PatternAt(rest, u"<![CDATA[");
            const int comment = PatternAt(rest, u"<!--");
            if (cdata > 0 || comment > 0) {
                mMode = cdata > 0 ? Mode::kCData : Mode::kComment;
                // Steps over the whole opening; otherwise the hyphens of "<!--" in "<!-->" would
                // be read as the start of the closing "-->".
                i += cdata > 0 ? 9 : 4;
                continue;
            }
            if ((cdata < 0 || comment < 0) && !last) return hold();
        } else if ((u == u']' && mMode == Mode::kCData) || (u == u'-' && mMode == Mode::kComment)) {
            // Tried at each bracket or hyphen in turn: in "]]]>" the first bracket gives 0 and is
            // passed, and the match comes at the second.
            const int end = PatternAt(s.substr(i), mMode == Mode::kCData ? u"]]>" : u"-->");
            if (end > 0) {
                mMode = Mode::kContent;
                i += 3;
                continue;
            }
            if (end < 0 && !last) return hold();
        } else if (IsHigh(u)) {
            // The low half may open the next piece. With last set there is none, and the unit is
            // masked as a lone surrogate below.
            if (i + 1 == s.size() && !last) return hold();
            if (i + 1 < s.size() && IsLow(s[i + 1])) {
                i += 2;
                continue;
            }
            mask(u, 1);
            continue;
        } else if (IsRefused(u) || u == kMark) {
            mask(u, 1);
            continue;
        }
        ++i;
    }
    out.append(s.data() + run, s.size() - run);
}

void XmlMask::Restore(std::u16string_view text, std::u16string& out, bool& pending) {
    size_t i = 0;
    // The mark ended the previous chunk, so the first unit here is its payload. An empty chunk
    // leaves the flag set for the one after.
    if (pending && !text.empty()) {
        out.push_back(Unmasked(text[0]));
        pending = false;
        i = 1;
    }
    while (i < text.size()) {
        const size_t mark = text.find(kMark, i);
        if (mark == std::u16string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, mark - i));
        if (mark + 1 == text.size()) {
            pending = true;
            return;
        }
        out.push_back(Unmasked(text[mark + 1]));
        i = mark + 2;
    }
}

}  // namespace kor
