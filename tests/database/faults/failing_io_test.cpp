#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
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

// A database made at the place with small segments, so that its files grow every few rows.
Opened CreateWithSegments(const test::StoragePlace& place, u32 segmentSize) {
    Opened opened;
    opened.sql = ksql::CreateSqlDatabase(kStorageDisk);
    opened.db = query_interface<I_DatabaseEx>(opened.sql.get());
    opened.db->put_Location(place.Location("w"));
    opened.db->put_SegmentSize(segmentSize);
    opened.db->Create();
    return opened;
}

void Run(const Opened& opened, const char* text) { opened.sql->SqlExecute(String(text)); }

// A database made at the place with small segments, filled by `setUp` and flushed.
Opened CreateStored(const test::StoragePlace& place, u32 segmentSize, const char* setUp) {
    Opened opened = CreateWithSegments(place, segmentSize);
    Run(opened, setUp);
    opened.db->Flush();
    return opened;
}

// What the searches find in the records the first session stores.
const Rows kKeepersOfPets{"kit|bob", "rex|ann", "tom|ann"};
const Rows kFoundByIndex{"bob"};

struct Found {
    Rows keepersOfPets;
    Rows foundByIndex;
    bool operator==(const Found&) const = default;
};

const Found kStored{kKeepersOfPets, kFoundByIndex};

Found Search(const Opened& opened) {
    return {
        ReadRows(opened.sql->SqlSelect(String("SELECT pet.name, keeper.name FROM pet JOIN keeper ORDER BY pet.name"))),
        ReadRows(opened.sql->SqlSelect(String("SELECT name FROM keeper WHERE name = 'bob'")))};
}

// What the second session does to the stored records before it searches and closes, and
// what the searches find after it.
struct Change {
    const char* name;
    const char* query;      // run and read, or null
    const char* statement;  // run, or null
    Found after;
};

const Change kChanges[] = {
    {"Nothing", nullptr, nullptr, kStored},
    // Sorting by an unindexed field builds its index and sort map and keeps the field indexed.
    {"SortByUnindexedField", "SELECT pet.name FROM pet ORDER BY pet.name", nullptr, kStored},
    // A value of an unindexed field is rewritten in place. (An indexed field's value and its
    // index are two files, and a close cut between their writes leaves them disagreeing.)
    {"Update",
     nullptr,
     "UPDATE pet SET name = 'max' WHERE name = 'tom'",
     {{"kit|bob", "max|ann", "rex|ann"}, kFoundByIndex}},
    // The last record goes, so the record-slot file and the field files are cut.
    {"DeleteLastRecord", nullptr, "DELETE FROM pet WHERE name = 'kit'", {{"rex|ann", "tom|ann"}, kFoundByIndex}},
    {"SortThenDelete",
     "SELECT pet.name FROM pet ORDER BY pet.name",
     "DELETE FROM pet WHERE name = 'rex'",
     {{"kit|bob", "tom|ann"}, kFoundByIndex}},
};

// How far a run came before a transfer failed.
enum class Progress { kNothing, kCreated, kClosed };

// A database made, filled through an index and a link, flushed and closed; then opened
// again, changed, searched and closed. Answers what the second session found, and moves
// `progress` on as the first create and close return; a failing transfer comes out as an
// exception.
Found RunWorkload(const test::StoragePlace& place, const Change& change, Progress* progress) {
    {
        const Opened opened = OpenAt(place, true);
        *progress = Progress::kCreated;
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
    *progress = Progress::kClosed;
    const Opened opened = OpenAt(place, false);
    if (change.query != nullptr) ReadRows(opened.sql->SqlSelect(String(change.query)));
    if (change.statement != nullptr) Run(opened, change.statement);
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

// The system's temporary folder is a fresh one while it lives. (The test's own folders come
// to lie in it too.)
class TemporaryFolder {
public:
    TemporaryFolder() {
        if (const char* old = std::getenv("TMPDIR")) mOld = old;
        ::setenv("TMPDIR", (mPlace / "").c_str(), 1);
    }
    ~TemporaryFolder() {
        if (mOld.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", mOld.c_str(), 1);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The temporary files of databases.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const std::string& name : mPlace.Files())
            if (name.starts_with("kes")) names.insert(name);
        return names;
    }

private:
    test::StoragePlace mPlace;
    std::string mOld;
};

// How many transfers the workload makes when none fails.
u64 TransfersOfWholeRun(const Change& change) {
    FaultPlan plan;
    const FaultyDisk disk(&plan);
    const test::StoragePlace place;
    Progress progress = Progress::kNothing;
    EXPECT_EQ(RunWorkload(place, change, &progress), change.after);
    return plan.made;
}

struct Fault {
    FaultPlan::Kind kind;
    Change change;
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << (fault.kind == FaultPlan::Kind::kOnce ? "one bad transfer, " : "full disk, ") << fault.change.name;
}

class FailingTransfer : public testing::TestWithParam<Fault> {};

// Whichever transfer fails, the host hears of it as an exception, or the run ends whole with
// everything it stored. What a run had closed is read once more from its files with a sound
// disk: a failure after the first close, in opening, changing, searching or closing again,
// may cost the change but nothing stored before it. A create that fails leaves no file, and
// no run leaves one in the temporary folder.
TEST_P(FailingTransfer, ReachesTheHostOrLeavesTheDataWhole) {
    const Change& change = GetParam().change;
    const TemporaryFolder temporary;
    const u64 transfers = TransfersOfWholeRun(change);
    ASSERT_GT(transfers, 0u);
    u64 failedRuns = 0;
    for (u64 n = 1; n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of " + std::to_string(transfers) + " fails");
        const test::StoragePlace place;
        FaultPlan plan{GetParam().kind, n};
        bool threw = false;
        Progress progress = Progress::kNothing;
        Found found;
        {
            const FaultyDisk disk(&plan);
            try {
                found = RunWorkload(place, change, &progress);
            } catch (const xException&) {
                threw = true;
            }
        }
        EXPECT_EQ(temporary.Files(), std::set<std::string>{});
        if (threw) {
            ++failedRuns;
        } else {
            EXPECT_EQ(found, change.after);
        }
        if (progress == Progress::kNothing) {
            EXPECT_EQ(place.Files(), std::set<std::string>{});
        }
        if (progress != Progress::kClosed) continue;
        Found stored;
        try {
            const Opened again = OpenAt(place, false);
            stored = Search(again);
            again.db->Close();
        } catch (const xException& e) {
            ADD_FAILURE() << "the stored database does not open whole: " << e.what();
            continue;
        }
        // Each search sees the records either before the change or after it.
        EXPECT_TRUE(stored.keepersOfPets == kKeepersOfPets || stored.keepersOfPets == change.after.keepersOfPets)
            << testing::PrintToString(stored.keepersOfPets);
        EXPECT_TRUE(stored.foundByIndex == kFoundByIndex || stored.foundByIndex == change.after.foundByIndex)
            << testing::PrintToString(stored.foundByIndex);
    }
    // A full disk from the first write on cannot end whole.
    if (GetParam().kind == FaultPlan::Kind::kFromThen) {
        EXPECT_GT(failedRuns, 0u);
    }
}

// The statements run one after another on a database made with small segments: once on a
// sound disk, to count the transfers they make, then once for each of those with the disk full
// from that transfer on (or with that one transfer failing), where a statement that fails runs
// once more after the host has freed space. Each run leaves no file in the temporary folder,
// and `check` reads what it stored after a sound reopen, which a diagnosis finds whole.
template <class Check>
void RunOnAFillingDisk(const std::string& setUp, const std::vector<std::string>& statements, u32 segmentSize,
                       Check check, FaultPlan::Kind kind = FaultPlan::Kind::kFromThen) {
    const TemporaryFolder temporary;
    u64 transfers = 0;
    for (u64 n = 0; n == 0 || n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of the statements fails");
        const test::StoragePlace place;
        {
            FaultPlan plan;
            const FaultyDisk disk(&plan);
            const Opened opened = CreateStored(place, segmentSize, setUp.c_str());
            const u64 start = plan.made;
            if (n != 0) plan = {kind, start + n, plan.made};
            for (const std::string& statement : statements) {
                try {
                    kor::Run(opened, statement.c_str());
                } catch (const xException&) {
                    plan.failAt = 0;
                    kor::Run(opened, statement.c_str());
                }
            }
            if (n == 0) transfers = plan.made - start;
            plan.failAt = 0;
            opened.db->Close();
        }
        EXPECT_EQ(temporary.Files(), std::set<std::string>{});
        const Opened again = OpenAt(place, false);
        check(again);
        EXPECT_TRUE(again.db->Diagnose(nullptr, 0));
        again.db->Close();
    }
    EXPECT_GT(transfers, 0u);
}

// A sort by a column without an index reads the column's pages itself. A read that fails on
// the way reaches the host, or the rows come back whole and in order.
TEST(FailingRead, OfASortReachesTheHostOrLeavesTheRowsWhole) {
    constexpr int kRows = 1500;
    Rows sorted;
    std::string inserts;
    for (int i = kRows; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "name %05d", i * 7919 % 100000);
        inserts += std::string(inserts.empty() ? "" : "; ") + "INSERT INTO t VALUES ('" + name + "')";
        sorted.push_back(name);
    }
    std::sort(sorted.begin(), sorted.end());
    const test::StoragePlace place;
    {
        const Opened opened = OpenAt(place, true);
        kor::Run(opened, "CREATE TABLE t (name VARCHAR(20))");
        kor::Run(opened, inserts.c_str());
        opened.db->Close();
    }
    const auto sortedRows = [&](FaultPlan* plan) {
        const u64 failAt = plan->failAt;
        plan->failAt = 0;
        const FaultyDisk disk(plan);
        const Opened opened = OpenAt(place, false);
        const u64 start = plan->made;
        if (failAt != 0) plan->failAt = start + failAt;
        Rows rows = ReadRows(opened.sql->SqlSelect(String("SELECT name FROM t ORDER BY name")));
        plan->failAt = 0;
        return std::pair(rows, plan->made - start);
    };
    FaultPlan sound;
    const auto [rows, transfers] = sortedRows(&sound);
    ASSERT_EQ(rows, sorted);
    for (u64 n = 1; n <= transfers; ++n) {
        SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(transfers) + " fails");
        FaultPlan plan{FaultPlan::Kind::kOnce, n};
        try {
            EXPECT_EQ(sortedRows(&plan).first, sorted);
        } catch (const xException&) {
        }
    }
}

// Rows go into an indexed table on a disk that fills at some transfer. After a sound reopen
// each row is stored once, with its own values, and each index finds it.
TEST(FullDisk, AFailedInsertLeavesNothingOfItsRow) {
    constexpr int kRows = 24;
    std::vector<std::string> inserts;
    Rows expected;
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        inserts.push_back("INSERT INTO t VALUES (" + n + ", 'row number " + n + "')");
        expected.push_back(n + "|" + n + "|row number " + n);
    }
    RunOnAFillingDisk(
        "CREATE TABLE t (k LONG, v VARCHAR(20), INDEX (k), INDEX (v))", inserts, 256, [&](const Opened& again) {
            EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT RecID, k, v FROM t"))), expected);
            for (int i = 1; i <= kRows; ++i) {
                const std::string k = std::to_string(i);
                EXPECT_EQ(ReadRows(again.sql->SqlSelect(String(("SELECT RecID FROM t WHERE k = " + k).c_str()))),
                          Rows{k});
                EXPECT_EQ(ReadRows(again.sql->SqlSelect(
                              String(("SELECT RecID FROM t WHERE v = 'row number " + k + "'").c_str()))),
                          Rows{k});
            }
        });
}

// The rows of an indexed table are changed and deleted, one by one and by sets, on a disk that
// fills at some transfer. After a sound reopen each row holds what the statements left, and
// each index finds it.
TEST(FullDisk, AFailedUpdateOrDeleteLeavesItsRecordsAsTheyWere) {
    constexpr int kRows = 18;
    std::string setUp = "CREATE TABLE t (k LONG, v VARCHAR(800), INDEX (k), INDEX (v))";
    std::vector<std::string> statements;
    std::map<int, std::string> model;  // RecID -> "k|v"
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        setUp += "; INSERT INTO t VALUES (" + n + ", 'row " + n + "')";
        model[i] = n + "|row " + n;
    }
    for (int i = 1; i <= kRows; ++i) {
        const std::string k = std::to_string(i);
        if (i % 3 == 0) {
            statements.push_back("DELETE FROM t WHERE k = " + k);
            model.erase(i);
        } else {
            const std::string v = "a longer text for row " + k + std::string(size_t(200 + 20 * i), '.');
            // A new value made of the stored one changes the records one by one; constants
            // change them as a set.
            const std::string newKey = i % 3 == 1 ? std::to_string(i + 100) : "k + 100";
            statements.push_back("UPDATE t SET k = " + newKey + ", v = '" + v + "' WHERE k = " + k);
            model[i] = std::to_string(i + 100) + "|" + v;
        }
    }
    statements.push_back("UPDATE t SET v = 'many' WHERE k > 110");
    statements.push_back("DELETE FROM t WHERE k < 105");
    for (auto it = model.begin(); it != model.end();) {
        const int k = std::stoi(it->second);
        if (k < 105) {
            it = model.erase(it);
            continue;
        }
        if (k > 110) it->second = std::to_string(k) + "|many";
        ++it;
    }
    Rows expected;
    for (const auto& [rec, row] : model) expected.push_back(std::to_string(rec) + "|" + row);
    RunOnAFillingDisk(setUp, statements, 256, [&](const Opened& again) {
        EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT RecID, k, v FROM t"))), expected);
        for (const auto& [rec, row] : model) {
            const std::string k = row.substr(0, row.find('|'));
            const std::string v = row.substr(row.find('|') + 1);
            EXPECT_EQ(ReadRows(again.sql->SqlSelect(String(("SELECT RecID FROM t WHERE k = " + k).c_str()))),
                      Rows{std::to_string(rec)});
            EXPECT_EQ(
                ReadRows(again.sql->SqlSelect(String(("SELECT k FROM t WHERE v = '" + v + "' AND k = " + k).c_str()))),
                Rows{k});
        }
    });
}

// Tables with indexed, unique and referring columns are made on a disk where some one transfer
// fails. A CREATE TABLE that fails leaves no table, so that it runs again whole.
TEST(OneBadTransfer, InACreateTableLeavesNoTable) {
    const std::vector<std::string> statements{
        "CREATE TABLE t (id LONG, k LONG INDEXED, v VARCHAR(20) INDEXED, u LONG UNIQUE, PRIMARY KEY (id))",
        "INSERT INTO t VALUES (1, 2, 'two', 3)",
        "CREATE TABLE c (name VARCHAR(10), y LONG REFERENCES t (id), z OBJECTPTR REFERENCES t)",
        "INSERT INTO c VALUES ('cy', 1, 1)",
    };
    RunOnAFillingDisk(
        "CREATE TABLE seed (a LONG)", statements, 256,
        [](const Opened& again) {
            EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT RecID, id, k, v, u FROM t"))), Rows{"1|1|2|two|3"});
            EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT id FROM t WHERE k = 2 AND v = 'two' AND u = 3"))),
                      Rows{"1"});
            EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT c.name, t.id FROM c JOIN t ON c.y = t.id"))),
                      Rows{"cy|1"});
        },
        FaultPlan::Kind::kOnce);
}

// What a host can see of a database: its tables with their fields and constraints, its links,
// views and triggers, and what each probe of a statement finds, a line for each.
std::string Picture(const Opened& opened, const std::vector<std::string>& probes) {
    std::vector<std::string> lines;
    for (u32 i = 1; i <= opened.db->get_TableCount(); ++i) {
        const smart_ptr<I_Table> table = opened.db->get_TableAt(i);
        const std::string name = table->get_Name().toUTF8();
        lines.push_back("table " + name + " of " + std::to_string(table->get_RecordCount()) + " records");
        for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
            const smart_ptr<I_Field> field = table->get_Field(f);
            const smart_ptr<I_Value> byDefault = field->get_DefaultValue();
            lines.push_back(name + "." + field->get_Name().toUTF8() + " " + field->get_TypeString(nullptr).toUTF8() +
                            (field->get_Nullable() ? " null" : "") + (field->get_Indexed() ? " indexed" : "") +
                            (field->get_Unique() ? " unique" : "") +
                            (byDefault ? " default " + byDefault->get_String().toUTF8() : ""));
        }
        if (const smart_ptr<I_Constrainable> holder = query_interface<I_Constrainable>(table))
            for (u16 c = 1; c <= holder->get_ConstraintCount(); ++c) {
                const smart_ptr<I_Constraint> constraint = holder->get_Constraint(c);
                lines.push_back(name + " constraint " + std::to_string(constraint->get_Kind()) + " " +
                                constraint->get_Name().toUTF8());
            }
    }
    for (u32 i = 1; i <= opened.db->get_LinkCount(); ++i)
        lines.push_back("link " + opened.db->get_LinkAt(i)->get_Name().toUTF8());
    for (u32 i = 1; i <= opened.db->get_ViewCount(); ++i)
        lines.push_back("view " + opened.db->get_ViewAt(i)->get_Name().toUTF8());
    for (u32 i = 1; i <= opened.db->get_TriggerCount(); ++i)
        lines.push_back("trigger " + opened.db->get_TriggerAt(i)->get_Name().toUTF8());
    lines.push_back("indexes " + std::to_string(opened.db->get_IndexCount()));
    for (const std::string& probe : probes) {
        lines.push_back(probe);
        for (std::string& row : ReadRows(opened.sql->SqlSelect(String(probe.c_str())))) lines.push_back(row);
    }
    std::string picture;
    for (const std::string& line : lines) picture += line + "\n";
    return picture;
}

// Runs `run` with its `n`-th transfer failing once, or with none failing for `n` 0, which also
// counts its transfers into `transfers`. Answers whether it threw, and puts the code it threw
// into `code` where one is given.
template <class Run>
bool FailsAtTransfer(FaultPlan& plan, u64 n, u64& transfers, const Run& run, u32* code = nullptr) {
    const u64 start = plan.made;
    if (n != 0) plan = {FaultPlan::Kind::kOnce, start + n, plan.made};
    bool failed = false;
    try {
        run();
    } catch (const xException& e) {
        failed = true;
        if (code != nullptr) *code = e.get_ErrorCode();
    }
    plan.failAt = 0;
    if (n == 0) transfers = plan.made - start;
    return failed;
}

const char* const kSchemaBefore =
    "CREATE TABLE t (id LONG UNIQUE, k LONG, name VARCHAR(20)); "
    "INSERT INTO t VALUES (1, 10, 'ann'); INSERT INTO t VALUES (2, 20, 'bob'); "
    "CREATE TABLE c (y LONG); INSERT INTO c VALUES (2)";
// The same with an index, a named key and a view more.
const char* const kSchemaWithMore =
    "CREATE TABLE t (id LONG UNIQUE, k LONG, name VARCHAR(20), CONSTRAINT u_k UNIQUE (k)); "
    "INSERT INTO t VALUES (1, 10, 'ann'); INSERT INTO t VALUES (2, 20, 'bob'); "
    "CREATE TABLE c (y LONG); INSERT INTO c VALUES (2); "
    "CREATE INDEX by_name ON t (name); CREATE VIEW v AS SELECT name FROM t WHERE id > 1";

// A statement that changes the schema, what the database holds before it, and the searches
// that show its rows and indexes on both sides of it.
struct SchemaChange {
    const char* name;
    const char* statement;
    std::vector<std::string> probes;
    const char* setUp = kSchemaBefore;
};
const std::vector<std::string> kRowsOfBoth{"SELECT RecID, * FROM t", "SELECT RecID, * FROM c"};

std::vector<std::string> WithRows(std::vector<std::string> probes) {
    probes.insert(probes.begin(), kRowsOfBoth.begin(), kRowsOfBoth.end());
    return probes;
}

const SchemaChange kSchemaChanges[] = {
    {"CreateIndex", "CREATE INDEX by_name ON t (name)", WithRows({"SELECT id FROM t WHERE name = 'bob'"})},
    {"CreateUniqueIndex", "CREATE UNIQUE INDEX by_k ON t (k)", WithRows({"SELECT id FROM t WHERE k = 20"})},
    {"AddColumn", "ALTER TABLE t ADD w LONG", WithRows({})},
    {"AddIndexedColumnWithDefault", "ALTER TABLE t ADD w VARCHAR(10) DEFAULT 'x' INDEXED",
     WithRows({"SELECT id FROM t WHERE name = 'ann'"})},
    {"AddUnique", "ALTER TABLE t ADD CONSTRAINT u_k UNIQUE (k)", WithRows({"SELECT id FROM t WHERE k = 10"})},
    {"AddPrimaryKey", "ALTER TABLE t ADD PRIMARY KEY (k)", WithRows({"SELECT id FROM t WHERE k = 10"})},
    {"AddForeignKey", "ALTER TABLE c ADD CONSTRAINT fk FOREIGN KEY (y) REFERENCES t (id)",
     WithRows({"SELECT c.y, t.name FROM c JOIN t ON c.y = t.id"})},
    {"AddCheck", "ALTER TABLE t ADD CONSTRAINT ck CHECK (k > 0)", WithRows({})},
    {"DropColumn", "ALTER TABLE t DROP k", WithRows({})},
    {"CreateTrigger", "CREATE TRIGGER tg BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.k = 0; END", WithRows({})},
    {"ModifyColumn", "ALTER TABLE t MODIFY k VARCHAR(10)", WithRows({"SELECT id FROM t WHERE k = '20'"})},
    {"ModifyKeyedColumn", "ALTER TABLE t MODIFY id DOUBLE", WithRows({"SELECT name FROM t WHERE id = 2"})},
    {"ChangeColumn", "ALTER TABLE t CHANGE name who VARCHAR(30)", WithRows({})},
    {"RenameColumn", "ALTER TABLE t CHANGE k kk LONG", WithRows({})},
    {"ModifyIndexedColumn", "ALTER TABLE t MODIFY name CHAR(30)",
     WithRows({"SELECT id FROM t WHERE name = 'bob'", "SELECT * FROM v"}), kSchemaWithMore},
    // A change of type that also sets a default, NOT NULL or constraints stands or falls whole.
    {"ModifyWithDefaultAndNotNull", "ALTER TABLE t MODIFY k VARCHAR(10) NOT NULL DEFAULT 'x'",
     WithRows({"SELECT id FROM t WHERE k = '20'"})},
    {"ChangeWithKeyAndCheck", "ALTER TABLE t CHANGE name who VARCHAR(30) PRIMARY KEY CHECK (who <> '')", WithRows({})},
    {"DropUniqueColumn", "ALTER TABLE t DROP id", WithRows({"SELECT name FROM t WHERE k = 20"})},
    {"DropKeyedColumn", "ALTER TABLE t DROP k", WithRows({"SELECT id FROM t WHERE name = 'bob'"}), kSchemaWithMore},
    {"DropIndex", "DROP INDEX by_name ON t", WithRows({"SELECT id FROM t WHERE name = 'bob'"}), kSchemaWithMore},
    {"DropConstraint", "ALTER TABLE t DROP CONSTRAINT u_k", WithRows({"SELECT id FROM t WHERE k = 20"}),
     kSchemaWithMore},
    {"RenameTable", "ALTER TABLE c RENAME AS d", {"SELECT RecID, * FROM t"}},
    {"DropTable", "DROP TABLE c", {"SELECT RecID, * FROM t"}},
};

void PrintTo(const SchemaChange& change, std::ostream* out) { *out << change.statement; }

// Opened again on a sound disk, the database shows `picture` and finds nothing wrong in itself.
void ExpectReopenedAs(const test::StoragePlace& place, const std::vector<std::string>& probes,
                      const std::string& picture) {
    const Opened again = OpenAt(place, false);
    EXPECT_EQ(Picture(again, probes), picture);
    EXPECT_TRUE(again.db->Diagnose(nullptr, 0));
    again.db->Close();
}

class OneBadTransferIn : public testing::TestWithParam<SchemaChange> {};

// The statement runs once on a sound disk, to count its transfers and to see what it makes,
// then once with each of those transfers failing. A statement that fails leaves the database
// as it found it, in memory and after a sound reopen, and succeeds when it runs again there.
TEST_P(OneBadTransferIn, ASchemaChangeLeavesTheDatabaseAsItWas) {
    const SchemaChange& change = GetParam();
    const TemporaryFolder temporary;
    std::string before;
    std::string after;
    u64 transfers = 0;
    for (u64 n = 0; n == 0 || n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of the statement fails");
        const test::StoragePlace place;
        FaultPlan plan;
        const FaultyDisk disk(&plan);
        {
            const Opened opened = CreateStored(place, 256, change.setUp);
            if (n == 0) before = Picture(opened, change.probes);
            u32 code = 0;
            const bool failed = FailsAtTransfer(
                plan, n, transfers, [&] { kor::Run(opened, change.statement); }, &code);
            if (n == 0) {
                ASSERT_FALSE(failed);
                after = Picture(opened, change.probes);
                ASSERT_NE(after, before);
            } else if (failed) {
                // The disk's own error reaches the host, never a refusal that the values did not earn.
                EXPECT_EQ(code, err::kFileIoFailed);
                EXPECT_EQ(Picture(opened, change.probes), before);
                opened.db->Close();
                const Opened again = OpenAt(place, false);
                EXPECT_EQ(Picture(again, change.probes), before);
                EXPECT_TRUE(again.db->Diagnose(nullptr, 0));
                kor::Run(again, change.statement);
                EXPECT_EQ(Picture(again, change.probes), after);
                again.db->Close();
            } else {
                EXPECT_EQ(Picture(opened, change.probes), after);
            }
            if (opened.db->get_IsOpen()) opened.db->Close();
        }
        EXPECT_EQ(temporary.Files(), std::set<std::string>{});
        ExpectReopenedAs(place, change.probes, after);
    }
    EXPECT_GT(transfers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Disk, OneBadTransferIn, testing::ValuesIn(kSchemaChanges),
                         [](const testing::TestParamInfo<SchemaChange>& info) { return std::string(info.param.name); });

// A view is stored with the next flush, not by the statement that makes or drops it. A transfer
// of that flush that fails reaches the host; the view stays as the statement left it, and the
// next close stores it so.
TEST(OneBadTransfer, InTheFlushAfterAViewChangeReachesTheHostAndTheCloseStoresTheView) {
    const SchemaChange changes[] = {
        {"CreateView", "CREATE VIEW w AS SELECT name FROM t WHERE k > 15", WithRows({})},
        {"DropView", "DROP VIEW v", WithRows({}), kSchemaWithMore},
    };
    const TemporaryFolder temporary;
    for (const SchemaChange& change : changes) {
        std::string after;
        u64 transfers = 0;
        for (u64 n = 0; n == 0 || n <= transfers; ++n) {
            SCOPED_TRACE(std::string(change.name) + ": transfer " + std::to_string(n) + " of the flush fails");
            const test::StoragePlace place;
            FaultPlan plan;
            const FaultyDisk disk(&plan);
            {
                const Opened opened = CreateStored(place, 256, change.setUp);
                const std::string before = Picture(opened, change.probes);
                kor::Run(opened, change.statement);
                const u64 start = plan.made;
                if (n != 0) plan = {FaultPlan::Kind::kOnce, start + n, plan.made};
                bool failed = false;
                try {
                    opened.db->Flush();
                } catch (const xException&) {
                    failed = true;
                }
                plan.failAt = 0;
                EXPECT_EQ(failed, n != 0);
                if (n == 0) {
                    transfers = plan.made - start;
                    after = Picture(opened, change.probes);
                    ASSERT_NE(after, before);
                }
                EXPECT_EQ(Picture(opened, change.probes), after);
                opened.db->Close();
            }
            EXPECT_EQ(temporary.Files(), std::set<std::string>{});
            ExpectReopenedAs(place, change.probes, after);
        }
        EXPECT_GT(transfers, 0u);
    }
}

// A session that made a table and filled it without a flush closes on a disk that fills at
// some transfer of the close. A failed close leaves the database open with what it holds;
// once the host has freed space, the next close stores it all.
TEST(FullDisk, AFailedCloseKeepsTheDatabaseOpenForAnotherTry) {
    const Rows kPets{"kit", "rex", "tom"};
    auto session = [](const test::StoragePlace& place, FaultPlan& plan, u64 n) {
        {
            const Opened made = OpenAt(place, true);
            made.db->Close();
        }
        const Opened opened = OpenAt(place, false);
        kor::Run(opened, "CREATE TABLE pet (name VARCHAR(10), INDEX (name))");
        kor::Run(opened,
                 "INSERT INTO pet VALUES ('rex'); INSERT INTO pet VALUES ('tom'); INSERT INTO pet VALUES ('kit')");
        const u64 start = plan.made;
        if (n != 0) plan = {FaultPlan::Kind::kFromThen, start + n, plan.made};
        try {
            opened.db->Close();
        } catch (const xException&) {
            EXPECT_TRUE(opened.db->get_IsOpen());
            plan.failAt = 0;
            opened.db->Close();
        }
        return plan.made - start;
    };
    u64 transfers = 0;
    for (u64 n = 0; n == 0 || n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of the close fails");
        const test::StoragePlace place;
        {
            FaultPlan plan;
            const FaultyDisk disk(&plan);
            const u64 made = session(place, plan, n);
            if (n == 0) transfers = made;
        }
        const Opened again = OpenAt(place, false);
        EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT name FROM pet ORDER BY name"))), kPets);
        EXPECT_EQ(ReadRows(again.sql->SqlSelect(String("SELECT name FROM pet WHERE name = 'tom'"))), Rows{"tom"});
        again.db->Close();
    }
    EXPECT_GT(transfers, 0u);
}

// Shutting down while a database cannot close returns, leaving that database open; once the
// disk has room, the host closes it and shuts down again. (In a child process: the engine
// goes down in it.)
TEST(FullDiskDeathTest, ShutDownWithADatabaseThatCannotCloseReturns) {
    auto run = [] {
        const test::StoragePlace place;
        FaultPlan plan;
        const FaultyDisk disk(&plan);
        const Opened opened = OpenAt(place, true);
        kor::Run(opened, "CREATE TABLE pet (name VARCHAR(10)); INSERT INTO pet VALUES ('rex')");
        plan = {FaultPlan::Kind::kFromThen, plan.made + 1, plan.made};
        KestrolanShutDown();
        const bool keptOpen = opened.db->get_IsOpen();
        plan.failAt = 0;
        opened.db->Close();
        KestrolanShutDown();
        std::filesystem::remove_all(place / "");
        std::_Exit(keptOpen ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

std::vector<Fault> AllFaults() {
    std::vector<Fault> faults;
    for (const FaultPlan::Kind kind : {FaultPlan::Kind::kOnce, FaultPlan::Kind::kFromThen})
        for (const Change& change : kChanges) faults.push_back({kind, change});
    return faults;
}

smart_ptr<EncryptionKey> Key(const std::string& text) {
    return text.empty() ? nullptr : smart_ptr<EncryptionKey>(new EncryptionKey(text.data(), u32(text.size())));
}

constexpr int kKeyedRows = 40;

// The database's rows through both indexes and a TEXT column, or the code of the error.
Rows Contents(const Opened& opened) {
    try {
        Rows rows = ReadRows(opened.sql->SqlSelect(String("SELECT RecID, name, n FROM t WHERE n > 0 ORDER BY n")));
        for (const std::string& row : ReadRows(opened.sql->SqlSelect(String("SELECT b FROM t WHERE name = 'name 7'"))))
            rows.push_back(row);
        return rows;
    } catch (const xException& e) {
        return {"error " + std::to_string(e.get_ErrorCode())};
    }
}

Rows Expected() {
    Rows rows;
    for (int i = 1; i <= kKeyedRows; ++i)
        rows.push_back(std::to_string(i) + "|name " + std::to_string(i) + "|" + std::to_string(i));
    rows.push_back("text of 7");
    return rows;
}

// Keys of the data and of the schema; "" for none.
struct Keys {
    std::string data;
    std::string structure;
};

// A database object at the place that opens with the keys.
Opened WithKeys(const test::StoragePlace& place, const Keys& keys) {
    Opened opened;
    opened.sql = ksql::CreateSqlDatabase(kStorageDisk);
    opened.db = query_interface<I_DatabaseEx>(opened.sql.get());
    opened.db->put_Location(place.Location("w"));
    const smart_ptr<I_Encryptable> encryptable = query_interface<I_Encryptable>(opened.sql.get());
    encryptable->UseDataKey(Key(keys.data).get());
    encryptable->UseStructureKey(Key(keys.structure).get());
    return opened;
}

// The rows of the database opened with `keys`, or the code that the open raised.
Rows OpenedWith(const test::StoragePlace& place, const Keys& keys) {
    const Opened again = WithKeys(place, keys);
    try {
        again.db->Open();
    } catch (const xException& e) {
        return {"open error " + std::to_string(e.get_ErrorCode())};
    }
    Rows rows = Contents(again);
    again.db->Close();
    return rows;
}

struct KeyChange {
    const char* name;
    Keys before;
    Keys after;
};

const KeyChange kKeyChanges[] = {
    {"EncryptData", {"", ""}, {"k1", ""}},          {"ChangeDataKey", {"k1", ""}, {"k2", ""}},
    {"DecryptData", {"k1", ""}, {"", ""}},          {"EncryptStructure", {"", ""}, {"", "s1"}},
    {"ChangeStructureKey", {"", "s1"}, {"", "s2"}}, {"DecryptStructure", {"", "s1"}, {"", ""}},
};

void PrintTo(const KeyChange& change, std::ostream* out) { *out << change.name; }

class OneBadTransferInAKeyChange : public testing::TestWithParam<KeyChange> {};

// The change runs once on a sound disk, to count its transfers, then once with each of them
// failing. A change that fails leaves every value readable in the session, and after a reopen
// with the old keys, which the new ones do not open; one that succeeds opens only with the new.
TEST_P(OneBadTransferInAKeyChange, LeavesTheDatabaseReadableWithTheOldKeys) {
    const KeyChange& change = GetParam();
    u64 transfers = 0;
    for (u64 n = 0; n == 0 || n <= transfers; ++n) {
        SCOPED_TRACE("transfer " + std::to_string(n) + " of the change fails");
        const test::StoragePlace place;
        FaultPlan plan;
        const FaultyDisk disk(&plan);
        bool failed = false;
        {
            const Opened opened = CreateWithSegments(place, 256);
            const smart_ptr<I_Encryptable> keys = query_interface<I_Encryptable>(opened.sql.get());
            opened.sql->SqlExecute(String("CREATE TABLE t (name VARCHAR(20) INDEXED, n LONG INDEXED, b TEXT)"));
            for (int i = 1; i <= kKeyedRows; ++i) {
                const std::string row = std::to_string(i);
                opened.sql->SqlExecute(
                    String(("INSERT INTO t VALUES ('name " + row + "', " + row + ", 'text of " + row + "')").c_str()));
            }
            if (!change.before.data.empty()) keys->Encrypt(Key(change.before.data).get());
            if (!change.before.structure.empty()) keys->EncryptStructure(Key(change.before.structure).get());
            opened.db->Flush();
            failed = FailsAtTransfer(plan, n, transfers, [&] {
                if (change.before.data != change.after.data)
                    keys->ChangeEncryptionKey(Key(change.before.data).get(), Key(change.after.data).get());
                if (change.before.structure != change.after.structure)
                    keys->ChangeStructureKey(Key(change.before.structure).get(), Key(change.after.structure).get());
            });
            if (n == 0) {
                ASSERT_FALSE(failed);
            }
            EXPECT_EQ(Contents(opened), Expected());
            opened.db->Close();
        }
        EXPECT_EQ(OpenedWith(place, failed ? change.before : change.after), Expected());
        EXPECT_NE(OpenedWith(place, failed ? change.after : change.before), Expected());
    }
    EXPECT_GT(transfers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Disk, OneBadTransferInAKeyChange, testing::ValuesIn(kKeyChanges),
                         [](const testing::TestParamInfo<KeyChange>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Disk, FailingTransfer, testing::ValuesIn(AllFaults()),
                         [](const testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.kind == FaultPlan::Kind::kOnce ? "OneBadTransfer"
                                                                                          : "FullDisk") +
                                    "_" + info.param.change.name;
                         });

}  // namespace
}  // namespace kor
