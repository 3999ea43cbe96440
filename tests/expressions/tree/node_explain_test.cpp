/*
 * Checks the text that an explain record dumps: one line per record, put together from the parts
 * that are filled in, with child records indented below their parent. The tests fill the public
 * fields by hand and compare the whole dump, so blanks and line ends count too.
 */
#include "expressions/node_explain.h"

#include <gtest/gtest.h>

#include "expressions/support/memory_stream.h"

namespace kor::test {
namespace {

TEST(NodeExplain, DumpsOneLineWithTheKnownPartsOnly) {
    const struct {
        const char16_t* what;
        const char16_t* name;
        const char16_t* action;
        u32 start;
        u32 end;
        bool rowsKnown;
        const char* line;
    } cases[] = {
        {u"", u"", u"", 0, 0, false, "TIME = 0 : \n"},
        {u"", u"", u"SIMPLE SELECT", 5, 9, false, " DO SIMPLE SELECT : TIME = 4 : \n"},
        {u"Table", u"T1", u"resolve WHERE statement", 100, 116, true,
         "FOR Table [T1]  DO resolve WHERE statement : TIME = 16 : ROWS = 250\n"},
        // The tick counter wrapped between the two readings.
        {u"Field", u"f", u"", 0xFFFFFFF0u, 0x10u, false, "FOR Field [f] TIME = 32 : \n"},
    };
    for (const auto& c : cases) {
        smart_ptr<Node_Explain> record(new Node_Explain());
        record->what = String(c.what);
        record->name = String(c.name);
        record->action = String(c.action);
        record->startTicks = c.start;
        record->endTicks = c.end;
        record->rows = 250;  // shown only when known
        record->rowsKnown = c.rowsKnown;
        EXPECT_EQ(DumpOf(*record), c.line);
    }
}

TEST(NodeExplain, DumpsChildrenInOrderOneLevelDeeper) {
    smart_ptr<Node_Explain> root(new Node_Explain());
    root->what = String(u"SQL QUERY");
    smart_ptr<Node_Explain> table = root->AddChild();
    table->name = String(u"t");
    table->AddChild()->action = String(u"Scan of column");
    root->AddChild()->what = String(u"Joins");
    ASSERT_EQ(root->get_Children()->get_Count(), 2u);
    // Items are counted from 1, so item 1 is the first child added.
    EXPECT_EQ(root->get_Children()->get_Item(1).get(), table.get());
    // Each level indents by four blanks. The DO part brings a leading blank of its own, which is
    // why the grandchild's line starts with nine blanks, not eight.
    EXPECT_EQ(DumpOf(*root),
              "FOR SQL QUERY TIME = 0 : \n"
              "    [t] TIME = 0 : \n"
              "         DO Scan of column : TIME = 0 : \n"
              "    FOR Joins TIME = 0 : \n");
}

}  // namespace
}  // namespace kor::test
