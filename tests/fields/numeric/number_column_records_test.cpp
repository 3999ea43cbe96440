#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "database/storage/storage_place.h"
#include "fields/number_column.h"
#include "kor/database.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor {
namespace {

// A table of one nullable column per whole-number type, its values read back for lists of
// records by the column reader and, as the model, record by record through the field; in
// memory, and on disk behind the page cache, whose pages the walks read in place.
class NumberColumnRecordsTest : public testing::TestWithParam<EStorageType> {
protected:
    static constexpr RecID kRecords = 20000;  // past one read's room for every width

    void SetUp() override {
        database = query_interface<I_DatabaseEx>(CreateDatabase(GetParam()));
        database->put_Location(place.Location("numbers"));
        database->Create();
        table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (const VALUE_TYPE type : kTypes) {
            String name("c");
            name.addUInt(static_cast<u32>(type));
            fields.push_back(query_interface<I_FieldEx>(table->AddField(name, type, kFieldNullable, nullptr)));
        }
        std::mt19937 random(7);
        for (RecID r = 1; r <= kRecords; ++r) {
            table->SetBlank(kChangeWithoutOldValue);
            for (const smart_ptr<I_FieldEx>& field : fields) {
                const smart_ptr<I_Value> value = field->get_ValueForChange(kChangeWithoutOldValue);
                WideInt min = 0, max = 0;
                IntegerLimitsOf(field->get_Type(), min, max);
                // Every value of the type's range may come, its least and greatest among them.
                const u64 pick = (u64{random()} << 32) | random();
                const WideInt n = pick % 5 == 0 ? min : pick % 5 == 1 ? max : min + WideInt(pick) % (max - min + 1);
                // NULLs in the first half only, so that the second has whole words of values.
                if (random() % 7 == 0 && r <= kRecords / 2)
                    value->put_IsNull(true);
                else if (min < 0)
                    value->put_LLong(static_cast<i64>(n));
                else
                    value->put_ULLong(static_cast<u64>(n));
            }
            table->AddRecord();
        }
    }
    void TearDown() override {
        fields.clear();
        table = nullptr;
        database->Close();
    }

    // What reading each record's value through the field gives.
    static std::pair<std::vector<WideInt>, std::vector<bool>> OneByOne(I_FieldEx& field,
                                                                       const std::vector<RecID>& recs) {
        std::vector<WideInt> values(recs.size(), 0);
        std::vector<bool> isNull(recs.size(), true);
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        for (size_t i = 0; i < recs.size(); ++i) {
            if (recs[i] == 0) continue;
            field.ReadRecValue(recs[i], value);
            isNull[i] = value->get_IsNull();
            if (!isNull[i]) values[i] = IntegerOf(*value);
        }
        return {values, isNull};
    }

    static constexpr VALUE_TYPE kTypes[] = {kTypeByte,  kTypeShort, kTypeUShort, kTypeLong,
                                            kTypeULong, kTypeLLong, kTypeULLong};
    test::StoragePlace place;
    smart_ptr<I_DatabaseEx> database;
    smart_ptr<I_TableEx> table;
    std::vector<smart_ptr<I_FieldEx>> fields;
};

TEST_P(NumberColumnRecordsTest, ReadsWhatEachRecordReadsInAnyOrderOfRecords) {
    std::vector<std::vector<RecID>> lists;
    std::vector<RecID> all;
    for (RecID r = 1; r <= kRecords; ++r) all.push_back(r);
    lists.push_back(all);
    lists.push_back(std::vector<RecID>(all.rbegin(), all.rend()));
    // Short runs with gaps, repeats and records 0 among them.
    std::vector<RecID> mixed{0, 5, 6, 7, 7, 7, 1, 2, 0, kRecords, kRecords - 1, 100, 102, 101};
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) mixed.push_back(random() % (kRecords + 1));
    lists.push_back(mixed);
    lists.push_back({});
    for (const smart_ptr<I_FieldEx>& field : fields) {
        // With the NULLs copied up front, and tested in the NULL-bit file as records are read.
        for (const std::optional<NumberColumn>& column :
             {NumberColumn::Of(*field), NumberColumn::OfFewRecords(*field)}) {
            ASSERT_TRUE(column) << field->get_Name().toUTF8();
            for (const std::vector<RecID>& recs : lists) {
                std::vector<WideInt> values;
                std::vector<bool> isNull;
                column->Read(recs, values, isNull);
                const auto [expected, expectedNull] = OneByOne(*field, recs);
                EXPECT_EQ(isNull, expectedNull) << field->get_Name().toUTF8();
                EXPECT_TRUE(values == expected) << field->get_Name().toUTF8();

                // The same records gathered in RecID order, a stretch of nearby slots at a time.
                std::vector<WideInt> gathered(recs.size(), -1);
                std::vector<u8> gatheredNull(recs.size(), 2);
                column->ReadScattered(std::span<const RecID>(recs), gathered.data(), gatheredNull.data());
                EXPECT_EQ(std::vector<bool>(gatheredNull.begin(), gatheredNull.end()), expectedNull)
                    << field->get_Name().toUTF8();
                EXPECT_TRUE(gathered == expected) << field->get_Name().toUTF8();
            }
        }
    }
}

// A walk reads whole pages of the data file where it can, and the last page, which the file
// fills only in part, through a copy.
TEST_P(NumberColumnRecordsTest, WalksTheValuesEachRecordReads) {
    // Every third record up to 7,000, none up to 12,000, then all: sparse words, pages without a
    // member, and full words up to the end of the file.
    BitSet members(kRecords);
    std::vector<RecID> recs;
    for (RecID r = 1; r <= kRecords; ++r)
        if ((r <= 7000 && r % 3 == 1) || r > 12000) {
            members.Append(r);
            recs.push_back(r);
        }
    for (const smart_ptr<I_FieldEx>& field : fields) {
        const std::optional<NumberColumn> column = NumberColumn::Of(*field);
        ASSERT_TRUE(column) << field->get_Name().toUTF8();
        const auto [values, isNull] = OneByOne(*field, recs);
        std::vector<std::pair<u32, WideInt>> expected;
        for (size_t i = 0; i < recs.size(); ++i)
            if (!isNull[i]) expected.emplace_back(u32(i), values[i]);
        std::vector<std::pair<u32, WideInt>> got;
        if (column->get_Kind() == NumberColumn::EKind::kSigned)
            column->ForEach<i64>(members, [&](u32 at, i64 value) { got.emplace_back(at, value); });
        else
            column->ForEach<u64>(members, [&](u32 at, u64 value) { got.emplace_back(at, value); });
        EXPECT_TRUE(got == expected) << field->get_Name().toUTF8();

        // The sum adds whole words of values at once: the same total as value after value.
        WideInt modelSum = 0;
        for (const auto& [at, value] : expected) modelSum += value;
        WideInt sum = -1;
        u64 count = 0;
        column->SumIntegers(members, sum, count);
        EXPECT_TRUE(sum == modelSum) << field->get_Name().toUTF8();
        EXPECT_EQ(count, expected.size()) << field->get_Name().toUTF8();
    }
}

// A read of every record takes the pages of the data file where they lie, and reads 0 beyond it.
TEST_P(NumberColumnRecordsTest, ReadsEveryRecordAsEachRecordReads) {
    std::vector<RecID> recs;
    for (RecID r = 1; r <= kRecords; ++r) recs.push_back(r);
    for (const smart_ptr<I_FieldEx>& field : fields) {
        const std::optional<NumberColumn> column = NumberColumn::Of(*field);
        ASSERT_TRUE(column) << field->get_Name().toUTF8();
        const auto [values, isNull] = OneByOne(*field, recs);
        const u32 last = column->get_SlotCount() + 3;
        const auto readsAll = [&]<class All>(All) {
            std::vector<All> all;
            std::vector<u8> allNull;
            column->ReadAll(last, all, allNull);
            ASSERT_EQ(all.size(), last);
            for (RecID r = 1; r <= last; ++r) {
                const bool null = r <= kRecords && isNull[r - 1];
                const All value = r <= kRecords && !null ? static_cast<All>(values[r - 1]) : All(0);
                ASSERT_EQ(allNull[r - 1], null ? 1 : 0) << field->get_Name().toUTF8() << " record " << r;
                ASSERT_EQ(all[r - 1], value) << field->get_Name().toUTF8() << " record " << r;
            }
        };
        readsAll(u64());
        if (column->get_SlotSize() <= 4) readsAll(u32());
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, NumberColumnRecordsTest, testing::Values(kStorageRAM, kStorageDisk),
                         [](const testing::TestParamInfo<EStorageType>& info) {
                             return info.param == kStorageDisk ? "Disk" : "Memory";
                         });

}  // namespace
}  // namespace kor
