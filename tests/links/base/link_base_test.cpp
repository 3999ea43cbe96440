/*
 * Checks what links between tables do: searching from either side, renaming, storing and verifying
 * their properties in a schema, and cascading deletions. The fixture builds one link between two
 * tables and one of a table to itself, both over doubles, and the tests add record pairs and
 * compare the sets found. A derived fixture attaches a schema double to the first link only, which
 * lets its tests count writes and plant stored values. The cascade tests also have to enter a link
 * in the lists of its tables, because the fixture registers links with the database alone.
 */
#include <gtest/gtest.h>

#include "links/support/link_fakes.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// Flattens a set into a list in iteration order. Record 0 ends the iteration, and a null set gives
// an empty list just as an empty set does, so tests that care about the difference check the
// pointer themselves.
std::vector<RecID> Items(const smart_ptr<Set>& set) {
    std::vector<RecID> items;
    if (!set) return items;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) items.push_back(rec);
    return items;
}

using Recs = std::vector<RecID>;

// Persons (left) own Orders (right); Staff is linked to itself; Other is linked to nothing.
class LinkBase : public testing::Test {
protected:
    // The member initialisers below have run by now, so the database and the tables exist. The
    // tables come from plain `new` and are handed to the database here; the raw pointers stay for
    // the tests to use.
    LinkBase() {
        for (FakeTable* table : {persons, orders, staff, other}) db->tables.emplace_back(table);
        link = new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"Orders_Of"), persons, orders);
        self = new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"Reports_To"), staff, staff);
        db->links->AddItem(link);
        db->links->AddItem(self);
    }

    smart_ptr<FakeDatabase> db = make_counted<FakeDatabase>();
    FakeTable* persons = new FakeTable(1, u"Persons", 5);
    FakeTable* orders = new FakeTable(2, u"Orders", 20);
    FakeTable* staff = new FakeTable(3, u"Staff", 6);
    FakeTable* other = new FakeTable(0x10001, u"Other", 3);
    // Declared after the database, so on destruction both links are let go before it.
    smart_ptr<PairLink> link;
    smart_ptr<PairLink> self;
};

TEST_F(LinkBase, TellsTheDirectionOfEachPairOfTables) {
    struct Case {
        PairLink* on;
        FakeTable* a;
        FakeTable* b;
        ELinkDirection direction;
        FakeTable* otherOfA;
        // Kept apart from the direction because the two can disagree: `other` to `staff` on the
        // link to itself is kRecursive, yet the link is not between those tables.
        bool between;
    };
    const Case cases[] = {
        {link.get(), persons, orders, kLeftToRight, orders, true},
        {link.get(), orders, persons, kRightToLeft, persons, true},
        {link.get(), persons, persons, kNotBetween, orders, false},
        {link.get(), other, orders, kNotBetween, nullptr, false},
        // On a link of a table to itself the first table does not count.
        {self.get(), staff, staff, kRecursive, staff, true},
        {self.get(), other, staff, kRecursive, nullptr, false},
        {self.get(), staff, other, kNotBetween, staff, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a->id << " -> " << c.b->id << " on " << c.on->get_Name().toUTF8());
        EXPECT_EQ(c.on->GetDirection(c.a, c.b), c.direction);
        // The cast brings both sides to the same pointer type; a null `otherOfA` stays null and
        // means that the table has no partner on this link.
        EXPECT_EQ(c.on->GetOtherTable(c.a).get(), static_cast<I_Table*>(c.otherOfA));
        EXPECT_EQ(c.on->IsBetween(c.a, c.b), c.between);
    }
}

TEST_F(LinkBase, SearchesBetweenTwoTablesFollowTheDirection) {
    link->LinkRecords(1, 10);
    link->LinkRecords(1, 11);
    link->LinkRecords(2, 10);

    EXPECT_EQ(link->CountLinked(1, persons, orders, false), 2u);
    EXPECT_EQ(link->CountLinked(10, orders, persons, false), 2u);
    // The recursion flag is set here, but the two tables already fix the direction, and order 11
    // still has its one person.
    EXPECT_EQ(link->CountLinked(11, orders, persons, true), 1u);
    EXPECT_EQ(Items(link->FindLinked(1, persons, orders, false)), (Recs{10, 11}));
    EXPECT_EQ(Items(link->FindLinked(10, orders, persons, false)), (Recs{1, 2}));
    EXPECT_EQ(Items(link->FindExclusivelyLinked(11, orders, persons, false)), (Recs{1}));
    // Order 10 is linked to two persons but is listed once.
    EXPECT_EQ(Items(link->FindAllLinked(persons, orders, false)), (Recs{10, 11}));
    EXPECT_EQ(Items(link->FindAllLinked(orders, persons, false)), (Recs{1, 2}));

    // Tables the link does not join find nothing.
    EXPECT_EQ(link->CountLinked(1, persons, other, false), 0u);
    // The searches give null rather than an empty set when the tables do not fit the link.
    EXPECT_EQ(link->FindLinked(1, other, orders, false), nullptr);
    EXPECT_EQ(link->FindAllLinked(persons, persons, false), nullptr);
}

TEST_F(LinkBase, TheRecursionFlagChoosesTheSideOfALinkToItself) {
    // 1 reports to 2 and 3; 4 reports to 1.
    self->LinkRecords(1, 2);
    self->LinkRecords(1, 3);
    self->LinkRecords(4, 1);

    // Without the flag record 1 is taken as the left one, which gives 2 and 3; with it, as the
    // right one, which gives 4.
    EXPECT_EQ(self->CountLinked(1, staff, staff, false), 2u);
    EXPECT_EQ(self->CountLinked(1, staff, staff, true), 1u);
    EXPECT_EQ(Items(self->FindLinked(1, staff, staff, false)), (Recs{2, 3}));
    // The first table may even be a foreign one, since on a link to itself only the second decides
    // whether the search runs.
    EXPECT_EQ(Items(self->FindLinked(1, other, staff, true)), (Recs{4}));
    EXPECT_EQ(Items(self->FindExclusivelyLinked(1, staff, staff, true)), (Recs{4}));
    // Without the flag the right-hand records of the pairs are gathered, 2, 3 and 1; with it the
    // left-hand ones, 1 and 4, where 1 stands in two pairs but comes once.
    EXPECT_EQ(Items(self->FindAllLinked(staff, staff, false)), (Recs{1, 2, 3}));
    EXPECT_EQ(Items(self->FindAllLinked(staff, staff, true)), (Recs{1, 4}));
    EXPECT_EQ(Items(self->FindLinkedForSet(make_counted<ArraySet>(), staff, staff, false)), Recs{});
}

TEST_F(LinkBase, GathersThePartnersOfASetIntoOneSelectionOfTheSecondTable) {
    link->LinkRecords(1, 12);
    link->LinkRecords(2, 10);
    link->LinkRecords(2, 12);
    link->LinkRecords(3, 20);
    smart_ptr<BitSet> persons12 = make_counted<BitSet>(5);
    persons12->Append(1);
    persons12->Append(2);

    const smart_ptr<BitSet> found = link->FindLinkedForSet(persons12, persons, orders, false);
    ASSERT_NE(found, nullptr);
    // The selection is sized for Orders with its 20 records, not for Persons with 5, whose set
    // went in.
    EXPECT_EQ(found->get_MaxValue(), 20u);
    // 12 is a partner of both persons and comes once; 20 is left out because only person 3, who is
    // not in the set, has it.
    EXPECT_EQ(Items(found), (Recs{10, 12}));

    // An empty set gives an empty selection, while a null set gives null, so callers can tell the
    // two apart.
    const smart_ptr<BitSet> none = link->FindLinkedForSet(make_counted<BitSet>(5), persons, orders, false);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->get_IsEmpty());
    EXPECT_EQ(link->FindLinkedForSet(nullptr, persons, orders, false), nullptr);
}

TEST_F(LinkBase, RefusesASearchWithoutItsTables) {
    const u32 kNull = err::kNullArgument;
    EXPECT_EQ(CodeOf([&] { link->CountLinked(1, nullptr, orders, false); }), kNull);
    EXPECT_EQ(CodeOf([&] { link->FindLinked(1, persons, nullptr, false); }), kNull);
    EXPECT_EQ(CodeOf([&] { link->FindAllLinked(nullptr, nullptr, false); }), kNull);
    // The set is empty, and still the missing table is an error: the tables are checked even when
    // there is nothing to search.
    EXPECT_EQ(CodeOf([&] { link->FindLinkedForSet(make_counted<ArraySet>(), persons, nullptr, false); }), kNull);
}

TEST_F(LinkBase, PairOperationsPutTheLeftRecordFirst) {
    // Goes through the two-table interface, whose calls take the left record first, and then looks
    // at the pairs from the link itself.
    I_Link2& two = *link;
    two.LinkRecords(3, 14);
    EXPECT_TRUE(link->IsLinked({3, 14}));
    EXPECT_FALSE(link->IsLinked({14, 3}));
    EXPECT_EQ(two.CountLinkedToRight(3), 1u);
    EXPECT_EQ(two.CountLinkedToLeft(14), 1u);
    EXPECT_EQ(Items(two.FindLinkedToLeft(14)), (Recs{3}));
    two.UnlinkRecordPair(3, 14);
    EXPECT_TRUE(link->pairs.empty());
}

// ---- name, rules and the schema item ----

class StoredLink : public LinkBase {
protected:
    // Only `link` gets the schema; `self` stays without one, which a test below relies on.
    StoredLink() { link->get_SchemaPart().put_Schema(schema); }

    // Reads back what the schema holds for the link, as text even for numbers, so a rule of 2 is
    // compared with "2".
    String Stored(SchemaKind kind) { return schema->get_Property(&link->get_SchemaPart(), kind, nullptr); }

    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
};

TEST_F(StoredLink, ARenameInLetterCaseOnlyChangesNothing) {
    link->put_Name(String(u"ORDERS_OF"));
    EXPECT_EQ(link->get_Name(), String(u"Orders_Of"));
    // No lookup is made either, so the link's own name cannot be reported as taken.
    EXPECT_EQ(db->nameLookups, 0);
    EXPECT_EQ(schema->mWrites, 0);
}

TEST_F(StoredLink, ARenameToATakenNameIsRefusedAndKeepsTheOldName) {
    // "staff" is the name of a table and "reports_to" that of the other link, so both kinds of
    // names count as taken, whatever their letter case.
    EXPECT_EQ(CodeOf([&] { link->put_Name(String(u"staff")); }), err::kLinkNameNotUnique);
    EXPECT_EQ(CodeOf([&] { link->put_Name(String(u"reports_to")); }), err::kLinkNameNotUnique);
    EXPECT_EQ(link->get_Name(), String(u"Orders_Of"));
    EXPECT_EQ(schema->mWrites, 0);

    link->put_Name(String(u"Purchases"));
    EXPECT_EQ(link->get_Name(), String(u"Purchases"));
    // The new name is in the schema without a call of `StoreProperties`.
    EXPECT_EQ(Stored(schema_kind::kLinkName), String(u"Purchases"));
}

TEST_F(StoredLink, RulesAreKeptAsGivenAndWrittenAtOnce) {
    // The rule is not checked against a range: 9 is kept and stored as it was given.
    link->put_OnDelete(static_cast<EOnDeletion>(9));
    link->put_OnUpdate(kOnUpdateCascade);
    EXPECT_EQ(link->get_OnDelete(), static_cast<EOnDeletion>(9));
    EXPECT_EQ(Stored(schema_kind::kLinkDeletionControl), String(u"9"));
    EXPECT_EQ(Stored(schema_kind::kLinkUpdateControl), String(u"2"));
}

TEST_F(StoredLink, WritesItsIdentityTypeAndRules) {
    link->put_OnDelete(kOnDeletionCascade);
    // Setting the rule has already written it, so the texts are cleared to make sure that those
    // read below come from `StoreProperties`.
    schema->mTexts.clear();
    link->StoreProperties();
    EXPECT_EQ(Stored(schema_kind::kLinkID), String(u"7"));
    EXPECT_EQ(Stored(schema_kind::kLinkName), String(u"Orders_Of"));
    EXPECT_EQ(Stored(schema_kind::kLinkType), String(u"2"));
    EXPECT_EQ(Stored(schema_kind::kLinkDeletionControl), String(u"2"));
    EXPECT_EQ(Stored(schema_kind::kLinkUpdateControl), String(u"3"));
}

TEST_F(StoredLink, ATemporaryLinkChangesOnlyItself) {
    smart_ptr<PairLink> temp = new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"T"), persons, orders,
                                            kOnDeletionRestrict, kOnUpdateRestrict, true);
    // The link does have a schema, so it is the temporary flag, the last constructor argument,
    // that keeps the write count at 0.
    temp->get_SchemaPart().put_Schema(schema);
    temp->put_Name(String(u"T2"));
    temp->put_OnDelete(kOnDeletionSetNull);
    temp->put_OnUpdate(kOnUpdateSetNull);
    temp->StoreProperties();
    EXPECT_EQ(temp->get_Name(), String(u"T2"));
    EXPECT_EQ(temp->get_OnUpdate(), kOnUpdateSetNull);
    EXPECT_EQ(schema->mWrites, 0);
}

TEST_F(StoredLink, ALinkWithoutSchemaWritesNothingAndRenamesFreely) {
    self->put_Name(String(u"Boss"));
    self->put_OnDelete(kOnDeletionCascade);
    self->StoreProperties();
    EXPECT_EQ(self->get_Name(), String(u"Boss"));
    EXPECT_EQ(schema->mWrites, 0);
}

TEST_F(StoredLink, ReadsItsIDBackAndRefusesAnotherKindWhileStorable) {
    link->StoreProperties();
    // Plants an ID that differs from the link's own, 7, so that 42 can only have come from the
    // schema.
    schema->put_LongProperty(&link->get_SchemaPart(), schema_kind::kLinkID, 42);
    link->LoadProperties();
    EXPECT_EQ(link->get_LinkID(), 42u);

    schema->put_LongProperty(&link->get_SchemaPart(), schema_kind::kLinkType, kLinkOnValues);
    ASSERT_TRUE(link->get_StorableFlag());
    // Caught by hand because the texts of the error matter as well as its code: the first names
    // the link, the second gives the link's own type, not the stored one.
    try {
        link->LoadProperties();
        FAIL() << "a stored link of another kind was taken";
    } catch (const xLinkError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kStoredLinkTypeMismatch);
        EXPECT_EQ(String(e.get_Text(1)), String(u"Orders_Of"));
        EXPECT_EQ(String(e.get_Text(2)), String(u"2"));
    }
    // The stored type is still the wrong one; with the item no longer static, loading lets it
    // pass.
    link->get_SchemaPart().put_IsStatic(false);
    EXPECT_NO_THROW(link->LoadProperties());
}

TEST_F(StoredLink, ChecksTheStoredOwnerTablesAndRulesOfATwoTableLink) {
    struct Case {
        const char* what;
        i32 owner, left, right;
        u32 deletion, update;
        u32 code;
    };
    // The link joins Persons (1) and Orders (2), is owned by Persons, with rules 3 and 3.
    // Other's ID, 0x10001, agrees with Persons' in its low 16 bits only.
    const Case cases[] = {
        {"as stored", 1, 1, 2, 3, 3, 0},
        {"no owner stored", 0, 1, 2, 3, 3, 0},
        {"another owner", 2, 1, 2, 3, 3, err::kLinkOwnerMismatch},
        {"an owner of no table", 99, 1, 2, 3, 3, err::kLinkOwnerMismatch},
        {"another left table", 1, 3, 2, 3, 3, err::kTableNotInLink},
        {"left differs above 16 bits", 1, 0x10001, 2, 3, 3, err::kTableNotInLink},
        {"another right table", 1, 1, 1, 3, 3, err::kTableNotInLink},
        {"another deletion rule", 1, 1, 2, 2, 3, err::kStoredDeletionRuleMismatch},
        {"another update rule", 1, 1, 2, 3, 1, err::kStoredUpdateRuleMismatch},
    };
    link->put_LinkOwner(persons);
    I_SchemaStorable* item = &link->get_SchemaPart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All five values are written anew for each row, so nothing planted for an earlier row is
        // left.
        schema->put_LongProperty(item, schema_kind::kLinkOwner, c.owner);
        schema->put_LongProperty(item, schema_kind::kLinkLeftTable, c.left);
        schema->put_LongProperty(item, schema_kind::kLinkRightTable, c.right);
        schema->put_LongProperty(item, schema_kind::kLinkDeletionControl, static_cast<i32>(c.deletion));
        schema->put_LongProperty(item, schema_kind::kLinkUpdateControl, static_cast<i32>(c.update));
        EXPECT_EQ(CodeOf([&] { link->Verify(); }), c.code);
    }
}

TEST_F(StoredLink, ItsSchemaPartIsReachedThroughTheLinkAndSavesUnderTheLinkKind) {
    auto* part = static_cast<I_SchemaStorable*>(link->QueryInterface(I_SchemaStorable::kIID));
    ASSERT_EQ(part, &link->get_SchemaPart());
    // `QueryInterface` returns an untyped pointer, so the link is first cast to the interface
    // asked for; bases of one object can lie at different addresses, and comparing without that
    // step could fail.
    EXPECT_EQ(part->QueryInterface(I_Link::kIID), static_cast<void*>(static_cast<I_Link*>(link.get())));
    const u32 before = link->get_RefCount();
    {
        // A reference to the part is counted on the link, so whoever holds the part keeps the
        // whole link alive.
        smart_ptr<I_SchemaStorable> held(part);
        EXPECT_EQ(link->get_RefCount(), before + 1);
    }
    part->Save(false);
    ASSERT_NE(part->get_ItemRecID(), 0u);
    // The record ID that `Save` gave the item leads to its row, whose second entry is the kind it
    // was saved under.
    EXPECT_EQ(schema->mRows[part->get_ItemRecID()].second, schema_kind::kLink);
    EXPECT_EQ(Stored(schema_kind::kLinkName), String(u"Orders_Of"));
}

TEST(LinkByName, FindsTheFirstLinkOfTheNameInAnyCase) {
    smart_ptr<FakeDatabase> db = make_counted<FakeDatabase>();
    FakeTable* table = new FakeTable(1, u"T", 1);
    db->tables.emplace_back(table);
    smart_ptr<PairLink> first = new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"Owns"), table, table);
    smart_ptr<PairLink> second = new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"OWNS"), table, table);
    db->links->AddItem(first);
    db->links->AddItem(second);

    // Both names match when case is ignored, so the order in the list decides.
    EXPECT_EQ(FindLinkByName(db->links, String(u"owns")).get(), static_cast<I_Link*>(first.get()));
    // The whole name has to match, not just its beginning; a missing list finds nothing instead of
    // failing.
    EXPECT_EQ(FindLinkByName(db->links, String(u"own")), nullptr);
    EXPECT_EQ(FindLinkByName(nullptr, String(u"owns")), nullptr);
}

// ---- cascades ----

TEST_F(LinkBase, ACascadeRoundACycleDeletesEachRecordOnce) {
    // 1 -> 2 -> 3 -> 1, and 4 linked to itself; 5 and 6 stand apart.
    self->put_OnDelete(kOnDeletionCascade);
    // Deleting a record follows the links in its table's own list, so without this line no cascade
    // would start.
    staff->links.push_back(self.get());
    for (const RecIDPair& p : {RecIDPair{1, 2}, RecIDPair{2, 3}, RecIDPair{3, 1}, RecIDPair{4, 4}})
        self->LinkRecords(p);

    staff->DeleteRecord(1);
    // The list shows that a record goes before its partners: 1, then 2, then 3, whose partner 1 is
    // gone by then, which ends the round.
    EXPECT_EQ(staff->deleted, (Recs{1, 2, 3}));
    staff->DeleteRecord(4);
    EXPECT_EQ(staff->deleted, (Recs{1, 2, 3, 4}));
    EXPECT_EQ(staff->live, (std::set<RecID>{5, 6}));
}

TEST_F(LinkBase, ACascadeBetweenTwoTablesComesBackWithoutDeletingTwice) {
    link->put_OnDelete(kOnDeletionCascade);
    persons->links.push_back(link.get());
    orders->links.push_back(link.get());
    // A second link between the same records makes the way back from Orders to Persons.
    smart_ptr<PairLink> back =
        new PairLink(smart_ptr<I_DatabaseEx>(db), String(u"Ordered_By"), persons, orders, kOnDeletionCascade);
    persons->links.push_back(back.get());
    orders->links.push_back(back.get());
    link->LinkRecords(1, 10);
    link->LinkRecords(2, 10);
    back->LinkRecords(1, 10);
    back->LinkRecords(3, 11);

    // Person 1 takes order 10 along, and order 10 takes person 2, whose own partner 10 is already
    // gone. Person 3 hangs on order 11 only, which the cascade does not reach.
    persons->DeleteRecord(1);
    EXPECT_EQ(persons->deleted, (Recs{1, 2}));
    EXPECT_EQ(orders->deleted, (Recs{10}));
    EXPECT_TRUE(persons->live.contains(3));
}

TEST_F(LinkBase, DeletingASetSkipsRecordsAlreadyGone) {
    smart_ptr<ArraySet> set = make_counted<ArraySet>();
    for (RecID rec : {4u, 2u, 4u, 5u}) set->Append(rec);
    // Taken out of `live` directly, so record 5 is gone without being entered in `deleted`.
    staff->live.erase(5);

    DeleteRecordsOfSet(set, staff);
    // The second 4 in the set is skipped like the 5, as the first one has already deleted that
    // record; the order is that of the set.
    EXPECT_EQ(staff->deleted, (Recs{4, 2}));
    // A null set and an empty one both delete nothing.
    DeleteRecordsOfSet(nullptr, staff);
    DeleteRecordsOfSet(make_counted<BitSet>(6), staff);
    EXPECT_EQ(staff->deleted.size(), 2u);
}

}  // namespace
}  // namespace kor::test
