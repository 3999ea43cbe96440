#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fields/support/columns.h"
#include "kor/fld_string.h"
#include "kor/task.h"
#include "kshared/props/named_properties.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_string.h"
#include "storage/logical_file.h"

namespace kor::test {
namespace {

enum class Match { kStartsWith, kEndsWith, kContains };

bool ModelMatches(const std::u16string& text, const std::u16string& pattern, Match match) {
    if (pattern.size() > text.size()) return false;
    switch (match) {
        case Match::kStartsWith:
            return text.compare(0, pattern.size(), pattern) == 0;
        case Match::kEndsWith:
            return text.compare(text.size() - pattern.size(), pattern.size(), pattern) == 0;
        case Match::kContains:
            return text.find(pattern) != std::u16string::npos;
    }
    return false;
}

smart_ptr<BitSet> Search(I_FldString& field, Match match, const smart_ptr<I_Value>& value,
                         const smart_ptr<BitSet>& selection, u32 noIndex) {
    switch (match) {
        case Match::kStartsWith:
            return field.FindStartsWith(value, selection, noIndex);
        case Match::kEndsWith:
            return field.FindEndsWith(value, selection, noIndex);
        case Match::kContains:
            return field.FindContains(value, selection, noIndex);
    }
    return nullptr;
}

std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
    std::vector<RecID> recs;
    if (set) set->ForEach_1_Bit([&](RecID rec) { recs.push_back(rec); });
    return recs;
}

// Texts of lower-case ASCII letters, under which the field's collation and code units agree,
// with NULLs, deleted records and long texts that share a prefix beyond what an index key
// holds.
class StringSearchModel : public testing::TestWithParam<std::tuple<VALUE_TYPE, u16>> {};

TEST_P(StringSearchModel, AgreesWithAndWithoutTheIndexAndWithAModel) {
    const auto [type, flags] = GetParam();
    constexpr u32 kRecords = 300;
    constexpr u32 kMaxLen = 400;
    std::mt19937 random(7);
    smart_ptr<TestTable> table = TestTable::Make(21);
    table->AddSlots(kRecords);
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(kMaxLen));
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("s"), type, kFieldNullable | flags, properties);
    field->get_Storage()->Create();
    auto* strings = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));

    const std::u16string longPrefix(300, u'q');
    std::vector<std::u16string> texts(kRecords + 1);
    std::vector<bool> isNull(kRecords + 1, false);
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        const u32 kind = random() % 10;
        std::u16string text;
        const u32 length = random() % 6;
        for (u32 i = 0; i < length; ++i) text += char16_t(u'a' + random() % 3);
        if (kind == 0) {
            isNull[rec] = true;
            WriteNull(*field, rec);
        } else {
            if (kind == 1) text = longPrefix + text;
            texts[rec] = text;
            field->get_ValueForChange(kChangeWithoutOldValue)->put_String(text.data(), text.data() + text.size());
            field->WriteRecord(rec);
        }
        field->AddToIndex(rec);
        if (random() % 12 == 0) {
            field->RemoveFromIndex(rec, false);
            table->KillRecord(rec);
        }
    }
    smart_ptr<BitSet> selection = new BitSet(kRecords);
    for (RecID rec = 1; rec <= kRecords; rec += 2)
        if (table->IsRecordExists(rec)) selection->Append(rec);

    const u32 tasks = get_TaskManager()->get_Count();
    const std::u16string patterns[] = {u"a", u"ab", u"cab", u"", longPrefix + u"a", longPrefix.substr(0, 280), u"zz"};
    for (const Match match : {Match::kStartsWith, Match::kEndsWith, Match::kContains}) {
        for (const std::u16string& pattern : patterns) {
            // A value with room far above the field's: only its text counts.
            smart_ptr<I_Value> value = CreateValue_String(kValueFlagsNone, 5000);
            value->put_String(pattern.data(), pattern.data() + pattern.size());
            for (const smart_ptr<BitSet>& within : {smart_ptr<BitSet>(), selection}) {
                std::vector<RecID> expected;
                for (RecID rec = 1; rec <= kRecords; ++rec)
                    if (table->IsRecordExists(rec) && !isNull[rec] && (!within || within->Include(rec)) &&
                        ModelMatches(texts[rec], pattern, match))
                        expected.push_back(rec);
                SCOPED_TRACE(testing::Message() << "match " << int(match) << " pattern length " << pattern.size()
                                                << (within ? " in selection" : ""));
                EXPECT_EQ(Members(Search(*strings, match, value, within, 0)), expected);
                EXPECT_EQ(Members(Search(*strings, match, value, within, 1)), expected);
            }
        }
    }
    // The scans let their tasks go, and with them the field.
    EXPECT_EQ(get_TaskManager()->get_Count(), tasks);
    // A text longer than the field matches nothing.
    smart_ptr<I_Value> tooLong = CreateValue_String(kValueFlagsNone, kMaxLen + 1);
    const std::u16string overLength(kMaxLen + 1, u'q');
    tooLong->put_String(overLength.data(), overLength.data() + overLength.size());
    EXPECT_FALSE(strings->FindStartsWith(tooLong, nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(, StringSearchModel,
                         testing::Combine(testing::Values(kTypeString, kTypeVarChar, kTypeText),
                                          testing::Values(u16(kFieldNoFlags), u16(kFieldIndexed))));

// "Contains" follows the field's collation on both roads, even where the index's keys would
// be compared by code units.
TEST(StringSearch, ContainsFollowsTheFieldsCollationWithAnIndex) {
    constexpr i32 kStrength = 5;  // the collator attribute of strength
    constexpr i32 kPrimary = 0;   // letters alike whatever their case and accents
    smart_ptr<TestTable> table = TestTable::Make(22);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("s"), kTypeString, kFieldIndexed, nullptr);
    field->get_Storage()->Create();
    auto* settings = static_cast<I_Localizable*>(field->QueryInterface(I_Localizable::kIID));
    settings->put_CollationAttribute(kStrength, kPrimary);
    const std::u16string texts[] = {u"ABC", u"xbx", u"none"};
    for (RecID rec = 1; rec <= 3; ++rec) {
        field->get_ValueForChange(kChangeWithoutOldValue)
            ->put_String(texts[rec - 1].data(), texts[rec - 1].data() + texts[rec - 1].size());
        field->WriteRecord(rec);
        field->AddToIndex(rec);
    }
    auto* strings = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
    smart_ptr<I_Value> value = CreateValue_String(kValueFlagsNone, 5);
    value->put_String(String("B"));
    EXPECT_EQ(Members(strings->FindContains(value, nullptr, 0)), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(Members(strings->FindContains(value, nullptr, 1)), (std::vector<RecID>{1, 2}));
    // The caller's value is left as it was.
    EXPECT_EQ(value->get_String(), String("B"));
}

// An indexed String field of up to 300 characters holding `texts` in records 1 on, its index
// by words or by whole values.
smart_ptr<I_FieldEx> WordsField(const smart_ptr<TestTable>& table, const std::vector<std::u16string>& texts,
                                bool byWords) {
    table->AddSlots(u32(texts.size()));
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(300));
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("s"), kTypeString, kFieldIndexed, properties);
    field->get_Storage()->Create();
    if (byWords) static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID))->put_IndexByWords(true);
    for (RecID rec = 1; rec <= texts.size(); ++rec) {
        const std::u16string& text = texts[rec - 1];
        field->get_ValueForChange(kChangeWithoutOldValue)->put_String(text.data(), text.data() + text.size());
        field->WriteRecord(rec);
        field->AddToIndex(rec);
    }
    return field;
}

// An index by words keys the words of each text, not the text: the searches read the records,
// so that a part that crosses a blank is found, and a word inside the text is no prefix or
// suffix of it. A word too long for one key changes nothing.
TEST(StringSearch, AFieldIndexedByWordsAnswersAsItsRecordsSay) {
    const std::u16string longWord = std::u16string(200, u'k') + u"xyz";
    const std::vector<std::u16string> texts = {u"red fox", u"fox", u"blue sky", u"foxed red", u"sky " + longWord};
    smart_ptr<TestTable> table = TestTable::Make(23);
    smart_ptr<I_FieldEx> field = WordsField(table, texts, true);
    auto* strings = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
    struct Case {
        Match match;
        const char16_t* pattern;
        std::vector<RecID> found;
    };
    const Case cases[] = {
        {Match::kStartsWith, u"fox", {2, 4}}, {Match::kStartsWith, u"red f", {1}},  {Match::kEndsWith, u"red", {4}},
        {Match::kEndsWith, u"xyz", {5}},      {Match::kContains, u"ox", {1, 2, 4}}, {Match::kContains, u"d f", {1}},
        {Match::kContains, u"kkxy", {5}},     {Match::kContains, u"sky", {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        smart_ptr<I_Value> value = CreateValue_String(kValueFlagsNone, 20);
        value->put_String(String(c.pattern));
        EXPECT_EQ(Members(Search(*strings, c.match, value, nullptr, 0)), c.found);
        EXPECT_EQ(Members(Search(*strings, c.match, value, nullptr, 1)), c.found);
    }
}

// Texts that the collation holds equal share one index key and its spelling, while a prefix,
// a suffix or a LIKE pattern matches a text unit by unit: "e" with a combining accent starts
// with "e", and "é" does not. The indexed search answers by each record's own text, as the
// scan does.
TEST(StringSearch, TheIndexedSearchTestsEachRecordsOwnSpelling) {
    const std::u16string decomposed = u"e\u0301";
    const std::vector<std::u16string> texts = {u"\u00e9", decomposed, u"e", decomposed + u"x", u"x" + decomposed};
    smart_ptr<TestTable> table = TestTable::Make(24);
    smart_ptr<I_FieldEx> field = WordsField(table, texts, false);
    auto* strings = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
    struct Case {
        Match match;
        std::u16string pattern;
        std::vector<RecID> expected;
    };
    const Case cases[] = {{Match::kStartsWith, u"e", {2, 3, 4}},
                          {Match::kStartsWith, u"\u00e9", {1}},
                          {Match::kEndsWith, u"\u00e9", {1}},
                          {Match::kEndsWith, u"\u0301", {2, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        smart_ptr<I_Value> value = CreateValue_String(kValueFlagsNone, 5);
        value->put_String(c.pattern.data(), c.pattern.data() + c.pattern.size());
        EXPECT_EQ(Members(Search(*strings, c.match, value, nullptr, 0)), c.expected);
        EXPECT_EQ(Members(Search(*strings, c.match, value, nullptr, 1)), c.expected);
    }
    for (const char16_t* text : {u"e%", u"\u00e9", u"e_"}) {
        smart_ptr<I_Value> pattern = CreateValue_String(kValueFlagsNone, 5);
        pattern->put_String(String(text));
        EXPECT_EQ(Members(field->FindLike(pattern, u'\\', nullptr, false)),
                  Members(field->FindLike(pattern, u'\\', nullptr, true)));
    }
}

// A LIKE pattern that is a plain prefix finds through the index what it finds without one,
// and leaves the caller's pattern as it was.
TEST(StringSearch, APlainPrefixPatternFindsTheSameWithAndWithoutTheIndex) {
    const std::u16string words[] = {u"alpha", u"beta", u"gamma", u"delta"};
    std::vector<std::u16string> texts;
    for (u32 i = 0; i < 40; ++i) texts.push_back(words[i % 4]);
    smart_ptr<TestTable> table = TestTable::Make(24);
    smart_ptr<I_FieldEx> field = WordsField(table, texts, false);
    smart_ptr<I_Value> pattern = CreateValue_String(kValueFlagsNone, 5);
    pattern->put_String(String(u"ga%"));
    EXPECT_EQ(field->FindLike(pattern, u'\\', nullptr, false)->get_Count(), 10u);
    EXPECT_EQ(field->FindLike(pattern, u'\\', nullptr, true)->get_Count(), 10u);
    EXPECT_EQ(pattern->get_String(), String(u"ga%"));
}

}  // namespace
}  // namespace kor::test
