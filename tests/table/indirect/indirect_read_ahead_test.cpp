#include <algorithm>
#include <optional>
#include <random>

#include "table/indirect/indirect_fixture.h"
#include "table/indirect/result_read_ahead.h"

namespace kor::test {
namespace {

// The size of the original and how many of its records the result shows.
struct Shape {
    u32 records;
    u32 rows;
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.rows << " of " << shape.records << " records"; }

// A result of `rows` records in a scrambled order, over five columns of an original of
// `records` records. The model is what the records were given: record r holds a = 7 r,
// b = r - 1000 except in every fifth record, where b is NULL, w a random 64-bit number or, one
// time in three, NULL, s = r - 3000, a 64-bit number that fits in 32 bits, except in every
// seventh record, where it is NULL, u = 0xF0000000 + r, above the signed 32-bit numbers, h
// a 2-byte number, negative in every odd record and NULL in every eleventh, and d a real with
// a fraction, NULL in every thirteenth; e = -3 r - 7, f = r mod 65536 as a 2-byte unsigned
// number and g = r mod 256 as a byte never hold NULL, so that with a and u five columns are
// read in 32 bits together. The walks cover
// several blocks of the read-ahead. Over a small original the blocks come from a copy of the
// whole columns; over a large one each block reads the stretches of the files it touches.
class IndirectReadAhead : public IndirectTest, public testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        IndirectTest::SetUp();
        w = original->AddFieldEx(String("w"), kTypeLLong, kFieldNullable, nullptr);
        s = original->AddFieldEx(String("s"), kTypeLLong, kFieldNullable, nullptr);
        u = original->AddFieldEx(String("u"), kTypeULong, kFieldNullable, nullptr);
        h = original->AddFieldEx(String("h"), kTypeShort, kFieldNullable, nullptr);
        d = original->AddFieldEx(String("d"), kTypeDouble, kFieldNullable, nullptr);
        e = original->AddFieldEx(String("e"), kTypeLong, 0, nullptr);
        f = original->AddFieldEx(String("f"), kTypeUShort, 0, nullptr);
        g = original->AddFieldEx(String("g"), kTypeByte, 0, nullptr);
        const u32 records = GetParam().records;
        std::mt19937_64 random(5);
        model.resize(records + 1);
        for (RecID r = 1; r <= records; ++r) {
            const u64 drawn = random();
            Row& row = model[r];
            row.a = i32(7 * r);
            if (r % 5 != 0) row.b = i32(r) - 1000;
            if (drawn % 3 != 0) row.w = i64(drawn);
            if (r % 7 != 0) row.s = i64(r) - 3000;
            row.u = 0xF0000000u + r;
            if (r % 11 != 0) row.h = i16(r % 2 != 0 ? -i32(r % 30000) : i32(r % 30000));
            if (r % 13 != 0) row.d = r * 0.25 - 100.5;
            row.e = -3 * i32(r) - 7;
            row.f = u16(r);
            row.g = u8(r);
            a->get_ValueForChange(kKeepOldValue)->put_Long(row.a);
            PutOrNull(b, row.b);
            PutOrNull(w, row.w);
            PutOrNull(s, row.s);
            u->get_ValueForChange(kKeepOldValue)->put_ULLong(row.u);
            PutOrNull(h, row.h);
            if (row.d)
                d->get_ValueForChange(kKeepOldValue)->put_Double(*row.d);
            else
                d->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
            e->get_ValueForChange(kKeepOldValue)->put_Long(row.e);
            f->get_ValueForChange(kKeepOldValue)->put_ULLong(row.f);
            g->get_ValueForChange(kKeepOldValue)->put_ULLong(row.g);
            original->AddRecord();
        }
        std::vector<RecID> all(records);
        for (RecID r = 1; r <= records; ++r) all[r - 1] = r;
        std::shuffle(all.begin(), all.end(), std::mt19937(11));
        order.assign(all.begin(), all.begin() + GetParam().rows);
        Order(order);
        columns = {Column(a), Column(b), Column(w), Column(s), Column(u),
                   Column(h), Column(d), Column(e), Column(f), Column(g)};
    }

    template <class T>
    static void PutOrNull(const smart_ptr<I_FieldEx>& field, const std::optional<T>& value) {
        if (value)
            field->get_ValueForChange(kKeepOldValue)->put_LLong(*value);
        else
            field->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
    }

    // Whether the current row shows the model's values of its record; a message when not.
    std::string Mismatch() const {
        const RecID rec = indirect->get_RecID();
        if (rec == 0 || rec >= model.size()) return "no record";
        if (rec != order[indirect->get_Position() - 1]) return "another record";
        const Row& want = model[rec];
        const auto same = [](const smart_ptr<TestColumn>& column, std::optional<i64> value) {
            const smart_ptr<I_Value> shown = column->get_Value();
            return shown->get_IsNull() ? !value : value && shown->get_LLong() == *value;
        };
        if (!same(columns[0], want.a) || !same(columns[1], want.b) || !same(columns[2], want.w) ||
            !same(columns[3], want.s) || !same(columns[5], want.h) || columns[4]->get_Value()->get_IsNull() ||
            columns[4]->get_Value()->get_ULLong() != want.u || columns[6]->get_Value()->get_IsNull() != !want.d ||
            (want.d && columns[6]->get_Value()->get_Double() != *want.d) || !same(columns[7], want.e) ||
            !same(columns[8], want.f) || !same(columns[9], want.g))
            return "record " + std::to_string(rec) + " shows other values";
        return "";
    }
    int Reads() const {
        int reads = 0;
        for (const smart_ptr<TestColumn>& column : columns) reads += column->reads;
        return reads;
    }

    struct Row {
        i32 a = 0;
        std::optional<i32> b;
        std::optional<i64> w, s;
        u32 u = 0;
        std::optional<i16> h;
        std::optional<double> d;
        i32 e = 0;
        u16 f = 0;
        u8 g = 0;
    };
    smart_ptr<I_FieldEx> w, s, u, h, d, e, f, g;
    std::vector<RecID> order;
    std::vector<Row> model;  // by RecID
    std::vector<smart_ptr<TestColumn>> columns;
};

TEST_P(IndirectReadAhead, WalksTheResultForwardWithEveryRecordsStoredValues) {
    ASSERT_TRUE(indirect->FirstRecord());
    u32 rows = 1;
    EXPECT_EQ(Mismatch(), "");
    while (indirect->NextRecord()) {
        ++rows;
        ASSERT_EQ(Mismatch(), "") << "at row " << rows;
    }
    EXPECT_EQ(rows, GetParam().rows);
    // The rows came from blocks, not from the columns' own reads.
    EXPECT_EQ(Reads(), 0);
}

TEST_P(IndirectReadAhead, ShowsValuesWrittenWhileTheWalkGoesOn) {
    ASSERT_TRUE(indirect->FirstRecord());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(indirect->NextRecord());
    // Rows 12 and 200 change after their blocks may have been read.
    for (const u32 position : {12u, 200u}) {
        const RecID rec = order[position - 1];
        original->put_RecID(rec);
        original->ReadRecord(nullptr);
        a->get_ValueForChange(kKeepOldValue)->put_Long(-1);
        b->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
        original->UpdateRecord(rec);
        model[rec].a = -1;
        model[rec].b = std::nullopt;
    }
    u32 position = 11;
    while (indirect->NextRecord()) {
        ++position;
        ASSERT_EQ(Mismatch(), "") << "at row " << position;
    }
    EXPECT_EQ(position, GetParam().rows);
}

// Moves back, jumps and a new order among forward steps: each row still shows its record.
TEST_P(IndirectReadAhead, ShowsEachRowsRecordAfterAnyMove) {
    const auto forward = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(indirect->NextRecord());
            ASSERT_EQ(Mismatch(), "") << "at row " << indirect->get_Position();
        }
    };
    ASSERT_TRUE(indirect->FirstRecord());
    forward(70);
    ASSERT_TRUE(indirect->PrevRecord());
    EXPECT_EQ(Mismatch(), "");
    forward(3);
    ASSERT_TRUE(indirect->GoToPosition(150));
    EXPECT_EQ(Mismatch(), "");
    forward(40);
    ASSERT_TRUE(indirect->LastRecord());
    EXPECT_EQ(Mismatch(), "");
    ASSERT_TRUE(indirect->GoToPosition(5));
    forward(100);

    // The result takes another order under the walk.
    std::reverse(order.begin(), order.end());
    Order(order);
    ASSERT_TRUE(indirect->GoToPosition(106));
    EXPECT_EQ(Mismatch(), "");
    forward(100);
}

// Work arrays outlive the walk that made them and serve the next one: a result walked while
// another is open, the first again after records changed, and one opened after both went each
// show the stored values.
TEST_P(IndirectReadAhead, ShowsStoredValuesWhenResultsShareWorkArrays) {
    const u32 rows = GetParam().rows;
    const auto walk = [&] {
        ASSERT_TRUE(indirect->FirstRecord());
        ASSERT_EQ(Mismatch(), "");
        for (u32 row = 2; row <= rows; ++row) {
            ASSERT_TRUE(indirect->NextRecord());
            ASSERT_EQ(Mismatch(), "") << "at row " << row;
        }
        EXPECT_FALSE(indirect->NextRecord());
    };
    const auto open = [&](std::vector<RecID> recs) {
        indirect = Table_Indirect::Make(original, String("result"), 0, kTableStorageArraySet, nullptr);
        order = std::move(recs);
        Order(order);
        columns = {Column(a), Column(b), Column(w), Column(s), Column(u),
                   Column(h), Column(d), Column(e), Column(f), Column(g)};
    };
    walk();
    const std::vector<RecID> firstOrder = order;
    std::pair first{indirect, columns};

    open(std::vector<RecID>(firstOrder.rbegin(), firstOrder.rend()));
    walk();
    EXPECT_EQ(Reads(), 0);

    for (u32 position = 1; position <= rows; position += 3) {
        const RecID rec = firstOrder[position - 1];
        original->put_RecID(rec);
        original->ReadRecord(nullptr);
        a->get_ValueForChange(kKeepOldValue)->put_Long(-i32(rec));
        w->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
        original->UpdateRecord(rec);
        model[rec].a = -i32(rec);
        model[rec].w = std::nullopt;
    }
    std::tie(indirect, columns) = std::move(first);
    order = firstOrder;
    walk();

    indirect = nullptr;
    columns.clear();
    open(firstOrder);
    walk();
    EXPECT_EQ(Reads(), 0);
}

// A result of every record of a small original reads whole columns; a result of few of many
// records reads stretches; a long walk over a larger original reads large blocks from whole
// columns, a stretch of records at a time; the largest makes work arrays large enough to be
// kept for the next walk.
constexpr u32 kFewRows = 3 * ResultReadAhead::kFirstRows + 50;
constexpr u32 kKeptRows = ScratchPool<u8>::kLeastBytes;
INSTANTIATE_TEST_SUITE_P(
    OriginalSizes, IndirectReadAhead,
    testing::Values(Shape{kFewRows, kFewRows}, Shape{2 * kFewRows * ResultReadAhead::kReadAllPart, kFewRows},
                    Shape{3 << ResultReadAhead::kStretchShift, 3 << ResultReadAhead::kStretchShift},
                    Shape{kKeptRows, kKeptRows}));

}  // namespace
}  // namespace kor::test
