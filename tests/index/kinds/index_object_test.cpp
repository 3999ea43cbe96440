/*
 * Checks what a caller can see of the index classes: counts, page numbers, error codes and the
 * RecIDs a search returns. Most tests make a fresh IndexPlace, change its index by Insert, Remove
 * or a bulk load, and then read the counters. A refused change has to throw xIndexError with a
 * certain code and leave the record count as it was. Where an index is reopened before the checks,
 * the answers have to come from what was stored, not from the object that wrote it.
 */
#include <gtest/gtest.h>

#include "index/maps/map_set.h"
#include "index/string/string_index.h"
#include "index/support/index_fixture.h"
#include "storage/logical_file.h"

namespace kor::test {
namespace {

// A map set that holds the pairs as given.
smart_ptr<MapSet> SortedPairs(const u32* keys, const RecID* recIDs, u32 n) {
    // Nothing is sorted here: callers pass ascending keys, with ascending RecIDs inside a key,
    // because a bulk load is given the order of a sorted map set.
    smart_ptr<MapSet> set = new MapSet(n);
    for (u32 i = 0; i < n; ++i) set->get_Pairs()[i] = {keys[i], recIDs[i]};
    return set;
}

TEST(IndexFactory, MakesNoIndexForAKindWithoutAClass) {
    smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    CachedFile file(false);
    for (u32 kind : {0u, 4u, 5u, 6u})
        EXPECT_FALSE(CreateIndex(static_cast<EIndexKind>(kind), *key, file.file.get(), String("i"))) << kind;
}

TEST(IndexFactory, MakesStringIndexesForStringKeys) {
    smart_ptr<I_Value> key = CreateValue_String(0, 40);
    CachedFile file(false);
    for (EIndexKind kind : {EIndexKind::kString, EIndexKind::kStringUnique}) {
        smart_ptr<I_Index> index = CreateIndex(kind, *key, file.file.get(), String("words"));
        ASSERT_TRUE(index) << static_cast<u32>(kind);
        EXPECT_NE(dynamic_cast<Index_String*>(index.get()), nullptr);
    }
}

TEST(Index, AnswersItsInterfacesAndThoseOfItsPageFile) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // The answer has to be the address of the I_Index part itself: in an object with several bases
    // another part can have another address, and a void pointer carries no type to correct it.
    EXPECT_EQ(ix.index->QueryInterface(I_Index::kIID), static_cast<void*>(ix.index.get()));
    EXPECT_NE(ix.index->QueryInterface(I_Storage::kIID), nullptr);
    EXPECT_NE(ix.index->QueryInterface(1652), nullptr);
    EXPECT_NE(ix.index->QueryInterface(I_LogicalFile::kIID), nullptr);
    EXPECT_EQ(ix.index->QueryInterface(4711), nullptr);
}

TEST(Index, CountsANullValueWithoutStoringIt) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    smart_ptr<I_Value> null = internal::CreateValue(kTypeLong, kValueNullable);
    null->put_IsNull(true);
    const u32 pages = ix.index->get_LeafPageCount();
    // NULL can be given as a value marked null or as a null pointer; each adds one record and no
    // key, so 2 records stand against 0 keys.
    ix.index->Insert(null.get(), 5);
    ix.index->Insert(nullptr, 6);
    EXPECT_EQ(ix.index->get_RecordCount(), 2u);
    EXPECT_EQ(ix.index->get_KeyCount(), 0u);
    EXPECT_EQ(ix.index->get_LeafPageCount(), pages);
    ix.index->Remove(null.get(), 5);
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
}

TEST(Index, RefusesRecIDZeroAndChangesNothing) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    try {
        ix.index->Insert(&ix.Value(1), 0);
        // Reached only if Insert did not throw; FAIL records the failure and returns, so the
        // counts below are read only after a refusal.
        FAIL();
    } catch (const xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kZeroRecID);
    }
    EXPECT_EQ(ix.index->get_RecordCount(), 0u);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 0u);
}

// A new index reserves its catalog pages; the first value adds the first leaf page behind
// them and one key.
TEST(Index, PutsTheFirstValueOnAPageBehindTheCatalogPages) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
        u32 catalogPages;
    };
    for (const Case c : {Case{EIndexKind::kNotUnique, kTypeLong, 1}, Case{EIndexKind::kUnique, kTypeLong, 1},
                         Case{EIndexKind::kByte, kTypeByte, 2}}) {
        IndexPlace ix(c.kind, c.type, false);
        EXPECT_EQ(ix.index->get_CatalogPageCount(), c.catalogPages);
        EXPECT_EQ(ix.index->get_LeafPageCount(), 0u);
        ix.index->Insert(&ix.Value(7), 3);
        EXPECT_EQ(ix.index->get_LeafPageCount(), 1u);
        // Behind 1 catalog page the first leaf is page 2, behind the 2 of the byte index it is
        // page 3.
        EXPECT_EQ(ix.Imp().get_FirstLeafPage(), c.catalogPages + 1);
        EXPECT_EQ(ix.index->get_KeyCount(), 1u);
    }
}

// The counts live in the header: after opening, every getter reads it first.
TEST(Index, AnswersItsCountsRightAfterOpening) {
    for (const bool swapped : {false, true}) {
        IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, swapped);
        // r % 4 gives only the values 0 to 3, so the 30 records share 4 keys.
        for (RecID r = 1; r <= 30; ++r) ix.index->Insert(&ix.Value(r % 4), r);
        // Reopening before each getter matters: one that ran earlier would already have read the
        // header and would hide a later one that fails to.
        ix.Reopen();
        EXPECT_EQ(ix.index->get_RecordCount(), 30u);
        ix.Reopen();
        EXPECT_EQ(ix.index->get_KeyCount(), 4u);
        ix.Reopen();
        EXPECT_FALSE(ix.index->get_IsEmpty());
        ix.Reopen();
        EXPECT_EQ(ix.index->get_CatalogPageCount(), 1u);
    }
}

TEST(UniqueIndex, RefusesAValueItHoldsAndKeepsItsCount) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    ix.index->Insert(&ix.Value(10), 1);
    try {
        ix.index->Insert(&ix.Value(10), 2);
        FAIL();
    } catch (const xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kDuplicateKey);
    }
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(10)).get()), std::vector<RecID>{1});
}

// A page of 511 entries has no room for another: a value it already holds is refused before
// the page is split for it.
TEST(UniqueIndex, RefusesAValueOfAFullPageWithoutSplittingIt) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    // The keys are the even numbers 2 to 1022, which leaves the odd numbers between them free for
    // the insert that has to split the page.
    for (RecID r = 1; r <= 511; ++r) ix.index->Insert(&ix.Value(2 * r), r);
    ASSERT_EQ(ix.index->get_LeafPageCount(), 1u);
    for (const i64 held : {2, 500, 1022}) {
        try {
            ix.index->Insert(&ix.Value(held), 900);
            FAIL() << held;
        } catch (const xIndexError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kDuplicateKey);
        }
    }
    EXPECT_EQ(ix.index->get_LeafPageCount(), 1u);
    EXPECT_EQ(ix.index->get_RecordCount(), 511u);
    // 3 lies between 2 and 4 and is not held, so this insert is accepted and the full page has to
    // split: 512 entries on 2 pages.
    ix.index->Insert(&ix.Value(3), 901);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 2u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

TEST(UniqueIndex, RemovesAValueWhateverRecIDItCarries) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    ix.index->Insert(&ix.Value(10), 1);
    // The entry was stored with RecID 1, yet 99 removes it: in a unique index the value alone
    // names the entry.
    ix.index->Remove(&ix.Value(10), 99);
    EXPECT_FALSE(ix.index->Contains(ix.Value(10)));
    EXPECT_EQ(ix.index->get_KeyCount(), 0u);
}

// Removing what the index does not hold is refused with the code of what is missing.
TEST(Index, RefusesToRemoveWhatItDoesNotHold) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
        i64 value;
        RecID recID;
        u32 code;
    };
    // The non-unique index tells a missing value (8) from a missing RecID under a held value (5
    // with 9); the byte index answers both with the same code.
    const Case cases[] = {
        {EIndexKind::kNotUnique, kTypeLong, 8, 1, err::kIndexCorrupted},
        {EIndexKind::kNotUnique, kTypeLong, 5, 9, err::kRecIDNotInValueList},
        {EIndexKind::kUnique, kTypeLong, 8, 1, err::kIndexCorrupted},
        {EIndexKind::kByte, kTypeByte, 5, 9, err::kRecIDNotOnPage},
        {EIndexKind::kByte, kTypeByte, 8, 1, err::kRecIDNotOnPage},
    };
    for (const Case& c : cases) {
        IndexPlace ix(c.kind, c.type, false);
        ix.index->Insert(&ix.Value(5), 1);
        // The unique index cannot take 5 twice, so its second record gets 6; the other kinds hold
        // records 1 and 2 under 5.
        ix.index->Insert(&ix.Value(c.kind == EIndexKind::kUnique ? 6 : 5), 2);
        try {
            ix.index->Remove(&ix.Value(c.value), c.recID);
            ADD_FAILURE() << c.value << " " << c.recID;
        } catch (const xIndexError& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code) << static_cast<u32>(c.kind) << " " << c.value;
        }
        EXPECT_EQ(ix.index->get_RecordCount(), 2u);
    }
}

TEST(Index, DropsAnAttachedValueMapOnEveryChange) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // Insert comes first so that the second pass has value 3 to remove. Only the presence of the
    // attached object is checked, so a plain ArraySet will do.
    for (const bool insert : {true, false}) {
        ix.index->put_ValueMap(new ArraySet(1));
        if (insert)
            ix.index->Insert(&ix.Value(3), 1);
        else
            ix.index->Remove(&ix.Value(3), 1);
        EXPECT_FALSE(ix.index->get_ValueMap()) << insert;
    }
}

// Signed keys come biased by 0x80000000, so that -2147483648 sorts first.
TEST(IndexBulkLoad, FillsEveryKindInKeyOrder) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
        std::vector<u32> keys;
        std::vector<i64> values;
    };
    const Case cases[] = {
        {EIndexKind::kNotUnique,
         kTypeLong,
         {0, 0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF},
         {-2147483648LL, -1, 0, 2147483647}},
        {EIndexKind::kUnique, kTypeLong, {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}, {-2147483648LL, -1, 0, 2147483647}},
        {EIndexKind::kByte, kTypeByte, {3, 3, 200}, {3, 200}},
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            IndexPlace ix(c.kind, c.type, swapped);
            std::vector<RecID> recIDs;
            // RecIDs fall while keys rise, so an index ordered by RecID would be noticed. The five
            // RecIDs of the first case start as 100, 99, 98, 97, 96, and the swap for its two
            // equal keys makes them 99, 100, 98, 97, 96. One swap orders a run of two; a run of
            // three would need more.
            for (u32 i = 0; i < c.keys.size(); ++i) recIDs.push_back(100 - i);
            // Within a key the RecIDs ascend, as a sorted map keeps them.
            for (u32 i = 1; i < c.keys.size(); ++i)
                if (c.keys[i] == c.keys[i - 1]) std::swap(recIDs[i], recIDs[i - 1]);
            ix.Imp().BuildFromMapSet(*SortedPairs(c.keys.data(), recIDs.data(), static_cast<u32>(c.keys.size())));
            ix.Reopen();
            EXPECT_EQ(ix.index->get_RecordCount(), c.keys.size());
            EXPECT_EQ(ix.index->get_KeyCount(), c.values.size());
            EXPECT_EQ(Items(ix.index->FindAllAsArraySet().get()), recIDs);
            // A search by value has to meet the biased key: in the first case -2147483648 was
            // loaded as key 0, and its first RecID is 99.
            EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(c.values.front())).get()).front(), recIDs.front());
            EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
        }
    }
}

TEST(IndexBulkLoad, RefusesEqualKeysForAUniqueIndex) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    const u32 keys[] = {5, 5};
    const RecID recIDs[] = {1, 2};
    try {
        ix.Imp().BuildFromMapSet(*SortedPairs(keys, recIDs, 2));
        FAIL();
    } catch (const xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kDuplicateKey);
    }
    EXPECT_EQ(ix.index->get_LeafPageCount(), 0u);
    EXPECT_EQ(ix.index->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace kor::test
