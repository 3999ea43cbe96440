// The rules of a link on values one at a time, where a random run would meet them seldom:
// the refusals and their codes, self-references and cycles, the calls the tables and the key
// constraint make twice, and the links written straight into the pointer field.

#include "kshared/props/property_container.h"
#include "links/support/link_fakes.h"
#include "links/values/value_link_fixture.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// Checks a link that ties a pointer field to a key field by equal values, first between two tables
// and then within one table. Each test builds the tables and the link, and mostly writes through
// the tables so that the link's rules run as a side effect of adding, updating and deleting
// records. Some tests call the link directly or write past it to reach states that table writes
// refuse. The results are read back from the stored pointers, from the pointer index and from the
// codes of the errors thrown.
class PersonsAndOrders : public ValueLinkTest {
protected:
    // The order matters: the link needs the fields of both tables, and the key records must be
    // there before the pointers because the link already checks each pointer as it is added.
    // Afterwards key 1 has two referring records, key 2 has one, and the stored pointers read 1,
    // 1, 2.
    void Make(EOnDeletion onDelete, EOnUpdate onUpdate, u16 ptrFlags = kPtrFlags) {
        MakeTables(false, ptrFlags);
        MakeLink(onDelete, onUpdate);
        ada = Add(*keys, {{id, 1}});
        bob = Add(*keys, {{id, 2}});
        first = Add(*ptrs, {{ptr, 1}});
        second = Add(*ptrs, {{ptr, 1}});
        third = Add(*ptrs, {{ptr, 2}});
    }
    // Reads what is stored, not the edit buffer, so a change that was only set in a field does not
    // show. The three records must still exist.
    std::vector<Value> Pointers() { return {Stored(*ptr, first), Stored(*ptr, second), Stored(*ptr, third)}; }

    RecID ada = 0, bob = 0, first = 0, second = 0, third = 0;
};

TEST_F(PersonsAndOrders, AnswersWhatItIsAndWhoOwnsIt) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    EXPECT_EQ(link->get_LinkType(), kLinkOnValues);
    EXPECT_EQ(link->get_Table(kLeftSide).get(), static_cast<I_Table*>(keys.get()));
    EXPECT_EQ(link->get_Table(kRightSide).get(), static_cast<I_Table*>(ptrs.get()));
    EXPECT_EQ(link->get_LinkOwner().get(), static_cast<I_Table*>(keys.get()));
    EXPECT_EQ(link2->get_LeftType(), kOneRecord);
    EXPECT_EQ(link2->get_RightType(), kManyRecords);
    const smart_ptr<I_LinkOnValues> pairs = query_interface<I_LinkOnValues>(link);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->get_FieldCount(), 1u);
    // The link has a single pair, and the accessors answer with it for an index of 9 as well, so
    // the index is not range checked.
    EXPECT_EQ(pairs->get_KeyField(9).get(), static_cast<I_Field*>(id.get()));
    EXPECT_EQ(pairs->get_PtrField(9).get(), static_cast<I_Field*>(ptr.get()));
    EXPECT_TRUE(query_interface<I_ForeignPlugin>(link));
    EXPECT_EQ(keys->get_LinkCount(), 1u);
    EXPECT_EQ(ptrs->get_LinkCount(), 1u);

    // Naming the present owner again is accepted; only a change to the pointer table is refused
    // below.
    EXPECT_NO_THROW(link->put_LinkOwner(keys));
    try {
        link->put_LinkOwner(ptrs);
        FAIL() << "the pointer table became the owner";
    } catch (const xLinkError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kLinkOwnerMismatch);
        // The error's first text is the table that was offered as owner, the second the name of
        // the link.
        EXPECT_EQ(String(e.get_Text(1)), String("Orders"));
        EXPECT_EQ(String(e.get_Text(2)), String("Link1"));
    }
    EXPECT_TRUE(link2->CreateIterator(keys));
    EXPECT_TRUE(link2->CreateIterator(ptrs));
}

TEST_F(PersonsAndOrders, SearchesBothWaysAndAnswersNothingForAMissingRecord) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // A NULL pointer names no key, so it is accepted without a partner even under the restrict
    // rules.
    const RecID loose = Add(*ptrs, {{ptr, std::nullopt}});
    EXPECT_EQ(Items(link2->FindLinkedFromLeft(ada)), (std::vector<RecID>{first, second}));
    EXPECT_EQ(Items(link2->FindLinkedFromRight(third)), std::vector<RecID>{bob});
    EXPECT_EQ(link->CountLinked(ada, keys, ptrs, false), 2u);
    EXPECT_EQ(Items(link->FindLinked(second, ptrs, keys, false)), std::vector<RecID>{ada});
    // The first table is the side searched from, and the records returned belong to the second.
    EXPECT_EQ(Items(link->FindAllLinked(keys, ptrs, false)), (std::vector<RecID>{first, second, third}));
    // Two pointer records name ada, yet she is listed once.
    EXPECT_EQ(Items(link->FindAllLinked(ptrs, keys, false)), (std::vector<RecID>{ada, bob}));
    // Zero and an id that was not added behave alike: the count is 0 and the search gives a null
    // pointer instead of an empty set.
    for (RecID missing : {RecID(0), RecID(77)}) {
        EXPECT_EQ(link2->CountLinkedFromLeft(missing), 0u);
        EXPECT_EQ(link2->FindLinkedFromLeft(missing), nullptr);
    }
    EXPECT_EQ(link2->FindLinkedFromRight(loose), nullptr);
    EXPECT_FALSE(link->IsLinked({ada, loose}));
    // Key and pointer are now both NULL, and still they do not match: NULL is not equal to NULL
    // for a link.
    const RecID nobody = Add(*keys, {{id, std::nullopt}});
    EXPECT_FALSE(link->IsLinked({nobody, loose}));
    EXPECT_EQ(link2->FindLinkedFromLeft(nobody), nullptr);
    EXPECT_FALSE(link->IsLinked({bob, first}));
}

TEST_F(PersonsAndOrders, LinkingWritesThePointerAndItsIndexAfterEveryCheck) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    struct Case {
        const char* what;
        RecIDPair pair;
        u32 code;
    };
    // Puts the key table on record 0, the record being edited, with a NULL key. The second case
    // below names that record by the id 0, so its key comes from the edit buffer.
    keys->put_RecID(0);
    Set(*id, std::nullopt);
    const Case cases[] = {
        {"a missing key record", {9, third}, err::kRecordNotFound},
        {"a NULL key being edited", {0, third}, err::kNullKeyValue},
        {"a missing pointer record", {ada, 9}, err::kRecordNotFound},
        {"a pair already linked", {bob, third}, err::kRecordsAlreadyLinked},
    };
    // Every refusal has to come before the pointer is written, so the stored pointers are compared
    // after each case and not just once at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf([&] { link->LinkRecords(c.pair); }), c.code);
        EXPECT_EQ(Pointers(), (std::vector<Value>{1, 1, 2}));
    }
    try {
        link->LinkRecords({ada, 9});
        FAIL() << "a missing pointer record was linked";
    } catch (const xTableError& e) {
        // The texts carry the id that was not found and the table it was looked up in.
        EXPECT_EQ(String(e.get_Text(1)), String("9"));
        EXPECT_EQ(String(e.get_Text(2)), String("Orders"));
    }

    // No unlinking is needed first: third moves from bob to ada as its pointer goes from 2 to 1.
    // The index must lose the entry under 2 as well as gain the one under 1.
    link->LinkRecords({ada, third});
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, 1, 1}));
    EXPECT_EQ(IndexAndScan(*ptr, 1).first, (std::vector<RecID>{first, second, third}));
    EXPECT_EQ(IndexAndScan(*ptr, 2).first, std::vector<RecID>{});

    // Unlinking one pair writes NULL into that pointer record alone; first and third keep their 1.
    link->UnlinkRecordPair({ada, second});
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, std::nullopt, 1}));
    EXPECT_EQ(IndexAndScan(*ptr, 1).first, (std::vector<RecID>{first, third}));
    // The pointer is NULL by now, so the same pair no longer counts as linked and the second call
    // is refused.
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecordPair({ada, second}); }), err::kRecordsNotLinked);

    link->UnlinkRecords(ada, ptrs);  // a pointer record is not unlinked so
    link->UnlinkRecords(bob, keys);  // nothing refers to bob
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, std::nullopt, 1}));
    // From the key side the call clears every pointer that still names ada, here first and third,
    // and takes them out of the index.
    link->UnlinkRecords(ada, keys);
    EXPECT_EQ(Pointers(), (std::vector<Value>{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(IndexAndScan(*ptr, 1).first, std::vector<RecID>{});
}

TEST_F(PersonsAndOrders, APointerThatTakesNoNullCannotBeUnlinkedNorCleared) {
    // The flags leave out kFieldNullable, so the pointer field cannot take the NULL that unlinking
    // writes.
    Make(kOnDeletionCascade, kOnUpdateCascade, kFieldIndexed);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecordPair({ada, first}); }), err::kPointerFieldNotNullable);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(ada, keys); }), err::kPointerFieldNotNullable);
    // Without a default either, the deletion is refused before any rule runs.
    link->put_OnDelete(kOnDeletionSetDefault);
    EXPECT_EQ(CodeOf([&] { keys->DeleteRecord(ada); }), err::kPointerFieldNotNullable);
    // The refusal comes before anything is changed: the key record stays and the pointers keep
    // their values.
    EXPECT_TRUE(keys->IsRecordExists(ada));
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, 1, 2}));
}

TEST_F(PersonsAndOrders, AUniquePointerRefusesASecondRecordForOneKey) {
    // Make is not used here because it gives two pointer records the value 1, which a unique
    // pointer field does not take.
    MakeTables(false, kFieldIndexed | kFieldUnique | kFieldNullable);
    MakeLink(kOnDeletionRestrict, kOnUpdateRestrict);
    // With a unique pointer at most one record can name a key, so the right side turns from many
    // records to one.
    EXPECT_EQ(link2->get_RightType(), kOneRecord);
    ada = Add(*keys, {{id, 1}});
    first = Add(*ptrs, {{ptr, 1}});
    second = Add(*ptrs, {{ptr, std::nullopt}});
    EXPECT_EQ(CodeOf([&] { link->LinkRecords({ada, second}); }), err::kUniqueViolated);
    // The failed write leaves neither a changed value nor an index entry: second is still NULL and
    // the index under 1 holds first alone.
    EXPECT_EQ(Stored(*ptr, second), std::nullopt);
    EXPECT_EQ(IndexAndScan(*ptr, 1).first, std::vector<RecID>{first});
}

TEST_F(PersonsAndOrders, APointerWithoutItsKeyIsRefusedAndAnUpdateJudgesTheStoredPointer) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // No key has the value 5. The link reports a pointer without its key with the same code as a
    // refused deletion.
    EXPECT_EQ(CodeOf([&] { Add(*ptrs, {{ptr, 5}}); }), err::kDeletionRestricted);
    // The refused record is not kept, so the count stays at the three that Make added.
    EXPECT_EQ(ptrs->get_RecordCount(), 3u);
    EXPECT_NE(Add(*ptrs, {{ptr, std::nullopt}}), 0u);

    // A pointer written past the link names no key; the buffer stands on another record.
    const smart_ptr<I_Value> stray = ptr->get_Value()->Clone(false);
    stray->put_Long(5);
    // Writing the record's value directly skips the link's check, so third goes from 2 to 5
    // although no key 5 exists.
    ptr->WriteRecValue(third, stray);
    // Only pointers that match a key are listed, so third is left out although its pointer is not
    // NULL.
    EXPECT_EQ(Items(link2->FindAllLinkedFromLeft()), (std::vector<RecID>{first, second}));
    ptrs->put_RecID(first);
    EXPECT_TRUE(link->IsUpdateAllowedFor(ptrs, first, false));
    // The buffer stands on first, whose pointer 1 is valid, but the answer for third must come
    // from its own stored 5.
    EXPECT_FALSE(link->IsUpdateAllowedFor(ptrs, third, false));
    // The pointer now has a newly set value in the buffer. That value, 2, is judged in place of
    // the stored 5, and since bob has key 2 the update is allowed.
    Set(*ptr, 2);
    EXPECT_TRUE(link->IsUpdateAllowedFor(ptrs, third, false));
}

// An update rule outside the four passes the table's check and refuses in the update itself,
// before any pointer is written.
TEST_F(PersonsAndOrders, AnUpdateRuleOutsideTheFourRefusesAReferencedKeysChange) {
    Make(kOnDeletionRestrict, kOnUpdateCascade);
    // The value 7 matches none of the known rules and is cast in to reach the branch for an
    // unknown rule.
    link->put_OnUpdate(static_cast<EOnUpdate>(7));
    keys->put_RecID(bob);
    // The check looks at a change of the key, so the new value has to stand in the buffer before
    // it is asked.
    Set(*id, 7);
    EXPECT_TRUE(link->IsUpdateAllowedFor(keys, bob, false));
    // This code differs from the kDeletionRestricted that the table's own check gives under the
    // restrict rule, which shows that the refusal came from the later step.
    EXPECT_EQ(CodeOf([&] { Update(*keys, bob, {{id, 7}}); }), err::kChangeRestricted);
    EXPECT_EQ(Stored(*id, bob), 2);
    EXPECT_EQ(Stored(*ptr, third), 2);
    // With its only referring record gone bob may change, since the unknown rule matters just for
    // a key that is referred to.
    ptrs->DeleteRecord(third);
    EXPECT_NO_THROW(Update(*keys, bob, {{id, 7}}));
    EXPECT_EQ(Stored(*id, bob), 7);
}

TEST_F(PersonsAndOrders, RestrictRefusesOnlyWhatIsReferredTo) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // Nothing refers to carl, so he can be deleted while the same rule protects ada.
    const RecID carl = Add(*keys, {{id, 3}});
    EXPECT_EQ(CodeOf([&] { keys->DeleteRecord(ada); }), err::kDeletionRestricted);
    // The table asks the link before it writes, and refuses a referenced key's change itself.
    EXPECT_EQ(CodeOf([&] { Update(*keys, bob, {{id, 7}}); }), err::kDeletionRestricted);
    EXPECT_EQ(Stored(*id, bob), 2);
    EXPECT_NO_THROW(keys->DeleteRecord(carl));
    // Deleting a pointer record is not restricted, and it also frees bob, whose key change was
    // refused above and succeeds next.
    EXPECT_NO_THROW(ptrs->DeleteRecord(third));
    EXPECT_NO_THROW(Update(*keys, bob, {{id, 7}}));
    // Record 0 is no stored record, and the answer is a plain false without an error.
    EXPECT_FALSE(link->IsDeletionAllowedFor(keys, 0, false));

    // Emptying the key table is refused while a pointer names a key, and allowed once none does.
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(keys, false); }), err::kDeletionRestricted);
    // Third was deleted above, so ada's two pointers are the last ones that name a key.
    link->UnlinkRecords(ada, keys);
    EXPECT_NO_THROW(link->DeleteAllLinkedRecords(keys, false));
    EXPECT_EQ(Stored(*ptr, first), std::nullopt);
}

TEST_F(PersonsAndOrders, SetNullAndSetDefaultClearThePointersOfADeletedOrChangedKey) {
    for (EOnDeletion rule : {kOnDeletionSetNull, kOnDeletionSetDefault}) {
        SCOPED_TRACE(rule);
        // The cast relies on both enums giving set null and set default the same numbers.
        Make(rule, static_cast<EOnUpdate>(rule));
        // The default value 3 used below must name an existing key, or the pointers would be left
        // without one.
        Add(*keys, {{id, 3}});
        const smart_ptr<I_Value> fallback = ptr->get_Value()->Clone(false);
        fallback->put_Long(3);
        if (rule == kOnDeletionSetDefault) ptr->put_DefaultValue(fallback);
        // The expected pointer after the rule has run: 3 where a default is set, otherwise NULL.
        const Value after = rule == kOnDeletionSetDefault ? Value(3) : Value();
        keys->DeleteRecord(ada);
        EXPECT_EQ(Pointers(), (std::vector<Value>{after, after, 2}));
        EXPECT_EQ(IndexAndScan(*ptr, 1).first, std::vector<RecID>{});
        // Under these rules a changed key is not followed: bob goes from 2 to 7, and third gets
        // NULL or 3, not 7.
        Update(*keys, bob, {{id, 7}});
        EXPECT_EQ(Pointers(), (std::vector<Value>{after, after, after}));
        EXPECT_EQ(IndexAndScan(*ptr, 2).first, std::vector<RecID>{});
        // Make runs again in the next round, so the link is let go before the tables it joins.
        link = nullptr;
        link2 = nullptr;
        ptrs = nullptr;
        keys = nullptr;
    }
}

TEST_F(PersonsAndOrders, EmptyingTheKeyTableActsAsDeletingEachKey) {
    struct Case {
        EOnDeletion rule;
        u32 ordersLeft;
        std::vector<Value> pointers;
    };
    const Case cases[] = {
        {kOnDeletionSetNull, 3, {std::nullopt, std::nullopt, std::nullopt}},
        {kOnDeletionCascade, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Make(c.rule, kOnUpdateRestrict);
        // This call acts on the pointer side only: it clears or deletes the referring records and
        // leaves the key records themselves in place.
        link->DeleteAllLinkedRecords(keys, false);
        EXPECT_EQ(ptrs->get_RecordCount(), c.ordersLeft);
        // Under cascade the pointer records are gone, so there is nothing for Pointers to read.
        if (c.ordersLeft != 0) {
            EXPECT_EQ(Pointers(), c.pointers);
        }
        // Emptying the pointer table leaves every key record.
        link->DeleteAllLinkedRecords(ptrs, false);
        // Both calls have run by now, and the two key records are still there.
        EXPECT_EQ(keys->get_RecordCount(), 2u);
        link = nullptr;
        link2 = nullptr;
        ptrs = nullptr;
        keys = nullptr;
    }
}

TEST_F(PersonsAndOrders, AnUpdateRuleActsOnlyOnARealChangeAndOnlyOnce) {
    Make(kOnDeletionSetNull, kOnUpdateCascade);
    // Marked changed, but the same value: nothing.
    keys->put_RecID(ada);
    // Setting the field marks it as changed although the value equals the stored 1, so the link
    // must compare the values and not trust the mark.
    Set(*id, 1);
    link->UpdateLinkedRecords(ada, keys, true);
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, 1, 2}));

    // The key constraint and the table both hand the change on before it is written.
    Set(*id, 5);
    // The stored key is still 1 while the pointers already move to 5. The second call, and the
    // update after it, must neither fail nor move them again.
    link->UpdateLinkedRecords(ada, keys, true);
    link->UpdateLinkedRecords(ada, keys, true);
    keys->UpdateRecord(ada);
    EXPECT_EQ(Pointers(), (std::vector<Value>{5, 5, 2}));
    EXPECT_EQ(IndexAndScan(*ptr, 5).first, (std::vector<RecID>{first, second}));
    // With the key now stored as 5 as well, the search from ada finds the same two records under
    // the new value.
    EXPECT_EQ(Items(link2->FindLinkedFromLeft(ada)), (std::vector<RecID>{first, second}));

    // A key that becomes NULL leaves no pointer behind.
    Update(*keys, bob, {{id, std::nullopt}});
    // A cascade has no key value to hand on here, so third gets NULL just as under set null.
    EXPECT_EQ(Pointers(), (std::vector<Value>{5, 5, std::nullopt}));
}

TEST_F(PersonsAndOrders, ACascadeToNullIntoAPointerWithoutNullChangesNothing) {
    Make(kOnDeletionCascade, kOnUpdateCascade, kFieldIndexed);
    keys->put_RecID(ada);
    Set(*id, std::nullopt);
    // The check throws instead of answering false, so a caller has to expect both ways of refusal.
    EXPECT_EQ(CodeOf([&] { link->IsUpdateAllowedFor(keys, ada, false); }), err::kPointerFieldNotNullable);
    EXPECT_EQ(CodeOf([&] { keys->UpdateRecord(ada); }), err::kPointerFieldNotNullable);
    // Neither side is half written: the key is still 1 and both pointers that name it keep their
    // value.
    EXPECT_EQ(Stored(*id, ada), 1);
    EXPECT_EQ(Pointers(), (std::vector<Value>{1, 1, 2}));
}

TEST_F(PersonsAndOrders, SchemaItemNamesTheTablesAndFields) {
    Make(kOnDeletionCascade, kOnUpdateSetNull);
    const smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    auto* part = static_cast<I_SchemaStorable*>(link->QueryInterface(I_SchemaStorable::kIID));
    ASSERT_NE(part, nullptr);
    // The schema has to be set before StoreProperties, which writes the link's properties into it.
    part->put_Schema(schema);
    link->StoreProperties();
    auto stored = [&](SchemaKind kind) { return schema->get_LongProperty(part, kind, nullptr); };
    EXPECT_EQ(stored(schema_kind::kLinkType), 3);
    EXPECT_EQ(stored(schema_kind::kLinkLeftTable), 1);
    EXPECT_EQ(stored(schema_kind::kLinkRightTable), 2);
    // Fields are stored by their ids, so the expected values are asked from the fields.
    EXPECT_EQ(stored(schema_kind::kLinkLeftField), id->get_ID());
    EXPECT_EQ(stored(schema_kind::kLinkRightField), ptr->get_ID());
    // The rules are stored as numbers, 2 for cascade on deletion and 1 for set null on update.
    EXPECT_EQ(stored(schema_kind::kLinkDeletionControl), 2);
    EXPECT_EQ(stored(schema_kind::kLinkUpdateControl), 1);
}

TEST_F(PersonsAndOrders, ReadBackChecksTheStoredTablesWhileStorable) {
    Make(kOnDeletionCascade, kOnUpdateSetNull);
    const smart_ptr<FakeDatabase> named = make_counted<FakeDatabase>();
    // The link's database must list both tables, since the stored table entries are checked
    // against them on loading.
    named->tables = {keys, ptrs};
    // The two false arguments keep this second link out of the tables' link lists and make it a
    // permanent one.
    const smart_ptr<I_Link> stored = CreateLinkOnValues(smart_ptr<I_DatabaseEx>(named), 6, String("Stored"), id, ptr,
                                                        kOnDeletionCascade, kOnUpdateSetNull, false, false);
    auto* part = static_cast<I_SchemaStorable*>(stored->QueryInterface(I_SchemaStorable::kIID));
    const smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    part->put_Schema(schema);
    stored->StoreProperties();
    part->put_IsStatic(true);
    EXPECT_NO_THROW(stored->LoadProperties());
    // Replaces the right table's entry with 1, the number stored for the left table, so it no
    // longer fits the link.
    schema->put_LongProperty(part, schema_kind::kLinkRightTable, 1);
    EXPECT_EQ(CodeOf([&] { stored->LoadProperties(); }), err::kTableNotInLink);
    // With the flag off the same wrong entry loads without an error, so the table check depends on
    // this flag.
    part->put_IsStatic(false);
    EXPECT_NO_THROW(stored->LoadProperties());
}

// ---- a recursive link ----

class Staff : public ValueLinkTest {
protected:
    void Make(EOnDeletion onDelete, EOnUpdate onUpdate) {
        MakeTables(true);
        MakeLink(onDelete, onUpdate);
    }
    // Writes key and pointer in a single insertion, which lets a new record name its own key.
    RecID Hire(Value key, Value boss) { return Add(*keys, {{id, key}, {ptr, boss}}); }
};

TEST_F(Staff, IsEnteredOnceAndOffersNoIterator) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // Both sides are the same table, and the link is still listed there once, not once for each
    // side.
    EXPECT_EQ(keys->get_LinkCount(), 1u);
    EXPECT_EQ(link2->CreateIterator(keys), nullptr);
}

TEST_F(Staff, ChecksPointersAndCountsTheRecordsOwnNewKey) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    // Key 2 does not exist and the new record's own key is 1, so the insertion is refused and
    // leaves no record.
    EXPECT_EQ(CodeOf([&] { Hire(1, 2); }), err::kDeletionRestricted);
    EXPECT_EQ(keys->get_RecordCount(), 0u);
    // Key 1 is not stored yet when the pointer is checked. The link accepts it because the record
    // being added brings that key itself.
    const RecID chief = Hire(1, 1);
    EXPECT_NE(Hire(2, 1), 0u);
    EXPECT_TRUE(link->IsLinked({chief, chief}));
}

TEST_F(Staff, RestrictLetsARecordThatNamesOnlyItselfGo) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    const RecID chief = Hire(1, 1);
    const RecID clerk = Hire(2, 1);
    // The clerk's pointer blocks the deletion. The chief's own pointer does not count, as the
    // deletion after the clerk's shows.
    EXPECT_EQ(CodeOf([&] { keys->DeleteRecord(chief); }), err::kDeletionRestricted);
    keys->DeleteRecord(clerk);
    EXPECT_NO_THROW(keys->DeleteRecord(chief));
    EXPECT_EQ(keys->get_RecordCount(), 0u);
}

TEST_F(Staff, ACascadeOverACycleDeletesEachRecordOnce) {
    Make(kOnDeletionCascade, kOnUpdateCascade);
    const RecID a = Hire(1, 1);
    const RecID b = Hire(2, 1);
    const RecID c = Hire(3, 2);
    const RecID outsider = Hire(4, std::nullopt);
    // The ring can only be closed now, because key 3 did not exist when a was added.
    Update(*keys, a, {{ptr, 3}});  // a -> c -> b -> a
    // Deleting b takes c, which names 2, then a, which names 3. Then b is reached again through
    // its pointer 1 and must not be deleted twice, or the cascade would not end.
    keys->DeleteRecord(b);
    EXPECT_EQ(keys->get_RecordCount(), 1u);
    EXPECT_TRUE(keys->IsRecordExists(outsider));
    EXPECT_FALSE(keys->IsRecordExists(a) || keys->IsRecordExists(c));
    // A record that reuses a RecID has no partners.
    const RecID again = Hire(5, std::nullopt);
    EXPECT_EQ(link2->CountLinkedFromLeft(again), 0u);
    EXPECT_EQ(link2->FindLinkedFromRight(again), nullptr);
}

TEST_F(Staff, ACascadeDeletesReferringRecordsWhosePointerTakesNoNull) {
    // Without NULL a record at the top has to name itself, as chief and other do.
    MakeTables(true, kFieldIndexed);
    MakeLink(kOnDeletionCascade, kOnUpdateCascade);
    const RecID chief = Hire(1, 1);
    Hire(2, 1);
    Hire(3, 2);
    const RecID other = Hire(4, 4);
    // The cascade goes two levels deep, from key 1 to 2 and from 2 to 3, and deletes the records
    // without first trying to clear their pointers.
    keys->DeleteRecord(chief);
    EXPECT_EQ(keys->get_RecordCount(), 1u);
    EXPECT_TRUE(keys->IsRecordExists(other));
}

TEST_F(Staff, ChangingAKeyCarriesTheRecordsOwnPointerAlong) {
    Make(kOnDeletionCascade, kOnUpdateCascade);
    const RecID chief = Hire(1, 1);
    const RecID clerk = Hire(2, 1);
    // The chief's own pointer names the changed key too, so it moves from 1 to 9 together with the
    // clerk's.
    Update(*keys, chief, {{id, 9}});
    EXPECT_EQ(Stored(*ptr, chief), 9);
    EXPECT_EQ(Stored(*ptr, clerk), 9);
    // A pointer written in the same update keeps the value given.
    Update(*keys, chief, {{id, 8}, {ptr, 2}});
    // The chief's key went from 9 to 8, but its pointer was set to 2, the clerk's key, and the
    // cascade must not overwrite that with 8.
    EXPECT_EQ(Stored(*ptr, chief), 2);
    EXPECT_EQ(Stored(*ptr, clerk), 8);
    // No pointer holds 9 any more, and the index must agree with a scan of the records about it.
    EXPECT_EQ(IndexAndScan(*ptr, 9).first, IndexAndScan(*ptr, 9).second);
    EXPECT_EQ(IndexAndScan(*ptr, 2).first, std::vector<RecID>{chief});
}

TEST_F(PersonsAndOrders, HeldChecksLetPointersComeBeforeTheirKeysAndTheStoredCheckFindsAStray) {
    Make(kOnDeletionRestrict, kOnUpdateRestrict);
    auto& values = dynamic_cast<Link_On_Values_Base&>(*link);
    // While the checks are held, pointers 3 and 9 can be added although no such keys exist yet.
    values.put_HoldPointerChecks(true);
    const RecID early = Add(*ptrs, {{ptr, 3}});
    const RecID stray = Add(*ptrs, {{ptr, 9}});
    // The other rules stay: a key that is referred to still may not change.
    EXPECT_EQ(CodeOf([&] { Update(*keys, ada, {{id, 7}}); }), err::kDeletionRestricted);
    Add(*keys, {{id, 3}});
    // Ending the hold does not look at what was stored meanwhile; that takes the separate call
    // below.
    values.put_HoldPointerChecks(false);

    try {
        values.CheckStoredPointers();
        FAIL() << "a pointer without its key passed";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kPointerWithoutKey);
        // The message has to name the record at fault, while early passes because key 3 was added
        // in time.
        EXPECT_NE(std::string(e.what()).find(std::to_string(stray)), std::string::npos) << e.what();
    }
    // New pointers are checked again once the hold has ended.
    EXPECT_EQ(CodeOf([&] { Add(*ptrs, {{ptr, 9}}); }), err::kDeletionRestricted);
    Update(*ptrs, stray, {{ptr, 2}});
    // CodeOf gives 0 when nothing was thrown, so the stored pointers now all have their keys.
    EXPECT_EQ(CodeOf([&] { values.CheckStoredPointers(); }), 0u);
    EXPECT_EQ(Stored(*ptr, early), Value(3));
}

// ---- the factory ----

TEST_F(PersonsAndOrders, TheFactoryMakesALinkOfTheKindItsDescriptionNames) {
    MakeTables(false);
    const smart_ptr<I_DatabaseEx> db(database);
    // Builds a link description from named objects and adds the same two rule numbers to each.
    auto describe = [&](std::initializer_list<std::pair<const char*, smart_ptr<I_Unknown>>> objects) {
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        for (const auto& [name, object] : objects)
            properties->Add(make_counted<PropertyIUnknown>(String(name), object));
        // The number 7 is no known deletion rule, and the link made from it answers with restrict
        // below.
        properties->Add(make_counted<PropertyLong>(String("OnDeletion"), 7));
        properties->Add(make_counted<PropertyLong>(String("OnUpdate"), 2));
        return smart_ptr<I_PropertyContainer>(properties);
    };
    const smart_ptr<I_Link> made =
        CreateLink(db, 8, String("ByPair"), kLinkOnValues, describe({{"Key", id}, {"Ptr", ptr}}), true, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_LinkID(), 8u);
    EXPECT_EQ(made->get_OnDelete(), kOnDeletionRestrict);
    EXPECT_EQ(made->get_OnUpdate(), kOnUpdateCascade);
    // The name is looked up without regard to case: the link was made as ByPair.
    EXPECT_EQ(ptrs->get_Link(String("bypair")).get(), made.get());

    smart_ptr<FieldList> oneKey = make_counted<FieldList>(), onePtr = make_counted<FieldList>();
    oneKey->AddItem(id);
    onePtr->AddItem(ptr);
    // Lists of one field each lead to the same kind of link as a single pair, as the query for
    // I_LinkOnValues shows.
    const smart_ptr<I_Link> fromArrays = CreateLink(db, 9, String("ByArrays"), kLinkOnValues,
                                                    describe({{"Keys", oneKey}, {"Ptrs", onePtr}}), false, true);
    ASSERT_TRUE(query_interface<I_LinkOnValues>(fromArrays));
    EXPECT_TRUE(fromArrays->get_IsTemporary());
    // The second link was made with the first flag false, so it is not entered in the table and
    // the count stays 1.
    EXPECT_EQ(keys->get_LinkCount(), 1u);

    EXPECT_EQ(CodeOf([&] { CreateLink(db, 10, String("L"), kLinkOnValues, nullptr, false, false); }),
              err::kConstraintPropertyMissing);
    EXPECT_EQ(CodeOf([&] {
                  CreateLink(db, 10, String("L"), kLinkBinary, describe({{"LeftTable", id}}), false, false);
              }),
              err::kConstraintPropertyMissing);
    // A kind the factory does not make gives a null pointer, unlike a missing property, which
    // throws.
    EXPECT_EQ(CreateLink(db, 10, String("L"), kLinkObjectPtr, describe({}), false, false), nullptr);
    EXPECT_EQ(CreateLink(db, 10, String("L"), 7, describe({{"Key", id}, {"Ptr", ptr}}), false, false), nullptr);
    EXPECT_EQ(CodeOf([&] {
                  CreateLinkOnValues(db, 11, String("L"), id, nullptr, kOnDeletionRestrict, kOnUpdateRestrict, false,
                                     true);
              }),
              err::kFieldNotFound);
}

}  // namespace
}  // namespace kor::test
