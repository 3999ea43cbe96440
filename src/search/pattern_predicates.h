#pragma once

#include <string>
#include <string_view>

#include "kshared/text/text_services.h"
#include "search/predicate_field.h"
#include "text/regex_matcher.h"

namespace kor {

// The UTF-16 text of tested values. A string value that keeps UTF-16 is read in place; any
// other value writes its text into a buffer that is kept for the next one.
class ValueText {
public:
    std::u16string_view Of(const I_Value& value);

private:
    std::u16string mBuffer;
};

// The pattern of a text test: the text of a pattern value, or nothing when the value is null
// or holds NULL. A test without a pattern accepts no value.
class PatternText {
public:
    explicit PatternText(const smart_ptr<I_Value>& pattern);

    bool get_IsPresent() const noexcept { return mPresent; }
    const String& get_Text() const noexcept { return mText; }
    const UChar* get_Units() const noexcept { return mText.c_str(); }
    i32 get_Length() const noexcept { return mText.length(); }

private:
    String mText;
    bool mPresent;
};

enum class ETextMatch { kStartsWith, kEndsWith, kContains };

// A text test against the text of a pattern value, compared through the collator of the
// pattern's locale settings (the process default's when it has none). NULL values and a
// NULL pattern match nothing.
template <ETextMatch kMatch>
class Predicate_Field_TextMatch final : public Predicate_Field {
public:
    explicit Predicate_Field_TextMatch(const smart_ptr<I_Value>& pattern);
    bool Test(const I_Value& value) override;

private:
    PatternText mPattern;
    smart_ptr<I_Localizable> mSettings;  // keeps the collator alive
    const I_Collator* mCollator = nullptr;
    ValueText mText;
};

using Predicate_Field_StartsWith_Value = Predicate_Field_TextMatch<ETextMatch::kStartsWith>;
using Predicate_Field_EndsWith_Value = Predicate_Field_TextMatch<ETextMatch::kEndsWith>;
using Predicate_Field_Contains_Value = Predicate_Field_TextMatch<ETextMatch::kContains>;

// The SQL LIKE test of a value's whole text. Without a collator code units are compared;
// with one, characters are compared through it and escaped ones in either letter case. The
// collator is borrowed from the searched field, which outlives the search.
class Predicate_Field_Like_Value : public Predicate_Field {
public:
    Predicate_Field_Like_Value(const smart_ptr<I_Value>& pattern, UChar escape, const I_Collator* collator);
    bool Test(const I_Value& value) override;

private:
    PatternText mPattern;
    UChar mEscape;
    const I_Collator* mCollator;
    ValueText mText;
};

// The LIKE test made for the values of string fields, whose characters are read in place.
class Predicate_Field_Like_Value_String final : public Predicate_Field_Like_Value {
public:
    using Predicate_Field_Like_Value::Predicate_Field_Like_Value;
};

// A regular expression, compiled once with no flags, found anywhere in a value's text. A
// pattern that does not compile, or a NULL one, matches nothing; so does a NULL value.
class Predicate_Field_RegEx_Value final : public Predicate_Field {
public:
    explicit Predicate_Field_RegEx_Value(const smart_ptr<I_Value>& pattern);
    bool Test(const I_Value& value) override;

    bool get_IsCompiled() const noexcept { return mMatcher.get_Handle() != nullptr; }

private:
    RegexMatcher mMatcher;
    ValueText mText;
    String mSubject;  // the tested text, as the matcher takes it
};

}  // namespace kor
