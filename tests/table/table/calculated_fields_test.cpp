/*
 * Exercises fields whose values are computed from a formula text over other fields of the same
 * table. The fixture adds such a field by handing its text over as a property, with a scoped
 * formula compiler in place that a test may take out and put back. The tests then add, retype and
 * drop the fields under a formula, store records, and read the result record by record to see that
 * binding, uniqueness and refusals follow.
 */
#include "fields/calculated/formula_compiler.h"
#include "frame/error_codes.h"
#include "kor/method.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/code_of.h"
#include "support/doubles/formula_compiler_double.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

class TableFormulas : public TableTest {
protected:
    smart_ptr<I_FieldEx> AddFormula(const char* name, const char* text, u16 flags = kFieldNullable) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MethodSql(String(text)));
        return table->AddFieldEx(String(name), kTypeLLong, flags, properties);
    }
    // Reads into a clone rather than into the field's own value. Null comes back as -1, so a
    // formula whose real result is -1 cannot be told from one without a result.
    static i64 ValueOf(I_FieldEx& field, RecID rec) {
        smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        field.ReadRecValue(rec, value);
        return value->get_IsNull() ? -1 : value->get_LLong();
    }
    ScopedFormulaCompiler compiler;
};

TEST_F(TableFormulas, AFormulaOverALaterColumnBindsWhenTheColumnComesAndGuardsIt) {
    smart_ptr<I_FieldEx> a = Add("a");
    smart_ptr<I_FieldEx> c = AddFormula("c", "a + e");
    smart_ptr<I_FieldEx> d = AddFormula("d", "c + 1");
    // The text names e, which the table does not have yet, so the field is accepted but its method
    // is not valid.
    EXPECT_FALSE(c->get_Method()->get_IsValid());
    smart_ptr<I_FieldEx> e = Add("e");
    EXPECT_TRUE(c->get_Method()->RefersToField(e));

    Set(*a, 2);
    Set(*e, 40);
    const RecID rec = table->AddRecord();
    EXPECT_EQ(ValueOf(*c, rec), 42);
    EXPECT_EQ(ValueOf(*d, rec), 43);
    table->put_RecID(rec, nullptr);
    // Only e changes: c becomes 2 + 50 = 52 and d 53, so the update has to reach d through c,
    // although d's text does not name e.
    Set(*e, 50);
    table->UpdateRecord(rec);
    EXPECT_EQ(ValueOf(*d, rec), 53);

    // d reads c and c reads e, so the fields can go only in the order d, c, e; a alone is left.
    EXPECT_EQ(CodeOf([&] { table->DropField(e); }), err::kFieldUsedByMethod);
    EXPECT_EQ(CodeOf([&] { table->DropField(c); }), err::kFieldUsedByMethod);
    table->DropField(d);
    table->DropField(c);
    table->DropField(e);
    EXPECT_EQ(table->get_FieldCount(), 1);
}

// The formula's tree holds the field objects it reads; a field whose type changes is a new
// object, which the formula binds to, or, when it cannot compile now, waits for.
TEST_F(TableFormulas, AFormulaFollowsAFieldItReadsThroughAChangeOfType) {
    smart_ptr<I_FieldEx> a = Add("a");
    smart_ptr<I_FieldEx> b = Add("b");
    smart_ptr<I_FieldEx> sum = AddFormula("sum", "a + b");
    Set(*a, 1);
    Set(*b, 2);
    const RecID rec = table->AddRecord();

    smart_ptr<I_Field> wide = table->ChangeFieldType(b, kTypeLLong, 0, nullptr);
    b = nullptr;
    EXPECT_TRUE(sum->get_Method()->RefersToField(wide));
    EXPECT_EQ(ValueOf(*sum, rec), 3);

    InstallFormulaCompiler(nullptr);
    smart_ptr<I_Field> wider = table->ChangeFieldType(wide, kTypeDouble, 0, nullptr);
    wide = nullptr;
    // With no compiler installed the formula cannot bind to the new double field, and its result
    // reads as null, which ValueOf turns into -1.
    EXPECT_EQ(ValueOf(*sum, rec), -1);
    InstallFormulaCompiler(&compiler);
    // No call on the table separates the reinstall from this read, and it already gives 1 + 2 = 3
    // again.
    EXPECT_EQ(ValueOf(*sum, rec), 3);
    EXPECT_TRUE(sum->get_Method()->RefersToField(wider));
}

TEST_F(TableFormulas, AUniqueFormulaRefusesARecordWithAResultAlreadyStored) {
    smart_ptr<I_FieldEx> a = Add("a");
    smart_ptr<I_FieldEx> b = Add("b");
    smart_ptr<I_FieldEx> sum = AddFormula("sum", "a + b", kFieldNullable | kFieldUnique);
    ASSERT_TRUE(sum->get_Unique());
    Set(*a, 1);
    Set(*b, 2);
    table->AddRecord();
    Set(*a, 2);
    Set(*b, 1);
    // Neither a nor b repeats the value it has in the first record, but 2 + 1 equals the stored 1
    // + 2, and uniqueness is judged on the result.
    EXPECT_EQ(CodeOf([&] { table->AddRecord(); }), err::kUniqueViolated);
    EXPECT_EQ(table->get_RecordCount(), 1u);
    // a still holds 2 after the refusal, so the new sum is 2 + 5 = 7.
    Set(*b, 5);
    const RecID second = table->AddRecord();
    EXPECT_EQ(Indexed(*sum, 7, 2), std::vector<RecID>{second});
}

// A formula added over stored records is refused when its type cannot hold a record's result,
// and the table keeps no trace of it; a type that holds every result takes the same formula.
TEST_F(TableFormulas, RefusesAFormulaWhoseTypeCannotHoldAStoredRecordsResult) {
    smart_ptr<I_FieldEx> a = table->AddFieldEx(String("a"), kTypeLLong, kFieldNullable, nullptr);
    a->get_ValueForChange(kKeepOldValue)->put_LLong(7);
    table->AddRecord();
    // 4294967301 needs more than 32 bits while the 7 of the first record does not, so it is this
    // record that makes the kTypeLong formula fail.
    a->get_ValueForChange(kKeepOldValue)->put_LLong((i64(1) << 32) + 5);
    const RecID wide = table->AddRecord();
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodSql(String("a")));

    EXPECT_EQ(CodeOf([&] { table->AddFieldEx(String("c"), kTypeLong, kFieldNullable, properties); }), err::kValueError);
    EXPECT_EQ(table->get_FieldCount(), 1);
    EXPECT_FALSE(table->get_Field(String("c")));

    // The same property container serves again, so the refused attempt must leave it usable.
    smart_ptr<I_FieldEx> c = table->AddFieldEx(String("c"), kTypeLLong, kFieldNullable, properties);
    EXPECT_EQ(ValueOf(*c, wide), (i64(1) << 32) + 5);
}

}  // namespace
}  // namespace kor::test
