/*
 * Shows what the base classes for integer, double and numeric functions add to a class that
 * overrides just a few getters. Three small functions supply the values, and the tests read them
 * through getters that the bases derive, such as text or another number type. Null travels the
 * same way: reading an argument sets the function's flag, and the next read sets it again.
 */
#include <gtest/gtest.h>

#include "expressions/support/expression_doubles.h"

namespace kor::test {
namespace {

// An integer function: the 64-bit value of its argument, or -12 without one.
class Minus12 final : public ENode_Func_Int {
public:
    using ENode_Func_Int::ENode_Func_Int;
    // Without an argument nothing else sets the null flag, so it is cleared here by hand;
    // otherwise ArgLLong takes it over from the argument.
    i64 get_LLong(RecID recID) override {
        if (get_ArgumentCount() == 0) {
            mIsNull = false;
            return -12;
        }
        return ArgLLong(1, recID);
    }
    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
};

// A double function: its argument's double, or -2.9.
class Real final : public ENode_Func_Double {
public:
    using ENode_Func_Double::ENode_Func_Double;
    // The sole getter of this class; its integers and text come from the base.
    double get_Double(RecID recID) override {
        if (get_ArgumentCount() == 0) {
            mIsNull = false;
            return -2.9;
        }
        return ArgDouble(1, recID);
    }
};

// A function of its argument's kind: the negated argument.
class Negated final : public ENode_Func_Num {
public:
    using ENode_Func_Num::ENode_Func_Num;
    // Negating as unsigned makes the smallest 64-bit integer wrap to itself, where signed negation
    // would overflow, which C++ leaves undefined.
    i64 get_LLong(RecID recID) override { return static_cast<i64>(0 - static_cast<u64>(ArgLLong(1, recID))); }
    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
    double get_Double(RecID recID) override { return -ArgDouble(1, recID); }
};

TEST(IntegerFunctions, GiveTheirDoubleAndTextFromTheir64BitValue) {
    smart_ptr<I_ENode> f(new Minus12);
    EXPECT_EQ(f->get_DataType(), kDataInteger);
    EXPECT_EQ(f->get_Double(0), -12.0);
    EXPECT_EQ(TextOf(*f), "-12");
    EXPECT_EQ(f->get_MaxLength(0), ENode_Func_Int::kTextRoom);
    UChar buffer[3];
    // A buffer of three places takes two characters of "-12", and the returned count gives the
    // length of the cut text.
    EXPECT_EQ(std::u16string(buffer, f->CopyString(0, buffer, 3)), u"-1");
    smart_ptr<I_ENode> big(new Minus12(Int(std::numeric_limits<i64>::min())));
    EXPECT_EQ(TextOf(*big), "-9223372036854775808");
    EXPECT_EQ(big->get_Double(0), -9223372036854775808.0);
    f->Prepare(nullptr);
    EXPECT_EQ(f->get_LengthState(), kLengthUnbounded);
    EXPECT_EQ(f->get_MaxLength(0), ENode_Func_Int::kTextRoom);
}

TEST(IntegerFunctions, WithoutAGetterOfTheirOwnReadAsNull) {
    smart_ptr<I_ENode> bare(new ENode_Func_Int(Int(5)));
    // The argument 5 is not passed through by the base. Reading twice shows that the null answer
    // does not depend on an earlier read.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bare->get_LLong(0), 0);
        EXPECT_TRUE(bare->IsNull());
    }
    EXPECT_EQ(bare->get_Double(0), 0.0);
    EXPECT_TRUE(bare->IsNull());
    EXPECT_FALSE(bare->get_String(0, kNoLengthLimit).has_value());
}

TEST(DoubleFunctions, CutTheirValueTowardZeroForIntegerReaders) {
    smart_ptr<I_ENode> f(new Real);
    EXPECT_EQ(f->get_DataType(), kDataDouble);
    // Cutting -2.9 toward zero gives -2; rounding down would give -3.
    EXPECT_EQ(f->get_Long(0), -2);
    EXPECT_EQ(f->get_LLong(0), -2);
    EXPECT_EQ(TextOf(*f), "-2.9");
    smart_ptr<I_ENode> huge(new Real(Dbl(1e19)));
    // 1e19 is above the 64-bit maximum of about 9.22e18, so both integer getters stop at their
    // limit, while the text still shows the double.
    EXPECT_EQ(huge->get_LLong(0), std::numeric_limits<i64>::max());
    EXPECT_EQ(huge->get_Long(0), std::numeric_limits<i32>::max());
    EXPECT_EQ(TextOf(*huge), "1e+19");
}

TEST(ResultKindFunctions, TakeTheNullOfAnArgumentAndClearItOnTheNextRecord) {
    auto column = Leaf();
    column->number = 7;
    // The three functions share one column, so switching its null flag changes what each of them
    // reads next.
    smart_ptr<I_ENode> nodes[] = {smart_ptr<I_ENode>(new Minus12(column)), smart_ptr<I_ENode>(new Real(column)),
                                  smart_ptr<I_ENode>(new Negated(column))};
    for (const auto& f : nodes) {
        column->null = true;
        EXPECT_EQ(f->get_LLong(0), 0);
        EXPECT_TRUE(f->IsNull());
        EXPECT_EQ(f->get_Double(0), 0.0);
        EXPECT_TRUE(f->IsNull());
        EXPECT_FALSE(f->get_String(0, kNoLengthLimit).has_value());
        column->null = false;
        // The same record is read again with 7 in the column, so a value or flag kept from the
        // null read would show here.
        EXPECT_NE(f->get_LLong(0), 0);
        EXPECT_FALSE(f->IsNull());
        EXPECT_TRUE(f->get_String(0, kNoLengthLimit).has_value());
    }
}

TEST(NumericFunctions, FollowTheKindOfTheirArgument) {
    smart_ptr<I_ENode> integer(new Negated(Int(5)));
    EXPECT_EQ(integer->get_DataType(), kDataInteger);
    // The sign makes the text longer than the argument's; nothing cuts it.
    EXPECT_EQ(TextOf(*integer), "-5");
    std::optional<String> whole = integer->get_String(0, kNoLengthLimit);
    // The argument's text has one character and the result has two, so the length must come from
    // the result.
    EXPECT_EQ(whole->length(), 2);
    smart_ptr<I_ENode> smallest(new Negated(Int(std::numeric_limits<i64>::min())));
    EXPECT_EQ(smallest->get_LLong(0), std::numeric_limits<i64>::min()) << "wraps";
    smart_ptr<I_ENode> real(new Negated(Dbl(0.5)));
    EXPECT_EQ(real->get_DataType(), kDataDouble);
    EXPECT_EQ(TextOf(*real), "-0.5");
    smart_ptr<I_ENode> text(new Negated(Str("12")));
    // A text is read as the number it spells, fractions included.
    EXPECT_EQ(text->get_DataType(), kDataDouble);
    EXPECT_EQ(TextOf(*text), "-12");
    EXPECT_FALSE(text->IsNull());
    // Kept as an integer, "2.5" would lose its fraction and give -2.
    EXPECT_EQ(TextOf(*smart_ptr<I_ENode>(new Negated(Str("2.5")))), "-2.5");
}

}  // namespace
}  // namespace kor::test
