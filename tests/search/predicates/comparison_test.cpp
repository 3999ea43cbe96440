/*
 * Checks how MakeComparison turns two operands and an operator code into a predicate node, and
 * what that node answers. The form, seen in the node's name, is picked from the data kinds of the
 * operands; TruthOf then evaluates it for a record in three-valued logic, and OutcomeOf gives
 * nullopt where the evaluation is refused. Prepare may pick again once the operands are prepared:
 * it returns a replacement to use from then on, or null when the node itself stays. The last tests
 * cover the ranges and the value that a comparison offers to the planner. Test leaves can be
 * changed between evaluations and count their reads, which shows when an operand was left alone.
 */
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "expressions/date_constants.h"
#include "expressions/environment/environment.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "fields/support/columns.h"
#include "fields/text/text_support.h"
#include "frame/error_codes.h"
#include "kshared/values/date_time.h"
#include "search/predicates/comparisons.h"
#include "search/support/predicate_operands.h"
#include "support/code_of.h"
#include "text/locale_icu.h"

namespace kor::test {
namespace {

constexpr Truth kT = Truth::kTrue;
constexpr Truth kF = Truth::kFalse;
constexpr Truth kU = Truth::kUnknown;

// The name joins the operator and the operand form, as in "Less_Int", which lets a test see which
// class was chosen.
const char* NameOf(const smart_ptr<ENode_Pred>& node) { return static_cast<ENode_Func&>(*node).get_Name(); }

// The data kind matters even though the value is NULL, because it decides which form
// MakeComparison builds. The concrete leaf type is returned so that a test can switch null off
// later.
smart_ptr<TestLeaf> NullLeaf(ENodeDataType kind = kDataInteger) {
    smart_ptr<TestLeaf> leaf = Leaf();
    leaf->put_DataType(kind);
    leaf->null = true;
    return leaf;
}

// The tests own the collator in a unique_ptr declared ahead of the leaves that use it, so it
// outlives them.
smart_ptr<TestLeaf> TextLeaf(std::u16string text, I_Collator* collator = nullptr) {
    smart_ptr<TestLeaf> leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = std::move(text);
    leaf->collator = collator;
    return leaf;
}

// A node whose data kind is integer until it is prepared and double afterwards, as an
// expression over a column that is bound when its statement is checked.
class LateDouble final : public ENode {
public:
    explicit LateDouble(double value) : ENode(kNodeFunction), mValue(value) { mDataType = kDataInteger; }
    // The kind changes in place and null is returned, meaning that this node stays. A parent
    // therefore learns of the new kind only by asking its operand again after preparing it.
    smart_ptr<I_ENode> Prepare(Environment*) override {
        mDataType = kDataDouble;
        return nullptr;
    }
    // Cuts the fraction off, so 1.5 reads as 1 here and as 1.5 through get_Double. An integer
    // comparison with 1 then gives a different answer from a double one.
    i64 get_LLong(RecID) override { return static_cast<i64>(mValue); }
    double get_Double(RecID) override { return mValue; }

private:
    double mValue;
};

// A number against a text is compared as double, whichever side the text is on. Dates and
// date-times use the integer form, even against a text or a double. A BLOB or the NULL literal has
// no typed form and gets CmpOp_Desc.
TEST(MakeComparison, PicksTheFormThatTheOperandsKindsCallFor) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    smart_ptr<I_ENode> integer = MakeTypedFieldNode(AddColumn(table, "i", kTypeLong), kAliasNone);
    smart_ptr<I_ENode> string = MakeTypedFieldNode(AddColumn(table, "s", kTypeString), kAliasNone);
    smart_ptr<I_ENode> text = MakeTypedFieldNode(AddColumn(table, "t", kTypeText), kAliasNone);
    smart_ptr<I_ENode> blob = MakeTypedFieldNode(AddColumn(table, "b", kTypeBLOB), kAliasNone);
    const struct {
        smart_ptr<I_ENode> left, right;
        const char* name;
    } cases[] = {
        {integer, Int(2), "Less_Int"},
        {integer, Dbl(1.5), "Less_Double"},
        {integer, Str("1"), "Less_Double"},
        {Str("1"), integer, "Less_Double"},
        {string, Str("a"), "Less_Str"},
        {text, Str("a"), "Less_Text"},
        {Str("a"), text, "Less_Text"},
        {DateLiteral("2020-01-02"), Dbl(1.5), "Less_Int"},
        {Str("2020-01-02"), DateLiteral("2020-01-02"), "Less_Int"},
        {DateTimeLiteral("2020-01-02 10:00"), DateLiteral("2020-01-02"), "Less_Int"},
        {blob, Int(1), "CmpOp_Desc"},
        {integer, Null(), "CmpOp_Desc"},
    };
    for (const auto& c : cases) {
        const smart_ptr<ENode_Pred> node = MakeComparison(c.left, c.right, kPredLess);
        EXPECT_STREQ(NameOf(node), c.name);
        EXPECT_EQ(node->get_PredKind(), kPredLess) << c.name;
        EXPECT_EQ(node->get_ChildCount(), 2u);
        // Children count from 1, and the left operand stays the first child even when it is the
        // constant, as in "1" < i.
        EXPECT_EQ(node->get_Child(1), c.left);
    }
}

// Codes outside the six comparisons still give a node. The three star codes keep both operands; 0
// and kPredAnd give a bare predicate without children.
TEST(MakeComparison, GivesMarkersAndBarePredicatesForOtherCodes) {
    const struct {
        i32 code;
        // Two of the markers share the name "*=", so only get_PredKind tells them apart.
        const char* name;
        u32 children;
    } cases[] = {
        {kPredStarEqual, "*=", 2}, {kPredEqualStar, "*=", 2},  {kPredStarEqualStar, "*=*", 2},
        {0, "PREDICATE", 0},       {kPredAnd, "PREDICATE", 0},
    };
    for (const auto& c : cases) {
        const smart_ptr<ENode_Pred> node = MakeComparison(Int(1), Int(1), c.code);
        EXPECT_STREQ(NameOf(node), c.name);
        EXPECT_EQ(node->get_ChildCount(), c.children);
        EXPECT_EQ(node->get_PredKind(), c.children == 0 ? kPredOther : EPredKind(c.code));
        // Both operands are 1, so a node that really compared them could answer TRUE. A marker
        // answers FALSE and a bare predicate UNKNOWN.
        EXPECT_EQ(TruthOf(*node), c.children == 0 ? kU : kF) << c.code;
    }
}

TEST(Comparisons, AnswerEachOperatorInThreeValuedLogic) {
    const struct {
        i32 code;
        Truth less, equal, greater;  // the left side 1, 2, 3 against 2
    } cases[] = {
        {kPredLess, kT, kF, kF},         {kPredLessEqual, kT, kT, kF}, {kPredNotEqual, kT, kF, kT},
        {kPredGreaterEqual, kF, kT, kT}, {kPredGreater, kF, kF, kT},   {kPredEqual, kF, kT, kF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        for (const auto form : {kDataInteger, kDataDouble, kDataString}) {
            const auto side = [form](i64 n) -> smart_ptr<I_ENode> {
                if (form == kDataInteger) return Int(n);
                // The doubles are 0.25, 0.5 and 0.75, which all become 0 as integers, so a form
                // that read them as integers would call them equal. The texts below are single
                // digits, whose order as text is that of the numbers.
                if (form == kDataDouble) return Dbl(double(n) / 4);
                return Str(std::to_string(n).c_str());
            };
            EXPECT_EQ(TruthOf(*MakeComparison(side(1), side(2), c.code)), c.less) << form;
            EXPECT_EQ(TruthOf(*MakeComparison(side(2), side(2), c.code)), c.equal) << form;
            EXPECT_EQ(TruthOf(*MakeComparison(side(3), side(2), c.code)), c.greater) << form;

            // A NULL on either side is UNKNOWN, and the right side is not read after a NULL left.
            smart_ptr<TestLeaf> right = NullLeaf(ENodeDataType(form));
            // The right side has a value again, so an UNKNOWN can come from the left side alone,
            // and its read counter shows whether it was touched.
            right->null = false;
            smart_ptr<ENode_Pred> node = MakeComparison(NullLeaf(ENodeDataType(form)), right, c.code);
            EXPECT_EQ(TruthOf(*node), kU);
            EXPECT_EQ(right->evaluations, 0);
            // With a value on the left, the right side has to be read to find its NULL.
            node = MakeComparison(side(2), NullLeaf(ENodeDataType(form)), c.code);
            EXPECT_EQ(TruthOf(*node), kU);
        }
    }
}

// One node is evaluated for record after record, so a NULL seen once must not stick. The same node
// is asked twice here, and only the leaf changes in between.
TEST(Comparisons, ClearTheNullFlagOfAnEarlierRecord) {
    smart_ptr<TestLeaf> left = NullLeaf();
    const smart_ptr<ENode_Pred> node = MakeComparison(left, Int(0), kPredGreaterEqual);
    EXPECT_EQ(TruthOf(*node), kU);
    left->null = false;
    EXPECT_EQ(TruthOf(*node), kT);
}

// 4294967296 is 2^32, whose low 32 bits are all 0, so a comparison cut to 32 bits would find it
// equal to 0. With a NaN, <> is TRUE and the other operators tried are FALSE; >= can therefore not
// be computed as the negation of <. The text "2.5" is above 2 only if its fraction is kept.
TEST(Comparisons, CompareIntegersAndDoublesByTheirValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        smart_ptr<I_ENode> left, right;
        i32 code;
        Truth expected;
    } cases[] = {
        {Int(4294967296), Int(0), kPredEqual, kF}, {Int(-1), Int(0), kPredLess, kT},
        {Int(1), Dbl(1.5), kPredEqual, kF},        {Int(1), Dbl(1.5), kPredLess, kT},
        {Dbl(nan), Dbl(1.0), kPredNotEqual, kT},   {Dbl(nan), Dbl(nan), kPredEqual, kF},
        {Dbl(nan), Dbl(1.0), kPredLess, kF},       {Dbl(nan), Dbl(1.0), kPredGreaterEqual, kF},
        {Str("2.5"), Int(2), kPredGreater, kT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruthOf(*MakeComparison(c.left, c.right, c.code)), c.expected)
            << NameOf(MakeComparison(c.left, c.right, c.code)) << " " << c.code;
}

TEST(Comparisons, PlaceUnsignedColumnValuesAboveEverySignedValue) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "u", kTypeULLong, kFieldNullable);
    // WriteNumber takes a signed number, so 2^63 + 5 is passed as the negative number with the
    // same 64 bits.
    WriteNumber(*field, 1, i64(0x8000000000000005ull));
    WriteNumber(*field, 2, 7);
    const smart_ptr<I_ENode> u = MakeTypedFieldNode(field, kAliasNone);
    const i64 largest = std::numeric_limits<i64>::max();
    const struct {
        i32 code;
        // The constants are signed. The one with the same bits as record 1 is a negative number,
        // so it is not equal to the column's value. The double 9.2e18 lies just below 2^63, about
        // 9.223e18, so record 1 is above it and 7 is not.
        smart_ptr<I_ENode> right;
        Truth big, small;  // records 1 (2^63 + 5) and 2 (7)
    } cases[] = {
        {kPredGreater, Int(largest), kT, kF}, {kPredGreater, Int(-1), kT, kT},
        {kPredLess, Int(0), kF, kF},          {kPredEqual, Int(i64(0x8000000000000005ull)), kF, kF},
        {kPredEqual, Int(7), kF, kT},         {kPredGreater, Dbl(9.2e18), kT, kF},
    };
    for (const auto& c : cases) {
        const smart_ptr<ENode_Pred> node = MakeComparison(u, c.right, c.code);
        EXPECT_EQ(TruthOf(*node, 1), c.big) << c.code << " " << c.right->get_Double(0);
        EXPECT_EQ(TruthOf(*node, 2), c.small) << c.code << " " << c.right->get_Double(0);
    }
    // Two unsigned values order by their 64 bits, and a signed side on the left is the same.
    EXPECT_EQ(TruthOf(*MakeComparison(u, u, kPredEqual), 1), kT);
    // Read as unsigned, -1 would be 2^64 - 1 and lie above the column's value; as a signed number
    // it is below.
    EXPECT_EQ(TruthOf(*MakeComparison(Int(-1), u, kPredLess), 1), kT);
}

// The date is widened to a date-time, and the time of day is not dropped from the other side.
// Otherwise 10:00 on 2020-01-02 would equal that date instead of being greater.
TEST(Comparisons, TakeADateAgainstADateTimeAsItsMidnight) {
    const struct {
        smart_ptr<I_ENode> left, right;
        i32 code;
        Truth expected;
    } cases[] = {
        {DateLiteral("2020-01-02"), DateTimeLiteral("2020-01-02 00:00:00"), kPredEqual, kT},
        {DateLiteral("2020-01-02"), DateTimeLiteral("2020-01-02 00:00:01"), kPredLess, kT},
        {DateTimeLiteral("2020-01-01 23:59:59"), DateLiteral("2020-01-02"), kPredLess, kT},
        {DateTimeLiteral("2020-01-02 10:00:00"), DateLiteral("2020-01-02"), kPredGreater, kT},
        {DateLiteral("2019-12-31"), DateTimeLiteral("2020-01-01 00:00:00"), kPredGreaterEqual, kF},
    };
    for (const auto& c : cases) EXPECT_EQ(TruthOf(*MakeComparison(c.left, c.right, c.code)), c.expected) << c.code;
}

// The text is converted to the kind of its partner and not the partner to text. That shows in
// "9:15" < 10:30, which is TRUE as times but would be FALSE as texts, since '9' comes after '1'.
// Blanks around the date and slashes in it are accepted.
TEST(Comparisons, ReadATextAsTheDateKindOfTheOtherSide) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "d", kTypeDate, kFieldNullable);
    WriteNumber(*field, 1, DateEncoded(2020, 3, 4));
    const smart_ptr<I_ENode> d = MakeTypedFieldNode(field, kAliasNone);
    const struct {
        smart_ptr<I_ENode> left, right;
        i32 code;
        Truth expected;
    } cases[] = {
        {d, Str("2020-03-04"), kPredEqual, kT},
        {d, Str(" 2020/03/05 "), kPredLess, kT},
        {Str("2020-03-03"), d, kPredLess, kT},
        {DateTimeLiteral("2020-03-04 12:00"), Str("2020-03-04 11:59:59"), kPredGreater, kT},
        {DateTimeLiteral("2020-03-04 00:00"), Str("2020-03-04"), kPredEqual, kT},
        {TimeLiteral("10:30:00"), Str("10:30"), kPredEqual, kT},
        {Str("9:15"), TimeLiteral("10:30:00"), kPredLess, kT},
    };
    // Record 1 is the one that holds the column's date; the cases made of literals don't depend on
    // the record.
    for (const auto& c : cases)
        EXPECT_EQ(TruthOf(*MakeComparison(c.left, c.right, c.code), 1), c.expected) << TextOf(*c.right);
    // A text that holds no date is refused, never UNKNOWN, which would make <> as false as =; a
    // number is no date either (the text read as a number would be 2020).
    for (const char* text : {"2020", "not a date"})
        for (const i32 code : {kPredEqual, kPredNotEqual, kPredGreater})
            EXPECT_EQ(OutcomeOf(*MakeComparison(d, Str(text), code), 1), std::nullopt) << text << " " << code;

    // The date column's format reads the text.
    DTFormat dayFirst;
    // With the day first, 04.03.2020 is the 4th of March, the stored date; with the month first it
    // would be the 3rd of April.
    dayFirst.mDateFormat = kDMY;
    dayFirst.mDateSep = u'.';
    // The format is set on the field's value after the node d was made, so the comparison has to
    // take it from the field and not from anything fixed when d was built.
    query_interface<I_ValueDate>(field->get_Value())->put_DTFormat(&dayFirst);
    EXPECT_EQ(TruthOf(*MakeComparison(d, Str("04.03.2020"), kPredEqual), 1), kT);
}

// Both operands are constants, so no column can supply a format. It comes from the database,
// through the environment that Prepare is given.
TEST(Comparisons, ReadTextsInTheDateFormatOfTheDatabaseTheyArePreparedFor) {
    smart_ptr<FormatDatabase> database(new FormatDatabase());
    database->format.mDateFormat = kDMY;
    database->format.mDateSep = u'.';
    Environment environment(database, nullptr);
    const smart_ptr<ENode_Pred> node = MakeComparison(DateLiteral("2000-02-29"), Str("29.02.2000"), kPredEqual);
    EXPECT_EQ(OutcomeOf(*node), std::nullopt) << "the default format reads no such date";
    // Null means that no replacement is needed. Preparing has still changed this node: the same
    // object that refused the text above now reads it as the 29th of February.
    EXPECT_FALSE(node->Prepare(&environment));
    EXPECT_EQ(TruthOf(*node), kT);
}

TEST(Comparisons, OrderTextsByCodePointsUnlessAStoredTextFieldBringsItsCollator) {
    // 'a' is code point 97 and 'B' is 66, so without a collator "a" comes after "B", the reverse
    // of the English order checked further down.
    EXPECT_EQ(TruthOf(*MakeComparison(Str("a"), Str("B"), kPredLess)), kF);
    EXPECT_EQ(TruthOf(*MakeComparison(Str("B"), Str("a"), kPredLess)), kT);
    EXPECT_EQ(TruthOf(*MakeComparison(Str("abc"), Str("ABC"), kPredEqual)), kF);
    // Texts of any length order by code points: U+10000 comes after U+FFFF, although its
    // first unit, a surrogate, is below it.
    const smart_ptr<ENode_Pred> supplementary =
        MakeComparison(TextLeaf(u"\U00010000"), TextLeaf(u"\uFFFF"), kPredGreater);
    // These leaves get the Text form although their data kind is kDataString, as opposed to the
    // literals made by Str, which give the Str form.
    EXPECT_STREQ(NameOf(supplementary), "Greater_Text");
    EXPECT_EQ(TruthOf(*supplementary), kT);

    const std::unique_ptr<I_Collator> english(Locale_ICU("en_US").CreateCollator());
    // The leaves below take the raw pointer, so a collator that could not be made has to end the
    // test here.
    ASSERT_TRUE(english);
    // The node for < is constructed directly, so that both text classes are covered whatever
    // MakeComparison would choose. The node for > goes through MakeComparison with the collator on
    // its right side, which must be used there as well.
    for (const ECmpForm form : {ECmpForm::kStr, ECmpForm::kText}) {
        // s < 'B' and 'B' > s select the same records.
        smart_ptr<TestLeaf> s = TextLeaf(u"a", english.get());
        const smart_ptr<ENode_Pred> less = form == ECmpForm::kStr
                                               ? smart_ptr<ENode_Pred>(new ENode_Pred_Less_Str(s, Str("B")))
                                               : smart_ptr<ENode_Pred>(new ENode_Pred_Less_Text(s, Str("B")));
        const smart_ptr<ENode_Pred> greater = MakeComparison(Str("B"), s, kPredGreater);
        EXPECT_EQ(TruthOf(*less), kT);
        EXPECT_EQ(TruthOf(*greater), kT);
        // The text is replaced inside the leaf, so the existing nodes have to read it anew. "c"
        // comes after "B" in English and both answers turn to FALSE.
        s->text.assign(1, u'c');
        EXPECT_EQ(TruthOf(*less), kF);
        EXPECT_EQ(TruthOf(*greater), kF);
    }
    // Of two fields, the left one's collator orders.
    const std::unique_ptr<I_Collator> primary(Locale_ICU("en_US").CreateCollator());
    TextStatus status = kTextOK;
    // At primary strength ICU ignores case, so "abc" equals "ABC"; the plain English collator
    // tells them apart. Swapping the two collators between the sides thus shows which one was
    // used.
    primary->SetAttribute(UCOL_STRENGTH, UCOL_PRIMARY, status);
    EXPECT_EQ(TruthOf(*MakeComparison(TextLeaf(u"abc", primary.get()), TextLeaf(u"ABC", english.get()), kPredEqual)),
              kT);
    EXPECT_EQ(TruthOf(*MakeComparison(TextLeaf(u"abc", english.get()), TextLeaf(u"ABC", primary.get()), kPredEqual)),
              kF);
    // A computed text has no collator of its own to bring.
    smart_ptr<TestFunction> joined = Func({Str("a")});
    // The order falls back to code points, where "a" comes after "B".
    EXPECT_EQ(TruthOf(*MakeComparison(joined, Str("B"), kPredLess)), kF);
}

TEST(Comparisons, CompareBoundedTextsThroughBuffersMadeOnce) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "s", kTypeString, kFieldNullable);
    StoreText(table, field, 1, u"pear");
    // The table's test record is moved to record 2 before the NULL is written there.
    table->get_TestRecord()->put_RecID(2);
    WriteNull(*field, 2);
    const smart_ptr<ENode_Pred> node =
        MakeComparison(MakeTypedFieldNode(field, kAliasNone), Str("peach"), kPredGreater);
    // The name is checked first because the dynamic_cast to a reference below throws std::bad_cast
    // if another class was chosen.
    ASSERT_STREQ(NameOf(node), "Greater_Str");
    const auto& buffers = dynamic_cast<ENode_Pred_Greater_Str&>(*node);
    // Each side has its own capacity: the column's is its greatest length plus 2, and the
    // literal's is the five characters of "peach" plus 2.
    EXPECT_EQ(buffers.get_LeftCapacity(), field->get_MaxLength() + 2);
    EXPECT_EQ(buffers.get_RightCapacity(), 5u + 2);
    // "pear" and "peach" agree up to the third letter, and 'r' comes after 'c'.
    EXPECT_EQ(TruthOf(*node, 1), kT);
    EXPECT_EQ(TruthOf(*node, 2), kU);
}

// Each ordered pair from the pool meets each of the six operators, 13 * 13 * 6 = 1014 comparisons.
// Every one must agree with the comparison of the swapped operands, and with its own prepared
// form, or be refused in the same way. No expected truths are listed, so a new operand can simply
// be added to the pool.
TEST(Comparisons, AgreeWithTheirMirrorsAndWithTheirPreparedForms) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> unsigned64 = AddColumn(table, "u", kTypeULLong);
    // In the unsigned column -2 stands for 2^64 - 2, so against Int(-2) two equal bit patterns
    // meet that mean different numbers.
    WriteNumber(*unsigned64, 1, -2);
    smart_ptr<I_FieldEx> date = AddColumn(table, "d", kTypeDate);
    WriteNumber(*date, 1, DateEncoded(2020, 1, 2));
    const std::vector<smart_ptr<I_ENode>> pool = {Int(1),
                                                  Int(-2),
                                                  Dbl(1.0),
                                                  Dbl(-0.5),
                                                  Str("1"),
                                                  Str("2020-01-02"),
                                                  Str("b"),
                                                  DateLiteral("2020-01-02"),
                                                  NullLeaf(),
                                                  TimeLiteral("10:00"),
                                                  DateTimeLiteral("2020-01-02 00:00"),
                                                  MakeTypedFieldNode(unsigned64, kAliasNone),
                                                  MakeTypedFieldNode(date, kAliasNone)};
    // Indexed by the operator code, with a filler at 0: x < y holds exactly when y > x, while =
    // and <> mirror themselves. The table depends on the six codes running from 1 in the order <,
    // <=, <>, >=, >, =.
    const i32 mirror[] = {0, kPredGreater, kPredGreaterEqual, kPredNotEqual, kPredLessEqual, kPredLess, kPredEqual};
    for (const auto& x : pool) {
        for (const auto& y : pool) {
            for (i32 code = kPredLess; code <= kPredEqual; ++code) {
                // A number column and a text that spells no number are refused either way round.
                smart_ptr<ENode_Pred> node;
                // A pair can be refused at three stages: when it is built, when it is evaluated
                // and when it is prepared. The mirrored pair must be refused at the same stage,
                // and with the same exception type where one is caught here. Any other exception
                // ends the test as a failure.
                try {
                    node = MakeComparison(x, y, code);
                } catch (const xValueError&) {
                    EXPECT_THROW(MakeComparison(y, x, mirror[code]), xValueError)
                        << TextOf(*x) << " " << code << " " << TextOf(*y);
                    // No node was built, so there is nothing left to evaluate or prepare.
                    continue;
                }
                // So are two constants of which one is such a text, as the rows are read.
                const std::optional<Truth> truth = OutcomeOf(*node, 1);
                // Two refusals count as agreement, since two empty optionals compare equal.
                EXPECT_EQ(OutcomeOf(*MakeComparison(y, x, mirror[code]), 1), truth)
                    << TextOf(*x) << " " << code << " " << TextOf(*y);
                // A date or time against a number is refused when prepared, either way round.
                smart_ptr<I_ENode> prepared;
                try {
                    // The truth was taken before this call because preparing may change the node
                    // or its operands in place.
                    prepared = node->Prepare(nullptr);
                } catch (const xFeatureError&) {
                    EXPECT_THROW(MakeComparison(y, x, mirror[code])->Prepare(nullptr), xFeatureError)
                        << TextOf(*x) << " " << code << " " << TextOf(*y);
                    continue;
                }
                // Without a replacement the node itself is the prepared form, so that is the one
                // to evaluate.
                EXPECT_EQ(OutcomeOf(prepared ? *prepared : *node, 1), truth)
                    << TextOf(*x) << " " << code << " " << TextOf(*y);
            }
        }
    }
}

TEST(ComparisonPrepare, PicksTheFormAgainFromThePreparedOperands) {
    // Built while the left side still looked integral: after preparing it is a double.
    smart_ptr<ENode_Pred> node = MakeComparison(new LateDouble(1.5), Int(1), kPredGreater);
    ASSERT_STREQ(NameOf(node), "Greater_Int");
    smart_ptr<I_ENode> prepared = node->Prepare(nullptr);
    // The cast in the next check is not verified at run time, so the test must not reach it with a
    // null result.
    ASSERT_TRUE(prepared);
    EXPECT_STREQ(static_cast<ENode_Func&>(*prepared).get_Name(), "Greater_Double");
    // The value proves the change of form: as integers 1 > 1 would be FALSE, as doubles 1.5 > 1 is
    // TRUE.
    EXPECT_EQ(TruthOf(*prepared), kT);

    // A form that still fits stays; a prepared bounded text comparison reads whole texts.
    node = MakeComparison(Int(1), Int(2), kPredLess);
    EXPECT_FALSE(node->Prepare(nullptr));
    node = MakeComparison(Str("a"), Str("b"), kPredLess);
    ASSERT_STREQ(NameOf(node), "Less_Str");
    prepared = node->Prepare(nullptr);
    ASSERT_TRUE(prepared);
    EXPECT_STREQ(static_cast<ENode_Func&>(*prepared).get_Name(), "Less_Text");
    // The replacement takes over the operand nodes themselves; they are not copied.
    EXPECT_EQ(prepared->get_Child(1), node->get_Child(1));
    EXPECT_EQ(TruthOf(*prepared), kT);
}

// An operand's kind may still be unknown when the tree is built. Until it is known, the node keeps
// the operator, answers UNKNOWN and offers no ranges.
TEST(ComparisonPrepare, BindsAComparisonOfUnknownKindsWhenTheyAreKnown) {
    smart_ptr<TestLeaf> late = Leaf();
    late->put_DataType(kDataUnknown);
    late->number = 3;
    const smart_ptr<ENode_Pred> node = MakeComparison(late, Int(2), kPredGreaterEqual);
    ASSERT_STREQ(NameOf(node), "CmpOp_Desc");
    EXPECT_EQ(node->get_PredKind(), kPredGreaterEqual);
    // The leaf already holds 3, and 3 >= 2 would be TRUE, but without a kind the operands can't be
    // compared. Read as a number, UNKNOWN gives 0, just as FALSE would.
    EXPECT_EQ(TruthOf(*node), kU);
    EXPECT_EQ(node->get_LLong(0), 0);
    EXPECT_FALSE(node->BuildRanges());

    // Still unknown: another comparison of the same kind.
    smart_ptr<I_ENode> prepared = node->Prepare(nullptr);
    ASSERT_TRUE(prepared);
    EXPECT_STREQ(static_cast<ENode_Func&>(*prepared).get_Name(), "CmpOp_Desc");
    late->put_DataType(kDataInteger);
    // The original node is prepared a second time, so the first Prepare must have left its
    // operator and operands usable.
    prepared = node->Prepare(nullptr);
    EXPECT_STREQ(static_cast<ENode_Func&>(*prepared).get_Name(), "GreaterEqual_Int");
    EXPECT_EQ(TruthOf(*prepared), kT);
}

// Building the comparison and evaluating it both work, with UNKNOWN as the answer; the refusal
// comes from Prepare, with an error code of its own. The literal is refused on either side.
TEST(ComparisonPrepare, RefusesAComparisonWithTheNullLiteral) {
    for (const bool nullOnTheLeft : {false, true}) {
        const smart_ptr<ENode_Pred> node =
            nullOnTheLeft ? MakeComparison(Null(), Int(1), kPredEqual) : MakeComparison(Int(1), Null(), kPredEqual);
        EXPECT_EQ(node->get_PredKind(), kPredEqual);
        EXPECT_EQ(TruthOf(*node), kU);
        EXPECT_EQ(CodeOf([&] { node->Prepare(nullptr); }), err::kNullLiteralComparison);
    }
}

TEST(OuterJoinMarkers, AreNeverTrueAndReadNothing) {
    for (const i32 code : {kPredStarEqual, kPredEqualStar, kPredStarEqualStar}) {
        // A NULL operand makes the check sharper: a marker that read it could answer UNKNOWN,
        // whereas FALSE with no reads shows that the operands are ignored.
        smart_ptr<TestLeaf> left = NullLeaf();
        const smart_ptr<ENode_Pred> marker = MakeComparison(left, Int(1), code);
        EXPECT_EQ(marker->get_PredKind(), code);
        EXPECT_EQ(TruthOf(*marker), kF);
        EXPECT_EQ(left->evaluations, 0);
    }
}

// The left operand plays the field and the right one the constant, so 5 ends up as a bound on the
// left side's values. A missing bound is reported as not inclusive. For <> there are two ranges,
// and the one below the constant comes first.
TEST(ComparisonRanges, DescribeTheValuesOfTheLeftSide) {
    const struct {
        i32 code;
        // For each range: whether a lower and an upper bound exist, and which are inclusive.
        std::vector<std::array<bool, 4>> ranges;  // lower present, lower inclusive, upper present, upper inclusive
    } cases[] = {
        {kPredEqual, {{true, true, true, true}}},
        {kPredGreater, {{true, false, false, false}}},
        {kPredGreaterEqual, {{true, true, false, false}}},
        {kPredLess, {{false, false, true, false}}},
        {kPredLessEqual, {{false, false, true, true}}},
        {kPredNotEqual, {{false, false, true, false}, {true, false, false, false}}},
    };
    for (const auto& c : cases) {
        for (const auto& right : {Int(5), Dbl(5.0), Str("5")}) {
            const smart_ptr<ENode_Pred> node = MakeComparison(Leaf(), right, c.code);
            const smart_ptr<RangeList> ranges = node->BuildRanges();
            ASSERT_TRUE(ranges) << c.code;
            // The loop below indexes the expected ranges by the actual count, so differing counts
            // have to stop the test here.
            ASSERT_EQ(ranges->get_Count(), c.ranges.size()) << c.code;
            // RangeList counts its items from 1 and the expected vector from 0.
            for (u32 i = 1; i <= ranges->get_Count(); ++i) {
                const Range& range = *ranges->get_Item(i);
                const auto& expected = c.ranges[i - 1];
                EXPECT_EQ(bool(range.get_LeftValue()), expected[0]) << c.code;
                EXPECT_EQ(range.get_IsLeftInclusive(), expected[1]) << c.code;
                EXPECT_EQ(bool(range.get_RightValue()), expected[2]) << c.code;
                EXPECT_EQ(range.get_IsRightInclusive(), expected[3]) << c.code;
                for (const auto& bound : {range.get_LeftValue(), range.get_RightValue()})
                    if (bound) {
                        // The bound is checked by its number, so the text "5" must give 5.0 just
                        // as the integer and the double do.
                        EXPECT_EQ(bound->get_Double(), 5.0);
                    }
            }
        }
    }
    // No value to bound by, no ranges: the planner scans.
    smart_ptr<TestLeaf> noValue = Leaf();
    // The leaf calls itself constant but has no value to hand out, so the flag alone must not lead
    // to ranges.
    noValue->constant = true;
    EXPECT_FALSE(MakeComparison(Leaf(), noValue, kPredEqual)->BuildRanges());
    EXPECT_FALSE(MakeComparison(Leaf(), Int(5), kPredStarEqual)->BuildRanges());
    // Nor with a NULL value, which would leave the range open.
    smart_ptr<ENode_Int> nullValue = new ENode_Int(5);
    // The node was made with 5, and the NULL flag has to win over that number.
    nullValue->SetNull();
    // Taken as a range, > NULL would have neither a lower nor an upper bound and would match every
    // value, although the comparison itself is TRUE for none.
    EXPECT_FALSE(MakeComparison(Leaf(), nullValue, kPredGreater)->BuildRanges());
    // An equality gives the constant it looks for.
    EXPECT_EQ(MakeComparison(Leaf(), Int(5), kPredEqual)->MakeValue()->get_LLong(), 5);
}

}  // namespace
}  // namespace kor::test
