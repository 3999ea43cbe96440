/*
 * Checks how names are made unique in a database and how a table is found by name in a list. The
 * makers share one signature, so a single loop runs them all against a FakeDatabase filled for
 * each case.
 */
#include "frame/names/unique_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/names/fake_database.h"
#include "frame/names/table_lookup.h"

namespace kor {
namespace {

using test::FakeDatabase;
using test::NamedTable;

TEST(UniqueNames, AppendTheNumberAgainWhileATableOrALinkHasTheName) {
    const struct {
        String (*make)(const I_Database&, i32);
        std::vector<const char*> tables;
        std::vector<const char*> links;
        i32 number;
        const char16_t* expected;
    } cases[] = {
        {MakeUniqueTmpTableName, {"tmp_table_12"}, {}, 12, u"tmp_table_1212"},
        {MakeUniqueLinkName, {"LINK_77"}, {"Link_7"}, 7, u"Link_777"},
        {MakeUniqueTableName, {"table_1", "table_111"}, {"Table_11"}, 1, u"table_1111"},
        {MakeUniqueAutoLinkName, {}, {}, 3, u"_LNK_3"},
        {MakeUniqueAutoLinkName, {"_lnk_3"}, {}, 3, u"_LNK_33"},
        // Only whole names clash: a name that the candidate begins does not.
        {MakeUniqueTableName, {"table_"}, {"table_55"}, 5, u"table_5"},
    };
    for (const auto& c : cases) {
        const smart_ptr<FakeDatabase> database(new FakeDatabase);
        for (const char* name : c.tables) database->tables.push_back(String(name));
        for (const char* name : c.links) database->links.push_back(String(name));
        // For Table_11 among the links and table_1 and table_111 among the tables, number 1 gives
        // table_1, table_11 and table_111, all taken, and then table_1111. A name taken on either
        // side is enough to go on.
        EXPECT_EQ(c.make(*database, c.number).toU16(), c.expected);
    }
}

TEST(TableLookup, FindsTheFirstTableOfTheNameInAnyLetterCase) {
    ArrayOfSmartPtrs<I_Table>& tables = *new ArrayOfSmartPtrs<I_Table>;
    // The holder owns the array and releases it at the end; the reference is there for the calls.
    const smart_ptr<ArrayOfSmartPtrs<I_Table>> holder(&tables);
    EXPECT_FALSE(FindTableByName(tables, String("orders")));

    for (const char* name : {"Customers", "Orders", "ORDERS"}) tables.AddItem(new NamedTable(String(name)));
    const smart_ptr<I_Table> found = FindTableByName(tables, String("oRDERS"));
    // Items count from 1. Orders is the second and ORDERS the third, and both match, so the
    // earlier one is the answer.
    EXPECT_EQ(found.get(), tables.get_Item(2).get());
    EXPECT_EQ(FindTableByName(tables, String("customers")).get(), tables.get_Item(1).get());
    EXPECT_FALSE(FindTableByName(tables, String("Order")));
    EXPECT_FALSE(FindTableByName(tables, String("")));
}

}  // namespace
}  // namespace kor
