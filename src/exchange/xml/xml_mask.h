#pragma once

#include <string>
#include <string_view>

#include "kshared/base/types.h"

namespace kor {

// The parser reads version 1.1 documents by the character rules of 1.0, so it refuses what a
// dump may hold: the controls other than TAB, LF and CR (raw or as character references),
// U+FFFE and U+FFFF, and lone surrogates. `XmlMask` turns each of them into two characters the
// parser takes, the mark U+FDD0 and a payload, before the text reaches the parser; the
// callbacks turn the pairs back. A mark in the document is masked as well, so the round trip
// is lossless for every text.
//
// Payloads: U+0100 + unit for the controls, U+0120 for U+FFFE, U+0121 for U+FFFF, U+0122 for
// the mark itself, U+4000 + (unit - U+D800) for a lone surrogate. None of them is markup or
// white space, so neither tags nor attribute normalisation see them.
//
// Inside CDATA sections and comments a character reference is plain text and stays; raw
// refused characters are masked everywhere.
class XmlMask {
public:
    static constexpr char16_t kMark = 0xFDD0;

    // Appends the masked form of `text` to `out`. What may begin a reference, a section
    // boundary or a surrogate pair at the end is kept for the next call, unless `last`.
    void Mask(std::u16string_view text, bool last, std::u16string& out);

    // Whether `text` holds a masked pair, or a mark whose payload follows in the next chunk.
    static bool HasMark(std::u16string_view text) noexcept { return text.find(kMark) != std::u16string_view::npos; }
    // Appends `text` to `out` with every pair turned back; `pending` carries a mark that ends
    // one chunk of text to the start of the next.
    static void Restore(std::u16string_view text, std::u16string& out, bool& pending);

private:
    enum class Mode : u8 { kContent, kCData, kComment };

    static void Put(char16_t unit, std::u16string& out);

    Mode mMode = Mode::kContent;
    std::u16string mHeld;  // the tail held back from the last call
    std::u16string mWork;
};

}  // namespace kor
