/*
 * Checks a read-only table laid over rows of constant expressions, such as a VALUES list yields.
 * The table is made from a pointer to the rows, a table name and a list of column names, and is
 * then used through the ordinary table interface. The tests cover how columns get names, types and
 * lengths, how the current row moves and stops at the ends, what a table without rows answers, and
 * how row locks conflict between owners. Rows and columns are both numbered from 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "expressions/constants.h"
#include "kshared/sets/bit_set.h"
#include "table/values/value_table.h"

namespace kor::test {
namespace {

// The DEFAULT keyword in a row, as the SQL layer gives it.
class DefaultMarker final : public ENode_Const {
public:
    // The marker is null but still has a data type, which a bare NULL lacks.
    DefaultMarker() : ENode_Const(kNodeOther) {
        mIsNull = true;
        mDataType = kDataInteger;
    }
    // The tag tells the marker from an ordinary null constant.
    ENodeSpecialTag get_SpecialTag() override { return kTagDefault; }
};

smart_ptr<I_ENode> Int(i64 value) { return new ENode_Int(value); }
smart_ptr<I_ENode> Text(const char* text) { return new ENode_Str(String(text)); }

// Reads the column from the current row, so the result changes as the table moves.
String TextIn(const smart_ptr<I_Table>& table, u16 column) {
    return table->get_Field(column)->get_Value()->get_String();
}

// Columns take their names, or "No_name" and their place, and their types from the first row
// that has one: a bare NULL has none. A text column is as long as the longest row's text before
// any row is read.
TEST(ValueTable, TypesItsColumnsAfterTheFirstRowAndNamesThem) {
    // Column 3 is NULL in the first row and 7 in the second, so its type comes from the second.
    // The texts in column 2 have 12 and 25 characters, so its length is 25.
    const std::vector<ValueRow> rows = {
        {Int(1), Text("twelve chars"), new ENode_Null, new ENode_Double(2.5)},
        {Int(2), Text("a text longer than twelve"), Int(7), new ENode_Double(-1)},
    };
    // One name is given for four columns; the other three are named by place, "No_name2" to
    // "No_name4". The rows are passed by address and, being declared first, outlive the table.
    smart_ptr<I_Table> table = TableOnValues::Make(nullptr, &rows, String(), {String("id")});
    ASSERT_EQ(table->get_FieldCount(), 4u);
    struct Column {
        const char* name;
        VALUE_TYPE type;
    };
    const Column columns[] = {
        {"id", kTypeLLong}, {"No_name2", kTypeString}, {"No_name3", kTypeLLong}, {"No_name4", kTypeDouble}};
    for (u16 i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        smart_ptr<I_Field> field = table->get_Field(i);
        EXPECT_EQ(field->get_Name(), String(columns[i - 1].name));
        EXPECT_EQ(field->get_Type(), columns[i - 1].type);
        // Looking up by name must give the very field that looking up by place gives.
        EXPECT_EQ(table->get_Field(String(columns[i - 1].name)), field);
    }
    // QueryInterface returns an untyped pointer, so the cast must name the same interface as the
    // identifier asked for.
    auto* text = static_cast<I_FieldEx*>(table->get_Field(2)->QueryInterface(I_FieldEx::kIID));
    EXPECT_EQ(text->get_MaxLength(), 25u);
    EXPECT_TRUE(table->get_IsTemporary());
    EXPECT_EQ(table->get_ID(), 0);
    EXPECT_NE(table->QueryInterface(I_TableEx::kIID), nullptr);

    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(table->get_Field(1)->get_Value()->get_LLong(), 1);
    EXPECT_EQ(TextIn(table, 2), String("twelve chars"));
    EXPECT_TRUE(table->get_Field(3)->get_Value()->get_IsNull());
    ASSERT_TRUE(table->NextRecord());
    EXPECT_EQ(TextIn(table, 2), String("a text longer than twelve"));
    EXPECT_EQ(table->get_Field(3)->get_Value()->get_LLong(), 7);
    EXPECT_EQ(table->get_Field(4)->get_Value()->get_Double(), -1.0);
}

TEST(ValueTable, MovesOnlyWithinItsRows) {
    const std::vector<ValueRow> rows = {{Int(10), new DefaultMarker}, {Int(20), Int(5)}, {Int(30), Int(6)}};
    smart_ptr<I_Table> table = TableOnValues::Make(nullptr, &rows, String("v"), {});
    // A column that a DEFAULT marker starts keeps its first value as its default.
    EXPECT_FALSE(table->get_Field(1)->get_DefaultValue());
    ASSERT_TRUE(table->get_Field(2)->get_DefaultValue());
    EXPECT_EQ(table->get_Field(2)->get_Type(), kTypeLLong);
    // Reads the first column of the current row; its values 10, 20 and 30 tell the rows apart.
    auto value = [&] { return table->get_Field(1)->get_Value()->get_LLong(); };
    // The table stands on its first row from the start, without a call to FirstRecord.
    EXPECT_EQ(table->get_RecID(), 1u);
    EXPECT_EQ(table->get_RecordCount(), 3u);
    EXPECT_TRUE(table->IsFirstRecord());
    EXPECT_FALSE(table->IsLastRecord());
    ASSERT_TRUE(table->LastRecord());
    EXPECT_EQ(value(), 30);
    EXPECT_FALSE(table->IsFirstRecord());
    EXPECT_TRUE(table->IsLastRecord());
    // A failed step past the end leaves the current row where it was, here row 3.
    EXPECT_FALSE(table->NextRecord());
    EXPECT_EQ(table->get_RecID(), 3u);
    // Row 4 does not exist, so the request is ignored and row 3 stays current.
    table->put_RecID(4);
    EXPECT_EQ(table->get_RecID(), 3u);
    table->put_RecID(2);
    EXPECT_EQ(value(), 20);
    ASSERT_TRUE(table->PrevRecord());
    // Stepping back from row 1 fails as well and keeps the value 10 readable.
    EXPECT_FALSE(table->PrevRecord());
    EXPECT_EQ(value(), 10);
    EXPECT_TRUE(table->IsRecordExists(3));
    EXPECT_FALSE(table->IsRecordExists(4));

    // Changes are answered with nothing: the rows stay as they are.
    EXPECT_EQ(table->AddRecord(), 0u);
    table->DeleteRecord(1);
    table->UpdateRecord(1);
    EXPECT_EQ(table->get_RecordCount(), 3u);
    EXPECT_FALSE(table->SelectAllRecords());
    EXPECT_TRUE(table->Diagnose(nullptr, 0));
}

TEST(ValueTable, OverNoRowsHasNoColumnsAndNoCurrentRow) {
    const std::vector<ValueRow> rows;
    smart_ptr<I_Table> table = TableOnValues::Make(nullptr, &rows, String(), {});
    EXPECT_EQ(table->get_FieldCount(), 0u);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_FALSE(table->FirstRecord());
    EXPECT_FALSE(table->LastRecord());
    EXPECT_EQ(table->get_RecID(), 0u);
    // With no rows the table counts as being at both ends, though moving to either one fails. The
    // row number stays 0, which is no valid row.
    EXPECT_TRUE(table->IsFirstRecord());
    EXPECT_TRUE(table->IsLastRecord());
}

// The first lock makes a lock file of one free word per row; locks then conflict as a stored
// table's do.
TEST(ValueTable, LocksItsRowsInALockFileMadeOnFirstUse) {
    const std::vector<ValueRow> rows = {{Int(1)}, {Int(2)}};
    smart_ptr<I_Table> table = TableOnValues::Make(nullptr, &rows, String(), {});
    EXPECT_EQ(table->get_LockMode(1), LockMode::kFree);
    // Asking about locks before any was taken finds none.
    EXPECT_FALSE(table->FindLockedRecords(new BitSet(2), LockMode::kExclusive, 1));
    // An empty result means the lock was granted; otherwise the result tells which record stood in
    // the way. The last argument is the owner.
    EXPECT_FALSE(table->LockRecord(2, LockMode::kExclusive, 1));
    EXPECT_EQ(table->get_LockMode(2), LockMode::kExclusive);
    // The same record and mode under owner 2 conflict with the lock that owner 1 holds.
    const LockResult conflict = table->LockRecord(2, LockMode::kExclusive, 2);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->recID, 2u);
    smart_ptr<BitSet> both = new BitSet(2);
    both->Append(1);
    both->Append(2);
    // Of the two rows asked about, only row 2 is locked by someone other than owner 2, so the set
    // has one member.
    smart_ptr<Set> locked = table->FindLockedRecords(both, LockMode::kExclusive, 2);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->get_Count(), 1u);
    // The unlock names the owner that took the lock, and row 2 is free afterwards.
    EXPECT_TRUE(table->UnlockRecord(2, 1));
    EXPECT_EQ(table->get_LockMode(2), LockMode::kFree);
    // Owner 3 can take both rows at once now that owner 1 has let go of row 2.
    EXPECT_FALSE(table->LockRecords(both, LockMode::kShared, 3, false));
    EXPECT_TRUE(table->UnlockRecords(both, 3, false));
}

}  // namespace
}  // namespace kor::test
