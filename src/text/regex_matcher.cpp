#include "text/regex_matcher.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// What one match may spend, in proportion to its subject, so that a pattern that backtracks
// without end (`(a*)*b`) is refused in time bound by the subject's length instead of running
// for ages or answering "no match" once its backtracking stack is full. The time is counted in
// ICU's units of 10,000 steps of its match engine.
constexpr i64 kBaseTimeUnits = 5000;
constexpr i64 kUnitsPerTimeUnit = 64;
constexpr i64 kBaseStackBytes = 8 << 20;
constexpr i64 kStackBytesPerUnit = 256;

i32 Limited(i64 wanted) { return static_cast<i32>(std::min<i64>(wanted, std::numeric_limits<i32>::max())); }

[[noreturn]] void ThrowMatchFailure(UErrorCode status, i32 length) {
    std::string text =
        "The REGEXP pattern cannot be matched against a text of " + std::to_string(length) + " characters: ";
    text += status == U_REGEX_TIME_OUT         ? "it backtracks too much (a pattern such as (a*)*b does)"
            : status == U_REGEX_STACK_OVERFLOW ? "it backtracks too deeply"
                                               : u_errorName(status);
    text += "; a pattern whose repetitions cannot match the same text in several ways works.";
    throw xInsufficientError(err::kOutOfResources, text.c_str());
}

}  // namespace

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
    const i32 length = subject.length();
    uregex_setText(matcher.mHandle, subject.c_str(), length, &status);
    uregex_setTimeLimit(matcher.mHandle, Limited(kBaseTimeUnits + length / kUnitsPerTimeUnit), &status);
    uregex_setStackLimit(matcher.mHandle, Limited(kBaseStackBytes + i64{length} * kStackBytesPerUnit), &status);
    const bool found = U_SUCCESS(status) && uregex_find(matcher.mHandle, 0, &status);
    // The expression would otherwise point into the subject after it is gone.
    UErrorCode reset = U_ZERO_ERROR;
    uregex_setText(matcher.mHandle, u"", 0, &reset);
    if (U_FAILURE(status)) ThrowMatchFailure(status, length);
    return found;
}

void RegEx_Close(RegexMatcher& matcher) noexcept {
    if (matcher.mHandle != nullptr) uregex_close(matcher.mHandle);
    matcher.mHandle = nullptr;
}

}  // namespace kor
