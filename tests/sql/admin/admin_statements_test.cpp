/*
 * Runs administrative SQL statements (backup, clone, create and drop, diagnose, reindex, show,
 * use, print) against real databases in a test folder and checks the error code, the files left on
 * disk and the rows. The fixture opens a small database on disk for each test, and Code runs SQL
 * on it and gives the error code, 0 meaning success. Copies are checked by opening them under
 * their own path as separate databases, not through the handle that made them. Tests that reopen
 * the fixture's own files close it first, and its destructor closes it only if it is still open.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/text_stream.h"
#include "kshared/sets/bit_set.h"
#include "sql/database/sql_database.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

namespace fs = std::filesystem;
using test::CodeOf;

// An SQL database "shop" on disk with the table t of an indexed integer column n: 1, 2, 3.
class AdminStatements : public testing::Test {
protected:
    AdminStatements() { shop = OpenShop(place / "shop", kDefaultDbMode); }
    ~AdminStatements() override {
        if (shopDb()->get_IsOpen()) shopDb()->Close();
    }

    // Creates a database with the table t at `path`, which carries no ".kdb"; the engine adds the
    // endings. Location and mode are set before Create, and the field exists before the first
    // record is added. The caller owns the open database and has to close it, unless it becomes
    // the fixture's `shop`.
    static smart_ptr<I_SqlDatabase> OpenShop(const std::string& path, DbMode mode) {
        smart_ptr<I_SqlDatabase> sql = CreateSqlDatabase(kStorageDisk);
        const smart_ptr<I_Database> db = query_interface<I_Database>(sql.get());
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path).get()));
        db->put_Mode(mode);
        db->Create();
        const smart_ptr<I_Table> t =
            db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        const smart_ptr<I_Field> n = t->AddField(String("n"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        // Each round sets the value of the record to come and AddRecord then stores it, so the
        // values 1, 2, 3 land in records 1, 2, 3. The backup test relies on this when it expects
        // value 2 in record 2.
        for (i32 value : {1, 2, 3}) {
            n->get_ValueForChange(kKeepOldValue)->put_Long(value);
            t->AddRecord();
        }
        db->Flush();
        return sql;
    }
    smart_ptr<I_Database> shopDb() const { return query_interface<I_Database>(shop.get()); }
    // Several statements separated by semicolons may go in one call; the result is then one code
    // for the whole text.
    u32 Code(const std::string& text) {
        return CodeOf([&] { shop->SqlExecute(String(text.c_str())); });
    }
    // Folders and files after TO stand in single quotes, database names after CREATE or DROP in
    // double quotes. Neither helper escapes anything, so the path must hold no such quote itself.
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
    static std::string Named(const std::string& path) { return "\"" + path + "\""; }
    // A file that can't be opened gives an empty text, so a search for an expected word in a
    // missing report fails the test.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Sorted, because a directory iterator gives its entries in no fixed order.
    static std::vector<fs::path> Entries(const std::string& folder) {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // Bare file names in a set, to be compared with an expected set whatever the order on disk.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    // The records of t in a database at `path`, opened apart from the test's own.
    static u32 RecordsAt(const std::string& path) {
        smart_ptr<I_Database> db = MakeSqlDatabase(kStorageDisk);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path).get()));
        db->Open();
        const smart_ptr<I_Table> t = db->get_Table(String("t"));
        // ~0u stands for "no table t", which keeps it apart from 0, an empty table. A
        // structure-only clone has to give 0, a newly created database ~0u.
        const u32 count = t ? t->get_RecordCount() : ~0u;
        db->Close();
        return count;
    }
    // The records that the index of t.n finds holding `value` there.
    static std::vector<RecID> IndexedAt(const std::string& path, i32 value) {
        smart_ptr<I_Database> db = MakeSqlDatabase(kStorageDisk);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path).get()));
        db->Open();
        const smart_ptr<I_Field> n = db->get_Table(String("t"))->get_Field(String("n"));
        // The key is cloned from the field's value and so has the type the index holds.
        const smart_ptr<I_Value> key = n->get_Value()->Clone(false);
        key->put_Long(value);
        std::vector<RecID> found;
        // FindValue may give null; the result is then an empty list.
        if (const smart_ptr<BitSet> set = n->FindValue(key, nullptr, false))
            set->ForEach_1_Bit([&](RecID rec) { found.push_back(rec); });
        db->Close();
        return found;
    }

    // Declared before `shop`, so it is destroyed after it: the database is released while its
    // folder object still exists.
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> shop;
};

TEST_F(AdminStatements, BackupCopiesAllButTheIndexFileIntoADatedFolder) {
    EXPECT_EQ(Code("BACKUP DATABASE"), 0u);
    EXPECT_EQ(Code("BACKUP"), 0u);  // a second one in the same second waits for the next
    const std::vector<fs::path> stamps = Entries(place / "Backup");
    ASSERT_EQ(stamps.size(), 2u);
    for (const fs::path& stamp : stamps) {
        // A dated folder name has eight characters, an underscore and six more, 15 in all.
        EXPECT_EQ(stamp.filename().string().size(), 15u);
        EXPECT_EQ(stamp.filename().string()[8], '_');
        // Exact sets: an index file in the copy would fail the test just as a missing data file
        // would.
        EXPECT_EQ(Names(stamp), (std::set<std::string>{"shop.kdb", "shop.dat", "shop.blb"}));
    }
    shopDb()->Close();
    EXPECT_EQ(RecordsAt((stamps[0] / "shop").string()), 3u);
    // The copy builds the index it lacks anew.
    EXPECT_EQ(IndexedAt((stamps[0] / "shop").string(), 2), std::vector<RecID>{2});
}

// A disk that takes no more bytes, as a limit on the size of the files a child process writes:
// the backup fails, says so, and leaves no folder behind, neither its dated folder nor the
// "Backup" folder it made for it.
TEST_F(AdminStatements, AFailedBackupReportsItAndLeavesNothingBehind) {
    fs::create_directories(place / "to");
    shopDb()->Flush();
    // Once with a folder that is already there and once with the default "Backup", which the
    // statement has to make itself.
    for (const std::string& statement : {"BACKUP TO " + Quoted(place / "to"), std::string("BACKUP")}) {
        SCOPED_TRACE(statement);
        // The limit and the ignored signal belong to the child process and end with it, so the
        // backup at the end of the test runs without them.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
            // Soft and hard limit are both 512 bytes, so a file of the copy can't grow beyond that
            // size.
            const rlimit limit{512, 512};
            setrlimit(RLIMIT_FSIZE, &limit);
            // _exit leaves at once, without the fixture's destructor or the rest of the test run
            // in the child. The status carries the outcome: 0 if the statement claimed success, 1
            // if it gave an error.
            _exit(Code(statement) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal fails here and is not mistaken for a reported error.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the backup reported success";
    }
    // The folder "to" was made by the test and has to stay, but empty; "Backup" was made by the
    // statement and has to be gone.
    EXPECT_TRUE(fs::is_empty(place / "to"));
    EXPECT_FALSE(fs::exists(place / "Backup"));
    // With room again, the same statement makes a whole backup.
    EXPECT_EQ(Code("BACKUP TO " + Quoted(place / "to")), 0u);
    // One entry: the new backup, with no remains of the failed one beside it.
    EXPECT_EQ(Entries(place / "to").size(), 1u);
}

TEST_F(AdminStatements, BackupOfOneFileDatabaseCopiesIt) {
    // The first shop is closed by hand, since the fixture's destructor will see just the database
    // that takes its place.
    shopDb()->Close();
    shop = OpenShop(place / "single", DbMode::kAllInOne);
    fs::create_directories(place / "to");
    EXPECT_EQ(Code("BACKUP TO " + Quoted(place / "to") + " WITH DIAGNOSE"), 0u);
    const std::vector<fs::path> stamps = Entries(place / "to");
    ASSERT_EQ(stamps.size(), 1u);
    // In this mode the one .kdb file is the whole database, so there is no separate index file to
    // leave out; the equal sizes below show that it was copied in full.
    EXPECT_EQ(Names(stamps[0]), std::set<std::string>{"single.kdb"});
    EXPECT_EQ(fs::file_size(stamps[0] / "single.kdb"), fs::file_size(place / "single.kdb"));
}

TEST_F(AdminStatements, BackupRefusesAMissingFolderAndARamDatabase) {
    // The target folder has to exist already; the refused statement does not make it.
    EXPECT_EQ(Code("BACKUP TO " + Quoted(place / "missing")), err::kBackupFolderNotFound);
    EXPECT_FALSE(fs::exists(place / "missing"));
    smart_ptr<I_SqlDatabase> ram = CreateSqlDatabase(kStorageRAM);
    query_interface<I_Database>(ram.get())->put_Location(place.Location("ram"));
    query_interface<I_Database>(ram.get())->Create();
    EXPECT_EQ(CodeOf([&] { ram->SqlExecute(String("BACKUP")); }), err::kBackupOfRamDatabase);
    // The fixture's destructor closes `shop` alone, so a test closes the further databases it
    // opens.
    query_interface<I_Database>(ram.get())->Close();
}

TEST_F(AdminStatements, CloneCopiesStructureAndRecordsUnlessAskedNot) {
    EXPECT_EQ(Code("CLONE DATABASE STRUCTURE TO " + Quoted(place / "empty")), 0u);
    EXPECT_EQ(Code("CLONE DATABASE TO " + Quoted(place / "full")), 0u);
    // The target exists from the line before, so this clone is refused. The 3 records found in
    // "full" below show that it added nothing to them.
    EXPECT_EQ(Code("CLONE DATABASE DATA TO " + Quoted(place / "full")), kor::err::kDatabaseExists);
    EXPECT_TRUE(shopDb()->get_IsOpen());
    // 0 and not ~0u: the table t was cloned, without its records.
    EXPECT_EQ(RecordsAt(place / "empty"), 0u);
    EXPECT_EQ(RecordsAt(place / "full"), 3u);
}

// A temporary table lives until its database closes and is never stored; a clone of the
// database holds neither it nor its rows, and the tables made after it keep theirs. The tables
// of a database in memory are no temporary tables, and its clone stores them.
TEST_F(AdminStatements, CloneStoresNoTemporaryTable) {
    smart_ptr<I_SqlDatabase> ram = CreateSqlDatabase(kStorageRAM);
    query_interface<I_Database>(ram.get())->put_Location(place.Location("ram"));
    query_interface<I_Database>(ram.get())->Create();
    // The same steps for a database on disk and one in memory; the pairs share ownership of the
    // databases, they do not copy them.
    for (const auto& [name, sql] : {std::pair{"disk", shop}, std::pair{"ram", ram}}) {
        SCOPED_TRACE(name);
        const std::string copy = place / (std::string(name) + "_copy");
        // One call runs five statements. "later" is made after the temporary table, so the clone
        // has to skip a table in the middle and still give "later" its own row. The assertion
        // stops the test if any of this fails, since the copy is opened next.
        ASSERT_EQ(CodeOf([&] {
                      sql->SqlExecute(String(("CREATE GLOBAL TEMPORARY TABLE scratch (a INT) ON COMMIT PRESERVE ROWS;"
                                              "INSERT INTO scratch VALUES (5); CREATE TABLE later (b INT);"
                                              "INSERT INTO later VALUES (6); CLONE DATABASE TO " +
                                              Quoted(copy))
                                                 .c_str()));
                  }),
                  0u);
        // The clone takes nothing from its source: the temporary table still has its row there.
        EXPECT_EQ(query_interface<I_Database>(sql.get())->get_Table(String("scratch"))->get_RecordCount(), 1u);
        smart_ptr<I_Database> db = MakeSqlDatabase(kStorageDisk);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(copy).get()));
        db->Open();
        EXPECT_EQ(db->get_Table(String("scratch")), nullptr);
        ASSERT_NE(db->get_Table(String("later")), nullptr);
        EXPECT_EQ(db->get_Table(String("later"))->get_RecordCount(), 1u);
        db->Close();
    }
    query_interface<I_Database>(ram.get())->Close();
}

// A clone is made without keys: of encrypted values, of a table's, a field's or the database's
// own, it would hold them plain, and of an encrypted structure it would show the names. Such
// clones are refused before a file of the copy is made; a copy of the structure alone takes
// no values.
TEST_F(AdminStatements, CloneRefusesToWriteWhatTheDatabaseKeepsEnciphered) {
    const smart_ptr<EncryptionKey> key(new EncryptionKey("clone key", 9));
    const smart_ptr<I_Table> t = shopDb()->get_Table(String("t"));
    // Three scopes, from narrow to wide: the field, the table, the database. Entry i of `decrypt`
    // undoes entry i of `encrypt`, so the two lists must keep the same order.
    const std::function<void()> encrypt[] = {
        [&] { query_interface<I_Encryptable>(t->get_Field(String("n")))->Encrypt(key.get()); },
        [&] { query_interface<I_Encryptable>(t)->Encrypt(key.get()); },
        [&] { query_interface<I_Encryptable>(shopDb())->Encrypt(key.get()); },
    };
    const std::function<void()> decrypt[] = {
        [&] { query_interface<I_Encryptable>(t->get_Field(String("n")))->Decrypt(key.get()); },
        [&] { query_interface<I_Encryptable>(t)->Decrypt(key.get()); },
        [&] { query_interface<I_Encryptable>(shopDb())->Decrypt(key.get()); },
    };
    for (size_t i = 0; i < std::size(encrypt); ++i) {
        encrypt[i]();
        EXPECT_EQ(Code("CLONE DATABASE TO " + Quoted(place / "copy")), kor::err::kFeatureNotSupported) << i;
        EXPECT_FALSE(fs::exists(place / "copy")) << i;
        // Undone before the next round, so that each refusal comes from one scope alone.
        decrypt[i]();
    }
    query_interface<I_Encryptable>(shopDb())->EncryptStructure(key.get());
    // With the structure itself encrypted, even the clone that takes no records is refused.
    EXPECT_EQ(Code("CLONE DATABASE STRUCTURE TO " + Quoted(place / "copy")), kor::err::kFeatureNotSupported);
    EXPECT_FALSE(fs::exists(place / "copy"));
    // The structure is plain again before the table is encrypted, which leaves encrypted values as
    // the one difference for the last clone.
    query_interface<I_Encryptable>(shopDb())->DecryptStructure(key.get());

    query_interface<I_Encryptable>(t)->Encrypt(key.get());
    // The target is the one the refused clones named. A clone onto an existing database gives
    // kDatabaseExists, so success here also tells that none of them left a database there.
    EXPECT_EQ(Code("CLONE DATABASE STRUCTURE TO " + Quoted(place / "copy")), 0u);
    EXPECT_EQ(RecordsAt(place / "copy"), 0u);
}

// Each field of each table as "table.field:flags" with the flags as letters (Nullable, Indexed,
// Unique, Words, Method, Auto-increment), and each table's constraints by kind and name.
std::string SchemaOf(const I_Database& db) {
    std::string schema;
    // Tables, fields and constraints are counted from 1, so these loops run up to and with the
    // count.
    for (u32 i = 1; i <= db.get_TableCount(); ++i) {
        const smart_ptr<I_Table> table = db.get_TableAt(i);
        for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
            const smart_ptr<I_Field> field = table->get_Field(f);
            schema += table->get_Name().toUTF8() + "." + field->get_Name().toUTF8() + ":";
            schema += field->get_Nullable() ? "N" : "";
            schema += field->get_Indexed() ? "I" : "";
            schema += field->get_Unique() ? "U" : "";
            // Null for a field that is no string; the flag for words is then left out.
            const smart_ptr<I_FldString> text = query_interface<I_FldString>(field.get());
            schema += text && text->get_IndexByWords() ? "W" : "";
            schema += field->get_IsMethod() ? "M" : "";
            schema += field->get_AutoInc() ? "A" : "";
            schema += " ";
        }
        const smart_ptr<I_Constrainable> list = query_interface<I_Constrainable>(table.get());
        // `list` is null if the table offers no constraints, and the loop does not run.
        for (u16 c = 1; list && c <= list->get_ConstraintCount(); ++c) {
            const smart_ptr<I_Constraint> constraint = list->get_Constraint(c);
            schema += std::to_string(constraint->get_Kind()) + ":" + constraint->get_Name().toUTF8() + " ";
        }
        schema += "\n";
    }
    return schema;
}

// A key over an auto-increment column keeps its unique index when the database is opened
// again, and so does a clone of it; so do the other flags and constraints.
TEST_F(AdminStatements, FlagsAndConstraintsComeBackInAReopenedDatabaseAndInAClone) {
    // Between them the columns of k cover the flags that SchemaOf writes. r adds a foreign key,
    // and q gets its unique constraint afterwards, over an auto-increment column that had none.
    // The rows make the clone copy values along with the schema.
    ASSERT_EQ(Code("CREATE TABLE k (id INT UNSIGNED PRIMARY KEY AUTOINCREMENT, a INT INDEXED, w VARCHAR(20) WORDS, "
                   "u INT UNIQUE, c VARCHAR(30) METHOD('w || ''x'''), m INT NOT NULL DEFAULT 7);"
                   "CREATE TABLE r (rid INT PRIMARY KEY, kid INT UNSIGNED REFERENCES k (id) ON DELETE CASCADE);"
                   "CREATE TABLE q (id INT UNSIGNED AUTOINCREMENT, s INT NOT NULL);"
                   "ALTER TABLE q ADD CONSTRAINT uq UNIQUE (id);"
                   "INSERT INTO k (a, w, u) VALUES (1, 'one two', 5); INSERT INTO r VALUES (1, 1)"),
              0u);
    const std::string made = SchemaOf(*shopDb());
    // Read letter by letter: id is indexed and unique through its key, and as an auto-increment
    // column it counts as a method too. There is no N, since a primary key takes no nulls, and no
    // W, since it is no text.
    EXPECT_NE(made.find("k.id:IUMA "), std::string::npos) << made;
    ASSERT_EQ(Code("CLONE DATABASE TO " + Quoted(place / "clone")), 0u);
    shopDb()->Close();
    // Both are measured against the text taken before the close, so a flag lost on reopening shows
    // as well as one lost in cloning.
    for (const char* name : {"shop", "clone"}) {
        SCOPED_TRACE(name);
        smart_ptr<I_Database> db = MakeSqlDatabase(kStorageDisk);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(place / name).get()));
        db->Open();
        EXPECT_EQ(SchemaOf(*db), made);
        db->Close();
    }
}

TEST_F(AdminStatements, CreateAndDropDatabaseMakeAndDeleteItsFiles) {
    const std::string other = place / "other";
    EXPECT_EQ(Code("CREATE DATABASE " + Named(other)), 0u);
    EXPECT_TRUE(fs::exists(other + ".kdb"));
    // The time of the last write shows whether IF NOT EXISTS left the existing file alone or made
    // it anew.
    const auto written = fs::last_write_time(other + ".kdb");
    EXPECT_EQ(Code("CREATE DATABASE IF NOT EXISTS " + Named(other)), 0u);
    EXPECT_EQ(fs::last_write_time(other + ".kdb"), written);
    EXPECT_EQ(Code("CREATE DATABASE " + Named(other)), kor::err::kDatabaseExists);
    EXPECT_EQ(RecordsAt(other), ~0u);  // opens, and has no table t

    EXPECT_EQ(Code("DROP DATABASE " + Named(other)), 0u);
    EXPECT_FALSE(fs::exists(other + ".kdb"));
    // Without IF EXISTS a database that isn't there is an error; with it, the same statement
    // succeeds.
    EXPECT_EQ(Code("DROP DATABASE " + Named(other)), kor::err::kDatabaseNotOpen);
    EXPECT_EQ(Code("DROP DATABASE IF EXISTS " + Named(other)), 0u);
}

TEST_F(AdminStatements, DropDatabaseRefusesOneThisProcessHasOpen) {
    // The name with and without its ending means the same database, and both have to be recognised
    // as open.
    for (const std::string& name : {place / "shop", place / "shop.kdb"}) {
        EXPECT_EQ(Code("DROP DATABASE " + Named(name)), kor::err::kStorageStillOpen) << name;
    }
    EXPECT_TRUE(fs::exists(place / "shop.kdb"));
    EXPECT_TRUE(shopDb()->get_IsOpen());
}

// Files that merely bear a database's names are not a database: DROP DATABASE deletes none of
// them, whether the first is short or long enough to hold a header.
TEST_F(AdminStatements, DropDatabaseLeavesFilesThatAreNoDatabase) {
    const std::string stem = place / "notes";
    for (const size_t size : {9u, 8192u}) {
        SCOPED_TRACE(size);
        for (const char* ext : {".kdb", ".dat"}) std::ofstream(stem + ext) << std::string(size, 'n');
        EXPECT_EQ(Code("DROP DATABASE " + Named(stem)), kor::err::kNotADatabaseFile);
        // IF EXISTS excuses a missing database, not files that are something else.
        EXPECT_EQ(Code("DROP DATABASE IF EXISTS " + Named(stem)), kor::err::kNotADatabaseFile);
        for (const char* ext : {".kdb", ".dat"}) EXPECT_EQ(fs::file_size(stem + ext), size) << ext;
    }
}

TEST_F(AdminStatements, EachDiagnoseLevelAddsItsSections) {
    // The three flags say which sections the report has to hold. They are checked in both
    // directions, so a section that shows up at too low a level fails too. No level at all gives
    // the database section alone.
    struct Case {
        const char* level;
        bool tables, fields, storage;
    } cases[] = {
        {"", false, false, false},
        {"VERBOSE LOW", true, false, false},
        {"NORMAL", true, true, false},
        {"VERBOSE HIGH", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(Code(std::string("DIAGNOSE DATABASE ") + c.level), 0u);
        // With no folder named, the report goes beside the database files.
        const std::string report = Read(place / "Diagnose_report.txt");
        EXPECT_NE(report.find("Database:"), std::string::npos);
        EXPECT_EQ(report.find("Table: t") != std::string::npos, c.tables);
        EXPECT_EQ(report.find("Field: n") != std::string::npos, c.fields);
        EXPECT_EQ(report.find("DBStorage:") != std::string::npos, c.storage);
        EXPECT_EQ(report.find("Problems found!"), std::string::npos);
    }
}

TEST_F(AdminStatements, DiagnoseOfTablesAndFieldsWritesWhereAsked) {
    fs::create_directories(place / "reports");
    EXPECT_EQ(Code("DIAGNOSE TABLE t LOW " + Quoted(place / "reports")), 0u);
    EXPECT_NE(Read(place / "reports/Diagnose_report.txt").find("Table: t"), std::string::npos);
    EXPECT_EQ(Code("DIAGNOSE FIELD t.n NORMAL"), 0u);
    EXPECT_NE(Read(place / "Diagnose_report.txt").find("Field: n"), std::string::npos);

    // The earlier report is removed first; otherwise it would still be found below and hide
    // whether the refused statement wrote one.
    fs::remove(place / "reports/Diagnose_report.txt");
    // t exists and comes first in the list, yet nothing is written for it, because the second name
    // is unknown.
    EXPECT_EQ(Code("DIAGNOSE TABLE t, nope " + Quoted(place / "reports")), err::kTableNotFound);
    EXPECT_FALSE(fs::exists(place / "reports/Diagnose_report.txt"));  // refused before any report
}

// A link planted where the report goes would have the report overwrite the file it names.
TEST_F(AdminStatements, DiagnoseWritesNoReportThroughASymbolicLink) {
    std::ofstream(place / "victim.txt") << "keep";
    fs::create_symlink(place / "victim.txt", place / "Diagnose_report.txt");
    EXPECT_EQ(Code("DIAGNOSE DATABASE"), 0x59506u);
    // The same folder given by name, so the link is refused on this path as well as on the default
    // one.
    EXPECT_EQ(Code("DIAGNOSE TABLE t LOW " + Quoted(place / "")), 0x59506u);
    EXPECT_EQ(Read(place / "victim.txt"), "keep");

    // A plain report of an earlier run is written anew.
    fs::remove(place / "Diagnose_report.txt");
    // Old text of 5000 bytes, so that a shorter report written over it without cutting the file
    // would leave a tail of it behind.
    std::ofstream(place / "Diagnose_report.txt") << std::string(5000, 'o');
    EXPECT_EQ(Code("DIAGNOSE DATABASE"), 0u);
    const std::string report = Read(place / "Diagnose_report.txt");
    EXPECT_NE(report.find("Database:"), std::string::npos);
    // Eleven times "o" in a row: single ones occur in ordinary words of the report, such a run
    // comes just from the old text.
    EXPECT_EQ(report.find('o' + std::string(10, 'o')), std::string::npos);
}

TEST_F(AdminStatements, ReindexChecksEveryNameBeforeItRuns) {
    EXPECT_EQ(Code("REINDEX DATABASE; REINDEX TABLE t; REINDEX FIELD t.n"), 0u);
    // The known table before the unknown one does not save the statement.
    EXPECT_EQ(Code("REINDEX TABLE t, nope"), err::kTableNotFound);
    EXPECT_NE(Code("REINDEX FIELD t.nope"), 0u);
    EXPECT_NE(Code("REINDEX FIELD nope.n"), 0u);
    // REPAIR would mend nothing: it is refused rather than reported done.
    for (const char* repair : {"REPAIR DATABASE", "REPAIR TABLE t", "REPAIR FIELD t.n"})
        EXPECT_EQ(Code(repair), err::kFeatureNotSupported) << repair;
}

TEST_F(AdminStatements, CompactAndDefragmentKeepTheRecords) {
    EXPECT_EQ(Code("COMPACT; DEFRAGMENT"), 0u);
    // Closed first, because RecordsAt opens the same files again as a database of its own.
    shopDb()->Close();
    EXPECT_EQ(RecordsAt(place / "shop"), 3u);
}

// A table "sysuser" of the given columns with the rows (ann, 1) and (bob, 0).
void AddUsers(I_Database& db, bool withIsAdmin) {
    const smart_ptr<I_Table> users =
        db.CreateTable(String("sysuser"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    const smart_ptr<I_Field> name = users->AddField(String("name"), kTypeString, kFieldNullable, nullptr);
    // Without the second column `admin` stays null and the loop writes names alone;
    // ShowUsersNeedsBothColumns uses such a table.
    const smart_ptr<I_Field> admin =
        withIsAdmin ? users->AddField(String("is_admin"), kTypeLong, kFieldNullable, nullptr) : nullptr;
    for (const auto& [who, isAdmin] : {std::pair{"ann", 1}, std::pair{"bob", 0}}) {
        name->get_ValueForChange(kKeepOldValue)->put_String(String(who));
        if (admin) admin->get_ValueForChange(kKeepOldValue)->put_Long(isAdmin);
        users->AddRecord();
    }
}

TEST_F(AdminStatements, ShowUsersListsTheUserTable) {
    // No user table yet: the statement fails instead of giving an empty list.
    EXPECT_EQ(Code("SHOW USERS"), err::kTableNotFound);
    AddUsers(*shopDb(), true);
    smart_ptr<I_Cursor> cursor = shop->SqlSelect(String("SHOW USERS"));
    ASSERT_NE(cursor, nullptr);
    // The cursor has its own column titles, "Name" and "IsAdmin", not the names "name" and
    // "is_admin" of the table's fields.
    EXPECT_EQ(cursor->get_Field(1)->get_Name(), String("Name"));
    EXPECT_EQ(cursor->get_Field(2)->get_Name(), String("IsAdmin"));
    std::vector<std::string> rows;
    // Next moves to the first row as well, so it is called before anything is read; fields are
    // counted from 1.
    while (cursor->Next())
        rows.push_back(cursor->get_Field(1)->get_Value()->get_String().toUTF8() + "|" +
                       std::to_string(cursor->get_Field(2)->get_Value()->get_Long()));
    EXPECT_EQ(rows, (std::vector<std::string>{"ann|1", "bob|0"}));
}

TEST(ShowTables, ListsTheTablesOfARamDatabaseButNotItsTemporaryOnes) {
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> ram = CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> db = query_interface<I_Database>(ram.get());
    db->put_Location(place.Location("ram"));
    db->Create();
    ram->SqlExecute(
        String("CREATE TABLE a (n LONG); CREATE TEMPORARY TABLE tmp (n LONG); "
               "CREATE TABLE b (n LONG, m LONG); CREATE VIEW va AS SELECT n FROM a"));
    std::vector<std::string> rows;
    {
        // The inner block releases the cursor before the database is closed.
        const smart_ptr<I_Cursor> cursor = ram->SqlSelect(String("SHOW TABLES"));
        ASSERT_NE(cursor, nullptr);
        while (cursor->Next())
            rows.push_back(cursor->get_Field(1)->get_Value()->get_String().toUTF8() + "|" +
                           cursor->get_Field(2)->get_Value()->get_String().toUTF8() + "|" +
                           std::to_string(cursor->get_Field(6)->get_Value()->get_Long()));
    }
    // The last number, from the cursor's sixth field, is how many columns each has: 1 for a, 2 for
    // b, 1 for the view. The temporary table tmp is absent.
    EXPECT_EQ(rows, (std::vector<std::string>{"TABLE|a|1", "TABLE|b|2", "VIEW|va|1"}));
    db->Close();
}

TEST_F(AdminStatements, ShowUsersNeedsBothColumns) {
    AddUsers(*shopDb(), false);
    // The table is there but lacks is_admin, so the error names the field and not the table.
    EXPECT_EQ(Code("SHOW USERS"), err::kFieldNotFound);
}

TEST_F(AdminStatements, UseSwitchesTheDatabaseOfTheLaterStatements) {
    // The file is called "Sales.db" while the statement says "sales": USE finds an open database
    // without regard to case or ending.
    smart_ptr<I_SqlDatabase> sales = OpenShop(place / "Sales.db", kDefaultDbMode);
    AddUsers(*query_interface<I_Database>(sales.get()), true);
    // SHOW USERS fails on shop, which has no user table: it runs on sales.
    const smart_ptr<QueryResult> result = shop->SqlQuery(String("COMMIT; USE sales; SHOW USERS"));
    ASSERT_NE(result, nullptr);
    // The flag lets the caller learn that the text changed the database under it.
    EXPECT_NE(result->get_Flags() & kQuerySwitchedDatabase, 0);
    ASSERT_NE(result->get_Cursor(), nullptr);
    EXPECT_EQ(result->get_Cursor()->get_RecordCount(), 2u);
    // The switch outlasts the call: the connection's current database is now sales as well.
    EXPECT_EQ(GetLocalConnection()->get_CurrentDatabase().get(), sales.get());

    // This database has a location but was neither created nor opened, and USE answers as it does
    // for a name it doesn't know at all.
    smart_ptr<I_Database> plain = CreateDatabase(kStorageDisk);
    plain->put_Location(smart_ptr<I_Location>(CreateDiskLocation(place / "plain").get()));
    EXPECT_EQ(Code("USE plain"), kor::err::kDatabaseNotOpen);
    EXPECT_EQ(Code("USE DATABASE nowhere"), kor::err::kDatabaseNotOpen);
    query_interface<I_Database>(sales.get())->Close();
}

// The text of the warnings log so far.
std::string WarningsText() {
    const smart_ptr<I_TextStream> log = query_interface<I_TextStream>(GetWarningsLog());
    if (!log) return {};
    // Flushed first, since the file is read back through a stream of its own that can't see lines
    // still held in memory.
    log->Flush();
    std::ifstream in(log->get_File()->get_Path().toUTF8());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AdminStatements, PrintWritesToTheWarningsLogOnlyWhileWarningsAreOn) {
    // The log is made in the current folder on its first line: there it goes with the test's files.
    const fs::path folder = fs::current_path();
    fs::current_path(place / "");
    // The mode and the current folder belong to the whole process, so both are saved and put back.
    // The checks in between are EXPECT ones, which go on after a failure and so still reach the
    // lines that restore them.
    const EWarningMode before = gWarningsMode;
    gWarningsMode = kWarningsOn;
    EXPECT_EQ(Code("PRINT 'first mark'; PRINT 40 + 2"), 0u);
    const std::string on = WarningsText();
    const size_t first = on.find("Print : first mark\n");
    EXPECT_NE(first, std::string::npos);
    // Searched from the first mark onwards, which also proves the order of the two lines.
    EXPECT_NE(on.find("Print : 42\n", first), std::string::npos);

    EXPECT_NE(Code("PRINT nowhere"), 0u);  // the name resolves to nothing
    gWarningsMode = kWarningsOff;
    // With warnings off, PRINT still succeeds; it just writes nothing.
    EXPECT_EQ(Code("PRINT 'second mark'"), 0u);
    gWarningsMode = before;
    fs::current_path(folder);
    EXPECT_EQ(WarningsText().find("second mark"), std::string::npos);
}

}  // namespace
}  // namespace kor::ksql
