#include "database/copy/tmp_link_fields.h"

#include "database/copy/copy_fixture.h"

namespace kor::test {
namespace {

constexpr const char* kTmpKeyName = "_TMP_KEY_FIELD_KESTROLAN2";

// "Persons" hold the records pointed at, "Orders" an ObjectPtr field "buyer" into them.
class TmpLinkFieldsTest : public CopyTest {
protected:
    TmpLinkFieldsTest() {
        Field(persons, "tag", kTypeLong);
        Field(orders, "tag", kTypeLong);
    }
    std::string PtrNameOf(const smart_ptr<I_FieldEx>& field) {
        return "_TMP_PTR_FIELD_KESTROLAN2_" + std::to_string(field->get_Table()->get_ID()) + "_" +
               std::to_string(field->get_ID());
    }

    smart_ptr<DatabaseWithTriggers> db = MakeDatabase("db");
    smart_ptr<I_TableEx> persons = Table(db, "Persons");
    smart_ptr<I_TableEx> orders = Table(db, "Orders");
};

TEST_F(TmpLinkFieldsTest, ATableHasOneTemporaryKeyFieldKeptOutOfTheSchema) {
    EXPECT_FALSE(FindTmpKeyField(smart_ptr<I_Table>(persons.get())));
    EXPECT_FALSE(GetOrCreateTmpKeyField(nullptr));
    const smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(persons.get()));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->get_Name(), String(kTmpKeyName));
    EXPECT_EQ(key->get_Type(), kTypeULong);
    EXPECT_TRUE(key->get_TempVolume());
    EXPECT_EQ(key->get_TmpPartner(), TmpPartner::TmpKeyField());

    // A second request finds the field and leaves its partner word alone.
    key->put_TmpPartner(TmpPartner());
    EXPECT_EQ(GetOrCreateTmpKeyField(smart_ptr<I_Table>(persons.get())), key);
    EXPECT_EQ(FindTmpKeyField(smart_ptr<I_Table>(persons.get())), key);
    EXPECT_EQ(key->get_TmpPartner(), TmpPartner());
    EXPECT_EQ(persons->get_FieldCount(), 2u);
}

TEST_F(TmpLinkFieldsTest, ATemporaryPointerFieldIsNamedByItsFieldAndTakesOverItsUniqueFlag) {
    const smart_ptr<I_FieldEx> plain = Pointer(orders, persons, "buyer");
    const smart_ptr<I_FieldEx> unique = Pointer(orders, persons, "seller", kFieldNullable | kFieldUnique);

    const smart_ptr<I_FieldEx> plainTmp = MakeTmpFieldsForObjectPtr(plain);
    const smart_ptr<I_FieldEx> key = FindTmpKeyField(smart_ptr<I_Table>(persons.get()));
    ASSERT_TRUE(plainTmp && key);
    EXPECT_EQ(plainTmp->get_Name().toUTF8(), PtrNameOf(plain));
    EXPECT_EQ(MakeTmpPtrFieldName(smart_ptr<I_Field>(plain.get())).toUTF8(), PtrNameOf(plain));
    EXPECT_EQ(plainTmp->get_TmpPartner(), TmpPartner::Field(key.get()));
    EXPECT_TRUE(plainTmp->get_Nullable());
    EXPECT_TRUE(plainTmp->get_TempVolume());
    EXPECT_FALSE(plainTmp->get_Unique());
    EXPECT_FALSE(plain->get_Unique());

    const smart_ptr<I_FieldEx> uniqueTmp = MakeTmpFieldsForObjectPtr(unique);
    EXPECT_EQ(FindTmpKeyField(smart_ptr<I_Table>(persons.get())), key);
    EXPECT_TRUE(uniqueTmp->get_Unique());
    EXPECT_TRUE(uniqueTmp->get_Nullable());
    EXPECT_FALSE(unique->get_Unique());

    EXPECT_FALSE(CreateTmpPtrField(plain, nullptr));
    EXPECT_FALSE(CreateTmpPtrField(nullptr, key));
    EXPECT_EQ(CodeOf([&] { MakeTmpFieldsForObjectPtr(orders->get_FieldEx(String("tag"))); }), 0x9050Bu);
}

// Source RecIDs 7, 8 and 9 became records 1, 2 and 3 of the persons; orders name them by
// their source RecIDs, or by none. Two NULL pointers in a unique pointer field stay NULL.
TEST_F(TmpLinkFieldsTest, FillingPointsEachRecordAtTheRecordThatHadItsSourceRecID) {
    const smart_ptr<I_FieldEx> buyer = Pointer(orders, persons, "buyer", kFieldNullable | kFieldUnique);
    const smart_ptr<I_FieldEx> tmp = MakeTmpFieldsForObjectPtr(buyer);
    const std::string key = kTmpKeyName;
    const std::string ptr = tmp->get_Name().toUTF8();
    for (const i64 former : {7, 8, 9}) Add(persons, {{"tag", former * 10}, {key, former}});
    for (const auto& [tag, former] : std::vector<std::pair<i64, i64>>{{1, 9}, {2, kNull}, {3, 7}, {4, kNull}, {5, 4}})
        Add(orders, {{"tag", tag}, {ptr, former}});

    FillObjectPtrField(buyer, tmp);
    EXPECT_EQ(TagsPointedAt(orders, "buyer", persons), (Pairs{{1, 90}, {2, kNull}, {3, 70}, {4, kNull}, {5, kNull}}));
    EXPECT_TRUE(buyer->get_Unique());
    EXPECT_TRUE(tmp->get_Indexed());
}

TEST_F(TmpLinkFieldsTest, FillingFromAFieldWithoutAPartnerFieldChangesNothing) {
    const smart_ptr<I_FieldEx> buyer = Pointer(orders, persons, "buyer");
    const smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(persons.get()));
    Add(persons, {{"tag", 10}, {kTmpKeyName, 1}});
    Add(orders, {{"tag", 1}, {"buyer", kNull}});
    FillObjectPtrField(buyer, key);
    FillObjectPtrField(buyer, orders->get_FieldEx(String("tag")));
    EXPECT_EQ(TagsWith(orders, "buyer"), (Pairs{{1, kNull}}));
}

TEST_F(TmpLinkFieldsTest, LinkPairsAreTranslatedThroughBothTemporaryKeys) {
    const smart_ptr<I_FieldEx> left = GetOrCreateTmpKeyField(smart_ptr<I_Table>(persons.get()));
    const smart_ptr<I_FieldEx> right = GetOrCreateTmpKeyField(smart_ptr<I_Table>(orders.get()));
    for (const i64 former : {5, 3}) Add(persons, {{kTmpKeyName, former}});
    for (const i64 former : {8, 2, 6}) Add(orders, {{kTmpKeyName, former}});
    struct Case {
        RecID left, right, newLeft, newRight;
    };
    for (const Case& c : {Case{3, 6, 2, 3}, Case{5, 8, 1, 1}, Case{4, 2, 0, 2}, Case{5, 7, 1, 0}}) {
        RecID l = c.left;
        RecID r = c.right;
        ProcessLinkTmpFields(smart_ptr<I_Field>(left.get()), smart_ptr<I_Field>(right.get()), l, r);
        EXPECT_EQ(l, c.newLeft) << c.left;
        EXPECT_EQ(r, c.newRight) << c.right;
    }
}

}  // namespace
}  // namespace kor::test
