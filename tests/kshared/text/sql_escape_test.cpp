/*
 * Checks EscapeStringU by comparing its output with literals and by reading that output back with
 * ReadQuotedBody, a small model of the SQL scanner. The escaped text must give the original again,
 * so an error in either direction shows. The flag decides whether control characters stay as they
 * are or become backslash letters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "kshared/text/sql_escape.h"

namespace kor {
namespace {

using namespace std::literals;

// How the SQL scanner reads the body of a single-quoted literal: a doubled apostrophe is one,
// a backslash takes up to three octal digits as one unit's value, or else the next unit,
// where b f n r t are control characters.
std::u16string ReadQuotedBody(std::u16string_view body) {
    std::u16string text;
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (c == u'\'') {
            // This only reports the fault; the loop goes on as if the apostrophe had been doubled.
            EXPECT_TRUE(i + 1 < body.size() && body[i + 1] == u'\'') << "a lone apostrophe ends the literal";
            text += u'\'';
            ++i;
        } else if (c == u'\\' && i + 1 < body.size()) {
            const char16_t next = body[++i];
            if (next >= u'0' && next <= u'7') {
                unsigned value = 0;
                size_t digits = 0;
                for (; digits < 3 && i < body.size() && body[i] >= u'0' && body[i] <= u'7'; ++digits, ++i)
                    value = value * 8 + (body[i] - u'0');
                // The digit loop has already moved past the last digit, so one step back lets the
                // outer loop's own step land on the next unit. For \101 the value is 1 * 64 + 0 *
                // 8 + 1 = 65, the letter A.
                --i;
                text += static_cast<char16_t>(value % 256);
            } else {
                switch (next) {
                    case u'b':
                        text += u'\b';
                        break;
                    case u'f':
                        text += u'\f';
                        break;
                    case u'n':
                        text += u'\n';
                        break;
                    case u'r':
                        text += u'\r';
                        break;
                    case u't':
                        text += u'\t';
                        break;
                    default:
                        text += next;
                }
            }
        } else {
            // A backslash that is the last unit has nothing to escape and also ends up here, as
            // itself.
            text += c;
        }
    }
    return text;
}

// Text from EscapeStringU is released with FreeStringU; the unique_ptr sees to that at the end of
// each scope.
struct Freed {
    void operator()(UChar* text) const noexcept { FreeStringU(text); }
};
using Escaped = std::unique_ptr<UChar, Freed>;

TEST(EscapeStringU, DoublesApostrophesAndBackslashesOnly) {
    struct Case {
        std::u16string_view text;
        std::u16string_view escaped;
    };
    const Case cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"it's", u"it''s"},
        {u"''", u"''''"},
        {u"C:\\dir\\", u"C:\\\\dir\\\\"},
        {u"\\101 is not A", u"\\\\101 is not A"},
        {u"\\'", u"\\\\''"},
        {u"two\nlines\tand a tab", u"two\nlines\tand a tab"},
        {u"\"quoted\" \u00E4\U0001F600", u"\"quoted\" \u00E4\U0001F600"},
    };
    for (const Case& c : cases) {
        // No length is passed below, so the text needs a terminator, which a view does not
        // promise.
        const std::u16string text(c.text);
        const Escaped escaped(EscapeStringU(text.c_str(), false));
        EXPECT_EQ(std::u16string_view(escaped.get()), c.escaped);
        EXPECT_EQ(ReadQuotedBody(escaped.get()), c.text);
    }
}

TEST(EscapeStringU, WithControlsKeepsTheLiteralOnOneLine) {
    // The text holds a real newline and also a backslash followed by n. They become \n and \\n,
    // which the reader can tell apart.
    const std::u16string_view text = u"a\nb\r\tc\bd\fe\\n'";
    const Escaped escaped(EscapeStringU(text.data(), true, static_cast<i32>(text.size())));
    EXPECT_EQ(std::u16string_view(escaped.get()), u"a\\nb\\r\\tc\\bd\\fe\\\\n''");
    EXPECT_EQ(ReadQuotedBody(escaped.get()), text);
}

TEST(EscapeStringU, TakesAGivenLengthAndANullText) {
    // The sv suffix keeps the zero and what follows it in the view. Length 3 stops after the
    // apostrophe, and a null text gives an empty string, not a null pointer.
    const std::u16string_view text = u"ab'\0c'"sv;
    const Escaped escaped(EscapeStringU(text.data(), false, 3));
    EXPECT_EQ(std::u16string_view(escaped.get()), u"ab''");
    const Escaped none(EscapeStringU(nullptr, false));
    EXPECT_EQ(std::u16string_view(none.get()), u"");
}

}  // namespace
}  // namespace kor
