/*
 * Checks how a table orders, names, enforces and gives up its constraints. Many tests enter fakes
 * that write each check into a shared log and refuse a chosen one; others have the table create
 * real keys and checks, whose effect shows in field flags and refused records. Positions of fields
 * and constraints, both counted from 1, run through it all: the table keeps membership sets that
 * lead from changed fields to the constraints to ask, and these must stay right whenever a
 * position moves. The last tests bring constraints back from schema items.
 */
#include <functional>
#include <string>
#include <vector>

#include "constraints/constraint_imp.h"
#include "database/schema/schema_storable.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/code_of.h"
#include "support/doubles/condition_doubles.h"
#include "support/doubles/fake_schema.h"
#include "support/doubles/schema_stubs.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

using Calls = std::vector<std::string>;

// A null set lists as empty, just as a set without bits would, so a test that expects no set at
// all has to look at the pointer itself.
std::vector<u32> Items(const smart_ptr<BitSet>& set) {
    std::vector<u32> items;
    if (set) set->ForEach_1_Bit([&](RecID item) { items.push_back(item); });
    return items;
}

// The size is the number of positions and the items are positions from 1: SetOf(3, {3}) marks the
// last of three fields.
BitSet SetOf(u32 size, std::initializer_list<u32> items) {
    BitSet set(size);
    for (u32 item : items) set.Append(item);
    return set;
}

// A constraint over one field that notes the checks the table runs and refuses the one named in
// `refuse`.
class FakeConstraint final : public Unknown_Imp<I_Constraint> {
public:
    // Field and log are kept as plain pointers without a reference, so both must outlive the
    // checks. Without a log the constraint can still refuse, but notes nothing.
    FakeConstraint(EConstraintKind kind, const char* name, I_FieldEx* field, Calls* calls = nullptr)
        : mKind(kind), mName(name), mField(field), mCalls(calls) {}

    void CheckInsert() override { Check("insert", 0); }
    void CheckUpdate(RecID rec) override {
        // Noted before the check, so the value is kept even when the check then refuses.
        if (also) seen.push_back(also->get_Value()->get_Long());
        Check("update", rec);
    }
    void CheckUpdateOfSet(const smart_ptr<Set>&) override { Check("set update", 0); }
    void CheckDeletion(RecID rec) override { Check("deletion", rec); }
    void UpdateDependents(RecID) override {}
    void DeleteDependents(RecID) override {}
    EConstraintKind get_Kind() const override { return mKind; }
    EConstraintLevel get_Level() const override { return kConstraintOfTable; }
    bool get_IsTemporary() const override { return false; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    void put_Name(const UChar* name) override { mName = String(name); }
    // Only the first field is reported by position. `also` and `everyField` show in RefersToField
    // alone, so code that walks the fields by position does not learn of them.
    smart_ptr<I_Field> get_Field(u16 index) const override { return index == 1 ? smart_ptr<I_Field>(mField) : nullptr; }
    u16 get_FieldCount() const override { return 1; }
    bool RefersToField(const smart_ptr<I_Field>& field) const override {
        // Both sides are compared as I_Field pointers, since the same object may have another
        // address under another of its interfaces.
        return everyField || field.get() == static_cast<I_Field*>(mField) ||
               (also && field.get() == static_cast<I_Field*>(also));
    }
    // Without the test for null, a constraint that has no link would claim to use a null one.
    bool UsesLink(const smart_ptr<I_Link>& other) const override { return other && other.get() == link.get(); }
    smart_ptr<I_Link> get_Link() const override { return link; }
    void Enforce() override {}
    void OnRemove() override { ++removed; }
    void OnAdd() override { ++added; }

    // Takes one of the words that the check methods pass to Check: "insert", "update", "set
    // update" or "deletion".
    std::string refuse;
    smart_ptr<I_Link> link;
    // A second field that the constraint holds; its value at each update check is noted.
    I_FieldEx* also = nullptr;
    // Holds every field, those added after it too, as a CHECK without a field list does.
    bool everyField = false;
    std::vector<i32> seen;
    u32 added = 0, removed = 0;

private:
    void Check(const std::string& what, RecID rec) {
        // Logged before the throw, so a refused check leaves its entry too. A constraint named
        // guard that is asked about an update of record 1 notes "guard update 1"; checks that
        // concern no single record note 0.
        if (mCalls) mCalls->push_back(mName.toUTF8() + " " + what + " " + std::to_string(rec));
        if (what == refuse) throw xConstraintError(err::kCheckViolated, String("t"), mName);
    }

    EConstraintKind mKind;
    String mName;
    I_FieldEx* mField;
    Calls* mCalls;
};

// A link on values of the test table, as a foreign key owns it.
class ValueLink final : public Unknown_Over<Stub_Link, I_Link, I_Storage> {
public:
    ValueLink(const char* name, I_Table* table) : mName(name), mTable(table) {}
    const String& get_Name() const override { return mName; }
    ELinkType get_LinkType() const override { return kLinkOnValues; }
    // Both sides give the same table, so the link leads from the table to itself.
    smart_ptr<I_Table> get_Table(ELinkSide) const override { return smart_ptr<I_Table>(mTable); }
    // The link allows everything and cascades nothing, so a write that is refused was refused by
    // something else.
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>&, RecID, bool) override { return true; }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>&, RecID, bool) override { return true; }
    void UpdateLinkedRecords(RecID, const smart_ptr<I_Table>&, bool) override {}
    void DeleteLinkedRecords(RecID, const smart_ptr<I_Table>&, bool) override {}

private:
    String mName;
    I_Table* mTable;  // borrowed: the table holds the link
};

class TableConstraints : public TableTest {
protected:
    void SetUp() override {
        // The base comes first because Add needs its table. After it a stands at position 1 and b
        // at 2, which the position sets in the tests count on.
        TableTest::SetUp();
        a = Add("a");
        b = Add("b");
    }

    // Only builds the constraint, over a unless another field is given; it is in force once the
    // test passes it to AddConstraint.
    smart_ptr<FakeConstraint> Fake(EConstraintKind kind, const char* name, I_FieldEx* field = nullptr) {
        return new FakeConstraint(kind, name, field ? field : a.get(), &calls);
    }
    // A key of the engine over `field`, put in force through the table.
    smart_ptr<I_Constraint> Key(EConstraintKind kind, const smart_ptr<I_FieldEx>& field, const char* name = "") {
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        // Any kind but the primary key gets the unique property, so this helper serves those two
        // kinds only.
        if (kind == kConstraintPrimaryKey)
            properties->Add(new Prop_PrimaryKey(field));
        else
            properties->Add(new Prop_Unique(field));
        return table->CreateConstraint(String(name), kind, false, properties);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (u16 i = 1; i <= table->get_ConstraintCount(); ++i)
            names.push_back(table->get_Constraint(i)->get_Name().toUTF8());
        return names;
    }
    // A refused record leaves through the exception, so a returned ID means that the row is
    // stored. In a new table the IDs run 1, 2, 3, and tests pass them as plain numbers.
    RecID AddRow(i32 va, i32 vb) {
        Set(*a, va);
        Set(*b, vb);
        return table->AddRecord();
    }

    Calls calls;
    smart_ptr<I_FieldEx> a, b;
};

TEST_F(TableConstraints, StandInKindOrderWithThePrimaryKeyFirst) {
    // Entered out of order on purpose: the table must sort by kind, while c1 and c2, of one kind,
    // keep the order in which they came.
    for (auto [kind, name] : {std::pair{kConstraintIndex, "i"},
                              {kConstraintCheck, "c1"},
                              {kConstraintForeignKey, "f"},
                              {kConstraintUnique, "u"},
                              {kConstraintCheck, "c2"}})
        table->AddConstraint(Fake(kind, name));
    EXPECT_FALSE(table->get_PrimaryKey());  // the first one is the unique constraint
    table->AddConstraint(Fake(kConstraintPrimaryKey, "p"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"p", "u", "c1", "c2", "f", "i"}));
    EXPECT_EQ(table->get_PrimaryKey()->get_Name(), String("p"));
    // The list is p, u, c1, c2, f, i, so c2 stands at 4. The lookups after it show that names are
    // case-sensitive and that positions outside 1 to 6 give null instead of an error.
    EXPECT_EQ(table->get_Constraint(String("c2")).get(), table->get_Constraint(u16(4)).get());
    EXPECT_FALSE(table->get_Constraint(String("C2")));
    EXPECT_FALSE(table->get_Constraint(u16(0)));
    EXPECT_FALSE(table->get_Constraint(u16(7)));
}

TEST_F(TableConstraints, AdmitOnePrimaryKeyAndFreeNamesAlsoWhileIgnoringConstraints) {
    smart_ptr<FakeConstraint> unnamed = Fake(kConstraintPrimaryKey, "");
    table->AddConstraint(unnamed);
    // A constraint without a name gets one made from its kind, the table and the field.
    EXPECT_EQ(unnamed->get_Name(), String("PK_t_a"));
    EXPECT_EQ(unnamed->added, 1u);

    // Neither pass enters anything, so the second finds the same single key and must refuse in the
    // same way with constraints ignored.
    for (bool ignoring : {false, true}) {
        table->put_IgnoreConstraints(ignoring);
        // Caught by hand because the texts count as well as the code: the table, the refused name
        // and the name of the key already there.
        try {
            table->AddConstraint(Fake(kConstraintPrimaryKey, "second"));
            ADD_FAILURE() << "a second primary key was admitted";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kPrimaryKeyExists);
            EXPECT_EQ(String(e.get_Text(1)), String("t"));
            EXPECT_EQ(String(e.get_Text(2)), String("second"));
            EXPECT_EQ(String(e.get_Text(3)), String("PK_t_a"));
        }
        // Names are unique across kinds: a unique constraint may not take the name of the primary
        // key.
        EXPECT_EQ(CodeOf([&] { table->AddConstraint(Fake(kConstraintUnique, "PK_t_a")); }),
                  err::kConstraintNameNotUnique);
    }
    // While ignoring, an admissible constraint is named but not entered.
    smart_ptr<FakeConstraint> ignored = Fake(kConstraintUnique, "");
    table->AddConstraint(ignored);
    EXPECT_EQ(ignored->get_Name(), String("U_t_a"));
    EXPECT_EQ(ignored->added, 0u);
    table->put_IgnoreConstraints(false);
    table->AddConstraint(Fake(kConstraintUnique, "u"));  // on the key's own field
    // U_t_a is missing here, so the constraint added while ignoring did not slip in when ignoring
    // ended.
    EXPECT_EQ(Names(), (std::vector<std::string>{"PK_t_a", "u"}));
}

TEST_F(TableConstraints, ThatStoredRecordsBreakLeaveTheListAndTheFieldAsTheyWere) {
    AddRow(5, 1);
    AddRow(5, 2);
    for (auto [kind, code] : {std::pair{kConstraintUnique, err::kUniqueViolated},
                              std::pair{kConstraintPrimaryKey, err::kPrimaryKeyViolated}}) {
        EXPECT_EQ(CodeOf([&] { Key(kind, a); }), code) << kind;
        EXPECT_EQ(table->get_ConstraintCount(), 0u) << kind;
        // A key changes such flags on its field, as b shows further down, so a failed one has to
        // put them back and not just leave the list.
        EXPECT_TRUE(a->get_Nullable()) << kind;
        EXPECT_FALSE(a->get_Unique()) << kind;
        EXPECT_FALSE(a->get_Indexed()) << kind;
    }
    EXPECT_EQ(AddRow(5, 3), 3u);  // nothing guards the field

    // b holds 1, 2 and 3, all different, so the same kind of key that failed on a can come into
    // force here.
    smart_ptr<I_Constraint> key = Key(kConstraintPrimaryKey, b);
    EXPECT_EQ(table->get_PrimaryKey().get(), key.get());
    EXPECT_FALSE(b->get_Nullable());
    EXPECT_TRUE(b->get_Unique());
}

TEST_F(TableConstraints, ComeWithFieldsThatAskForThemAndGoWithTheirField) {
    smart_ptr<I_FieldEx> u = Add("u", kFieldNullable | kFieldUnique);
    smart_ptr<I_FieldEx> i = Add("i", kFieldNullable | kFieldIndexed);
    // The flags passed to Add are enough: each of the two fields brings its own constraint, named
    // by the table.
    EXPECT_EQ(Names(), (std::vector<std::string>{"U_t_u", "I_t_i"}));
    EXPECT_EQ(table->get_Constraint(u16(1))->get_Kind(), kConstraintUnique);
    EXPECT_EQ(table->get_Constraint(u16(2))->get_Kind(), kConstraintIndex);

    Set(*u, 7);
    table->AddRecord();
    Set(*u, 7);
    EXPECT_EQ(CodeOf([&] { table->AddRecord(); }), err::kUniqueViolated);
    EXPECT_EQ(table->get_RecordCount(), 1u);

    table->DropField(u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"I_t_i"}));
    // Dropping a name that no constraint has is no error and changes nothing.
    table->DropConstraint(String("none"));
    EXPECT_EQ(table->get_ConstraintCount(), 1u);
}

TEST_F(TableConstraints, StayWithARetypedFieldUnlessOneOfThemCannotGo) {
    AddRow(1, 1);
    smart_ptr<I_Constraint> unique = Key(kConstraintUnique, a);
    smart_ptr<FakeConstraint> foreign = Fake(kConstraintForeignKey, "fk", b.get());
    table->AddConstraint(foreign);

    // The foreign key over b stops the change before it has any effect: b stays the same object at
    // position 2, and both constraints keep their places.
    EXPECT_EQ(CodeOf([&] { table->ChangeFieldType(b, kTypeShort, 0, nullptr); }), err::kDropRestricted);
    EXPECT_EQ(table->get_Field(u16(2)).get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"U_t_a", "fk"}));

    smart_ptr<I_Field> retyped = table->ChangeFieldType(a, kTypeShort, 0, nullptr);
    ASSERT_TRUE(retyped);
    EXPECT_EQ(retyped->get_Type(), kTypeShort);
    // The key comes back under its name, over the new field.
    EXPECT_EQ(Names(), (std::vector<std::string>{"U_t_a", "fk"}));
    EXPECT_TRUE(retyped->get_Unique());
    EXPECT_EQ(table->get_Constraint(u16(1))->get_Field(1).get(), retyped.get());
    // The lookup by field position must work with the new field object as well: field 1 leads to
    // the unique key and field 2 to the foreign key.
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(2, {1}))), std::vector<u32>{1});
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(2, {2}))), std::vector<u32>{2});
}

// A constraint entered in front of others and a dropped field move positions, and a stale
// membership would run the wrong checks.
// Each change of the schema brings the membership sets up to date on its own; after each of
// them the sets are what a build from nothing makes.
TEST_F(TableConstraints, KeepTheMembershipsABuildFromNothingGives) {
    using Memberships = std::vector<std::vector<u32>>;
    // Asks with one bit at a time, first the constraints of each field, then the fields of each
    // constraint, so that both directions are compared and a wrong bit is not hidden among others.
    const auto memberships = [&] {
        const u32 fields = table->get_FieldCount(), constraints = table->get_ConstraintCount();
        Memberships all;
        for (u32 f = 1; f <= fields; ++f) all.push_back(Items(table->AffectedConstraints(SetOf(fields, {f}))));
        for (u32 j = 1; j <= constraints; ++j)
            all.push_back(Items(table->FieldsOfConstraints(SetOf(constraints, {j}))));
        return all;
    };
    const auto expectAsBuilt = [&](const char* step) {
        // Must be read before the rebuild, which replaces the sets under test. The table goes on
        // with the rebuilt ones, so each call judges only the changes made since the call before
        // it.
        const Memberships kept = memberships();
        table->RebuildConstraintSets();
        EXPECT_EQ(kept, memberships()) << step;
    };

    smart_ptr<FakeConstraint> every = Fake(kConstraintCheck, "every");
    // Set before the constraint is entered, so that the table sees it as covering every field from
    // the start.
    every->everyField = true;
    table->AddConstraint(every);
    expectAsBuilt("a constraint of every field");
    Key(kConstraintUnique, b);
    expectAsBuilt("a key behind it");
    const smart_ptr<I_FieldEx> c = Add("c", kFieldNullable | kFieldUnique);
    expectAsBuilt("a field with a key of its own");
    // The primary key takes position 1 and pushes every other constraint back by one, so all the
    // stored positions have to shift.
    Key(kConstraintPrimaryKey, a);
    expectAsBuilt("a key in front of all");
    // Two changes before one comparison: a constraint over c alone, then a field that only the
    // constraint of every field takes in.
    table->AddConstraint(Fake(kConstraintForeignKey, "fk", c.get()));
    Add("d");
    expectAsBuilt("a field behind them all");
    table->DropConstraint(String("U_t_b"));
    expectAsBuilt("a constraint gone from between others");
    Add("e");
    table->DropConstraint(String("every"));
    expectAsBuilt("the constraint of every field gone");
    // What remains is the primary key, the unique key of c and fk, in this order. c is the third
    // of five fields and belongs to the last two.
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(5, {3}))), (std::vector<u32>{2, 3}));
}

TEST_F(TableConstraints, KnowWhichConstraintsAChangeTouchesAfterPositionsMoved) {
    smart_ptr<I_FieldEx> c = Add("c", kFieldNullable | kFieldUnique);  // U_t_c at 1
    Key(kConstraintPrimaryKey, b);                                     // goes in front of it
    // The key over b now stands at 1 and U_t_c at 2, so field 3 leads to 2 and field 2 to 1. A
    // field without a constraint, such as a, gives no set at all.
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(3, {3}))), std::vector<u32>{2});
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(3, {2}))), std::vector<u32>{1});
    EXPECT_FALSE(table->AffectedConstraints(SetOf(3, {1})));

    table->DropField(a);  // b and c move up to 1 and 2
    smart_ptr<I_FieldEx> plain = Add("plain");
    // With a gone, the field positions match the constraint positions: b and its primary key are
    // at 1, c and U_t_c at 2, while plain at 3 has none.
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(3, {1}))), std::vector<u32>{1});
    EXPECT_EQ(Items(table->AffectedConstraints(SetOf(3, {2}))), std::vector<u32>{2});
    EXPECT_FALSE(table->AffectedConstraints(SetOf(3, {3})));
    EXPECT_EQ(Items(table->FieldsOfConstraints(SetOf(2, {1, 2}))), (std::vector<u32>{1, 2}));

    // b and c get a different value in each record, so the stored data break neither key before
    // the set update is tried.
    for (i32 v : {1, 2}) {
        Set(*b, v);
        Set(*c, v);
        Set(*plain, 0);
        table->AddRecord();
    }
    // One value for both records: a plain column takes it, the primary key does not.
    const smart_ptr<kor::Set> all = table->SelectAllRecords();
    const BitSet plainOnly = SetOf(3, {3}), keyOnly = SetOf(3, {1});
    EXPECT_FALSE(table->CheckConstraintsBeforeSetUpdate(all, table->AffectedConstraints(plainOnly), plainOnly));
    EXPECT_EQ(
        CodeOf([&] { table->CheckConstraintsBeforeSetUpdate(all, table->AffectedConstraints(keyOnly), keyOnly); }),
        err::kPrimaryKeyViolated);
}

TEST_F(TableConstraints, GuardEveryWriteAndAreAskedOnlyAboutTheirOwnFields) {
    smart_ptr<FakeConstraint> guard = Fake(kConstraintCheck, "guard", b.get());
    table->AddConstraint(guard);
    AddRow(1, 1);
    table->put_RecID(1);
    Set(*a, 2);
    // 0 stands for the current record, which is record 1 here, as the log shows.
    table->UpdateRecord(0);  // b is not touched
    Set(*b, 2);
    table->UpdateRecord(0);
    table->DeleteRecord(1);
    // The update of a alone left no entry, since guard does not refer to a. The insert notes 0
    // because CheckInsert is given no record.
    EXPECT_EQ(calls, (Calls{"guard insert 0", "guard update 1", "guard deletion 1"}));

    // The deleted record's ID is given out again, so this row is record 1 too.
    AddRow(1, 1);
    for (const char* refused : {"insert", "update", "deletion"}) {
        guard->refuse = refused;
        table->put_RecID(1);
        Set(*b, 9);
        const u32 code = CodeOf([&] {
            if (guard->refuse == "insert")
                table->AddRecord();
            else if (guard->refuse == "update")
                table->UpdateRecord(1);
            else
                table->DeleteRecord(1);
        });
        EXPECT_EQ(code, err::kCheckViolated) << refused;
        EXPECT_EQ(table->get_RecordCount(), 1u) << refused;
        // Going to the record again loads what is stored. b must read 1 and not the pending 9,
        // whichever write was refused.
        table->put_RecID(1);
        EXPECT_EQ(Get(*b), 1) << refused;
    }
}

TEST_F(TableConstraints, SeeTheWholeRowOfAnotherRecordBeingUpdated) {
    smart_ptr<FakeConstraint> pair = Fake(kConstraintCheck, "pair", a.get());
    pair->also = b.get();
    table->AddConstraint(pair);
    AddRow(1, 10);
    AddRow(2, 20);
    table->put_RecID(1);
    // Record 1 is current, yet the pending 3 is written to record 2, which turns from (2, 20) into
    // (3, 20).
    Set(*a, 3);
    table->UpdateRecord(2);  // changes a only; the check sees record 2's b
    // A check that read the current values would have noted 10, the b of record 1.
    EXPECT_EQ(pair->seen, std::vector<i32>{20});
    EXPECT_EQ(Get(*b), 10);  // the current record's own value came back
    table->put_RecID(2);
    EXPECT_EQ(Get(*a), 3);
    EXPECT_EQ(Get(*b), 20);
}

TEST_F(TableConstraints, OfALinkGoWithItWhileAKeyOfTheSameNameStays) {
    // Named "ref" like the link below, so a removal that went by name instead of by link would
    // take this key along.
    smart_ptr<I_Constraint> key = Key(kConstraintPrimaryKey, a, "ref");
    smart_ptr<ValueLink> link(new ValueLink("ref", table.get()));
    table->AddLink(link);
    smart_ptr<FakeConstraint> foreign = Fake(kConstraintForeignKey, "ref_fk", b.get());
    // The tie to the link has to stand before the constraint is entered, as the table finds the
    // foreign key of a link through it.
    foreign->link = link;
    table->AddConstraint(foreign);

    table->RemoveLink(link);  // unregistering the link drops only its foreign key
    EXPECT_EQ(Names(), std::vector<std::string>{"ref"});
    EXPECT_EQ(foreign->removed, 1u);
    // Taking the link off the table does not ask the database to drop it; dropping the foreign key
    // further down does.
    EXPECT_TRUE(database->droppedLinks.empty());

    table->AddLink(link);
    table->AddConstraint(foreign);
    table->DropConstraint(foreign);  // dropping the foreign key drops its link
    EXPECT_EQ(database->droppedLinks, std::vector<std::string>{"ref"});
    EXPECT_EQ(table->get_LinkCount(), 0u);
    EXPECT_EQ(Names(), std::vector<std::string>{"ref"});
}

TEST_F(TableConstraints, ComeBackFromTheirSchemaItems) {
    smart_ptr<FakeSchema> schema(new FakeSchema);
    database->schema = schema;
    using Item = Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable>;
    // Holds a reference to each row for the whole test, since the schema is given bare pointers.
    std::vector<smart_ptr<I_SchemaStorable>> items;
    auto item = [&](EConstraintKind kind, i32 fieldID) {
        smart_ptr<I_SchemaStorable> row(new Item(nullptr, schema_kind::kConstraint));
        items.push_back(row);
        const u32 rec = schema->AddItem(row.get());
        schema->put_LongProperty(row.get(), schema_kind::kConstraintKind, i32(kind));
        schema->put_LongProperty(row.get(), schema_kind::kConstraintLevel, 0);
        // A field ID of 0 means that the item names no field, and the property is then left out.
        if (fieldID != 0) schema->put_LongProperty(row.get(), schema_kind::kConstraintFieldID, fieldID);
        return rec;
    };

    smart_ptr<I_Constraint> unique =
        table->CreateConstraintFromItem(item(kConstraintUnique, b->get_ID()), String("kept"));
    ASSERT_TRUE(unique);
    EXPECT_EQ(unique->get_Kind(), kConstraintUnique);
    // The item gives the field by its ID and not by its position, and the name comes from the
    // caller.
    EXPECT_EQ(unique->get_Field(1).get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(table->get_Constraint(String("kept")).get(), unique.get());
    // A foreign key comes back with its link, a check without its condition not at all.
    EXPECT_FALSE(table->CreateConstraintFromItem(item(kConstraintForeignKey, 0), String("fk")));
    EXPECT_FALSE(table->CreateConstraintFromItem(item(kConstraintCheck, 0), String("ck")));
    // The two items that could not be turned into a constraint gave null without an exception and
    // left no entry.
    EXPECT_EQ(table->get_ConstraintCount(), 1u);
}

// The condition reads b; the table asks it on every write of b and keeps nothing it refuses.
TEST_F(TableConstraints, ACheckGuardsEveryWriteOfItsFieldAndComesBackFromItsText) {
    TestConditionCompiler compiler;
    // A function and not a ready condition, because the text is compiled twice here: when the
    // check is created and when it comes back from its item.
    compiler.texts["b >= 0"] = [&] { return AtLeastOf(Read(*b), Number(0)); };
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    properties->Add(new Prop_CheckSql(String("b >= 0")));
    smart_ptr<I_Constraint> check = table->CreateConstraint(String(), kConstraintCheck, false, properties);
    ASSERT_TRUE(check);
    // The properties name no field; b in the generated name was found through the condition.
    EXPECT_EQ(check->get_Name(), String("CK_t_b"));

    EXPECT_EQ(CodeOf([&] { AddRow(1, -1); }), err::kCheckViolated);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    const RecID kept = AddRow(1, 5);
    table->put_RecID(kept);
    Set(*b, -2);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(0); }), err::kCheckViolated);
    // Drops the pending -2 by loading the record again, which must still hold 5.
    table->put_RecID(kept);
    EXPECT_EQ(Get(*b), 5);

    smart_ptr<FakeSchema> schema(new FakeSchema);
    database->schema = schema;
    using Item = Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable>;
    smart_ptr<I_SchemaStorable> row(new Item(nullptr, schema_kind::kConstraint));
    const u32 rec = schema->AddItem(row.get());
    schema->put_LongProperty(row.get(), schema_kind::kConstraintKind, i32(kConstraintCheck));
    schema->put_Property(row.get(), schema_kind::kConstraintExpression, String("b >= 0"));
    // The first check has to go before the second is made, or the refusal at the end could be the
    // work of the old one.
    table->DropConstraint(check);
    smart_ptr<I_Constraint> again = table->CreateConstraintFromItem(rec, String("back"));
    ASSERT_TRUE(again);
    // The item carries only the kind and the text, so b is again found through the condition.
    EXPECT_EQ(again->get_Field(1).get(), static_cast<I_Field*>(b.get()));
    EXPECT_EQ(CodeOf([&] { AddRow(2, -3); }), err::kCheckViolated);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(TableConstraints, ACheckThatAStoredRecordBreaksDoesNotComeIntoForce) {
    AddRow(1, 4);
    AddRow(2, -4);
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    // This test sets up no condition compiler and hands over the built condition along with its
    // text.
    properties->Add(new Prop_Check(AtLeastOf(Read(*b), Number(0))));
    properties->Add(new Prop_CheckSql(String("b >= 0")));
    // The second record's -4 breaks the condition, so creation fails and the check does not enter
    // the list.
    EXPECT_EQ(CodeOf([&] { table->CreateConstraint(String(), kConstraintCheck, false, properties); }),
              err::kCheckViolated);
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
    AddRow(3, -5);  // nothing guards b
    EXPECT_EQ(table->get_RecordCount(), 3u);
}

}  // namespace
}  // namespace kor::test
