/*
 * Exercises SQL text that is attached to a table instead of being run as a statement: formulas of
 * calculated fields and conditions of CHECK constraints. The fixture builds a table t with two
 * nullable LONG fields, and a test hands its text over in a property container, adds records and
 * then reads either a computed value or an error code. Formula results belong to the table's
 * current record, so a record is selected before a value is read. The last test works on disk
 * instead, closing a database and opening it again at the same location.
 */
#include <gtest/gtest.h>

#include "constraints/check_constraint.h"
#include "database/storage/storage_place.h"
#include "fields/calculated/formula_compiler.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kor/kor.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;

// Formulas of calculated fields and CHECK conditions compiled by the SQL layer, which the
// engine installs when it starts, over a table of a database in RAM.
class SqlCompilers : public testing::Test {
protected:
    SqlCompilers() : db(CreateDatabase(kStorageRAM)) {
        db->put_Location(place.Location("compilers"));
        db->Create();
        table = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        a = table->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
        b = table->AddField(String("b"), kTypeLong, kFieldNullable, nullptr);
    }
    ~SqlCompilers() override { db->Close(); }

    // The text travels as a Prop_MethodSql property, which is what makes the field calculated. A
    // text that cannot be compiled does not make this call fail: the field is still created and
    // its value reads as NULL.
    smart_ptr<I_Field> AddFormula(const char* name, VALUE_TYPE type, const char* text) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MethodSql(String(text)));
        return table->AddField(String(name), type, kFieldNullable, properties);
    }

    // Fills both plain fields of the record being prepared and then appends it. The returned id is
    // what put_RecID takes to make that record current.
    RecID Add(i32 x, i32 y) {
        a->get_ValueForChange(kKeepOldValue)->put_Long(x);
        b->get_ValueForChange(kKeepOldValue)->put_Long(y);
        return table->AddRecord();
    }

    // Members are destroyed in reverse order, so the place, declared first, outlives the pointers
    // to the database and its objects.
    test::StoragePlace place;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> a, b;
};

TEST_F(SqlCompilers, AFormulaAnswersItsValueAndAConditionItsTruth) {
    ASSERT_NE(GetFormulaCompiler(), nullptr);
    const smart_ptr<I_Field> sum = AddFormula("sum", kTypeLLong, "a * 10 + b");
    const smart_ptr<I_Field> test = AddFormula("bigger", kTypeLong, "a > b");
    const smart_ptr<I_Field> label = AddFormula("label", kTypeString, "case when a > b then 'up' else 'down' end");
    // Formulas follow the current record. With a = 4 and b = 2 the sum is 4 * 10 + 2 = 42, the
    // comparison yields 1 in a LONG field and the label is 'up'; with 1 and 2 they give 12 and 0.
    table->put_RecID(Add(4, 2));
    EXPECT_EQ(sum->get_Value()->get_LLong(), 42);
    EXPECT_EQ(test->get_Value()->get_LLong(), 1);
    EXPECT_EQ(label->get_Value()->get_String().toUTF8(), "up");
    table->put_RecID(Add(1, 2));
    EXPECT_EQ(sum->get_Value()->get_LLong(), 12);
    EXPECT_EQ(test->get_Value()->get_LLong(), 0);
}

TEST_F(SqlCompilers, ACheckConditionGuardsTheTable) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_CheckSql(String("a between 0 and 10 and b is not null")));
    query_interface<I_TableEx>(table)->CreateConstraint(String("range"), kConstraintCheck, false, properties);
    Add(3, 1);
    // b is set here, so the range alone decides: 11 lies above 10. The count that follows shows
    // that the refused record was not stored, leaving the one with a = 3.
    EXPECT_EQ(CodeOf([&] { Add(11, 1); }), kor::err::kCheckViolated);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(SqlCompilers, TextsThatDoNotCompileAreRefused) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_CheckSql(String("a >")));
    // The comparison lacks its right operand. The test asks for some error, not for a particular
    // code.
    EXPECT_NE(CodeOf([&] {
                  query_interface<I_TableEx>(table)->CreateConstraint(String("bad"), kConstraintCheck, false,
                                                                      properties);
              }),
              0u);
    // No field of t is called nosuch. Unlike the broken check above, this raises nothing when the
    // field is added and shows up as a NULL value on reading.
    const smart_ptr<I_Field> unknown = AddFormula("u", kTypeLong, "nosuch + 1");
    table->put_RecID(Add(1, 1));
    EXPECT_TRUE(unknown->get_Value()->get_IsNull());
}

// A check judges a record by its own values: a host's condition text that runs a query is
// refused by either way of making a constraint, and the table is left without it.
TEST_F(SqlCompilers, AHostsConditionThatHoldsASubqueryIsRefused) {
    // A scalar comparison, EXISTS and IN are three different ways for a condition to hold a query.
    for (const char* text :
         {"a < (select max(b) from t)", "exists (select * from t where b = 1)", "a in (select b from t)"}) {
        SCOPED_TRACE(text);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_CheckSql(String(text)));
        EXPECT_EQ(CodeOf([&] {
                      query_interface<I_TableEx>(table)->CreateConstraint(String("q"), kConstraintCheck, false,
                                                                          properties);
                  }),
                  kor::err::kFeatureNotSupported);
        EXPECT_EQ(CodeOf([&] {
                      CreateConstraint(table, String("q"), kConstraintCheck, kConstraintOfTable, false, properties);
                  }),
                  kor::err::kFeatureNotSupported);
        // Counted after both attempts, so a constraint left behind by either route would be seen
        // here.
        EXPECT_EQ(query_interface<I_Constrainable>(table)->get_ConstraintCount(), 0u);
    }
}

// A database that holds such a check from before the rule still opens, with the check.
TEST(SqlCompilersOnDisk, AStoredConditionThatHoldsASubqueryStillOpens) {
    // Declared outside the inner block, so both sessions use the same location.
    test::StoragePlace place;
    {
        const smart_ptr<I_Database> db = CreateDatabase(kStorageDisk);
        db->put_Location(place.Location("old"));
        db->Create();
        const smart_ptr<I_Table> table =
            db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_CheckSql(String("a < (select count(*) from t)")));
        // CreateConstraint refuses this condition, so the check is built with
        // CreateStoredConstraint and then activated on the table.
        query_interface<I_Constrainable>(table)->ActivateConstraint(
            CreateStoredConstraint(table, String("old_rule"), kConstraintCheck, kConstraintOfTable, false, properties));
        db->Close();
    }
    const smart_ptr<I_Database> db = CreateDatabase(kStorageDisk);
    db->put_Location(place.Location("old"));
    db->Open();
    const smart_ptr<I_Table> table = db->get_Table(String("t"));
    // Stops the test here if the table was not found, since the next line uses the pointer.
    ASSERT_TRUE(table);
    EXPECT_TRUE(query_interface<I_Constrainable>(table)->get_Constraint(String("old_rule")));
    db->Close();
}

}  // namespace
}  // namespace kor::ksql
