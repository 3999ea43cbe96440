// The result's own columns: mirrors of the original's fields and calculated columns over
// expressions, as a query builds them.

#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "fields/field_imp.h"
#include "table/indirect/indirect_fixture.h"

namespace kor::test {
namespace {

using IndirectColumns = IndirectTest;

// Widens to 64 bits so that one helper serves the 32-bit fields, the unsigned RecID and the 64-bit
// sum. It reads the row in the buffer, so move to a record first.
i64 Current(const smart_ptr<I_FieldEx>& column) { return column->get_Value()->get_LLong(); }

TEST_F(IndirectColumns, MirrorsEveryFieldAndWritesThroughItsStorage) {
    Fill({{10, 1}, {20, 2}});
    indirect->BuildColumns();
    // The three are a, b and c; RecID can be fetched by name but is not counted as a field.
    ASSERT_EQ(indirect->get_FieldCount(), 3);
    const smart_ptr<I_FieldEx> columnA = indirect->get_FieldEx(1);
    const smart_ptr<I_FieldEx> columnB = indirect->get_FieldEx(2);
    EXPECT_TRUE(FieldsShareStorage(columnA.get(), a.get()));
    EXPECT_EQ(columnB->get_StorageField().get(), b.get());
    EXPECT_TRUE(indirect->IsOriginalField(columnA));

    ASSERT_TRUE(indirect->LastRecord());
    EXPECT_EQ(Current(columnA), 20);
    EXPECT_EQ(Current(columnB), 2);
    columnB->get_ValueForChange(kKeepOldValue)->put_Long(7);
    // Writes the current row, record 2. Only b was changed there, so a keeps 20, and record 1
    // keeps its b of 1.
    indirect->UpdateRecord(0);
    EXPECT_EQ(Stored(b, 2), 7);
    EXPECT_EQ(Stored(a, 2), 20);
    EXPECT_EQ(Stored(b, 1), 1);

    ASSERT_TRUE(indirect->FirstRecord());
    EXPECT_EQ(Current(columnA), 10);
    // An aliased mirror renames only the result's column.
    const smart_ptr<I_FieldEx> alias = indirect->AddColumnLike(a, String("first"));
    EXPECT_EQ(alias->get_Name(), String("first"));
    EXPECT_EQ(a->get_Name(), String("a"));
}

TEST_F(IndirectColumns, AMirrorOfTheRecIDShowsEachRowsAndTheAddedRecords) {
    Fill({{10, 1}, {20, 2}});
    const smart_ptr<I_FieldEx> id = indirect->AddColumnLike(original->get_FieldEx(String("RecID")), String("id"));
    const smart_ptr<I_FieldEx> columnA = indirect->AddColumnLike(a, String());
    EXPECT_EQ(id->get_Type(), kTypeULong);
    // The RecID mirror counts as a method, unlike a column that is written back to a stored field.
    EXPECT_TRUE(id->get_IsMethod());

    ASSERT_TRUE(indirect->LastRecord());
    EXPECT_EQ(Current(id), 2);
    columnA->get_ValueForChange(kKeepOldValue)->put_Long(30);
    // The buffer still shows record 2 when a is set to 30. Adding makes record 3, and the id
    // column must follow to 3 without a move, while the new record joins the end of the result.
    EXPECT_EQ(indirect->AddRecord(), 3u);
    EXPECT_EQ(Current(id), 3);
    // The new RecID must not look like an edit, or a later update would take the column as one to
    // write.
    EXPECT_FALSE(id->get_IsChanged());
    EXPECT_EQ(Stored(a, 3), 30);
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3}));
}

TEST_F(IndirectColumns, ACalculatedColumnWorksOutEachRowAndIsNotWrittenBack) {
    Fill({{10, 1}, {20, 2}});
    indirect->BuildColumns();
    // The nodes read the original's own fields, not the mirror columns. Two kTypeLong operands
    // still give a kTypeLLong column.
    smart_ptr<I_ENode> sum = Func({MakeTypedFieldNode(a, kAliasNone), MakeTypedFieldNode(b, kAliasNone)});
    indirect->AddComputedColumn(sum, String("total"));
    const smart_ptr<I_FieldEx> total = indirect->get_FieldEx(String("total"));
    ASSERT_TRUE(total);
    EXPECT_TRUE(total->get_IsMethod());
    EXPECT_EQ(total->get_Type(), kTypeLLong);
    EXPECT_FALSE(indirect->IsOriginalField(total));

    ASSERT_TRUE(indirect->FirstRecord());
    EXPECT_EQ(Current(total), 11);
    ASSERT_TRUE(indirect->NextRecord());
    EXPECT_EQ(Current(total), 22);

    // The original gains no field, and its row reads back the new sum once written.
    indirect->get_FieldEx(1)->get_ValueForChange(kKeepOldValue)->put_Long(40);
    indirect->UpdateRecord(0);
    EXPECT_EQ(original->get_FieldCount(), 3);
    // Loads record 2 again after the write, so the sum comes from stored values: 40 + 2 = 42.
    indirect->put_RecID(2);
    EXPECT_EQ(Current(total), 42);
}

}  // namespace
}  // namespace kor::test
