/*
 * Checks the moves of iterators over several kinds of index, over a record set and over a file of
 * numbers, against positions worked out by hand. Moves such as First, NextRecID and NextKey answer
 * the RecID they land on, or 0 when there is none, so the loops run until 0. The optional flag
 * reports that a step entered another key or reached the end. Most indexes are filled by Insert;
 * one test appends through an iterator and completes the header itself.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "index/support/index_fixture.h"
#include "storage/logical_file.h"

namespace kor::test {
namespace {

// Walking one value of 3000 RecIDs over a chain of pages raises the key-ended flag only where
// a value begins.
TEST(NotUniqueIterator, EndsAKeyOnlyWhereTheNextValueBegins) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // RecIDs 9000 and 9001 lie outside 1 to 3000, so a RecID alone tells which value the iterator
    // stands on.
    ix.index->Insert(&ix.Value(1), 9000);
    for (RecID r = 1; r <= 3000; ++r) ix.index->Insert(&ix.Value(2), r);
    ix.index->Insert(&ix.Value(3), 9001);
    smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
    EXPECT_EQ(it->get_Index().get(), static_cast<I_Index*>(ix.index.get()));
    EXPECT_EQ(it->get_Count(), 3u);
    EXPECT_EQ(it->First(), 9000u);
    std::vector<RecID> ends;
    bool ended = false;
    for (RecID r = it->NextRecID(&ended); r != 0; r = it->NextRecID(&ended))
        if (ended) ends.push_back(r);
    // First already stood on 9000, so value 1 is not listed; the flag rose at 1, where value 2
    // begins, and at 9001, where value 3 begins.
    EXPECT_EQ(ends, (std::vector<RecID>{1, 9001}));
    // This is the flag of the last call, which answered 0 and so ended the loop before it could be
    // listed.
    EXPECT_TRUE(ended);
    EXPECT_EQ(it->get_RecID(), 9001u);  // the end keeps the position
    // Going back, the flag rises on entering value 2 from its end, at its largest RecID.
    EXPECT_EQ(it->PreviousRecID(&ended), 3000u);
    EXPECT_TRUE(ended);
}

TEST(NotUniqueIterator, StepsBackAcrossPagesAndJumpsToTheNextKey) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // Integer division gives value 0 the RecIDs 1 to 3 and each value v from 1 to 499 the RecIDs
    // 4v to 4v + 3; value 500 has only 2000.
    for (RecID r = 1; r <= 2000; ++r) ix.index->Insert(&ix.Value(r / 4), r);
    smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
    ASSERT_TRUE(it->MoveToPage(3, true));
    smart_ptr<I_Value> v = it->CreateValue();
    it->GetValue(*v);
    const i64 firstOnPage = v->get_LLong();
    const RecID r = it->PreviousRecID();
    it->GetValue(*v);
    EXPECT_EQ(v->get_LLong(), firstOnPage - 1);
    // If the page began with value 250, the step back would reach value 249 at RecID 250 * 4 - 1 =
    // 999.
    EXPECT_EQ(r, RecID(firstOnPage * 4 - 1));  // the largest RecID of the value before
    it->First();
    it->NextRecID();
    EXPECT_EQ(it->NextKey(), 4u);  // from inside value 0 {1, 2, 3} to value 1
    EXPECT_EQ(it->SeekValue(ix.Value(100)), 400u);
    bool ended = false;
    // A seek looks forward only. Value 99 exists but lies behind 100, so the answer is 0 with the
    // flag down; 5000 lies beyond the last value, 500, and there the flag reports the end.
    EXPECT_EQ(it->SeekValue(ix.Value(99), &ended), 0u);
    EXPECT_FALSE(ended);
    EXPECT_EQ(it->SeekValue(ix.Value(5000), &ended), 0u);
    EXPECT_TRUE(ended);
}

TEST(IndexIterators, WalkEveryKindAndTakePositionsOnlyFromTheirOwnIndex) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
    };
    for (const Case c : {Case{EIndexKind::kNotUnique, kTypeLong}, Case{EIndexKind::kUnique, kTypeLong},
                         Case{EIndexKind::kByte, kTypeByte}}) {
        IndexPlace a(c.kind, c.type, false);
        IndexPlace b(c.kind, c.type, false);
        smart_ptr<I_IndexIterator> empty = a.index->CreateIterator();
        EXPECT_EQ(empty->First(), 0u);
        // The term r * 200 keeps the values of the unique index apart: r = 1 gives 201 and r = 201
        // gives 1 + 40200 = 40201. In the other kinds both share value 1, and all values stay
        // below 200, which fits a byte.
        for (RecID r = 1; r <= 1500; ++r)
            a.index->Insert(&a.Value(r % 200 + (c.kind == EIndexKind::kUnique ? r * 200 : 0)), r);
        b.index->Insert(&b.Value(1), 1);
        smart_ptr<I_IndexIterator> it = a.index->CreateIterator();
        smart_ptr<I_IndexIterator> other = b.index->CreateIterator();
        u32 n = 0;
        for (RecID r = it->First(); r != 0; r = it->NextRecID()) ++n;
        EXPECT_EQ(n, 1500u);
        it->First();
        it->NextRecID();
        smart_ptr<I_IndexIterator> copy = it->Clone();
        EXPECT_EQ(copy->get_RecID(), it->get_RecID());
        other->First();
        // Both indexes have the same kind and type, so only their identity can cause the refusal.
        // The clone then serves to show that the refused copy left the position alone.
        EXPECT_FALSE(it->CopyPosition(*other));
        EXPECT_EQ(copy->get_RecID(), it->get_RecID());
        EXPECT_EQ(it->get_IsUnique(), c.kind == EIndexKind::kUnique);
    }
}

// Crossing from one byte value's run to the next ends the key, and so does the end of the
// index: a walk by keys stops there.
TEST(ByteIterator, EndsTheKeyBetweenRunsAndAtTheEnd) {
    IndexPlace ix(EIndexKind::kByte, kTypeByte, true);
    // The larger value goes in first, so the walk below shows key order and not the order of
    // insertion.
    ix.index->Insert(&ix.Value(250), 9);
    for (RecID r = 1; r <= 3; ++r) ix.index->Insert(&ix.Value(7), r);
    smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
    smart_ptr<I_Value> v = it->CreateValue();
    bool ended = false;
    EXPECT_EQ(it->First(), 1u);
    // These two steps reach 2 and 3, still within value 7, so the flag stays down.
    it->NextRecID(&ended);
    it->NextRecID(&ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(it->NextRecID(&ended), 9u);
    EXPECT_TRUE(ended);
    it->GetValue(*v);
    EXPECT_EQ(v->get_Byte(), 250);
    EXPECT_EQ(it->NextRecID(&ended), 0u);
    EXPECT_TRUE(ended);

    struct AcceptAll final : Unknown_Imp<I_ValueTest> {
        bool Test(const I_Value&) override { return true; }
    };
    // As this test accepts every value, FindLike has to answer the records of both runs.
    AcceptAll test;
    EXPECT_EQ(Bits(ix.index->FindLike(test, 20).get()), (std::vector<RecID>{1, 2, 3, 9}));
}

TEST(NotUniqueIterator, AppendsAValueTooLongForAPageAsAChainOfTwoPages) {
    // The two counts sit on either side of the limit: 1021 RecIDs of one value fit a single leaf
    // page, and 1022 need a second.
    for (const u32 count : {1021u, 1022u}) {
        IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, true, Place::kRam);
        smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
        // AppendKey takes the number of RecIDs in advance, so exactly that many must follow, here
        // in ascending order.
        it->AppendKey(ix.Value(-5), count);
        for (RecID r = 1; r <= count; ++r) it->AppendRecID(r);
        Index_Imp& index = ix.Imp();
        // Appending does not go through Insert, so the test enters the counts itself, one key and
        // `count` records, and marks the header as changed before the index is reopened.
        index.get_Header().keyCount = 1;
        index.get_Header().recordCount = count;
        index.MarkHeaderDirty();
        ix.Reopen();
        Index_Imp& reopened = ix.Imp();
        EXPECT_EQ(ix.index->get_LeafPageCount(), count == 1021 ? 1u : 2u);
        // With 1022 RecIDs the chain starts on page 2 and page 3 is a big page; with 1021 neither
        // holds.
        EXPECT_EQ(reopened.IsFirstOfChain(2), count == 1022);
        EXPECT_EQ(reopened.IsBig(3), count == 1022);
        std::vector<RecID> all(count);
        std::iota(all.begin(), all.end(), 1);
        EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(-5)).get()), all);
        EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
    }
}

TEST(RecIDIterator, WalksTheRecordsOfASetAsKeysOfTheirOwn) {
    smart_ptr<BitSet> records = new BitSet(10);
    for (RecID r : {1u, 3u, 4u}) records->Append(r);
    smart_ptr<I_IndexIterator> it = CreateIndexIterator_RecID(records.get());
    bool ended = false;
    EXPECT_EQ(it->get_Count(), 3u);
    EXPECT_EQ(it->First(), 1u);
    // Each record is a key of its own, so even a plain step from 1 to 3 raises the flag, and
    // NextKey moves on by one record.
    EXPECT_EQ(it->NextRecID(&ended), 3u);
    EXPECT_TRUE(ended);
    smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(it->NextKey(), 4u);
    EXPECT_EQ(it->NextKey(), 0u);
    EXPECT_EQ(copy->get_RecID(), 3u);
    // `it` has run off the end by now, and the clone, which stayed at 3, brings it back.
    EXPECT_TRUE(it->CopyPosition(*copy));
    EXPECT_EQ(it->get_RecID(), 3u);
    smart_ptr<BitSet> others = new BitSet(10);
    EXPECT_FALSE(it->CopyPosition(*CreateIndexIterator_RecID(others.get())));
}

// The entry at index i belongs to RecID i + 1, and zero means no record: {0, 7, 0, 9} holds
// records 2 and 4.
smart_ptr<I_LogicalFile> FileOfEntries(CachedFile& place, const std::vector<u32>& entries) {
    smart_ptr<I_LogicalFile> file = CreateLogicalFile(place.file.get());
    file->Create();
    for (u32 e : entries) file->WriteULong(e);
    return file;
}

TEST(UlongIterator, WalksForwardOverTheRecordsWithANonZeroEntry) {
    struct Case {
        std::vector<u32> entries;
        std::vector<RecID> walked;
    };
    const Case cases[] = {{{0, 7, 0, 9}, {2, 4}}, {{5, 6, 7, 8}, {1, 2, 3, 4}}, {{}, {}}, {{0, 0}, {}}};
    for (const Case& c : cases) {
        CachedFile place(false);
        // The smart pointer to the file ends with this statement, so the iterator has to hold a
        // reference of its own.
        smart_ptr<I_IndexIterator> it = CreateIndexIterator_Ulong(FileOfEntries(place, c.entries).get());
        std::vector<RecID> walked;
        for (RecID r = it->First(); r != 0; r = it->NextRecID()) walked.push_back(r);
        EXPECT_EQ(walked, c.walked);
    }
}

TEST(UlongIterator, StepsBackOverZeroEntriesToTheStart) {
    CachedFile place(false);
    smart_ptr<I_IndexIterator> gaps = CreateIndexIterator_Ulong(FileOfEntries(place, {0, 7, 0, 9}).get());
    smart_ptr<I_Value> v = gaps->CreateValue();
    EXPECT_EQ(gaps->First(), 2u);
    gaps->GetValue(*v);
    // The value of a record is its entry in the file, here 7 for RecID 2.
    EXPECT_EQ(v->get_ULong(), 7u);
    EXPECT_EQ(gaps->NextRecID(), 4u);
    // The step back from 4 passes over the zero entry of RecID 3.
    EXPECT_EQ(gaps->PreviousRecID(), 2u);

    CachedFile full(false);
    smart_ptr<I_IndexIterator> it = CreateIndexIterator_Ulong(FileOfEntries(full, {5, 6, 7, 8}).get());
    it->First();
    while (it->get_RecID() != 4) it->NextRecID();
    std::vector<RecID> back;
    // The walk starts from 4, so 3 comes first; the step back from RecID 1 answers 0 and ends the
    // loop.
    for (RecID r = it->PreviousRecID(); r != 0; r = it->PreviousRecID()) back.push_back(r);
    EXPECT_EQ(back, (std::vector<RecID>{3, 2, 1}));
}

}  // namespace
}  // namespace kor::test
