/*
 * Checks the IS NULL, IN, BETWEEN and REGEX predicate nodes, each of which carries its own NOT.
 * Operands are literals, real columns of a test table, or test leaves whose value can be changed
 * after the predicate is built. `ExpectForms` evaluates the plain and the negated form together,
 * because a NULL operand can make both false and neither result follows from the other. Two
 * randomized tests derive the expected result from single comparisons, so IN and BETWEEN are held
 * to the rules of `=`, `>=` and `<=`. Other tests cover simplification, tree walks and limits.
 */
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "expressions/date_constants.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "fields/support/columns.h"
#include "fields/text/text_support.h"
#include "frame/error_codes.h"
#include "kshared/values/date_time.h"
#include "search/predicates/set_predicates.h"
#include "search/support/predicate_operands.h"
#include "support/code_of.h"
#include "text/locale_icu.h"

namespace kor::test {
namespace {

constexpr Truth kT = Truth::kTrue;
// A predicate that refuses the values it reads.
constexpr std::optional<Truth> kRefused;
constexpr Truth kF = Truth::kFalse;

// A typed NULL that counts as a constant, so it can stand where a literal would. The type matters
// because comparisons are chosen by the data types of their operands.
smart_ptr<TestLeaf> NullOf(ENodeDataType kind) {
    smart_ptr<TestLeaf> leaf = Leaf();
    leaf->put_DataType(kind);
    leaf->null = true;
    leaf->constant = true;
    return leaf;
}

// Takes the nodes over by moving them. The resulting array counts from 1, unlike the vector.
smart_ptr<ArrayOfSmartPtrs<I_ENode>> List(std::vector<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
    for (auto& node : nodes) list->AddItem(std::move(node));
    return list;
}

smart_ptr<ENode_Pred_In> In(smart_ptr<I_ENode> x, std::vector<smart_ptr<I_ENode>> values, bool isNot = false) {
    return new ENode_Pred_In(std::move(x), List(std::move(values)), isNot);
}

// Both forms of a predicate that carries its NOT, neither ever UNKNOWN.
template <class Make>
void ExpectForms(Make make, std::optional<Truth> plain, std::optional<Truth> negated, const std::string& what) {
    // The two forms are built separately from the same operands. An empty optional stands for a
    // refusal, so a case can demand that both forms refuse.
    const smart_ptr<ENode_Pred> yes = make(false);
    const smart_ptr<ENode_Pred> no = make(true);
    EXPECT_EQ(OutcomeOf(*yes), plain) << what;
    EXPECT_EQ(OutcomeOf(*no), negated) << "NOT " << what;
}

TEST(IsNullPredicate, HoldsExactlyForNullValuesOfEveryType) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    // Record 1 will hold a value and record 2 a NULL in each column.
    table->AddSlots(2);
    std::vector<smart_ptr<I_FieldEx>> fields;
    for (const VALUE_TYPE type : {kTypeLong, kTypeULLong, kTypeDouble, kTypeDate, kTypeDateTime, kTypeString,
                                  kTypeVarChar, kTypeText, kTypeFixedBinary, kTypeVarBinary, kTypeBLOB, kTypePicture}) {
        smart_ptr<I_FieldEx> field = AddColumn(table, ("f" + std::to_string(type)).c_str(), type, kFieldNullable);
        table->get_TestRecord()->put_RecID(1);
        // The way to store a value depends on the type: large objects get bytes, text types a
        // string, binary types go through the field's value object, and the rest get a number.
        if (type == kTypeBLOB || type == kTypePicture) {
            Store(table, field, 1, Bytes(300));
        } else if (type == kTypeString || type == kTypeVarChar || type == kTypeText) {
            StoreText(table, field, 1, u"x");
        } else if (type == kTypeFixedBinary || type == kTypeVarBinary) {
            field->get_ValueForChange(kChangeWithoutOldValue)->put_String(String("ab"));
            field->WriteRecord(1);
        } else {
            // Zero is chosen on purpose to be a value: a test for NULL that looked at the content
            // would confuse the two.
            WriteNumber(*field, 1, 0);
        }
        StoreNull(table, field, 2);
        fields.push_back(field);
    }
    // Runs after the columns have been added and filled, so the predicates read a table whose
    // layout no longer changes.
    for (const auto& field : fields) {
        const smart_ptr<I_ENode> leaf = MakeTypedFieldNode(field, kAliasNone);
        const smart_ptr<ENode_Pred> isNull = new ENode_Pred_IsNull(leaf, false);
        const smart_ptr<ENode_Pred> isNotNull = new ENode_Pred_IsNull(leaf, true);
        const std::string name = field->get_Name().toUTF8();
        EXPECT_EQ(TruthOf(*isNull, 1), kF) << name;
        EXPECT_EQ(TruthOf(*isNotNull, 1), kT) << name;
        EXPECT_EQ(TruthOf(*isNull, 2), kT) << name;
        EXPECT_EQ(TruthOf(*isNotNull, 2), kF) << name;
    }
    // Computed values of each kind.
    for (const ENodeDataType kind : {kDataInteger, kDataDouble, kDataString, kDataDate, kDataUnknown}) {
        smart_ptr<TestLeaf> x = NullOf(kind);
        ExpectForms([&](bool isNot) { return new ENode_Pred_IsNull(x, isNot); }, kT, kF, "NULL");
        // The same leaf now reports a value, and fresh predicates over it must give the opposite
        // answers.
        x->null = false;
        ExpectForms([&](bool isNot) { return new ENode_Pred_IsNull(x, isNot); }, kF, kT, "a value");
    }
}

// A column of another table reached through a link.
class PointedColumn final : public ENode {
public:
    // Reports the same node kind as an ordinary column, so the special tag is what tells a
    // simplification that the value comes through a link.
    explicit PointedColumn(smart_ptr<I_Field> target) : ENode(kNodeField), mTarget(std::move(target)) {}
    ENodeSpecialTag get_SpecialTag() override { return kTagPointedField; }
    smart_ptr<I_Field> get_Field() override { return mTarget; }

private:
    // Keeps the target field alive for as long as the node exists.
    smart_ptr<I_Field> mTarget;
};

TEST(IsNullPredicate, SimplifiesOverAColumnWithoutNulls) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    // Created without the nullable flag, which is what allows the predicate to be decided without
    // reading a record.
    const smart_ptr<I_ENode> required = MakeTypedFieldNode(AddColumn(table, "r", kTypeLong), kAliasNone);
    const smart_ptr<I_ENode> optional =
        MakeTypedFieldNode(AddColumn(table, "o", kTypeLong, kFieldNullable), kAliasNone);
    for (const bool isNot : {false, true}) {
        // The temporary smart pointer owns the predicate during the call; the constant that comes
        // back is held separately and outlives it.
        const smart_ptr<I_ENode> simplified = smart_ptr<ENode_Pred>(new ENode_Pred_IsNull(required, isNot))->Simplify();
        ASSERT_TRUE(simplified);
        // Without NULLs, IS NULL is always 0 and IS NOT NULL always 1.
        EXPECT_EQ(simplified->get_LLong(0), isNot ? 1 : 0);
        EXPECT_FALSE(smart_ptr<ENode_Pred>(new ENode_Pred_IsNull(optional, isNot))->Simplify());
        // Through a link the value is NULL where the record points nowhere.
        const smart_ptr<I_ENode> pointed = new PointedColumn(required->get_Field());
        // The target is the very field that folded above, so its own lack of NULLs must not be
        // taken as proof here.
        EXPECT_FALSE(smart_ptr<ENode_Pred>(new ENode_Pred_IsNull(pointed, isNot))->Simplify());
    }
}

TEST(InPredicate, ComparesEachValueAsAnEqualityWould) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        smart_ptr<I_ENode> x;
        std::vector<smart_ptr<I_ENode>> values;
        // A NULL in the list is passed over, so 3 NOT IN (1, NULL) is true here, whereas standard
        // SQL makes it UNKNOWN. A NULL on the left makes both forms false.
        std::optional<Truth> in, notIn;
    } cases[] = {
        {"3 IN (1, NULL, 3)", Int(3), {Int(1), NullOf(kDataInteger), Int(3)}, kT, kF},
        {"3 IN (1, NULL)", Int(3), {Int(1), NullOf(kDataInteger)}, kF, kT},
        {"2 IN (1, 3)", Int(2), {Int(1), Int(3)}, kF, kT},
        {"NULL IN (1)", NullOf(kDataInteger), {Int(1)}, kF, kF},
        {"NULL IN (NULL)", NullOf(kDataInteger), {NullOf(kDataInteger)}, kF, kF},
        {"1.5 IN (1)", Dbl(1.5), {Int(1)}, kF, kT},
        {"1 IN (1.5, 1.0)", Int(1), {Dbl(1.5), Dbl(1.0)}, kT, kF},
        {"1 IN ('2', ' 1 ')", Int(1), {Str("2"), Str(" 1 ")}, kT, kF},
        {"1 IN ('x', '1')", Int(1), {Str("x"), Str("1")}, kRefused, kRefused},
        {"'x' IN (1)", Str("x"), {Int(1)}, kRefused, kRefused},
        {"NULL IN ('x')", NullOf(kDataInteger), {Str("x")}, kF, kF},
        {"NaN IN (NaN)", Dbl(nan), {Dbl(nan)}, kF, kT},
        {"'a' IN ('A', 'b')", Str("a"), {Str("A"), Str("b")}, kF, kT},
        {"date IN (date)", DateLiteral("2020-01-02"), {DateLiteral("2020-01-01"), DateLiteral("2020-01-02")}, kT, kF},
        {"date IN (midnight)", DateLiteral("2020-01-02"), {DateTimeLiteral("2020-01-02 00:00")}, kT, kF},
        {"date IN (text)", DateLiteral("2020-01-02"), {Str("2020-01-02")}, kT, kF},
        {"date IN (no date)", DateLiteral("2020-01-02"), {Str("soon")}, kRefused, kRefused},
        {"4294967296 IN (0)", Int(4294967296), {Int(0)}, kF, kT},
    };
    // The order of the values counts: 1 IN ('x', '1') is refused at 'x' before the matching '1' is
    // reached. The case with 4294967296, which is 2^32, would wrongly match 0 if only the low 32
    // bits were compared.
    for (const auto& c : cases) {
        ExpectForms([&](bool isNot) { return In(c.x, c.values, isNot); }, c.in, c.notIn, c.what);
        // The predicate itself is never NULL, even if its left side is, and asking does not raise
        // the refusal that evaluating some of these cases does.
        EXPECT_FALSE(In(c.x, c.values)->IsNull());
    }
}

// Values of every kind, texts that read as numbers, dates or neither, and NULL last.
std::vector<smart_ptr<I_ENode>> MixedValues() {
    // The NULL has to remain the last entry, because the IN test recognizes a NULL left side by
    // comparing it with `back()`.
    return {Int(1),
            Int(2020),
            Dbl(1.0),
            Dbl(1.5),
            Str("1"),
            Str("2020-01-02"),
            DateLiteral("2020-01-02"),
            DateTimeLiteral("2020-01-02 00:00"),
            Str("1.5"),
            Str("b"),
            Str("B"),
            DateTimeLiteral("2020-01-02 10:00"),
            NullOf(kDataInteger)};
}

TEST(InPredicate, HoldsExactlyWhenOneOfTheEqualitiesHolds) {
    // Each pair compares as `x = v`: a pair that cannot compare (a NULL, a text that is no
    // date against a date) is skipped, and only a NULL x makes NOT IN false as well.
    const std::vector<smart_ptr<I_ENode>> pool = MixedValues();
    // A fixed seed makes a failing round repeatable: the standard prescribes the output of this
    // generator, and the plain remainder adds nothing that varies between libraries.
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        const smart_ptr<I_ENode> x = pool[random() % pool.size()];
        std::vector<smart_ptr<I_ENode>> values;
        // Odd rounds use 1 to 4 values and even rounds 1 to 24, so short and long lists are both
        // exercised.
        const size_t count = 1 + random() % (round % 2 ? 4 : 24);
        // The pairs are compared in turn until one holds; one that refuses its values (a text
        // that spells no number against a number) refuses the predicate.
        bool expected = false, refused = false;
        for (size_t i = 0; i < count; ++i) {
            // About one value in eight is a separate NULL node, besides the NULL that the pool
            // itself can supply.
            smart_ptr<I_ENode> value =
                random() % 8 == 0 ? smart_ptr<I_ENode>(NullOf(kDataInteger)) : pool[random() % pool.size()];
            // Once a pair holds or refuses, later pairs no longer count, but their values still go
            // into the list. A value that would refuse is therefore harmless behind a match.
            if (!expected && !refused) {
                const std::optional<Truth> equal = OutcomeOf(*MakeComparison(x, value, kPredEqual));
                refused = !equal;
                // True for a definite match only; an UNKNOWN pair and a refused one both leave
                // this false.
                expected = equal == kT;
            }
            values.push_back(std::move(value));
        }
        // Compares node identity, which suffices because x is always taken from the pool and the
        // pool has one NULL.
        const bool xIsNull = x == pool.back();
        const std::optional<Truth> in = refused ? kRefused : expected ? kT : kF;
        // A refusal takes precedence. After that a NULL x gives false here although IN is false as
        // well, while a NULL in the list does not stop NOT IN from being true.
        const std::optional<Truth> notIn = refused ? kRefused : expected || xIsNull ? kF : kT;
        ExpectForms([&](bool isNot) { return In(x, values, isNot); }, in, notIn,
                    TextOf(*x) + " IN " + std::to_string(count) + " values, round " + std::to_string(round));
    }
}

TEST(InPredicate, SearchesALongListOfLiteralsAsALinearSearchWould) {
    std::vector<smart_ptr<I_ENode>> integers, reals, texts;
    std::vector<bool> listed(200);
    // Yields 51 multiples of 3 from 150 down to 0. The descending order means that a search
    // relying on sorted values would have to sort them first.
    for (i64 n = 150; n >= 0; n -= 3) {
        integers.push_back(Int(n));
        reals.push_back(Dbl(double(n) / 2));
        texts.push_back(Str(std::to_string(n).c_str()));
        listed[size_t(n)] = true;
    }
    // The NULL among the integers must neither match nor disturb the search for the others.
    integers.push_back(NullOf(kDataInteger));
    // Guards the purpose of the test: if the loop were shortened, the list might no longer count
    // as long.
    ASSERT_GT(integers.size(), 16u);
    smart_ptr<TestLeaf> x = Leaf();
    smart_ptr<TestLeaf> text = Leaf();
    text->put_DataType(kDataString);
    smart_ptr<TestLeaf> real = Leaf();
    real->put_DataType(kDataDouble);
    // The predicates are built once and the leaves change afterwards, so anything prepared from
    // the list must hold for each new left value.
    const smart_ptr<ENode_Pred_In> byInteger = In(x, integers);
    // The negated form, which is why its expectation below is the reverse of the other two.
    const smart_ptr<ENode_Pred_In> byText = In(text, texts, true);
    // A double leaf reads its number as n, so halves are listed.
    const smart_ptr<ENode_Pred_In> byReal = In(real, reals);
    // Runs from below the smallest listed value to well beyond the largest, 150.
    for (i64 n = -1; n < 200; ++n) {
        x->number = n;
        const std::string digits = std::to_string(n);
        text->text = std::u16string(digits.begin(), digits.end());
        real->number = n;
        // The sign is tested first, because -1 converted to `size_t` would index far outside the
        // vector.
        const bool expected = n >= 0 && listed[size_t(n)];
        EXPECT_EQ(TruthOf(*byInteger), expected ? kT : kF) << n;
        EXPECT_EQ(TruthOf(*byText), expected ? kF : kT) << n;
        // The reals are halves of the listed integers, so n is present if 2n is listed: 3 is, as 6
        // / 2, and 4 is not, as 8 is no multiple of 3. The limit of 150 also keeps 2n, up to 398,
        // inside the 200 flags.
        EXPECT_EQ(TruthOf(*byReal), n >= 0 && 2 * n <= 150 && listed[size_t(2 * n)] ? kT : kF) << n;
    }
    x->null = true;
    // A NULL left side does not match the NULL in the list.
    EXPECT_EQ(TruthOf(*byInteger), kF);
}

TEST(InPredicate, TakesTheCollatorOfAStoredTextField) {
    // Owns the collator, while the leaf below borrows a raw pointer to it; it must therefore
    // outlive the predicates.
    const std::unique_ptr<I_Collator> primary(Locale_ICU("en_US").CreateCollator());
    TextStatus status = kTextOK;
    // Primary strength ignores differences of case and accent, so "abc" and "ABC" compare as
    // equal.
    primary->SetAttribute(UCOL_STRENGTH, UCOL_PRIMARY, status);
    smart_ptr<TestLeaf> s = Leaf();
    s->put_DataType(kDataString);
    s->text = u"abc";
    s->collator = primary.get();
    std::vector<smart_ptr<I_ENode>> many;
    // Twenty values that do not match come before "ABC", giving a list of 21.
    for (int i = 0; i < 20; ++i) many.push_back(Str(("x" + std::to_string(i)).c_str()));
    many.push_back(Str("ABC"));
    // The collator has to be respected for a single value and for the long list alike.
    for (const auto& values : {std::vector<smart_ptr<I_ENode>>{Str("ABC")}, many}) {
        const smart_ptr<ENode_Pred_In> in = In(s, values);
        EXPECT_EQ(TruthOf(*in), kT) << values.size();
        // Without the collator the same texts differ in case and no longer match. It is put back
        // at the end so that the next list starts from the same state.
        s->collator = nullptr;
        EXPECT_EQ(TruthOf(*In(s, values)), kF) << values.size();
        s->collator = primary.get();
    }
}

TEST(InPredicate, ReachesItsLeftSideInEveryWalk) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    const smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    // The left side is kept apart from the numbered children, which are the list values. A walk
    // over the children alone would miss it, and the checks below would then fail.
    const smart_ptr<I_ENode> x = MakeTypedFieldNode(field, kAliasNone);
    const smart_ptr<ENode_Pred_In> in = In(x, {Int(1), Int(2)});
    // The listed values are constants, so x alone makes the predicate vary.
    EXPECT_FALSE(in->IsConstant());
    EXPECT_TRUE(in->RefersToField(field));
    smart_ptr<ArrayOfSmartPtrs<I_Field>> fields(new ArrayOfSmartPtrs<I_Field>());
    in->CollectFields(fields);
    ASSERT_EQ(fields->get_Count(), 1u);
    EXPECT_EQ(fields->get_Item(1).get(), static_cast<I_Field*>(field.get()));
    // No field is allowed by an empty list, so a false result shows that x was examined.
    EXPECT_FALSE(in->UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>>(new ArrayOfSmartPtrs<I_Field>())));
    EXPECT_EQ(in->FindField().get(), static_cast<I_Field*>(field.get()));
    EXPECT_EQ(in->get_Field().get(), static_cast<I_Field*>(field.get()));
    EXPECT_EQ(in->get_Table().get(), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(In(Int(1), {Int(1)})->IsConstant(), true);

    // Preparing reaches x too, and takes its replacement.
    smart_ptr<TestLeaf> late = Leaf();
    late->put_DataType(kDataUnknown);
    // Built while the type of `late` is unknown, so the comparison cannot yet be one for integers.
    smart_ptr<ENode_Pred> unbound = MakeComparison(late, Int(1), kPredEqual);
    const smart_ptr<ENode_Pred_In> outer = In(unbound, {Int(1)});
    late->put_DataType(kDataInteger);
    late->number = 1;
    // An empty result says that the IN node itself stays. Its left operand has nevertheless been
    // exchanged for the integer comparison, as the name below shows.
    EXPECT_FALSE(outer->Prepare(nullptr));
    EXPECT_STREQ(static_cast<ENode_Func&>(*outer->get_LeftOperand()).get_Name(), "Equal_Int");
    // The inner comparison 1 = 1 yields 1, and 1 is in the list (1).
    EXPECT_EQ(TruthOf(*outer), kT);

    // Aggregates below x count.
    smart_ptr<TestLeaf> aggregate = Leaf();
    // The mark is on the left side only, so `IsAggregate` must look beyond the listed values.
    aggregate->aggregate = true;
    EXPECT_TRUE(In(aggregate, {Int(1)})->IsAggregate());
    // The dump shows x.
    const std::string dump = DumpOf(*in);
    EXPECT_NE(dump.find("[Left Expression]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ENode_Field( n )"), std::string::npos) << dump;
}

TEST(InPredicate, ReadsTheTableThatXAndEveryVaryingValueShare) {
    // Makes a leaf that belongs to the table with the given join index.
    const auto leafOf = [](u32 joinIndex) { return Leaf(joinIndex); };
    const struct {
        smart_ptr<I_ENode> x;
        std::vector<smart_ptr<I_ENode>> values;
        u32 joinIndex;
    } cases[] = {
        {leafOf(1), {Int(1), Int(2)}, 1},       {leafOf(1), {leafOf(2)}, 0}, {leafOf(1), {leafOf(1), Int(3)}, 1},
        {leafOf(2), {leafOf(2), leafOf(1)}, 0}, {Int(1), {leafOf(2)}, 2},
    };
    // Constants do not count: 1 with (1, 2) as literals stays at index 1, and a constant x takes
    // index 2 from its value. Leaves of different tables give 0, even where one of the values
    // agrees with x.
    for (const auto& c : cases) EXPECT_EQ(In(c.x, c.values)->get_JoinIndex(), c.joinIndex);
    // The field is x's only while every value is constant.
    smart_ptr<TestTable> table = TestTable::Make(3);
    const smart_ptr<I_ENode> x = MakeTypedFieldNode(AddColumn(table, "n", kTypeLong), kAliasNone);
    // The value list contains a leaf that varies, so x is no longer reported although it is a
    // plain column.
    EXPECT_FALSE(In(x, {leafOf(1)})->FindField());
}

TEST(InPredicate, ChecksTheLengthOfItsList) {
    // One shared node repeated 65536 times, one more than the largest list accepted.
    std::vector<smart_ptr<I_ENode>> values(65536, Int(1));
    // The excess is refused by the constructor, without any call to `Prepare`.
    EXPECT_EQ(CodeOf([&] { In(Int(1), values); }), err::kTooManyArguments);
    values.pop_back();
    const smart_ptr<ENode_Pred_In> largest = In(Int(1), values);
    EXPECT_EQ(largest->get_ValueCount(), 65535u);
    EXPECT_EQ(TruthOf(*largest), kT);
    // An empty list, in contrast, can be constructed and is refused during preparation.
    EXPECT_EQ(CodeOf([&] { In(Int(1), {})->Prepare(nullptr); }), err::kTooFewArguments);
}

TEST(InPredicate, SimplifiesEqualConstantsAndRemovesRepeatedValues) {
    for (const bool isNot : {false, true}) {
        // Operands that are all constant decide the predicate: 2 is in (1, 2), so IN becomes 1 and
        // NOT IN becomes 0.
        const smart_ptr<I_ENode> simplified = In(Int(2), {Int(1), Int(2)}, isNot)->Simplify();
        ASSERT_TRUE(simplified);
        EXPECT_EQ(simplified->get_LLong(0), isNot ? 0 : 1);
    }
    // The left side varies, so the predicate stays, but its list is shortened in place. The second
    // 1 and the 2.0, equal to the integer 2, are dropped, and the first occurrences keep their
    // order.
    const smart_ptr<ENode_Pred_In> repeated = In(Leaf(), {Int(1), Int(2), Int(1), Dbl(2.0)});
    EXPECT_FALSE(repeated->Simplify());
    ASSERT_EQ(repeated->get_ValueCount(), 2u);
    EXPECT_EQ(repeated->get_Child(1)->get_LLong(0), 1);
    EXPECT_EQ(repeated->get_Child(2)->get_LLong(0), 2);
}

TEST(BetweenPredicate, HoldsWithinTheBoundsAsTheTwoComparisonsCompare) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        smart_ptr<I_ENode> x, low, high;
        // A plain `Truth` is enough here, since none of these cases refuses its values. A NULL in
        // any of the three places makes both forms false.
        Truth between, notBetween;
    } cases[] = {
        {"5 BETWEEN 1 AND 5", Int(5), Int(1), Int(5), kT, kF},
        {"0 BETWEEN 1 AND 5", Int(0), Int(1), Int(5), kF, kT},
        {"3 BETWEEN 5 AND 1", Int(3), Int(5), Int(1), kF, kT},
        {"NULL BETWEEN 1 AND 5", NullOf(kDataInteger), Int(1), Int(5), kF, kF},
        {"3 BETWEEN NULL AND 5", Int(3), NullOf(kDataInteger), Int(5), kF, kF},
        {"3 BETWEEN 1 AND NULL", Int(3), Int(1), NullOf(kDataInteger), kF, kF},
        {"1.5 BETWEEN 1 AND 1", Dbl(1.5), Int(1), Int(1), kF, kT},
        {"1 BETWEEN 0.5 AND 1.5", Int(1), Dbl(0.5), Dbl(1.5), kT, kF},
        {"NaN BETWEEN 0 AND 1", Dbl(nan), Dbl(0), Dbl(1), kF, kT},
        {"'b' BETWEEN 'A' AND 'C'", Str("b"), Str("A"), Str("C"), kF, kT},
        {"date BETWEEN dates", DateLiteral("2020-01-02"), DateLiteral("2020-01-01"), DateLiteral("2020-01-02"), kT, kF},
        {"date BETWEEN texts", DateLiteral("2020-01-02"), Str("2020-01-01"), Str("2020-01-03"), kT, kF},
        {"date BETWEEN midnights", DateLiteral("2020-01-02"), DateTimeLiteral("2020-01-02 00:00"),
         DateTimeLiteral("2020-01-02 10:00"), kT, kF},
    };
    // Bounds are inclusive and are not swapped: 3 BETWEEN 5 AND 1 is false. Without a collator 'b'
    // lies outside 'A' to 'C', because lower-case letters have higher codes than upper-case ones.
    for (const auto& c : cases) {
        ExpectForms([&](bool isNot) { return new ENode_Pred_Between(c.x, c.low, c.high, isNot); }, c.between,
                    c.notBetween, c.what);
    }
    // A stored text field brings its collator.
    const std::unique_ptr<I_Collator> english(Locale_ICU("en_US").CreateCollator());
    smart_ptr<TestLeaf> s = Leaf();
    s->put_DataType(kDataString);
    s->text = u"b";
    s->collator = english.get();
    // The same three texts that failed in the table now hold, since English collation places b
    // between A and C.
    EXPECT_EQ(TruthOf(*smart_ptr<ENode_Pred>(new ENode_Pred_Between(s, Str("A"), Str("C"), false))), kT);
}

TEST(BetweenPredicate, HoldsExactlyWhenBothBoundComparisonsHold) {
    const std::vector<smart_ptr<I_ENode>> pool = MixedValues();
    std::mt19937 random(12);
    for (int round = 0; round < 600; ++round) {
        const smart_ptr<I_ENode> x = pool[random() % pool.size()];
        const smart_ptr<I_ENode> low = pool[random() % pool.size()];
        const smart_ptr<I_ENode> high = pool[random() % pool.size()];
        // The two bounds are compared separately, each by the comparison that its own operand
        // types call for.
        const std::optional<Truth> atLeast = OutcomeOf(*MakeComparison(x, low, kPredGreaterEqual));
        const std::optional<Truth> atMost = OutcomeOf(*MakeComparison(x, high, kPredLessEqual));
        // A refusal of x against low refuses the predicate, and one of x against high as well
        // unless x or low was already UNKNOWN.
        std::optional<Truth> between = kF, notBetween = kF;
        // A definite false against low does not spare the comparison with high: for x = 1, low =
        // 2020 and high = 'b' the first is false, yet the second still refuses the predicate.
        if (!atLeast || (atLeast != Truth::kUnknown && !atMost)) {
            between = notBetween = kRefused;
        } else if (atLeast != Truth::kUnknown && atMost != Truth::kUnknown) {
            // Reached only with two definite results, so here the negated form is the exact
            // opposite. If either is UNKNOWN, both keep the false they were initialized with.
            const bool within = atLeast == kT && atMost == kT;
            between = within ? kT : kF;
            notBetween = within ? kF : kT;
        }
        ExpectForms([&](bool isNot) { return new ENode_Pred_Between(x, low, high, isNot); }, between, notBetween,
                    TextOf(*x) + " BETWEEN " + TextOf(*low) + " AND " + TextOf(*high));
    }
}

TEST(BetweenPredicate, SimplifiesConstantBounds) {
    // With equal bounds the one value that fits is the bound itself, so BETWEEN 3 AND 3 turns into
    // = 3 and its negation into <> 3.
    smart_ptr<I_ENode> simplified =
        smart_ptr<ENode_Pred>(new ENode_Pred_Between(Leaf(), Int(3), Int(3), false))->Simplify();
    ASSERT_TRUE(simplified);
    EXPECT_EQ(AsPredicate(simplified.get())->get_PredKind(), kPredEqual);
    simplified = smart_ptr<ENode_Pred>(new ENode_Pred_Between(Leaf(), Int(3), Int(3), true))->Simplify();
    EXPECT_EQ(AsPredicate(simplified.get())->get_PredKind(), kPredNotEqual);
    for (const bool isNot : {false, true}) {
        // Low lies above high, so no value fits and the result is constant although x is not.
        simplified = smart_ptr<ENode_Pred>(new ENode_Pred_Between(Leaf(), Int(5), Int(3), isNot))->Simplify();
        ASSERT_TRUE(simplified);
        EXPECT_EQ(simplified->get_LLong(0), isNot ? 1 : 0);
    }
    // An ordinary range over a varying x offers nothing to simplify, so no replacement is
    // returned.
    EXPECT_FALSE(smart_ptr<ENode_Pred>(new ENode_Pred_Between(Leaf(), Int(1), Int(3), false))->Simplify());
    // Here x is constant too, and 2 lies within 1 to 3.
    simplified = smart_ptr<ENode_Pred>(new ENode_Pred_Between(Int(2), Int(1), Int(3), false))->Simplify();
    EXPECT_EQ(simplified->get_LLong(0), 1);
}

TEST(RegExPredicate, MatchesAnywhereAndIsFalseWithoutAPatternOrAText) {
    const struct {
        const char* what;
        smart_ptr<I_ENode> text, pattern;
        // Without a text or a pattern both forms are false, so NOT REGEX does not turn a NULL into
        // a match.
        Truth regex, notRegex;
    } cases[] = {
        {"abc REGEX b", Str("abc"), Str("b"), kT, kF},
        {"abc REGEX ^b", Str("abc"), Str("^b"), kF, kT},
        {"NULL REGEX b", NullOf(kDataString), Str("b"), kF, kF},
        {"abc REGEX NULL", Str("abc"), NullOf(kDataString), kF, kF},
    };
    for (const auto& c : cases)
        ExpectForms([&](bool isNot) { return new ENode_Pred_RegEx(c.text, c.pattern, isNot); }, c.regex, c.notRegex,
                    c.what);
    // A pattern that does not compile is refused rather than matching nothing.
    for (bool isNot : {false, true}) {
        // Construction succeeds even with the unclosed group; the refusal comes on evaluation.
        // This node thus differs from `Predicate_Field_RegEx_Value`, which refuses while it is
        // being built.
        const smart_ptr<ENode_Pred> broken = new ENode_Pred_RegEx(Str("abc"), Str("(b"), isNot);
        try {
            // Reading the result triggers the match. Reaching the next line means that nothing was
            // thrown.
            broken->get_Long(0);
            ADD_FAILURE() << "no refusal, isNot " << isNot;
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kFeatureNotSupported);
        }
    }
}

TEST(RegExPredicate, FollowsAPatternThatChangesFromRecordToRecord) {
    smart_ptr<TestLeaf> pattern = Leaf();
    pattern->put_DataType(kDataString);
    // One predicate serves all steps, so a compiled expression that was kept from an earlier step
    // must not be used for a new pattern.
    const smart_ptr<ENode_Pred> regex = new ENode_Pred_RegEx(Str("abc"), pattern, false);
    const struct {
        const char16_t* pattern;
        Truth expected;
    } steps[] = {{u"a", kT}, {u"d", kF}, {u"c$", kT}, {u"c$", kT}, {u"^a", kT}};
    for (const auto& step : steps) {
        // Only the leaf changes; the predicate is neither rebuilt nor told about it and has to
        // notice the new text on its own.
        pattern->text = step.pattern;
        EXPECT_EQ(TruthOf(*regex), step.expected);
    }
}

}  // namespace
}  // namespace kor::test
