/*
 * Checks how an indirect table and its original depend on each other: how long the original stays
 * busy, when it is dropped with the result, and which column operations reach its fields. Columns
 * are added by hand through the fixture, because a new indirect table has none. Several tests give
 * columns misleading names, so that matching by name would give the wrong answer.
 */
#include "frame/error_codes.h"
#include "table/indirect/indirect_fixture.h"

namespace kor::test {
namespace {

using IndirectObject = IndirectTest;

TEST_F(IndirectObject, AnswersForItsOriginalAndKeepsItBusyWhileItLives) {
    Fill({{1, 1}, {2, 2}});
    // The name given at creation was "result", yet the table answers with its original's.
    EXPECT_EQ(indirect->get_Name(), String("people"));
    EXPECT_EQ(indirect->get_FieldCount(), 0);
    EXPECT_EQ(indirect->get_PhysicalRecordCount(), 2u);
    EXPECT_FALSE(indirect->get_IsTemporary());
    EXPECT_TRUE(original->get_IsBusy());

    smart_ptr<Table_Indirect> second = Table_Indirect::Make(original, String(), 0, kTableStorageArraySet, nullptr);
    // Two indirect tables hold the original here. Releasing one must leave it busy; only releasing
    // the last frees it.
    indirect = nullptr;
    EXPECT_TRUE(original->get_IsBusy());
    second = nullptr;
    EXPECT_FALSE(original->get_IsBusy());
}

TEST_F(IndirectObject, LeavesTheOriginalAloneOnceDetachedFromTheDatabase) {
    indirect->DetachFromDatabase();
    indirect = nullptr;
    // A detached table no longer touches its original when destroyed, so the busy mark it set
    // stays.
    EXPECT_TRUE(original->get_IsBusy());
}

TEST_F(IndirectObject, RefusesAJoinStorage) {
    EXPECT_EQ(CodeOf([&] { Table_Indirect::Make(original, String(), 0, kTableStorageJoin, nullptr); }),
              err::kFeatureNotSupported);
}

// Only a derived table under the query goes with it; a temporary table, which has a negative
// ID as every table of a RAM database has, stays.
TEST_F(IndirectObject, DropsOnlyADerivedOriginalAndOnlyWhileTheDatabaseIsOpen) {
    struct Case {
        const char* what;
        i32 id;
        ETableKind kind;
        bool open;
        bool dropped;
    } cases[] = {
        {"derived", -4, kTableDerived, true, true},
        {"temporary", -5, kTableTemporary, true, false},
        {"persistent", 6, kTablePersistent, true, false},
        {"derived, database closed", -7, kTableDerived, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so names noted by the case before must go.
        database->dropped.clear();
        database->open = c.open;
        smart_ptr<RecordingTable> under = RecordingTable::Make(database.get(), c.what, c.id, c.kind);
        smart_ptr<Table_Indirect> result = Table_Indirect::Make(under, String(), 0, kTableStorageArraySet, nullptr);
        result->DropTemporaryOriginal();
        EXPECT_EQ(database->dropped, c.dropped ? std::vector<std::string>{c.what} : std::vector<std::string>{});
        // After a drop the result has let go of its original: its name is empty and the original
        // is no longer busy. In the other cases the original stays busy until the result itself is
        // released.
        EXPECT_EQ(result->get_Name(), c.dropped ? String() : String(c.what));
        EXPECT_EQ(under->get_IsBusy(), !c.dropped);
        result = nullptr;
        EXPECT_FALSE(under->get_IsBusy());
    }
}

// The column bears the name of another field of the original: the field it shows goes.
TEST_F(IndirectObject, DropsTheFieldAnAliasedColumnShowsAndOnlyRemovesAComputedColumn) {
    smart_ptr<TestColumn> shown = Column(a, "b");
    smart_ptr<TestColumn> again = Column(a, "x");
    smart_ptr<TestColumn> computed = Column(nullptr, "sum");
    smart_ptr<TestColumn> other = Column(b, "y");

    // Taking out the computed column brings the result from four columns to three, and the
    // original keeps its three fields.
    indirect->DropField(computed);
    EXPECT_EQ(original->get_FieldCount(), 3);
    EXPECT_EQ(indirect->get_FieldCount(), 3);

    // Drops a, the field shown, and not b, whose name the column bears. Column "x" also shows a
    // and goes too, leaving only "y".
    indirect->DropField(shown);
    EXPECT_EQ(original->get_FieldCount(), 2);
    EXPECT_TRUE(original->get_Field(String("b")));
    EXPECT_FALSE(original->get_Field(String("a")));
    // Both columns over the dropped field's values are gone.
    ASSERT_EQ(indirect->get_FieldCount(), 1);
    EXPECT_EQ(indirect->get_FieldEx(1).get(), other.get());
}

TEST_F(IndirectObject, TellsColumnsOfTheOriginalFromComputedOnesAndKeepsTypes) {
    smart_ptr<TestColumn> shown = Column(a);
    // Named like the original's field c, yet it counts as computed because it has no source there.
    smart_ptr<TestColumn> computed = Column(nullptr, "c");
    EXPECT_TRUE(indirect->IsOriginalField(shown));
    EXPECT_FALSE(indirect->IsOriginalField(computed));

    // The same column comes back unconverted, and the original's field keeps its type.
    EXPECT_EQ(indirect->ChangeFieldType(shown, kTypeDouble, 0, nullptr).get(), static_cast<I_Field*>(shown.get()));
    EXPECT_EQ(a->get_Type(), kTypeLong);
    EXPECT_EQ(indirect->get_FieldEx(1).get(), shown.get());
}

TEST_F(IndirectObject, RemovesTheLastColumns) {
    for (const char* name : {"p", "q", "r"}) Column(a, name);
    indirect->RemoveLastColumns(0);
    EXPECT_EQ(indirect->get_FieldCount(), 3);
    indirect->RemoveLastColumns(2);
    ASSERT_EQ(indirect->get_FieldCount(), 1);
    EXPECT_EQ(indirect->get_FieldEx(1)->get_Name(), String("p"));
    // Asking for more than the one column left empties the result without an error.
    indirect->RemoveLastColumns(5);
    EXPECT_EQ(indirect->get_FieldCount(), 0);
    EXPECT_EQ(original->get_FieldCount(), 3);
}

}  // namespace
}  // namespace kor::test
