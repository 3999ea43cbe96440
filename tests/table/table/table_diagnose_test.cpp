/*
 * Checks the verdict and the report text of Table::Diagnose on a sound table, on tables damaged by
 * hand and on a derived one. Report runs one diagnosis into a new stream and hands back both
 * results, while other calls pass a null stream, which must give the same verdict. The damage goes
 * straight to tag's index, to a field's file or to a link double, past the table's own writes,
 * which would keep index and records in step.
 */
#include <functional>

#include "frame/report/memory_stream.h"
#include "table/table/set_table_fixture.h"

namespace kor::test {
namespace {

class TableDiagnose : public SetTableTest {
protected:
    // A fresh report of the table at `verbosity`.
    std::string Report(u32 verbosity, bool& allRight) {
        smart_ptr<MemoryStream> stream(new MemoryStream);
        allRight = table->Diagnose(stream.get(), verbosity);
        return stream->text;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // Gives the index that the table itself works with, so an Insert or Remove through it leaves
    // the stored tag as it was.
    smart_ptr<I_Index> TagIndex() { return tag->get_Storage()->get_Index(true); }
    // The key is cloned from tag's value so that it has the type the index holds, and the field's
    // own buffer is not used for it.
    smart_ptr<I_Value> Long(i32 n) {
        smart_ptr<I_Value> value = tag->get_Value()->Clone(false);
        value->put_Long(n);
        return value;
    }
};

TEST_F(TableDiagnose, PassesASoundTableWithHolesAndNulls) {
    AddRows(4);
    table->DeleteRecord(2);
    Set(*key, 9);
    tag->put_IsNull(true, kKeepOldValue);
    table->AddRecord();
    EXPECT_TRUE(table->Diagnose(nullptr, 4));
    bool allRight = false;
    const std::string text = Report(4, allRight);
    EXPECT_TRUE(allRight);
    EXPECT_TRUE(Has(text, "Table: t"));
    EXPECT_TRUE(Has(text, "All right! "));
    EXPECT_FALSE(Has(text, "Index record count") || Has(text, "Index have"));
}

TEST_F(TableDiagnose, WritesIndexProblemsByVerbosity) {
    AddRows(3);
    // AddRows stores RecID % 2 in tag, so record 3 lies under key 1. Without that entry the index
    // holds 2 entries for 3 records, and 1 is missing.
    TagIndex()->Remove(Long(1).get(), 3);
    const struct {
        u32 verbosity;
        bool counts, exact;
    } cases[] = {{1, false, false}, {2, true, false}, {3, true, false}, {4, true, true}};
    for (const auto& c : cases) {
        EXPECT_FALSE(table->Diagnose(nullptr, c.verbosity));
        bool allRight = true;
        const std::string text = Report(c.verbosity, allRight);
        EXPECT_FALSE(allRight);
        EXPECT_EQ(Has(text, "Field: tag. Index record count (2) differ from field one (3).\n"), c.counts)
            << c.verbosity;
        EXPECT_EQ(Has(text, "Field: tag. Index have 1 missing records.\n"), c.exact) << c.verbosity;
    }

    // A deleted record that the index still holds.
    TagIndex()->Insert(Long(1).get(), 3);
    // The delete also takes record 2 out of the index, so its entry under key 0, its old tag, has
    // to be put back by hand to become a phantom.
    table->DeleteRecord(2);
    TagIndex()->Insert(Long(0).get(), 2);
    bool allRight = true;
    const std::string text = Report(4, allRight);
    EXPECT_FALSE(allRight);
    EXPECT_TRUE(Has(text, "Field: tag. Index have 1 phantom records.\n"));
}

// Damage that keeps every count right: an index entry moved to another key or record, and a
// field file cut short. Each is found at every verbosity and named once the report is written.
TEST_F(TableDiagnose, FindsIndexEntriesAndFilesThatDisagreeWithTheStoredValues) {
    const struct {
        const char* name;
        std::function<void()> damage;
        const char* line;
    } cases[] = {
        {"an entry under another key",
         [this] {
             // Record 3 stores tag 1, so key 5 is wrong for it, yet the index still has three
             // entries.
             TagIndex()->Remove(Long(1).get(), 3);
             TagIndex()->Insert(Long(5).get(), 3);
         },
         "Field: tag. Index lists a record under a key that is not its value.\n"},
        {"an entry of another record",
         [this] {
             // Record 2 now stands under keys 0 and 1 and record 3 under none, again three entries
             // in total.
             TagIndex()->Remove(Long(1).get(), 3);
             TagIndex()->Insert(Long(1).get(), 2);
         },
         "Field: tag. Index lists a record twice.\n"},
        {"a field file cut short", [this] { note->get_Storage()->get_DataFile()->put_Length(4, true); },
         "Field: note. Its file holds 1 values for 3 record slots.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a table without the damage of the one before; the assertion below proves
        // it sound first.
        TearDown();
        SetUp();
        AddRows(3);
        ASSERT_TRUE(table->Diagnose(nullptr, 0));
        c.damage();
        EXPECT_FALSE(table->Diagnose(nullptr, 0));
        bool allRight = true;
        const std::string text = Report(2, allRight);
        EXPECT_FALSE(allRight);
        EXPECT_TRUE(Has(text, c.line)) << text;
    }
}

TEST_F(TableDiagnose, FindsALinkBetweenOtherTablesAndNamesItFromVerbosityThree) {
    AddRows(1);
    smart_ptr<CascadeLink> link = AddLink("stray");
    EXPECT_TRUE(table->Diagnose(nullptr, 4));
    // With neither side on this table, the link is still in its list but no longer belongs there.
    link->left = link->right = nullptr;
    for (u32 verbosity : {2u, 3u}) {
        bool allRight = true;
        const std::string text = Report(verbosity, allRight);
        EXPECT_FALSE(allRight);
        EXPECT_EQ(Has(text, "Link stray registered to this table but should not.\n"), verbosity == 3);
    }
}

// At verbosity 4 a persistent table's report at least names the table, so an empty stream shows
// that a derived one gets not even that.
TEST_F(TableDiagnose, PassesADerivedTableWithoutWritingAnything) {
    smart_ptr<Table> derived =
        Table::Make(database.get(), String("d"), -7, kTableDerived, kStorageRAM, kTableStorageBitSet);
    smart_ptr<MemoryStream> stream(new MemoryStream);
    EXPECT_TRUE(derived->Diagnose(stream.get(), 4));
    EXPECT_TRUE(stream->text.empty());
}

}  // namespace
}  // namespace kor::test
