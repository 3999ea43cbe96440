/*
 * Runs StringToDateTimeValue against a scripted expression node and checks what lands in the typed
 * value it fills. Each test sets up a value, gives the node a result kind, data and a NULL state,
 * converts, and then reads back the value's text or number and its NULL flag. The fake's NULL flag
 * changes at its first evaluation, so a conversion has to call a data getter before it asks
 * IsNull. The cases cover the pairing of value type and result kind, parsing by the value's own
 * format, unreadable texts, NULL results, a null node and a binary value.
 */
#include "text/values/string_to_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "kor/enode.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "support/code_of.h"

namespace kor {
namespace {

// For what the conversion never asks of a node. The field and table interfaces that these
// answers carry arrive with their own layers, so the fake cannot even make a null one of them.
[[noreturn]] void NotAsked(const char* operation) { throw std::logic_error(operation); }

// A node with fixed results: each getter answers its own member, so a conversion that asks
// the wrong getter shows. Every evaluation sets the NULL flag to `isNullResult`; until the
// first one the flag is `staleNull`, as if left by the previous record.
class FakeNode final : public Unknown_Imp<I_ENode> {
public:
    ENodeDataType dataType = kDataInteger;
    i64 integer = 0;
    double real = 0.0;
    std::u16string text;
    bool isNullResult = false;
    bool staleNull = false;
    // Counts the calls that went through Evaluate. IsNull looks at whether it is still zero to
    // choose between the stale flag and the current one.
    int evaluations = 0;

    ENodeKind get_NodeKind() override { return kNodeFunction; }
    ENodeDataType get_DataType() override { return dataType; }
    ENodeSpecialTag get_SpecialTag() override { return kTagNone; }
    bool IsConstant() override { return false; }
    // The answer depends on call order: before any evaluating getter it is `staleNull`, afterwards
    // `isNullResult`. Getters that bypass Evaluate, such as get_MaxLength or CopyString, do not
    // switch it.
    bool IsNull() override { return evaluations == 0 ? staleNull : isNullResult; }
    bool IsLeaf() override { return true; }
    u32 get_ChildCount() override { return 0; }
    smart_ptr<I_ENode> get_Child(u32) override { return nullptr; }
    bool IsAggregate() override { return false; }
    u32 get_JoinIndex() override { return 0; }
    // NotAsked is [[noreturn]], which is why this body can do without a return statement despite
    // its return type.
    smart_ptr<I_Table> get_Table() override { NotAsked("get_Table"); }
    void put_ValuesPresent(bool) override {}
    void BindAggregate(u32, u32) override {}
    void put_AggregateInput(smart_ptr<I_Unknown>) override {}
    void put_AggregateOutput(smart_ptr<I_Unknown>) override {}
    void PositionOnRow(std::span<const RecID>) override {}

    // Keeps the low 32 bits, so a conversion that took this getter for a 64-bit value would show:
    // -5000000000 would come back as -705032704.
    i32 get_Long(RecID) override { return static_cast<i32>(Evaluate(integer)); }
    i64 get_LLong(RecID) override { return Evaluate(integer); }
    double get_Double(RecID) override { return Evaluate(real); }
    // Like every node: no text when the text is empty, an empty one for NULL.
    std::optional<String> get_String(RecID, i32) override {
        // Called for its side effect alone. The evaluation has to be counted before the early
        // return below, or IsNull would still report the previous record's flag for a node with
        // empty text.
        Evaluate(0);
        if (text.empty()) return std::nullopt;
        return isNullResult ? String() : String(text);
    }
    UChar* CopyString(RecID, UChar* buffer, u32) override { return buffer; }
    void AssignValue(smart_ptr<I_ENode>) override {}

    ELengthState get_LengthState() override { return kLengthUnbounded; }
    u32 get_MaxLength(RecID) override { return static_cast<u32>(text.size()); }
    u32 get_BufferLength(RecID) override { return static_cast<u32>(text.size()) + 2; }
    u32 ComputeMaxLength(RecID) override { return static_cast<u32>(text.size()); }
    void ComputeLengthState() override {}
    bool IsModified() override { return false; }
    bool RefersToField(smart_ptr<I_Field>) override { return false; }
    VALUE_TYPE get_FieldType(u16& flag, u32&) override {
        flag = 1;
        return kTypeLLong;
    }
    smart_ptr<I_Field> FindField() override { NotAsked("FindField"); }
    I_Collator* get_Collator() override { return nullptr; }
    smart_ptr<I_Field> get_Field() override { NotAsked("get_Field"); }
    LockResult LockLinkedRecords(smart_ptr<Set>, LockMode, u16) override { return std::nullopt; }
    bool UnlockLinkedRecords(smart_ptr<Set>, u16) override { return true; }
    smart_ptr<I_ENode> Prepare(Environment*) override { return nullptr; }
    smart_ptr<I_ENode> Simplify() override { return nullptr; }
    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>>) override { return true; }
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>>) override {}
    u32 IndexOfArgument(smart_ptr<I_ENode>) override { return 0; }
    void RemoveArgumentNode(smart_ptr<I_ENode>) override {}
    void RemoveArgument(u32) override {}
    void put_Argument(u32, smart_ptr<I_ENode>) override {}
    bool IsEqual(smart_ptr<I_ENode>) override { return false; }
    smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() override { return nullptr; }
    smart_ptr<I_Value> MakeValue() override { return nullptr; }

private:
    // Common path of the evaluating getters. A NULL result comes back as T{}, that is 0 or 0.0,
    // which looks the same as a real zero; the caller can tell them apart only by asking IsNull
    // afterwards.
    template <class T>
    T Evaluate(T result) {
        ++evaluations;
        return isNullResult ? T{} : result;
    }
};

// The same moment as a date, a time and both joined. They serve as node results and as expected
// numbers. Hour, minute, second and millisecond are all nonzero and different, so a lost or
// swapped part changes the text 12:30:05.250.
constexpr i32 kMarch7 = DateEncoded(2024, 3, 7);
constexpr u32 kHalfPast12 = TimeEncoded(12, 30, 5, 250);
constexpr i64 kMarch7HalfPast12 = DateTimeEncoded(kMarch7, kHalfPast12);

// Builds a node whose NULL flags are both false. Leaving out `text` makes get_String answer
// nullopt, not an empty string.
smart_ptr<FakeNode> Node(ENodeDataType type, i64 integer, double real = 0.0, std::u16string text = {}) {
    auto node = make_counted<FakeNode>();
    node->dataType = type;
    node->integer = integer;
    node->real = real;
    node->text = std::move(text);
    return node;
}

// A nullable value; texts hold up to 20 units.
smart_ptr<I_Value> MakeValue(VALUE_TYPE type) {
    // The length argument matters for the string type; the other types get 0. Nullable is needed
    // because the tests both set the NULL flag and expect the conversion to set it.
    return internal::CreateValue(type, kValueNullable, type == kTypeString ? 20 : 0);
}

std::string TextOf(const I_Value& value) { return value.get_String().toUTF8(); }

// `type` is the value being filled and `kind` is what the node says it produces. The members a row
// does not need hold decoys: 0.5 in the integer and text rows, 7 in the double row, so data from
// the wrong getter gives a different text.
TEST(StringToDateTimeValue, ConvertsEachKindOfResultByTheValuesCategory) {
    struct Case {
        VALUE_TYPE type;
        ENodeDataType kind;
        i64 integer;
        double real;
        std::u16string text;
        std::string expected;
    };
    // 5000000000 less 2^32 (4294967296) is 705032704, the unsigned 32-bit result, and -1 has all
    // 64 bits set, hence 18446744073709551615. A date-time result gives up its date half to a date
    // and its time half to a time. Where the wanted half does not exist, the value becomes
    // 0000-00-00 or 00:00:00.000 and is still not NULL.
    const Case cases[] = {
        {kTypeLLong, kDataInteger, -5000000000, 0.5, u"", "-5000000000"},
        // Unsigned values take all 64 bits; a narrower one keeps its own low bits.
        {kTypeULLong, kDataInteger, 5000000000, 0.5, u"", "5000000000"},
        {kTypeULLong, kDataInteger, -1, 0.5, u"", "18446744073709551615"},
        {kTypeULong, kDataInteger, 5000000000, 0.5, u"", "705032704"},
        {kTypeDouble, kDataDouble, 7, 2.5, u"", "2.5"},
        {kTypeString, kDataString, 7, 0.5, u"abc", "abc"},

        {kTypeDate, kDataString, 0, 0.5, u"2024-03-07", "2024-03-07"},
        {kTypeDate, kDataDateTime, kMarch7HalfPast12, 0.5, u"", "2024-03-07"},
        {kTypeDate, kDataDate, kMarch7, 0.5, u"", "2024-03-07"},
        {kTypeDate, kDataTime, kHalfPast12, 0.5, u"", "0000-00-00"},
        {kTypeDate, kDataInteger, kMarch7, 0.5, u"", "2024-03-07"},

        {kTypeTime, kDataString, 0, 0.5, u"12:30:05.250", "12:30:05.250"},
        {kTypeTime, kDataDateTime, kMarch7HalfPast12, 0.5, u"", "12:30:05.250"},
        {kTypeTime, kDataTime, kHalfPast12, 0.5, u"", "12:30:05.250"},
        {kTypeTime, kDataDate, kMarch7, 0.5, u"", "00:00:00.000"},

        {kTypeDateTime, kDataString, 0, 0.5, u"2024-03-07 12:30:05.250", "2024-03-07 12:30:05.250"},
        {kTypeDateTime, kDataDateTime, kMarch7HalfPast12, 0.5, u"", "2024-03-07 12:30:05.250"},
        {kTypeDateTime, kDataDate, kMarch7, 0.5, u"", "2024-03-07 00:00:00.000"},
        // Only the time half of a time result counts, whatever lies above it.
        {kTypeDateTime, kDataTime, kMarch7HalfPast12, 0.5, u"", "0000-00-00 12:30:05.250"},
        {kTypeDateTime, kDataInteger, kMarch7HalfPast12, 0.5, u"", "2024-03-07 12:30:05.250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", node kind " << c.kind << ", expected "
                                        << c.expected);
        const smart_ptr<I_Value> value = MakeValue(c.type);
        // Starting from NULL proves that the conversion clears the flag itself when it stores
        // data.
        value->put_IsNull(true);
        StringToDateTimeValue(value, Node(c.kind, c.integer, c.real, c.text), 0);
        EXPECT_FALSE(value->get_IsNull());
        EXPECT_EQ(TextOf(*value), c.expected);
    }
}

TEST(StringToDateTimeValue, StoresTheEmptyTextWhenTheNodeGivesNone) {
    const smart_ptr<I_Value> value = MakeValue(kTypeString);
    // Old content makes a skipped store visible: the text would still read "old".
    value->put_String(String(u"old"));
    // This node has no text and no NULL flag, so get_String answers nullopt while IsNull is false.
    // The missing text must become an empty string, not NULL.
    StringToDateTimeValue(value, Node(kDataString, 0), 0);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(TextOf(*value), "");
}

TEST(StringToDateTimeValue, ReadsTextsInTheValuesOwnFormat) {
    // 07/03/2024 is 7 March when the day comes first but 3 July when the month does, so the result
    // tells which order was used. Declared ahead of both values, the format also outlives them.
    DTFormat dayFirst;
    dayFirst.mDateFormat = kDMY;
    dayFirst.mDateSep = u'/';

    const smart_ptr<I_Value> date = internal::CreateValue(kTypeDate, kValueNullable, &dayFirst);
    StringToDateTimeValue(date, Node(kDataString, 0, 0.0, u"07/03/2024"), 0);
    ASSERT_FALSE(date->get_IsNull());
    // Compares the encoded number instead of the text, so the check does not depend on how the
    // format writes a date.
    EXPECT_EQ(date->get_LLong(), kMarch7);

    const smart_ptr<I_Value> dateTime = internal::CreateValue(kTypeDateTime, kValueNullable, &dayFirst);
    StringToDateTimeValue(dateTime, Node(kDataString, 0, 0.0, u"07/03/2024 12:30:05.250"), 0);
    ASSERT_FALSE(dateTime->get_IsNull());
    EXPECT_EQ(dateTime->get_LLong(), kMarch7HalfPast12);
}

// The previous record's data must not survive a text that cannot be read.
TEST(StringToDateTimeValue, RefusesATextThatIsNoDateOrTimeAndKeepsTheValue) {
    for (VALUE_TYPE type : {kTypeDate, kTypeTime, kTypeDateTime}) {
        // One text is no date at all; the others have the right shape but impossible parts: 31
        // February, month 13 with day 45, and hour 25 with minute 61. Every text is tried on all
        // three types.
        for (const char16_t* text : {u"soon", u"2001-02-31", u"2001-13-45 00:00:00", u"25:61:00"}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", text " << String(text).toUTF8());
            const smart_ptr<I_Value> value = MakeValue(type);
            value->put_LLong(kMarch7HalfPast12);
            // Read back after the store, not assumed equal to the constant, so the later
            // comparison holds whatever part of the date-time each type keeps.
            const i64 before = value->get_LLong();
            // The node's integer is a valid date-time, so a conversion that fell back on get_LLong
            // after a failed parse would store it instead of reporting kValueError.
            EXPECT_EQ(
                test::CodeOf([&] { StringToDateTimeValue(value, Node(kDataString, kMarch7HalfPast12, 0.0, text), 0); }),
                err::kValueError);
            EXPECT_FALSE(value->get_IsNull());
            EXPECT_EQ(value->get_LLong(), before);
        }
    }
}

TEST(StringToDateTimeValue, MakesTheValueNullWithoutANodeOrForANullResult) {
    const smart_ptr<I_Value> orphan = MakeValue(kTypeLong);
    // With 5 stored first, the NULL flag seen below must come from the conversion and not from the
    // value's initial state.
    orphan->put_LLong(5);
    StringToDateTimeValue(orphan, nullptr, 0);
    EXPECT_TRUE(orphan->get_IsNull());

    struct Case {
        VALUE_TYPE type;
        ENodeDataType kind;
    };
    const Case cases[] = {
        {kTypeLLong, kDataInteger},   {kTypeULLong, kDataInteger},   {kTypeDouble, kDataDouble},
        {kTypeString, kDataString},   {kTypeDate, kDataString},      {kTypeDate, kDataTime},
        {kTypeTime, kDataDate},       {kTypeTime, kDataDateTime},    {kTypeDateTime, kDataDate},
        {kTypeDateTime, kDataString}, {kTypeDateTime, kDataInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", node kind " << c.kind);
        const smart_ptr<I_Value> value = MakeValue(c.type);
        value->put_LLong(kMarch7);
        // The text is not empty, so with a NULL result get_String takes its other branch and
        // answers an empty string instead of nullopt. The string value must still end up NULL.
        const smart_ptr<FakeNode> node = Node(c.kind, kMarch7, 2.5, u"2024-03-07");
        node->isNullResult = true;
        StringToDateTimeValue(value, node, 0);
        EXPECT_TRUE(value->get_IsNull());
        EXPECT_EQ(TextOf(*value), "");
    }
}

// A result that needs no data of the node (a time into a date) still takes its NULL state
// from this record's evaluation, not from the previous one's.
TEST(StringToDateTimeValue, TakesTheNullFlagOfThisEvaluation) {
    for (bool isNull : {false, true}) {
        SCOPED_TRACE(testing::Message() << "NULL result " << isNull);
        const smart_ptr<I_Value> date = MakeValue(kTypeDate);
        const smart_ptr<FakeNode> time = Node(kDataTime, kHalfPast12);
        // The stale flag is the opposite of the real one, so either loop pass catches a flag read
        // too early. With `isNull` false, a premature IsNull answers true and the date would
        // wrongly become NULL.
        time->staleNull = !isNull;
        time->isNullResult = isNull;
        StringToDateTimeValue(date, time, 0);
        EXPECT_EQ(date->get_IsNull(), isNull);

        // The mirrored pair, a date into a time, where the node's data is equally unneeded but the
        // evaluation is not.
        const smart_ptr<I_Value> clock = MakeValue(kTypeTime);
        const smart_ptr<FakeNode> day = Node(kDataDate, kMarch7);
        day->staleNull = !isNull;
        day->isNullResult = isNull;
        StringToDateTimeValue(clock, day, 0);
        EXPECT_EQ(clock->get_IsNull(), isNull);
    }
}

TEST(StringToDateTimeValue, WritesNoDataIntoABinaryValue) {
    const smart_ptr<I_Value> value = internal::CreateValue(kTypeFixedBinary, kValueNullable, 4);
    value->put_String(String(u"ABCD"));
    // The result 5 is not NULL, so the flag stays clear while the four characters already stored
    // must remain.
    StringToDateTimeValue(value, Node(kDataInteger, 5), 0);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(TextOf(*value), "ABCD");
}

}  // namespace
}  // namespace kor
