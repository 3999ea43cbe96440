#include "text/regex_matcher.h"

namespace kor {

RegexMatcher::~RegexMatcher() { RegEx_Close(*this); }

bool RegEx_Open(RegexMatcher& matcher, const String& pattern, u32 flags) {
    RegEx_Close(matcher);
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* handle = uregex_open(pattern.c_str(), pattern.length(), flags, nullptr, &status);
    if (U_FAILURE(status)) {
        if (handle != nullptr) uregex_close(handle);
        return false;
    }
    matcher.mHandle = handle;
    return true;
}

bool RegEx_Match(RegexMatcher& matcher, const String& subject) {
    if (matcher.mHandle == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher.mHandle, subject.c_str(), subject.length(), &status);
    const bool found = U_SUCCESS(status) && uregex_find(matcher.mHandle, 0, &status) && U_SUCCESS(status);
    // The expression would otherwise point into the subject after it is gone.
    UErrorCode reset = U_ZERO_ERROR;
    uregex_setText(matcher.mHandle, u"", 0, &reset);
    return found;
}

void RegEx_Close(RegexMatcher& matcher) noexcept {
    if (matcher.mHandle != nullptr) uregex_close(matcher.mHandle);
    matcher.mHandle = nullptr;
}

}  // namespace kor
