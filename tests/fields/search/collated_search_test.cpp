// Range and REGEX searches of a text field whose collation orders texts otherwise than their
// code units: English, case ignored. Over texts of "%", "a", "b" and their capitals that
// order is the order of the lower-cased code units ("%" before the letters), which is the
// model here. Each search runs on the index, record by record and against the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "fields/support/columns.h"
#include "kor/field.h"
#include "kshared/props/named_properties.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"

namespace kor::test {
namespace {

constexpr i32 kStrength = 5;   // the collator attribute of strength
constexpr i32 kSecondary = 1;  // accents count, case does not

std::string Folded(const std::string& text) {
    std::string folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return folded;
}

int ModelOrder(const std::string& a, const std::string& b) {
    const int order = Folded(a).compare(Folded(b));
    return (order > 0) - (order < 0);
}

std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
    std::vector<RecID> recs;
    if (set) set->ForEach_1_Bit([&](RecID rec) { recs.push_back(rec); });
    return recs;
}

std::vector<RecID> Members(const smart_ptr<ArraySet>& set) {
    std::vector<RecID> recs;
    if (set)
        for (u32 i = 1; i <= set->get_Count(); ++i) recs.push_back(set->get_Item(i));
    return recs;
}

// A bare text value: without settings of its own it orders by code units.
smart_ptr<I_Value> Bare(const std::string& text) {
    smart_ptr<I_Value> value = CreateValue_String(kValueFlagsNone, 20);
    value->put_String(String(text.c_str()));
    return value;
}

// A field of `type` with random short texts of mixed case, some NULL and some records
// deleted, kept also in `texts` (nullopt: NULL or deleted).
class CollatedField : public testing::TestWithParam<std::tuple<VALUE_TYPE, u16>> {
protected:
    static constexpr u32 kRecords = 160;

    void SetUp() override {
        const auto [type, flags] = GetParam();
        table = TestTable::Make(31);
        table->AddSlots(kRecords);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(10));
        field = CreateTableField(table, String("s"), type, kFieldNullable | flags, properties);
        field->get_Storage()->Create();
        auto* settings = static_cast<I_Localizable*>(field->QueryInterface(I_Localizable::kIID));
        settings->put_LocaleName(String("en_US"));
        settings->put_CollationAttribute(kStrength, kSecondary);
        std::mt19937 random(11);
        const char alphabet[] = {'%', 'a', 'b', 'A', 'B'};
        texts.assign(kRecords + 1, std::nullopt);
        for (RecID rec = 1; rec <= kRecords; ++rec) {
            if (random() % 12 == 0) {
                WriteNull(*field, rec);
            } else {
                std::string text;
                for (u32 i = random() % 5; i > 0; --i) text += alphabet[random() % 5];
                texts[rec] = text;
                field->get_ValueForChange(kChangeWithoutOldValue)->put_String(String(text.c_str()));
                field->WriteRecord(rec);
            }
            field->AddToIndex(rec);
            if (random() % 15 == 0) {
                field->RemoveFromIndex(rec, false);
                table->KillRecord(rec);
                texts[rec] = std::nullopt;
            }
        }
    }

    std::vector<RecID> Model(const std::function<bool(const std::string&)>& holds) const {
        std::vector<RecID> recs;
        for (RecID rec = 1; rec <= kRecords; ++rec)
            if (texts[rec] && holds(*texts[rec])) recs.push_back(rec);
        return recs;
    }

    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
    std::vector<std::optional<std::string>> texts;
};

// Bounds in order by the collation but reversed by code units ('ab%b' .. 'ABB') hold records;
// bounds the collation holds equal hold that group, or nothing with an end excluded.
TEST_P(CollatedField, RangesFollowTheFieldsCollation) {
    const std::optional<std::string> bounds[] = {std::nullopt, "", "ab%b", "ABB", "aB", "A", "b%", "BA", "abb"};
    for (const std::optional<std::string>& low : bounds) {
        for (const std::optional<std::string>& high : bounds) {
            for (const bool lowIn : {false, true}) {
                for (const bool highIn : {false, true}) {
                    const smart_ptr<Range> range =
                        make_counted<Range>(lowIn, low ? Bare(*low) : nullptr, high ? Bare(*high) : nullptr, highIn);
                    const std::vector<RecID> expected = Model([&](const std::string& text) {
                        const int l = low ? ModelOrder(text, *low) : 1;
                        const int h = high ? ModelOrder(text, *high) : -1;
                        return (l > 0 || (l == 0 && lowIn)) && (h < 0 || (h == 0 && highIn));
                    });
                    SCOPED_TRACE(testing::Message() << (lowIn ? "[" : "(") << low.value_or("-") << ", "
                                                    << high.value_or("-") << (highIn ? "]" : ")"));
                    EXPECT_EQ(Members(field->FindRange(range, nullptr, false)), expected);
                    EXPECT_EQ(Members(field->FindRange(range, nullptr, true)), expected);
                    const std::vector<RecID> first(expected.begin(),
                                                   expected.begin() + std::min<size_t>(expected.size(), 4));
                    EXPECT_EQ(Members(field->FindRangeAsArraySet(range, nullptr, 4, false)), first);
                    EXPECT_EQ(Members(field->FindRangeAsArraySet(range, nullptr, 4, true)), first);
                }
            }
        }
    }
    // A list of ranges, one of them reversed by code units only, beside a value.
    const smart_ptr<RangeList> ranges = make_counted<RangeList>();
    ranges->AddItem(make_counted<Range>(true, Bare("ab%b"), Bare("ABB"), true));
    ranges->AddItem(make_counted<Range>(false, Bare("BA"), nullptr, false));
    const std::vector<RecID> expected = Model([](const std::string& text) {
        return (ModelOrder(text, "ab%b") >= 0 && ModelOrder(text, "abb") <= 0) || ModelOrder(text, "ba") > 0;
    });
    EXPECT_EQ(Members(field->FindRanges(ranges, nullptr, false)), expected);
    EXPECT_EQ(Members(field->FindRanges(ranges, nullptr, true)), expected);
}

// REGEX matches each record's exact text, whatever other spellings the collation holds equal.
TEST_P(CollatedField, RegExMatchesEachRecordsOwnText) {
    for (const char* pattern : {"^a", "^A", "b$", "B", "^[ab%]+$", "^Ab", "%", "^$"}) {
        const std::regex model(pattern);
        const std::vector<RecID> expected =
            Model([&](const std::string& text) { return std::regex_search(text, model); });
        SCOPED_TRACE(pattern);
        EXPECT_EQ(Members(field->FindRegEx(Bare(pattern), nullptr, false)), expected);
        EXPECT_EQ(Members(field->FindRegEx(Bare(pattern), nullptr, true)), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, CollatedField,
                         testing::Combine(testing::Values(kTypeString, kTypeVarChar, kTypeText),
                                          testing::Values(u16(kFieldNoFlags), u16(kFieldIndexed))));

}  // namespace
}  // namespace kor::test
