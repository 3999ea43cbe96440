// A field is indexed or unique through the index and unique constraints its table keeps.

#include <gtest/gtest.h>

#include "fields/field_imp.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// The table pointer is first cast to I_TableEx, so the query for I_Constrainable starts from that
// interface of the table.
smart_ptr<I_Constrainable> ConstraintsOf(const smart_ptr<TestTable>& table) {
    return query_interface<I_Constrainable>(static_cast<I_TableEx*>(table.get()));
}

// Constraints are numbered from 1 up to and including the count. The names come back in the
// table's own order, so tests that compare the whole vector fix that order as well as the names.
std::vector<String> ConstraintNames(const smart_ptr<TestTable>& table) {
    std::vector<String> names;
    const smart_ptr<I_Constrainable> list = ConstraintsOf(table);
    for (u16 i = 1; i <= list->get_ConstraintCount(); ++i) names.push_back(list->get_Constraint(i)->get_Name());
    return names;
}

// A table of four records whose column "n" holds the given values.
struct Column {
    // Records count from 1 and the vector from 0, hence values[rec - 1]. The slots must exist
    // before the writes. The column is added without flags, so a later put_Indexed or put_Unique
    // meets values that are already stored.
    explicit Column(std::vector<i64> values) : table(TestTable::Make(5)) {
        table->AddSlots(u32(values.size()));
        field = AddColumn(table, "n", kTypeLong);
        for (RecID rec = 1; rec <= values.size(); ++rec) WriteNumber(*field, rec, values[rec - 1]);
    }
    // A null result is how the tests see that the field has no index.
    smart_ptr<I_Index> Index() const { return field->get_Storage()->get_Index(false); }

    // The table stands before the field because the constructor fills the field from it; on
    // destruction the field's pointer is released first.
    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
};

TEST(FieldIndexControl, BuildsItsIndexThroughOneIndexConstraintAndDropsItWithTheConstraint) {
    Column column({10, 20, 20, 30});
    column.field->put_Indexed(true);
    // The repeated call must change nothing: the name list below still holds a single I_T_n.
    column.field->put_Indexed(true);
    EXPECT_EQ(ConstraintNames(column.table), std::vector<String>{String("I_T_n")});
    ASSERT_TRUE(column.Index());
    // The index counts records, not distinct values: 20 is held twice and the count is still 4.
    EXPECT_EQ(column.Index()->get_RecordCount(), 4u);
    EXPECT_TRUE(column.field->get_Indexed());

    column.field->put_Indexed(false);
    EXPECT_TRUE(ConstraintNames(column.table).empty());
    EXPECT_FALSE(column.field->get_Indexed());
    EXPECT_FALSE(column.Index());
}

TEST(FieldIndexControl, MakesAnIndexedFieldUniqueBesideItsIndexConstraintAndPlainAgain) {
    Column column({10, 20, 30, 40});
    column.field->put_Indexed(true);
    column.field->put_Unique(true);
    // The unique constraint is listed first although the index constraint was added before it.
    EXPECT_EQ(ConstraintNames(column.table), (std::vector<String>{String("U_T_n"), String("I_T_n")}));
    EXPECT_TRUE(column.field->get_Indexed() && column.field->get_Unique());
    ASSERT_TRUE(column.Index());
    EXPECT_TRUE(column.Index()->get_IsUnique());

    // The index constraint outlives the unique one, so an index remains, now a plain one.
    column.field->put_Unique(false);
    EXPECT_EQ(ConstraintNames(column.table), std::vector<String>{String("I_T_n")});
    EXPECT_TRUE(column.field->get_Indexed());
    EXPECT_FALSE(column.field->get_Unique());
    ASSERT_TRUE(column.Index());
    EXPECT_FALSE(column.Index()->get_IsUnique());
}

TEST(FieldIndexControl, RefusesUniquenessOverEqualValuesAndLeavesTheFieldAsItWas) {
    // Records 2 and 3 both hold 20. The refusal must leave no trace: no constraint, neither flag
    // set and no index.
    Column column({10, 20, 20, 30});
    EXPECT_EQ(CodeOf([&] { column.field->put_Unique(true); }), err::kUniqueViolated);
    EXPECT_TRUE(ConstraintNames(column.table).empty());
    EXPECT_FALSE(column.field->get_Indexed());
    EXPECT_FALSE(column.field->get_Unique());
    EXPECT_FALSE(column.Index());
}

// Values stored twice, as a damaged file may hold them, fail the build of a unique index by the
// field's name.
TEST(FieldIndexControl, NamesTheFieldWhoseStoredValuesCannotTakeAUniqueIndex) {
    Column column({10, 20, 20, 30});
    try {
        // This call goes straight to the storage, past put_Unique, so the duplicate surfaces while
        // the index is built, as kDuplicateKey instead of kUniqueViolated.
        column.field->get_Storage()->SetUnique();
        ADD_FAILURE() << "a unique index over equal values";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), err::kDuplicateKey);
        EXPECT_STREQ(failure.what(),
                     "The value is in the unique index already. Field \"T.n\" holds one value in several records, "
                     "so its unique index cannot be built; change or delete all but one of them, or drop its UNIQUE.");
    }
    // A failed build must not leave a half-filled index behind.
    EXPECT_FALSE(column.Index());
}

// The pointer form of dynamic_cast yields null if the field lacks the interface, whereas the
// reference form used below to set the schema throws.
String Stored(FakeSchema& schema, I_FieldEx& field, SchemaKind kind) {
    return schema.get_Property(dynamic_cast<I_SchemaStorable*>(&field), kind, nullptr);
}

// Taking uniqueness away leaves a plain index, and a unique field keeps its index when asked to
// drop it: in both cases the stored Indexed says so, so that the field comes back indexed.
TEST(FieldIndexControl, StoresTheIndexedPropertyAsTheStorageFlagStands) {
    for (bool dropIndexToo : {false, true}) {
        Column column({10, 20, 30, 40});
        smart_ptr<FakeSchema> schema = new FakeSchema;
        // The schema is set before the first property change, so the changes that follow are
        // stored in it.
        dynamic_cast<I_SchemaStorable&>(*column.field).put_Schema(schema);
        column.field->put_Unique(true);
        if (dropIndexToo) {
            // The field is unique at this point, so the request to drop the index leaves both
            // flags standing.
            column.field->put_Indexed(false);
            EXPECT_TRUE(column.field->get_Unique());
            EXPECT_EQ(Stored(*schema, *column.field, field_property::kUnique), String("1"));
        } else {
            column.field->put_Unique(false);
            EXPECT_EQ(Stored(*schema, *column.field, field_property::kUnique), String("0"));
        }
        EXPECT_TRUE(column.field->get_Indexed());
        EXPECT_EQ(Stored(*schema, *column.field, field_property::kIndexed), String("1")) << dropIndexToo;
    }
}

TEST(FieldIndexControl, AddsBackTheOneConstraintItsFlagsCallFor) {
    smart_ptr<TestTable> table = TestTable::Make(5);
    smart_ptr<I_FieldEx> plain = AddColumn(table, "p", kTypeLong);
    smart_ptr<I_FieldEx> indexed = AddColumn(table, "i", kTypeLong, kFieldIndexed);
    smart_ptr<I_FieldEx> unique = AddColumn(table, "u", kTypeLong, kFieldUnique);
    // The second round offers each field again and must add no second constraint.
    for (int twice = 0; twice < 2; ++twice)
        for (const smart_ptr<I_FieldEx>& field : {plain, indexed, unique}) field->AddIndexConstraint(table);
    // The plain field gets no constraint. The unique one comes first in the list although the
    // indexed field was offered before it.
    EXPECT_EQ(ConstraintNames(table), (std::vector<String>{String("U_T_u"), String("I_T_i")}));
}

}  // namespace
}  // namespace kor::test
