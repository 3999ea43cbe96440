/*
 * Escapes UTF-16 text in one pass: KindOf sorts each unit, and the units that stay are appended in
 * whole runs between the escaped ones. `text` must not view the storage of `out`, which an append
 * may move.
 */
#include "kshared/text/xml_escape.h"

namespace kor {

namespace {

// 0 a unit that stays, 1 a reference by number, 2 to 4 "&amp;", "&lt;", "&gt;".
enum Kind : unsigned char { kKeep, kNumber, kAmp, kLess, kGreater };

constexpr Kind KindOf(char16_t u, bool quote) noexcept {
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return kNumber;
    if (u == u'&') return kAmp;
    if (u == u'<') return kLess;
    if (u == u'>') return kGreater;
    if (u == u'"' && quote) return kNumber;
    return kKeep;
}

}  // namespace

void AppendXmlEncoded(std::u16string& out, std::u16string_view text, bool quote) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    size_t run = 0;  // start of the units not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        const Kind kind = KindOf(u, quote);
        if (kind == kKeep) continue;
        // For "a<b" this appends "a", the switch "&lt;", and the append after the loop "b".
        // Between two adjacent escaped units the run is empty.
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (kind) {
            case kNumber: {
                // Two digits suffice because kNumber is given to no unit above 0x9F.
                const char16_t reference[] = {u'&', u'#', u'x', kHex[(u >> 4) & 0xF], kHex[u & 0xF], u';'};
                out.append(reference, 6);
                break;
            }
            case kAmp:
                out.append(u"&amp;");
                break;
            case kLess:
                out.append(u"&lt;");
                break;
            default:
                out.append(u"&gt;");
                break;
        }
    }
    out.append(text.data() + run, text.size() - run);
}

}  // namespace kor
