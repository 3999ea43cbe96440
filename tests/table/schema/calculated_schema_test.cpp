#include <vector>

#include "frame/error_codes.h"
#include "kor/method.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/doubles/formula_compiler_double.h"
#include "table/schema/schema_fixture.h"

namespace kor::test {
namespace {

smart_ptr<I_FieldEx> AddFormula(Table& table, const char* name, const char* text) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodSql(String(text)));
    return table.AddFieldEx(String(name), kTypeLLong, kFieldNullable, properties);
}

// The fields come back in the order of their rows, so a formula can come before a column it
// reads; it is bound once the table has all its fields.
TEST(TableSchema, BringsBackFormulasOverLaterColumnsAndOtherFormulasBoundAndGuarding) {
    ScopedFormulaCompiler compiler;
    Stored stored;
    auto database = stored.Database();
    auto t = database->MakeTable("t", 3);
    auto a = t->AddFieldEx(String("a"), kTypeLong, kFieldNullable, nullptr);
    AddFormula(*t, "c", "a + b");
    auto b = t->AddFieldEx(String("b"), kTypeLong, kFieldNullable, nullptr);
    AddFormula(*t, "d", "c + 1");
    for (i32 v : {1, 2}) {
        Set(*a, v);
        Set(*b, 10 * v);
        t->AddRecord();
    }
    a = b = nullptr;
    stored.Close(database, {&t});

    auto again = stored.Database();
    again->Load();
    smart_ptr<Table> loaded = again->TableNamed("t");
    ASSERT_TRUE(loaded);
    smart_ptr<I_FieldEx> c = loaded->get_FieldEx(String("c")), d = loaded->get_FieldEx(String("d"));
    ASSERT_TRUE(c && d);
    EXPECT_TRUE(c->get_IsMethod());
    EXPECT_EQ(c->get_MethodText(), String("a + b"));
    // Before any value is read: the formulas know what they read.
    EXPECT_EQ(CodeOf([&] { loaded->DropField(loaded->get_Field(String("b"))); }), err::kFieldUsedByMethod);
    EXPECT_EQ(CodeOf([&] { loaded->DropField(c); }), err::kFieldUsedByMethod);
    std::vector<std::vector<i64>> rows;
    for (bool more = loaded->FirstRecord(); more; more = loaded->NextRecord())
        rows.push_back({c->get_Value()->get_LLong(), d->get_Value()->get_LLong()});
    EXPECT_EQ(rows, (std::vector<std::vector<i64>>{{11, 12}, {22, 23}}));
}

}  // namespace
}  // namespace kor::test
