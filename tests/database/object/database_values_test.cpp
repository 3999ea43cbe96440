#include <gtest/gtest.h>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "fields/string_fields.h"
#include "kshared/sets/bit_set.h"

namespace kor {
namespace {

using test::StoragePlace;

// A value that a host makes of the database, with nothing but its type, holds the text put into
// it whole, and searches with it find what that text finds.
TEST(DatabaseValues, AFreeStandingValueHasRoomForTheTextPutIntoIt) {
    StoragePlace place;
    auto database = CreatedDiskDatabase(place, "shop");
    struct Case {
        VALUE_TYPE type;
        const char16_t* text;
        const char16_t* shown;
    };
    const std::u16string longText(KVarChar::kMaxChars, u'x');
    const Case cases[] = {
        {kTypeString, u"%e%", u"%e%"},
        {kTypeVarChar, u"%e%", u"%e%"},
        {kTypeVarChar, longText.c_str(), longText.c_str()},
        {kTypeText, u"%e%", u"%e%"},
        {kTypeVarBinary, u"4142", u"4142"},
        {kTypeFixedBinary, u"4142", u"4142"},
        {kTypeLong, u"42", u"42"},
        {kTypeDate, u"2001-02-03", u"2001-02-03"},
    };
    for (const Case& c : cases) {
        const smart_ptr<I_Value> value = database->CreateValue(c.type, 0, nullptr);
        ASSERT_TRUE(value) << c.type;
        value->put_String(String(c.text));
        EXPECT_EQ(value->get_String().toUTF8(), String(c.shown).toUTF8()) << c.type;
    }

    auto table = database->CreateTableEx(String("person"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto name = table->AddField(String("name"), kTypeVarChar, kFieldNullable, nullptr);
    for (const char16_t* person : {u"Ada", u"Bea", u"Cy"}) {
        name->get_ValueForChange(kKeepOldValue)->put_String(String(person));
        table->AddRecord();
    }
    const smart_ptr<I_Value> pattern = database->CreateValue(kTypeVarChar, 0, nullptr);
    pattern->put_String(String(u"%e%"));
    const smart_ptr<BitSet> found = name->FindLike(pattern, u'\\', nullptr, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 1u);
    EXPECT_TRUE(found->Include(2));
    database->Close();
}

}  // namespace
}  // namespace kor
