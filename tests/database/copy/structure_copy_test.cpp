/*
 * Fills small source databases, copies them with CopyToDatabase into an open target or with
 * CopyToLocation to a fresh place, and compares the result with values worked out by hand. One
 * fixture builds a source around records and links, the other around views, procedures, triggers,
 * defaults and constraints; the tests on plain CopyTest build their own. Deleted records leave
 * gaps in a source, so RecIDs differ between the two sides and the checks go by tag instead. Tests
 * that look inside a copy at a location open it through a new database object, which needs its
 * schema and location before Open. The flag passed with a copy chooses between structure with
 * records and structure alone.
 */
#include "database/copy/structure_copy.h"

#include "constraints/check_constraint.h"
#include "database/copy/copy_fixture.h"
#include "frame/expression_properties.h"
#include "kor/blob.h"
#include "support/doubles/condition_doubles.h"
#include "support/doubles/formula_compiler_double.h"

namespace kor::test {
namespace {

// Field positions count from 1. The search with rfind starts at position 0, so a match means a
// prefix: "_TMP_x" counts, "x_TMP_" does not.
bool HasTmpField(const smart_ptr<I_Table>& table) {
    for (u16 p = 1; p <= table->get_FieldCount(); ++p)
        if (table->get_Field(p)->get_Name().toUTF8().rfind("_TMP_", 0) == 0) return true;
    return false;
}

// A shop whose child tables were made before their parents, whose records have gaps in their
// RecIDs, and whose references run through every kind of link:
//   Orders.buyer   ObjectPtr into Persons
//   Orders.code    a link on values to Persons.code
//   Notes.about    another link on values to Persons.code
//   likes          a binary M:M link Orders - Persons, owned by Persons
//   mentor         a binary 1:M link of Persons to itself
// Each record carries a "tag" to tell it by.
class ShopCopyTest : public CopyTest {
protected:
    // The steps depend on each other: tables, then fields, then records and deletions, then
    // references by RecID, then links. The numbers in the references are the RecIDs left after the
    // deletions, so a change to the deleted records means new numbers here and in the tests'
    // expected pairs.
    ShopCopyTest() {
        const smart_ptr<I_TableEx> orders = Table(source, "Orders");
        const smart_ptr<I_TableEx> notes = Table(source, "Notes");
        const smart_ptr<I_TableEx> persons = Table(source, "Persons");
        for (const auto& table : {orders, notes, persons}) Field(table, "tag", kTypeLong);
        // Unique because both links on values below use it as their key. It is the tag plus one,
        // so persons 1, 3 and 5 carry 11, 31 and 51, and a code cannot be mistaken for a tag or a
        // RecID.
        const smart_ptr<I_FieldEx> code = Field(persons, "code", kTypeLong, kFieldUnique);
        const smart_ptr<I_FieldEx> buyer = Pointer(orders, persons, "buyer");
        const smart_ptr<I_FieldEx> orderCode = Field(orders, "code", kTypeLong, kFieldNullable | kFieldIndexed);
        const smart_ptr<I_FieldEx> about = Field(notes, "about", kTypeLong, kFieldNullable | kFieldIndexed);

        // Persons 2 and 4 go: the survivors 1, 3 and 5 become 1, 2 and 3 in the copy.
        for (const i64 tag : {10, 20, 30, 40, 50}) Add(persons, {{"tag", tag}, {"code", tag + 1}});
        persons->DeleteRecord(2);
        persons->DeleteRecord(4);
        // Order 1 goes: orders 2, 3 and 4 become 1, 2 and 3.
        for (const i64 tag : {0, 100, 200, 300}) Add(orders, {{"tag", tag}});
        orders->DeleteRecord(1);
        // Notes name a person by code, not by RecID: 51 is the person tagged 50 and 31 the one
        // tagged 30. The third note names nobody, to show that NULL is carried as NULL.
        Add(notes, {{"tag", 7}, {"about", 51}});
        Add(notes, {{"tag", 8}, {"about", 31}});
        Add(notes, {{"tag", 9}, {"about", kNull}});

        // Set only now, so that no rule of the source stands in the way of filling it.
        for (const auto& [rec, person] : std::vector<std::pair<RecID, i64>>{{2, 5}, {3, kNull}, {4, 3}}) {
            // The record is made current, its fields are changed in place, and UpdateRecord writes
            // it back under the same number. Order 2 gets buyer 5 and code 5 * 10 + 1 = 51, order
            // 4 gets buyer 3 and code 31.
            orders->put_RecID(rec);
            const smart_ptr<I_Value> value = buyer->get_ValueForChange(kKeepOldValue);
            value->put_IsNull(person < 0);
            // The negative marker stays out of the unsigned field: cast to u32, -1 would turn into
            // 4294967295.
            if (person >= 0) value->put_ULong(u32(person));
            // Order 3 has no buyer but still gets 11, the code of person 1. The two references of
            // that order differ on purpose, so a copy that derived one from the other would show.
            orderCode->get_ValueForChange(kKeepOldValue)->put_LLong(person < 0 ? 11 : person * 10 + 1);
            orders->UpdateRecord(rec);
        }
        ForeignKey(source, "byCode", code, orderCode);
        ForeignKey(source, "about", code, about);
        // Orders is the left side, so the pairs below read order first, person second. By tag, {2,
        // 5} joins order 100 with person 50, {2, 3} joins 100 with 30, and {4, 1} joins 300 with
        // 10.
        const smart_ptr<I_Link> likes = Binary(source, "likes", orders, persons, kManyRecords, kManyRecords);
        // The owner is the right side of the link. The tests compare it with the copied Persons
        // table, so this choice has to survive the copy too.
        likes->put_LinkOwner(smart_ptr<I_Table>(persons.get()));
        for (const RecIDPair& pair : {RecIDPair{2, 5}, RecIDPair{2, 3}, RecIDPair{4, 1}}) likes->LinkRecords(pair);
        // Both sides are the same table, so the two numbers of a pair need the same renumbering.
        // Record 5 is on the "one" side with 1 and 3 as its partners, which by tag is 50 with 10
        // and 30.
        const smart_ptr<I_Link> mentor = Binary(source, "mentor", persons, persons, kOneRecord, kManyRecords);
        for (const RecIDPair& pair : {RecIDPair{5, 1}, RecIDPair{5, 3}}) mentor->LinkRecords(pair);
    }

    smart_ptr<I_Table> Copied(const char* name) const { return target->get_Table(String(name)); }

    // These initializers run before the constructor's body and after the base class has built its
    // storage place, which MakeDatabase needs. Both databases are therefore open and empty when
    // the filling starts.
    smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
};

// Reads the copy back by tag, so that a right result does not depend on the numbers matching the
// source. Order 100 held buyer 5; the same person is record 3 in the copy, so the field has to
// hold 3 there, and looking up the tag of record 3 gives 50.
TEST_F(ShopCopyTest, RecordsArriveRenumberedWithEveryReferenceOnTheSameRecords) {
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);

    const smart_ptr<I_Table> persons = Copied("Persons");
    const smart_ptr<I_Table> orders = Copied("Orders");
    const smart_ptr<I_Table> notes = Copied("Notes");
    // Stops here if a table is absent, since the lines below call through these pointers.
    ASSERT_TRUE(persons && orders && notes);
    // The physical count takes in the places of deleted records as well, so 3 here, with three
    // tags found below, means that the copy has no gaps.
    EXPECT_EQ(persons->get_PhysicalRecordCount(), 3u);
    EXPECT_EQ(orders->get_PhysicalRecordCount(), 3u);
    EXPECT_EQ(TagsWith(persons, "code"), (Pairs{{10, 11}, {30, 31}, {50, 51}}));
    EXPECT_EQ(TagsPointedAt(orders, "buyer", persons), (Pairs{{100, 50}, {200, kNull}, {300, 30}}));
    // Codes are plain values and have to arrive unchanged, unlike the RecIDs in buyer. Order 200
    // keeps its 11 beside a NULL buyer.
    EXPECT_EQ(TagsWith(orders, "code"), (Pairs{{100, 51}, {200, 11}, {300, 31}}));
    EXPECT_EQ(TagsWith(notes, "about"), (Pairs{{7, 51}, {8, 31}, {9, kNull}}));

    const smart_ptr<I_Link> likes = target->get_Link(String("likes"));
    const smart_ptr<I_Link> mentor = target->get_Link(String("mentor"));
    ASSERT_TRUE(likes && mentor);
    EXPECT_EQ(LinkedTags(likes), (Pairs{{100, 50}, {100, 30}, {300, 10}}));
    // Compares table objects: the owner has to be the Persons of the target, not the table of that
    // name in the source.
    EXPECT_EQ(likes->get_LinkOwner(), persons);
    EXPECT_EQ(LinkedTags(mentor), (Pairs{{50, 10}, {50, 30}}));
    // Helper fields with the "_TMP_" prefix and the partners noted on fields may not outlast the
    // copy. The name list for Orders also pins the order of the fields, and the last loop asks
    // that the partner of each field is back at its default value.
    for (const auto& table : {persons, orders, notes}) EXPECT_FALSE(HasTmpField(table)) << table->get_Name().toUTF8();
    EXPECT_EQ(FieldNames(orders), (std::vector<std::string>{"tag", "buyer", "code"}));
    for (const auto& table : {persons, orders, notes})
        for (u16 p = 1; p <= table->get_FieldCount(); ++p)
            EXPECT_EQ(query_interface<I_FieldEx>(table->get_Field(p))->get_TmpPartner(), TmpPartner());
}

// The links judge the copied records as they judge any other once the copy is done.
TEST_F(ShopCopyTest, TheCopiedLinksKeepTheirRules) {
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    const smart_ptr<I_Table> persons = Copied("Persons");
    const smart_ptr<I_Table> notes = Copied("Notes");
    const smart_ptr<I_Link> about = target->get_Link(String("about"));
    ASSERT_TRUE(about);
    // These settings are the ones the fixture's ForeignKey helper gave the source link.
    EXPECT_EQ(about->get_LinkType(), kLinkOnValues);
    EXPECT_EQ(about->get_OnDelete(), kOnDeletionSetNull);
    EXPECT_EQ(about->get_OnUpdate(), kOnUpdateCascade);

    // Person 50 is record 3 now: deleting it clears the note and the order that named it.
    persons->DeleteRecord(3);
    // Note 7 named person 50 through code 51, so this link clears it. Note 8 names code 31, whose
    // person is still there, and note 9 was NULL from the start.
    EXPECT_EQ(TagsWith(notes, "about"), (Pairs{{7, kNull}, {8, 31}, {9, kNull}}));
    // The buyer pointer has its own deletion rule, set by the Pointer helper. It is checked apart
    // from the links on values: order 100 loses its buyer while order 300 keeps person 30.
    EXPECT_EQ(TagsPointedAt(Copied("Orders"), "buyer", persons), (Pairs{{100, kNull}, {200, kNull}, {300, 30}}));
    // After the deletion the codes left are 11 and 31, so 9 matches no person and the link refuses
    // the note.
    EXPECT_EQ(CodeOf([&] { Add(query_interface<I_TableEx>(notes), {{"tag", 6}, {"about", 9}}); }), 0x81521u);
}

TEST_F(ShopCopyTest, AStructureCopyHasEveryTableAndLinkButNoRecord) {
    // With false the copy takes the structure alone. The source still holds its records, so the
    // zero counts below come from the flag and not from an empty source.
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), false);
    EXPECT_EQ(target->get_TableCount(), 3u);
    for (const char* name : {"Orders", "Notes", "Persons"}) {
        ASSERT_TRUE(Copied(name)) << name;
        EXPECT_EQ(Copied(name)->get_RecordCount(), 0u) << name;
        EXPECT_FALSE(HasTmpField(Copied(name))) << name;
    }
    // Persons owns one binary link and stands on both sides of another, yet its field list shows
    // just the two fields the fixture gave it.
    EXPECT_EQ(FieldNames(Copied("Persons")), (std::vector<std::string>{"tag", "code"}));
    EXPECT_TRUE(Copied("Persons")->get_Field(String("code"))->get_Unique());
    EXPECT_EQ(target->get_LinkCount(), source->get_LinkCount());
    // The count is compared with the source and then each link is looked up by name, so the links
    // may be numbered differently in the copy. Equal counts rule out additional links that the
    // search by name would not meet.
    for (u32 i = 1; i <= source->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = source->get_LinkAt(i);
        const smart_ptr<I_Link> copy = target->get_Link(link->get_Name());
        ASSERT_TRUE(copy) << link->get_Name().toUTF8();
        EXPECT_EQ(copy->get_LinkType(), link->get_LinkType()) << link->get_Name().toUTF8();
    }
    const smart_ptr<I_Link2> mentor = query_interface<I_Link2>(target->get_Link(String("mentor")));
    EXPECT_EQ(mentor->get_LeftType(), kOneRecord);
    EXPECT_EQ(mentor->get_RightType(), kManyRecords);
    // The pointer has to aim at the target's own Persons table. A copied property that still held
    // the source table would fail here even though the names agree.
    EXPECT_EQ(query_interface<I_FldObjectPtr>(Copied("Orders")->get_Field(String("buyer")))->get_Target(),
              Copied("Persons"));
}

// One empty table is enough for a refusal. The counts afterwards show that nothing of the source
// was left behind: the single table is "Kept", there is no link, and the target is still open.
TEST_F(ShopCopyTest, ATargetThatHoldsATableIsRefusedUntouched) {
    Table(target, "Kept");
    EXPECT_EQ(CodeOf([&] { source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true); }), 0x51506u);
    EXPECT_EQ(target->get_TableCount(), 1u);
    EXPECT_EQ(target->get_LinkCount(), 0u);
    EXPECT_TRUE(target->get_IsOpen());
}

// A copy with nowhere to go is refused, where it reported a copy that was never made.
TEST_F(ShopCopyTest, ACopyWithoutATargetIsRefused) {
    EXPECT_EQ(CodeOf([&] { source->CopyToDatabase(nullptr, true); }), 0x99513u);
    EXPECT_EQ(CodeOf([&] { source->CopyToLocation(nullptr, true); }), 0x99513u);
    // The same source can still be copied after two refusals; CodeOf gives 0 for a call that goes
    // through.
    EXPECT_EQ(CodeOf([&] { source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true); }), 0u);
    EXPECT_EQ(target->get_TableCount(), source->get_TableCount());
}

// The constructor has already created "target" here, so the location is taken although the
// database has no tables. CopyToDatabase accepts that same empty database; for a location, it is
// the database's existence that counts.
TEST_F(ShopCopyTest, ALocationThatHoldsADatabaseIsRefused) {
    EXPECT_EQ(CodeOf([&] { source->CopyToLocation(place.Location("target"), true); }), 0x51506u);
    EXPECT_EQ(target->get_TableCount(), 0u);
}

TEST_F(ShopCopyTest, ACopyToANewLocationIsCreatedAndLeftClosed) {
    source->CopyToLocation(place.Location("clone"), true);
    // The source has to stay open through the copy, as other tests go on using it.
    EXPECT_TRUE(source->get_IsOpen());
    EXPECT_TRUE(place.Files().count("clone.kdb"));
    // The location holds a database now.
    EXPECT_EQ(CodeOf([&] { source->CopyToLocation(place.Location("clone"), false); }), 0x51506u);
}

// Opens the copy through a new database object, so the tables, links and values checked below are
// the ones read from storage. The expected pairs are those of the copy made directly into an open
// database.
TEST_F(ShopCopyTest, ACloneOpensWithTheSameRecordsAndReferences) {
    source->CopyToLocation(place.Location("clone"), true);
    const smart_ptr<DatabaseWithTriggers> clone = make_counted<DatabaseWithTriggers>();
    // The same steps as in MakeDatabase, with Open in place of Create: schema tables first, then
    // the location.
    clone->MakeSchema();
    clone->put_Location(place.Location("clone"));
    clone->Open();
    ASSERT_EQ(clone->get_TableCount(), 3u);
    const smart_ptr<I_Table> persons = clone->get_Table(String("Persons"));
    const smart_ptr<I_Table> orders = clone->get_Table(String("Orders"));
    ASSERT_TRUE(persons && orders);
    EXPECT_EQ(TagsPointedAt(orders, "buyer", persons), (Pairs{{100, 50}, {200, kNull}, {300, 30}}));
    EXPECT_EQ(TagsWith(orders, "code"), (Pairs{{100, 51}, {200, 11}, {300, 31}}));
    EXPECT_EQ(TagsWith(clone->get_Table(String("Notes")), "about"), (Pairs{{7, 51}, {8, 31}, {9, kNull}}));
    ASSERT_TRUE(clone->get_Link(String("likes")) && clone->get_Link(String("mentor")));
    EXPECT_EQ(LinkedTags(clone->get_Link(String("likes"))), (Pairs{{100, 50}, {100, 30}, {300, 10}}));
    EXPECT_EQ(LinkedTags(clone->get_Link(String("mentor"))), (Pairs{{50, 10}, {50, 30}}));
    // The owner is compared with the table of this opened clone, so the stored link has to lead
    // back to the right table.
    EXPECT_EQ(clone->get_Link(String("likes"))->get_LinkOwner(), persons);
    EXPECT_EQ(clone->get_LinkCount(), source->get_LinkCount());
    for (const char* name : {"Orders", "Notes", "Persons"})
        EXPECT_FALSE(HasTmpField(clone->get_Table(String(name)))) << name;
}

// Views, stored procedures, triggers, defaults, keys, CHECK conditions and locale settings.
class SchemaObjectsCopyTest : public CopyTest {
protected:
    SchemaObjectsCopyTest() {
        // The condition is looked up by its text, which has to match the one given to CK_qty
        // letter for letter. The field is taken from the table being compiled for, so the same
        // entry serves the source's Items and the copied one, and each reads its own qty.
        compiler.texts["qty >= 0"] = [this] {
            return AtLeastOf(Read(*query_interface<I_FieldEx>(compiler.compiledFor->get_Field(String("qty")))),
                             Number(0));
        };
        items = Table(source, "Items");
        Field(items, "tag", kTypeLong);
        qty = Field(items, "qty", kTypeLong);
        // A clone of the field's value has the right type for a default, and setting it to 5
        // leaves the field's current value alone.
        const smart_ptr<I_Value> five = qty->get_Value()->Clone(false);
        five->put_IsNull(false);
        five->put_LLong(5);
        qty->put_DefaultValue(five);
        // Added before the triggers exist: OnItem is enabled for inserts, and the trigger doubles
        // do not run. The qty is 2 and not 5, so a copy that put the default in place of the
        // stored value would be noticed.
        Add(items, {{"tag", 1}, {"qty", 2}});

        smart_ptr<PropertyContainer> key = make_counted<PropertyContainer>();
        key->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(items->get_FieldEx(String("tag")).get())));
        Activate(CreateConstraint(smart_ptr<I_Table>(items.get()), String("PK_items"), kConstraintPrimaryKey,
                                  kConstraintOfTable, false, smart_ptr<const I_PropertyContainer>(key.get())));
        smart_ptr<PropertyContainer> check = make_counted<PropertyContainer>();
        check->Add(new Prop_CheckSql(String("qty >= 0")));
        Activate(CreateConstraint(smart_ptr<I_Table>(items.get()), String("CK_qty"), kConstraintCheck,
                                  kConstraintOfTable, false, smart_ptr<const I_PropertyContainer>(check.get())));

        // The view comes before OnStock, which is attached to the object returned here.
        const smart_ptr<I_View> view =
            source->CreateView(String("Stock"), String("SELECT * FROM Items"), nullptr, nullptr);
        source->CreateStoredProcedure(String("Restock"), String("BEGIN END"), nullptr);
        source->CreateTrigger(String("OnItem"), smart_ptr<I_Table>(items.get()), true, String("SET x = 1"), true,
                              kTriggerAfter, kTriggerOnInsert | kTriggerOnDelete);
        // Differs from OnItem in its being enabled, its time and its events, so a copy that gave
        // both triggers the same settings would fail. The false after the text is the enabled
        // flag.
        source->CreateViewTrigger(String("OnStock"), view, true, String("SET y = 1"), false, kTriggerInsteadOf,
                                  kTriggerOnUpdate);
    }
    // Puts the constraint in force on the source table, so items must be set first. The order of
    // the calls is the order the tests expect in the copy: the primary key is constraint 1, the
    // CHECK is constraint 2.
    void Activate(const smart_ptr<I_Constraint>& constraint) {
        query_interface<I_Constrainable>(items)->ActivateConstraint(constraint);
    }

    // Declared ahead of the databases, so it is built before them and destroyed after them.
    TestConditionCompiler compiler;
    smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    smart_ptr<I_TableEx> items;
    smart_ptr<I_FieldEx> qty;
};

// The trigger doubles do not run: one that fired while the item was copied would fail the copy.
TEST_F(SchemaObjectsCopyTest, ViewsProceduresAndTriggersArriveWithTheirSettings) {
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    ASSERT_EQ(target->get_ViewCount(), 1u);
    EXPECT_EQ(target->get_ViewAt(1)->get_ViewText(), String("SELECT * FROM Items"));
    ASSERT_EQ(target->get_StoredProcedureCount(), 1u);
    EXPECT_EQ(target->get_StoredProcedure(String("Restock"))->get_ProcText(), String("BEGIN END"));

    ASSERT_EQ(target->get_TriggerCount(), 2u);
    // The double keeps what the trigger was created with in plain members, so the settings can be
    // compared one by one.
    const auto onItem = dynamic_pointer_cast<TriggerSettings>(target->get_Trigger(String("OnItem")));
    ASSERT_TRUE(onItem);
    EXPECT_EQ(onItem->mText, String("SET x = 1"));
    // The trigger has to be bound to the copied table; the view of OnStock is checked in the same
    // way below.
    EXPECT_EQ(onItem->mTable, query_interface<I_TableEx>(target->get_Table(String("Items"))));
    EXPECT_TRUE(onItem->mForEachRow);
    EXPECT_TRUE(onItem->mEnabled);
    EXPECT_EQ(onItem->mTime, kTriggerAfter);
    EXPECT_EQ(onItem->mEvents, kTriggerOnInsert | kTriggerOnDelete);
    const auto onStock = dynamic_pointer_cast<TriggerSettings>(target->get_Trigger(String("OnStock")));
    ASSERT_TRUE(onStock);
    EXPECT_EQ(onStock->mView, target->get_View(String("Stock")));
    EXPECT_FALSE(onStock->mEnabled);
    EXPECT_EQ(onStock->mTime, kTriggerInsteadOf);
}

TEST_F(SchemaObjectsCopyTest, DefaultsKeysAndCheckConditionsGuardTheCopy) {
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    const smart_ptr<I_TableEx> copy = query_interface<I_TableEx>(target->get_Table(String("Items")));
    ASSERT_TRUE(copy);
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(copy);
    ASSERT_EQ(constraints->get_ConstraintCount(), 2u);
    EXPECT_EQ(constraints->get_Constraint(1)->get_Kind(), kConstraintPrimaryKey);
    EXPECT_EQ(constraints->get_Constraint(1)->get_Name(), String("PK_items"));
    EXPECT_EQ(constraints->get_Constraint(2)->get_Kind(), kConstraintCheck);
    EXPECT_EQ(CheckConditionText(*constraints->get_Constraint(2)), String("qty >= 0"));

    EXPECT_EQ(TagsWith(copy, "qty"), (Pairs{{1, 2}}));
    // From here on records are added by hand, and an enabled OnItem would fire on the first of
    // them.
    target->EnableTriggers(false);
    // The default fills what a new record leaves out.
    Add(copy, {{"tag", 2}});
    EXPECT_EQ(TagsWith(copy, "qty"), (Pairs{{1, 2}, {2, 5}}));
    EXPECT_EQ(CodeOf([&] { Add(copy, {{"tag", 3}, {"qty", -1}}); }), 0x23504u);
    // Tag 1 arrived with the copied item, so a second one breaks the primary key.
    EXPECT_EQ(CodeOf([&] { Add(copy, {{"tag", 1}, {"qty", 1}}); }), 0x23508u);
    // The copied item and the one with tag 2 are all that remain: a refused record must not be
    // left in the table.
    EXPECT_EQ(copy->get_RecordCount(), 2u);
}

// Repeats the checks on a database opened from storage, where the default, the key and the
// condition have to come back from what was saved. Triggers are switched off right after opening,
// before the first Add.
TEST_F(SchemaObjectsCopyTest, ACloneStillGuardsItsRecordsAfterOpening) {
    source->CopyToLocation(place.Location("clone"), true);
    const smart_ptr<DatabaseWithTriggers> clone = make_counted<DatabaseWithTriggers>();
    clone->MakeSchema();
    clone->put_Location(place.Location("clone"));
    clone->Open();
    clone->EnableTriggers(false);
    const smart_ptr<I_TableEx> copy = query_interface<I_TableEx>(clone->get_Table(String("Items")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(clone->get_ViewCount(), 1u);
    EXPECT_EQ(clone->get_StoredProcedureCount(), 1u);
    EXPECT_EQ(query_interface<I_Constrainable>(copy)->get_ConstraintCount(), 2u);
    EXPECT_EQ(CodeOf([&] { Add(copy, {{"tag", 3}, {"qty", -1}}); }), 0x23504u);
    EXPECT_EQ(CodeOf([&] { Add(copy, {{"tag", 1}, {"qty", 1}}); }), 0x23508u);
    Add(copy, {{"tag", 2}});
    EXPECT_EQ(TagsWith(copy, "qty"), (Pairs{{1, 2}, {2, 5}}));
}

// A foreign key needs a unique key on the other side: the primary key it refers to is in force
// in the copy before the link is made again.
TEST_F(SchemaObjectsCopyTest, AForeignKeyOnAPrimaryKeyIsCopiedWithItsKey) {
    const smart_ptr<I_TableEx> orders = Table(source, "Orders");
    Field(orders, "tag", kTypeLong);
    const smart_ptr<I_FieldEx> item = Field(orders, "item", kTypeLong, kFieldNullable | kFieldIndexed);
    // The key field goes first and the pointer second, so Items becomes the left side of the link
    // and its tag comes first in the pairs below.
    ForeignKey(source, "ordered", items->get_FieldEx(String("tag")), item);
    Add(orders, {{"tag", 10}, {"item", 1}});
    Add(orders, {{"tag", 11}, {"item", kNull}});
    // Both kinds of copy are tried from one source, each at a location of its own, because a
    // location that already holds a database is refused.
    for (const bool withRecords : {false, true}) {
        const std::string name = withRecords ? "full" : "empty";
        source->CopyToLocation(place.Location(name.c_str()), withRecords);
        const smart_ptr<DatabaseWithTriggers> clone = make_counted<DatabaseWithTriggers>();
        clone->MakeSchema();
        clone->put_Location(place.Location(name.c_str()));
        clone->Open();
        clone->EnableTriggers(false);
        const smart_ptr<I_Link> link = clone->get_Link(String("ordered"));
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(link->get_LinkType(), kLinkOnValues);
        const smart_ptr<I_TableEx> copiedItems = query_interface<I_TableEx>(clone->get_Table(String("Items")));
        const smart_ptr<I_TableEx> copiedOrders = query_interface<I_TableEx>(clone->get_Table(String("Orders")));
        EXPECT_EQ(query_interface<I_Constrainable>(copiedItems)->get_Constraint(1)->get_Kind(), kConstraintPrimaryKey);
        // Order 10 names item 1, which gives the pair {1, 10}; order 11 is NULL and adds none.
        // Without records the link has to be there with no pairs.
        EXPECT_EQ(LinkedTags(link), (withRecords ? Pairs{{1, 10}} : Pairs{})) << name;
        // No item has tag 7. The link has to refuse the order in the copy without records as well,
        // so the rule does not depend on data having been copied.
        EXPECT_EQ(CodeOf([&] { Add(copiedOrders, {{"tag", 12}, {"item", 7}}); }), 0x23502u) << name;
        clone->Close();
    }
}

// A temporary table, and one kept in memory, lives until its database closes: so does its copy,
// with or without records, and the clone opens with the stored tables alone.
TEST_F(CopyTest, TemporaryAndMemoryTablesStayUnstoredInTheCopy) {
    for (const bool withRecords : {false, true}) {
        SCOPED_TRACE(withRecords);
        const std::string clonePlace = withRecords ? "clone_with_records" : "clone";
        const smart_ptr<DatabaseWithTriggers> source = MakeDatabase(withRecords ? "source2" : "source");
        Field(Table(source, "kept"), "tag", kTypeLong);
        // The empty list still adds a record, one with defaults alone, so the temporary table has
        // something to copy in the pass with records.
        Add(source->CreateTableEx(String("scratch"), kTableTemporary, kStorageDefault, kTableStorageSeparate), {});
        // Persistent by its first setting but stored in RAM by its second; the storage alone keeps
        // it out of the opened clone.
        const smart_ptr<I_TableEx> cache =
            source->CreateTableEx(String("cache"), kTablePersistent, kStorageRAM, kTableStorageSeparate);
        Field(cache, "tag", kTypeLong);
        Add(cache, {{"tag", 4}});
        source->CopyToLocation(place.Location(clonePlace.c_str()), withRecords);

        const smart_ptr<DatabaseWithTriggers> clone = make_counted<DatabaseWithTriggers>();
        clone->MakeSchema();
        clone->put_Location(place.Location(clonePlace.c_str()));
        clone->Open();
        // Of the three source tables, "kept" is the one without a temporary or in-memory setting,
        // so it is the one expected after opening.
        EXPECT_EQ(clone->get_TableCount(), 1u);
        EXPECT_TRUE(clone->get_Table(String("kept")));
        clone->Close();
        source->Close();
    }
}

// Without the word STRUCTURE a copy brings records; the empty and NULL values of BLOB and Text
// fields stay what they are, and a long text arrives whole.
TEST_F(CopyTest, BlobAndTextValuesArriveWhole) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> docs = Table(source, "Docs");
    Field(docs, "tag", kTypeLong);
    const smart_ptr<I_FieldEx> data = Field(docs, "data", kTypeBLOB);
    const smart_ptr<I_FieldEx> text = Field(docs, "text", kTypeText);
    // The text is 3003 characters long and closes with "end", so a cut at the tail changes both
    // its length and its last letters.
    const std::string bytes(5000, 'b');
    const String longText(std::string(3000, 'x').append("end").c_str());
    // Size is the length of the BLOB, and for the text any size but 0 means the long text. A size
    // of 0 with null false is an empty value, which has to stay distinct from NULL.
    struct Row {
        i64 tag;
        bool null;
        u32 size;
    };
    const std::vector<Row> rows = {{1, false, 5000}, {2, false, 0}, {3, true, 0}};
    for (const Row& row : rows) {
        docs->SetBlank(kKeepOldValue);
        docs->get_Field(String("tag"))->get_ValueForChange(kKeepOldValue)->put_LLong(row.tag);
        if (row.null) {
            data->put_IsNull(true, kKeepOldValue);
            text->put_IsNull(true, kKeepOldValue);
        } else {
            // Writing 0 bytes is how the second row gets an empty BLOB that is not NULL.
            query_interface<I_FldBlob>(data)->WriteData(bytes.data(), row.size);
            text->get_ValueForChange(kKeepOldValue)->put_String(row.size ? longText : String());
        }
        docs->AddRecord();
    }

    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    const smart_ptr<I_Table> copy = target->get_Table(String("Docs"));
    ASSERT_EQ(copy->get_RecordCount(), 3u);
    for (const Row& row : rows) {
        // The tag serves as the RecID here. That holds because the rows are added in tag order
        // from 1 and none is deleted; a new row has to keep to this.
        copy->put_RecID(RecID(row.tag));
        const smart_ptr<I_Field> copiedData = copy->get_Field(String("data"));
        const smart_ptr<I_Field> copiedText = copy->get_Field(String("text"));
        EXPECT_EQ(copiedData->get_IsNull(), row.null) << row.tag;
        EXPECT_EQ(copiedText->get_IsNull(), row.null) << row.tag;
        if (row.null) continue;
        const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(copiedData);
        // The size has to match before reading, as the buffer below is made for exactly that many
        // bytes. An empty BLOB skips the read and is compared as an empty string.
        ASSERT_EQ(blob->get_DataSize(), row.size) << row.tag;
        std::string read(row.size, '\0');
        if (row.size) blob->ReadData(read.data(), row.size);
        EXPECT_EQ(read, bytes.substr(0, row.size));
        EXPECT_EQ(copiedText->get_Value()->get_String(), row.size ? longText : String()) << row.tag;
    }
}

TEST_F(CopyTest, OwnLocaleSettingsAreCarriedButABigEndianIOEncodingIsNot) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    // Nothing is set on this database, so it supplies the default input/output encoding that the
    // target is expected to keep.
    const smart_ptr<DatabaseWithTriggers> plain = MakeDatabase("plain");
    source->put_LocaleName(String("de_DE"));
    source->put_StorageEncoding(String("UTF-8"));
    source->put_IOEncoding(String("UTF-16BE"));
    source->put_DateSep(UChar('.'));
    const smart_ptr<I_TableEx> table = Table(source, "T");
    query_interface<I_Localizable>(table)->put_LocaleName(String("fr_FR"));
    Table(plain, "T");

    // No records are asked for: the settings belong to the structure and travel without them.
    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), false);
    EXPECT_STREQ(target->get_LocaleName(), "de_DE");
    EXPECT_EQ(target->get_StorageEncoding(), String("UTF-8"));
    // The source has UTF-16BE here, and the target must still match the untouched database, while
    // the storage encoding and the date separator do come across.
    EXPECT_EQ(target->get_IOEncoding(), plain->get_IOEncoding());
    EXPECT_EQ(target->get_DateSep(), UChar('.'));
    const smart_ptr<I_Localizable> copied = query_interface<I_Localizable>(target->get_Table(String("T")));
    EXPECT_TRUE(copied->get_HasOwnLocale());
    EXPECT_STREQ(copied->get_LocaleName(), "fr_FR");
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

// An identity key takes the target's RecIDs as its values; the pointers that named it follow,
// and NULL pointers stay NULL beside them in a unique pointer field.
TEST_F(CopyTest, PointersAtAnIdentityKeyFollowItsNewValues) {
    ScopedFormulaCompiler compiler;
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> notes = Table(source, "Notes");
    const smart_ptr<I_TableEx> persons = Table(source, "Persons");
    Field(notes, "tag", kTypeLong);
    Field(persons, "tag", kTypeLong);
    // Add is given no id, so the key fills itself: the five persons get 1 to 5, and 1, 3 and 5 are
    // left after the deletions.
    const smart_ptr<I_FieldEx> id = Field(persons, "id", kTypeULong, kFieldAutoInc);
    // Unique and nullable together: notes 6 and 9 are both NULL, and the copy has to accept the
    // two side by side.
    const smart_ptr<I_FieldEx> about = Field(notes, "about", kTypeULong, kFieldNullable | kFieldUnique);
    for (const i64 tag : {10, 20, 30, 40, 50}) Add(persons, {{"tag", tag}});
    persons->DeleteRecord(2);
    persons->DeleteRecord(4);
    for (const auto& [tag, person] : std::vector<std::pair<i64, i64>>{{6, kNull}, {7, 5}, {8, 3}, {9, kNull}})
        Add(notes, {{"tag", tag}, {"about", person}});
    ForeignKey(source, "about", id, about);

    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    const smart_ptr<I_Table> copiedPersons = target->get_Table(String("Persons"));
    const smart_ptr<I_Table> copiedNotes = target->get_Table(String("Notes"));
    // The survivors are numbered 1, 2 and 3 in the copy and their ids follow, where the source had
    // 1, 3 and 5.
    EXPECT_EQ(TagsWith(copiedPersons, "id"), (Pairs{{10, 1}, {30, 2}, {50, 3}}));
    // Since an id equals its RecID, the value can be looked up as a record number. Note 7 goes
    // from 5 to 3 and note 8 from 3 to 2. Left as it was, the 3 of note 8 would still be a valid
    // key, but that of person 50.
    EXPECT_EQ(TagsPointedAt(copiedNotes, "about", copiedPersons), (Pairs{{6, kNull}, {7, 50}, {8, 30}, {9, kNull}}));
    EXPECT_TRUE(copiedNotes->get_Field(String("about"))->get_Unique());
    EXPECT_EQ(FieldNames(copiedNotes), (std::vector<std::string>{"tag", "about"}));
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

// A link on two pairs of fields comes back as a link on the same two pairs, in their order.
TEST_F(CopyTest, ALinkOnTwoPairsOfFieldsKeepsItsPairs) {
    const smart_ptr<DatabaseWithTriggers> source = MakeDatabase("source");
    const smart_ptr<DatabaseWithTriggers> target = MakeDatabase("target");
    const smart_ptr<I_TableEx> rooms = Table(source, "Rooms");
    const smart_ptr<I_TableEx> stays = Table(source, "Stays");
    // The casts give both pairs the same type, which the braced list needs. The key fields in
    // Rooms are unique and the pointer fields in Stays are nullable and indexed.
    for (const auto& [table, flags] :
         {std::pair{rooms, u16(kFieldUnique)}, std::pair{stays, u16(kFieldNullable | kFieldIndexed)}}) {
        Field(table, "tag", kTypeLong);
        Field(table, "floor", kTypeLong, flags);
        Field(table, "number", kTypeLong, flags);
    }
    Add(rooms, {{"tag", 1}, {"floor", 1}, {"number", 7}});
    Add(rooms, {{"tag", 2}, {"floor", 2}, {"number", 8}});
    // The stays are added in the opposite order to their rooms: the first one names room 2 and the
    // second names room 1. Pairing by record number would therefore give a different result from
    // pairing by value.
    Add(stays, {{"tag", 10}, {"floor", 2}, {"number", 8}});
    Add(stays, {{"tag", 20}, {"floor", 1}, {"number", 7}});
    Add(stays, {{"tag", 30}, {"floor", kNull}, {"number", kNull}});
    // Collects the fields in the order of the names, and that order decides which key field goes
    // with which pointer field: floor with floor, number with number.
    const auto fields = [](const smart_ptr<I_TableEx>& table, std::initializer_list<const char*> names) {
        const smart_ptr<FieldList> list = make_counted<FieldList>(2);
        for (const char* name : names) list->AddItem(table->get_Field(String(name)));
        return list;
    };
    const smart_ptr<I_Link> link = source->CreateLink(
        String("room"), kLinkOnValues,
        smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(fields(rooms, {"floor", "number"}),
                                                                    fields(stays, {"floor", "number"}),
                                                                    kOnDeletionSetNull, kOnUpdateCascade)
                                           .get()),
        false, true);
    ASSERT_TRUE(link);

    source->CopyToDatabase(smart_ptr<I_Database>(target.get()), true);
    const smart_ptr<I_LinkOnValues> copy = query_interface<I_LinkOnValues>(target->get_Link(String("room")));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->get_FieldCount(), 2u);
    // Checking the first key and the second pointer covers both positions, so swapped pairs would
    // show on either side.
    EXPECT_EQ(copy->get_KeyField(1)->get_Name(), String("floor"));
    EXPECT_EQ(copy->get_PtrField(2)->get_Name(), String("number"));
    // The fields have to belong to the target's tables, not to those of the same name in the
    // source.
    EXPECT_EQ(copy->get_KeyField(1)->get_Table(), target->get_Table(String("Rooms")));
    EXPECT_EQ(copy->get_PtrField(1)->get_Table(), target->get_Table(String("Stays")));
    // Stay 20 has floor 1 and number 7, the values of room 1, and stay 10 has those of room 2.
    // Stay 30 is NULL in both fields and is linked to no room.
    EXPECT_EQ(LinkedTags(query_interface<I_Link>(copy)), (Pairs{{1, 20}, {2, 10}}));
}

}  // namespace
}  // namespace kor::test
