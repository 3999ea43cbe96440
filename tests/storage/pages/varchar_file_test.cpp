#include "storage/pages/varchar_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/record_table.h"
#include "storage/pages/cached_file.h"
#include "storage/pages/file_aspect_byte_swapped.h"
#include "storage/pages/varchar_byte_swapper.h"
#include "support/code_of.h"

namespace kor {
namespace {

using test::CachedFile;
using test::CodeOf;
using test::TextSink;

// A table of `count` record slots, some of them deleted; it takes no locks.
struct RecordsTable final : I_RecordTable {
    u32 count = 0;
    std::vector<RecID> deleted;

    u32 get_PhysicalRecordCount() const override { return count; }
    bool IsRecordAlive(RecID recID) const override {
        return std::find(deleted.begin(), deleted.end(), recID) == deleted.end();
    }
    bool get_IsStorageReadOnly() const override { return false; }
    LockResult LockRecords(const Set*, LockMode, u16, bool) override { return std::nullopt; }
    bool UnlockRecords(const Set*, u16, bool) override { return true; }
};

// A VarChar file and its reference file, each on a small cache of its own, in either byte
// order; `Reopen` closes both, empties the caches and opens them again.
struct VarCharPlace {
    explicit VarCharPlace(bool swapped) : VarCharPlace(test::Placement{swapped, true}) {}
    explicit VarCharPlace(test::Placement placement) : swapped(placement.swapped), data(placement), refs(placement) {
        Make();
        file->Create();
        refFile->Create();
    }
    ~VarCharPlace() {
        file = nullptr;
        refFile = nullptr;
    }
    void Make() {
        file = new VarCharFile(data.file.get());
        refFile = CreateLogicalFile(refs.file.get());
        file->put_RefFile(refFile.get());
        if (swapped) {
            auto host = query_interface<I_AspectHost>(data.file);
            if (I_Aspect* old = host->get_Aspect(I_Aspect_ByteSwap::kKind)) host->RemoveAspect(old);
            new File_Aspect_ByteSwapped(data.file.get(), new VarChar_ByteSwapper(file.get()));
        }
    }
    void Reopen() {
        file->Close();
        refFile->Close();
        data.DropCache();
        refs.DropCache();
        Make();
        file->Open();
        refFile->Open();
    }
    std::string Read(RecID recID) {
        std::string value(VarCharFile::kMaxValueLength + 10, '\xEE');
        value.resize(file->ReadValue(recID, value.data(), u32(value.size())));
        return value;
    }
    u32 RefEntry(u32 p) {
        refFile->put_Pos(4 * (p - 1));
        return refFile->ReadULong();
    }

    bool swapped;
    CachedFile data;
    CachedFile refs;
    smart_ptr<VarCharFile> file;
    smart_ptr<I_LogicalFile> refFile;
};

std::string Value(u32 length, u32 seed) {
    std::string value(length, '\0');
    for (u32 i = 0; i < length; ++i) value[i] = char('a' + (seed * 31 + i * 7) % 26);
    return value;
}

void Write(VarCharFile& file, RecID recID, const std::string& value) {
    ASSERT_EQ(file.WriteValue(recID, value.data(), u32(value.size())), value.size());
}

void ExpectModel(VarCharPlace& place, const std::vector<std::string>& model) {
    ASSERT_EQ(place.file->get_RecordCount(), model.size());
    for (RecID r = 1; r <= model.size(); ++r) ASSERT_EQ(place.Read(r), model[r - 1]) << "record " << r;
}

// Rewrites at random lengths, appends and cuts at the end, through caches of eight pages,
// in both byte orders and in memory, against a vector of values.
TEST(VarCharFile, AgreesWithAModelOverRewritesAppendsAndCutsAtTheEnd) {
    for (const test::Placement placement : test::kPlacements) {
        const bool swapped = placement.swapped;
        VarCharPlace place(placement);
        std::vector<std::string> model;
        std::mt19937 random(swapped ? 11 : 5);
        auto length = [&] {
            const u32 kind = random() % 10;
            return kind < 3 ? 0u : kind < 8 ? u32(random() % 200) : u32(random() % VarCharFile::kMaxValueLength + 1);
        };
        for (u32 step = 0; step < 6000; ++step) {
            const u32 op = random() % 100;
            if (op < 55 && !model.empty()) {
                const RecID r = 1 + random() % model.size();
                model[r - 1] = Value(length(), step);
                Write(*place.file, r, model[r - 1]);
            } else if (op < 93) {
                model.push_back(Value(length(), step));
                Write(*place.file, RecID(model.size()), model.back());
            } else if (op < 97) {
                const u32 n = model.empty() ? 0 : u32(random() % model.size());
                place.file->Compact(n);
                model.resize(n);
            } else {
                const u32 n = u32(model.size() + random() % 3000);
                place.file->Compact(n);
                model.resize(n);
            }
            // The page in hand answers these, whichever page the step left loaded.
            const RecID some = RecID(random() % (model.size() + 2));
            ASSERT_EQ(place.file->Holds(some), some != 0 && some <= model.size()) << "step " << step;
            ASSERT_EQ(place.file->get_RecordCount(), model.size()) << "step " << step;
            if (step % 1500 == 1499) {
                ExpectModel(place, model);
                place.Reopen();
            }
        }
        ExpectModel(place, model);
        RecordsTable table;
        table.count = u32(model.size());
        smart_ptr<TextSink> report(new TextSink);
        EXPECT_TRUE(place.file->Diagnose(report.get(), 1, &table, VarCharFile::kMaxValueLength)) << report->text;
        EXPECT_EQ(place.refFile->get_Length(), 4u * place.file->get_DataPageCount());

        // Cutting every record gives all pages back; writing them again reuses the room.
        const u64 full = place.data.file->get_Length();
        place.file->Compact(0);
        EXPECT_EQ(place.data.file->get_Length(), 8192u);
        EXPECT_EQ(place.refFile->get_Length(), 0u);
        for (RecID r = 1; r <= model.size(); ++r) Write(*place.file, r, model[r - 1]);
        EXPECT_LE(place.data.file->get_Length(), full);
        place.Reopen();
        ExpectModel(place, model);
    }
}

TEST(VarCharFile, StartsItsFirstPageWithTheFirstValue) {
    VarCharPlace place(false);
    Write(*place.file, 1, "hello");
    VarCharPage& page = *place.file->get_VarCharPage();
    EXPECT_EQ(page.get_LogicalIndex(), 1u);
    EXPECT_EQ(page.get_FirstRecID(), 1u);
    EXPECT_EQ(page.get_Count(), 1u);
    EXPECT_EQ(page.Offset(0), 0u);
    EXPECT_EQ(page.Offset(1), 5u);
    EXPECT_EQ(place.RefEntry(1), 1u);
    Write(*place.file, 2, "");
    EXPECT_EQ(page.get_FreeSpace(), 4096 - 4 - 2 * 2 - 5);
    char byte = 'x';
    EXPECT_EQ(place.file->ReadValue(2, &byte, 1), 0u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(place.file->ReadValue(0, &byte, 1), 0u);
    EXPECT_EQ(place.file->WriteValue(0, "abc", 3), 0u);
}

TEST(VarCharFile, RefusesValuesItCannotPlace) {
    VarCharPlace place(false);
    Write(*place.file, 1, "a");
    const std::string tooLong(VarCharFile::kMaxValueLength + 1, 'x');
    EXPECT_THROW(place.file->WriteValue(1, tooLong.data(), u32(tooLong.size())), xInternalError);
    EXPECT_THROW(place.file->WriteValue(3, "b", 1), xInternalError);
    char buffer[4];
    EXPECT_THROW(place.file->ReadValue(2, buffer, 4), xInternalError);
    const std::string longest(VarCharFile::kMaxValueLength, 'y');
    Write(*place.file, 1, longest);
    EXPECT_EQ(place.Read(1), longest);
}

TEST(VarCharFile, AClosedFileRefusesEveryOperationAndDiagnosesUnsound) {
    // A field whose file did not open is still read, written and diagnosed.
    VarCharPlace place(false);
    Write(*place.file, 1, "a");
    place.file->Close();
    char buffer[4];
    EXPECT_EQ(CodeOf([&] { place.file->ReadValue(1, buffer, 4); }), err::kFileNotOpen);
    EXPECT_EQ(CodeOf([&] { place.file->WriteValue(1, "b", 1); }), err::kFileNotOpen);
    EXPECT_EQ(CodeOf([&] { place.file->get_RecordCount(); }), err::kFileNotOpen);
    smart_ptr<TextSink> report(new TextSink);
    EXPECT_FALSE(place.file->Diagnose(report.get(), 4, nullptr, 0));
}

TEST(VarCharFile, FillsPagesWithEmptyValuesWhenTheRecordCountGrows) {
    VarCharPlace place(false);
    place.file->Compact(5000);
    EXPECT_EQ(place.file->get_DataPageCount(), 3u);
    EXPECT_EQ(place.RefEntry(1), 1u);
    EXPECT_EQ(place.RefEntry(2), 2047u);
    EXPECT_EQ(place.RefEntry(3), 4093u);
    EXPECT_EQ(place.file->get_RecordCount(), 5000u);
    EXPECT_EQ(place.file->get_VarCharPage()->get_Count(), 908u);
    EXPECT_EQ(place.Read(4092), "");
}

// Cutting frees the last page and then shortens the one before it; the next append must land
// right after that page's own last record.
TEST(VarCharFile, AppendsAfterTheLastKeptRecordOnceTheEndIsCut) {
    VarCharPlace place(false);
    std::vector<std::string> model;
    for (RecID r = 1; r <= 5000; ++r) {
        model.push_back(Value(r % 3, r));
        Write(*place.file, r, model.back());
    }
    const u32 pages = place.file->get_DataPageCount();
    ASSERT_GE(pages, 3u);
    RecID keep = 0;
    for (RecID r = 1; r <= 5000; ++r) {
        if (place.RefEntry(pages - 1) == r) keep = r + 3;
    }
    place.file->Compact(keep);
    model.resize(keep);
    EXPECT_EQ(place.file->get_DataPageCount(), pages - 1);
    EXPECT_EQ(place.refFile->get_Length(), 4u * (pages - 1));
    model.push_back("after the cut");
    Write(*place.file, keep + 1, model.back());
    ExpectModel(place, model);
}

// A process killed with the file open can leave a stored length with pages behind the last one
// that the inventory lists, and the reference file already naming them. The listed pages keep
// their values, and appends go on after the last of them.
TEST(VarCharFile, KeepsItsValuesWhenTheLengthCountsPagesTheInventoryNeverListed) {
    for (const u32 unlisted : {1u, 3u}) {
        SCOPED_TRACE(unlisted);
        VarCharPlace place(false);
        std::vector<std::string> model;
        for (RecID r = 1; r <= 50; ++r) {
            model.push_back(Value(10, r));
            Write(*place.file, r, model.back());
        }
        ASSERT_EQ(place.file->get_DataPageCount(), 1u);
        place.file->Flush();
        place.file->put_Length(place.file->get_Length() + u64(unlisted) * 4096);
        place.refFile->put_Pos(4);
        place.refFile->WriteULong(51);
        place.Reopen();
        ExpectModel(place, model);
        EXPECT_EQ(place.file->get_DataPageCount(), 1u);

        for (RecID r = 51; r <= 600; ++r) {
            model.push_back(Value(r % 20, r));
            Write(*place.file, r, model.back());
        }
        place.Reopen();
        ExpectModel(place, model);
        RecordsTable table;
        table.count = 600;
        smart_ptr<TextSink> report(new TextSink);
        EXPECT_TRUE(place.file->Diagnose(report.get(), 1, &table, 100)) << report->text;
    }
}

TEST(VarCharFile, SplitsAFullPageBehindItselfAndMovesTheLaterPagesUp) {
    VarCharPlace place(false);
    std::vector<std::string> model;
    // Two pages: the first one nearly full of small values and one large last value.
    for (RecID r = 1; r <= 20; ++r) model.push_back(Value(100, r));
    model.push_back(Value(1900, 21));
    for (RecID r = 1; r <= model.size(); ++r) Write(*place.file, r, model[r - 1]);
    model.push_back(Value(3000, 22));
    Write(*place.file, 22, model.back());
    ASSERT_EQ(place.file->get_DataPageCount(), 2u);
    ASSERT_EQ(place.RefEntry(2), 22u);

    // Growing the first value moves at least the large last value of page 1 to a new page 2.
    model[0] = Value(2000, 99);
    Write(*place.file, 1, model[0]);
    EXPECT_EQ(place.file->get_DataPageCount(), 3u);
    EXPECT_EQ(place.RefEntry(1), 1u);
    EXPECT_GT(place.RefEntry(2), 1u);
    EXPECT_LE(place.RefEntry(2), 21u);
    EXPECT_EQ(place.RefEntry(3), 22u);
    ExpectModel(place, model);
    RecordsTable table;
    table.count = 22;
    smart_ptr<TextSink> report(new TextSink);
    EXPECT_TRUE(place.file->Diagnose(report.get(), 1, &table, 4000)) << report->text;
}

TEST(VarCharFile, DiagnosisNamesAWrongReferenceAndValuesThatBreakTheRules) {
    VarCharPlace place(false);
    place.file->Compact(3000);
    Write(*place.file, 5, "twelve bytes");
    RecordsTable table;
    table.count = 3000;
    table.deleted = {5};
    smart_ptr<TextSink> report(new TextSink);
    EXPECT_FALSE(place.file->Diagnose(report.get(), 1, &table, 10));
    EXPECT_NE(report->text.find("Length of varchar value at record 5 is = 12"), std::string::npos) << report->text;
    EXPECT_NE(report->text.find("(!) Length of deleted 5 record is NOT zero\n"), std::string::npos) << report->text;

    table.deleted.clear();
    const u32 second = place.RefEntry(2);
    place.refFile->put_Pos(4);
    place.refFile->WriteULong(2000);
    report = new TextSink;
    EXPECT_FALSE(place.file->Diagnose(report.get(), 1, &table, 100));
    const std::string wrong = "(!) FirstRecID is not correct Must be " + std::to_string(second) + " but it is 2000";
    EXPECT_NE(report->text.find(wrong), std::string::npos) << report->text;
    EXPECT_NE(report->text.find("(!) RefFile is not correct. Must be rebuilt.\n"), std::string::npos);

    place.refFile->put_Pos(4);
    place.refFile->WriteULong(second);
    table.count = 2999;
    report = new TextSink;
    EXPECT_FALSE(place.file->Diagnose(report.get(), 1, &table, 100));
    EXPECT_NE(report->text.find("does not match table's record count"), std::string::npos);
}

TEST(VarCharFile, ConvertsTheCountsAndOffsetsOfDataPagesOnly) {
    VarCharPlace place(true);
    Write(*place.file, 1, "abc");
    Write(*place.file, 2, "de");
    place.file->Flush();
    place.data.DropCache();
    I_File& raw = *place.data.file;
    u8 bytes[8];
    // Data page 1 is physical page 2: values from its start, the table at its end.
    raw.Read(bytes, 8192, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "abcde");
    raw.Read(bytes, 8192 + 4096 - 8, 8);
    const u8 expected[8] = {0, 5, 0, 3, 0, 0, 0, 2};  // o[2], o[1], o[0] and the count, big-endian
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    raw.Read(bytes, 4096, 4);  // inventory entry 1 = physical 2, big-endian as well
    EXPECT_EQ(bytes[3], 2);
    EXPECT_EQ(place.Read(1), "abc");
}

// Many VarChar files on one cache of far fewer pages than there are files: a file between two
// uses holds no page of the cache once pinned pages crowd it, so that every file goes on
// taking values, each as it was written.
TEST(VarCharFile, ManyFilesOnASmallCacheEachTakeAndKeepTheirValues) {
    constexpr u32 kCachePages = 12;
    constexpr u32 kFiles = 5 * kCachePages;
    Cache cache((kCachePages - 1) * kPageSize, kPageSize, 1);
    std::vector<smart_ptr<I_File>> dataFiles, refRams;
    std::vector<smart_ptr<I_LogicalFile>> refFiles;
    std::vector<smart_ptr<VarCharFile>> files;
    for (u32 i = 0; i < kFiles; ++i) {
        dataFiles.push_back(new File_RAM());
        new File_Aspect_Cached(dataFiles.back().get(), &cache);
        refRams.push_back(new File_RAM());
        refFiles.push_back(CreateLogicalFile(refRams.back().get()));
        files.push_back(new VarCharFile(dataFiles.back().get()));
        files.back()->put_RefFile(refFiles.back().get());
        files.back()->Create();
        refFiles.back()->Create();
    }
    std::vector<std::vector<std::string>> model(kFiles);
    const auto read = [&](u32 i, RecID rec) {
        std::string value(VarCharFile::kMaxValueLength, '\0');
        value.resize(files[i]->ReadValue(rec, value.data(), u32(value.size())));
        return value;
    };
    std::mt19937 random(17);
    // Enough values that each file grows to several pages.
    for (u32 round = 0; round < 120; ++round) {
        for (u32 i = 0; i < kFiles; ++i) {
            const std::string value(20 + random() % 200, char('a' + (i + round) % 26));
            ASSERT_EQ(files[i]->WriteValue(round + 1, value.data(), u32(value.size())), value.size());
            model[i].push_back(value);
        }
    }
    for (u32 i = 0; i < kFiles; i += 3) {
        const std::string value(300, 'z');
        files[i]->WriteValue(7, value.data(), u32(value.size()));
        model[i][6] = value;
    }
    for (u32 i = 0; i < kFiles; ++i) {
        ASSERT_EQ(files[i]->get_RecordCount(), model[i].size()) << i;
        for (RecID rec = 1; rec <= model[i].size(); ++rec)
            ASSERT_EQ(read(i, rec), model[i][rec - 1]) << i << " " << rec;
    }
    files.clear();
}

}  // namespace
}  // namespace kor
