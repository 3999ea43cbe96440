/*
 * Checks the constant nodes of expressions: how integer, double, text and null constants read as
 * numbers and text, take assignments, make values and dump themselves. Several groups run a table
 * of cases through new nodes, and ExpectReads holds the comparison shared by the integer and text
 * tables. The assignment tests instead change one node step by step, so an expectation there
 * depends on the assignments before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expressions/support/expression_doubles.h"

namespace kor::test {
namespace {

constexpr i64 kMin64 = std::numeric_limits<i64>::min();
constexpr i64 kMax64 = std::numeric_limits<i64>::max();

// What a constant answers at each width and as text.
struct Reading {
    i32 asLong;
    i64 asLLong;
    double asDouble;
    const char* text;
};

// NaN never equals itself, so it needs a branch of its own. IsNull comes last to show that the
// readings before it did not turn the node null.
void ExpectReads(I_ENode& node, const Reading& r, const std::string& what) {
    EXPECT_EQ(node.get_Long(0), r.asLong) << what;
    EXPECT_EQ(node.get_LLong(0), r.asLLong) << what;
    if (std::isnan(r.asDouble)) {
        EXPECT_TRUE(std::isnan(node.get_Double(0))) << what;
    } else {
        EXPECT_EQ(node.get_Double(0), r.asDouble) << what;
    }
    EXPECT_EQ(TextOf(node), r.text) << what;
    EXPECT_FALSE(node.IsNull()) << what;
}

TEST(IntegerConstant, ReadsAtEveryWidth) {
    // The 32-bit reading keeps the low half without a clamp: 2^32 + 5 reads 5, the largest 64-bit
    // value reads -1 and the smallest reads 0. The smallest 32-bit value is written as -2147483647
    // - 1 because 2147483648 does not fit an int.
    const struct {
        i64 value;
        Reading reading;
    } cases[] = {
        {0, {0, 0, 0.0, "0"}},
        {-1, {-1, -1, -1.0, "-1"}},
        {(i64{1} << 32) + 5, {5, (i64{1} << 32) + 5, 4294967301.0, "4294967301"}},
        {2147483648, {-2147483647 - 1, 2147483648, 2147483648.0, "2147483648"}},
        {kMax64, {-1, kMax64, 9223372036854775807.0, "9223372036854775807"}},
        {kMin64, {0, kMin64, -9223372036854775808.0, "-9223372036854775808"}},
    };
    for (const auto& c : cases) {
        ENode_Int node(c.value);
        ExpectReads(node, c.reading, std::to_string(c.value));
        EXPECT_EQ(node.get_MaxLength(0), std::strlen(c.reading.text));
    }
}

TEST(DoubleConstant, CutsTowardZeroAndHoldsIntegersWithinTheirRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Doubles are clamped where integers are cut: 3e9 reads 2147483647 at 32 bits but 3000000000
    // at 64. 9223372036854775808.0 is 2^63, one more than the largest i64, and so reads as that
    // largest. NaN has no side to clamp to and reads 0.
    const struct {
        double value;
        i32 asLong;
        i64 asLLong;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {-0.0, 0, 0},
        {3e9, 2147483647, 3000000000},
        {-3e9, -2147483647 - 1, -3000000000},
        {1e300, 2147483647, kMax64},
        {-1e300, -2147483647 - 1, kMin64},
        {9223372036854775808.0, 2147483647, kMax64},
        {nan, 0, 0},
        {std::numeric_limits<double>::infinity(), 2147483647, kMax64},
    };
    for (const auto& c : cases) {
        ENode_Double node(c.value);
        EXPECT_EQ(node.get_Long(0), c.asLong) << c.value;
        EXPECT_EQ(node.get_LLong(0), c.asLLong) << c.value;
        EXPECT_FALSE(node.IsNull());
    }
    ENode_Double half(0.5);
    EXPECT_EQ(TextOf(half), "0.5");
    EXPECT_EQ(half.get_Double(0), 0.5);
}

TEST(StringConstant, ReadsItsNumbersFromItsText) {
    // The number comes from the start of the text, after blanks, and ends at the first character
    // that does not belong to it: " 2.5x" gives 2.5, and "012" is decimal 12, not octal. A text
    // without a number reads 0 and is still not null.
    const struct {
        const char* text;
        Reading reading;
    } cases[] = {
        {"12345", {12345, 12345, 12345.0, "12345"}},
        {"-7", {-7, -7, -7.0, "-7"}},
        {" 2.5x", {2, 2, 2.5, " 2.5x"}},
        {"012", {12, 12, 12.0, "012"}},
        {"abc", {0, 0, 0.0, "abc"}},
        {"", {0, 0, 0.0, ""}},
        {"grüße", {0, 0, 0.0, "grüße"}},
    };
    for (const auto& c : cases) {
        ENode_Str node{std::string(c.text)};
        ExpectReads(node, c.reading, c.text);
    }
    // The length counts characters: the word has 5, though it takes 7 bytes in UTF-8.
    EXPECT_EQ(ENode_Str(std::string("grüße")).get_MaxLength(0), 5u);
    const UChar units[] = u"abcdef";
    // A length of 3 takes the first three units, and -1 takes the text up to its terminating zero.
    EXPECT_EQ(TextOf(*smart_ptr<I_ENode>(new ENode_Str(units, 3))), "abc");
    EXPECT_EQ(TextOf(*smart_ptr<I_ENode>(new ENode_Str(units, -1))), "abcdef");
    EXPECT_EQ(TextOf(*smart_ptr<I_ENode>(new ENode_Str(nullptr, 4))), "");
}

TEST(Constants, CutTextsToTheLimitAndTheCapacity) {
    for (smart_ptr<I_ENode> node : {Int(12345), Str("12345"), Dbl(12345.0)}) {
        EXPECT_EQ(TextOf(*node, 3), "123");
        EXPECT_EQ(TextOf(*node, 0), "");
        EXPECT_EQ(TextOf(*node, 99), "12345");
        // The capacity includes the terminating zero, so 3 leaves room for two characters. The #
        // fill shows a write past the end, and a buffer of 12 keeps index 10, the largest looked
        // at, inside it.
        const struct {
            u32 capacity;
            std::u16string written;
        } copies[] = {{1, u""}, {3, u"12"}, {5, u"1234"}, {6, u"12345"}, {10, u"12345"}};
        for (const auto& c : copies) {
            UChar buffer[12];
            std::fill(std::begin(buffer), std::end(buffer), u'#');
            UChar* end = node->CopyString(0, buffer, c.capacity);
            EXPECT_EQ(std::u16string(buffer, end), c.written) << c.capacity;
            EXPECT_EQ(*end, 0);
            EXPECT_EQ(buffer[c.capacity], u'#') << "wrote past the capacity";
        }
        // With capacity 0 there is no room even for the zero, so nothing may be written and the
        // start comes back.
        UChar untouched = u'#';
        EXPECT_EQ(node->CopyString(0, &untouched, 0), &untouched);
        EXPECT_EQ(untouched, u'#');
    }
}

TEST(Constants, TakeTheWholeValueOfAnAssignmentIncludingNull) {
    // Integers keep all 64 bits; texts convert; NULL stays NULL.
    smart_ptr<ENode_Int> integer(new ENode_Int(123456));
    integer->AssignValue(Int(7));
    EXPECT_EQ(TextOf(*integer), "7");
    UChar buffer[8];
    // One character long: nothing of the earlier 123456 may survive the assignment.
    EXPECT_EQ(integer->CopyString(0, buffer, 8) - buffer, 1);
    integer->AssignValue(Int(i64{1} << 40));
    EXPECT_EQ(integer->get_LLong(0), i64{1} << 40);
    integer->AssignValue(Str("-12"));
    EXPECT_EQ(integer->get_LLong(0), -12);
    integer->AssignValue(Dbl(-2.9));
    EXPECT_EQ(integer->get_LLong(0), -2);
    integer->AssignValue(Null());
    EXPECT_TRUE(integer->IsNull());
    EXPECT_EQ(integer->get_LLong(0), 0);
    // Asked again because the number read in between is 0: reading a null must not make it a
    // value.
    EXPECT_TRUE(integer->IsNull());
    EXPECT_FALSE(integer->get_String(0, kNoLengthLimit).has_value());
    EXPECT_TRUE(integer->MakeValue()->get_IsNull());
    integer->AssignValue(Int(3));
    EXPECT_FALSE(integer->IsNull());
    EXPECT_EQ(integer->get_LLong(0), 3);

    smart_ptr<ENode_Double> real(new ENode_Double(1.0));
    real->AssignValue(Int(i64{1} << 40));
    EXPECT_EQ(real->get_Double(0), 1099511627776.0);
    real->AssignValue(Null());
    EXPECT_TRUE(real->IsNull());
    EXPECT_TRUE(real->MakeValue()->get_IsNull());

    smart_ptr<ENode_Str> text(new ENode_Str(std::string("abc")));
    text->AssignValue(Str(""));
    EXPECT_FALSE(text->IsNull());
    EXPECT_EQ(TextOf(*text), "");
    text->AssignValue(Int(-5));
    EXPECT_EQ(TextOf(*text), "-5");
    EXPECT_EQ(text->get_MaxLength(0), 2u);
    text->AssignValue(Null());
    EXPECT_TRUE(text->IsNull());
    EXPECT_FALSE(text->get_String(0, kNoLengthLimit).has_value());
}

TEST(Constants, KeepAPrivateCopySoLaterChangesOfTheSourceDoNotReachThem) {
    smart_ptr<ENode_Str> source(new ENode_Str(std::string("first")));
    smart_ptr<ENode_Str> variable(new ENode_Str(String()));
    variable->AssignValue(source);
    source->AssignValue(Str("second"));
    EXPECT_EQ(TextOf(*variable), "first");
    // A failing source leaves the old value.
    struct Throwing final : ENode {
        Throwing() : ENode(kNodeFunction) {}
        i64 get_LLong(RecID) override { throw xException(0x9050B); }
    };
    smart_ptr<ENode_Int> integer(new ENode_Int(5));
    EXPECT_THROW(integer->AssignValue(smart_ptr<I_ENode>(new Throwing)), xException);
    EXPECT_EQ(integer->get_LLong(0), 5);
    EXPECT_FALSE(integer->IsNull());
}

TEST(Constants, MakeValuesOfTheirOwnType) {
    smart_ptr<I_Value> big = Int(i64{1} << 40)->MakeValue();
    EXPECT_EQ(big->get_Type(), kTypeLLong);
    EXPECT_EQ(big->get_LLong(), i64{1} << 40);
    smart_ptr<I_Value> real = Dbl(-0.25)->MakeValue();
    EXPECT_EQ(real->get_Type(), kTypeDouble);
    EXPECT_EQ(real->get_Double(), -0.25);
    smart_ptr<I_Value> text = Str("héllo")->MakeValue();
    EXPECT_EQ(text->get_Type(), kTypeString);
    EXPECT_EQ(text->get_String().toU16(), u"héllo");
    EXPECT_FALSE(text->get_IsNull());
    // The null literal makes no value object at all, while a constant that was assigned null makes
    // one that answers get_IsNull.
    EXPECT_EQ(Null()->MakeValue(), nullptr);
}

TEST(NullLiteral, IsAConstantThatReadsNullFromTheStart) {
    smart_ptr<I_ENode> null = Null();
    EXPECT_TRUE(null->IsNull());
    EXPECT_TRUE(null->IsConstant());
    EXPECT_EQ(null->get_SpecialTag(), kTagNullLiteral);
    EXPECT_EQ(null->get_DataType(), kDataUnknown);
    EXPECT_FALSE(null->get_String(0, kNoLengthLimit).has_value());
    u16 flag = 0;
    u32 length = 0;
    EXPECT_EQ(null->get_FieldType(flag, length), kTypeLLong);
    // The tag tells the literal apart: these ordinary constants are constant too but carry
    // kTagNone.
    for (smart_ptr<I_ENode> c : {Int(0), Dbl(0.0), Str("")}) {
        EXPECT_TRUE(c->IsConstant());
        EXPECT_EQ(c->get_SpecialTag(), kTagNone);
    }
}

TEST(Constants, DumpTheirValues) {
    const struct {
        smart_ptr<I_ENode> node;
        std::string dump;
    } cases[] = {
        {Null(), "ENode_Null\n"}, {Int(-42), "ENode_Int( -42 )\n"}, {Dbl(2.5), "2.5\n"},
        {Dbl(0.0), ""},           {Str("grüße"), "grüße\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(DumpOf(*query_interface<I_Node>(c.node)), c.dump);
    smart_ptr<ENode_Int> unset(new ENode_Int(1));
    // An integer constant set to null keeps its own name in the dump, unlike the literal, which
    // dumps as ENode_Null.
    unset->SetNull();
    EXPECT_EQ(DumpOf(*unset), "ENode_Int( NULL )\n");
}

}  // namespace
}  // namespace kor::test
