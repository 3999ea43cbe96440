#pragma once

#include <unicode/uregex.h>

#include "kshared/base/string.h"

namespace kor {

// Holds one compiled regular expression, or none; closes it when it dies.
class RegexMatcher {
public:
    RegexMatcher() noexcept = default;
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    URegularExpression* get_Handle() const noexcept { return mHandle; }

private:
    friend bool RegEx_Open(RegexMatcher& matcher, const String& pattern, u32 flags);
    friend bool RegEx_Match(RegexMatcher& matcher, const String& subject);
    friend void RegEx_Close(RegexMatcher& matcher) noexcept;

    URegularExpression* mHandle = nullptr;
};

// Compiles `pattern` with ICU's regular-expression `flags` in place of what `matcher` held.
// False when the pattern does not compile; the matcher is then empty.
bool RegEx_Open(RegexMatcher& matcher, const String& pattern, u32 flags);
// Compiles `pattern` without flags in place of what `matcher` held. A pattern that does not
// compile is refused with `xFeatureError` 0x0A000, naming the pattern and ICU's reason.
void RegEx_Compile(RegexMatcher& matcher, const String& pattern);
// True when the expression matches anywhere in `subject`; false for an empty matcher. The
// matcher keeps no hold on the subject afterwards. A match that would take more steps or more
// backtracking room than the subject's length allows is refused with `xInsufficientError`
// 0x53502.
bool RegEx_Match(RegexMatcher& matcher, const String& subject);
// Empties the matcher.
void RegEx_Close(RegexMatcher& matcher) noexcept;

}  // namespace kor
