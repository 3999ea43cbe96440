// The masking of what the parser refuses: the result never depends on where the reader's pieces
// end, and only characters the parser would refuse are touched.

#include "exchange/xml/xml_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace kor {
namespace {

constexpr char16_t M = XmlMask::kMark;

// Masks a text given as a single last piece, the measure for the cut-up runs below.
std::u16string MaskWhole(std::u16string_view text) {
    XmlMask mask;
    std::u16string out;
    mask.Mask(text, true, out);
    return out;
}

TEST(XmlMask, MasksOnlyWhatTheParserRefusesAndOnlyOutsideCDataAndComments) {
    const std::u16string text =
        u"<a v=\"&#x01;&#31;&#x9;&#xA;&#xFFFF;&#x41;&amp;\">\x02\t\uFFFE\xD800x\xDC00"
        u"\xD83D\xDE00\uFDD0</a><![CDATA[&#x01;\x03]]>&#x02;<!-- &#x01; -->&#x1F600;&#xD800;&#";
    // A refused character becomes the mark plus a shifted unit: a control gains 0x100, so 0x1F
    // gives 0x11F, and a lone surrogate loses 0x9800, so 0xD800 gives 0x4000. A reference is
    // replaced whole, except in CDATA and comments, where it is plain text. The unfinished &# at
    // the end comes out unchanged.
    const std::u16string expected = std::u16string(u"<a v=\"") + M + u'\x101' + M + u'\x11F' + u"&#x9;&#xA;" + M +
                                    u'\x121' + u"&#x41;&amp;\">" + M + u'\x102' + u"\t" + M + u'\x120' + M + u'\x4000' +
                                    u"x" + M + u'\x4400' + u"\xD83D\xDE00" + M + u'\x122' + u"</a><![CDATA[&#x01;" + M +
                                    u'\x103' + u"]]>" + M + u'\x102' + u"<!-- &#x01; -->&#x1F600;" + M + u'\x4000' +
                                    u"&#";
    EXPECT_EQ(MaskWhole(text), expected);
}

TEST(XmlMask, TheResultNeverDependsOnWherePiecesEnd) {
    const std::u16string text = u"x&#x01;y<![CDATA[&#x02;\uFFFF]]]]>z\xD83D\xDE00w<!-- &#x03; --->&#x1F;&#1;\xDBFF";
    const std::u16string whole = MaskWhole(text);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        // Starting at `cut` lets the middle piece be empty. The cuts also fall inside references,
        // the CDATA and comment ends and the surrogate pair. The lone 0xDBFF at the very end can
        // be judged only once the last piece is flagged.
        for (size_t second = cut; second <= text.size(); ++second) {
            XmlMask mask;
            std::u16string out;
            mask.Mask(std::u16string_view(text).substr(0, cut), false, out);
            mask.Mask(std::u16string_view(text).substr(cut, second - cut), false, out);
            mask.Mask(std::u16string_view(text).substr(second), true, out);
            ASSERT_EQ(out, whole) << "cut at " << cut << " and " << second;
        }
    }
}

TEST(XmlMask, RestoringGivesBackEveryMaskedUnitAcrossChunks) {
    const std::u16string raw = u"a\x01\x1F\uFFFE\uFFFF\uFDD0\xD800\xDFFFz";
    const std::u16string masked = MaskWhole(raw);
    for (size_t cut = 0; cut <= masked.size(); ++cut) {
        std::u16string out;
        // Carries a mark that ends one chunk over to the next, which starts with its unit. It has
        // to be false after the last chunk, when no mark may be waiting.
        bool pending = false;
        XmlMask::Restore(std::u16string_view(masked).substr(0, cut), out, pending);
        XmlMask::Restore(std::u16string_view(masked).substr(cut), out, pending);
        EXPECT_EQ(out, raw) << "cut at " << cut;
        EXPECT_FALSE(pending);
    }
}

}  // namespace
}  // namespace kor
