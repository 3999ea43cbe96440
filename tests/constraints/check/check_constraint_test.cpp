/*
 * Check constraints are made here through CreateConstraint over a table of three Long fields, from
 * a condition given as a tree, as a text or as both. They are then judged in two ways: against the
 * current field values by CheckInsert and CheckUpdate, and against the stored records by
 * ActivateConstraint. Refusal and CodeOf turn an exception into a string or a number, so one
 * expectation covers both outcome and cause. Tests that need a text turned into a tree first
 * create a compiler double, which has to live while the constraint is made. The last test saves
 * constraints into a fake schema and looks at which column took the text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "constraints/support/key_table.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kshared/props/property_container.h"
#include "support/doubles/condition_doubles.h"
#include "support/doubles/fake_schema.h"

namespace kor {
namespace {

using test::AtLeastOf;
using test::CodeOf;
using test::KeyTable;
using test::Long;
using test::NoConditionCompiler;
using test::NullLong;
using test::Number;
using test::Read;
using test::TestConditionCompiler;

// A missing text comes back as null and is read as empty, so callers can ask for texts that a
// given error does not carry.
std::string TextAt(const xException& e, int index) {
    const UChar* text = e.get_Text(index);
    return text ? String(text).toUTF8() : std::string();
}

// A table t(a, b, c) of Long fields.
class CheckConstraints : public ::testing::Test {
protected:
    // The condition as a tree and, unless empty, as its text; a temporary constraint needs no
    // text.
    smart_ptr<I_Constraint> Create(const smart_ptr<I_ENode>& condition, const char* text = "", bool temporary = true) {
        // Either property can be left out: a null condition adds no Prop_Check and an empty text
        // adds no Prop_CheckSql. The refusal tests depend on this to reach CreateConstraint with
        // one or both missing.
        const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        if (condition) properties->Add(make_counted<Prop_Check>(condition));
        if (*text != 0) properties->Add(make_counted<Prop_CheckSql>(String(text)));
        return CreateConstraint(table, String(), kConstraintCheck, kConstraintOfTable, temporary, properties);
    }
    // The failure's code, and its texts when it has any.
    static std::string Refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const xException& e) {
            char code[16];
            // The # flag puts 0x before the digits, as the expected strings have it. Eight hex
            // digits, the prefix and the terminator take 11 of the 16 characters.
            std::snprintf(code, sizeof code, "%#x", e.get_ErrorCode());
            // Both separators are written even when a text is empty. An error with one text
            // therefore ends in a space, as in "0x23507 Check ", and one whose first text is empty
            // has two spaces after the code.
            return std::string(code) + " " + TextAt(e, 1) + " " + TextAt(e, 2);
        }
        return "passes";
    }

    // The table has to stay above its fields, because members are initialised in the order of
    // declaration and the fields are made by calls on it. The references own nothing, so they are
    // good only while the table keeps its fields.
    smart_ptr<KeyTable> table = make_counted<KeyTable>("t");
    test::KeyField& a = table->AddKeyField("a");
    test::KeyField& b = table->AddKeyField("b");
    test::KeyField& c = table->AddKeyField("c");
};

TEST_F(CheckConstraints, TakeTheFieldsTheConditionReadsInTheTablesOrder) {
    const smart_ptr<I_Constraint> one = Create(AtLeastOf(Read(b), Number(0)));
    EXPECT_EQ(one->get_Kind(), kConstraintCheck);
    EXPECT_EQ(one->get_Name(), String("CK_t_b"));
    // ASSERT stops the test when the count is wrong, before get_Field, which counts from 1, is
    // asked for a field that is not there.
    ASSERT_EQ(one->get_FieldCount(), 1);
    EXPECT_EQ(one->get_Field(1).get(), static_cast<I_Field*>(&b));
    EXPECT_FALSE(one->RefersToField(smart_ptr<I_Field>(&a)));

    // The condition reads c before a, yet the name and the field list have a first: the order
    // comes from the table and not from the tree.
    const smart_ptr<I_Constraint> two = Create(AtLeastOf(Read(c), Read(a)));
    EXPECT_EQ(two->get_Name(), String("CK_t_a_c"));
    ASSERT_EQ(two->get_FieldCount(), 2);
    EXPECT_EQ(two->get_Field(1).get(), static_cast<I_Field*>(&a));
    EXPECT_EQ(two->get_Field(2).get(), static_cast<I_Field*>(&c));
    EXPECT_FALSE(two->RefersToField(smart_ptr<I_Field>(&b)));

    // With no field read, the field count is 0, but the constraint still answers yes for a, b and
    // c when asked whether it refers to them. Code that drops a field can therefore not rely on
    // the field list alone.
    const smart_ptr<I_Constraint> none = Create(AtLeastOf(Number(2), Number(1)));
    EXPECT_EQ(none->get_FieldCount(), 0);
    EXPECT_EQ(none->get_Name(), String("CK_t_a_b_c")) << "named after every field of the table";
    for (test::KeyField* field : {&a, &b, &c})
        EXPECT_TRUE(none->RefersToField(smart_ptr<I_Field>(field))) << "dropping any field drops it";

    // Creating a constraint already adds it to the table; none of the three has been activated.
    EXPECT_EQ(table->get_ConstraintCount(), 3);
}

TEST_F(CheckConstraints, JudgeTheValuesBeingWrittenAndRefuseFalseAndUnknown) {
    const smart_ptr<test::FieldLeaf> leaf = Read(a);
    const smart_ptr<I_Constraint> check = Create(AtLeastOf(leaf, Number(5)));
    table->Put(a, 1, Long(0));  // a stored value that fails: never read by a write's check
    struct Case {
        smart_ptr<I_Value> written;
        const char* expected;
    };
    // The condition is a >= 5. The value 5 sits on the limit and passes, 4 makes the condition
    // false, and NULL makes it unknown, which a write refuses just as it refuses false.
    const Case cases[] = {
        {Long(5), "passes"},
        {Long(1000), "passes"},
        {Long(4), "0x23504 t CK_t_a"},
        {NullLong(), "0x23504 t CK_t_a"},
    };
    for (const Case& c : cases) {
        a.SetCurrent(c.written);
        EXPECT_EQ(Refusal([&] { check->CheckInsert(); }), c.expected);
        // Record 1 holds 0 in storage, which would fail. That the update passes for 5 and 1000
        // shows that the current value is judged, even though the call names a stored record.
        EXPECT_EQ(Refusal([&] { check->CheckUpdate(1); }), c.expected);
    }
    EXPECT_EQ(leaf->storedReads, 0);
    // The last case left NULL as the current value, for which an insert is refused. These two
    // calls have to return without throwing all the same, since an exception here would fail the
    // test.
    check->CheckUpdateOfSet(table->SelectAllRecords());
    check->CheckDeletion(1);

    // The result is 4294967296, whose lower 32 bits are all zero, so cutting it to 32 bits would
    // turn true into false. The cast comes before the shift because shifting a 32-bit 1 by 32
    // places is undefined.
    const smart_ptr<I_Constraint> wide = Create(Number(i64(1) << 32));
    EXPECT_EQ(Refusal([&] { wide->CheckInsert(); }), "passes") << "the whole result counts, not its low word";
}

TEST_F(CheckConstraints, InForceRefuseATableWithAFailingRecordAndVisitNoFurther) {
    // Record 2 alone breaks b >= 0. Records 3 and 4 are there to show that the scan ends at the
    // first failure: two stored reads, not four.
    for (RecID rec = 1; rec <= 4; ++rec) table->Put(b, rec, Long(rec == 2 ? -1 : 7));
    const smart_ptr<test::FieldLeaf> leaf = Read(b);
    const smart_ptr<I_Constraint> check = Create(AtLeastOf(leaf, Number(0)));
    EXPECT_EQ(Refusal([&] { table->ActivateConstraint(check); }), "0x23504 t CK_t_b");
    EXPECT_EQ(leaf->storedReads, 2) << "records 1 and 2 only";
    EXPECT_EQ(table->get_ConstraintCount(), 0) << "the table takes it back";

    table->Put(b, 2, NullLong());
    // The refused constraint is no longer in the table, so the next attempt starts from a new one.
    const smart_ptr<I_Constraint> again = Create(AtLeastOf(Read(b), Number(0)));
    EXPECT_EQ(CodeOf([&] { table->ActivateConstraint(again); }), err::kCheckViolated) << "NULL is not true";

    // Zero is the limit of b >= 0 and makes all four records pass, so this time the constraint
    // stays in the table.
    table->Put(b, 2, Long(0));
    const smart_ptr<I_Constraint> holds = Create(AtLeastOf(Read(b), Number(0)));
    EXPECT_EQ(CodeOf([&] { table->ActivateConstraint(holds); }), 0u);
    EXPECT_EQ(table->get_ConstraintCount(), 1);
}

TEST_F(CheckConstraints, InForceOnAnEmptyTableOrWithoutFieldsJudgeAtMostOnce) {
    const smart_ptr<test::FieldLeaf> leaf = Read(a);
    const smart_ptr<I_Constraint> onEmpty = Create(AtLeastOf(leaf, Number(0)));
    EXPECT_EQ(CodeOf([&] { table->ActivateConstraint(onEmpty); }), 0u);
    // An empty table has no record to judge, so activation succeeds without a single stored read.
    EXPECT_EQ(leaf->storedReads, 0);

    table->Put(a, 1, Long(1));
    // 1 >= 2 is false whatever the records hold. Its refusal has an empty first text, hence the
    // two spaces after the code, while the second text still names the constraint.
    const smart_ptr<I_Constraint> never = Create(AtLeastOf(Number(1), Number(2)));
    EXPECT_EQ(Refusal([&] { table->ActivateConstraint(never); }), "0x23504  CK_t_a_b_c")
        << "a condition without fields names no table";
    const smart_ptr<I_Constraint> always = Create(AtLeastOf(Number(2), Number(1)));
    EXPECT_EQ(CodeOf([&] { table->ActivateConstraint(always); }), 0u);
}

TEST_F(CheckConstraints, RefuseConditionsThatCannotGuard) {
    // The property holds a field where an expression node is wanted. The error names the property
    // and the interface that was asked for.
    const smart_ptr<PropertyContainer> wrongKind = make_counted<PropertyContainer>();
    wrongKind->Add(make_counted<Prop_Check>(smart_ptr<I_Unknown>(table->get_Field(1).get())));
    EXPECT_EQ(
        Refusal([&] { CreateConstraint(table, String(), kConstraintCheck, kConstraintOfTable, true, wrongKind); }),
        "0x2350d Check I_ENode_Ptr");
    EXPECT_EQ(Refusal([&] { Create(nullptr); }), "0x23507 Check ");
    // The same tree without a text is accepted for a temporary constraint; the last argument makes
    // this one permanent, and then CheckSql is missed.
    EXPECT_EQ(Refusal([&] { Create(AtLeastOf(Read(a), Number(0)), "", false); }), "0x23507 CheckSql ")
        << "a stored table needs the text to get the condition back";
    {
        // The inner blocks end the life of one compiler double before the next is made.
        NoConditionCompiler none;
        EXPECT_EQ(CodeOf([&] { Create(nullptr, "a >= 0", false); }), err::kFeatureNotSupported)
            << "no compiler for the text";
    }
    {
        TestConditionCompiler compiler;
        // No tree is entered under this text, so compiling it yields no expression node, and the
        // refusal names CheckSql rather than Check.
        EXPECT_EQ(Refusal([&] { Create(nullptr, "a >=", false); }), "0x2350d CheckSql I_ENode_Ptr");
    }
    // None of the refused constraints may stay behind in the table.
    EXPECT_EQ(table->get_ConstraintCount(), 0);
}

TEST_F(CheckConstraints, CompileAStoredTextAgainstTheirTable) {
    TestConditionCompiler compiler;
    // The double finds a tree by the exact text, so this key and the text passed to Create have to
    // match character for character.
    compiler.texts["c >= 3"] = [&] { return AtLeastOf(Read(c), Number(3)); };
    const smart_ptr<I_Constraint> check = Create(nullptr, "c >= 3", false);
    EXPECT_EQ(compiler.compiledFor, static_cast<I_Table*>(table.get()));
    ASSERT_EQ(check->get_FieldCount(), 1);
    EXPECT_EQ(check->get_Field(1).get(), static_cast<I_Field*>(&c));
    EXPECT_EQ(CheckConditionText(*check), String("c >= 3"));
    // 2 >= 3 is false, so the refusal proves that the compiled tree is the one being judged.
    c.SetCurrent(Long(2));
    EXPECT_EQ(CodeOf([&] { check->CheckInsert(); }), err::kCheckViolated);
}

TEST_F(CheckConstraints, BindAGivenTreeToTheTableBeforeCollectingItsFields) {
    TestConditionCompiler compiler;
    // The tree handed over reads no field, while the bound one reads b and c. A field count of 2
    // can thus come only from the tree after binding; collecting the fields earlier would give 0.
    compiler.bound = [&] { return AtLeastOf(Read(b), Read(c)); };
    const smart_ptr<I_Constraint> check = Create(AtLeastOf(Number(1), Number(0)), "b >= c", false);
    EXPECT_EQ(compiler.boundFor, static_cast<I_Table*>(table.get()));
    EXPECT_EQ(check->get_FieldCount(), 2) << "the fields of the bound tree";
    EXPECT_EQ(CheckConditionText(*check), String("b >= c"));
}

TEST_F(CheckConstraints, StoreTheirTextAsTheirExpressionLongTextsApart) {
    const smart_ptr<test::FakeSchema> schema = make_counted<test::FakeSchema>();
    auto save = [&](I_Constraint& check) {
        // The fake schema files texts under the row's pointer and a column kind, so the row is
        // returned for use as the key in later lookups. The schema is set before Save, which
        // writes into it.
        const smart_ptr<I_SchemaStorable> row = query_interface<I_SchemaStorable>(&check);
        row->put_Schema(schema);
        row->Save(false);
        return row;
    };
    auto in = [&](auto& column, const smart_ptr<I_SchemaStorable>& row, SchemaKind kind) {
        const auto it = column.find(std::make_pair(row.get(), kind));
        return it == column.end() ? std::string("<none>") : it->second.toUTF8();
    };
    const smart_ptr<I_Constraint> shortOne = Create(AtLeastOf(Read(b), Number(0)), "b >= 0", false);
    const smart_ptr<I_SchemaStorable> shortRow = save(*shortOne);
    EXPECT_EQ(in(schema->mTexts, shortRow, schema_kind::kConstraintExpression), "b >= 0");
    EXPECT_EQ(in(schema->mTexts, shortRow, schema_kind::kConstraintKind), "2");
    EXPECT_EQ(in(schema->mTexts, shortRow, schema_kind::kConstraintFieldID), "2");
    EXPECT_EQ(in(schema->mLongTexts, shortRow, schema_kind::kConstraintExpression), "<none>");

    // The two lengths sit on either side of the limit: 503 characters still go into the ordinary
    // column and 504 go into the long one.
    for (const size_t length : {503u, 504u}) {
        // The condition itself has 6 characters, so 497 or 498 spaces are added. The stored text
        // is compared in full, which also shows that trailing spaces are kept.
        const std::string text = "b >= 0" + std::string(length - 6, ' ');
        const smart_ptr<I_Constraint> check = Create(AtLeastOf(Read(b), Number(0)), text.c_str(), false);
        const smart_ptr<I_SchemaStorable> row = save(*check);
        const bool isLong = length >= 504;
        // The text has to be in one column and absent from the other, so a reader does not find
        // two versions of it.
        EXPECT_EQ(in(isLong ? schema->mLongTexts : schema->mTexts, row, schema_kind::kConstraintExpression), text);
        EXPECT_EQ(in(isLong ? schema->mTexts : schema->mLongTexts, row, schema_kind::kConstraintExpression), "<none>");
    }
}

}  // namespace
}  // namespace kor
