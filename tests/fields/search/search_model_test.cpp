// Every search of a column, on random records with NULLs and dead records, with and without a
// selection, gives on the index road and on the record-by-record road the records that a
// plain model of the column gives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "expressions/fields/typed_field_nodes.h"
#include "fields/search/search_model.h"
#include "fields/support/columns.h"
#include "frame/expression_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

// Integer columns: values by their true value, searched for also by values of other types
// (fractions, numbers beyond the type) that no record can hold.
template <VALUE_TYPE kCode, class T>
struct IntegerColumn {
    static constexpr VALUE_TYPE kType = kCode;
    using Model = long double;

    // The model relies on a long double with a 64-bit mantissa, as on x86: there 2^64 - 1 and 2^64
    // are two numbers, so the kMax of u64 and the kMax + 1 searched for differ. In a long double
    // no wider than a double both would be 2^64.
    static constexpr long double kMin = static_cast<long double>(std::numeric_limits<T>::min());
    static constexpr long double kMax = static_cast<long double>(std::numeric_limits<T>::max());

    // The ends of the type, their neighbours and a few small numbers, so that 1500 records repeat
    // each value often. For an unsigned type kMin is 0, so 0 and 1 stand in the list twice and are
    // drawn twice as often.
    static std::vector<Model> Pool() {
        std::vector<Model> pool = {kMin, kMax, 0, 1, kMax - 1, kMin + 1, 42};
        if (kMin < 0) pool.insert(pool.end(), {-1, -42});
        return pool;
    }
    static Model RandomStored(std::mt19937& random) {
        const std::vector<Model> pool = Pool();
        return pool[random() % pool.size()];
    }
    // Half of the draws come from the pool; the rest split evenly between fractions from -2.5 to
    // 3.5, the numbers next to the type's range, and 1e20 or -1e20. Apart from one rounding,
    // explained in Held, these equal no record, yet they still serve as bounds of ranges.
    static Model RandomSearched(std::mt19937& random) {
        switch (random() % 6) {
            case 0:
                return Model(std::uniform_int_distribution<int>(-3, 3)(random)) + 0.5L;  // between two values
            case 1:
                return Held(random() % 2 ? kMax + 1 : kMin - 1);  // just beyond the type
            case 2:
                return Held(random() % 2 ? 1e20L : -1e20L);  // far beyond
            default:
                return RandomStored(random);
        }
    }
    // The number as `Value` can carry it: beyond 64 bits only as a double.
    static Model Held(Model x) {
        // For i64, kMin - 1 is -2^63 - 1, outside both 64-bit integer types, and as a double it
        // rounds to -2^63, which a record can hold. The model has to search for the rounded number
        // too, or it would expect no match where the field finds kMin.
        const bool whole = std::floor(x) == x;
        if (whole && x >= -9223372036854775808.0L && x < 18446744073709551616.0L) return x;
        return static_cast<Model>(static_cast<double>(x));
    }
    // Takes whole numbers of the column's type only. The sign picks the setter, since neither
    // 64-bit type covers both -1 and 2^64 - 1. The caller still has to call WriteRecord.
    static void Store(I_FieldEx& field, const Model& x) {
        const smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
        if (x < 0)
            value->put_LLong(static_cast<i64>(x));
        else
            value->put_ULLong(static_cast<u64>(x));
    }
    // Whole numbers within 64 bits as integers, the others as doubles (which hold them exactly).
    static smart_ptr<I_Value> Value(const Model& x) {
        if (std::floor(x) == x && x >= -9223372036854775808.0L && x < 9223372036854775808.0L) {
            smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong);
            value->put_LLong(static_cast<i64>(x));
            return value;
        }
        // Whole numbers get here from 2^63 up or from below -2^63; the test for x >= 0 sends the
        // latter on to the double, because casting them to u64 would be undefined.
        if (std::floor(x) == x && x >= 0 && x < 18446744073709551616.0L) {
            smart_ptr<I_Value> value = internal::CreateValue(kTypeULLong);
            value->put_ULLong(static_cast<u64>(x));
            return value;
        }
        // Left are halves such as 2.5, and 2^64 and 1e20 with either sign where drawn; Held has
        // already rounded the large ones, so this cast changes nothing and model and field search
        // for the same number.
        smart_ptr<I_Value> value = internal::CreateValue(kTypeDouble);
        value->put_Double(static_cast<double>(x));
        return value;
    }
};

using ColumnKinds =
    ::testing::Types<IntegerColumn<kTypeByte, u8>, IntegerColumn<kTypeShort, i16>, IntegerColumn<kTypeUShort, u16>,
                     IntegerColumn<kTypeMedium, i32>, IntegerColumn<kTypeUMedium, u32>, IntegerColumn<kTypeLong, i32>,
                     IntegerColumn<kTypeULong, u32>, IntegerColumn<kTypeLLong, i64>, IntegerColumn<kTypeULLong, u64>>;

// Keeps one nullable column and its model in step: record n of the table is entry n - 1 of the
// model. GoogleTest makes a new fixture for every test and the generator starts from the same
// seed, so the tests of one column type begin with the same records.
template <class Kind>
class FieldSearchModel : public ::testing::Test {
protected:
    using Model = typename Kind::Model;
    // That is 23 full words of 64 records and 28 records more, so a search also has to end inside
    // a word.
    static constexpr u32 kSlots = 1500;

    void SetUp() override {
        table = TestTable::Make(3);
        table->AddSlots(kSlots);
        field = AddColumn(table, "v", Kind::kType, kFieldNullable);
        model.values.resize(kSlots);
        model.alive.assign(kSlots, true);
        for (RecID rec = 1; rec <= kSlots; ++rec) {
            if (random() % 7 == 0) {
                field->put_IsNull(true, kChangeWithoutOldValue);
            } else {
                model.values[rec - 1] = Kind::RandomStored(random);
                Kind::Store(*field, *model.values[rec - 1]);
            }
            field->WriteRecord(rec);
        }
        // Dead records keep their values in the files; no search may find them.
        for (RecID rec = 1; rec <= kSlots; ++rec)
            if (random() % 10 == 0) {
                // The model keeps the dead record's value as well; just the flag in `alive` hides
                // it from Where.
                table->KillRecord(rec);
                model.alive[rec - 1] = false;
            }
        selection = table->MakeEmptySelection();
        for (RecID rec = 1; rec <= kSlots; ++rec)
            if (model.alive[rec - 1] && random() % 2 == 0) selection->Append(rec);
        // Switched on after the writes and kills, so the index is made from a complete column
        // instead of following each write.
        field->put_Indexed(true);
    }

    // One bound in four is open. The two ends of a range are drawn independently, so low may lie
    // above high, such as 42 and 0; the model then finds nothing and the searches must answer
    // null.
    std::optional<Model> Bound() {
        if (random() % 4 == 0) return std::nullopt;
        return Kind::RandomSearched(random);
    }
    smart_ptr<I_Value> ValueOf(const std::optional<Model>& x) { return x ? Kind::Value(*x) : nullptr; }

    // A fixed seed for each type lets a failing run be repeated. Every draw moves the generator
    // on: one draw more in SetUp gives the tests other searches.
    std::mt19937 random{Kind::kType};
    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
    ColumnModel<Kind> model;
    smart_ptr<BitSet> selection;
};

TYPED_TEST_SUITE(FieldSearchModel, ColumnKinds);

// The searches answer null, never an empty set, when no record matches.
#define EXPECT_SAME_RECORDS(found, expected)                                    \
    do {                                                                        \
        const auto& found_ = (found);                                           \
        const auto& expected_ = (expected);                                     \
        EXPECT_EQ(Members(found_), expected_);                                  \
        EXPECT_EQ(found_ == nullptr, expected_.empty()) << "null iff no match"; \
    } while (0)

TYPED_TEST(FieldSearchModel, AnswersEveryValueAndRangeSearchAsTheModelOnBothRoads) {
    // Without an index, the pass that allows one could take the record-by-record road as well, and
    // the test would compare one road twice.
    ASSERT_TRUE(this->field->get_Storage()->get_Index(false));
    for (int round = 0; round < 60; ++round) {
        const auto x = TypeParam::RandomSearched(this->random);
        const auto low = this->Bound(), high = this->Bound();
        const bool lowIn = this->random() % 2, highIn = this->random() % 2;
        const auto y = TypeParam::RandomSearched(this->random), z = TypeParam::RandomSearched(this->random);
        // From 0 to 3 records. A limit of 0 means no records, not all of them: the expected lists
        // are then cut to nothing.
        const u32 limit = this->random() % 4;
        for (const smart_ptr<BitSet>& selection : {smart_ptr<BitSet>(), this->selection}) {
            const BitSet* within = selection.get();
            const std::set<RecID> equal = this->model.Equal(within, x);
            const std::set<RecID> inRange = this->model.InRange(within, low, lowIn, high, highIn);
            std::set<RecID> listed = this->model.Equal(within, y);
            listed.merge(this->model.Equal(within, z));
            std::set<RecID> listedAndRange = listed;
            listedAndRange.insert(inRange.begin(), inRange.end());
            // A std::set runs in ascending order, so cutting these lists leaves the lowest RecIDs.
            // A limited search must therefore return the first matches by RecID on the index road
            // too, although an index is ordered by value.
            std::vector<RecID> firstEqual(equal.begin(), equal.end()), firstInRange(inRange.begin(), inRange.end());
            firstEqual.resize(std::min<size_t>(firstEqual.size(), limit));
            firstInRange.resize(std::min<size_t>(firstInRange.size(), limit));

            for (bool noIndex : {true, false}) {
                SCOPED_TRACE(testing::Message() << "round " << round << (selection ? " within a selection" : "")
                                                << (noIndex ? " without" : " with") << " the index");
                I_FieldEx& f = *this->field;
                // An open end is never passed as inclusive: `lowIn && low` is false without a low
                // bound. The model ignores lowIn in that case.
                const smart_ptr<Range> range =
                    make_counted<Range>(lowIn && low, this->ValueOf(low), this->ValueOf(high), highIn && high);
                EXPECT_SAME_RECORDS(f.FindValue(TypeParam::Value(x), selection, noIndex), equal);
                EXPECT_SAME_RECORDS(f.FindNotValue(TypeParam::Value(x), selection, noIndex),
                                    this->model.NotEqual(within, x));
                EXPECT_SAME_RECORDS(f.FindRange(range, selection, noIndex), inRange);

                // More than 1500 records could ever give, so the comparison below fails if
                // ValueExists leaves the count unwritten when nothing matches.
                u32 count = 0xDEAD;
                EXPECT_EQ(f.ValueExists(TypeParam::Value(x), selection, &count, noIndex), !equal.empty());
                EXPECT_EQ(count, equal.size());
                EXPECT_EQ(f.ValueExists(TypeParam::Value(x), selection, nullptr, noIndex), !equal.empty());
                EXPECT_EQ(f.FindFirstValue(TypeParam::Value(x), selection, noIndex),
                          equal.empty() ? 0 : *equal.begin());
                // Members turns a null array set into an empty list, so null and empty both pass
                // here, unlike in EXPECT_SAME_RECORDS.
                EXPECT_EQ(Members(f.FindValueAsArraySet(TypeParam::Value(x), selection, limit, noIndex)), firstEqual);
                EXPECT_EQ(Members(f.FindRangeAsArraySet(range, selection, limit, noIndex)), firstInRange);

                auto values = make_counted<ValueList>();
                values->AddItem(TypeParam::Value(y));
                values->AddItem(TypeParam::Value(z));
                EXPECT_SAME_RECORDS(f.FindValues(values, selection, noIndex), listed);
                auto ranges = make_counted<RangeList>();
                ranges->AddItem(range);
                EXPECT_SAME_RECORDS(f.FindRanges(ranges, selection, noIndex), inRange);
                // A new list with the same values, so that nothing FindValues may have done to the
                // first one can affect this search. The list of ranges serves both searches.
                values = make_counted<ValueList>();
                values->AddItem(TypeParam::Value(y));
                values->AddItem(TypeParam::Value(z));
                EXPECT_SAME_RECORDS(f.FindValuesAndRanges(values, ranges, selection, noIndex), listedAndRange);
            }
        }
    }
}

// A calculated field whose formula reads the column gives the column's values; its searches
// work each record's value out from the formula, NULLs and dead records as they are.
TYPED_TEST(FieldSearchModel, ACalculatedCopyAnswersAsTheModel) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodTree(smart_ptr<I_Unknown>(MakeTypedFieldNode(this->field, kAliasNone))));
    const smart_ptr<I_FieldEx> copy =
        CreateTableField(this->table, String("copy"), TypeParam::kType, kFieldNullable, properties);
    // A field that did not take the method tree would be an ordinary stored column, and its
    // searches would read its own records rather than the formula.
    ASSERT_TRUE(copy->get_IsMethod());
    I_FieldEx& f = *copy;
    for (int round = 0; round < 40; ++round) {
        const auto x = TypeParam::RandomSearched(this->random);
        const auto low = this->Bound(), high = this->Bound();
        const bool lowIn = this->random() % 2, highIn = this->random() % 2;
        const auto y = TypeParam::RandomSearched(this->random);
        for (const smart_ptr<BitSet>& selection : {smart_ptr<BitSet>(), this->selection}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (selection ? " within a selection" : ""));
            const BitSet* within = selection.get();
            const std::set<RecID> inRange = this->model.InRange(within, low, lowIn, high, highIn);
            const smart_ptr<Range> range =
                make_counted<Range>(lowIn && low, this->ValueOf(low), this->ValueOf(high), highIn && high);
            EXPECT_SAME_RECORDS(f.FindValue(TypeParam::Value(x), selection, true), this->model.Equal(within, x));
            EXPECT_SAME_RECORDS(f.FindNotValue(TypeParam::Value(x), selection, true), this->model.NotEqual(within, x));
            EXPECT_SAME_RECORDS(f.FindRange(range, selection, true), inRange);
            auto values = make_counted<ValueList>();
            values->AddItem(TypeParam::Value(x));
            values->AddItem(TypeParam::Value(y));
            auto ranges = make_counted<RangeList>();
            ranges->AddItem(range);
            std::set<RecID> listed = this->model.Equal(within, x);
            listed.merge(this->model.Equal(within, y));
            listed.insert(inRange.begin(), inRange.end());
            EXPECT_SAME_RECORDS(f.FindValuesAndRanges(values, ranges, selection, true), listed);
        }
    }
}

TYPED_TEST(FieldSearchModel, AnswersNullsAndDistinctValuesAsTheModel) {
    for (const smart_ptr<BitSet>& selection : {smart_ptr<BitSet>(), this->selection}) {
        const BitSet* within = selection.get();
        EXPECT_SAME_RECORDS(this->field->FindNulls(selection), this->model.Nulls(within));
        // Only the members are compared, so for no match either null or an empty set would pass;
        // the other two searches must answer null.
        EXPECT_EQ(Members(this->field->FindNotNulls(selection)),
                  this->model.Where(within, [](const auto& v) { return v.has_value(); }));
        // Within a selection the first record of a value is the first selected one. If records 2
        // and 5 hold 42 and only 5 is selected, 5 is expected.
        EXPECT_SAME_RECORDS(this->field->FindDistinct(selection), this->model.Distinct(within));
    }
}

// The value of a calculated field is its formula's 64-bit result, and that is the number its
// searches test among the records whose result the field's type holds; a search that meets a
// record whose result it cannot hold is refused, as a read of that record is.
template <VALUE_TYPE kCode, class T>
void ExpectResultsSearched(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& wide,
                           const std::vector<std::optional<i64>>& stored, std::mt19937& random) {
    SCOPED_TRACE(testing::Message() << "type " << kCode);
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodTree(smart_ptr<I_Unknown>(MakeTypedFieldNode(wide, kAliasNone))));
    // The type code in the name keeps the columns apart, because all calls add theirs to one
    // table.
    const smart_ptr<I_FieldEx> calculated =
        CreateTableField(table, String("calculated").addULLong(kCode), kCode, kFieldNullable, properties);
    constexpr long double kMin = static_cast<long double>(std::numeric_limits<T>::min());
    constexpr long double kMax = static_cast<long double>(std::numeric_limits<T>::max());
    // Compared as long double, since i64 and T may differ in sign: converted to u64, -1 would
    // become 2^64 - 1 and seem to fit.
    const auto holds = [&](i64 v) {
        const long double x = static_cast<long double>(v);
        return kMin <= x && x <= kMax;
    };
    // The records a search can go through without being refused. A NULL has no result to test
    // against the type, so those records belong here too.
    const smart_ptr<BitSet> held = table->MakeEmptySelection();
    // Stays false for kTypeLLong, which holds every i64; no search can be refused then, and the
    // last two checks are left out.
    bool beyond = false;
    for (RecID rec = 1; rec <= stored.size(); ++rec) {
        if (!stored[rec - 1] || holds(*stored[rec - 1]))
            held->Append(rec);
        else
            beyond = true;
    }
    // `inside` picks the records from low to high, both included, or else all others. Called with
    // low twice and false, it gives the expected answer of FindNotValue. NULLs are in neither
    // answer.
    auto within = [&](long double low, long double high, bool inside) {
        std::set<RecID> found;
        for (RecID rec = 1; rec <= stored.size(); ++rec) {
            if (!stored[rec - 1] || !holds(*stored[rec - 1])) continue;
            const long double v = static_cast<long double>(*stored[rec - 1]);
            if ((low <= v && v <= high) == inside) found.insert(rec);
        }
        return found;
    };
    auto number = [](long double x) {
        smart_ptr<I_Value> value = internal::CreateValue(x < 0 ? kTypeLLong : kTypeULLong);
        if (x < 0)
            value->put_LLong(static_cast<i64>(x));
        else
            value->put_ULLong(static_cast<u64>(x));
        return value;
    };
    for (int round = 0; round < 30; ++round) {
        // Every third round spans nearly the whole type, starting and ending up to two away from
        // its ends: for u8 from 0, 1 or 2 to 253, 254 or 255.
        long double low = kMin + static_cast<long double>(random() % 3);
        long double high = kMax - static_cast<long double>(random() % 3);
        if (round % 3 != 0) {
            // The other rounds start from a stored value, cut to T so that both bounds are values
            // of the type. For u8 a picked 256 becomes 0 and 300 becomes 44, which gives the range
            // 0 to 44; std::min and std::max put the ends in order.
            const i64 picked = stored[random() % stored.size()].value_or(0);
            const long double a = static_cast<long double>(static_cast<T>(picked));
            const long double b = static_cast<long double>(static_cast<T>(random() % 2 ? 300 : -2));
            low = std::min(a, b), high = std::max(a, b);
        }
        const smart_ptr<Range> range = make_counted<Range>(true, number(low), number(high), true);
        EXPECT_SAME_RECORDS(calculated->FindRange(range, held, true), within(low, high, true));
        EXPECT_SAME_RECORDS(calculated->FindNotValue(number(low), held, true), within(low, low, false));
        // Null instead of `held` lets the search meet the records beyond the type. It must throw
        // whatever the bounds are, rather than skip them.
        if (beyond) {
            EXPECT_EQ(CodeOf([&] { calculated->FindRange(range, nullptr, true); }), err::kValueError);
            EXPECT_EQ(CodeOf([&] { calculated->FindNotValue(number(low), nullptr, true); }), err::kValueError);
        }
    }
}

TEST(CalculatedFieldSearch, TestsTheFormulasResultWhereTheFieldsTypeHoldsItAndRefusesItElsewhere) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    constexpr u32 kSlots = 700;
    table->AddSlots(kSlots);
    const smart_ptr<I_FieldEx> wide = AddColumn(table, "wide", kTypeLLong, kFieldNullable);
    // Some numbers lie outside a type yet have low bits it could hold: 65536 + 7 cut to 16 bits is
    // 7, and 2^32 + 5 cut to 32 bits is 5. A search that cut results to the type would accept them
    // instead of refusing.
    const i64 pool[] = {0,
                        -1,
                        -2,
                        255,
                        256,
                        300,
                        -32768,
                        65535,
                        65536 + 7,
                        i64(1) << 31,
                        (i64(1) << 32) + 5,
                        -(i64(1) << 40) - 3,
                        INT64_MIN,
                        INT64_MAX,
                        42};
    std::mt19937 random(kSlots);
    std::vector<std::optional<i64>> stored(kSlots);
    for (RecID rec = 1; rec <= kSlots; ++rec) {
        if (random() % 9 == 0) {
            wide->put_IsNull(true, kChangeWithoutOldValue);
        } else {
            stored[rec - 1] = pool[random() % std::size(pool)];
            wide->get_ValueForChange(kChangeWithoutOldValue)->put_LLong(*stored[rec - 1]);
        }
        wide->WriteRecord(rec);
    }
    ExpectResultsSearched<kTypeByte, u8>(table, wide, stored, random);
    ExpectResultsSearched<kTypeShort, i16>(table, wide, stored, random);
    ExpectResultsSearched<kTypeUShort, u16>(table, wide, stored, random);
    ExpectResultsSearched<kTypeLong, i32>(table, wide, stored, random);
    ExpectResultsSearched<kTypeULong, u32>(table, wide, stored, random);
    ExpectResultsSearched<kTypeLLong, i64>(table, wide, stored, random);
    ExpectResultsSearched<kTypeULLong, u64>(table, wide, stored, random);
}

// A result beyond the type's range is refused wherever it lies in a word of 64 records (first,
// middle, last, the next word's first, the last record) and whatever sense the formula's 64-bit
// result has; the results at the very ends of the range are held. The numbers are the bits of
// the source column, read as unsigned where it is ULLong.
TEST(CalculatedFieldSearch, RefusesEachResultBeyondItsTypeWhereverItLiesAndHoldsTheEnds) {
    struct Case {
        VALUE_TYPE type;
        bool unsignedSource;
        i64 low, high;            // the ends of what the type holds
        std::vector<i64> beyond;  // results just and far beyond them
    };
    constexpr i64 kTop = i64(u64(1) << 63);  // 2^63 as unsigned bits
    // The source limits what can occur: an unsigned one has no results below 0, so kTypeShort
    // starts at 0 there, and a signed one ends at INT64_MAX, so kTypeULLong does too. Where the
    // type holds all results of the source, `beyond` is empty and nothing is refused.
    const Case cases[] = {
        {kTypeByte, false, 0, 255, {-1, 256}},
        {kTypeShort, false, -32768, 32767, {-32769, 32768}},
        {kTypeUShort, false, 0, 65535, {-1, 65536}},
        {kTypeLong, false, INT32_MIN, INT32_MAX, {i64(INT32_MIN) - 1, i64(INT32_MAX) + 1, INT64_MIN}},
        {kTypeULong, false, 0, UINT32_MAX, {-1, i64(UINT32_MAX) + 1}},
        {kTypeLLong, false, INT64_MIN, INT64_MAX, {}},
        {kTypeULLong, false, 0, INT64_MAX, {-1, INT64_MIN}},
        {kTypeByte, true, 0, 255, {256, -1}},
        {kTypeShort, true, 0, 32767, {32768, kTop}},
        {kTypeUShort, true, 0, 65535, {65536, -1}},
        {kTypeLong, true, 0, INT32_MAX, {i64(INT32_MAX) + 1, -1}},
        {kTypeULong, true, 0, UINT32_MAX, {i64(UINT32_MAX) + 1, kTop}},
        {kTypeLLong, true, 0, INT64_MAX, {kTop, -1}},
        {kTypeULLong, true, 0, -1, {}},
    };
    constexpr RecID kSlots = 130;
    // Must not be one of `places`: the loop below puts an ordinary value back at each place, which
    // would end the NULL.
    constexpr RecID kNull = 3;
    const RecID places[] = {1, 40, 64, 65, kSlots};
    smart_ptr<TestTable> table = TestTable::Make(5);
    table->AddSlots(kSlots);
    // Indexed by `unsignedSource`: false picks the signed column, true the unsigned one.
    const smart_ptr<I_FieldEx> sources[] = {AddColumn(table, "s", kTypeLLong, kFieldNullable),
                                            AddColumn(table, "u", kTypeULLong, kFieldNullable)};
    const auto write = [&](I_FieldEx& source, bool asUnsigned, RecID rec, i64 bits) {
        const smart_ptr<I_Value> value = source.get_ValueForChange(kChangeWithoutOldValue);
        if (asUnsigned)
            value->put_ULLong(u64(bits));
        else
            value->put_LLong(bits);
        source.WriteRecord(rec);
    };
    const auto number = [](i64 bits, bool asUnsigned) {
        smart_ptr<I_Value> value = internal::CreateValue(asUnsigned ? kTypeULLong : kTypeLLong);
        if (asUnsigned)
            value->put_ULLong(u64(bits));
        else
            value->put_LLong(bits);
        return value;
    };
    // Each case rewrites all records of its source, so nothing from an earlier case remains in
    // them.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.unsignedSource ? ", unsigned" : ", signed"));
        I_FieldEx& source = *sources[c.unsignedSource];
        // Odd records hold the low end, even ones the high end.
        std::set<RecID> every, highs;
        for (RecID rec = 1; rec <= kSlots; ++rec) {
            if (rec == kNull) {
                // Record 3 is odd but goes into neither expected set: the range over the whole
                // type must leave the NULL out without being refused because of it.
                source.put_IsNull(true, kChangeWithoutOldValue);
                source.WriteRecord(rec);
                continue;
            }
            write(source, c.unsignedSource, rec, rec % 2 ? c.low : c.high);
            every.insert(rec);
            if (rec % 2 == 0) highs.insert(rec);
        }
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(
            new Prop_MethodTree(smart_ptr<I_Unknown>(MakeTypedFieldNode(sources[c.unsignedSource], kAliasNone))));
        const smart_ptr<I_FieldEx> calculated = CreateTableField(
            table, String("c").addULLong(c.type).addULLong(c.unsignedSource), c.type, kFieldNullable, properties);
        const smart_ptr<Range> whole =
            make_counted<Range>(true, number(c.low, c.unsignedSource), number(c.high, c.unsignedSource), true);
        EXPECT_SAME_RECORDS(calculated->FindRange(whole, nullptr, true), every);
        EXPECT_SAME_RECORDS(calculated->FindValue(number(c.high, c.unsignedSource), nullptr, true), highs);
        for (const i64 beyond : c.beyond) {
            // The refusal must name the result in the sense of its source: the bits of -1 are
            // 18446744073709551615 for the unsigned one.
            const std::string text = c.unsignedSource ? std::to_string(u64(beyond)) : std::to_string(beyond);
            for (const RecID place : places) {
                SCOPED_TRACE(testing::Message() << text << " at record " << place);
                write(source, c.unsignedSource, place, beyond);
                try {
                    calculated->FindRange(whole, nullptr, true);
                    ADD_FAILURE() << "the search was not refused";
                } catch (const xException& e) {
                    EXPECT_EQ(e.get_ErrorCode(), err::kValueError);
                    // Stops the test before a std::u16string is made from a null pointer, which is
                    // undefined. Digits and a minus sign are ASCII, so widening the text char by
                    // char gives its UTF-16 form.
                    ASSERT_NE(e.get_Text(1), nullptr);
                    EXPECT_EQ(std::u16string(e.get_Text(1)), std::u16string(text.begin(), text.end()));
                }
                // Without that record the rest answers.
                const smart_ptr<BitSet> others = table->MakeEmptySelection();
                // The bad result is still in the column; just the selection leaves it out, so a
                // result outside the selection must not get the search refused.
                for (RecID rec : every)
                    if (rec != place) others->Append(rec);
                std::set<RecID> expected = every;
                expected.erase(place);
                EXPECT_SAME_RECORDS(calculated->FindRange(whole, others, true), expected);
                // Put back before the next place is tried: otherwise the search of the others
                // would meet this record and be refused.
                write(source, c.unsignedSource, place, place % 2 ? c.low : c.high);
            }
        }
    }
}

}  // namespace
}  // namespace kor::test
