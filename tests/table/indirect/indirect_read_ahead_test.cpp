#include <algorithm>
#include <optional>
#include <random>

#include "table/indirect/indirect_fixture.h"
#include "table/indirect/result_read_ahead.h"

namespace kor::test {
namespace {

// A result of kRows records in a scrambled order, over the columns a and b of an original of
// `GetParam()` records. The model is what the records were given: record r holds a = 7 r, and
// b = r - 1000 except in every fifth record, where b is NULL. The walks cover several blocks of
// the read-ahead. Over a small original the blocks come from a copy of the whole columns; over a
// large one each block reads the stretches of the files it touches.
class IndirectReadAhead : public IndirectTest, public testing::WithParamInterface<u32> {
public:
    static constexpr u32 kRows = 3 * ResultReadAhead::kFirstRows + 50;

protected:
    void SetUp() override {
        IndirectTest::SetUp();
        const u32 records = GetParam();
        for (RecID r = 1; r <= records; ++r) {
            a->get_ValueForChange(kKeepOldValue)->put_Long(i32(7 * r));
            if (r % 5 == 0)
                b->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
            else
                b->get_ValueForChange(kKeepOldValue)->put_Long(i32(r) - 1000);
            original->AddRecord();
        }
        std::vector<RecID> all(records);
        for (RecID r = 1; r <= records; ++r) all[r - 1] = r;
        std::shuffle(all.begin(), all.end(), std::mt19937(11));
        order.assign(all.begin(), all.begin() + kRows);
        Order(order);
        columnA = Column(a);
        columnB = Column(b);
        model.resize(records + 1);
        for (RecID r = 1; r <= records; ++r)
            model[r] = {i32(7 * r), r % 5 == 0 ? std::nullopt : std::optional<i32>(i32(r) - 1000)};
    }

    // Whether the current row shows the model's values of its record; a message when not.
    std::string Mismatch() const {
        const RecID rec = indirect->get_RecID();
        const smart_ptr<I_Value> x = columnA->get_Value(), y = columnB->get_Value();
        if (rec == 0 || rec >= model.size()) return "no record";
        if (rec != order[indirect->get_Position() - 1]) return "another record";
        const auto& [wantA, wantB] = model[rec];
        const bool rightB = y->get_IsNull() ? !wantB.has_value() : wantB.has_value() && y->get_Long() == *wantB;
        if (x->get_IsNull() || x->get_Long() != wantA || !rightB)
            return "record " + std::to_string(rec) + " shows other values";
        return "";
    }

    std::vector<RecID> order;
    std::vector<std::pair<i32, std::optional<i32>>> model;  // by RecID
    smart_ptr<TestColumn> columnA, columnB;
};

TEST_P(IndirectReadAhead, WalksTheResultForwardWithEveryRecordsStoredValues) {
    ASSERT_TRUE(indirect->FirstRecord());
    u32 rows = 1;
    EXPECT_EQ(Mismatch(), "");
    while (indirect->NextRecord()) {
        ++rows;
        ASSERT_EQ(Mismatch(), "") << "at row " << rows;
    }
    EXPECT_EQ(rows, kRows);
    // The rows came from blocks, not from the columns' own reads.
    EXPECT_EQ(columnA->reads + columnB->reads, 0);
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
        model[rec] = {-1, std::nullopt};
    }
    u32 position = 11;
    while (indirect->NextRecord()) {
        ++position;
        ASSERT_EQ(Mismatch(), "") << "at row " << position;
    }
    EXPECT_EQ(position, kRows);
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

// A result of every record reads whole columns; a result of few of many records reads stretches.
INSTANTIATE_TEST_SUITE_P(OriginalSizes, IndirectReadAhead,
                         testing::Values(IndirectReadAhead::kRows,
                                         2 * IndirectReadAhead::kRows * ResultReadAhead::kReadAllPart));

}  // namespace
}  // namespace kor::test
