#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "storage/volume/volume.h"
#include "support/doubles/faulty_file.h"

namespace kor {
namespace {

using test::FaultPlan;
using test::FaultyFile;
using test::FaultyFile_Base;
using Rows = std::vector<std::string>;

// Each row as its values joined by "|".
Rows ReadRows(const smart_ptr<ksql::I_Cursor>& cursor) {
    Rows rows;
    for (u32 p = 1, n = cursor->get_RecordCount(); p <= n; ++p) {
        cursor->put_Position(p);
        std::string row;
        for (u16 c = 1; c <= cursor->get_FieldCount(); ++c) {
            if (c > 1) row += "|";
            const smart_ptr<I_Value> value = cursor->get_Field(c)->get_Value();
            row += value->get_IsNull() ? "NULL" : value->get_String().toUTF8();
        }
        rows.push_back(row);
    }
    return rows;
}

struct Opened {
    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_DatabaseEx> db;
};

Opened OpenAt(const test::StoragePlace& place, bool create) {
    Opened opened;
    opened.sql = ksql::CreateSqlDatabase(kStorageDisk);
    opened.db = query_interface<I_DatabaseEx>(opened.sql.get());
    opened.db->put_Location(place.Location("w"));
    if (create)
        opened.db->Create();
    else
        opened.db->Open();
    return opened;
}

void Run(const Opened& opened, const char* text) { opened.sql->SqlExecute(String(text)); }

// What the searches of the workload find once it has run whole.
const Rows kKeepersOfPets{"kit|bob", "rex|ann", "tom|ann"};
const Rows kFoundByIndex{"bob"};

struct Found {
    Rows keepersOfPets;
    Rows foundByIndex;
};

Found Search(const Opened& opened) {
    return {
        ReadRows(opened.sql->SqlSelect(String("SELECT pet.name, keeper.name FROM pet JOIN keeper ORDER BY pet.name"))),
        ReadRows(opened.sql->SqlSelect(String("SELECT name FROM keeper WHERE name = 'bob'")))};
}

// A database made, filled through an index and a link, flushed, closed, opened again and
// searched. Answers what the searches found, and sets `closed` once the first close has
// returned; a failing transfer comes out as an exception.
Found RunWorkload(const test::StoragePlace& place, bool* closed) {
    {
        const Opened opened = OpenAt(place, true);
        Run(opened, "CREATE TABLE keeper (name VARCHAR(10))");
        Run(opened, "CREATE INDEX keeper_name ON keeper (name)");
        Run(opened, "CREATE TABLE pet (name VARCHAR(10), who OBJECTPTR REFERENCES keeper)");
        Run(opened,
            "INSERT INTO keeper VALUES ('ann'); INSERT INTO keeper VALUES ('bob'); "
            "INSERT INTO keeper VALUES ('cy')");
        Run(opened,
            "INSERT INTO pet VALUES ('rex', 1); INSERT INTO pet VALUES ('tom', 1); "
            "INSERT INTO pet VALUES ('kit', 2)");
        opened.db->Flush();
        opened.db->Close();
    }
    *closed = true;
    const Opened opened = OpenAt(place, false);
    Found found = Search(opened);
    opened.db->Close();
    return found;
}

// Every disk volume made while it lives lies on a faulty file that follows `plan`.
class FaultyDisk {
public:
    explicit FaultyDisk(FaultPlan* plan) {
        FaultyFile_Base::sPlan = plan;
        put_DiskFileMaker(&FaultyFile::Make);
    }
    ~FaultyDisk() {
        put_DiskFileMaker(nullptr);
        FaultyFile_Base::sPlan = nullptr;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;
};

// How many transfers the workload makes when none fails.
u64 TransfersOfWholeRun() {
    FaultPlan plan;
    const FaultyDisk disk(&plan);
    const test::StoragePlace place;
    bool closed = false;
    const Found found = RunWorkload(place, &closed);
    EXPECT_EQ(found.keepersOfPets, kKeepersOfPets);
    EXPECT_EQ(found.foundByIndex, kFoundByIndex);
    return plan.made;
}

class FailingTransfer : public testing::TestWithParam<FaultPlan::Kind> {};

// Whichever transfer fails, the host hears of it as an exception, or the run ends whole with
// everything it stored. What a run had closed is read once more from its files with a sound
// disk: a failure after the close, in opening or searching, may not damage the files.
TEST_P(FailingTransfer, ReachesTheHostOrLeavesTheDataWhole) {
    const u64 transfers = TransfersOfWholeRun();
    ASSERT_GT(transfers, 0u);
    u64 failedRuns = 0;
    for (u64 n = 1; n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of " + std::to_string(transfers) + " fails");
        const test::StoragePlace place;
        FaultPlan plan{GetParam(), n};
        bool threw = false;
        bool closed = false;
        Found found;
        {
            const FaultyDisk disk(&plan);
            try {
                found = RunWorkload(place, &closed);
            } catch (const xException&) {
                threw = true;
            }
        }
        if (threw) {
            ++failedRuns;
        } else {
            EXPECT_EQ(found.keepersOfPets, kKeepersOfPets);
            EXPECT_EQ(found.foundByIndex, kFoundByIndex);
        }
        if (!closed) continue;
        const Opened again = OpenAt(place, false);
        const Found stored = Search(again);
        again.db->Close();
        EXPECT_EQ(stored.keepersOfPets, kKeepersOfPets);
        EXPECT_EQ(stored.foundByIndex, kFoundByIndex);
    }
    // A full disk from the first write on cannot end whole.
    if (GetParam() == FaultPlan::Kind::kFromThen) {
        EXPECT_GT(failedRuns, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, FailingTransfer, testing::Values(FaultPlan::Kind::kOnce, FaultPlan::Kind::kFromThen),
                         [](const testing::TestParamInfo<FaultPlan::Kind>& info) {
                             return info.param == FaultPlan::Kind::kOnce ? std::string("OneBadTransfer")
                                                                         : std::string("FullDisk");
                         });

}  // namespace
}  // namespace kor
