#include <string>

#include "conversion_fixture.h"

namespace kor::test {
namespace {

// "Persons" (4 records) with key fields, "Orders" (6 records) with pointer fields.
class LinkConversionTest : public ConversionTest {
protected:
    static constexpr u16 kKey = kFieldIndexed | kFieldUnique | kFieldNullable;
    static constexpr u16 kPtr = kFieldIndexed | kFieldNullable;

    LinkConversionTest() : persons(MakeTable("Persons", 4)), orders(MakeTable("Orders", 6)) {}

    smart_ptr<Table> persons, orders;
};

TEST_F(LinkConversionTest, CarriesTheSamePairsFromAForeignKeyThroughABinaryLinkAndAnObjectPtrIntoAForeignKey) {
    const smart_ptr<I_FieldEx> id = LongField(persons, "id", kKey);
    Store(id, {40, 10, 30, 20});
    const smart_ptr<I_FieldEx> person = LongField(orders, "person", kPtr);
    const smart_ptr<I_Link> foreignKey = OnValues("fk", id, person);
    Store(person, {10, 20, -1, 10, 40, -1});
    // Key record 2 holds 10, 4 holds 20, 1 holds 40.
    const Pairs expected{{2, 1}, {4, 2}, {2, 4}, {1, 5}};
    ASSERT_EQ(PairsOf(foreignKey), expected);

    const smart_ptr<I_Link> binary = Binary("bin", persons, orders, kOneRecord, kManyRecords);
    query_interface<I_Link2>(binary)->ConvertFromLink(foreignKey);
    EXPECT_EQ(PairsOf(binary), expected);

    const smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");
    query_interface<I_Link2>(AsLink(owner))->ConvertFromLink(binary);
    EXPECT_EQ(PairsOf(AsLink(owner)), expected);
    EXPECT_EQ(Stored(owner), (std::vector<i64>{2, 4, -1, 2, 1, -1}));

    // Into a foreign key on another key field: its values become the RecIDs, and its unique
    // index follows them. Orders 3 and 6 name no code, but would name persons 3 and 4 once
    // the codes are RecIDs: they lose their values.
    const smart_ptr<I_FieldEx> code = LongField(persons, "code", kKey);
    Store(code, {7, 8, 9, 5});
    const smart_ptr<I_FieldEx> buyer = LongField(orders, "buyer", kPtr);
    Store(buyer, {-1, -1, 3, -1, -1, 4});
    const smart_ptr<I_Link> second = OnValues("fk2", code, buyer);
    query_interface<I_Link2>(second)->ConvertFromLink(AsLink(owner));
    EXPECT_EQ(Stored(code), (std::vector<i64>{1, 2, 3, 4}));
    EXPECT_EQ(Stored(buyer), (std::vector<i64>{2, 4, -1, 2, 1, -1}));
    EXPECT_EQ(PairsOf(second), expected);
    for (const i64 value : {1, 2, 3, 4, 5, 7}) {
        EXPECT_EQ(Found(code, value, false), Found(code, value, true)) << value;
        EXPECT_EQ(Found(buyer, value, false), Found(buyer, value, true)) << value;
    }
}

TEST_F(LinkConversionTest, IntoAForeignKeyOnTheRecIDFieldWritesOnlyThePointers) {
    const smart_ptr<I_FieldEx> recID = persons->get_FieldEx(String("RecID"));
    const smart_ptr<I_FieldEx> person = LongField(orders, "person", kPtr);
    const smart_ptr<I_Link> foreignKey = OnValues("fk", recID, person);
    const smart_ptr<I_Link> binary = Binary("bin", persons, orders, kOneRecord, kManyRecords);
    Link(binary, {{3, 1}, {3, 6}, {4, 2}});
    query_interface<I_Link2>(foreignKey)->ConvertFromLink(binary);
    EXPECT_EQ(Stored(person), (std::vector<i64>{3, 4, -1, -1, -1, 3}));
    EXPECT_EQ(PairsOf(foreignKey), (Pairs{{3, 1}, {3, 6}, {4, 2}}));
}

// Orders 1, 3 and 4 name no code, but would name persons 1, 3 and 4 once the codes are
// RecIDs; order 5 names a person that does not exist, and order 6 holds 0.
TEST_F(LinkConversionTest, APointerValueLeftFromBeforeNamesNoneOfTheNewKeys) {
    struct Case {
        const char* name;
        u16 flags;
        bool unique;
        u32 code;
        std::vector<i64> pointers;
    };
    const Case cases[] = {
        {"nullable", kPtr, false, 0, {-1, 4, -1, -1, 6, 0}},
        {"not nullable", kFieldIndexed, false, 0, {0, 4, 0, 0, 6, 0}},
        // Four 0s cannot stand in a unique field: nothing is written.
        {"unique", kFieldIndexed, true, 0x23503, {1, 2, 3, 4, 6, 0}},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        // Tables of their own, so that no link of another case judges these records.
        const smart_ptr<Table> people = MakeTable(("Persons " + name).c_str(), 4);
        const smart_ptr<Table> sales = MakeTable(("Orders " + name).c_str(), 6);
        const smart_ptr<I_FieldEx> code = LongField(people, ("code " + name).c_str(), kKey);
        Store(code, {7, 8, 9, 5});
        const smart_ptr<I_FieldEx> buyer = LongField(sales, ("buyer " + name).c_str(), c.flags);
        Store(buyer, {1, 2, 3, 4, 6, 0});
        if (c.unique) buyer->put_Unique(true);
        const smart_ptr<I_Link> foreignKey = OnValues(("fk " + name).c_str(), code, buyer);
        ASSERT_EQ(PairsOf(foreignKey), Pairs{});
        const smart_ptr<I_Link> binary = Binary(("bin " + name).c_str(), people, sales, kOneRecord, kManyRecords);
        Link(binary, {{4, 2}});
        EXPECT_EQ(CodeOf([&] { query_interface<I_Link2>(foreignKey)->ConvertFromLink(binary); }), c.code) << name;
        EXPECT_EQ(Stored(buyer), c.pointers) << name;
        const bool converted = c.code == 0;
        const std::vector<i64> codes = converted ? std::vector<i64>{1, 2, 3, 4} : std::vector<i64>{7, 8, 9, 5};
        const Pairs pairs = converted ? Pairs{{4, 2}} : Pairs{};
        EXPECT_EQ(Stored(code), codes) << name;
        EXPECT_EQ(PairsOf(foreignKey), pairs) << name;
    }
}

TEST_F(LinkConversionTest, ASourceWithoutPairsWritesNothing) {
    const smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");
    Store(owner, {1});   // a pointer that the link holds makes it non-empty...
    Store(owner, {-1});  // ...and clearing it makes it empty again
    const smart_ptr<I_Link> binary = Binary("bin", persons, orders, kOneRecord, kManyRecords);
    query_interface<I_Link2>(AsLink(owner))->ConvertFromLink(binary);
    EXPECT_EQ(Stored(owner), (std::vector<i64>(6, -1)));
    const smart_ptr<I_Link> copy = Binary("copy", persons, orders, kOneRecord, kOneRecord);
    query_interface<I_Link2>(copy)->ConvertFromLink(binary);
    EXPECT_TRUE(PairsOf(copy).empty());
}

TEST_F(LinkConversionTest, RefusesBeforeWritingAnything) {
    const smart_ptr<I_FieldEx> id = LongField(persons, "id", kKey);
    Store(id, {1, 2, 3, 4});
    const smart_ptr<I_FieldEx> person = LongField(orders, "person", kPtr);
    const smart_ptr<I_Link> foreignKey = OnValues("fk", id, person);
    const smart_ptr<I_Link> oneToMany = Binary("oneToMany", persons, orders, kOneRecord, kManyRecords);
    Link(oneToMany, {{1, 1}, {1, 2}});
    const smart_ptr<I_Link> manyToMany = Binary("manyToMany", persons, orders, kManyRecords, kManyRecords);
    const smart_ptr<I_Link> reversed = Binary("reversed", orders, persons, kOneRecord, kManyRecords);
    const smart_ptr<I_Link> full = Binary("full", persons, orders, kOneRecord, kManyRecords);
    Link(full, {{2, 3}});
    const smart_ptr<I_FieldEx> unique = Pointer(orders, persons, "unique", kFieldNullable | kFieldUnique);

    auto into = [](const smart_ptr<I_Link>& target, const smart_ptr<I_Link>& source) {
        return CodeOf([&] { query_interface<I_Link2>(target)->ConvertFromLink(source); });
    };
    EXPECT_EQ(into(full, full), 0x81525u);
    EXPECT_EQ(into(full, manyToMany), 0x81527u);
    EXPECT_EQ(into(reversed, oneToMany), 0x81528u);
    EXPECT_EQ(into(full, oneToMany), 0x81529u);
    EXPECT_EQ(into(foreignKey, full), 0u);  // an empty foreign key passes
    EXPECT_EQ(into(foreignKey, foreignKey), 0x81525u);
    const smart_ptr<I_FieldEx> other = LongField(orders, "other", kPtr);
    EXPECT_EQ(into(OnValues("fk2", id, other), foreignKey), 0x0A000u);
    // Two owner records cannot point at one target through a unique field.
    EXPECT_EQ(into(AsLink(unique), oneToMany), 0x81519u);
    EXPECT_EQ(Stored(unique), (std::vector<i64>(6, -1)));
    // Nor can two orders be one person's in a link of one right partner.
    const smart_ptr<I_Link> oneToOne = Binary("oneToOne", persons, orders, kOneRecord, kOneRecord);
    EXPECT_EQ(into(oneToOne, oneToMany), 0x81519u);
    EXPECT_EQ(PairsOf(oneToOne), Pairs{});
    EXPECT_EQ(PairsOf(manyToMany), Pairs{});
}

}  // namespace
}  // namespace kor::test
