// Pages of 4096 bytes read and written by number: on the engine through its page cache over a
// disk file, on SQLite as blobs of 4096 bytes by rowid. Both hold the same 64 MiB of data
// behind a page cache of the same size, a quarter of it.

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "kshared/io/aspect.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_win.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/logical_file.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kDataPages = 16384;   // 64 MiB
constexpr u32 kHotPages = 1024;     // 4 MiB, well inside either cache
constexpr u32 kBatch = 1024;        // operations of one iteration
constexpr u32 kSequence = 1 << 16;  // length of a page-number sequence, a power of two

// Every page starts with its own number, so that a read can be checked.
void StampPage(std::vector<u8>& page, u32 number, u8 fill) {
    std::memset(page.data(), fill, page.size());
    std::memcpy(page.data(), &number, sizeof number);
}

u32 StampOf(const std::vector<u8>& page) {
    u32 number;
    std::memcpy(&number, page.data(), sizeof number);
    return number;
}

// Page numbers below `range` in a random order that both sides share.
std::vector<u32> RandomPages(u32 range, u32 seed) {
    std::mt19937 random(seed);
    std::vector<u32> pages(kSequence);
    for (u32& page : pages) page = u32(random() % range);
    return pages;
}

// The engine's data: a disk file on a page cache of its own.
struct EngineData {
    EngineData() : cache(kCacheBytes, kPageSize, 1) {
        file = smart_ptr<I_File>(new FileWin(CreateDiskLocation(ScratchFolder::PathOf("pages.kor")).get()));
        file->Create();
        new File_Aspect_Cached(file.get(), &cache);
        logical = CreateLogicalFile(file.get());
        std::vector<u8> page(kPageSize);
        for (u32 p = 0; p < kDataPages; ++p) {
            StampPage(page, p, u8(p));
            logical->Write(page.data(), u64(p) * kPageSize, kPageSize);
        }
        logical->Flush();
    }
    ~EngineData() {
        query_interface<I_AspectHost>(file)->SendMessageToAll(kMessageReleasePages, nullptr);
        logical->Close();
        file->ThrowOut();
    }

    Cache cache;
    smart_ptr<I_File> file;
    smart_ptr<I_LogicalFile> logical;
};

// SQLite's data: one row of a 4096-byte blob for each page, the page number as its rowid.
struct SqliteData {
    SqliteData() : db(ScratchFolder::PathOf("pages.sqlite"), kCacheBytes) {
        db.Exec("CREATE TABLE pages(id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        db.Exec("BEGIN");
        SqliteStatement insert(db.get(), "INSERT INTO pages(id, data) VALUES (?, ?)");
        std::vector<u8> page(kPageSize);
        for (u32 p = 0; p < kDataPages; ++p) {
            StampPage(page, p, u8(p));
            insert.Bind(1, p).Bind(2, page.data(), int(kPageSize)).Run();
        }
        db.Exec("COMMIT");
    }

    SqliteDb db;
};

EngineData& Engine() {
    static EngineData* data = &ScratchFolder::Keep(std::make_unique<EngineData>());
    return *data;
}

SqliteData& Sqlite() {
    static SqliteData* data = &ScratchFolder::Keep(std::make_unique<SqliteData>());
    return *data;
}

// Reads the pages of `sequence`, kBatch of them in each iteration, and checks the last one.
void EngineReads(benchmark::State& state, const std::vector<u32>& sequence) {
    I_LogicalFile& logical = *Engine().logical;
    std::vector<u8> page(kPageSize);
    u32 next = 0;
    u32 last = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kBatch; ++i) {
            last = sequence[next];
            next = (next + 1) & (kSequence - 1);
            logical.Read(page.data(), u64(last) * kPageSize, kPageSize);
        }
        benchmark::DoNotOptimize(page.data());
    }
    if (StampOf(page) != last) state.SkipWithError("the engine read the wrong page");
    SetOperationsPerIteration(state, kBatch);
}

void SqliteReads(benchmark::State& state, const std::vector<u32>& sequence) {
    SqliteBlob blob(Sqlite().db.get(), "pages", "data", 0, false);
    std::vector<u8> page(kPageSize);
    u32 next = 0;
    u32 last = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kBatch; ++i) {
            last = sequence[next];
            next = (next + 1) & (kSequence - 1);
            blob.MoveTo(last);
            blob.Read(page.data(), int(kPageSize));
        }
        benchmark::DoNotOptimize(page.data());
    }
    if (StampOf(page) != last) state.SkipWithError("SQLite read the wrong page");
    SetOperationsPerIteration(state, kBatch);
}

// A hit: the hot pages are read once before the clock starts, and stay in the cache.
void EngineHitRead(benchmark::State& state) {
    std::vector<u8> page(kPageSize);
    for (u32 p = 0; p < kHotPages; ++p) Engine().logical->Read(page.data(), u64(p) * kPageSize, kPageSize);
    EngineReads(state, RandomPages(kHotPages, 1));
}

void SqliteHitRead(benchmark::State& state) {
    {
        SqliteBlob blob(Sqlite().db.get(), "pages", "data", 0, false);
        std::vector<u8> page(kPageSize);
        for (u32 p = 0; p < kHotPages; ++p) {
            blob.MoveTo(p);
            blob.Read(page.data(), int(kPageSize));
        }
    }
    SqliteReads(state, RandomPages(kHotPages, 1));
}

// Most reads miss the cache and go to the file, which the system holds in memory.
void EngineRandomRead(benchmark::State& state) { EngineReads(state, RandomPages(kDataPages, 2)); }
void SqliteRandomRead(benchmark::State& state) { SqliteReads(state, RandomPages(kDataPages, 2)); }

// Each iteration writes kBatch random pages and then hands every changed page to the file
// system, without a disk sync on either side.
void EngineRandomWrite(benchmark::State& state) {
    I_LogicalFile& logical = *Engine().logical;
    const std::vector<u32> sequence = RandomPages(kDataPages, 3);
    std::vector<u8> page(kPageSize);
    u32 next = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kBatch; ++i) {
            const u32 number = sequence[next];
            next = (next + 1) & (kSequence - 1);
            StampPage(page, number, u8(next));
            logical.Write(page.data(), u64(number) * kPageSize, kPageSize);
        }
        logical.Flush();
    }
    SetOperationsPerIteration(state, kBatch);
}

void SqliteRandomWrite(benchmark::State& state) {
    SqliteDb& db = Sqlite().db;
    const std::vector<u32> sequence = RandomPages(kDataPages, 3);
    std::vector<u8> page(kPageSize);
    u32 next = 0;
    for (auto _ : state) {
        db.Exec("BEGIN");
        {
            SqliteBlob blob(db.get(), "pages", "data", 0, true);
            for (u32 i = 0; i < kBatch; ++i) {
                const u32 number = sequence[next];
                next = (next + 1) & (kSequence - 1);
                StampPage(page, number, u8(next));
                blob.MoveTo(number);
                blob.Write(page.data(), int(kPageSize));
            }
        }
        db.Exec("COMMIT");
    }
    SetOperationsPerIteration(state, kBatch);
}

}  // namespace

void RegisterCacheWorkloads() {
    benchmark::RegisterBenchmark("CacheHitRead/engine", EngineHitRead);
    benchmark::RegisterBenchmark("CacheHitRead/sqlite", SqliteHitRead);
    benchmark::RegisterBenchmark("CacheRandomRead/engine", EngineRandomRead);
    benchmark::RegisterBenchmark("CacheRandomRead/sqlite", SqliteRandomRead);
    benchmark::RegisterBenchmark("CacheRandomWrite/engine", EngineRandomWrite);
    benchmark::RegisterBenchmark("CacheRandomWrite/sqlite", SqliteRandomWrite);
}

std::uint64_t AllocationsOfCacheHits(std::uint32_t hits) {
    // A small cache of its own, over a file of fewer pages than the cache holds.
    constexpr u32 kPages = 32;
    Cache cache(2 * kPages * kPageSize, kPageSize, 2);
    smart_ptr<I_File> file(new FileWin(CreateDiskLocation(ScratchFolder::PathOf("hits.kor")).get()));
    file->Create();
    new File_Aspect_Cached(file.get(), &cache);
    smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
    std::vector<u8> page(kPageSize);
    for (u32 p = 0; p < kPages; ++p) {
        StampPage(page, p, 0x5A);
        logical->Write(page.data(), u64(p) * kPageSize, kPageSize);
    }
    logical->Flush();
    const std::vector<u32> sequence = RandomPages(kPages, 4);
    u32 small = 0;
    const std::uint64_t before = AllocationCount();
    for (u32 i = 0; i < hits; ++i) {
        const u64 position = u64(sequence[i & (kSequence - 1)]) * kPageSize;
        // A whole page, and a number inside one, both from cached pages.
        logical->Read(page.data(), position, kPageSize);
        logical->put_Pos(position + 8);
        small += logical->ReadULong();
    }
    const std::uint64_t allocations = AllocationCount() - before;
    benchmark::DoNotOptimize(small);
    query_interface<I_AspectHost>(file)->SendMessageToAll(kMessageReleasePages, nullptr);
    logical->Close();
    file->ThrowOut();
    return allocations;
}

}  // namespace kor::bench
