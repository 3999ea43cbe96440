#include <gtest/gtest.h>

#include "constraints/base/several_fields.h"
#include "constraints/constraint_names.h"
#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "frame/error_codes.h"

namespace kor {
namespace {

using test::CodeOf;
using test::KeyTable;
using test::SeveralFields;

class ConstraintNames : public ::testing::Test {
protected:
    smart_ptr<KeyTable> users = make_counted<KeyTable>("users");
    test::KeyField& id = users->AddKeyField("id");
    test::KeyField& email = users->AddKeyField("email");

    smart_ptr<I_Constraint> UniqueOnEmail() {
        return new Constraint_Unique(String(), kConstraintOfField, &email, false);
    }
};

TEST_F(ConstraintNames, NumberAClashingNameAfterTheBaseNotAfterTheLastCandidate) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        smart_ptr<I_Constraint> c = UniqueOnEmail();
        users->AddConstraint(c);
        const String& name = c->get_Name();
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"U_users_email", "U_users_email1", "U_users_email2"}));
}

TEST_F(ConstraintNames, ComeFromTheKindTheTableAndTheFields) {
    struct Case {
        EConstraintKind kind;
        bool withFields;
        const char* expected;
    };
    const Case cases[] = {
        {kConstraintPrimaryKey, true, "PK_users_id_email"},
        {kConstraintUnique, true, "U_users_id_email"},
        {kConstraintCheck, true, "CK_users_id_email"},
        {kConstraintIndex, true, "I_users_id_email"},
        // A CHECK that names no field takes every field of the table.
        {kConstraintCheck, false, "CK_users_id_email"},
    };
    for (const Case& c : cases) {
        smart_ptr<FieldList> fields;
        if (c.withFields) {
            fields = make_counted<FieldList>();
            fields->AddItem(smart_ptr<I_Field>(&id));
            fields->AddItem(smart_ptr<I_Field>(&email));
        }
        smart_ptr<SeveralFields> constraint(new SeveralFields(String(), kConstraintOfTable, fields, false));
        constraint->mKind = c.kind;
        EXPECT_EQ(MakeUniqueConstraintName(static_cast<I_TableEx*>(users.get()), constraint.get()), String(c.expected));
    }
}

TEST_F(ConstraintNames, ReachTheTableThroughAFieldAndRefuseAnythingElse) {
    smart_ptr<I_Constraint> unique = UniqueOnEmail();
    EXPECT_EQ(MakeUniqueConstraintName(static_cast<I_FieldEx*>(&email), unique.get()), String("U_users_email"));

    smart_ptr<test::FakeLink> notATable = make_counted<test::FakeLink>("l");
    EXPECT_EQ(CodeOf([&] { MakeUniqueConstraintName(static_cast<I_Link*>(notATable.get()), unique.get()); }),
              err::kWrongArgumentKind);
    smart_ptr<SeveralFields> strange(new SeveralFields(String(), kConstraintOfTable, nullptr, false));
    strange->mKind = static_cast<EConstraintKind>(5);
    EXPECT_EQ(CodeOf([&] { MakeUniqueConstraintName(static_cast<I_TableEx*>(users.get()), strange.get()); }),
              err::kWrongArgumentKind);
}

TEST_F(ConstraintNames, OfAForeignKeyAreFreeAmongTheTablesAndLinksOfTheDatabase) {
    users->mDatabase = make_counted<test::FakeDatabase>();
    users->mDatabase->mAnyTable = make_counted<KeyTable>("FK_users_id");
    users->mDatabase->mTableNames.insert(String("FK_users_id"));
    users->mDatabase->mLinks.push_back(make_counted<test::FakeLink>("FK_users_id1"));
    EXPECT_EQ(MakeUniqueForeignKeyName(*users, id), String("FK_users_id2"));
}

}  // namespace
}  // namespace kor
