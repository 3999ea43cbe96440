// An index of 32-bit keys, each with the id of its record, at 100,000 and at 1,000,000 keys:
// keys inserted one by one in random order, the whole index built over loaded data at once,
// and point look-ups of keys that are there. On the engine it is a not-unique index in a disk
// file; on SQLite the records are rows of a table, the index one on the key column. Both work
// through a page cache of the same size.

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/index_kinds.h"
#include "index/maps/map_set.h"
#include "kshared/base/types.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_win.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value_factory.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kLookups = 1000;  // look-ups of one iteration

// The key of record n: a mix of n's bits that maps distinct numbers to distinct keys and spreads
// them over the whole 32-bit range in an order unrelated to n. A look-up computes its key in a
// few registers instead of reading it from a table of all the keys, which at a million keys is
// a 4 MB array and a memory miss of its own per look-up, paid alike by both sides.
i32 KeyOf(u32 n) {
    u32 x = n;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return i32(x);
}

// The keys of records 1 to count, distinct; the key of record n is keys[n - 1].
std::vector<i32> RandomKeys(u32 count) {
    std::vector<i32> keys(count);
    for (u32 n = 1; n <= count; ++n) keys[n - 1] = KeyOf(n);
    return keys;
}

std::string Name(const char* workload, u32 keys, const char* side) {
    return std::string(workload) + ":" + std::to_string(keys) + "/" + side;
}

// The engine's index, new and empty, in a disk file on a page cache of its own.
class EngineIndex {
public:
    explicit EngineIndex(const std::string& fileName)
        : mCache(kCacheBytes, kPageSize, 3), mKey(internal::CreateValue(kTypeLong)) {
        mFile = smart_ptr<I_File>(new FileWin(CreateDiskLocation(ScratchFolder::PathOf(fileName)).get()));
        new File_Aspect_Cached(mFile.get(), &mCache);
        mIndex = CreateIndex(EIndexKind::kNotUnique, *mKey, mFile.get(), String("records_k"));
        mIndex->Create();
    }
    ~EngineIndex() {
        mIndex->Close();
        mIndex = nullptr;
        if (File_Aspect_Cached* aspect = GetCachedAspect(mFile.get())) mCache.ReleasePages(aspect, false);
        mFile->ThrowOut();
    }
    EngineIndex(const EngineIndex&) = delete;
    EngineIndex& operator=(const EngineIndex&) = delete;

    I_Index& get() const { return *mIndex; }
    const I_Value& Key(i32 key) {
        mKey->put_Long(key);
        return *mKey;
    }

    // Keys in any order, one at a time.
    void InsertAll(const std::vector<i32>& keys) {
        for (u32 n = 1; n <= keys.size(); ++n) mIndex->Insert(&Key(keys[n - 1]), n);
        mIndex->Flush();
    }

    // The way an index is built over loaded records: the (key, record) pairs sorted, keys biased
    // so that they sort as unsigned numbers, then written into the empty index in one pass.
    void LoadAll(const std::vector<i32>& keys) {
        std::vector<u64> pairs(keys.size());
        for (u32 n = 1; n <= keys.size(); ++n) pairs[n - 1] = u64(u32(keys[n - 1]) ^ 0x80000000u) << 32 | n;
        std::sort(pairs.begin(), pairs.end());
        smart_ptr<MapSet> sorted = new MapSet(u32(pairs.size()));
        for (size_t i = 0; i < pairs.size(); ++i) sorted->get_Pairs()[i] = {u32(pairs[i] >> 32), RecID(pairs[i])};
        static_cast<Index_Imp&>(*mIndex).BuildFromMapSet(*sorted);
        mIndex->Flush();
    }

private:
    Cache mCache;
    smart_ptr<I_Value> mKey;
    smart_ptr<I_File> mFile;
    smart_ptr<I_Index> mIndex;
};

void EngineInsertRandom(benchmark::State& state, u32 count) {
    const std::vector<i32> keys = RandomKeys(count);
    u32 records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto index = std::make_unique<EngineIndex>("index.kor");
        state.ResumeTiming();
        index->InsertAll(keys);
        state.PauseTiming();
        records = index->get().get_RecordCount();
        index.reset();
        state.ResumeTiming();
    }
    if (records != count) state.SkipWithError("the engine's index lost records");
    SetOperationsPerIteration(state, count);
}

void EngineBulkLoad(benchmark::State& state, u32 count) {
    const std::vector<i32> keys = RandomKeys(count);
    u32 records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto index = std::make_unique<EngineIndex>("index.kor");
        state.ResumeTiming();
        index->LoadAll(keys);
        state.PauseTiming();
        records = index->get().get_RecordCount();
        index.reset();
        state.ResumeTiming();
    }
    if (records != count) state.SkipWithError("the engine's index lost records");
    SetOperationsPerIteration(state, count);
}

// A table of (key, record) rows, filled with the rows in the order of the keys.
void FillTable(SqliteDb& db, const std::vector<i32>& keys) {
    db.Exec("BEGIN");
    SqliteStatement insert(db.get(), "INSERT INTO records(k, r) VALUES (?, ?)");
    for (u32 n = 1; n <= keys.size(); ++n) insert.Bind(1, keys[n - 1]).Bind(2, n).Run();
    db.Exec("COMMIT");
}

void SqliteInsertRandom(benchmark::State& state, u32 count) {
    const std::vector<i32> keys = RandomKeys(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqliteDb>(ScratchFolder::PathOf("index.sqlite"), kCacheBytes);
        db->Exec("CREATE TABLE records(k INTEGER NOT NULL, r INTEGER NOT NULL)");
        db->Exec("CREATE INDEX records_k ON records(k)");
        state.ResumeTiming();
        FillTable(*db, keys);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

void SqliteBulkLoad(benchmark::State& state, u32 count) {
    const std::vector<i32> keys = RandomKeys(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqliteDb>(ScratchFolder::PathOf("index.sqlite"), kCacheBytes);
        db->Exec("CREATE TABLE records(k INTEGER NOT NULL, r INTEGER NOT NULL)");
        FillTable(*db, keys);
        state.ResumeTiming();
        db->Exec("CREATE INDEX records_k ON records(k)");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

// The index of one size, built once for the look-ups in bulk, as SQLite's is.
struct EngineLookupData {
    explicit EngineLookupData(u32 count) : index("lookup_" + std::to_string(count) + ".kor") {
        index.LoadAll(RandomKeys(count));
    }

    EngineIndex index;
};

EngineLookupData& EngineLookups(u32 count) {
    static std::map<u32, EngineLookupData*> built;
    EngineLookupData*& data = built[count];
    if (data == nullptr) data = &ScratchFolder::Keep(std::make_unique<EngineLookupData>(count));
    return *data;
}

void EnginePointLookup(benchmark::State& state, u32 count) {
    EngineLookupData& data = EngineLookups(count);
    std::mt19937 random(7);
    long long found = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kLookups; ++i) {
            const u32 n = 1 + random() % count;
            const smart_ptr<ArraySet> records = data.index.get().FindEqualAsArraySet(data.index.Key(KeyOf(n)));
            found += records && records->Include(n);
        }
    }
    if (found != (long long)(state.iterations() * kLookups)) state.SkipWithError("the engine missed a key");
    SetOperationsPerIteration(state, kLookups);
}

// The indexed table of one size, built once for the look-ups.
struct SqliteLookupData {
    explicit SqliteLookupData(u32 count)
        : db(ScratchFolder::PathOf("lookup_" + std::to_string(count) + ".sqlite"), kCacheBytes) {
        db.Exec("CREATE TABLE records(k INTEGER NOT NULL, r INTEGER NOT NULL)");
        FillTable(db, RandomKeys(count));
        db.Exec("CREATE INDEX records_k ON records(k)");
    }

    SqliteDb db;
};

SqliteLookupData& SqliteLookups(u32 count) {
    static std::map<u32, SqliteLookupData*> built;
    SqliteLookupData*& data = built[count];
    if (data == nullptr) data = &ScratchFolder::Keep(std::make_unique<SqliteLookupData>(count));
    return *data;
}

void SqlitePointLookup(benchmark::State& state, u32 count) {
    SqliteLookupData& data = SqliteLookups(count);
    SqliteStatement select(data.db.get(), "SELECT r FROM records WHERE k = ?");
    std::mt19937 random(7);
    long long found = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kLookups; ++i) {
            const u32 n = 1 + random() % count;
            select.Bind(1, KeyOf(n));
            while (select.Step()) found += select.ColumnInt(0) == n;
            select.Reset();
        }
    }
    if (found != (long long)(state.iterations() * kLookups)) state.SkipWithError("SQLite missed a key");
    SetOperationsPerIteration(state, kLookups);
}

}  // namespace

void RegisterIndexWorkloads() {
    for (u32 count : {100000u, 1000000u}) {
        benchmark::RegisterBenchmark(Name("IndexInsertRandom", count, kEngine).c_str(), EngineInsertRandom, count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("IndexInsertRandom", count, kSqlite).c_str(), SqliteInsertRandom, count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("IndexBulkLoad", count, kEngine).c_str(), EngineBulkLoad, count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("IndexBulkLoad", count, kSqlite).c_str(), SqliteBulkLoad, count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("IndexPointLookup", count, kEngine).c_str(), EnginePointLookup, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("IndexPointLookup", count, kSqlite).c_str(), SqlitePointLookup, count)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace kor::bench
