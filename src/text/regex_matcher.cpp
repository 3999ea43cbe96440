#include "text/regex_matcher.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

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

void RegEx_Compile(RegexMatcher& matcher, const String& pattern) {
    if (RegEx_Open(matcher, pattern, 0)) return;
    // Compiled again only to learn why it failed.
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* handle = uregex_open(pattern.c_str(), pattern.length(), 0, nullptr, &status);
    if (handle != nullptr) uregex_close(handle);
    String text("the REGEXP pattern \"");
    text += pattern;
    text += "\", which is no valid regular expression (";
    text += u_errorName(status);
    text += ")";
    throw xFeatureError(err::kFeatureNotSupported, text);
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
