#include "storage/bit_file.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/support/mem_file.h"

namespace kor {
namespace {

using test::MemFile;

constexpr u16 kHeader = 16;

struct BitFileOnCache {
    explicit BitFileOnCache(u16 header = kHeader) : cache(2 * kPageSize, kPageSize, 1), file(new MemFile) {
        new File_Aspect_Cached(file.get(), &cache);
        bits = smart_ptr<FileOfBits>(new FileOfBits(file.get(), kIterReadWrite, header));
    }
    std::vector<u8> Flushed() {
        bits->Flush();
        return file->bytes;
    }

    Cache cache;
    smart_ptr<MemFile> file;
    smart_ptr<FileOfBits> bits;
};

TEST(BitFile, KeepsBitOneInTheLowestBitOfTheFirstByteAfterTheHeader) {
    BitFileOnCache f;
    f.file->bytes.assign(kHeader, 0xAA);  // the owner's header
    f.bits->put_Bit(1, true);
    f.bits->put_Bit(9, true);
    std::vector<u8> expected(kHeader, 0xAA);
    expected.insert(expected.end(), {0x01, 0x01});
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->put_Bit(20, true);  // two more bytes, the new ones zero
    expected.push_back(0x08);
    EXPECT_EQ(f.Flushed(), expected);
    EXPECT_EQ(f.bits->get_BitCount(), 24u);
    f.bits->put_Bit(1, false);
    expected[kHeader] = 0;
    EXPECT_EQ(f.Flushed(), expected);
    // Clearing a bit past the end still grows the file to its byte, all zeros.
    f.bits->put_Bit(40, false);
    expected.insert(expected.end(), {0x00, 0x00});
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->put_Bit(33, true);
    f.bits->put_Bit(34, false);
    expected.back() = 0x01;
    EXPECT_EQ(f.Flushed(), expected);
}

TEST(BitFile, ResizeFillsNewBitsAndLeavesNoBitSetBeyondTheCount) {
    BitFileOnCache f;
    f.bits->Resize(13, true);  // also writes the zero header of an empty file
    std::vector<u8> expected(kHeader, 0);
    expected.insert(expected.end(), {0xFF, 0x1F});
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->Resize(27, false);
    expected.insert(expected.end(), {0x00, 0x00});
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->Resize(4, true);  // cut inside a byte: bits 5 to 8 go
    expected.resize(kHeader + 1);
    expected[kHeader] = 0x0F;
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->Resize(16, true);
    expected.push_back(0xFF);
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->EnsureBitCount(17);
    expected.push_back(0x00);
    EXPECT_EQ(f.Flushed(), expected);

    f.bits->Resize(0, false);
    EXPECT_EQ(f.Flushed(), std::vector<u8>(kHeader, 0));
    EXPECT_FALSE(f.bits->TestBit(1));
    EXPECT_EQ(f.bits->LastSetBit(), 0u);
    EXPECT_EQ(f.bits->FirstSetBit(), 0u);
    EXPECT_EQ(f.bits->FirstClearBit(), 1u);
    EXPECT_FALSE(f.bits->ToBitSet());
}

TEST(BitFile, ReadsRegrownBytesFromTheFileNeverAnOlderCopy) {
    BitFileOnCache f;
    f.bits->put_Bit(5, true);
    EXPECT_TRUE(f.bits->TestBit(5));
    f.bits->Resize(0, false);
    f.bits->Resize(8, false);
    EXPECT_FALSE(f.bits->TestBit(5));
    EXPECT_EQ(f.bits->FirstSetBit(), 0u);
}

// Putting a bit that already holds its value changes nothing, but the byte must still be in
// the file: after a cut through the file's length the bit's byte is grown again, as for any
// bit past the end.
TEST(BitFile, PutsABitAgainAfterTheFileIsCut) {
    BitFileOnCache f;
    f.file->bytes.assign(kHeader, 0xAA);
    f.bits->put_Bit(3, false);
    f.bits->put_Bit(3, false);
    f.bits->put_Bit(4, true);
    f.bits->put_Bit(4, true);
    std::vector<u8> expected(kHeader, 0xAA);
    expected.push_back(0x08);
    EXPECT_EQ(f.Flushed(), expected);
    f.bits->put_Length(kHeader, true);
    f.bits->put_Bit(3, false);
    expected.back() = 0x00;
    EXPECT_EQ(f.Flushed(), expected);
    EXPECT_EQ(f.bits->get_BitCount(), 8u);
}

TEST(BitFile, FindsNoClearBitAmongAllSetAndLeavesTheCursorWhenNothingIsBehindIt) {
    BitFileOnCache f;
    f.bits->Resize(64, true);
    EXPECT_EQ(f.bits->FirstClearBit(), 0u);
    f.bits->Resize(64, false);
    f.bits->put_Bit(10, false);
    f.bits->Resize(0, false);
    f.bits->Resize(40, false);
    f.bits->put_Bit(30, true);
    f.bits->put_Bit(12, true);
    EXPECT_EQ(f.bits->PrevSetBit(), 0u);  // the cursor is on bit 12: nothing before it
    EXPECT_EQ(f.bits->NextSetBit(), 30u);
    EXPECT_EQ(f.bits->PrevSetBit(), 12u);
}

// The look for any set bit reads a page of data at a time: a lone bit at either end of a run, in
// a last run shorter than a word, or none at all.
TEST(BitFile, TellsWhetherAnyBitIsSetAndLeavesTheCursor) {
    struct Case {
        u32 bits;  // the bits the file holds
        u32 set;   // its one set bit, 0 for none
    };
    // The data starts kHeader bytes into the first page: bit 32640 is the last of that page and
    // bit 32641 the first of the next; 98176 bits fill three pages to their last byte, which
    // are more than the cache holds.
    for (const Case& c :
         {Case{0, 0}, Case{8, 0}, Case{8, 1}, Case{8, 8}, Case{40000, 0}, Case{40000, 32768}, Case{40000, 32769},
          Case{40000, 40000}, Case{32800, 32800}, Case{32800, 32777}, Case{40000, 32640}, Case{40000, 32641},
          Case{98176, 0}, Case{98176, 98176}, Case{98176, 65409}, Case{98176, 65408}}) {
        BitFileOnCache f;
        f.bits->Resize(c.bits, false);
        if (c.set != 0) f.bits->put_Bit(c.set, true);
        f.bits->SeekBit(5);
        EXPECT_EQ(f.bits->HasSetBit(), c.set != 0) << c.bits << " " << c.set;
        EXPECT_EQ(f.bits->NextSetBit(), c.set > 5 ? c.set : 0) << c.bits << " " << c.set;
    }
}

// Random sets, clears, tests, walks both ways and resizes of a file larger than its cache,
// against a std::set of the set bits.
TEST(BitFile, AgreesWithASetOfNumbers) {
    BitFileOnCache f;
    std::set<u32> model;
    u32 count = 0;  // bits the file holds, a multiple of 8
    std::mt19937 random(11);
    auto below = [&](u32 n) { return u32(random() % n); };
    for (int step = 0; step < 4000; ++step) {
        const u32 op = below(100);
        if (op < 40) {
            const u32 n = 1 + below(120000);
            const bool value = below(3) != 0;
            f.bits->put_Bit(n, value);
            if (value)
                model.insert(n);
            else
                model.erase(n);
            count = std::max(count, (n + 7) / 8 * 8);
        } else if (op < 60) {
            const u32 n = below(count + 100);
            ASSERT_EQ(f.bits->TestBit(n), model.count(n) == 1) << n;
        } else if (op < 75) {
            const u32 from = below(count + 10);
            f.bits->SeekBit(from);
            auto next = model.upper_bound(from);
            ASSERT_EQ(f.bits->NextSetBit(), next == model.end() ? 0 : *next) << from;
        } else if (op < 88) {
            const u32 from = 1 + below(count + 10);
            f.bits->SeekBit(from);
            auto prev = model.lower_bound(from);
            ASSERT_EQ(f.bits->PrevSetBit(), prev == model.begin() ? 0 : *std::prev(prev)) << from;
        } else if (op < 92) {
            ASSERT_EQ(f.bits->HasSetBit(), !model.empty());
            ASSERT_EQ(f.bits->FirstSetBit(), model.empty() ? 0 : *model.begin());
            ASSERT_EQ(f.bits->LastSetBit(), model.empty() ? 0 : *model.rbegin());
        } else if (op < 95) {
            u32 clear = 1;
            while (model.count(clear) != 0) ++clear;
            ASSERT_EQ(f.bits->FirstClearBit(), count == 0 ? 1 : (clear > count ? 0 : clear));
        } else {
            const u32 n = below(130000);
            const bool fill = below(2) == 0;
            f.bits->Resize(n, fill);
            model.erase(model.upper_bound(n), model.end());
            if (fill) {
                for (u32 b = count + 1; b <= n; ++b) model.insert(b);
            }
            count = (n + 7) / 8 * 8;
        }
        ASSERT_EQ(f.bits->get_BitCount(), count) << "step " << step;
    }
    // A walk over every set bit, forwards and backwards.
    std::vector<u32> forwards;
    for (u32 n = f.bits->FirstSetBit(); n != 0; n = f.bits->NextSetBit()) forwards.push_back(n);
    EXPECT_EQ(forwards, std::vector<u32>(model.begin(), model.end()));
    std::vector<u32> backwards;
    for (u32 n = f.bits->LastSetBit(); n != 0; n = f.bits->PrevSetBit()) backwards.push_back(n);
    EXPECT_EQ(backwards, std::vector<u32>(model.rbegin(), model.rend()));
    // The same bits as a set.
    smart_ptr<BitSet> set = f.bits->ToBitSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->get_MaxValue(), count);
    EXPECT_EQ(set->get_Count(), model.size());
    for (u32 n : model) ASSERT_TRUE(set->Include(n)) << n;
}

// Bits put and tested in runs, as records are added one after another, with cuts of the file
// between the runs: every test and every flushed byte against a model of the bytes.
TEST(BitFile, AgreesWithAModelOfTheBytesWhenNeighbouringBitsArePutInRuns) {
    BitFileOnCache f(0);
    std::vector<u8> model;
    std::mt19937 random(5);
    auto below = [&](u32 n) { return u32(random() % n); };
    auto modelBit = [&](u32 n) { return (n - 1) / 8 < model.size() && (model[(n - 1) / 8] >> ((n - 1) % 8) & 1) != 0; };
    for (int run = 0; run < 300; ++run) {
        if (below(4) == 0) {
            // A cut that may fall in the byte kept.
            const u32 bytes = below(u32(model.size()) + 1);
            f.bits->put_Length(bytes, true);
            model.resize(bytes);
        }
        u32 n = 1 + below(u32(model.size()) * 8 + 24);
        for (u32 steps = 1 + below(20); steps != 0; --steps, ++n) {
            const u32 probe = n > 3 ? n - 3 + below(7) : 1 + below(7);
            ASSERT_EQ(f.bits->TestBit(probe), modelBit(probe)) << probe;
            const bool value = below(4) != 0;
            f.bits->put_Bit(n, value);
            if (model.size() < (n + 7) / 8) model.resize((n + 7) / 8, 0);
            const u8 mask = u8(1u << ((n - 1) % 8));
            model[(n - 1) / 8] = value ? u8(model[(n - 1) / 8] | mask) : u8(model[(n - 1) / 8] & ~mask);
            ASSERT_EQ(f.bits->TestBit(n), value) << n;
        }
        ASSERT_EQ(f.Flushed(), model) << "run " << run;
    }
}

}  // namespace
}  // namespace kor
