/*
 * Builds SQL statement nodes, some with MakeNode and some through the Create functions, dumps each
 * into a memory stream and compares the text. Most cases fix the whole text with its four-space
 * indents; the print test checks just the label and the value. The two helpers supply the table
 * and field lists that choose between the variants of a statement.
 */
#include <gtest/gtest.h>

#include "expressions/constants.h"
#include "expressions/fields/field_desc.h"
#include "expressions/support/memory_stream.h"
#include "sql/statements/admin/admin_factories.h"
#include "sql/walker/walker_support.h"

namespace kor::ksql {
namespace {

smart_ptr<TableName_List> Names(std::initializer_list<const char*> names) {
    smart_ptr<TableName_List> list = make_counted<TableName_List>();
    for (const char* name : names) list->AddName(String(name));
    return list;
}

// One reference, given as table and then field, which the dumps show as "t.n".
smart_ptr<FieldReferences> References() {
    smart_ptr<FieldReferences> fields(new FieldReferences);
    fields->AddItem(smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("t"), std::string("n"))));
    return fields;
}

// The statement nodes dump their label, then their contents one level deeper; a flag shows
// only when it is set.
TEST(AdminDumps, WriteTheLabelAndTheContents) {
    // For the Create functions the arguments choose the label: two nulls give the _Database form,
    // a name list the table form, references the field form. The 2 and "x" of the first
    // CreateDiagnose leave no trace in its dump.
    struct Case {
        smart_ptr<I_SqlNode> node;
        const char* text;
    } cases[] = {
        {MakeNode<Node_Backup>("p", true), "Backup\n    p\n    WithDiagnose = 1\n"},
        {MakeNode<Node_Backup>("", false), "Backup\n"},
        {MakeNode<Node_Clone>("c", true), "Clone\n    c\n    WithData = 1\n"},
        {MakeNode<Node_Clone>("c", false), "Clone\n    c\n"},
        {MakeNode<Node_Compact>(), "Compact\n"},
        {MakeNode<Node_Defragment>(), "Defragment\n"},
        {MakeNode<Node_DatabaseCreateDef>("d", true), "Create Database\n    d\n    IfNotExists = 1\n"},
        {MakeNode<Node_DatabaseDropDef>("d", false), "Drop Database\n    d\n"},
        {CreateDiagnose(nullptr, nullptr, 2, "x"), "Diagnose_Database\n"},
        {CreateDiagnose(Names({"a", "b"}), nullptr, 0, ""),
         "DiagnoseTable\n    TableName_List\n        a\n        b\n"},
        {CreateDiagnose(nullptr, References(), 0, ""), "DiagnoseField\n    t.n\n"},
        {CreateReindex(nullptr, nullptr), "Reindex_Database\n"},
        {CreateReindex(Names({"a"}), nullptr), "Reindex_Table\n    TableName_List\n        a\n"},
        {CreateReindex(nullptr, References()), "Reindex_Field\n    t.n\n"},
        {CreateRepair(nullptr, nullptr), "Repair_Database\n"},
        {CreateRepair(Names({"a"}), nullptr), "Repair_Table\n    TableName_List\n        a\n"},
        {CreateRepair(nullptr, References()), "Repair_Field\n    t.n\n"},
        {MakeNode<Node_UseDB>("sales"), "Use Database\n    sales\n"},
        {MakeNode<Node_UsersShowDef>(), "Show Users\n"},
    };
    for (const Case& c : cases) {
        test::MemoryStream stream;
        // The cases hold their nodes as I_SqlNode; Dump is called through I_Node.
        query_interface<I_Node>(c.node)->Dump(stream);
        EXPECT_EQ(stream.text, c.text);
    }
}

TEST(AdminDumps, PrintShowsItsExpressionBelowItsLabel) {
    test::MemoryStream stream;
    const smart_ptr<Node_PrintExpr> print = make_counted<Node_PrintExpr>(smart_ptr<I_ENode>(new ENode_Int(7)));
    print->Dump(stream);
    // A match at position 0 ties the label to the start; the 7 may stand anywhere.
    EXPECT_EQ(stream.text.rfind("Print Expr\n    ", 0), 0u);
    EXPECT_NE(stream.text.find('7'), std::string::npos);
}

}  // namespace
}  // namespace kor::ksql
