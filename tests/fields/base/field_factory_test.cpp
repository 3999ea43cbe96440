/*
 * Covers the creation of fields, either alone with CreateField or as a column of a table with
 * CreateTableField. The second checks the name and the identity rules, attaches the field and then
 * sets it up, so a late failure has to undo the attaching. The tests therefore look at the field
 * count, the attached count and the lookup by name as well as at the error code.
 */
#include <gtest/gtest.h>

#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor::test {
namespace {

TEST(FieldFactory, RefusesTypeCodesWithoutAFieldClass) {
    for (u16 code : {0, 1, 14, 15, 26, 27, 31, 200})
        EXPECT_EQ(CodeOf([&] { CreateField(String("f"), VALUE_TYPE(code)); }), err::kFieldTypeRefused) << code;
    // This loop relies on the codes from kTypeByte to kTypeULLong being consecutive, with a field
    // class for each of them.
    for (u16 code = kTypeByte; code <= kTypeULLong; ++code)
        EXPECT_TRUE(CreateField(String("f"), VALUE_TYPE(code))) << code;
}

TEST(FieldFactory, TakesOnlyValidIdentifiersAsNames) {
    // 128 characters is the longest name accepted and 129 the first length refused.
    const String longest(std::u16string(128, u'a').c_str());
    const String tooLong(std::u16string(129, u'a').c_str());
    EXPECT_TRUE(CreateField(longest, kTypeLong));
    EXPECT_TRUE(CreateField(String("_x"), kTypeLong));
    for (const String& bad : {tooLong, String(""), String("1a")})
        EXPECT_EQ(CodeOf([&] { CreateField(bad, kTypeLong); }), err::kInvalidFieldName);
}

TEST(FieldFactory, AddsASetUpColumnToTheTable) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("n"), kTypeUShort, kFieldNullable, nullptr);
    EXPECT_EQ(table->get_AttachedCount(), 1u);
    // Names are looked up without regard to case, so "N" finds the column "n".
    EXPECT_EQ(table->get_Field(String("N")).get(), static_cast<I_Field*>(field.get()));
    EXPECT_EQ(field->get_ID(), 1);
    EXPECT_EQ(field->get_Position(), 1);
    EXPECT_EQ(field->get_Type(), kTypeUShort);
    EXPECT_TRUE(field->get_Nullable());
}

TEST(FieldFactory, ChecksTheNameIsFreeBeforeAnythingElse) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    CreateTableField(table, String("n"), kTypeLong, kFieldNoFlags, nullptr);
    // Type code 14 is refused on its own, as the first test shows. Getting the name error here
    // proves that the name is checked first.
    EXPECT_EQ(CodeOf([&] { CreateTableField(table, String("N"), VALUE_TYPE(14), kFieldNoFlags, nullptr); }),
              err::kFieldNameNotUnique);
}

TEST(FieldFactory, RefusesIdentityFieldsThatAreNoBareULong) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    EXPECT_EQ(CodeOf([&] { CreateTableField(table, String("id"), kTypeLong, kFieldAutoInc, nullptr); }),
              err::kFieldTypeRefused);
    // The type is right this time, but an identity field may not carry a length property, so a
    // different error is expected.
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(4));
    EXPECT_EQ(CodeOf([&] { CreateTableField(table, String("id"), kTypeULong, kFieldAutoInc, properties); }),
              err::kIdentityFieldRefused);
    EXPECT_EQ(table->get_FieldCount(), 0);
    EXPECT_EQ(table->get_AttachedCount(), 0u);
}

TEST(FieldFactory, LeavesTheTableAsItWasWhenTheSetUpFails) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_PropertyContainer> tooLong = new PropertyContainer;
    tooLong->Add(new Prop_MaxLen(70000));
    // The length is refused once the field has joined the record.
    EXPECT_EQ(CodeOf([&] { CreateTableField(table, String("c"), kTypeFixedBinary, kFieldNoFlags, tooLong); }),
              err::kMaxLengthOutOfRange);
    // The field had already joined the record when 70000 was refused, so it has to be taken out
    // again. Creating another field under the same name shows that the name was released too.
    EXPECT_EQ(table->get_FieldCount(), 0);
    EXPECT_FALSE(table->get_Field(String("c")));
    EXPECT_TRUE(CreateTableField(table, String("c"), kTypeLong, kFieldNoFlags, nullptr));
}

}  // namespace
}  // namespace kor::test
