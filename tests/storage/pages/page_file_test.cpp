/*
 * Checks how a page file maps logical pages to physical ones while pages are added, freed and
 * reloaded, and how it reports a damaged header or inventory. The file starts with a 4096-byte
 * header holding the page size and the inventory page count; physical page 1 follows and is the
 * first inventory page, whose entries give the physical number of each logical page. Stamp marks a
 * page, ExpectStamps compares all pages with a model, and Reopen repeats the check on what reached
 * the file. The CachedFile is declared before the PageFile that uses it, and so outlives it.
 */
#include "storage/pages/page_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/pages/cached_file.h"

namespace kor {
namespace {

using test::CachedFile;
using test::TextSink;

// At four bytes an entry, an inventory page of this size lists 1024 data pages, the limit that the
// growth tests cross.
constexpr u32 kPage = 4096;

// Reads beneath the page file, so what it has written must be flushed first. The file is opened if
// needed, as some callers have already closed the page file.
u32 RawU32(I_File& file, u64 position, bool swapped) {
    if (!file.get_IsOpen()) file.Open();
    u32 value = 0;
    file.Read(&value, position, 4);
    return swapped ? ReversedBytes(value) : value;
}

// Logical page i carries its stamp in its first and its last four bytes.
void Stamp(PageFile& pages, u32 logical, u32 stamp) {
    // The page file hands out a page object that is loaded anew for each use. The change has to be
    // marked dirty before the unlock, while the page is still held.
    Page& page = *pages.get_Page();
    ASSERT_TRUE(page.LoadByLogicalIndex(logical));
    std::memcpy(page.get_Data(), &stamp, 4);
    std::memcpy(page.get_Data() + kPage - 4, &stamp, 4);
    page.MarkDirty();
    page.Unlock();
}

void ExpectStamps(PageFile& pages, const std::vector<u32>& model) {
    ASSERT_EQ(pages.get_DataPageCount(), model.size());
    Page& page = *pages.get_Page();
    for (u32 i = 1; i <= model.size(); ++i) {
        ASSERT_TRUE(page.LoadByLogicalIndex(i)) << i;
        u32 head, tail;
        std::memcpy(&head, page.get_Data(), 4);
        std::memcpy(&tail, page.get_Data() + kPage - 4, 4);
        ASSERT_EQ(head, model[i - 1]) << "logical page " << i;
        ASSERT_EQ(tail, model[i - 1]) << "logical page " << i;
    }
    page.Unlock();
}

// The order matters: Close ends the old page file's work, the caller's pointer is cleared through
// the reference, and DropCache then writes the pages back and empties the cache. The new page file
// thus takes its counts and contents from the file.
smart_ptr<PageFile> Reopen(smart_ptr<PageFile>& pages, CachedFile& place) {
    pages->Close();
    pages = nullptr;
    place.DropCache();
    smart_ptr<PageFile> again(new PageFile(place.file.get(), kPage));
    again->Open();
    again->RefreshPageCount();
    return again;
}

TEST(PageFile, StartsAsAHeaderAndOneInventoryPageInEitherByteOrder) {
    for (bool swapped : {false, true}) {
        CachedFile place(swapped);
        smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
        pages->Create();
        EXPECT_EQ(place.file->get_Length(), 8192u);
        EXPECT_EQ(pages->get_PageCount(), 1u);
        EXPECT_EQ(pages->get_DataPageCount(), 0u);
        pages->Close();
        try {
            pages->Close();
            ADD_FAILURE() << "a closed page file closed again";
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kPageFileNotClosed);
        }
        place.DropCache();
        EXPECT_EQ(RawU32(*place.file, 0, swapped), 4096u) << swapped;
        EXPECT_EQ(RawU32(*place.file, 4, swapped), 1u) << swapped;
        u8 first;
        place.file->Read(&first, 0, 1);
        EXPECT_EQ(first, swapped ? 0x00 : 0x00);
        // 4096 is 0x00001000, stored as 00 10 00 00 in native order and as 00 00 10 00 in the
        // other. Byte 2 tells the two apart, while byte 0 is zero in both.
        place.file->Read(&first, 2, 1);
        EXPECT_EQ(first, swapped ? 0x10 : 0x00);
    }
}

TEST(PageFile, MovesTheFirstDataPageAwayWhenLogicalPage1025NeedsASecondInventoryPage) {
    CachedFile place(false);
    smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
    pages->Create();
    for (u32 i = 1; i <= 1024; ++i) {
        EXPECT_EQ(pages->AddLogicalPage(i), i + 1);
        Stamp(*pages, i, 1000 + i);
    }
    EXPECT_EQ(pages->get_InventoryPageCount(), 1u);
    // Inventory pages lie together at the front, so the second one needs physical page 2, where
    // logical page 1 lives. The new data page gets 1026, the next free number, and the old page 2
    // moves to 1027. With 1025 data pages and two inventory pages the count is 1027.
    EXPECT_EQ(pages->AddLogicalPage(1025), 1026u);
    Stamp(*pages, 1025, 2025);

    EXPECT_EQ(pages->get_InventoryPageCount(), 2u);
    EXPECT_EQ(pages->get_PageCount(), 1027u);
    InventoryPage& inventory = *pages->get_InventoryPage();
    EXPECT_EQ(inventory.get_Item(1), 1027u);  // the old physical page 2
    EXPECT_EQ(inventory.get_Item(2), 3u);
    EXPECT_EQ(inventory.get_Item(1025), 1026u);
    pages->Flush();
    EXPECT_EQ(RawU32(*place.file, 4, false), 2u);
    // Entry i is at 4096 + 4 * (i - 1), so this is entry 1025, the first on the second inventory
    // page. The one after it belongs to no page and must be zero.
    EXPECT_EQ(RawU32(*place.file, 4096 + 4 * 1024, false), 1026u);  // on the second inventory page
    EXPECT_EQ(RawU32(*place.file, 4096 + 4 * 1025, false), 0u);
    std::vector<u32> model;
    for (u32 i = 1; i <= 1025; ++i) model.push_back(1000 + i);
    ExpectStamps(*pages, model);
}

// Pages are added at random places and freed at random until the file has grown past one
// inventory page and shrunk back, through a cache of eight pages and in memory, against a
// vector of stamps.
TEST(PageFile, KeepsContentsWhenASecondInventoryPageComesAndGoes) {
    for (const test::Placement placement : test::kPlacements) {
        const bool swapped = placement.swapped;
        CachedFile place(placement);
        smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
        pages->Create();
        std::vector<u32> model;
        std::mt19937 random(swapped ? 7 : 3);
        u32 stamp = 1;
        bool sawTwo = false;
        auto step = [&](bool grow) {
            if (grow || model.empty()) {
                // Logical pages count from 1, and size + 1 appends. Adding at i moves the later
                // pages up by one, just as the insertion does in the model.
                const u32 i = 1 + random() % (model.size() + 1);
                pages->AddLogicalPage(i);
                Stamp(*pages, i, stamp);
                model.insert(model.begin() + (i - 1), stamp++);
            } else {
                const u32 i = 1 + random() % model.size();
                pages->FreePage(i);
                model.erase(model.begin() + (i - 1));
            }
            sawTwo = sawTwo || pages->get_InventoryPageCount() == 2;
        };
        while (model.size() < 1100) step(random() % 4 != 0);
        ExpectStamps(*pages, model);
        EXPECT_TRUE(sawTwo);
        pages = Reopen(pages, place);
        EXPECT_EQ(pages->get_InventoryPageCount(), 2u);
        ExpectStamps(*pages, model);
        smart_ptr<TextSink> report(new TextSink);
        EXPECT_TRUE(pages->DiagnoseHeader(report.get(), 1)) << report->text;

        while (model.size() > 900) step(random() % 4 == 0);
        EXPECT_EQ(pages->get_InventoryPageCount(), 1u);
        // Freed pages are not kept for later use: the file shrinks to the header, one inventory
        // page and the data pages, 4096 * 902 bytes for 900 of them.
        EXPECT_EQ(place.file->get_Length(), 4096u + kPage * (model.size() + 1));
        ExpectStamps(*pages, model);
        pages = Reopen(pages, place);
        EXPECT_EQ(RawU32(*place.file, 4, swapped), 1u);
        ExpectStamps(*pages, model);
        EXPECT_TRUE(pages->DiagnoseHeader(report.get(), 1)) << report->text;

        while (!model.empty()) step(false);
        EXPECT_EQ(place.file->get_Length(), 8192u);
        EXPECT_EQ(pages->get_PageCount(), 1u);
        pages->Close();
    }
}

TEST(PageFile, LoadsOnlyPagesItHolds) {
    CachedFile place(false);
    smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
    pages->Create();
    pages->AddLogicalPage(1);
    Page& page = *pages->get_Page();
    EXPECT_FALSE(page.LoadByLogicalIndex(0));
    EXPECT_FALSE(page.LoadByLogicalIndex(2));
    EXPECT_TRUE(page.get_IsUnbound());
    EXPECT_EQ(page.get_LogicalIndex(), 0u);
    EXPECT_FALSE(page.LoadByPhysicalIndex(3));
    // Zero stands for no such page, which cannot be mistaken for a real offset because the header
    // lies there. Page 2 starts at 2 * 4096.
    EXPECT_EQ(pages->get_PageOffset(0), 0u);
    EXPECT_EQ(pages->get_PageOffset(3), 0u);
    EXPECT_EQ(pages->get_PageOffset(2), 8192u);
    // An inventory entry that names no data page loads nothing.
    pages->get_InventoryPage()->put_Item(1, 1);
    // The entry now names physical page 1, the inventory page itself. Loading reports this with
    // false, while freeing throws.
    EXPECT_FALSE(page.LoadByLogicalIndex(1));
    EXPECT_THROW(pages->FreePage(1), xInternalError);
}

TEST(PageFile, RefusesAHeaderThatDoesNotDescribeItsPages) {
    struct Case {
        u64 offset;
        u32 value;
    };
    // Page sizes of 0 and 512 do not match the 4096 in use. At least one inventory page is
    // required, and three cannot fit in a file of two pages.
    for (const Case& c : {Case{0, 0}, Case{0, 512}, Case{4, 0}, Case{4, 3}}) {
        CachedFile place(false);
        smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
        pages->Create();
        pages->AddLogicalPage(1);
        pages->put_Pos(c.offset);
        pages->WriteULong(c.value);
        try {
            pages->RefreshPageCount();
            ADD_FAILURE() << c.offset << " " << c.value;
        } catch (const xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kNotADatabaseFile);
        }
    }
    CachedFile place(false);
    smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
    pages->Create();
    // A file cut down to its header is accepted, with both counts at zero.
    pages->put_Length(4096);
    pages->RefreshPageCount();
    EXPECT_EQ(pages->get_PageCount(), 0u);
    EXPECT_EQ(pages->get_DataPageCount(), 0u);
}

TEST(PageFile, DiagnosisNamesAWrongPageSizeAndAWrongInventory) {
    struct Case {
        u64 offset;
        u32 value;
        std::vector<const char*> texts;
    };
    // The three data pages are physical pages 2, 3 and 4, with a sum of 9, and offset 4096 + 4 is
    // the second entry. A 0 there is outside the range and makes the sum 6, so both messages
    // appear. A 2 is in range but used twice, and the sum of 8 alone gives it away.
    const std::vector<Case> cases = {
        {0, 8192, {"Wrong page size.\n"}},
        {4, 9, {"Wrong inventory page count.\n"}},
        {4096 + 4,
         0,
         {"Inventory pages have wrong physical page number.",
          "Inventory pages have wrong sum of physical page numbers."}},
        {4096 + 4, 2, {"Inventory pages have wrong sum of physical page numbers."}},
    };
    for (const Case& c : cases) {
        CachedFile place(false);
        smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
        pages->Create();
        for (u32 i = 1; i <= 3; ++i) pages->AddLogicalPage(i);
        smart_ptr<TextSink> clean(new TextSink);
        EXPECT_TRUE(pages->DiagnoseHeader(clean.get(), 3)) << clean->text;
        EXPECT_NE(clean->text.find("Inventory pages OK.\n"), std::string::npos) << clean->text;
        pages->put_Pos(c.offset);
        pages->WriteULong(c.value);
        smart_ptr<TextSink> report(new TextSink);
        EXPECT_FALSE(pages->DiagnoseHeader(report.get(), 1));
        for (const char* text : c.texts) EXPECT_NE(report->text.find(text), std::string::npos) << report->text;
        if (c.texts.size() == 1 && c.offset == 4096 + 4) {
            EXPECT_EQ(report->text.find("wrong physical page number"), std::string::npos);
        }
    }
}

TEST(PageFile, AClosedFileRefusesToDumpItsInventory) {
    // An index whose file did not open is still diagnosed; its report must say so, not crash.
    CachedFile place(false);
    smart_ptr<PageFile> pages(new PageFile(place.file.get(), kPage));
    pages->Create();
    pages->AddLogicalPage(1);
    smart_ptr<TextSink> report(new TextSink);
    // The same call succeeds while the file is open, so the exception below comes from the
    // closing.
    EXPECT_TRUE(pages->DumpPage(report.get(), 3));
    pages->Close();
    try {
        pages->DumpPage(report.get(), 3);
        ADD_FAILURE() << "a closed file dumped its inventory";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFileNotOpen);
    }
}

}  // namespace
}  // namespace kor
