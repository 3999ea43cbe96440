#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fields/number_column.h"
#include "fields/support/columns.h"

namespace kor::test {
namespace {

// More records than one run holds, so that a walk crosses runs and meets a run without members.
constexpr u32 kRecords = 40000;

// The value every record gets from its number, as a column of `Raw` keeps it; NULL for every
// seventh record.
template <class Raw>
std::optional<Raw> ValueOf(RecID rec) {
    if (rec % 7 == 0) return std::nullopt;
    const u64 mixed = u64(rec) * 0x9E3779B97F4A7C15ull;
    if constexpr (std::is_floating_point_v<Raw>) return Raw(double(i64(mixed >> 40) - (i64(1) << 23)) / 8);
    return Raw(mixed >> 17);
}

// The records walked: every third one up to one run and a half, none in the run after, then all
// of them, so that full words, sparse words and unread runs all occur.
BitSet Members() {
    BitSet members(kRecords);
    for (RecID rec = 1; rec <= kRecords; ++rec)
        if ((rec <= 24000 && rec % 3 == 1) || rec > 33000) members.Append(rec);
    return members;
}

template <class Raw, class Wide>
void ChecksEveryValueInOrder(VALUE_TYPE type, bool swapped) {
    SCOPED_TRACE(testing::Message() << "type " << type << (swapped ? ", swapped" : ""));
    smart_ptr<TestTable> table = TestTable::Make(kRecords, swapped);
    table->AddSlots(kRecords);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", type, kFieldNullable);
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        const std::optional<Raw> value = ValueOf<Raw>(rec);
        if (!value) {
            WriteNull(*field, rec);
            continue;
        }
        const smart_ptr<I_Value> holder = field->get_ValueForChange(kChangeWithoutOldValue);
        if constexpr (std::is_floating_point_v<Raw>)
            holder->put_Double(double(*value));
        else if constexpr (std::is_signed_v<Raw>)
            holder->put_LLong(i64(*value));
        else
            holder->put_ULLong(u64(*value));
        field->WriteRecord(rec);
    }

    const BitSet members = Members();
    std::vector<std::pair<u32, Wide>> expected;
    u32 position = 0;
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        if (!members.Include(rec)) continue;
        if (const std::optional<Raw> value = ValueOf<Raw>(rec)) expected.emplace_back(position, Wide(*value));
        ++position;
    }
    const std::optional<NumberColumn> column = NumberColumn::Of(*field);
    ASSERT_TRUE(column);
    std::vector<std::pair<u32, Wide>> got;
    column->ForEach<Wide>(members, [&](u32 at, Wide value) { got.emplace_back(at, value); });
    EXPECT_EQ(got, expected);

    // Every record at once, widened, and records beyond the file, which read 0; the integers of
    // slots of at most 4 bytes in 32 bits too.
    const u32 last = column->get_SlotCount() + 100;
    const auto readsAll = [&]<class All>(All) {
        std::vector<All> all;
        std::vector<u8> allNull;
        column->ReadAll(last, all, allNull);
        ASSERT_EQ(all.size(), last);
        ASSERT_EQ(allNull.size(), last);
        for (RecID rec = 1; rec <= last; ++rec) {
            const std::optional<Raw> value = rec <= kRecords ? ValueOf<Raw>(rec) : Raw(0);
            ASSERT_EQ(allNull[rec - 1], value ? 0 : 1) << "record " << rec;
            ASSERT_EQ(all[rec - 1], value ? All(Wide(*value)) : All(0)) << "record " << rec;
        }
    };
    if constexpr (std::is_floating_point_v<Raw>) {
        readsAll(double());
    } else {
        readsAll(u64());
        if constexpr (sizeof(Raw) <= 4) readsAll(u32());
    }
}

class NumberColumnInBothByteOrders : public testing::TestWithParam<bool> {};

TEST_P(NumberColumnInBothByteOrders, VisitsTheValueOfEveryMemberThatIsNotNull) {
    const bool swapped = GetParam();
    ChecksEveryValueInOrder<u8, i64>(kTypeByte, swapped);
    ChecksEveryValueInOrder<i16, i64>(kTypeShort, swapped);
    ChecksEveryValueInOrder<u16, u64>(kTypeUShort, swapped);
    ChecksEveryValueInOrder<i32, i64>(kTypeMedium, swapped);
    ChecksEveryValueInOrder<u32, u64>(kTypeUMedium, swapped);
    ChecksEveryValueInOrder<i32, i64>(kTypeLong, swapped);
    ChecksEveryValueInOrder<u32, u64>(kTypeULong, swapped);
    ChecksEveryValueInOrder<i64, i64>(kTypeLLong, swapped);
    ChecksEveryValueInOrder<u64, u64>(kTypeULLong, swapped);
    ChecksEveryValueInOrder<float, double>(kTypeFloat, swapped);
    ChecksEveryValueInOrder<double, double>(kTypeDouble, swapped);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, NumberColumnInBothByteOrders, testing::Bool());

TEST(NumberColumn, TakesOnlyColumnsOfPlainNumbers) {
    smart_ptr<TestTable> table = TestTable::Make(4, false);
    table->AddSlots(4);
    EXPECT_TRUE(NumberColumn::Of(*AddColumn(table, "l", kTypeLong)));
    EXPECT_EQ(NumberColumn::Of(*AddColumn(table, "u", kTypeULLong))->get_Kind(), NumberColumn::EKind::kUnsigned);
    EXPECT_EQ(NumberColumn::Of(*AddColumn(table, "f", kTypeFloat))->get_Kind(), NumberColumn::EKind::kReal);
    EXPECT_EQ(NumberColumn::Of(*AddColumn(table, "b", kTypeByte))->get_Kind(), NumberColumn::EKind::kSigned);
    const char* names[] = {"x1", "x2", "x3", "x4"};
    int next = 0;
    smart_ptr<I_FieldEx> pointer;
    for (const VALUE_TYPE type : {kTypeDate, kTypeDateTime, kTypeBoolean, kTypeObjectPtr}) {
        smart_ptr<I_FieldEx> field = AddColumn(table, names[next++], type);
        EXPECT_FALSE(NumberColumn::Of(*field)) << type;
        if (type == kTypeObjectPtr) pointer = field;
    }
    // Pointers are read as numbers only when asked for as pointers.
    const std::optional<NumberColumn> pointers = NumberColumn::OfPointers(*pointer);
    ASSERT_TRUE(pointers);
    EXPECT_EQ(pointers->get_Kind(), NumberColumn::EKind::kUnsigned);
    EXPECT_FALSE(NumberColumn::OfPointers(*AddColumn(table, "l2", kTypeLong)));
}

TEST(NumberColumn, ReadsZeroBeyondTheFileAndSkipsEmptyWords) {
    smart_ptr<TestTable> table = TestTable::Make(200, false);
    table->AddSlots(100);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    WriteNumber(*field, 3, -5);
    WriteNumber(*field, 100, 9);
    // Members past the file's end, as the slots of a table that grew since, read 0.
    BitSet members(200);
    for (const RecID rec : {3u, 100u, 150u}) members.Append(rec);
    std::vector<std::pair<u32, i64>> got;
    NumberColumn::Of(*field)->ForEach<i64>(members, [&](u32 at, i64 value) { got.emplace_back(at, value); });
    EXPECT_EQ(got, (std::vector<std::pair<u32, i64>>{{0, -5}, {1, 9}, {2, 0}}));
}

}  // namespace
}  // namespace kor::test
