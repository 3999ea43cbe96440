/*
 * Each predicate here fixes its pattern at construction and then tests values one by one: for a
 * prefix, a suffix, a substring, LIKE or a regular expression. Test first turns away NULLs, then
 * gets the value's UTF-16 text through ValueText and hands it to the matching routine. Test writes
 * to buffers held in the predicate without a lock, so one predicate must not run in two threads at
 * once.
 */
#include "search/pattern_predicates.h"

#include "kor/text.h"
#include "kshared/values/value_string.h"
#include "text/like/like_match.h"

namespace kor {

// The view points into the value or into mBuffer, so it holds only until the next call or a change
// of the value. Five characters in 10 bytes are read in place; five in 5 bytes go through the
// buffer.
std::u16string_view ValueText::Of(const I_Value& value) {
    // A string value in single-byte mode holds one byte for each character at `begin`.
    if (value.get_Category() == kCategoryString && value.get_ByteLength() == 2 * value.get_Length())
        return {reinterpret_cast<const UChar*>(value.begin()), value.get_Length()};
    const u32 length = value.get_StringLength();
    if (mBuffer.size() < length + 1) mBuffer.resize(length + 1);
    // The buffer never shrinks, so the length comes from the returned end: after a text of 9
    // units, one of 3 still gives a view of 3.
    const UChar* end = value.get_String(mBuffer.data(), static_cast<i32>(length + 1));
    return {mBuffer.data(), static_cast<size_t>(end - mBuffer.data())};
}

PatternText::PatternText(const smart_ptr<I_Value>& pattern) : mPresent(pattern && !pattern->get_IsNull()) {
    if (!mPresent) return;
    ValueText text;
    // The view may point into the buffer of the local `text`, which ends with this constructor, so
    // a String is kept instead.
    mText = String(text.Of(*pattern));
}

namespace {

i32 Length(std::u16string_view text) { return static_cast<i32>(text.size()); }

}  // namespace

template <ETextMatch kMatch>
Predicate_Field_TextMatch<kMatch>::Predicate_Field_TextMatch(const smart_ptr<I_Value>& pattern) : mPattern(pattern) {
    // A null pattern or one of another value class fails the cast and leaves the collator null.
    if (const auto* text = dynamic_cast<const Value_string*>(pattern.get())) {
        mSettings = text->get_Localizable();
        mCollator = text->get_Collator();
    }
}

template <ETextMatch kMatch>
bool Predicate_Field_TextMatch<kMatch>::Test(const I_Value& value) {
    if (!mPattern.get_IsPresent() || value.get_IsNull()) return false;
    const std::u16string_view text = mText.Of(value);
    const UChar* pattern = mPattern.get_Units();
    const i32 patternLength = mPattern.get_Length();
    if constexpr (kMatch == ETextMatch::kStartsWith) {
        return ku_strStartsWith(text.data(), Length(text), pattern, patternLength, mCollator);
    } else if constexpr (kMatch == ETextMatch::kEndsWith) {
        return ku_strEndsWith(text.data(), Length(text), pattern, patternLength, mCollator);
    } else {
        // An empty pattern is found in every text that is not NULL, whatever the collator's Find
        // would say.
        if (patternLength == 0) return true;
        if (mCollator == nullptr) return ku_strContains(text.data(), Length(text), pattern, patternLength, nullptr);
        TextStatus status = kTextOK;
        const UChar* found = mCollator->Find(text.data(), Length(text), pattern, patternLength, status);
        // A position counts only if the search also ended without an error.
        return found != nullptr && !TextFailed(status);
    }
}

// The template's members are defined in this file, so a new ETextMatch value needs its own line
// here, and its own branch in Test, where the last `else` takes whatever is left.
template class Predicate_Field_TextMatch<ETextMatch::kStartsWith>;
template class Predicate_Field_TextMatch<ETextMatch::kEndsWith>;
template class Predicate_Field_TextMatch<ETextMatch::kContains>;

// The collator comes from the caller; one carried by the pattern value is not used.
Predicate_Field_Like_Value::Predicate_Field_Like_Value(const smart_ptr<I_Value>& pattern, UChar escape,
                                                       const I_Collator* collator)
    : mPattern(pattern), mEscape(escape), mCollator(collator) {}

bool Predicate_Field_Like_Value::Test(const I_Value& value) {
    if (!mPattern.get_IsPresent() || value.get_IsNull()) return false;
    const std::u16string_view text = mText.Of(value);
    const i32 match = mCollator == nullptr
                          ? LikeMatch(text.data(), Length(text), mPattern.get_Units(), mPattern.get_Length(), mEscape)
                          : LikeMatchCollated(text.data(), Length(text), mPattern.get_Units(), mPattern.get_Length(),
                                              mEscape, *mCollator);
    // Any result other than 1 counts as no match.
    return match == 1;
}

Predicate_Field_RegEx_Value::Predicate_Field_RegEx_Value(const smart_ptr<I_Value>& pattern) {
    // A NULL pattern stays uncompiled: its empty text would match every value.
    const PatternText text(pattern);
    if (text.get_IsPresent()) RegEx_Compile(mMatcher, text.get_Text());
}

bool Predicate_Field_RegEx_Value::Test(const I_Value& value) {
    if (!get_IsCompiled() || value.get_IsNull()) return false;
    const std::u16string_view text = mText.Of(value);
    mSubject.assign(text.data(), Length(text));
    return RegEx_Match(mMatcher, mSubject);
}

}  // namespace kor
