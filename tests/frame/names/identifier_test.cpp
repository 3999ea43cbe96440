#include "frame/identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace kor {
namespace {

TEST(Identifier, AcceptsALetterOrUnderscoreFirstAndAtMost128Units) {
    const std::u16string longest(128, u'a');
    const std::u16string tooLong(129, u'a');
    const struct {
        std::u16string name;
        bool valid;
    } cases[] = {
        {longest, true},        {tooLong, false}, {u"_a", true}, {u"_", true},
        {u"1a", false},         {u"a b", true},  // only the first character is tested
        {u"a-1$", true},        {u" a", false},   {u"", false},  {u"\u00E9t\u00E9", true},  // a letter outside ASCII
        {u"\U00010400x", true},  // a letter outside the first plane
        {u"\u0661abc", false},   // a digit outside ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidIdentifier(c.name.c_str()), c.valid) << c.name.size() << " units";
    EXPECT_FALSE(IsValidIdentifier(static_cast<const UChar*>(nullptr)));
}

}  // namespace
}  // namespace kor
