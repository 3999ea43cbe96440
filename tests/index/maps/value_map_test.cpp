/*
 * Runs the same checks over value maps kept in an array or in a file, at widths of one, two and
 * four bytes, through the I_SM interface. Records are numbered from 1, and a record not yet
 * written reads as 0. The tests that store values call Create first, write with put_Value and read
 * back with get_Value, ReadKeys or MakeOrder; one closes a file map and opens a second over the
 * same file. The last test needs no map and checks how the width for ranks is chosen.
 */
#include "index/maps/value_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "index/maps/array_value_map.h"
#include "index/maps/file_value_map.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_ram.h"

namespace kor {
namespace {

enum class Where { kArray, kFile };

// The file is passed in, so a test can keep it and lay a second map over it once the first is
// gone. A width other than 1 or 2 gives the four-byte map.
smart_ptr<I_SM> MakeFileMap(u32 width, const smart_ptr<I_LogicalFile>& file, u32 count) {
    switch (width) {
        case 1:
            return new SM_OnFile_1(nullptr, file, count);
        case 2:
            return new SM_OnFile_2(nullptr, file, count);
        default:
            return new SM_OnFile_4(nullptr, file, count);
    }
}

smart_ptr<I_SM> MakeMap(Where where, u32 width, u32 count) {
    if (where == Where::kFile) return MakeFileMap(width, CreateLogicalFile(new File_RAM), count);
    switch (width) {
        case 1:
            return new SM_OnArray_1(nullptr, count);
        case 2:
            return new SM_OnArray_2(nullptr, count);
        default:
            return new SM_OnArray_4(nullptr, count);
    }
}

struct MapKind {
    Where where;
    u32 width;
};
// All six pairings of storage and width, so that both storages are held to the same behaviour.
const MapKind kKinds[] = {{Where::kArray, 1}, {Where::kArray, 2}, {Where::kArray, 4},
                          {Where::kFile, 1},  {Where::kFile, 2},  {Where::kFile, 4}};

TEST(ValueMap, KeepsEveryValueOfItsWidthLikeAModel) {
    constexpr u32 kCount = 3000;
    for (const MapKind& kind : kKinds) {
        SCOPED_TRACE(testing::Message() << "file " << (kind.where == Where::kFile) << " width " << kind.width);
        smart_ptr<I_SM> map = MakeMap(kind.where, kind.width, kCount);
        map->Create();
        EXPECT_EQ(map->get_ValueWidth(), kind.width);
        EXPECT_EQ(map->get_Count(), kCount);
        EXPECT_EQ(map->get_Size(), u64{kind.width} * kCount);
        EXPECT_TRUE(map->get_IsWritable());
        // The largest value of the width: 255 for one byte, 65535 for two. Four bytes need the
        // constant, because shifting a 32-bit 1 by 32 is undefined.
        const u32 top = kind.width == 4 ? 0xFFFFFFFFu : (1u << (8 * kind.width)) - 1;
        std::map<RecID, u32> model;
        // The fixed seed repeats the same writes on each run. With 5000 random writes over 3000
        // records, some records are overwritten and others stay untouched and must read 0.
        std::mt19937 random(kind.width);
        for (int i = 0; i < 5000; ++i) {
            const RecID rec = 1 + random() % kCount;
            const u32 value = i % 7 == 0 ? top : static_cast<u32>(random()) & top;
            map->put_Value(rec, value);
            model[rec] = value;
        }
        const auto want = [&](RecID rec) {
            auto it = model.find(rec);
            return it == model.end() ? 0u : it->second;
        };
        for (RecID rec = 1; rec <= kCount; ++rec) ASSERT_EQ(map->get_Value(rec), want(rec)) << rec;
        // Keys read together: every record, records far apart and near, and records in no order.
        std::vector<SortPair> every, spread, scrambled;
        for (RecID rec = 1; rec <= kCount; ++rec) every.push_back({0, rec});
        for (RecID rec = 1; rec <= kCount; rec += 1 + random() % 200) spread.push_back({0, rec});
        scrambled = every;
        std::shuffle(scrambled.begin(), scrambled.end(), random);
        // ReadKeys fills in the key of each pair in place. The wanted value is looked up by the
        // pair's own recID, so the scrambled list needs no sorting back.
        for (std::vector<SortPair>* pairs : {&every, &spread, &scrambled}) {
            map->ReadKeys(pairs->data(), static_cast<u32>(pairs->size()));
            for (const SortPair& pair : *pairs) ASSERT_EQ(pair.key, want(pair.recID)) << pair.recID;
        }
    }
}

TEST(ValueMap, RefusesRecordsOutsideItsCountAndValuesWiderThanItself) {
    for (const MapKind& kind : kKinds) {
        smart_ptr<I_SM> map = MakeMap(kind.where, kind.width, 10);
        map->Create();
        EXPECT_THROW(map->get_Value(0), xException);
        EXPECT_THROW(map->get_Value(11), xException);
        EXPECT_THROW(map->put_Value(11, 1), xException);
        // Two good records come first, so the refusal has to come from the third: 11 is one past
        // the count of 10.
        SortPair pairs[] = {{0, 9}, {0, 10}, {0, 11}};
        EXPECT_THROW(map->ReadKeys(pairs, 3), xException);
        // The first value that is too wide is 256 for one byte and 65536 for two. Four bytes hold
        // every u32, so there is nothing to refuse.
        if (kind.width < 4) {
            EXPECT_THROW(map->put_Value(1, 1u << (8 * kind.width)), xException);
            EXPECT_EQ(map->get_Value(1), 0u);  // nothing was cut and stored
        }
    }
}

TEST(ValueMap, ArrayExistsOnlyBetweenCreateAndThrowOut) {
    smart_ptr<I_SM> map = MakeMap(Where::kArray, 2, 5);
    EXPECT_FALSE(map->get_Exists());
    EXPECT_THROW(map->get_Value(1), xException);
    map->Create();
    EXPECT_TRUE(map->get_Exists());
    EXPECT_TRUE(map->get_IsOpen());
    // Leaves a 9 in the last record, so that the 0 read after the second Create shows the old
    // contents are gone.
    map->put_Value(5, 9);
    map->ThrowOut();
    EXPECT_FALSE(map->get_Exists());
    map->Create();
    EXPECT_EQ(map->get_Value(5), 0u);  // made anew, zero-filled
}

TEST(ValueMap, FileMapOpenedAgainTakesItsCountFromTheFile) {
    for (u32 width : {1u, 2u, 4u}) {
        smart_ptr<I_LogicalFile> file = CreateLogicalFile(new File_RAM);
        {
            smart_ptr<I_SM> map = MakeFileMap(width, file, 77);
            map->Create();
            map->put_Value(77, 200);
            map->put_Value(1, 3);
            map->Close();
        }
        // The count of 0 given here is replaced on Open. The file has 77, 154 or 308 bytes of
        // records, depending on the width, and each must come back as 77 records.
        smart_ptr<I_SM> again = MakeFileMap(width, file, 0);
        again->Open();
        EXPECT_EQ(again->get_Count(), 77u) << width;
        EXPECT_EQ(again->get_Value(77), 200u);
        EXPECT_EQ(again->get_Value(1), 3u);
        EXPECT_EQ(again->get_Value(2), 0u);
        again->ThrowOut();
        EXPECT_FALSE(again->get_Exists());
    }
}

TEST(ValueMap, FileMapClosesItsFileWhenItGoes) {
    smart_ptr<I_LogicalFile> file = CreateLogicalFile(new File_RAM);
    {
        // The map leaves the block without a call to Close. The test's own pointer keeps the file,
        // which must then be closed and hold 4 records of 4 bytes, 16 in all.
        smart_ptr<I_SM> map = new SM_OnFile_4(nullptr, file, 4);
        map->Create();
        EXPECT_TRUE(file->get_IsOpen());
    }
    EXPECT_FALSE(file->get_IsOpen());
    EXPECT_EQ(file->get_Length(), 16u);
}

TEST(ValueMap, AnswersAsAStorageToo) {
    smart_ptr<I_SM> map = MakeMap(Where::kArray, 1, 1);
    // QueryInterface hands back an untyped pointer, so this cast is right only if it already
    // points at the I_Storage part. The comparison with the compiler's own conversion checks that.
    auto* storage = static_cast<I_Storage*>(map->QueryInterface(I_Storage::kIID));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(static_cast<I_Storage*>(map.get()), storage);
    EXPECT_EQ(map->QueryInterface(I_SM::kIID), static_cast<void*>(map.get()));
}

// Values 2, 0, 1 for records 1 to 3 of four: item v lists the record of value v, records of
// value 0 stay out, and the last record counts like the others.
TEST(ValueMap, OrderListsRecordsByTheirValues) {
    for (const MapKind& kind : kKinds) {
        smart_ptr<I_SM> map = MakeMap(kind.where, kind.width, 4);
        map->Create();
        map->put_Value(1, 2);
        map->put_Value(3, 1);
        // No record has the value 3, so item 3 of the order stays 0.
        map->put_Value(4, 4);
        smart_ptr<ArraySet> order = map->MakeOrder();
        ASSERT_EQ(order->get_Count(), 4u);
        EXPECT_EQ(std::vector<RecID>(order->begin(), order->end()), (std::vector<RecID>{3, 1, 0, 4}));
    }
}

TEST(ValueMap, OrderKeepsTheLastRecordOfAValueAndDropsValuesAboveTheCount) {
    smart_ptr<I_SM> map = MakeMap(Where::kArray, 4, 3);
    map->Create();
    map->put_Value(1, 1);
    map->put_Value(2, 1);
    map->put_Value(3, 9);
    smart_ptr<ArraySet> order = map->MakeOrder();
    EXPECT_EQ(std::vector<RecID>(order->begin(), order->end()), (std::vector<RecID>{2, 0, 0}));
}

TEST(ValueMap, CopiesAValueOnlyFromAnOldRecordWithTheSameKey) {
    smart_ptr<I_SM> map = MakeMap(Where::kFile, 2, 5);
    map->Create();
    map->put_Value(2, 40);
    // Record 5 takes the 40 of record 2. An old record of 0, or true as the second argument, makes
    // the call return false and leaves record 4 at 0.
    EXPECT_TRUE(map->CopyValue(5, false, 2));
    EXPECT_EQ(map->get_Value(5), 40u);
    EXPECT_FALSE(map->CopyValue(4, false, 0));
    EXPECT_FALSE(map->CopyValue(4, true, 2));
    EXPECT_EQ(map->get_Value(4), 0u);

    // With true as the third constructor argument, CopyValue answers true but copies nothing:
    // record 5 stays 0 although record 2 holds 40.
    smart_ptr<I_SM> off = new SM_OnArray_4(nullptr, 5, true);
    off->Create();
    off->put_Value(2, 40);
    EXPECT_TRUE(off->CopyValue(5, true, 0));
    EXPECT_TRUE(off->CopyValue(5, false, 2));
    EXPECT_EQ(off->get_Value(5), 0u);
}

// The narrow widths are taken only where no rank above their top can occur.
TEST(ValueMap, RankWidthGrowsToFourBytesWhereARankWouldNotFit) {
    struct Case {
        u32 valueSize, count, width;
    };
    // A rank can be as high as the count. 255 still fits one byte; at 256 the width goes from 1
    // straight to 4, not to 2. Value sizes other than 1 and 2 give 4 even for ten records.
    for (Case c : {Case{1, 255, 1}, Case{1, 256, 4}, Case{1, 100000, 4}, Case{2, 255, 2}, Case{2, 65535, 2},
                   Case{2, 65536, 4}, Case{3, 10, 4}, Case{4, 10, 4}, Case{8, 10, 4}, Case{300, 10, 4}}) {
        EXPECT_EQ(RankMapWidth(c.valueSize, c.count), c.width) << c.valueSize << " " << c.count;
    }
}

}  // namespace
}  // namespace kor
