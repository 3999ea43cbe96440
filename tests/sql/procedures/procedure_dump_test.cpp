// The dumps of procedural nodes, which no SQL text shows: small nodes made by hand.
#include <gtest/gtest.h>

#include <string>

#include "expressions/support/memory_stream.h"
#include "sql/procedures/procedure_walking.h"

namespace kor::ksql {
namespace {

// Gives the node a fresh in-memory stream to dump into and returns what it collected, so no text
// carries over from one node to the next.
std::string DumpOf(I_Node& node) {
    smart_ptr<test::MemoryStream> stream(new test::MemoryStream);
    node.Dump(*stream);
    return stream->text;
}

TEST(ProcedureDump, ShowsEachNodesMembers) {
    const smart_ptr<Node_Block> block = MakeBlock(nullptr);
    const smart_ptr<SqlNodeList> statements = MakeSqlNodeList();
    // The label is set here so that the dump has a line for it; the MakeIterate case below passes
    // an empty label and expects no such line.
    statements->AddItem(MakeLeave("Outer"));
    block->put_Statements(statements);
    // Set on the outer block only. The handler's clause is left without it, so one dump covers
    // both forms: the clause is expected to print "not real begin end block".
    block->put_RealBlock(true);
    const smart_ptr<Node_EcxeptionWhen> handler = MakeHandler();
    const smart_ptr<ErrorCodeName_List> codes = MakeCodeList();
    AddCode(*codes, "45001");
    handler->AddErrorCodeList(codes);
    // Passing the outer block as parent turns "no upper block" into "have upper block". The dump
    // tells only that a parent exists and does not descend into it, which would lead back here.
    const smart_ptr<Node_Block> clause = MakeBlock(block.get());
    clause->put_Statements(MakeSqlNodeList());
    handler->AddHandlerBody(smart_ptr<I_SqlNode>(clause.get()));
    block->put_ExceptionHandler(handler);

    const struct {
        // An owning pointer, because the factory results below are temporaries that end with this
        // declaration, before the loop dumps the nodes.
        smart_ptr<I_Node> node;
        const char* expected;
    } cases[] = {
        {query_interface<I_Node>(block.get()),
         "Begin .. END Block\n"
         "    no upper block\n"
         "    Procedure: Leave\n"
         "        Outer\n"
         "    Ecxeptons Catch Block\n"
         "        when\n"
         "            ErrorCode_List\n"
         "                45001\n"
         "        then\n"
         "            Begin .. END Block\n"
         "                not real begin end block\n"
         "                have upper block\n"},
        {query_interface<I_Node>(CreateProcedureDropDef("p", true).get()), "ProcedureDrop\n    p\n    IfExists = 1\n"},
        {query_interface<I_Node>(CreateProcedureDropDef("p", false).get()), "ProcedureDrop\n    p\n"},
        {query_interface<I_Node>(MakeCursorFetch("c", Node_CursorFetch::kAbsolute, 3, nullptr).get()),
         "Procedure Cursor Fetch\n    c\n    5\n    3\n"},
        {query_interface<I_Node>(CreateRaiseError("45001", "oops").get()), "RaiseError\n    45001\n    oops\n"},
        {query_interface<I_Node>(MakeIterate("").get()), "Procedure: Iterate\n"},
    };
    // Compares whole texts, so the four-space indent of each level and the final newline count
    // too.
    for (const auto& c : cases) EXPECT_EQ(DumpOf(*c.node), c.expected);
}

}  // namespace
}  // namespace kor::ksql
