#include <gtest/gtest.h>

#include "constraints/base/several_fields.h"
#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "support/doubles/fake_schema.h"

namespace kor {
namespace {

using test::FakeSchema;
using test::KeyTable;
using test::SeveralFields;

class ConstraintBase : public ::testing::Test {
protected:
    smart_ptr<KeyTable> table = make_counted<KeyTable>("t");
    test::KeyField& a = table->AddKeyField("a");
    test::KeyField& b = table->AddKeyField("b");
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();

    String Stored(I_Constraint& c, SchemaKind kind) {
        return schema->get_Property(query_interface<I_SchemaStorable>(&c).get(), kind, nullptr);
    }
    // What the table does when it puts a constraint in force: it becomes the row's owner.
    void Save(I_Constraint& c) {
        const smart_ptr<I_SchemaStorable> row = query_interface<I_SchemaStorable>(&c);
        row->put_Schema(schema);
        row->Save(false);
    }
};

TEST_F(ConstraintBase, AnswersItsConstraintAndSchemaInterfacesOnly) {
    smart_ptr<I_Constraint> c(new Constraint_Index(String("i"), kConstraintOfField, &a, false));
    EXPECT_EQ(c->QueryInterface(I_Constraint::kIID), static_cast<void*>(c.get()));
    EXPECT_NE(c->QueryInterface(I_SchemaStorable::kIID), nullptr);
    EXPECT_EQ(c->QueryInterface(I_Field::kIID), nullptr);
    EXPECT_EQ(c->QueryInterface(I_Constrainable::kIID), nullptr);
}

TEST_F(ConstraintBase, AnswersItsFieldsByPositionFromOne) {
    smart_ptr<I_Constraint> one(new Constraint_Index(String("i"), kConstraintOfField, &a, false));
    EXPECT_EQ(one->get_FieldCount(), 1);
    EXPECT_EQ(one->get_Field(1).get(), static_cast<I_Field*>(&a));
    EXPECT_EQ(one->get_Field(0), nullptr);
    EXPECT_EQ(one->get_Field(2), nullptr);
    EXPECT_TRUE(one->RefersToField(smart_ptr<I_Field>(&a)));
    EXPECT_FALSE(one->RefersToField(smart_ptr<I_Field>(&b)));

    smart_ptr<FieldList> list = make_counted<FieldList>();
    list->AddItem(smart_ptr<I_Field>(&b));
    list->AddItem(smart_ptr<I_Field>(&a));
    smart_ptr<I_Constraint> several(new SeveralFields(String("ck"), kConstraintOfTable, list, false));
    EXPECT_EQ(several->get_FieldCount(), 2);
    EXPECT_EQ(several->get_Field(1).get(), static_cast<I_Field*>(&b));
    EXPECT_EQ(several->get_Field(3), nullptr);
    EXPECT_TRUE(several->RefersToField(smart_ptr<I_Field>(&a)));

    smart_ptr<I_Constraint> none(new SeveralFields(String("ck"), kConstraintOfTable, make_counted<FieldList>(), false));
    EXPECT_EQ(none->get_FieldCount(), 0);
    EXPECT_EQ(none->get_Field(1), nullptr);
    EXPECT_FALSE(none->RefersToField(smart_ptr<I_Field>(&a)));
}

TEST_F(ConstraintBase, StoresNameLevelKindAndTheFieldOfAOneFieldKind) {
    smart_ptr<I_Constraint> unique(new Constraint_Unique(String("U_t_b"), kConstraintOfTable, &b, false));
    Save(*unique);
    EXPECT_EQ(Stored(*unique, schema_kind::kConstraintName), String("U_t_b"));
    EXPECT_EQ(Stored(*unique, schema_kind::kConstraintKind), String("1"));
    EXPECT_EQ(Stored(*unique, schema_kind::kConstraintLevel), String("1"));
    EXPECT_EQ(Stored(*unique, schema_kind::kConstraintFieldID), String("2"));

    smart_ptr<I_Constraint> check(new SeveralFields(String("CK_t"), kConstraintOfField, nullptr, false));
    Save(*check);
    EXPECT_EQ(Stored(*check, schema_kind::kConstraintKind), String("2"));
    bool found = true;
    schema->get_Property(query_interface<I_SchemaStorable>(check).get(), schema_kind::kConstraintFieldID, &found);
    EXPECT_FALSE(found) << "a constraint over several fields stores no field";
}

TEST_F(ConstraintBase, RewritesItsStoredNameOnceStoredAndATemporaryOneNever) {
    smart_ptr<I_Constraint> stored(new Constraint_Index(String("first"), kConstraintOfField, &a, false));
    stored->put_Name(String("before saving"));
    EXPECT_TRUE(schema->mTexts.empty());
    Save(*stored);
    stored->put_Name(u"renamed");
    EXPECT_EQ(Stored(*stored, schema_kind::kConstraintName), String("renamed"));

    smart_ptr<I_Constraint> temporary(new Constraint_Index(String("tmp"), kConstraintOfField, &b, true));
    const int writes = schema->mWrites;
    Save(*temporary);
    temporary->put_Name(String("still temporary"));
    EXPECT_EQ(schema->mWrites, writes);
    EXPECT_EQ(temporary->get_Name(), String("still temporary"));
}

}  // namespace
}  // namespace kor
