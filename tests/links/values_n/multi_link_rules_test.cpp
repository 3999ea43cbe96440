// The rules of a link on two value pairs one at a time, where a random run would meet them
// seldom: what the link answers, the checks before a link is written, pointers written whole
// with their indexes, keys that become NULL, and the schema item.

#include "kshared/props/property_container.h"
#include "links/support/link_fakes.h"
#include "links/values_n/multi_link_fixture.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

using Tuple = std::pair<Value, Value>;

// Holds the records that the tests on two tables share: ada and bob are whole keys, first and
// second both name ada, and loose is half NULL and so names nobody. Two pointers on one key show
// whether a rule reaches every referring record.
class PersonsAndOrdersOnTwoPairs : public MultiLinkTest {
protected:
    // The link is made while both tables are still empty, so the records added afterwards already
    // pass its checks; keys therefore go in before the pointers that name them. A test may call
    // this again to start over with new records.
    void Make(EOnDeletion onDelete, EOnUpdate onUpdate, u16 ptrFlags = kPtrFlags) {
        MakeTables(false, ptrFlags);
        MakeLink(onDelete, onUpdate);
        ada = Add(*keys, {{a, 1}, {b, 10}});
        bob = Add(*keys, {{a, 2}, {b, 20}});
        first = Add(*ptrs, {{pa, 1}, {pb, 10}});
        second = Add(*ptrs, {{pa, 1}, {pb, 10}});
        // A half-NULL pointer needs pointer fields that take NULL.
        if (ptrFlags & kFieldNullable) loose = Add(*ptrs, {{pa, 1}, {pb, std::nullopt}});
    }
    // The order is first, second, loose. It suits only pointer fields that take NULL, since
    // otherwise loose was never added.
    std::vector<Tuple> Pointers() { return {Pointer(first), Pointer(second), Pointer(loose)}; }

    // Zero stands for a record not made; loose keeps it when the pointer fields refuse NULL.
    RecID ada = 0, bob = 0, first = 0, second = 0, loose = 0;
};

TEST_F(PersonsAndOrdersOnTwoPairs, AnswersWhatItIsThroughItsOwnInterfacesOnly) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    EXPECT_EQ(link->get_LinkType(), kLinkOnValues);
    EXPECT_EQ(link->get_Table(kLeftSide).get(), static_cast<I_Table*>(keys.get()));
    EXPECT_EQ(link->get_Table(kRightSide).get(), static_cast<I_Table*>(ptrs.get()));
    // The key table owns the link, and naming the pointer table as owner is refused.
    EXPECT_EQ(link->get_LinkOwner().get(), static_cast<I_Table*>(keys.get()));
    EXPECT_EQ(CodeOf([&] { link->put_LinkOwner(ptrs); }), err::kLinkOwnerMismatch);
    EXPECT_TRUE(link->IsBetween(ptrs, keys));
    EXPECT_FALSE(query_interface<I_Link2>(link));
    EXPECT_TRUE(query_interface<I_ForeignPlugin>(link));
    const smart_ptr<I_LinkOnValues> pairs = query_interface<I_LinkOnValues>(link);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->get_FieldCount(), 2u);
    // Pairs are numbered from 1, so key field 2 is b and pointer field 1 is pa. Numbers 0 and 3,
    // just outside the two pairs, give null instead of an error.
    EXPECT_EQ(pairs->get_KeyField(2).get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(pairs->get_PtrField(1).get(), static_cast<I_Field*>(pa.get()));
    EXPECT_EQ(pairs->get_KeyField(0), nullptr);
    EXPECT_EQ(pairs->get_PtrField(3), nullptr);
    EXPECT_EQ(keys->get_LinkCount(), 1u);
    EXPECT_EQ(ptrs->get_LinkCount(), 1u);
}

TEST_F(PersonsAndOrdersOnTwoPairs, IsMadeOverStoredRecordsOnlyWhenEachWholePointerNamesAKeyTuple) {
    struct Case {
        const char* what;
        Tuple pointer;
        u32 code;
    };
    // In the third case 1 and 20 each occur among the keys, but in different records: (1, 10) and
    // (2, 20). Checking the fields separately would accept it. In the second case the NULL exempts
    // the pointer, although no key has 5.
    const Case cases[] = {
        {"a whole tuple of a key", {1, 10}, 0},
        {"a tuple with a NULL, whose value no key has", {5, std::nullopt}, 0},
        {"values of two different keys", {1, 20}, err::kPointerWithoutKey},
        {"a value no key has", {3, 30}, err::kPointerWithoutKey},
    };
    MakeTables(false);
    Add(*keys, {{a, 1}, {b, 10}});
    Add(*keys, {{a, 2}, {b, 20}});
    // This valid pointer stays through all the cases, so a refusal can only come from the record
    // that the loop adds.
    Add(*ptrs, {{pa, 1}, {pb, 10}});
    for (const Case& c : cases) {
        const RecID rec = Add(*ptrs, {{pa, c.pointer.first}, {pb, c.pointer.second}});
        EXPECT_EQ(CodeOf([&] { MakeLink(kOnDeletionRestrict, kOnUpdateRestrict); }), c.code) << c.what;
        // The link is dropped and taken off both tables before the record is deleted, so the next
        // case starts without a link and with the same stored records.
        link = nullptr;
        keys->RemoveAllLinks();
        ptrs->RemoveAllLinks();
        ptrs->DeleteRecord(rec);
    }
}

TEST_F(PersonsAndOrdersOnTwoPairs, LinksOnlyWholeEqualTuples) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    EXPECT_EQ(Items(link->FindLinked(ada, keys, ptrs, false)), (std::vector<RecID>{first, second}));
    EXPECT_EQ(Items(link->FindLinked(first, ptrs, keys, false)), std::vector<RecID>{ada});
    EXPECT_EQ(link->CountLinked(bob, keys, ptrs, false), 0u);
    // Loose shares the value 1 with ada, but its second value is NULL, so the tuples do not match.
    EXPECT_FALSE(link->IsLinked({ada, loose}));
    EXPECT_FALSE(link->IsLinked({bob, first}));
    EXPECT_EQ(Items(link->FindAllLinked(keys, ptrs, false)), (std::vector<RecID>{first, second}));
    // Ada is listed once although two records point at her; bob is missing because no pointer
    // holds (2, 20).
    EXPECT_EQ(Items(link->FindAllLinked(ptrs, keys, false)), std::vector<RecID>{ada});
}

TEST_F(PersonsAndOrdersOnTwoPairs, LinkingChecksEverythingBeforeItWritesBothPointers) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // The key (3, NULL) can be stored, but no pointer can name it, so linking to it has to fail.
    const RecID halfKey = Add(*keys, {{a, 3}, {b, std::nullopt}});
    struct Case {
        const char* what;
        RecIDPair pair;
        u32 code;
    };
    // Each pair gives the key record first and the pointer record second. No record has ID 9 in
    // either table.
    const Case cases[] = {
        {"a missing key record", {9, loose}, err::kRecordNotFound},
        {"a key with a NULL in its second pair", {halfKey, loose}, err::kNullKeyValue},
        {"a missing pointer record", {bob, 9}, err::kRecordNotFound},
        {"a pair already linked", {ada, first}, err::kRecordsAlreadyLinked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf([&] { link->LinkRecords(c.pair); }), c.code);
        // Both fields are compared after each refusal, so a pointer written only in part before
        // the failure would show up here.
        EXPECT_EQ(Pointers(), (std::vector<Tuple>{{1, 10}, {1, 10}, {1, std::nullopt}}));
    }
    // Loose held (1, NULL). Both of its fields are replaced, and the index on pa has to move it
    // from 1 to 2, which is why the entries under 1 are looked up as well.
    link->LinkRecords({bob, loose});
    EXPECT_EQ(Pointer(loose), Tuple(2, 20));
    EXPECT_EQ(IndexAndScan(*pa, 2).first, std::vector<RecID>{loose});
    EXPECT_EQ(IndexAndScan(*pb, 20).first, std::vector<RecID>{loose});
    EXPECT_EQ(IndexAndScan(*pa, 1).first, (std::vector<RecID>{first, second}));

    // Key record 0 is the record being edited.
    keys->put_RecID(0);
    // The values set here are not stored by the test. Linking takes them from the fields being
    // edited, so first moves from (1, 10) to (2, 20).
    Set(*a, 2);
    Set(*b, 20);
    link->LinkRecords({0, first});
    EXPECT_EQ(Pointer(first), Tuple(2, 20));
}

TEST_F(PersonsAndOrdersOnTwoPairs, UnlinkingAlwaysClearsTheWholePointer) {
    Make(kOnDeletionCascade, kOnUpdateCascade);
    // Despite the cascade rules, unlinking deletes no record: it sets both fields of the pointer
    // to NULL, and a second attempt finds nothing linked.
    link->UnlinkRecordPair({ada, first});
    EXPECT_EQ(Pointer(first), Tuple());
    EXPECT_EQ(IndexAndScan(*pa, 1).first, (std::vector<RecID>{second, loose}));
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecordPair({ada, first}); }), err::kRecordsNotLinked);
    // Unlinking by key clears the pointers that still name ada, here only second. Loose was never
    // linked, so it keeps its 1.
    link->UnlinkRecords(ada, keys);
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{}, {}, {1, std::nullopt}}));
}

// The update of loose with only pb = 20 is judged together with the stored pa = 1. That gives (1,
// 20), which no key has; pb = 10 gives (1, 10), which is ada's key.
TEST_F(PersonsAndOrdersOnTwoPairs, APointerHalfNullNamesNothingAndAWholeOneMustNameAKey) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    EXPECT_EQ(CodeOf([&] { Add(*ptrs, {{pa, 1}, {pb, 20}}); }), err::kDeletionRestricted);
    EXPECT_NE(Add(*ptrs, {{pa, 7}, {pb, std::nullopt}}), 0u);
    // Only one pointer changes: the other is judged as stored.
    EXPECT_EQ(CodeOf([&] { Update(*ptrs, loose, {{pb, 20}}); }), err::kDeletionRestricted);
    Update(*ptrs, loose, {{pb, 10}});
    EXPECT_EQ(Pointer(loose), Tuple(1, 10));
}

TEST_F(PersonsAndOrdersOnTwoPairs, RulesActOnlyWhenTheKeyTupleReallyChanges) {
    Make(kOnDeletionSetNull, kOnUpdateSetNull);
    // Marked changed but written with its own value: nothing happens.
    Update(*keys, ada, {{a, 1}});
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{1, 10}, {1, 10}, {1, std::nullopt}}));
    // Only b changes, yet the key tuple goes from (1, 10) to (1, 11), so both fields of each
    // referring pointer become NULL. Loose matched ada in one field only and is left alone.
    Update(*keys, ada, {{b, 11}});
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{}, {}, {1, std::nullopt}}));
    EXPECT_EQ(IndexAndScan(*pa, 1).first, std::vector<RecID>{loose});
}

TEST_F(PersonsAndOrdersOnTwoPairs, ACascadedKeyThatTurnsHalfNullLeavesThePointersNull) {
    Make(kOnDeletionCascade, kOnUpdateCascade);
    Update(*keys, ada, {{a, 5}});
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{5, 10}, {5, 10}, {1, std::nullopt}}));
    // The key becomes (5, NULL). Copying that would leave pointers half NULL, so the cascade
    // writes NULL to both fields, and the index entries under 5 disappear.
    Update(*keys, ada, {{b, std::nullopt}});
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{}, {}, {1, std::nullopt}}));
    EXPECT_EQ(IndexAndScan(*pa, 5).first, std::vector<RecID>{});
}

TEST_F(PersonsAndOrdersOnTwoPairs, APointerThatTakesNoNullRefusesBeforeAnythingIsWritten) {
    // Without the nullable flag loose is not created, and neither a cascaded NULL nor an unlink
    // can be written to the pointers.
    Make(kOnDeletionCascade, kOnUpdateCascade, kFieldIndexed);
    EXPECT_EQ(CodeOf([&] { Update(*keys, ada, {{b, std::nullopt}}); }), err::kPointerFieldNotNullable);
    // The key field still holds 10, so the refusal came before the key record was written, not
    // only before the pointers were.
    EXPECT_EQ(Stored(*b, ada), 10);
    EXPECT_EQ(Pointer(first), Tuple(1, 10));
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecordPair({ada, first}); }), err::kPointerFieldNotNullable);
    EXPECT_EQ(Pointer(first), Tuple(1, 10));
}

TEST_F(PersonsAndOrdersOnTwoPairs, DeletingEveryKeyActsAsDeletingEachByTheRule) {
    struct Case {
        EOnDeletion rule;
        u32 pointersLeft;
        Tuple firstPointer;
    };
    // No default is set here, so the set-default rule ends in NULL just as set-null does. Cascade
    // removes first and second, which leaves one record of three, and its expected pointer is then
    // not compared.
    for (const Case& c :
         {Case{kOnDeletionSetNull, 3, {}}, Case{kOnDeletionSetDefault, 3, {}}, Case{kOnDeletionCascade, 1, {}}}) {
        SCOPED_TRACE(c.rule);
        Make(c.rule, kOnUpdateCascade);
        // The rule is applied to the pointer records as if every key were deleted, but the key
        // records stay: the count below is still 2.
        link->DeleteAllLinkedRecords(keys, false);
        EXPECT_EQ(ptrs->get_RecordCount(), c.pointersLeft);
        if (ptrs->IsRecordExists(first)) {
            EXPECT_EQ(Pointer(first), c.firstPointer);
        }
        EXPECT_TRUE(ptrs->IsRecordExists(loose));
        EXPECT_EQ(Pointer(loose), Tuple(1, std::nullopt));
        // Deleting every pointer record touches no key.
        link->DeleteAllLinkedRecords(ptrs, false);
        EXPECT_EQ(keys->get_RecordCount(), 2u);
    }
    // Restrict refuses only while some pointer names a key. With a NULL in first and second, and
    // loose already half NULL, nothing stands in the way.
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    Update(*ptrs, first, {{pa, std::nullopt}});
    Update(*ptrs, second, {{pa, std::nullopt}});
    EXPECT_NO_THROW(link->DeleteAllLinkedRecords(keys, false));
}

TEST_F(PersonsAndOrdersOnTwoPairs, SetDefaultPointsTheReferringRecordsAtTheDefaultTuple) {
    Make(kOnDeletionSetDefault, kOnUpdateSetDefault);
    // The two defaults, 2 and 20, are set field by field but together form bob's key. Deleting ada
    // therefore moves both referring records to bob, and their old index entries have to go.
    for (const auto& [field, value] : {std::pair{pa, 2}, std::pair{pb, 20}}) {
        const smart_ptr<I_Value> fallback = field->get_Value()->Clone(false);
        fallback->put_Long(value);
        field->put_DefaultValue(fallback);
    }
    keys->DeleteRecord(ada);
    EXPECT_EQ(Pointers(), (std::vector<Tuple>{{2, 20}, {2, 20}, {1, std::nullopt}}));
    EXPECT_EQ(Items(link->FindLinked(bob, keys, ptrs, false)), (std::vector<RecID>{first, second}));
    EXPECT_EQ(IndexAndScan(*pa, 2).first, (std::vector<RecID>{first, second}));
    EXPECT_EQ(IndexAndScan(*pb, 10).first, std::vector<RecID>{});
}

TEST_F(PersonsAndOrdersOnTwoPairs, SchemaItemListsTheFieldsInPairOrderAndIsCheckedOnReading) {
    Make(kOnDeletionCascade, kOnUpdateSetNull);
    const smart_ptr<FakeDatabase> named = make_counted<FakeDatabase>();
    named->tables = {keys, ptrs};
    // The fields are given as b, a and pb, pa, the reverse of the other tests, so the stored lists
    // show that the order of the pairs is kept.
    const smart_ptr<I_Link> stored =
        CreateLinkOnValuesN(smart_ptr<I_DatabaseEx>(named), 8, String("Stored"), List({b, a}), List({pb, pa}),
                            kOnDeletionCascade, kOnUpdateSetNull, false, false);
    auto* part = static_cast<I_SchemaStorable*>(stored->QueryInterface(I_SchemaStorable::kIID));
    ASSERT_NE(part, nullptr);
    const smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    part->put_Schema(schema);
    stored->StoreProperties();
    auto text = [&](SchemaKind kind) { return schema->get_Property(part, kind, nullptr).toUTF8(); };
    EXPECT_EQ(text(schema_kind::kLinkType), "3");
    EXPECT_EQ(text(schema_kind::kLinkLeftTable), "1");
    EXPECT_EQ(text(schema_kind::kLinkRightTable), "2");
    EXPECT_EQ(text(schema_kind::kLinkLeftField), std::to_string(b->get_ID()) + "," + std::to_string(a->get_ID()));
    EXPECT_EQ(text(schema_kind::kLinkRightField), std::to_string(pb->get_ID()) + "," + std::to_string(pa->get_ID()));

    part->put_IsStatic(true);
    EXPECT_NO_THROW(stored->LoadProperties());
    // Both fields still belong to the pointer table, but the order is now pa, pb against b, a on
    // the left. Loading has to notice that the pairs no longer fit.
    const std::string swapped = std::to_string(pa->get_ID()) + "," + std::to_string(pb->get_ID());
    schema->put_Property(part, schema_kind::kLinkRightField, String(swapped.c_str()));
    EXPECT_EQ(CodeOf([&] { stored->LoadProperties(); }), err::kLinkFieldsInOtherTables);
}

TEST(FieldIDList, ReadsDecimalIDsJoinedByCommasAndNothingElse) {
    EXPECT_EQ(ParseFieldIDList(String("3,4,12")), (std::vector<u16>{3, 4, 12}));
    EXPECT_EQ(ParseFieldIDList(String("7")), std::vector<u16>{7});
    // One bad part empties the whole list: "3,,4" does not give the 3 that was read first. 70000
    // is refused because it does not fit in 16 bits.
    for (const char* bad : {"", ",3", "3,", "3,,4", "3;4", "70000", " 3"})
        EXPECT_EQ(ParseFieldIDList(String(bad)), std::vector<u16>{}) << bad;
}

TEST_F(PersonsAndOrdersOnTwoPairs, TheLinkFactoryMakesItFromTwoArraysOfFields) {
    MakeTables(false);
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    properties->Add(new PropertyIUnknown(String("Keys"), make_counted<FieldList>(List({a, b}))));
    properties->Add(new PropertyIUnknown(String("Ptrs"), make_counted<FieldList>(List({pa, pb}))));
    const smart_ptr<I_Link> made =
        CreateLink(smart_ptr<I_DatabaseEx>(database), 9, String("Made"), kLinkOnValues, properties, false, false);
    const smart_ptr<I_LinkOnValues> pairs = query_interface<I_LinkOnValues>(made);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->get_FieldCount(), 2u);
    // The factory only makes the link and does not enter it in the key table, whose link count
    // stays 0.
    EXPECT_EQ(keys->get_LinkCount(), 0u);
}

// ---- a recursive link ----

class StaffOnTwoPairs : public MultiLinkTest {};

TEST_F(StaffOnTwoPairs, ARecordMayNameItsOwnNewKeyAndGoesOnceUnderCascade) {
    MakeTables(true);
    MakeLink(kOnDeletionCascade, kOnUpdateCascade);
    // The boss's pointer names the key that arrives in the same record, so the check has to count
    // the new record's own key.
    const RecID boss = Add(*keys, {{a, 1}, {b, 1}, {pa, 1}, {pb, 1}});
    const RecID clerk = Add(*keys, {{a, 2}, {b, 2}, {pa, 1}, {pb, 1}});
    const RecID intern = Add(*keys, {{a, 3}, {b, 3}, {pa, 2}, {pb, 2}});
    EXPECT_EQ(Items(link->FindLinked(boss, keys, keys, false)), (std::vector<RecID>{boss, clerk}));
    // The boss's key changes: its own pointer and the clerk's follow.
    Update(*keys, boss, {{a, 5}});
    EXPECT_EQ(Pointer(boss), Tuple(5, 1));
    EXPECT_EQ(Pointer(clerk), Tuple(5, 1));
    // Deletion runs down the chain: clerk follows the boss through (5, 1), and intern follows
    // clerk through (2, 2). The boss also refers to itself and must not be deleted a second time.
    keys->DeleteRecord(boss);
    EXPECT_EQ(keys->get_RecordCount(), 0u);
    EXPECT_FALSE(keys->IsRecordExists(intern));
}

}  // namespace
}  // namespace kor::test
