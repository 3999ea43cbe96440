#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kshared/io/file_win.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;
using test::NewDatabase;
using test::StoragePlace;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct DumpPlace {
    StoragePlace place;
    smart_ptr<Database> database = NewDatabase(make_counted<FakeSchema>());
    smart_ptr<I_Table> table =
        database->CreateTable(String("items"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    smart_ptr<I_Location> dump = place.Location("dump.xml");
    std::string path = place / "dump.xml";

    // The four operations with the kind given and everything else fixed.
    std::function<void()> Operation(int which, EDumpKind kind) {
        switch (which) {
            case 0:
                return [=, this] { database->Dump(dump, kind, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8"); };
            case 1:
                return [=, this] { database->LoadDump(dump, place.Location("loaded"), kind, "UTF-8"); };
            case 2:
                return [=, this] {
                    database->DumpTable(table, dump, kind, kDumpStructureAndRecords, true, kLineEndLf, "UTF-8");
                };
            default:
                return [=, this] { database->LoadDumpTable(table, dump, kind, "UTF-8"); };
        }
    }

    // A file still held open by the failed operation would refuse a second writer.
    bool FileIsClosed() const {
        smart_ptr<I_File> file = CreateFileA(dump.get());
        if (CodeOf([&] { file->Open(); })) return false;
        file->Close();
        return true;
    }
};

constexpr const char* kOperations[] = {"Dump", "LoadDump", "DumpTable", "LoadDumpTable"};

TEST(DatabaseDumps, EveryKindButXmlIsRefusedBeforeAnyFileOrSettingChanges) {
    // The script kind belongs to the SQL database; on a plain one it is as unknown as the rest.
    for (int which = 0; which < 4; ++which) {
        for (const u8 kind : {0, 1, 3, 255}) {
            SCOPED_TRACE(std::string(kOperations[which]) + " kind " + std::to_string(kind));
            DumpPlace missing;
            EXPECT_EQ(CodeOf(missing.Operation(which, EDumpKind(kind))), err::kUnknownDumpKind);
            EXPECT_FALSE(std::filesystem::exists(missing.path));
            EXPECT_FALSE(missing.database->get_Location());

            DumpPlace kept;
            Write(kept.path, "<Database/>");
            EXPECT_EQ(CodeOf(kept.Operation(which, EDumpKind(kind))), err::kUnknownDumpKind);
            EXPECT_EQ(Contents(kept.path), "<Database/>");
        }
    }
}

TEST(DatabaseDumps, TheRefusalNamesTheKind) {
    DumpPlace at;
    try {
        at.Operation(2, EDumpKind(3))();
        FAIL() << "a dump of kind 3 was taken";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kUnknownDumpKind);
        EXPECT_NE(std::string(e.what()).find('3'), std::string::npos) << e.what();
    }
}

TEST(DatabaseDumps, AnXmlDumpWritesItsFileAnewAndClosesIt) {
    DumpPlace at;
    at.database = make_counted<Database>(kStorageDisk);  // a dump reads an open database
    at.database->MakeSchema();
    at.database->put_Location(at.place.Location("db"));
    at.database->Create();
    Write(at.path, "an older dump");
    EXPECT_EQ(CodeOf(at.Operation(0, kDumpXml)), 0u);
    const std::string written = Contents(at.path);
    EXPECT_EQ(written.find("an older dump"), std::string::npos);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF", 0), 0u) << "the frame of a UTF-8 dump begins with its mark";
    EXPECT_NE(written.find("<DatabaseDesc"), std::string::npos) << written;
    EXPECT_TRUE(at.FileIsClosed());
    at.database->Close();
}

TEST(DatabaseDumps, AnUnknownDataKindIsRefusedBeforeTheFileIsTouched) {
    for (const int which : {0, 2}) {
        SCOPED_TRACE(kOperations[which]);
        DumpPlace at;
        Write(at.path, "an older dump");
        auto dump = [&] {
            if (which == 0)
                at.database->Dump(at.dump, kDumpXml, EDumpData(4), true, kLineEndLf, "UTF-8");
            else
                at.database->DumpTable(at.table, at.dump, kDumpXml, EDumpData(0), true, kLineEndLf, "UTF-8");
        };
        EXPECT_EQ(CodeOf(dump), err::kUnknownDumpKind);
        EXPECT_EQ(Contents(at.path), "an older dump");
    }
}

TEST(DatabaseDumps, AFailedLoadLeavesItsDumpAsItWasAndClosed) {
    struct Load {
        int operation;  // 1 the database's load, 3 a table's
        const char* cut;
    };
    for (const Load& load : {Load{1, "<Database><DatabaseDesc Name=\"x\"><DatabaseMode>4</Data"},
                             Load{3, "<BaseObject><BaseObjectData Name=\"items\"><Record>"}}) {
        SCOPED_TRACE(kOperations[load.operation]);
        DumpPlace at;
        Write(at.path, load.cut);
        EXPECT_EQ(CodeOf(at.Operation(load.operation, kDumpXml)), 0x87000u);
        EXPECT_EQ(Contents(at.path), load.cut);
        EXPECT_TRUE(at.FileIsClosed());

        DumpPlace missing;
        EXPECT_EQ(CodeOf(missing.Operation(load.operation, kDumpXml)), err::kFileNotFound);
        EXPECT_FALSE(std::filesystem::exists(missing.path));
    }
}

TEST(DatabaseDumps, LoadingADumpGivesALocationOnlyToADatabaseWithoutOne) {
    DumpPlace fresh;
    CodeOf(fresh.Operation(1, kDumpXml));
    ASSERT_TRUE(fresh.database->get_Location());
    EXPECT_EQ(fresh.database->get_Location()->get_LocationText().toUTF8(), fresh.place / "loaded.kdb");

    DumpPlace placed;
    placed.database->put_Location(placed.place.Location("own"));
    CodeOf(placed.Operation(1, kDumpXml));
    EXPECT_EQ(placed.database->get_Location()->get_LocationText().toUTF8(), placed.place / "own.kdb");
}

TEST(DatabaseDumps, ATableDumpWithoutATableTouchesNoFile) {
    DumpPlace at;
    at.table = nullptr;
    EXPECT_EQ(CodeOf(at.Operation(2, kDumpXml)), err::kNullArgument);
    EXPECT_EQ(CodeOf(at.Operation(3, kDumpXml)), err::kNullArgument);
    EXPECT_FALSE(std::filesystem::exists(at.path));
}

}  // namespace
}  // namespace kor
