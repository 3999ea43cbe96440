/*
 * Tests how the properties of a new link are read into a description, and how a link is checked
 * before it is made. Containers come from the Create functions, are damaged where a case needs it,
 * and go to a Read function, which must return the matching description or fail with a text naming
 * what is missing. The check functions take the fields directly and are judged by error code. Fake
 * tables and fields stand in for a real schema, and the small classes further down add a database
 * that can be loading and a table that can add fields.
 */
#include <gtest/gtest.h>

#include "kshared/props/link_properties.h"
#include "links/link_descriptions.h"
#include "links/support/field_fakes.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "support/doubles/schema_stubs.h"

namespace kor::test {
namespace {

// The first text of the failure, as UTF-8.
template <class F>
std::string TextOf(F f) {
    // Only an xException is turned into text; anything else escapes and fails the test. A call
    // that throws nothing gives "no failure", which matches no expected text.
    try {
        f();
    } catch (const xException& e) {
        // The text may be null, and then counts as empty instead of being converted.
        return e.get_Text(1) ? String(e.get_Text(1)).toUTF8() : std::string();
    }
    return "no failure";
}

// Wrapping a raw pointer that another smart_ptr already holds works because the count lives in the
// object itself.
smart_ptr<PropertyIUnknown> Object(const char* name, I_Unknown* value) {
    return make_counted<PropertyIUnknown>(String(name), smart_ptr<I_Unknown>(value));
}

class Descriptions : public testing::Test {
protected:
    smart_ptr<FieldList> List(std::initializer_list<CheckedField*> fields) {
        smart_ptr<FieldList> list = make_counted<FieldList>();
        for (CheckedField* f : fields) list->AddItem(f);
        return list;
    }

    // The tables are declared before the fields because members are initialized in this order and
    // each field takes the pointer of its table.
    smart_ptr<FakeTable> persons = new FakeTable(1, u"Persons", 4);
    smart_ptr<FakeTable> orders = new FakeTable(2, u"Orders", 4);
    smart_ptr<CheckedField> id = new CheckedField(u"id", kTypeLong, kFieldIndexed | kFieldUnique, persons.get());
    smart_ptr<CheckedField> code = new CheckedField(u"code", kTypeLong, kFieldIndexed | kFieldUnique, persons.get());
    // Neither pointer field is nullable, and the SET NULL case below depends on that.
    smart_ptr<CheckedField> person = new CheckedField(u"person", kTypeLong, kFieldIndexed, orders.get());
    smart_ptr<CheckedField> personCode = new CheckedField(u"person_code", kTypeLong, kFieldIndexed, orders.get());
};

TEST_F(Descriptions, ABinaryLinkNeedsTwoTablesAndAStorageType) {
    // Builds a new container on each call, so that a property removed or replaced for one case is
    // not missing from the next.
    const auto make = [&] {
        return Create_Binary_Link_Properties(persons, orders, 5, 1, kOnDeletionCascade, kStorageRAM);
    };
    const BinaryLinkDescription d = ReadBinaryLinkDescription(*make());
    EXPECT_EQ(d.left.get(), static_cast<I_Table*>(persons.get()));
    EXPECT_EQ(d.right.get(), static_cast<I_Table*>(orders.get()));
    // The types were passed as the plain numbers 5 and 1, and must come back as these constants.
    EXPECT_EQ(d.leftType, kManyRecords);
    EXPECT_EQ(d.rightType, kOneRecord);
    EXPECT_EQ(d.onDelete, kOnDeletionCascade);
    // The builder was given no update rule, so this is the value a description has without one.
    EXPECT_EQ(d.onUpdate, kOnUpdateRestrict);
    EXPECT_EQ(d.storageType, kStorageRAM);

    struct Case {
        const char* what;
        // A null `remove` or `replace` skips that step.
        const char* remove;
        smart_ptr<PropertyIUnknown> replace;
        const char* text;
    };
    const Case cases[] = {
        {"no right table", "RightTable", nullptr, "LeftTable and(or) RightTable"},
        {"no storage type", "StorageType", nullptr, "StorageType"},
        {"a field for the left table", nullptr, Object("LeftTable", id.get()), "LeftTable and(or) RightTable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<PropertyContainer> properties = make();
        if (c.remove) properties->Remove(String(c.remove));
        // Nothing is removed first in the case that uses this: the added property takes the place
        // of the LeftTable already there. A field is no table, so the reader treats it as missing.
        if (c.replace) properties->Add(c.replace);
        // The container is read twice, because one helper gives only the code of a failure and the
        // other only its text.
        EXPECT_EQ(CodeOf([&] { ReadBinaryLinkDescription(*properties); }), err::kConstraintPropertyMissing);
        EXPECT_EQ(TextOf([&] { ReadBinaryLinkDescription(*properties); }), c.text);
    }
}

TEST_F(Descriptions, ALinkOnValuesIsOnePairOrArraysOfOneLength) {
    const ValueLinkDescription one =
        ReadValueLinkDescription(*Create_ForeignKey_Properties(id, person, kOnDeletionSetNull, kOnUpdateCascade));
    EXPECT_TRUE(one.get_IsOnePair());
    EXPECT_EQ(one.key.get(), static_cast<I_Field*>(id.get()));
    EXPECT_EQ(one.onDelete, kOnDeletionSetNull);
    EXPECT_EQ(one.onUpdate, kOnUpdateCascade);

    // Arrays of length one must end up as a single pair in `key` and `ptr`, just as if the fields
    // had been given without lists.
    const ValueLinkDescription single = ReadValueLinkDescription(
        *Create_ForeignKey_Properties(List({id.get()}), List({person.get()}), kOnDeletionCascade, kOnUpdateCascade));
    EXPECT_TRUE(single.get_IsOnePair());
    EXPECT_EQ(single.ptr.get(), static_cast<I_Field*>(person.get()));

    const ValueLinkDescription two = ReadValueLinkDescription(*Create_ForeignKey_Properties(
        List({id.get(), code.get()}), List({person.get(), personCode.get()}), kOnDeletionCascade, kOnUpdateCascade));
    // The lines below follow `keys` and `ptrs`, so the test must stop here if the description is a
    // single pair. Items count from 1, which makes item 2 the last.
    ASSERT_FALSE(two.get_IsOnePair());
    EXPECT_EQ(two.keys->get_Count(), 2u);
    EXPECT_EQ(two.ptrs->get_Item(2).get(), static_cast<I_Field*>(personCode.get()));
}

TEST_F(Descriptions, ALinkOnValuesWithoutUsablePairsIsRefused) {
    smart_ptr<PropertyContainer> keyOnly =
        Create_ForeignKey_Properties(id, person, kOnDeletionCascade, kOnUpdateCascade);
    keyOnly->Remove(String("Ptr"));
    // Two keys against three pointers: the third pointer has no key to go with.
    smart_ptr<PropertyContainer> uneven =
        Create_ForeignKey_Properties(List({id.get(), code.get()}), List({person.get(), personCode.get(), person.get()}),
                                     kOnDeletionCascade, kOnUpdateCascade);
    // These arrays have equal lengths, but with no pair in them there is nothing to link on.
    smart_ptr<PropertyContainer> empty =
        Create_ForeignKey_Properties(List({}), List({}), kOnDeletionCascade, kOnUpdateCascade);
    smart_ptr<PropertyContainer> notArrays = make_counted<PropertyContainer>();
    // Single fields under the names meant for arrays: they are not lists, and there is no Key or
    // Ptr to fall back on.
    notArrays->Add(Object("Keys", id.get()));
    notArrays->Add(Object("Ptrs", person.get()));

    for (const smart_ptr<PropertyContainer>& p : {keyOnly, uneven, empty, notArrays}) {
        EXPECT_EQ(CodeOf([&] { ReadValueLinkDescription(*p); }), err::kConstraintPropertyMissing);
        EXPECT_EQ(TextOf([&] { ReadValueLinkDescription(*p); }), " Key and Ptr (Keys and Ptrs)");
    }
}

TEST_F(Descriptions, PairsOfSeveralValuesMustJoinTheSameTwoTables) {
    smart_ptr<FakeTable> third = new FakeTable(3, u"Third", 2);
    smart_ptr<CheckedField> stray = new CheckedField(u"stray", kTypeLong, kFieldIndexed, third.get());
    orders->live.clear();

    // This call passes, so the refusals below come from the one thing each of them changes.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValuesN(nullptr, *List({id.get(), code.get()}), *List({person.get(), personCode.get()}),
                                        kOnDeletionCascade, kOnUpdateCascade, false);
              }),
              0u);
    // The first pair joins Persons to Orders, but the second joins Persons to Third.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValuesN(nullptr, *List({id.get(), code.get()}), *List({person.get(), stray.get()}),
                                        kOnDeletionCascade, kOnUpdateCascade, false);
              }),
              err::kLinkFieldsInOtherTables);
    // Each pair is checked as a one-pair link: SET NULL needs nullable pointers.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValuesN(nullptr, *List({id.get(), code.get()}), *List({person.get(), personCode.get()}),
                                        kOnDeletionSetNull, kOnUpdateCascade, false);
              }),
              err::kSetNullOnNotNullable);
    // Uneven lists are refused here too, with the same code as when they are read from properties:
    // one key against two pointers.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValuesN(nullptr, *List({id.get()}), *List({person.get(), personCode.get()}),
                                        kOnDeletionCascade, kOnUpdateCascade, false);
              }),
              err::kConstraintPropertyMissing);
}

// A database whose schema part says whether it is reading its schema.
class LoadingDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    class Part final : public I_SchemaStorable_Impl {
    public:
        explicit Part(LoadingDatabase& db) : I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase), mDb(db) {}
        // Counting and queries go to the database that contains the part, so a reference to the
        // part keeps the whole database alive.
        u32 AddRef() const noexcept override { return mDb.AddRef(); }
        u32 Release() const noexcept override { return mDb.Release(); }
        void* QueryInterface(InterfaceID iid) noexcept override { return mDb.QueryInterface(iid); }

    private:
        // A plain reference, since the part lives inside the database; a counted one would keep
        // the database from ever being released.
        LoadingDatabase& mDb;
    };

    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(&part);
        return Unknown_Over::QueryInterface(iid);
    }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        // Ignores case, so "persons" finds the table as well.
        return name.caseCompare(String(u"Persons")) == 0 ? table : nullptr;
    }
    // No link is ever found, so a name can clash only with the table.
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }

    Part part{*this};
    smart_ptr<I_Table> table;
};

TEST_F(Descriptions, ANewOnePairLinkIsCheckedUnlessTheSchemaIsBeingRead) {
    smart_ptr<LoadingDatabase> db = make_counted<LoadingDatabase>();
    db->table = persons;
    orders->live.clear();
    // Has no flags at all, and thus lacks the index that a pointer field needs.
    smart_ptr<CheckedField> unindexed = new CheckedField(u"loose", kTypeLong, 0, orders.get());

    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValues(db.get(), String(u"FK"), id, unindexed, kOnDeletionCascade, kOnUpdateCascade,
                                       false);
              }),
              err::kPointerFieldNotIndexed);
    // The fields are fine this time; only the name is taken, as it differs from "Persons" just in
    // case.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValues(db.get(), String(u"persons"), id, person, kOnDeletionCascade, kOnUpdateCascade,
                                       false);
              }),
              err::kLinkNameNotUnique);

    db->part.put_IsLoading(true);
    // Combines both faults from above, the taken name and the field without an index. A result of
    // 0 shows that neither is looked at during loading.
    EXPECT_EQ(CodeOf([&] {
                  CheckNewLinkOnValues(db.get(), String(u"persons"), id, unindexed, kOnDeletionCascade,
                                       kOnUpdateCascade, false);
              }),
              0u);
}

// A field that is a link as well, as an ObjectPtr field is.
class FieldAndLink : public Stub_FieldEx, public Stub_Link {
public:
    // Answers for the link part too, which is how the test below reads the field's name through
    // I_Link.
    const String& get_Name() const override { return name; }
    void put_Name(const String&) override {}
    u64 get_StorageSize() const override { return 0; }
    bool Diagnose(I_OStream*, u32) override { return true; }
    String name;
};

class MainTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                const smart_ptr<I_PropertyContainer>& properties) override {
        // Keeps what the caller passed, for the test to compare.
        added = {name, type, attributes, properties.get()};
        smart_ptr<Unknown_Over<FieldAndLink, I_Field, I_Link>> field = new Unknown_Over<FieldAndLink, I_Field, I_Link>;
        field->name = name;
        fields.push_back(field);
        // The caller gets only the field interface and has to ask the object for its link part.
        return smart_ptr<I_Field>(static_cast<I_Field*>(field.get()));
    }

    struct Added {
        String name;
        VALUE_TYPE type = kTypeEmpty;
        u16 attributes = 0;
        // Kept uncounted and only compared by address; the test holds the container itself.
        I_PropertyContainer* properties = nullptr;
    } added;
    std::vector<smart_ptr<I_Unknown>> fields;
};

TEST_F(Descriptions, AnObjectPtrLinkIsTheLinkPartOfAFieldItsMainTableAdds) {
    smart_ptr<MainTable> main = make_counted<MainTable>();
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    // Without a main table the result is null and not an exception.
    EXPECT_EQ(CreateObjectPtrLink(String(u"owner"), properties), nullptr);
    properties->Add(Object("MainTable", id.get()));
    // The same goes for a MainTable property that holds a field.
    EXPECT_EQ(CreateObjectPtrLink(String(u"owner"), properties), nullptr);
    EXPECT_EQ(main->fields.size(), 0u);

    properties->Add(Object("MainTable", main.get()));
    const smart_ptr<I_Link> link = CreateObjectPtrLink(String(u"owner"), properties);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_Name(), String(u"owner"));
    EXPECT_EQ(main->added.type, kTypeObjectPtr);
    // The properties name no attributes, so the index is the creating function's own choice.
    EXPECT_EQ(main->added.attributes, kFieldIndexed);
    EXPECT_EQ(main->added.properties, properties.get());
}

}  // namespace
}  // namespace kor::test
