/*
 * Checks how a field gets the map that gives a sort its unsigned key for each record.
 * ChooseValueMap decides from plain facts between reading the field's file in place, ranks in an
 * array and ranks in a file, and the Create functions make such maps for fake fields. In-place
 * maps are compared with keys worked out by hand and run through a MapSet. Maps of ranks are
 * checked for the file they ask for and for their tie to the field's index, which lets go of the
 * map at its next change.
 */
#include "index/maps/value_map_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "index/maps/array_value_map.h"
#include "index/maps/file_value_map.h"
#include "index/maps/map_set.h"
#include "index/maps/support/field_doubles.h"
#include "index/support/index_fixture.h"

namespace kor {
namespace {

using test::FakeField;
using test::FakeTable;
using test::FakeTableStorage;

TEST(ValueMapFactory, ReadsSmallStoredKeysInPlaceAndRanksTheRest) {
    struct Case {
        const char* what;
        ValueMapFacts facts;
        ValueMapKind kind;
        u32 width;
        NullKeys nulls;
    };
    auto facts = [](VALUE_TYPE type, bool nullable, u32 size, EStorageType storage, bool temporary, u32 count) {
        ValueMapFacts f;
        f.type = type;
        f.nullable = nullable;
        f.valueSize = size;
        f.storageType = storage;
        f.temporary = temporary;
        f.count = count;
        return f;
    };
    // A calculated field has no stored values to read in place, so its short gets ranks where a
    // stored one is read from its file. The facts lambda has no parameter for this, hence the
    // change by hand.
    ValueMapFacts method = facts(kTypeShort, false, 2, kStorageRAM, false, 10);
    method.stored = false;
    // Pairs of cases sit on both sides of a limit. A temporary table on disk moves from an array
    // to a file at 100000 records. One-byte ranks do for 200 records but not for 256, as ranks 1
    // to 256 with 0 for NULL pass 255. A nullable long already uses all 32-bit keys and so has
    // none left for NULL, while the keys of a short start at 0x7FFF8000.
    const Case cases[] = {
        {"byte", facts(kTypeByte, false, 1, kStorageDisk, false, 10), ValueMapKind::kFieldFile, 4, NullKeys::kExact},
        {"nullable byte", facts(kTypeByte, true, 1, kStorageDisk, false, 10), ValueMapKind::kFieldFile, 4,
         NullKeys::kBelowValues},
        {"nullable umedium", facts(kTypeUMedium, true, 4, kStorageRAM, false, 10), ValueMapKind::kArray, 4,
         NullKeys::kExact},
        {"nullable short", facts(kTypeShort, true, 2, kStorageRAM, false, 10), ValueMapKind::kFieldFile, 4,
         NullKeys::kBelowValues},
        {"long", facts(kTypeLong, false, 4, kStorageDisk, false, 10), ValueMapKind::kFieldFile, 4, NullKeys::kExact},
        {"boolean", facts(kTypeBoolean, false, 1, kStorageDisk, false, 10), ValueMapKind::kFieldFile, 4,
         NullKeys::kExact},
        {"nullable long", facts(kTypeLong, true, 4, kStorageDisk, false, 10), ValueMapKind::kFile, 4, NullKeys::kExact},
        {"nullable time", facts(kTypeTime, true, 4, kStorageRAM, false, 10), ValueMapKind::kArray, 4, NullKeys::kExact},
        {"float", facts(kTypeFloat, false, 4, kStorageDisk, false, 10), ValueMapKind::kFile, 4, NullKeys::kExact},
        {"calculated short", method, ValueMapKind::kArray, 2, NullKeys::kExact},
        {"temporary below the limit", facts(kTypeDouble, false, 8, kStorageDisk, true, 99999), ValueMapKind::kArray, 4,
         NullKeys::kExact},
        {"temporary at the limit", facts(kTypeDouble, false, 8, kStorageDisk, true, 100000), ValueMapKind::kFile, 4,
         NullKeys::kExact},
        {"in memory", facts(kTypeString, false, 40, kStorageRAM, false, 500000), ValueMapKind::kArray, 4,
         NullKeys::kExact},
        {"one-byte text, few records", facts(kTypeString, false, 1, kStorageRAM, false, 200), ValueMapKind::kArray, 1,
         NullKeys::kExact},
        {"one-byte text, many records", facts(kTypeString, false, 1, kStorageRAM, false, 256), ValueMapKind::kArray, 4,
         NullKeys::kExact},
    };
    for (const Case& c : cases) {
        const ValueMapChoice choice = ChooseValueMap(c.facts);
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.width, c.width) << c.what;
        // The nulls column counts for in-place maps alone; in the rows for ranks it is not
        // compared.
        if (c.kind == ValueMapKind::kFieldFile) {
            EXPECT_EQ(choice.nulls, c.nulls) << c.what;
        }
    }
}

// The declaration order matters: members are initialised in it, and the table is built from the
// storage and the field from the table.
struct Fixture {
    Fixture(VALUE_TYPE type, bool nullable, i32 tableID, EStorageType storageType, u32 slots)
        : storage(new FakeTableStorage(storageType)),
          table(new FakeTable(tableID, slots, storage)),
          field(new FakeField(type, nullable, table)) {}
    smart_ptr<FakeTableStorage> storage;
    smart_ptr<FakeTable> table;
    smart_ptr<FakeField> field;
};

// Keys of in-place maps keep the order of the values as unsigned numbers, from the lowest
// value of the type to the highest.
TEST(FieldFileValueMap, KeysAreTheValuesBiasedForSignedTypes) {
    struct Case {
        VALUE_TYPE type;
        std::vector<i64> values;  // ascending
        std::vector<u32> keys;
    };
    // Signed values are raised by 0x80000000, so -32768 becomes 0x7FFF8000 and -1 becomes
    // 0x7FFFFFFF, just below the key of 0. Dates are packed as year, month and day from the high
    // bits down: the last day of 1999 gives 1023903 and the first of 2000 gives 1024033, so their
    // order holds across the year.
    const Case cases[] = {
        {kTypeByte, {0, 7, 255}, {0, 7, 255}},
        {kTypeUShort, {0, 65535}, {0, 65535}},
        {kTypeShort, {-32768, -1, 0, 32767}, {0x7FFF8000, 0x7FFFFFFF, 0x80000000, 0x80007FFF}},
        {kTypeLong, {-2147483648LL, -1, 0, 2147483647}, {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
        {kTypeULong, {0, 0xFFFFFFFFLL}, {0, 0xFFFFFFFF}},
        {kTypeTime, {0, 86399999}, {0, 86399999}},
        {kTypeDate,
         {(1999 << 9) | (12 << 5) | 31, (2000 << 9) | (1 << 5) | 1},
         {0x80000000u + ((1999 << 9) | (12 << 5) | 31), 0x80000000u + ((2000 << 9) | (1 << 5) | 1)}},
    };
    for (const Case& c : cases) {
        Fixture f(c.type, false, 1, kStorageDisk, static_cast<u32>(c.values.size()));
        // RecIDs start at 1, so the value at position i belongs to record i + 1.
        for (u32 i = 0; i < c.values.size(); ++i) f.field->values[i + 1] = c.values[i];
        smart_ptr<I_SM> map = CreateValueMap(f.field.get());
        ASSERT_NE(dynamic_cast<SM_OnFieldFile*>(map.get()), nullptr) << c.type;
        EXPECT_FALSE(map->get_IsWritable());
        map->put_Value(1, 12345);  // stores nothing
        for (u32 i = 0; i < c.values.size(); ++i) EXPECT_EQ(map->get_Value(i + 1), c.keys[i]) << c.type << " " << i;
    }
}

// A nullable Short with NULL, -32768 and higher values: ascending puts NULL first, descending
// last, and NULL groups with no value.
TEST(FieldFileValueMap, NullSortsBelowEveryValueOfANullableField) {
    Fixture f(kTypeShort, true, 1, kStorageDisk, 6);
    f.field->values = {{1, 5}, {3, -32768}, {4, 0}, {5, -32768}};  // 2 and 6 are NULL
    smart_ptr<I_SM> map = CreateValueMap(f.field.get());
    ASSERT_NE(dynamic_cast<SM_OnFieldFile*>(map.get()), nullptr);
    EXPECT_EQ(map->get_Value(2), 0u);
    // The keys rise from NULL (2, 6) over -32768 (3, 5) and 0 (4) to 5 (1), which starts groups at
    // 1, 3, 5 and 6. The border at 3 shows that even the lowest value has a key above that of
    // NULL. Descending turns the groups round, but 3 still comes before 5 and 2 before 6.
    for (auto [direction, expected, starts] :
         {std::tuple{kSortAscending, std::vector<RecID>{2, 6, 3, 5, 4, 1}, std::vector<u32>{1, 3, 5, 6}},
          std::tuple{2u, std::vector<RecID>{1, 4, 3, 5, 2, 6}, std::vector<u32>{1, 2, 3, 5}}}) {
        smart_ptr<MapSet> set = new MapSet(6);
        smart_ptr<BitSet> all = new BitSet(6);
        all->SetAll();
        set->FillRecIDs(*all);
        set->FillKeys(map.get(), 0);
        set->SortByKey(direction);
        set->MarkEqualKeys();
        smart_ptr<ArraySet> order = set->ToArraySet();
        EXPECT_EQ(std::vector<RecID>(order->begin(), order->end()), expected);
        std::vector<u32> groups;
        set->get_GroupStarts()->ForEach_1_Bit([&](u32 n) { groups.push_back(n); });
        EXPECT_EQ(groups, starts);
    }
}

// The map for a bulk load gives the stored keys themselves, as the index takes them back.
TEST(FieldFileValueMap, BulkLoadMapGivesExactKeysAndStaysUnattached) {
    Fixture f(kTypeUShort, true, 1, kStorageDisk, 2);
    test::IndexPlace place(EIndexKind::kNotUnique, kTypeUShort, false, test::Place::kRam);
    f.field->storage->index = place.index;
    f.field->values = {{1, 0}, {2, 65535}};
    // The field is nullable, yet the value 0 has to keep key 0 here. A map for sorting keeps NULL
    // below the values, and keys shifted for that would be loaded into the index as wrong values.
    smart_ptr<SM_OnFieldFile> map = CreateFieldFileValueMap(f.field.get());
    EXPECT_EQ(map->get_Value(1), 0u);
    EXPECT_EQ(map->get_Value(2), 65535u);
    EXPECT_FALSE(place.index->get_ValueMap());
    EXPECT_THROW(CreateFieldFileValueMap(nullptr), xException);
}

TEST(ValueMapFactory, RanksOfADiskTableLiveInTheSecondFileOfTheFieldsIndex) {
    Fixture f(kTypeLong, true, 3, kStorageDisk, 1000);
    smart_ptr<I_SM> map = CreateValueMap(f.field.get());
    auto* onFile = dynamic_cast<SM_OnFile*>(map.get());
    ASSERT_NE(onFile, nullptr);
    EXPECT_EQ(map->get_ValueWidth(), 4u);
    EXPECT_EQ(map->get_Count(), 1000u);
    ASSERT_EQ(f.storage->made.size(), 1u);
    EXPECT_EQ(f.storage->made[0].kind, kFileIndexSecond);
    EXPECT_EQ(f.storage->made[0].index, 7);
    EXPECT_TRUE(f.storage->made[0].forIndexes);
    EXPECT_FALSE(f.storage->made[0].onExtraVolume);
    map->Create();
    // 1000 records of 4 bytes each; the write below then reaches the last entry with the largest
    // key.
    EXPECT_EQ(onFile->get_File()->get_Length(), 4000u);
    map->put_Value(1000, 0xFFFFFFFF);
    EXPECT_EQ(map->get_Value(1000), 0xFFFFFFFFu);

    // The negative id makes the table temporary, and 100000 records are just enough for a file,
    // which then has to go to the extra volume. The map itself is dropped, since the request for
    // the file is what counts.
    Fixture temporary(kTypeLong, true, -3, kStorageDisk, 100000);
    CreateValueMap(temporary.field.get());
    ASSERT_EQ(temporary.storage->made.size(), 1u);
    EXPECT_TRUE(temporary.storage->made[0].onExtraVolume);
}

TEST(ValueMapFactory, RanksStayInMemoryWithoutAVolumeForTheirFile) {
    Fixture f(kTypeDouble, false, 3, kStorageDisk, 10);
    // MakeFile now returns an empty pointer, and the factory has to fall back to an array even
    // though a file map was asked for by name.
    f.storage->hasVolume = false;
    smart_ptr<I_SM> map = CreateFileValueMap(f.field.get());
    EXPECT_NE(dynamic_cast<SM_OnArray*>(map.get()), nullptr);
    EXPECT_THROW(CreateValueMap(nullptr), xException);
}

// The index keeps the map until its keys change: any insert or remove, a NULL's too, drops it.
TEST(ValueMapFactory, AttachesTheMapToTheFieldsIndexWhichDropsItAtItsNextChange) {
    Fixture f(kTypeDouble, true, -1, kStorageRAM, 4);
    test::IndexPlace place(EIndexKind::kNotUnique, kTypeDouble, false, test::Place::kRam);
    // Set before a map is made, because the factory finds the index to attach to through the
    // field's storage.
    f.field->storage->index = place.index;
    smart_ptr<I_Value> null = internal::CreateValue(kTypeDouble, kValueNullable);
    null->put_IsNull(true);
    // Each pass attaches a new map and makes one change: the insert of 5, the insert of a NULL,
    // and the removal of the 5 from the first pass, so the order of the passes matters.
    for (int change = 0; change < 3; ++change) {
        smart_ptr<I_SM> map = CreateArrayValueMap(f.field.get());
        map->Create();
        // Both sides are compared as I_Unknown pointers, since the address of another base of the
        // same map could differ.
        EXPECT_EQ(place.index->get_ValueMap().get(), static_cast<I_Unknown*>(map.get())) << change;
        if (change == 0) place.index->Insert(&place.Value(5), 1);
        if (change == 1) place.index->Insert(null.get(), 2);
        if (change == 2) place.index->Remove(&place.Value(5), 1);
        EXPECT_FALSE(place.index->get_ValueMap()) << change;
        // The test still holds the map, but its ranks are gone: the index does more than let go of
        // its pointer, so whoever shares the map has to ask get_Exists before reading on.
        EXPECT_FALSE(map->get_Exists()) << change;
    }
}

}  // namespace
}  // namespace kor
