// An inner join of 1,000,000 records to a table of 10,000 whose key each of them names, with every
// record taking part: once over indexed key and pointer columns, once over two columns without
// an index. On the engine both tables are in a RAM database, the first join follows a link on
// values (a foreign key) and the second a temporary link on the two columns, as a plain ON
// gives, and the timing covers `ExecuteJoins` up to the join table of all rows. On SQLite the
// tables are in a file, with the same indexes for the first join and none for the second, and
// the timing covers a SELECT of both rowids over the join stepped to its end.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/index.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/property_container.h"
#include "links/link_factory.h"
#include "scratch_folder.h"
#include "search/join/join_builders.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kBig = 1000000;
constexpr u32 kSmall = 10000;

// The key that each big record names, from 1 to kSmall.
std::vector<i32> References() {
    std::mt19937 random(kBig + 7);
    std::vector<i32> refs(kBig);
    for (i32& ref : refs) ref = i32(1 + random() % kSmall);
    return refs;
}

const std::vector<i32>& TheReferences() {
    static const std::vector<i32>* refs = &ScratchFolder::Keep(std::make_unique<std::vector<i32>>(References()));
    return *refs;
}

struct EngineJoin {
    EngineJoin(const std::string& name, bool indexed) : database(CreateDatabase(kStorageRAM)) {
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(ScratchFolder::PathOf(name)).get()));
        database->Create();
        small = database->CreateTable(String("small"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        big = database->CreateTable(String("big"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        const smart_ptr<I_Field> id =
            small->AddField(String("id"), kTypeLong, indexed ? u16(kFieldIndexed | kFieldUnique) : 0, nullptr);
        const smart_ptr<I_Field> ref =
            big->AddField(String("ref"), kTypeLong, u16(kFieldNullable | (indexed ? kFieldIndexed : 0)), nullptr);
        for (u32 i = 1; i <= kSmall; ++i) {
            id->get_ValueForChange(kKeepOldValue)->put_Long(i32(i));
            small->AddRecord();
        }
        for (const i32 value : TheReferences()) {
            ref->get_ValueForChange(kKeepOldValue)->put_Long(value);
            big->AddRecord();
        }
        const smart_ptr<I_DatabaseEx> ex = query_interface<I_DatabaseEx>(database);
        link = CreateLinkOnValues(ex, u32(ex->NextLinkID(!indexed)), String("refs"), id, ref, kOnDeletionSetNull,
                                  kOnUpdateCascade, true, !indexed);
        bigEntry = new TableOrAlias(big, String());
        smallEntry = new TableOrAlias(small, String());
    }

    ~EngineJoin() {
        link = nullptr;
        database->Close();
    }

    u32 Join() {
        JoinPairList pairs;
        pairs.AddItem(new JoinPair(new JoinOperand(bigEntry, big->SelectAllRecords()),
                                   new JoinOperand(smallEntry, small->SelectAllRecords()), link, kInnerJoin));
        const smart_ptr<I_Table> result = ExecuteJoins(pairs, nullptr, nullptr, nullptr);
        const u32 rows = result ? result->get_RecordCount() : 0;
        if (result) database->DropTable(result);
        return rows;
    }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> small, big;
    smart_ptr<I_Link> link;
    smart_ptr<TableOrAlias> bigEntry, smallEntry;
};

struct SqliteJoin {
    SqliteJoin(const std::string& name, bool indexed) : db(ScratchFolder::PathOf(name + ".sqlite"), kMainCacheBytes) {
        db.Exec(indexed ? "CREATE TABLE small(id INTEGER UNIQUE)" : "CREATE TABLE small(id INTEGER)");
        db.Exec("CREATE TABLE big(ref INTEGER)");
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO small VALUES (?)");
            for (u32 i = 1; i <= kSmall; ++i) insert.Bind(1, (long long)i).Run();
        }
        {
            SqliteStatement insert(db.get(), "INSERT INTO big VALUES (?)");
            for (const i32 value : TheReferences()) insert.Bind(1, (long long)value).Run();
        }
        db.Exec("COMMIT");
        if (indexed) db.Exec("CREATE INDEX big_ref ON big(ref)");
        db.Exec("ANALYZE");
    }

    u32 Join() {
        SqliteStatement select(db.get(), "SELECT big.rowid, small.rowid FROM big JOIN small ON big.ref = small.id");
        u32 rows = 0;
        while (select.Step()) ++rows;
        return rows;
    }

    SqliteDb db;
};

template <class Side>
void JoinToSmallTable(benchmark::State& state, bool indexed) {
    // Made once for each form and kept until the scratch folder goes.
    static Side* sides[2] = {};
    Side*& side = sides[indexed ? 1 : 0];
    if (!side)
        side = &ScratchFolder::Keep(
            std::make_unique<Side>(std::string("join_") + (indexed ? "indexed" : "plain"), indexed));
    for (auto _ : state) {
        const u32 rows = side->Join();
        if (rows != kBig) {
            state.SkipWithError("the join gave other rows");
            break;
        }
    }
    SetOperationsPerIteration(state, 1);
}

}  // namespace

void RegisterJoinWorkloads() {
    for (const auto& [label, indexed] : {std::pair{"JoinIndexed", true}, std::pair{"JoinPlainOn", false}}) {
        const std::string name = std::string(label) + ":" + std::to_string(kBig);
        const bool chosen = indexed;
        benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), [chosen](benchmark::State& s) {
            JoinToSmallTable<EngineJoin>(s, chosen);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), [chosen](benchmark::State& s) {
            JoinToSmallTable<SqliteJoin>(s, chosen);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace kor::bench
