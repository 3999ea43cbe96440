/*
 * Checks what an index reports and how it fails when its pages are damaged, and how it writes
 * itself out as text. The damage tests fill an index through IndexPlace, then overwrite a number
 * in a loaded page, in the header or in the closed file, and run Diagnose or ordinary operations
 * on the result. Diagnose has to return false and name the fault, while inserts, removals and
 * searches may fail only with the library's own exceptions. The dump tests compare the text with
 * the RecIDs that were inserted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>

#include "index/support/index_fixture.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

TEST(IndexDiagnosis, EndsASoundIndexWithOK) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // The values are 0, 1 and 2 with 1000 RecIDs each, so the check covers long RecID lists as
    // well as several values.
    for (RecID r = 1; r <= 3000; ++r) ix.index->Insert(&ix.Value(r % 3), r);
    smart_ptr<TextSink> sink = new TextSink;
    EXPECT_TRUE(ix.index->Diagnose(sink.get(), 3));
    EXPECT_NE(sink->text.find("Index Inventory pages OK."), std::string::npos) << sink->text;
    EXPECT_NE(sink->text.rfind("OK."), std::string::npos);
}

// A damaged page is reported, not trusted: each fault is named by the page kind's check.
TEST(IndexDiagnosis, NamesTheFaultOfADamagedPage) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
        u32 offset;  // where on the first leaf page a number is overwritten
        u32 value;
        const char* text;
    };
    // The offsets follow the page layouts. A not-unique page has its counts in bytes 0 to 3, then
    // pairs of value and RecID counter: offset 4 is the first value and 8 its counter, where 5
    // replaces 1. A unique page has its count at 0 and the first value at 4; 600 entries of 8
    // bytes cannot fit 4096 bytes. A byte page has its count at 0 and RecIDs from 4 on, so 50 ends
    // up before 2.
    const Case cases[] = {
        {EIndexKind::kNotUnique, kTypeLong, 4, 99, "Values have wrong order. "},
        {EIndexKind::kNotUnique, kTypeLong, 8, 5, "At least one value counter is wrong. "},
        {EIndexKind::kUnique, kTypeLong, 4, 99, "Values have wrong order! "},
        {EIndexKind::kUnique, kTypeLong, 0, 600, "Corrupted Header. "},
        {EIndexKind::kByte, kTypeByte, 4, 50, "Corrupted Record List. "},
    };
    for (const Case& c : cases) {
        IndexPlace ix(c.kind, c.type, false, Place::kRam);
        // The byte index gets all six RecIDs under the value 1, so they share one list whose order
        // can be broken. The other kinds get six ascending values, and a first value of 99 is then
        // out of order.
        for (RecID r = 1; r <= 6; ++r) ix.index->Insert(&ix.Value(c.kind == EIndexKind::kByte ? 1 : r), r);
        Index_Imp& index = ix.Imp();
        std::unique_ptr<Index_Page_imp> page = index.CreatePageObject();
        ASSERT_TRUE(page->LoadByLogicalIndex(index.get_FirstLeafPage()));
        StoreU32(page->get_Data() + c.offset, c.value);
        smart_ptr<TextSink> sink = new TextSink;
        EXPECT_FALSE(ix.index->Diagnose(sink.get(), 3)) << c.text;
        EXPECT_NE(sink->text.find(c.text), std::string::npos) << sink->text;
    }
}

// Faults across pages: values out of order from one page to the next, a wrong key count.
TEST(IndexDiagnosis, FindsFaultsAcrossPages) {
    for (const bool breakOrder : {true, false}) {
        IndexPlace ix(EIndexKind::kUnique, kTypeLong, false, Place::kRam);
        // A unique page holds at most 511 entries of 8 bytes after its 4-byte count, so 1200 keys
        // need at least three pages and there is a page before the last one to compare with.
        for (RecID r = 1; r <= 1200; ++r) ix.index->Insert(&ix.Value(r), r);
        Index_Imp& index = ix.Imp();
        if (breakOrder) {
            std::unique_ptr<Index_Page_imp> page = index.CreatePageObject();
            ASSERT_TRUE(page->LoadByLogicalIndex(index.get_DataPageCount()));
            // The order inside the page stays ascending, since 0 is below the values after it.
            // Only a comparison with the page before can find this.
            StoreU32(page->get_Data() + 4, 0);  // the first value of the last page, 0
        } else {
            // The header now claims 1201 keys while the pages still hold 1200.
            index.get_Header().keyCount += 1;
        }
        smart_ptr<TextSink> sink = new TextSink;
        EXPECT_FALSE(ix.index->Diagnose(sink.get(), 3));
        EXPECT_NE(sink->text.find(breakOrder ? "Pages have wrong order. " : "Key count of the header is wrong. "),
                  std::string::npos)
            << sink->text;
    }
}

TEST(IndexDiagnosis, FindsAChainFirstPageWithoutAFollower) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r = 1; r <= 20; ++r) ix.index->Insert(&ix.Value(r), r);
    // The mark goes on the last data page, so there is no page behind it that could continue the
    // chain.
    ix.Imp().MarkFirstOfChain(ix.Imp().get_DataPageCount());
    smart_ptr<TextSink> sink = new TextSink;
    EXPECT_FALSE(ix.index->Diagnose(sink.get(), 3));
    EXPECT_NE(sink->text.find("Index Inventory pages CORRUPTED."), std::string::npos) << sink->text;
}

// Whatever a damaged page holds, working on it fails with an exception, never a crash.
TEST(DamagedIndex, FailsWithAnExceptionWhateverAPageHolds) {
    struct Case {
        EIndexKind kind;
        VALUE_TYPE type;
    };
    // The fixed seed makes a failing round repeatable. There are 60 rounds for each of three
    // kinds, with 30 operations each, and the odd rounds use the swapped byte order.
    std::mt19937 rng(99);
    for (const Case c : {Case{EIndexKind::kNotUnique, kTypeLong}, Case{EIndexKind::kUnique, kTypeLong},
                         Case{EIndexKind::kByte, kTypeByte}}) {
        for (int round = 0; round < 60; ++round) {
            IndexPlace ix(c.kind, c.type, round % 2 == 1, Place::kRam);
            for (RecID r = 1; r <= 1500; ++r) ix.index->Insert(&ix.Value(c.kind == EIndexKind::kUnique ? r : r % 9), r);
            Index_Imp& index = ix.Imp();
            std::unique_ptr<Index_Page_imp> page = index.CreatePageObject();
            const u32 target = 1 + rng() % index.get_DataPageCount();
            // Set before the load, which may pick any data page, including the groups page of the
            // byte index.
            page->put_Tolerant(true);
            page->LoadByLogicalIndex(target);
            const u32 offset = 4 * (rng() % 1024);
            // One time in three the word is any 32-bit number. Otherwise it is below 4096, in the
            // range of believable counts, page numbers and RecIDs, which gets further into the
            // code before it is noticed.
            const u32 word = rng() % 3 == 0 ? rng() : rng() % 4096;
            StoreU32(page->get_Data() + offset, word);
            page->Unload();
            for (int op = 0; op < 30; ++op) {
                // The values drawn reach a little past the stored ones: up to 1600 where 1500 were
                // inserted, or up to 11 where the values end at 8. Searches and removals therefore
                // also meet absent values.
                const i64 v = c.kind == EIndexKind::kUnique ? 1 + rng() % 1600 : rng() % 12;
                const RecID r = 1 + rng() % 1600;
                // Each operation has its own try, so the next one runs on whatever state a failed
                // one left. Only xException is caught; an exception of another type ends the test
                // as a failure.
                try {
                    switch (op % 5) {
                        case 0:
                            // Inserted RecIDs run from 2001 to 3600, apart from the 1 to 1500 that
                            // filled the index.
                            ix.index->Insert(&ix.Value(v), r + 2000);
                            break;
                        case 1:
                            ix.index->Remove(&ix.Value(v), r);
                            break;
                        case 2:
                            ix.index->FindEqual(ix.Value(v), 4000);
                            break;
                        case 3: {
                            const Range range(true, ix.Value(v).Clone(true), nullptr, false);
                            ix.index->FindRangeAsArraySet(range);
                            break;
                        }
                        default: {
                            smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
                            u32 steps = 0;
                            // The step limit ends the walk even if a damaged page leads the
                            // iterator in a circle.
                            for (RecID x = it->First(); x != 0 && steps < 5000; x = it->NextRecID()) ++steps;
                        }
                    }
                } catch (const xException&) {
                }
            }
            // This stands outside the try, so Diagnose may not throw here. Its answer is not
            // checked, because the overwritten word may lie in unused space or be the same as
            // before.
            ix.index->Diagnose(nullptr, 0);
        }
    }
}

// The groups page of a byte index says where each value's pages lie; a damaged one is refused
// before a search or an insert follows it off the leaf pages.
TEST(DamagedIndex, OfBytesRefusesAGroupThatPointsOffTheLeafPages) {
    struct Case {
        const char* name;
        u32 damagedGroup;
        u32 firstPage;
        i64 inserted;
    } cases[] = {
        {"a later run starts past the file", 9, 60, 7},
        {"a later run starts before the leaf pages", 9, 1, 7},
        {"the run that a new value joins starts past the file", 9, 60, 8},
        {"the value's run starts past the file", 7, 60, 7},
    };
    for (const Case& c : cases) {
        IndexPlace ix(EIndexKind::kByte, kTypeByte, false, Place::kRam);
        // Value 7 has RecIDs 1 to 3 and value 9 has 4 to 6, while 8 has none. Inserting 8
        // therefore has to look at the run of 9.
        for (RecID r = 1; r <= 6; ++r) ix.index->Insert(&ix.Value(r <= 3 ? 7 : 9), r);
        std::unique_ptr<Index_Page_imp> groups = ix.Imp().CreatePageObject();
        groups->put_Tolerant(true);
        groups->LoadByLogicalIndex(1);
        // Each value has 8 bytes on the groups page, starting with the number of its first page.
        // For value 9 that is offset 72.
        StoreU32(groups->get_Data() + 8 * c.damagedGroup, c.firstPage);
        groups->Unload();
        try {
            ix.index->Insert(&ix.Value(c.inserted), 10);
            ADD_FAILURE() << c.name;
        } catch (const xIndexError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kIndexCorrupted) << c.name;
        }
        // The refusal must come before anything is counted: the six records from the start remain.
        EXPECT_EQ(ix.index->get_RecordCount(), 6u) << c.name;
    }
}

// A header whose catalog pages do not fit the file is refused each time it is read, not only
// the first: its page numbers would send later inserts and searches off the file.
TEST(DamagedIndex, RefusesAHeaderWhoseCatalogPagesDoNotFitEveryTimeItIsRead) {
    for (const EIndexKind kind : {EIndexKind::kNotUnique, EIndexKind::kUnique, EIndexKind::kByte}) {
        for (const u32 catalogPages : {0u, 0x70000000u}) {
            SCOPED_TRACE(testing::Message() << static_cast<u32>(kind) << " " << catalogPages);
            IndexPlace ix(kind, kind == EIndexKind::kByte ? kTypeByte : kTypeLong, false);
            for (RecID r = 1; r <= 50; ++r) ix.index->Insert(&ix.Value(r), r);
            ix.index->Close();
            // The cache is dropped before and after the edit, so that neither an old page in
            // memory hides the new number nor a later write puts the old one back.
            ix.file->DropCache();
            I_File& file = *ix.file->file;
            file.Open();
            // Byte 8 of the header holds the number of catalog pages. The index was made without
            // swapping, so the number can be written as it lies in memory.
            file.Write(&catalogPages, 8, 4);
            file.Close();
            ix.file->DropCache();
            ix.Make();
            // Open itself succeeds; the refusal comes with the operations that follow. The second
            // attempt shows that the first failure did not leave the header accepted.
            ix.index->Open();
            for (int attempt = 1; attempt <= 2; ++attempt) {
                EXPECT_EQ(CodeOf([&] { ix.index->Insert(&ix.Value(7), 100); }), err::kIndexCorrupted) << attempt;
                EXPECT_EQ(CodeOf([&] { ix.index->FindEqual(ix.Value(7), 200); }), err::kIndexCorrupted) << attempt;
            }
            EXPECT_FALSE(ix.index->Diagnose(nullptr, 0));
        }
    }
}

// A page whose count does not fit it fails the operation that loads it, and stays out of the
// work page: the next search does not start from it.
TEST(DamagedIndex, KeepsNoPageWhoseCountDoesNotFitForTheNextSearch) {
    for (const EIndexKind kind : {EIndexKind::kUnique, EIndexKind::kNotUnique}) {
        SCOPED_TRACE(static_cast<u32>(kind));
        IndexPlace ix(kind, kTypeLong, false);
        for (RecID r = 1; r <= 2000; ++r) ix.index->Insert(&ix.Value(r), r);
        ix.index->Close();
        ix.file->DropCache();
        // Every data page (after the header and the inventory page) counts more than it holds.
        I_File& file = *ix.file->file;
        file.Open();
        const u32 tooMany = 0xFFFF;
        for (u64 at = 2 * kPageSize; at < file.get_Length(); at += kPageSize) file.Write(&tooMany, at, 4);
        file.Close();
        ix.file->DropCache();
        ix.Make();
        ix.index->Open();
        // Everything above 1, without an upper end, so the search has to load leaf pages.
        const Range above(false, ix.Value(1).Clone(true), nullptr, false);
        // The second round matters most: a page kept from the failed first round would now be used
        // without being loaded and checked again.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_EQ(CodeOf([&] { ix.index->Insert(&ix.Value(5000), 3000); }), err::kIndexCorrupted) << attempt;
            EXPECT_EQ(CodeOf([&] { ix.index->FindRange(above, 4000); }), err::kIndexCorrupted) << attempt;
        }
    }
}

TEST(IndexDump, WritesEachValueWithItsRecIDsInLinesOfTen) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r : {5u, 7u, 9u}) ix.index->Insert(&ix.Value(4), r);
    smart_ptr<TextSink> sink = new TextSink;
    ix.index->Dump(sink.get());
    EXPECT_NE(sink->text.find("LogicalIndex  = 2\n"), std::string::npos) << sink->text;
    EXPECT_NE(sink->text.find("Header { ValuesCount = 1; RecIDsCount = 3; IsBig = NO }\n\n"), std::string::npos);
    // The list ends with a comma after the last RecID, which the parser in the next test has to
    // allow for.
    EXPECT_NE(sink->text.find("1:\tValueCount = 3\t Value = 4\n\t{ 5,7,9, } \n"), std::string::npos) << sink->text;
}

// Each page of a big chain lists the RecIDs it holds, so every RecID of the index is written once.
TEST(IndexDump, ListsEachRecIDOfABigChainOnItsOwnPageOnly) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    ix.index->Insert(&ix.Value(1), 5000);
    // One page holds at most 1021 RecIDs of a single value, so 1030 force a chain. The values 1
    // and 3 on either side have RecIDs far above, which keeps them distinct in the sorted result.
    for (RecID r = 1; r <= 1030; ++r) ix.index->Insert(&ix.Value(2), r);
    ix.index->Insert(&ix.Value(3), 5001);
    ASSERT_TRUE(ix.Imp().IsFirstOfChain(3));
    smart_ptr<TextSink> sink = new TextSink;
    ix.index->Dump(sink.get());
    std::vector<RecID> written;
    std::istringstream lines(sink->text);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests whether the line starts with the text. Only RecID lines
        // start with a tab and a brace; substr then cuts those three characters.
        if (line.rfind("\t{ ", 0) != 0) continue;
        std::istringstream numbers(line.substr(3));
        // The piece after the last comma holds just the closing brace, so pieces without a digit
        // are skipped before stoul could throw on them.
        for (std::string n; std::getline(numbers, n, ',');)
            if (n.find_first_of("0123456789") != std::string::npos) written.push_back(std::stoul(n));
    }
    std::sort(written.begin(), written.end());
    std::vector<RecID> held(1030);
    std::iota(held.begin(), held.end(), 1);
    held.push_back(5000);
    held.push_back(5001);
    // Both lists are sorted and duplicates are kept, so a RecID written twice fails the test just
    // as a lost one does.
    EXPECT_EQ(written, held);
}

}  // namespace
}  // namespace kor::test
