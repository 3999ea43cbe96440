/*
 * Builds SET, GET and SHOW PROPERTY nodes directly through their factory functions, without
 * parsing any SQL, and checks the text they dump into a memory stream.
 */
#include "sql/statements/properties/property_nodes.h"

#include <gtest/gtest.h>

#include <string>

#include "expressions/constants.h"
#include "expressions/support/memory_stream.h"

namespace kor::ksql {
namespace {

smart_ptr<PropertyName_List> Names(std::initializer_list<const char*> names) {
    const auto list = make_counted<PropertyName_List>();
    for (const char* name : names) list->AddName(String(name));
    return list;
}

// Dump is reached through I_Node, so the statement's I_SqlNode is queried for that interface
// first.
std::string DumpOf(const smart_ptr<I_SqlNode>& node) {
    test::MemoryStream stream;
    query_interface<I_Node>(node.get())->Dump(stream);
    return stream.text;
}

// The dumps of the three statements list their scope, with the name where SET and GET keep one.
TEST(PropertyNodes, DumpTheirScopeAndNames) {
    const smart_ptr<PropertyValues> values = MakePropertyValues();
    values->AddItem(make_counted<ENode_Int>(1));
    const smart_ptr<I_SqlNode> set = FinishSetProperty(CreateSetPropertyTable("t"), Names({"LocaleName"}), values);
    const smart_ptr<I_SqlNode> get = FinishGetProperty(CreateGetPropertyDatabase("db"), Names({"DateFormat"}));
    // Were the empty name dumped, its line would be four spaces and a line break, which is the
    // text the check on getGlobal searches for.
    const smart_ptr<I_SqlNode> getGlobal = FinishGetProperty(CreateGetPropertyDatabase(""), Names({"x1"}));
    const smart_ptr<I_SqlNode> show = CreateShowPropertyTable("t");

    const std::string setDump = DumpOf(set);
    EXPECT_NE(setDump.find("Set_Property\n    Table\n    t\n"), std::string::npos) << setDump;
    EXPECT_NE(setDump.find("LocaleName"), std::string::npos) << setDump;
    EXPECT_NE(setDump.find("    =\n"), std::string::npos) << setDump;
    EXPECT_NE(DumpOf(get).find("Get_Property\n    Database\n    db\n"), std::string::npos) << DumpOf(get);
    EXPECT_EQ(DumpOf(getGlobal).find("    \n"), std::string::npos) << DumpOf(getGlobal);  // no empty name line
    // Compares the whole dump, so the name t given at creation must be missing from it.
    EXPECT_EQ(DumpOf(show), "Show_Property\n    Table\n") << DumpOf(show);
}

}  // namespace
}  // namespace kor::ksql
