/*
 * Writes small files byte by byte and asks the queries for version, schema, mode and encryption
 * about them. DatabaseFile builds a full header in either byte order, and FileWith stores any
 * bytes and gives their location. The tests cover files of the current format, older ones that
 * give just their version, and files that are no database. FailureOf catches the error that a
 * query throws, so that its code and texts can be compared.
 */
#include "frame/queries/closed_file_queries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/io/disk_location.h"

namespace kor {
namespace {

using Bytes = std::vector<u8>;

// A folder of its own for each test, removed with its files.
class ClosedFile : public testing::Test {
protected:
    ClosedFile() {
        std::random_device random;
        // create_directory returns false when the folder already exists, so another number is
        // tried until the folder is new.
        do mFolder = std::filesystem::temp_directory_path() / ("kor-closed-" + std::to_string(random()));
        while (!std::filesystem::create_directory(mFolder));
    }
    ~ClosedFile() override {
        // With an error code the removal reports a failure instead of throwing, and an exception
        // must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // The location of a new file "db.kdb" holding `bytes`.
    smart_ptr<I_Location> FileWith(const Bytes& bytes) {
        mPath = (mFolder / "db.kdb").string();
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its location is made.
        std::ofstream(mPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return CreateDiskLocation(mPath);
    }

    // The description volume of a database: the volume header (the byte-order marker, then
    // the open flag and a 32768-byte segment size), the database header at 1024, the rest of
    // the 4096-byte header area zero. `numbers` are the header's six numbers in file order.
    smart_ptr<I_Location> DatabaseFile(bool bigEndian, std::vector<u8> numbers, const std::string& example = "") {
        Bytes file(4096, 0);
        // The last four bytes are the segment size: 00 00 80 00 in big-endian and 00 80 00 00 in
        // little-endian order are both 32768.
        const Bytes lead = bigEndian ? Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0} : Bytes{0, 0, 0, 0, 0, 0x80, 0, 0};
        std::copy(lead.begin(), lead.end(), file.begin());
        const Bytes magic = {'K', 'E', 'S', 'T'};
        std::copy(magic.begin(), magic.end(), file.begin() + 1024);
        // Six numbers of two bytes each fill 1028 to 1039, so the example follows at 1040. The
        // caller must give them in the byte order that bigEndian selects.
        std::copy(numbers.begin(), numbers.end(), file.begin() + 1028);
        std::copy(example.begin(), example.end(), file.begin() + 1040);
        return FileWith(file);
    }

    // The failure of class `E` that `query` throws; fails the test when it throws none, and
    // lets a failure of another class escape.
    template <class E>
    static E FailureOf(const std::function<void()>& query) {
        try {
            query();
        } catch (const E& e) {
            return e;
        }
        ADD_FAILURE() << "no failure";
        // ADD_FAILURE does not leave the function, so a value is still needed; E must therefore be
        // constructible from a number.
        return E(0);
    }

    static std::string Text(const xException& e, int index) {
        return e.get_Text(index) ? String(e.get_Text(index)).toUTF8() : std::string("(none)");
    }

    std::filesystem::path mFolder;
    std::string mPath;
};

TEST_F(ClosedFile, ADatabaseOfThisEngineAnswersFromItsHeaderInEitherByteOrder) {
    // Format 608, schema 1, mode 4, not encrypted: a new database.
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        auto location = bigEndian ? DatabaseFile(true, {0, 0x20, 0x02, 0x60, 0, 0x01, 0, 0x04, 0, 0, 0, 0})
                                  : DatabaseFile(false, {0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0, 0, 0, 0});
        // The second number is the version: 02 60 in big-endian and 60 02 in little-endian order
        // are both 0x260, which is 608.
        EXPECT_EQ(GetDatabaseVersion(location), 608u);
        EXPECT_EQ(GetSchemaVersion(location), 1);
        EXPECT_EQ(GetDatabaseMode(location), DbMode::kEachApart);
        EXPECT_FALSE(GetIsStructureEncrypted(location));
    }
    // Schema 7, mode 2, encrypted with an example of 8 bytes, big-endian.
    auto location = DatabaseFile(true, {0, 0x20, 0x02, 0x60, 0, 0x07, 0, 0x02, 0, 0x01, 0, 0x08}, "12345678");
    EXPECT_EQ(GetSchemaVersion(location), 7);
    EXPECT_EQ(GetDatabaseMode(location), DbMode::kDescriptionApart);
    EXPECT_TRUE(GetIsStructureEncrypted(location));
}

TEST_F(ClosedFile, AFileOfThePreviousGenerationGivesItsVersionAndNothingElse) {
    struct Case {
        const char* what;
        Bytes lead;
        u32 version;
        const char* versionText;
    };
    // The version is in bytes 4 to 7, in the order told by the bytes before them. In the last case
    // 24 01 gives 0x124, which is 292, and the 33 44 above it does not count.
    const Case cases[] = {
        {"0x190 little-endian", {0, 2, 0, 0, 0x90, 0x01, 0, 0}, 400, "400"},
        {"0x190 big-endian", {0, 1, 0, 0, 0, 0, 0x01, 0x90}, 400, "400"},
        {"0x190 big-endian, marker 0", {0, 0, 0, 0, 0, 0, 0x01, 0x90}, 400, "400"},
        {"1 little-endian", {0, 2, 0, 0, 0x01, 0, 0, 0}, 1, "1"},
        {"0x124, high bits ignored", {0, 2, 0, 0, 0x24, 0x01, 0x33, 0x44}, 0x124, "292"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.lead;
        // The database header would begin at 1024, far behind the end, so the version can come
        // from the first bytes alone.
        file.resize(64, 0);  // no room for a database header
        auto location = FileWith(file);
        EXPECT_EQ(GetDatabaseVersion(location), c.version);
        const std::function<void()> headerQueries[] = {
            [&] { GetSchemaVersion(location); },
            [&] { GetDatabaseMode(location); },
            [&] { GetIsStructureEncrypted(location); },
        };
        for (const auto& query : headerQueries) {
            const xDBError e = FailureOf<xDBError>(query);
            EXPECT_EQ(e.get_ErrorCode(), err::kUnsupportedFileVersion);
            EXPECT_EQ(Text(e, 1), c.versionText);
            // The second text is the version that this engine writes, the first the one found in
            // the file, both in decimal.
            EXPECT_EQ(Text(e, 2), "608");
        }
    }
}

TEST_F(ClosedFile, AHeaderOfAnUnlistedOldVersionIsReadButRefusedForItsFields) {
    // The bytes 50 01 are 0x150, or 336. The header has the full layout of a current one, so it is
    // the version alone that makes the query for the mode fail.
    auto location = DatabaseFile(false, {0x20, 0, 0x50, 0x01, 0x01, 0, 0x04, 0, 0, 0, 0, 0});
    EXPECT_EQ(GetDatabaseVersion(location), 0x150u);
    const xDBError e = FailureOf<xDBError>([&] { GetDatabaseMode(location); });
    EXPECT_EQ(e.get_ErrorCode(), err::kUnsupportedFileVersion);
    EXPECT_EQ(Text(e, 1), "336");
    EXPECT_EQ(Text(e, 2), "608");
}

TEST_F(ClosedFile, AFileThatIsNoDatabaseFailsEveryQueryWithItsPath) {
    // A fixed seed gives the same junk in each run.
    std::mt19937 random(7);
    Bytes junk(5000);
    for (u8& b : junk) b = u8(random());
    // The four letters at 1024 are right, but the file ends 79 bytes after that offset, so the
    // mark alone does not make it a database.
    Bytes headerCutShort(1024 + 79, 0);
    std::copy_n("KEST", 4, headerCutShort.begin() + 1024);

    struct Case {
        const char* what;
        // A function and not a ready location, because each case writes to the same db.kdb: the
        // file must be made just before it is queried.
        std::function<smart_ptr<I_Location>()> make;
    };
    const Case cases[] = {
        {"junk", [&] { return FileWith(junk); }},
        {"empty", [&] { return FileWith({}); }},
        {"header cut short", [&] { return FileWith(headerCutShort); }},
        {"version 0",
         [&] {
             return DatabaseFile(false, {0x20, 0, 0, 0, 0x01, 0, 0x04, 0, 0, 0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto location = c.make();
        const std::function<void()> queries[] = {
            [&] { GetDatabaseVersion(location); },
            [&] { GetSchemaVersion(location); },
            [&] { GetDatabaseMode(location); },
            [&] { GetIsStructureEncrypted(location); },
        };
        for (const auto& query : queries) {
            const xOSFileError e = FailureOf<xOSFileError>(query);
            EXPECT_EQ(e.get_ErrorCode(), err::kNotADatabaseFile);
            // FileWith set mPath when the case was made, so this is the path of the file just
            // queried.
            EXPECT_EQ(Text(e, 1), mPath);
        }
    }
}

TEST_F(ClosedFile, AMissingFileFailsInTheFileLayer) {
    auto location = CreateDiskLocation((mFolder / "none.kdb").string());
    // The error comes from opening the file and keeps its own code, not the one for a file that is
    // no database.
    EXPECT_EQ(FailureOf<xException>([&] { GetDatabaseVersion(location); }).get_ErrorCode(), err::kFileNotFound);
}

}  // namespace
}  // namespace kor
