/*
 * CreateConstraint is tried here for index, unique, primary key and foreign key constraints. A
 * field or a list of fields is wrapped in a property and passed on with the wanted kind; the tests
 * then examine the new constraint, its place in the table and the traces left in the table, field
 * and database doubles. Refused calls are checked for their error code and for leaving those
 * doubles unchanged. The foreign key tests add a second table to the same fixture, and the people
 * table has to have a key before orders can refer to it.
 */
#include <gtest/gtest.h>

#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "frame/error_codes.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeDatabase;
using test::KeyTable;

// The property is taken by value and moved into the container, so callers can pass a newly made
// one directly.
smart_ptr<PropertyContainer> With(smart_ptr<I_Property> property) {
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    properties->Add(std::move(property));
    return properties;
}

// An empty list of fields is allowed and gives an empty FieldList, which one of the refusal cases
// needs.
smart_ptr<FieldList> ListOf(std::initializer_list<I_Field*> fields) {
    smart_ptr<FieldList> list = make_counted<FieldList>();
    for (I_Field* field : fields) list->AddItem(smart_ptr<I_Field>(field));
    return list;
}

class CreateConstraints : public ::testing::Test {
protected:
    smart_ptr<I_Constraint> Create(EConstraintKind kind, const smart_ptr<PropertyContainer>& properties,
                                   const char* name = "") {
        // The false makes the constraint permanent. An empty name leaves the naming to the
        // constraint, which builds it from its kind, table and field, as in U_people_email.
        return CreateConstraint(people, String(name), kind, kConstraintOfTable, false, properties);
    }

    smart_ptr<KeyTable> people = make_counted<KeyTable>("people");
    test::KeyField& id = people->AddKeyField("id");
    test::KeyField& email = people->AddKeyField("email");
};

TEST_F(CreateConstraints, MakeTheKindOverOneFieldAndAddItToTheTable) {
    // The index gets its field inside a list of one and the other two get it bare; both forms are
    // accepted.
    smart_ptr<I_Constraint> index = Create(kConstraintIndex, With(make_counted<Prop_Indexed>(ListOf({&email}))));
    smart_ptr<I_Constraint> unique = Create(kConstraintUnique, With(make_counted<Prop_Unique>(&email)));
    smart_ptr<I_Constraint> key = Create(kConstraintPrimaryKey, With(make_counted<Prop_PrimaryKey>(&id)), "pk");
    ASSERT_EQ(people->get_ConstraintCount(), 3);
    // The constraints were made in the order index, unique, key and are listed in the reverse
    // order. The unique constraint also moves ahead of the index, so a position noted before
    // another constraint is added may no longer hold.
    EXPECT_EQ(people->get_Constraint(1), key) << "a primary key goes first";
    EXPECT_EQ(people->get_Constraint(2), unique);
    EXPECT_EQ(people->get_Constraint(3), index);
    EXPECT_EQ(key->get_Name(), String("pk"));
    EXPECT_EQ(unique->get_Name(), String("U_people_email"));
    EXPECT_EQ(key->get_Kind(), kConstraintPrimaryKey);
    EXPECT_TRUE(key->RefersToField(smart_ptr<I_Field>(&id)));
    EXPECT_EQ(people->mIgnoreCalls, (std::vector<bool>{true, false})) << "registration is off only for the key";
    // A kind for which nothing can be made gives a null pointer and not an exception, so callers
    // have to test the result.
    EXPECT_EQ(Create(static_cast<EConstraintKind>(5), With(make_counted<Prop_Indexed>(&id))), nullptr);
}

TEST_F(CreateConstraints, RefuseWhatTheirPropertiesCannotGive) {
    // This second table has to outlive the cases, because one of them points to its field.
    smart_ptr<KeyTable> elsewhere = make_counted<KeyTable>("elsewhere");
    test::KeyField& foreign = elsewhere->AddKeyField("foreign");
    struct Case {
        const char* what;
        EConstraintKind kind;
        smart_ptr<PropertyContainer> properties;
        u32 expected;
    };
    // A property that is absent, or that belongs to another kind, counts as missing. One that is
    // present but holds a table instead of a field has the wrong type. An empty list and a field
    // of another table are wrong arguments, while two fields are a feature not supported.
    const Case cases[] = {
        {"no property", kConstraintPrimaryKey, make_counted<PropertyContainer>(), err::kConstraintPropertyMissing},
        {"another property", kConstraintUnique, With(make_counted<Prop_Indexed>(&id)), err::kConstraintPropertyMissing},
        {"not a field", kConstraintIndex, With(make_counted<Prop_Indexed>(people.get())),
         err::kConstraintPropertyWrongType},
        {"an empty list", kConstraintPrimaryKey, With(make_counted<Prop_PrimaryKey>(ListOf({}))),
         err::kWrongArgumentKind},
        {"two fields", kConstraintUnique, With(make_counted<Prop_Unique>(ListOf({&id, &email}))),
         err::kFeatureNotSupported},
        {"a field of another table", kConstraintIndex, With(make_counted<Prop_Indexed>(&foreign)),
         err::kWrongArgumentKind},
    };
    for (const Case& c : cases) {
        people->mIgnoreCalls.clear();
        EXPECT_EQ(CodeOf([&] { Create(c.kind, c.properties); }), c.expected) << c.what;
        // All cases share one table, so a constraint left behind by one would also spoil the count
        // for those after it.
        EXPECT_EQ(people->get_ConstraintCount(), 0) << c.what;
        // Making a primary key switches registration off for a time, so a refusal must not leave
        // it switched off for later work on the table.
        EXPECT_FALSE(people->mIgnoring) << c.what << ": registration was left off";
    }
}

// Orders refer to people by a pointer field.
class CreateForeignKey : public CreateConstraints {
protected:
    // SetUp runs after all members are built, so the database and both tables exist here. Sharing
    // one database lets mLinks show the links made between the two tables.
    void SetUp() override {
        database->mAnyTable = make_counted<KeyTable>("any");
        people->mDatabase = database;
        orders->mDatabase = database;
    }
    // The constraint belongs to orders, where person is the pointer field; email is the key field
    // it refers to in people.
    smart_ptr<I_Constraint> Refer(const char* name = "") {
        return CreateConstraint(orders, String(name), kConstraintForeignKey, kConstraintOfTable, false,
                                Create_ForeignKey_Properties(&email, &person, kOnDeletionRestrict, kOnUpdateRestrict));
    }

    smart_ptr<FakeDatabase> database = make_counted<FakeDatabase>();
    smart_ptr<KeyTable> orders = make_counted<KeyTable>("orders");
    test::KeyField& person = orders->AddKeyField("person");
};

TEST_F(CreateForeignKey, NamesItselfAndItsLinkAlikeAndDependsOnTheKeyOfTheKeyField) {
    // people gets two possible keys, the primary key on id and the unique constraint on email. The
    // foreign key names email, so it has to depend on the second although a primary key exists.
    smart_ptr<I_Constraint> key = Create(kConstraintPrimaryKey, With(make_counted<Prop_PrimaryKey>(&id)));
    smart_ptr<I_Constraint> unique = Create(kConstraintUnique, With(make_counted<Prop_Unique>(&email)));
    smart_ptr<I_Constraint> fk = Refer();
    EXPECT_EQ(fk->get_Name(), String("FK_orders_person"));
    ASSERT_EQ(database->mLinks.size(), 1u);
    EXPECT_EQ(database->mLinks[0]->get_Name(), fk->get_Name());
    EXPECT_EQ(fk->get_Link().get(), static_cast<I_Link*>(database->mLinks[0].get()));
    EXPECT_EQ(orders->get_Constraint(1), fk);
    EXPECT_EQ(person.mIndexedCalls, 1) << "the pointer field is indexed";

    EXPECT_EQ(CodeOf([&] { people->DropConstraint(unique); }), err::kConstraintHasDependents)
        << "the unique constraint on the key field is the key";
    // Nothing depends on the primary key, so it can go while the foreign key still stands. The
    // unique constraint becomes free to drop only after the foreign key is gone.
    EXPECT_EQ(CodeOf([&] { people->DropConstraint(key); }), 0u);
    orders->DropConstraint(fk);
    EXPECT_EQ(CodeOf([&] { people->DropConstraint(unique); }), 0u);
}

TEST_F(CreateForeignKey, RefusesBeforeItChangesAnything) {
    EXPECT_EQ(CodeOf([&] { Refer(); }), err::kPrimaryKeyViolated) << "the key table has no key";
    Create(kConstraintUnique, With(make_counted<Prop_Unique>(&email)));
    Refer("taken");
    // The name is already used in orders by the constraint made just before.
    EXPECT_EQ(CodeOf([&] { Refer("taken"); }), err::kConstraintNameNotUnique);
    // The counts of one all come from the successful call. A refused call that had made its link
    // or indexed the field first would have raised them to two.
    EXPECT_EQ(database->mLinks.size(), 1u);
    EXPECT_EQ(person.mIndexedCalls, 1);
    EXPECT_EQ(orders->get_ConstraintCount(), 1);
    EXPECT_FALSE(orders->mIgnoring);

    // A property for the key side alone does not describe a link, so this is refused even though a
    // key on email exists.
    smart_ptr<PropertyContainer> keyOnly = With(make_counted<Prop_Unique>(&email));
    EXPECT_EQ(
        CodeOf([&] { CreateConstraint(orders, String(), kConstraintForeignKey, kConstraintOfTable, false, keyOnly); }),
        err::kFeatureNotSupported);
}

}  // namespace
}  // namespace kor
