// Every search of a column, on random records with NULLs and dead records, with and without a
// selection, gives on the index road and on the record-by-record road the records that a
// plain model of the column gives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fields/search/search_model.h"
#include "fields/support/columns.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

// Integer columns: values by their true value, searched for also by values of other types
// (fractions, numbers beyond the type) that no record can hold.
template <VALUE_TYPE kCode, class T>
struct IntegerColumn {
    static constexpr VALUE_TYPE kType = kCode;
    using Model = long double;

    static constexpr long double kMin = static_cast<long double>(std::numeric_limits<T>::min());
    static constexpr long double kMax = static_cast<long double>(std::numeric_limits<T>::max());

    static std::vector<Model> Pool() {
        std::vector<Model> pool = {kMin, kMax, 0, 1, kMax - 1, kMin + 1, 42};
        if (kMin < 0) pool.insert(pool.end(), {-1, -42});
        return pool;
    }
    static Model RandomStored(std::mt19937& random) {
        const std::vector<Model> pool = Pool();
        return pool[random() % pool.size()];
    }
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
        const bool whole = std::floor(x) == x;
        if (whole && x >= -9223372036854775808.0L && x < 18446744073709551616.0L) return x;
        return static_cast<Model>(static_cast<double>(x));
    }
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
        if (std::floor(x) == x && x >= 0 && x < 18446744073709551616.0L) {
            smart_ptr<I_Value> value = internal::CreateValue(kTypeULLong);
            value->put_ULLong(static_cast<u64>(x));
            return value;
        }
        smart_ptr<I_Value> value = internal::CreateValue(kTypeDouble);
        value->put_Double(static_cast<double>(x));
        return value;
    }
};

using ColumnKinds =
    ::testing::Types<IntegerColumn<kTypeByte, u8>, IntegerColumn<kTypeShort, i16>, IntegerColumn<kTypeUShort, u16>,
                     IntegerColumn<kTypeMedium, i32>, IntegerColumn<kTypeUMedium, u32>, IntegerColumn<kTypeLong, i32>,
                     IntegerColumn<kTypeULong, u32>, IntegerColumn<kTypeLLong, i64>, IntegerColumn<kTypeULLong, u64>>;

template <class Kind>
class FieldSearchModel : public ::testing::Test {
protected:
    using Model = typename Kind::Model;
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
                table->KillRecord(rec);
                model.alive[rec - 1] = false;
            }
        selection = table->MakeEmptySelection();
        for (RecID rec = 1; rec <= kSlots; ++rec)
            if (model.alive[rec - 1] && random() % 2 == 0) selection->Append(rec);
        field->put_Indexed(true);
    }

    std::optional<Model> Bound() {
        if (random() % 4 == 0) return std::nullopt;
        return Kind::RandomSearched(random);
    }
    smart_ptr<I_Value> ValueOf(const std::optional<Model>& x) { return x ? Kind::Value(*x) : nullptr; }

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
    ASSERT_TRUE(this->field->get_Storage()->get_Index(false));
    for (int round = 0; round < 60; ++round) {
        const auto x = TypeParam::RandomSearched(this->random);
        const auto low = this->Bound(), high = this->Bound();
        const bool lowIn = this->random() % 2, highIn = this->random() % 2;
        const auto y = TypeParam::RandomSearched(this->random), z = TypeParam::RandomSearched(this->random);
        const u32 limit = this->random() % 4;
        for (const smart_ptr<BitSet>& selection : {smart_ptr<BitSet>(), this->selection}) {
            const BitSet* within = selection.get();
            const std::set<RecID> equal = this->model.Equal(within, x);
            const std::set<RecID> inRange = this->model.InRange(within, low, lowIn, high, highIn);
            std::set<RecID> listed = this->model.Equal(within, y);
            listed.merge(this->model.Equal(within, z));
            std::set<RecID> listedAndRange = listed;
            listedAndRange.insert(inRange.begin(), inRange.end());
            std::vector<RecID> firstEqual(equal.begin(), equal.end()), firstInRange(inRange.begin(), inRange.end());
            firstEqual.resize(std::min<size_t>(firstEqual.size(), limit));
            firstInRange.resize(std::min<size_t>(firstInRange.size(), limit));

            for (bool noIndex : {true, false}) {
                SCOPED_TRACE(testing::Message() << "round " << round << (selection ? " within a selection" : "")
                                                << (noIndex ? " without" : " with") << " the index");
                I_FieldEx& f = *this->field;
                const smart_ptr<Range> range =
                    make_counted<Range>(lowIn && low, this->ValueOf(low), this->ValueOf(high), highIn && high);
                EXPECT_SAME_RECORDS(f.FindValue(TypeParam::Value(x), selection, noIndex), equal);
                EXPECT_SAME_RECORDS(f.FindNotValue(TypeParam::Value(x), selection, noIndex),
                                    this->model.NotEqual(within, x));
                EXPECT_SAME_RECORDS(f.FindRange(range, selection, noIndex), inRange);

                u32 count = 0xDEAD;
                EXPECT_EQ(f.ValueExists(TypeParam::Value(x), selection, &count, noIndex), !equal.empty());
                EXPECT_EQ(count, equal.size());
                EXPECT_EQ(f.ValueExists(TypeParam::Value(x), selection, nullptr, noIndex), !equal.empty());
                EXPECT_EQ(f.FindFirstValue(TypeParam::Value(x), selection, noIndex),
                          equal.empty() ? 0 : *equal.begin());
                EXPECT_EQ(Members(f.FindValueAsArraySet(TypeParam::Value(x), selection, limit, noIndex)), firstEqual);
                EXPECT_EQ(Members(f.FindRangeAsArraySet(range, selection, limit, noIndex)), firstInRange);

                auto values = make_counted<ValueList>();
                values->AddItem(TypeParam::Value(y));
                values->AddItem(TypeParam::Value(z));
                EXPECT_SAME_RECORDS(f.FindValues(values, selection, noIndex), listed);
                auto ranges = make_counted<RangeList>();
                ranges->AddItem(range);
                EXPECT_SAME_RECORDS(f.FindRanges(ranges, selection, noIndex), inRange);
                values = make_counted<ValueList>();
                values->AddItem(TypeParam::Value(y));
                values->AddItem(TypeParam::Value(z));
                EXPECT_SAME_RECORDS(f.FindValuesAndRanges(values, ranges, selection, noIndex), listedAndRange);
            }
        }
    }
}

TYPED_TEST(FieldSearchModel, AnswersNullsAndDistinctValuesAsTheModel) {
    for (const smart_ptr<BitSet>& selection : {smart_ptr<BitSet>(), this->selection}) {
        const BitSet* within = selection.get();
        EXPECT_SAME_RECORDS(this->field->FindNulls(selection), this->model.Nulls(within));
        EXPECT_EQ(Members(this->field->FindNotNulls(selection)),
                  this->model.Where(within, [](const auto& v) { return v.has_value(); }));
        EXPECT_SAME_RECORDS(this->field->FindDistinct(selection), this->model.Distinct(within));
    }
}

}  // namespace
}  // namespace kor::test
