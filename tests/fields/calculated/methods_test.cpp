/*
 * Follows a formula through its life: compiled from text, evaluated per record, rebound when
 * columns appear, replaced, stored in the schema and searched. `Sums` gives most tests two input
 * columns with one NULL, and the compiler double counts its compilations so that needless ones
 * show up. A formula that cannot be compiled is treated as a valid object that yields NULL, while
 * replacing a working text with a bad one raises an error and changes nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "fields/calculated/formula_fields.h"
#include "fields/calculated/method_sql.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// a and b over three records: (1, 10), (2, NULL), (3, 30).
struct Sums {
    Sums() {
        table->AddSlots(3);
        const i64 as[] = {1, 2, 3};
        for (RecID rec = 1; rec <= 3; ++rec) {
            WriteNumber(*a, rec, as[rec - 1]);
            if (rec == 2)
                WriteNull(*b, rec);
            else
                WriteNumber(*b, rec, i64(rec) * 10);
        }
        // Writing the values marked both columns as changed. A formula counts as changed when a
        // field it reads is, so the marks are cleared to give the tests an unchanged start.
        a->put_IsChanged(false);
        b->put_IsChanged(false);
    }
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> table = TestTable::Make(6);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> b = AddColumn(table, "b", kTypeLong, kFieldNullable);
};

TEST(Method, WorksOutEachRecordFromTheFieldsItReads) {
    Sums t;
    smart_ptr<I_FieldEx> c = AddFormula(t.table, "c", "a + b");
    EXPECT_TRUE(c->get_IsMethod());
    EXPECT_TRUE(c->get_Method()->get_IsValid());
    EXPECT_EQ(ValueOf(*c, 1), 11);
    // `b` is NULL in record 2, and a sum with a NULL operand is NULL.
    EXPECT_EQ(ValueOf(*c, 2), std::nullopt);
    EXPECT_EQ(ValueOf(*c, 3), 33);
    EXPECT_EQ(c->get_Method()->get_Kind(), kMethodSql);
    EXPECT_EQ(std::u16string(c->get_MethodText().view()), u"a + b");

    EXPECT_TRUE(c->get_Method()->RefersToField(t.b));
    EXPECT_TRUE(c->get_Method()->get_Expression());
    EXPECT_FALSE(c->get_IsChanged());
    // Only `a` is touched, and nothing is written. The formula reports the change through the
    // field it reads.
    t.a->get_ValueForChange(kKeepOldValue)->put_LLong(5);
    EXPECT_TRUE(c->get_IsChanged());
}

TEST(Method, ReadsTheValuesBeforeTheChangeWhileTheyArePresent) {
    Sums t;
    smart_ptr<I_FieldEx> c = AddFormula(t.table, "c", "a");
    t.a->ReadRecord(1);
    // `kKeepOldValue` holds on to the 1 read from the record beside the new 99, which the second
    // calculation depends on.
    t.a->get_ValueForChange(kKeepOldValue)->put_LLong(99);
    smart_ptr<I_Value> value = c->get_Value()->Clone(false);
    // Record 0 stands for the values now in the fields and not for a stored record: the unsaved 99
    // is found here.
    c->get_Method()->CalculateValue(0, value);
    EXPECT_EQ(value->get_LLong(), 99);
    c->get_Method()->put_ValuesPresent(true);
    c->get_Method()->CalculateValue(0, value);
    // The switch stays on until it is put back, so it is cleared as soon as the old value has been
    // calculated.
    c->get_Method()->put_ValuesPresent(false);
    EXPECT_EQ(value->get_LLong(), 1);
}

TEST(Method, BindsALaterColumnOnceTheTableCompilesItsFormulas) {
    Sums t;
    smart_ptr<I_FieldEx> d = AddFormula(t.table, "d", "a + e");
    smart_ptr<I_FieldEx> e = AddColumn(t.table, "e", kTypeLong);
    WriteNumber(*e, 1, 100);
    // Not compiled yet: a formula without a tree reads no field.
    EXPECT_FALSE(d->get_Method()->RefersToField(e));
    CompileTableMethods(*t.table);
    EXPECT_TRUE(d->get_Method()->RefersToField(e));
    EXPECT_EQ(ValueOf(*d, 1), 101);
}

TEST(Method, AFormulaThatReachesItsOwnFieldCountsAsNotCompiled) {
    Sums t;
    // `self` reads itself, while `x` and `y` read each other, a loop that exists only once both
    // are there. `z` is free of loops and must go on working beside them.
    smart_ptr<I_FieldEx> self = AddFormula(t.table, "self", "a + self");
    smart_ptr<I_FieldEx> x = AddFormula(t.table, "x", "a + y");
    smart_ptr<I_FieldEx> y = AddFormula(t.table, "y", "b + x");
    smart_ptr<I_FieldEx> z = AddFormula(t.table, "z", "a + 1");
    CompileTableMethods(*t.table);
    for (const smart_ptr<I_FieldEx>& field : {self, x, y}) {
        SCOPED_TRACE(field->get_Name().toUTF8());
        EXPECT_FALSE(field->get_Method()->get_IsValid());
        EXPECT_EQ(ValueOf(*field, 1), std::nullopt);
        EXPECT_FALSE(field->get_Method()->RefersToField(t.a));
    }
    EXPECT_EQ(ValueOf(*z, 1), 2);

    // Turning z into a reader of x closes no loop: x still has none to close.
    z->put_MethodText(String("x + 1"));
    // `z` compiles, since `x` has no tree through which a loop could run back. Its value is NULL
    // all the same, because `x` yields NULL.
    EXPECT_TRUE(z->get_Method()->get_IsValid());
    EXPECT_EQ(ValueOf(*z, 1), std::nullopt);
}

TEST(Method, ATextThatDoesNotParseRaisesNothingAndYieldsNull) {
    Sums t;
    smart_ptr<I_FieldEx> c = AddFormula(t.table, "c", "a + !");
    smart_ptr<I_Method> method = c->get_Method();
    ASSERT_TRUE(method);
    const int before = t.compiler.compiles;
    // These two questions are answered from the tree that is already there, or from its absence,
    // and must not start a compilation.
    EXPECT_FALSE(method->get_IsChanged());
    EXPECT_FALSE(method->RefersToField(t.a));
    EXPECT_EQ(t.compiler.compiles, before);

    EXPECT_FALSE(method->get_IsValid());
    EXPECT_FALSE(method->get_Expression());
    EXPECT_EQ(ValueOf(*c, 1), std::nullopt);
    EXPECT_EQ(t.compiler.compiles, before + 2);  // each use tries the text again

    smart_ptr<FakeSchema> schema = new FakeSchema;
    dynamic_cast<I_SchemaStorable&>(*c).put_Schema(schema);
    // No working formula is at risk here, so the new text is stored in the schema without an error
    // even though it does not parse either.
    method->put_Text(String("b !"));
    EXPECT_EQ(
        std::u16string(schema->mTexts[{dynamic_cast<I_SchemaStorable*>(c.get()), field_property::kMethodText}].view()),
        u"b !");
    EXPECT_FALSE(method->get_IsValid());
}

TEST(Method, AFailedPutTextKeepsTheFormulaAndTheStoredText) {
    Sums t;
    smart_ptr<I_FieldEx> c = AddFormula(t.table, "c", "a + b");
    smart_ptr<FakeSchema> schema = new FakeSchema;
    dynamic_cast<I_SchemaStorable&>(*c).put_Schema(schema);
    // The new text is compiled before anything is replaced. When that fails, the text, the tree
    // and the schema all stay as they were, which the next four checks confirm.
    EXPECT_EQ(CodeOf([&] { c->put_MethodText(String("a + nothing")); }), 0x9050Cu);
    EXPECT_EQ(std::u16string(c->get_MethodText().view()), u"a + b");
    EXPECT_TRUE(c->get_Method()->get_IsValid());
    EXPECT_EQ(ValueOf(*c, 3), 33);
    EXPECT_EQ(schema->mWrites, 0);

    // Without the SQL layer a compiled formula goes on working, a new text is refused with
    // 0x0A000, and a method made then compiles once the layer is there.
    InstallFormulaCompiler(nullptr);
    EXPECT_EQ(CodeOf([&] { c->put_MethodText(String("b")); }), err::kFeatureNotSupported);
    EXPECT_EQ(std::u16string(c->get_MethodText().view()), u"a + b");
    EXPECT_EQ(ValueOf(*c, 1), 11);
    smart_ptr<I_Method> early = MakeMethodSQL(t.table, u"a");
    EXPECT_FALSE(early->get_IsValid());
    // `early` was made while no compiler was installed and is invalid for that reason only. Asking
    // again now compiles it, with no need to put its text a second time.
    InstallFormulaCompiler(&t.compiler);
    EXPECT_TRUE(early->get_IsValid());
}

TEST(Method, ANewTextGoesToTheSchemaByItsLengthAndRebuildsTheIndex) {
    Sums t;
    smart_ptr<I_FieldEx> c = AddFormula(t.table, "c", "a", kTypeLLong, kFieldIndexed | kFieldNullable);
    smart_ptr<I_Value> key = c->get_Value()->Clone(false);
    key->put_LLong(30);
    // The index now holds the values of `a`, which are 1, 2 and 3, so 30 finds nothing and the
    // answer is a null pointer.
    EXPECT_FALSE(c->FindValue(key, nullptr, false));

    c->put_MethodText(String("b"));
    // Under the new text the values are 10, NULL and 30. An index left over from `a` would still
    // miss record 3.
    smart_ptr<BitSet> found = c->FindValue(key, nullptr, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 1u);
    EXPECT_TRUE(found->Include(3));

    smart_ptr<FakeSchema> schema = new FakeSchema;
    auto* storable = dynamic_cast<I_SchemaStorable*>(c.get());
    storable->put_Schema(schema);
    // 504 characters is where a text moves from the short to the long store. Running 503 first
    // leaves a short entry behind, so the second pass also checks that the old entry is removed
    // and the text is not kept twice.
    for (size_t length : {503u, 504u}) {
        SCOPED_TRACE(length);
        // Four characters of "a + " and zeros for the rest give the exact length wanted, and since
        // the zeros add nothing, the formula still yields the value of `a`.
        const std::string text = "a + " + std::string(length - 4, '0');
        c->put_MethodText(String(text.c_str()));
        const bool inShort = schema->mTexts.count({storable, field_property::kMethodText}) != 0;
        const bool inLong = schema->mLongTexts.count({storable, field_property::kMethodText}) != 0;
        EXPECT_EQ(inShort, length < 504);
        EXPECT_EQ(inLong, length >= 504);
        EXPECT_EQ(ValueOf(*c, 1), 1);
    }
}

// A Long formula over 64-bit numbers, one of which a Long cannot hold (its low 32 bits are 5).
TEST(Method, RefusesAResultItsTypeCannotHoldWhereItIsReadAndSearched) {
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> table = TestTable::Make(4);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLLong, kFieldNullable);
    table->AddSlots(3);
    // The second value is 4294967301. Cut to 32 bits it would be 5 and match the key searched for
    // below. The third is the lowest number that a Long can hold and must still pass.
    const i64 as[] = {5, (i64(1) << 32) + 5, -2147483648};
    for (RecID rec = 1; rec <= 3; ++rec) WriteNumber(*a, rec, as[rec - 1]);
    a->put_IsChanged(false);
    smart_ptr<I_FieldEx> c = AddFormula(table, "c", "a", kTypeLong, kFieldNullable);

    EXPECT_EQ(ValueOf(*c, 1), 5);
    EXPECT_EQ(ValueOf(*c, 3), -2147483648);
    EXPECT_EQ(CodeOf([&] { ValueOf(*c, 2); }), err::kValueError);
    smart_ptr<I_Value> key = c->get_Value()->Clone(false);
    key->put_LLong(5);
    // The search has to work out record 2 as well and raises its error; it neither skips the
    // record nor returns a partial set. The negated search behaves the same.
    EXPECT_EQ(CodeOf([&] { c->FindValue(key, nullptr, true); }), err::kValueError);
    EXPECT_EQ(CodeOf([&] { c->FindNotValue(key, nullptr, true); }), err::kValueError);

    // Within the records that it can hold, the search answers.
    smart_ptr<BitSet> some = table->MakeEmptySelection();
    some->Append(1);
    some->Append(3);
    const smart_ptr<BitSet> found = c->FindValue(key, some, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 1u);
    EXPECT_TRUE(found->Include(1));
}

TEST(Method, IsMadeOnlyFromAnSqlMethodProperty) {
    Sums t;
    // A property of another kind is no error; it simply gives a null method.
    EXPECT_FALSE(CreateMethod(t.table, smart_ptr<const I_Property>(new Prop_MaxLen(3))));
    smart_ptr<I_Method> method = CreateMethod(t.table, smart_ptr<const I_Property>(new Prop_MethodSql(String("a"))));
    ASSERT_TRUE(method);
    EXPECT_TRUE(method->get_IsValid());
    EXPECT_EQ(method->QueryInterface(I_Method::kIID), static_cast<void*>(method.get()));
    // A method made from a bad text is returned all the same.
    EXPECT_TRUE(CreateMethod(t.table, smart_ptr<const I_Property>(new Prop_MethodSql(String("nothing")))));
}

}  // namespace
}  // namespace kor::test
