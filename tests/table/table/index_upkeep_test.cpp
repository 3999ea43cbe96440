/*
 * Checks how the indexes of a table keep up with records that come and go, above all when an index
 * move fails. A field double throws a chosen error on every move, and its storage double counts
 * how often the index was thrown out. The first two tests hand these to the upkeep functions
 * directly; the other two use real fields and read the index back.
 */
#include <stdexcept>

#include "frame/error_codes.h"
#include "table/index_upkeep.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

// A field storage that hands out an index until it is thrown out.
class IndexHolder final : public Unknown_Over<Stub_FldStorage, I_FldStorage, I_Storage> {
public:
    smart_ptr<I_Index> get_Index(bool) override { return index; }
    // After this get_Index gives null, as for a storage without an index, and the count shows a
    // second throw-out that the pointer would hide.
    void ThrowOutIndex() override {
        index = nullptr;
        ++thrownOut;
    }

    smart_ptr<I_Index> index;
    int thrownOut = 0;
};

// An indexed field whose index moves fail with the given error.
class FailingField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    const String& get_Name() const override { return mName; }
    bool get_Indexed() const override { return true; }
    bool get_Unique() const override { return unique; }
    smart_ptr<I_FldStorage> get_Storage() const override { return holder; }
    void AddToIndex(RecID) override { Fail(); }
    void RemoveFromIndex(RecID, bool) override { Fail(); }

    u32 code = 0;  // 0: a failure that is no engine error
    bool unique = false;
    smart_ptr<IndexHolder> holder{new IndexHolder};

private:
    // Throws either an engine error or a plain standard exception, so that the upkeep is seen to
    // catch both.
    void Fail() const {
        if (code == 0) throw std::runtime_error("not an engine error");
        throw xIndexError(code);
    }
    String mName{"f"};
};

class IndexUpkeep : public TableTest {};

TEST_F(IndexUpkeep, SwallowsIndexFailuresAndThrowsOutTheIndexUnlessADuplicateWasRefused) {
    // Any index will do for the holder to hand out: the field's moves never reach it.
    smart_ptr<I_FieldEx> real = Add("real", kFieldIndexed);
    // Only a duplicate refused while adding leaves the index in place: the refusal shows that the
    // index works. After any other failure its content can no longer be relied on.
    const struct {
        bool adding;
        u32 code;
        bool kept;
    } cases[] = {
        {true, err::kDuplicateKey, true},
        {true, err::kIndexCorrupted, false},
        {true, 0x99000, false},
        {true, 0, false},
        {false, err::kIndexCorrupted, false},
        {false, 0x99000, false},
        {false, 0, false},
    };
    for (const auto& c : cases) {
        smart_ptr<FailingField> field(new FailingField);
        field->code = c.code;
        field->holder->index = real->get_Storage()->get_Index(true);
        if (c.adding)
            EXPECT_NO_THROW(AddRecordToIndex(*field, 1, true));
        else
            EXPECT_NO_THROW(DeleteRecordFromIndex(*field, 1, false, true));
        EXPECT_EQ(field->holder->thrownOut, c.kept ? 0 : 1) << c.adding << " " << std::hex << c.code;
    }
}

TEST_F(IndexUpkeep, LeavesNotUniqueIndexesAloneWhileMaintenanceIsOff) {
    smart_ptr<FailingField> field(new FailingField);
    field->holder->index = Add("real", kFieldIndexed)->get_Storage()->get_Index(true);
    // With this code a move that was really tried would throw the index out, so a count of 0 shows
    // that the field was not asked.
    field->code = 0x99000;
    AddRecordToIndex(*field, 1, false);
    DeleteRecordFromIndex(*field, 1, true, false);
    EXPECT_EQ(field->holder->thrownOut, 0);
    // The index of a unique field is kept up even while maintenance is off, so the same call now
    // reaches the failing move.
    field->unique = true;
    AddRecordToIndex(*field, 1, false);
    EXPECT_EQ(field->holder->thrownOut, 1);
}

TEST_F(IndexUpkeep, AddsARecordWhoseUniqueKeyIsTakenAndKeepsTheIndexOfTheFirst) {
    // Without its unique constraint, which would refuse the duplicate before the index sees it.
    table->put_IgnoreConstraints(true);
    // Added after ignoring is switched on, since a unique field otherwise brings its constraint
    // with it at once.
    smart_ptr<I_FieldEx> key = Add("key", kFieldNullable | kFieldUnique);
    Set(*key, 5);
    table->AddRecord();
    Set(*key, 5);
    EXPECT_EQ(table->AddRecord(), 2u);
    EXPECT_EQ(table->get_RecordCount(), 2u);
    // The refused entry costs nothing but itself: the index is still there and finds record 1
    // under 5, while record 2 is stored without an entry.
    ASSERT_TRUE(key->get_Storage()->get_Index(false));
    EXPECT_EQ(Indexed(*key, 5, 2), std::vector<RecID>{1});
}

TEST_F(IndexUpkeep, WalksOnlyTheGivenPositions) {
    smart_ptr<I_FieldEx> a = Add("a", kFieldIndexed), b = Add("b", kFieldIndexed);
    Set(*a, 1);
    Set(*b, 1);
    table->AddRecord();
    // The bits are field positions: `none` has no bit and must touch no index, rather than count
    // as all of them, and `onlyB` names the second field.
    smart_ptr<BitSet> none(new BitSet(2)), onlyB(new BitSet(2));
    onlyB->Append(2);
    DeleteRecordFromIndexes(*table, 1, none.get(), false);
    DeleteRecordFromIndexes(*table, 1, onlyB.get(), false);
    // The record itself stays in the table. Only its entry in b's index is gone, and a's entry has
    // outlived both calls.
    EXPECT_EQ(Indexed(*a, 1, 1), std::vector<RecID>{1});
    EXPECT_TRUE(Indexed(*b, 1, 1).empty());
}

}  // namespace
}  // namespace kor::test
