/*
 * Tests filling an ObjectPtr field from keys: for each order, FillFromKeys looks for the person
 * whose key equals the order's key value and stores that person's RecID. Each test adds its own
 * fields to the two tables, stores the keys, fills the pointer and reads it back, with -1 standing
 * for no value.
 */
#include "conversion_fixture.h"

namespace kor::test {
namespace {

// "Persons" (5 records) hold keys, "Orders" (6 records) the keys of the persons they are to
// point to.
class ObjectPtrFillTest : public ConversionTest {
protected:
    ObjectPtrFillTest() : persons(MakeTable("Persons", 5)), orders(MakeTable("Orders", 6)) {}

    // `key` belongs to the table pointed to and `keyValues` to the table that holds the pointer;
    // other combinations are refused with 0x81505.
    static void Fill(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& key,
                     const smart_ptr<I_FieldEx>& keyValues) {
        query_interface<I_FldObjectPtr>(pointer)->FillFromKeys(key, keyValues);
    }

    smart_ptr<Table> persons, orders;
};

TEST_F(ObjectPtrFillTest, PointsEachRecordAtTheLiveRecordWithItsKey) {
    const smart_ptr<I_FieldEx> code = LongField(persons, "code", kFieldNullable);
    Store(code, {7, 8, -1, 8, 9});
    persons->DeleteRecord(5);
    const smart_ptr<I_FieldEx> personCode = LongField(orders, "personCode", kFieldNullable);
    Store(personCode, {8, 7, 9, -1, 5, 8});
    const smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");

    Fill(owner, code, personCode);
    // 8 is held by persons 2 and 4: the higher wins. 9 was the deleted person's, 5 nobody's,
    // and a NULL key value matches no NULL.
    EXPECT_EQ(Stored(owner), (std::vector<i64>{4, 1, -1, -1, -1, 4}));
    EXPECT_EQ(PairsOf(AsLink(owner)), (Pairs{{4, 1}, {1, 2}, {4, 6}}));
    // The field was made without an index, so it got one from the fill, while its values stayed
    // the same.
    EXPECT_TRUE(personCode->get_Indexed());
    EXPECT_FALSE(owner->get_Unique());
    EXPECT_EQ(Stored(personCode), (std::vector<i64>{8, 7, 9, -1, 5, 8}));
}

TEST_F(ObjectPtrFillTest, AUniqueKeyValuesFieldMakesThePointerUnique) {
    const smart_ptr<I_FieldEx> code = LongField(persons, "code", kFieldNullable);
    Store(code, {7, 8, 9, 10, 11});
    const smart_ptr<I_FieldEx> personCode = LongField(orders, "personCode", kFieldNullable | kFieldUnique);
    // Orders 5 and 6 get no value. They and order 3 end up with NULL pointers, which may repeat
    // even though the pointer becomes unique.
    Store(personCode, {11, 7, -1, 9});
    const smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");

    Fill(owner, code, personCode);
    EXPECT_EQ(Stored(owner), (std::vector<i64>{5, 1, -1, 3, -1, -1}));
    EXPECT_TRUE(owner->get_Unique());
    EXPECT_EQ(Found(owner, 5, false), (std::vector<RecID>{1}));
}

TEST_F(ObjectPtrFillTest, RefusesKeysOfAnotherTable) {
    const smart_ptr<I_FieldEx> code = LongField(persons, "code", kFieldNullable);
    const smart_ptr<I_FieldEx> personCode = LongField(orders, "personCode", kFieldNullable);
    const smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");
    EXPECT_EQ(CodeOf([&] { Fill(owner, personCode, code); }), 0x81505u);
    // Here the key is in the right table, but the key values are not in Orders.
    EXPECT_EQ(CodeOf([&] { Fill(owner, code, code); }), 0x81505u);
    EXPECT_EQ(Stored(owner), (std::vector<i64>(6, -1)));
}

}  // namespace
}  // namespace kor::test
