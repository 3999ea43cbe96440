/*
 * Covers the making of constant nodes from three sources: a stored value, a declared type, and the
 * result of evaluating another node. Each test builds a source, converts it and reads the node
 * back through its getters, looking at kind, value and null state. The type of the source picks
 * the kind of constant, and types without a constant form give an empty pointer that the caller
 * has to check. As elsewhere in the expression tree, IsNull is meaningful after a getter has run.
 */
#include "expressions/variables/const_from_value.h"

#include <gtest/gtest.h>

#include <limits>

#include "expressions/date_constants.h"
#include "expressions/support/expression_doubles.h"
#include "expressions/variables/type_def.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

// Takes raw bits so that one table can feed signed and unsigned types alike; the value object of
// the given type decides what the bits mean.
smart_ptr<I_Value> ValueOf(VALUE_TYPE type, u64 bits) {
    smart_ptr<I_Value> value = internal::CreateValue(type, kValueNullable);
    value->put_ULLong(bits);
    return value;
}

smart_ptr<ENode_TypeDef> Declared(VALUE_TYPE type) {
    smart_ptr<ENode_TypeDef> declared(new ENode_TypeDef());
    declared->type = type;
    return declared;
}

// The same bits read differently by type: 0xFFFF is -1 as kTypeShort but 65535 as kTypeUShort. The
// node holds a signed 64-bit number, so just the top of kTypeULLong cannot be shown as it is, and
// its maximum comes out as -1.
TEST(ConstFromValue, ReadsEachIntegerTypeAtItsOwnWidthAndSign) {
    const struct {
        VALUE_TYPE type;
        u64 bits;
        i64 expected;
    } cases[] = {
        {kTypeBoolean, 1, 1},
        {kTypeByte, 0xFF, 255},
        {kTypeShort, 0xFFFF, -1},
        {kTypeUShort, 0xFFFF, 65535},
        {kTypeLong, 0xFFFFFFFF, -1},
        {kTypeULong, 0xFFFFFFFF, 4294967295LL},
        {kTypeRecID, 0x80000000, 2147483648LL},
        {kTypeLLong, 0x123456789ABCDEF0ULL, 0x123456789ABCDEF0LL},
        {kTypeULLong, std::numeric_limits<u64>::max(), -1},
    };
    for (const auto& c : cases) {
        smart_ptr<I_ENode> node = MakeConstFromValue2(ValueOf(c.type, c.bits));
        ASSERT_TRUE(node) << c.type;
        EXPECT_EQ(node->get_NodeKind(), kNodeIntConst) << c.type;
        EXPECT_EQ(node->get_LLong(0), c.expected) << c.type;
        EXPECT_FALSE(node->IsNull()) << c.type;
    }
}

TEST(ConstFromValue, AFloatKeepsTheFloatsOwnValue) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeFloat);
    value->put_Double(0.1);
    smart_ptr<I_ENode> node = MakeConstFromValue2(value);
    EXPECT_EQ(node->get_NodeKind(), kNodeDoubleConst);
    // 0.1 is rounded when it is stored as a float, and widening does not undo that. Comparing with
    // the double 0.1 would fail.
    EXPECT_EQ(node->get_Double(0), static_cast<double>(0.1f));
}

TEST(ConstFromValue, TextsComeWholeAndNullStaysNullOfItsKind) {
    smart_ptr<I_Value> text = internal::CreateValue(kTypeText, kValueNullable, 100000);
    // 80000 characters do not fit a 16-bit length, so a conversion that kept the length in 16 bits
    // would cut the text here.
    const std::u16string long_text(80000, u'x');
    text->put_String(long_text.data(), long_text.data() + long_text.size());
    smart_ptr<I_ENode> node = MakeConstFromValue2(text);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_String(0, kNoLengthLimit)->length(), 80000);

    for (VALUE_TYPE type : {kTypeLong, kTypeDouble, kTypeVarChar}) {
        smart_ptr<I_Value> value = internal::CreateValue(type, kValueNullable, 10);
        value->put_IsNull(true);
        smart_ptr<I_ENode> null = MakeConstFromValue2(value);
        ASSERT_TRUE(null) << type;
        // This read is made for its side effect: it evaluates the node, which settles the null
        // state that the next line asks for.
        null->get_LLong(0);
        EXPECT_TRUE(null->IsNull()) << type;
        EXPECT_FALSE(null->get_String(0, kNoLengthLimit).has_value()) << type;
    }
}

TEST(ConstFromValue, ADateCarriesItsPackedValueWhateverFormatReadsItLater) {
    const i32 leapDay = DateEncoded(2024, 2, 29);
    smart_ptr<I_Value> value = internal::CreateValue(kTypeDate, kValueNullable, nullptr);
    value->put_LLong(leapDay);
    smart_ptr<I_ENode> node = MakeConstFromValue2(value);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_DataType(), kDataDate);
    EXPECT_EQ(node->get_LLong(0), leapDay);
    EXPECT_EQ(TextOf(*node), "2024-02-29");

    // Binding another format changes how the date is written, not what it is: the packed number
    // stays the same while the text turns from 2024-02-29 into 29-02-2024. Reading the text again
    // under the new format would risk swapping day and month.
    DTFormat dayFirst;
    dayFirst.mDateFormat = kDMY;
    dynamic_cast<ENode_Date&>(*node).BindDTFormat(&dayFirst);
    EXPECT_EQ(node->get_LLong(0), leapDay);
    EXPECT_EQ(TextOf(*node), "29-02-2024");

    const i64 noon = DateTimeEncoded(DateEncoded(1999, 12, 31), TimeEncoded(12, 0, 0, 0));
    smart_ptr<I_Value> stamp = internal::CreateValue(kTypeDateTime, kValueNullable, nullptr);
    stamp->put_LLong(noon);
    EXPECT_EQ(MakeConstFromValue2(stamp)->get_LLong(0), noon);

    smart_ptr<I_Value> null = internal::CreateValue(kTypeTime, kValueNullable, nullptr);
    null->put_IsNull(true);
    smart_ptr<I_ENode> nullTime = MakeConstFromValue2(null);
    EXPECT_EQ(nullTime->get_DataType(), kDataTime);
    EXPECT_FALSE(nullTime->get_String(0, kNoLengthLimit).has_value());
    EXPECT_TRUE(nullTime->IsNull());

    // A declared DATE is the empty literal, 0 until it is prepared.
    smart_ptr<I_ENode> declared = MakeConstFromValue3(Declared(kTypeDate));
    EXPECT_EQ(declared->get_DataType(), kDataDate);
    EXPECT_EQ(declared->get_LLong(0), 0);
}

TEST(ConstFromValue, ADeclaredTypeGivesItsEmptyConstant) {
    smart_ptr<I_ENode> integer = MakeConstFromValue3(Declared(kTypeLong));
    EXPECT_EQ(integer->get_NodeKind(), kNodeIntConst);
    EXPECT_EQ(integer->get_LLong(0), 0);
    EXPECT_FALSE(integer->IsNull());

    smart_ptr<I_ENode> text = MakeConstFromValue3(Declared(kTypeVarChar));
    EXPECT_EQ(text->get_NodeKind(), kNodeStringConst);
    EXPECT_EQ(TextOf(*text), "");
}

TEST(ConstFromValue, BinaryTypesGiveNoNode) {
    // An empty pointer is the answer here, not an exception, so the caller has to turn it into an
    // error where a constant is required.
    for (VALUE_TYPE type : {kTypeFixedBinary, kTypeVarBinary, kTypeBLOB, kTypePicture, kTypeDecimal, kTypeEmpty})
        EXPECT_FALSE(MakeConstFromValue3(Declared(type))) << type;
    EXPECT_FALSE(MakeConstFromValue2(nullptr));
}

TEST(EvaluateToConstant, CopiesTheResultInTheSourcesKind) {
    auto leaf = Leaf();
    leaf->number = -3;
    smart_ptr<I_ENode> copy = EvaluateToConstant(*leaf);
    // Changing the source after the copy shows that the constant no longer depends on it: the copy
    // stays at -3.
    leaf->number = 4;
    EXPECT_EQ(copy->get_LLong(0), -3);
    EXPECT_EQ(copy->get_DataType(), kDataInteger);

    smart_ptr<ENode_Date> date(new ENode_Date(String(u"2000-01-02"), nullptr));
    // The literal holds just its text until a format is bound. With a null format, 2000-01-02 is
    // read as year, month, day.
    date->BindDTFormat(nullptr);
    smart_ptr<I_ENode> dateCopy = EvaluateToConstant(*date);
    EXPECT_EQ(dateCopy->get_DataType(), kDataDate);
    EXPECT_EQ(dateCopy->get_LLong(0), DateEncoded(2000, 1, 2));

    smart_ptr<I_ENode> null = EvaluateToConstant(*Null());
    // The null literal keeps its special tag through the copy, so it can still be told from a
    // typed constant that happens to be null.
    EXPECT_EQ(null->get_SpecialTag(), kTagNullLiteral);
    EXPECT_EQ(EvaluateToConstant(*Dbl(1.5))->get_Double(0), 1.5);
}

}  // namespace
}  // namespace kor::test
