// The XML dump of a whole database whose cost lies in its links, at n and ten times n pairs.
// Two tables of n records each, and a binary many-to-many link between them whose n pairs join
// record i to a record far from i, so that neither side is walked in order. Dumping writes both
// tables and every pair; loading reads the dump into a new, closed database, which renumbers
// the records and links each pair again through the dumped RecIDs. Both should grow about
// linearly. The engine side only: SQLite has no dump of its own to set beside it.

#include <set>
#include <string>

#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/link_properties.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "scratch_folder.h"
#include "workloads.h"

namespace kor::bench {
namespace {

smart_ptr<I_Location> Place(const std::string& name) {
    return smart_ptr<I_Location>(CreateDiskLocation(ScratchFolder::PathOf(name)).get());
}

smart_ptr<I_Table> NewTable(const smart_ptr<I_Database>& database, const char* name, u32 records) {
    smart_ptr<I_Table> table =
        database->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    const smart_ptr<I_Field> tag = table->AddField(String("tag"), kTypeLong, kFieldNullable, nullptr);
    for (u32 i = 1; i <= records; ++i) {
        tag->get_ValueForChange(kKeepOldValue)->put_Long(i32(i));
        table->AddRecord();
    }
    return table;
}

// A closed database at `name` holding the two tables and `count` pairs, made at the first call
// for that name: the dump and the load workloads and each of their runs share it.
void MakeLinkedDatabase(const std::string& name, u32 count) {
    static std::set<std::string> made;
    if (!made.insert(name).second) return;
    smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
    database->put_Location(Place(name));
    database->Create();
    const smart_ptr<I_Table> left = NewTable(database, "Lefts", count);
    const smart_ptr<I_Table> right = NewTable(database, "Rights", count);
    const smart_ptr<I_Link> link = database->CreateLink(
        String("pairs"), kLinkBinary,
        smart_ptr<I_PropertyContainer>(Create_Binary_Link_Properties(smart_ptr<I_Unknown>(left.get()),
                                                                     smart_ptr<I_Unknown>(right.get()), kManyRecords,
                                                                     kManyRecords, kOnDeletionSetNull, kStorageDefault)
                                           .get()),
        false, true);
    // 7919 is prime, so i -> 7919 i mod n visits every right record once.
    for (u32 i = 0; i < count; ++i) link->LinkRecords(RecIDPair{i + 1, u32((u64(i) * 7919) % count) + 1});
    database->Close();
}

smart_ptr<I_Database> OpenDatabase(const std::string& name) {
    smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
    database->put_Location(Place(name));
    database->Open();
    return database;
}

u32 PairCount(const smart_ptr<I_Database>& database) {
    const smart_ptr<I_Link> link = database->get_Link(String("pairs"));
    const smart_ptr<I_Link2> sides = query_interface<I_Link2>(link);
    if (!sides) return 0;
    u32 pairs = 0;
    if (const smart_ptr<BitSet> lefts = sides->FindAllLinkedFromRight())
        lefts->ForEach_1_Bit([&](RecID left) { pairs += sides->CountLinkedFromLeft(left); });
    return pairs;
}

void EngineDumpPairs(benchmark::State& state, u32 count) {
    const std::string name = "xml_pairs_" + std::to_string(count) + ".kor";
    MakeLinkedDatabase(name, count);
    for (auto _ : state) {
        state.PauseTiming();
        const smart_ptr<I_Database> database = OpenDatabase(name);
        state.ResumeTiming();
        database->Dump(Place(name + ".xml"), kDumpXml, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
        state.PauseTiming();
        database->Close();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

void EngineLoadPairs(benchmark::State& state, u32 count) {
    const std::string name = "xml_pairs_" + std::to_string(count) + ".kor";
    MakeLinkedDatabase(name, count);
    {
        const smart_ptr<I_Database> database = OpenDatabase(name);
        database->Dump(Place(name + ".xml"), kDumpXml, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
        database->Close();
    }
    // Every run loads into a new database of its own.
    static u32 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<I_Database> loaded = CreateDatabase(kStorageDefault);
        const smart_ptr<I_Location> at = Place(name + ".loaded" + std::to_string(++round));
        state.ResumeTiming();
        loaded->LoadDump(Place(name + ".xml"), at, kDumpXml, "UTF-8");
        state.PauseTiming();
        if (PairCount(loaded) != count) state.SkipWithError("a pair is missing after the load");
        loaded->Close();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

}  // namespace

void RegisterExchangeXmlWorkloads() {
    for (const u32 count : {20000u, 200000u}) {
        const std::string size = std::to_string(count);
        benchmark::RegisterBenchmark(("XmlDumpPairs:" + size + "/" + kEngine).c_str(), EngineDumpPairs, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("XmlLoadPairs:" + size + "/" + kEngine).c_str(), EngineLoadPairs, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

}  // namespace kor::bench
