/*
 * Covers how a column comes to be calculated and what it keeps when its surroundings change. A
 * formula can arrive as a ready tree, as text, from a schema record, or by mirroring a field of
 * another table, and the class of the field has the last word on its flags. Text is compiled by
 * the test's compiler double, which must be in place while formulas are used. A formula that names
 * a missing column stays unbound until `CompileTableMethods` runs over the table.
 */
#include <gtest/gtest.h>

#include "expressions/fields/typed_field_nodes.h"
#include "fields/calculated/formula_fields.h"
#include "fields/calculated/method_sql.h"
#include "fields/field_imp.h"
#include "fields/support/table_row.h"
#include "frame/expression_properties.h"
#include "kor/method.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

TEST(CalculatedField, TakesAReadyTreeBeforeAText) {
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong);
    WriteNumber(*a, 1, 7);

    // The text and the tree disagree on purpose. The text would give 7 + 1 = 8, while the tree
    // reads `a` alone and gives 7, so the result tells which one was used. The compile count of 0
    // confirms that the text was not even tried.
    smart_ptr<I_PropertyContainer> properties = FormulaProperties("a + 1");
    properties->Add(new Prop_MethodTree(smart_ptr<I_Unknown>(MakeTypedFieldNode(a, kAliasNone))));
    smart_ptr<I_FieldEx> c = CreateTableField(table, String("c"), kTypeLLong, kFieldNoFlags, properties);
    EXPECT_TRUE(c->get_IsMethod());
    EXPECT_EQ(ValueOf(*c, 1), 7);
    EXPECT_EQ(compiler.compiles, 0);
    EXPECT_TRUE(c->get_MethodText().isEmpty());
}

// A formula makes any class calculated that does not forbid it; the class's forbidden bits
// go last, Unique with a forbidden Indexed.
TEST(CalculatedField, TheClassMasksHoldOverAFormula) {
    struct Case {
        VALUE_TYPE type;
        u16 requested;
        u16 effective;
    };
    // Long keeps the formula, and Unique brings Indexed with it. BLOB, Picture and ObjectPtr
    // refuse `kFieldMethod` despite the formula and end with the flags of their class. RecID takes
    // the formula but forbids Indexed, so Unique goes as well.
    const Case cases[] = {
        {kTypeLong, kFieldUnique, kFieldMethod | kFieldUnique | kFieldIndexed},
        {kTypeBLOB, kFieldIndexed, kFieldNullable},
        {kTypePicture, kFieldNoFlags, kFieldNullable},
        {kTypeObjectPtr, kFieldNullable, kFieldNullable | kFieldIndexed},
        {kTypeRecID, kFieldUnique, kFieldMethod},
    };
    const smart_ptr<I_PropertyContainer> formula = FormulaProperties("a");
    for (const Case& c : cases) {
        const smart_ptr<I_FieldEx> field = CreateField(String("f"), c.type);
        EXPECT_EQ(dynamic_cast<Field_Imp&>(*field).MakeFlags(c.requested, formula), c.effective) << c.type;
    }
}

// New value objects and master for the new flags: still calculated, the default converted.
TEST(CalculatedField, KeepsComputingAndItsDefaultWhenItBecomesNullable) {
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong);
    WriteNumber(*a, 1, 4);
    smart_ptr<I_FieldEx> c = AddFormula(table, "c", "a + 1");
    // Cloning the field's value gives a default of the right type, which at this point is not
    // nullable; the checks below need that starting state.
    smart_ptr<I_Value> fallback = c->get_Value()->Clone(false);
    fallback->put_LLong(9);
    c->put_DefaultValue(fallback);
    ASSERT_FALSE(c->get_Value()->get_IsNullable());

    c->put_Nullable(true);
    EXPECT_TRUE(c->get_Value()->get_IsNullable());
    EXPECT_TRUE(c->get_IsMethod());
    EXPECT_EQ(ValueOf(*c, 1), 5);
    ASSERT_TRUE(c->get_DefaultValue());
    EXPECT_TRUE(c->get_DefaultValue()->get_IsNullable());
    // The default was converted to the new kind of value, not dropped: it still holds 9.
    EXPECT_EQ(c->get_DefaultValue()->get_LLong(), 9);
}

TEST(CalculatedField, AJoinColumnIndexAloneMakesNoFormula) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    // This property belongs to a column of a query result and can sit in the same container as a
    // formula. The container alone must not turn the field into a calculated one.
    properties->Add(new PropertyLong(String("JOIN_COLUMN_INDEX"), 2));
    smart_ptr<I_FieldEx> c = CreateTableField(table, String("c"), kTypeLong, kFieldNoFlags, properties);
    EXPECT_FALSE(c->get_IsMethod());
    EXPECT_FALSE(c->get_Method());
    EXPECT_EQ(c->get_JoinColumnIndex(), 2u);
}

TEST(CalculatedField, AnIdentityFieldReadsTheRecordsRecID) {
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(4);
    AddColumn(table, "RecID", kTypeRecID);
    // No formula is given. The AutoInc flag on a ULong column is enough to supply the text
    // "RecID", which is bound to the table's RecID column added above.
    smart_ptr<I_FieldEx> id = CreateTableField(table, String("id"), kTypeULong, kFieldAutoInc, nullptr);
    EXPECT_TRUE(id->get_IsMethod());
    EXPECT_EQ(std::u16string(id->get_MethodText().view()), u"RecID");
    EXPECT_EQ(ValueOf(*id, 4), 4);
}

// The schema keeps the text alone; a reader that has made every field compiles it again.
TEST(CalculatedField, ComesBackFromItsSchemaRecordAndBindsOnceEveryFieldIsThere) {
    ScopedFormulaCompiler compiler;
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong);
    // `b` does not exist yet, so the text is kept without a tree.
    smart_ptr<I_FieldEx> c = AddFormula(table, "c", "a + b");
    smart_ptr<I_FieldEx> b = AddColumn(table, "b", kTypeLong);
    for (RecID rec : {1u, 2u}) {
        WriteNumber(*a, rec, rec);
        WriteNumber(*b, rec, rec * 10);
    }
    auto& row = dynamic_cast<I_SchemaStorable&>(*c);
    row.put_Schema(schema);
    row.Save(false);
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    ReopenColumn(again, "a", kTypeLong);
    smart_ptr<I_FieldEx> loaded = CreateField(String("c"), kTypeLLong);
    auto& loadedRow = dynamic_cast<I_SchemaStorable&>(*loaded);
    // The fake schema files its entries under the address of the stored object. The loaded field
    // is a different object, so the entries are moved to it before `Load` looks for them.
    schema->MoveRow(&row, &loadedRow);
    smart_ptr<TableRow> owner = new TableRow(again, schema);
    loadedRow.put_Owner(owner.get());
    loadedRow.Load();
    // b keeps the ID it was stored under, behind the loaded field's.
    smart_ptr<I_FieldEx> laterB = CreateField(String("b"), kTypeLong);
    // The ID decides which files the column uses, so it is set before `InitNew`, and the storage
    // is opened, not created, to keep the stored values.
    laterB->put_ID(b->get_ID());
    laterB->InitNew(again, kTypeLong, kFieldNoFlags, nullptr);
    laterB->get_Storage()->Open();

    EXPECT_TRUE(loaded->get_IsMethod());
    EXPECT_EQ(std::u16string(loaded->get_MethodText().view()), u"a + b");
    EXPECT_FALSE(loaded->get_Method()->RefersToField(laterB));
    // `b` was missing when the field was loaded. Now that it is there, this pass binds the text,
    // and record 2 gives 2 + 20 = 22.
    CompileTableMethods(*again);
    EXPECT_TRUE(loaded->get_Method()->RefersToField(laterB));
    EXPECT_EQ(ValueOf(*loaded, 2), 22);
}

// A source table with its pseudo-fields and two stored records, and a second table that
// shows the source's columns, as a query's result does.
struct Mirrors {
    // The body runs after the members below are initialised in the order of their declaration, so
    // the compiler, both tables and the columns are ready when the values are written.
    Mirrors() {
        source->AddSlots(2);
        WriteNumber(*n, 1, 10);
        WriteNumber(*n, 2, 20);
    }
    ScopedFormulaCompiler compiler;
    smart_ptr<TestTable> source = TestTable::Make(5);
    smart_ptr<TestTable> result = TestTable::Make(-2);
    smart_ptr<I_FieldEx> recID = AddColumn(source, "RecID", kTypeRecID);
    smart_ptr<I_FieldEx> oid = AddColumn(source, "OID", kTypeOID);
    smart_ptr<I_FieldEx> n = AddColumn(source, "n", kTypeLong, kFieldNullable);
};

TEST(CalculatedField, AMirrorOfTheRecIDOrOIDComputesItForTheSourceRecord) {
    Mirrors t;
    // Mirrors of the pseudo-fields become ordinary numeric columns with a formula, because the
    // result's own record numbers say nothing about the source record.
    smart_ptr<I_FieldEx> rec = CreateFieldLike(t.recID, t.result);
    smart_ptr<I_FieldEx> object = CreateFieldLike(t.oid, t.result);
    EXPECT_EQ(rec->get_Type(), kTypeULong);
    EXPECT_EQ(object->get_Type(), kTypeLLong);
    EXPECT_TRUE(rec->get_IsMethod());
    EXPECT_EQ(ValueOf(*rec, 2), 2);
    // An OID has the table's ID in its upper 32 bits and the record in the lower: table 5, record
    // 2 gives 21474836482.
    EXPECT_EQ(ValueOf(*object, 2), (i64(5) << 32) + 2);
    EXPECT_EQ(std::u16string(rec->get_MethodText().view()), u"RecID");
    // The mark sits on the shared storage, so the source carries it too.
    EXPECT_TRUE(*t.recID->get_Storage()->get_Flags() & kFieldRecIDMirror);
    EXPECT_FALSE(*t.oid->get_Storage()->get_Flags() & kFieldRecIDMirror);
    EXPECT_EQ(t.result->get_FieldCount(), 2u);
}

TEST(CalculatedField, AMirrorOfAStoredFieldReadsTheSourceFilesAsTheyAreNow) {
    Mirrors t;
    // Set before the mirror is made, so that the mirror can take the index over.
    t.n->put_JoinColumnIndex(3);
    smart_ptr<I_FieldEx> mirror = CreateFieldLike(t.n, t.result);
    EXPECT_FALSE(mirror->get_IsMethod());
    EXPECT_TRUE(FieldsShareStorage(mirror.get(), t.n.get()));
    EXPECT_EQ(mirror->get_JoinColumnIndex(), 3u);
    EXPECT_EQ(ValueOf(*mirror, 2), 20);

    // Closing and opening the source replaces its file objects; the mirror follows.
    t.n->get_Storage()->Close();
    t.n->get_Storage()->Open();
    WriteNumber(*t.n, 1, 11);
    EXPECT_EQ(ValueOf(*mirror, 1), 11);
    // Renaming a mirror renames the column of the result only.
    mirror->put_Name(String("m"));
    EXPECT_EQ(std::u16string(t.n->get_Name().view()), u"n");
}

TEST(CalculatedField, AMirrorOfACalculatedFieldSharesItsFormula) {
    Mirrors t;
    smart_ptr<I_FieldEx> c = AddFormula(t.source, "c", "n + 1");
    smart_ptr<I_FieldEx> mirror = CreateFieldLike(c, t.result);
    EXPECT_TRUE(mirror->get_IsMethod());
    // The pointers are equal: the mirror uses the same method object and does not compile a copy
    // of its own.
    EXPECT_EQ(mirror->get_Method().get(), c->get_Method().get());
    EXPECT_EQ(ValueOf(*mirror, 2), 21);
}

}  // namespace
}  // namespace kor::test
