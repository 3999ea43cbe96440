/*
 * Exercises start and shutdown of the engine through what they change: the components folder, the
 * error messages and the size of the main cache. Shutdown clears the folder and the message texts,
 * and a start with a size above 0 sets them up again, while a start of a running engine changes
 * nothing. A test that wants other settings therefore has to stop the engine first.
 */
#include <gtest/gtest.h>

#include "frame/error_codes.h"
#include "frame/support/temp_folder.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kshared/base/error_map.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/location.h"
#include "support/engine_fixture.h"
#include "text/backpointers.h"

#include <unicode/putil.h>

namespace kor {
namespace {

// The test environment starts the engine before every test and stops it after.
TEST(Engine, StartsStopsAndStartsAgainWithItsMessages) {
    ASSERT_NE(gComponentsPath, nullptr);
    EXPECT_EQ(xTableError(err::kTableNotFound, "people").get_ErrorString(),
              String(u"There is no table or view named \"people\"."));

    KestrolanShutDown();
    EXPECT_EQ(gComponentsPath, nullptr);
    // The entry is still found after the shutdown; only its text is gone.
    EXPECT_EQ(FindErrorEntry(err::kTableNotFound)->text, nullptr);
    EXPECT_EQ(ksql::FindErrorEntry(ksql::err::kSyntaxError)->text, nullptr);
    KestrolanShutDown();

    KestrolanInit(0);
    EXPECT_EQ(gComponentsPath, nullptr) << "a size of 0 starts nothing";
    KestrolanInit(1 << 20);
    ASSERT_NE(gComponentsPath, nullptr);
    EXPECT_EQ(xLinkError(err::kRecordsNotLinked, "owner", "7", "12").get_ErrorString(),
              String(u"Link \"owner\" does not join records 7 and 12."));
    EXPECT_EQ(ksql::xKSQLException(ksql::err::kCursorCannotMove, "c1", "NextRecord").get_ErrorString(),
              String(u"Cursor \"c1\" cannot move as asked (NextRecord)."));
}

TEST(Engine, TakesTheProgramsFolderAsComponentsFolderWhenItHoldsTheResources) {
    const smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
    ASSERT_NE(app, nullptr);
    // The global has the general location type, so the path on disk is reached through the disk
    // interface.
    const smart_ptr<I_Disk_Location> components = query_interface<I_Disk_Location>(gComponentsPath);
    ASSERT_NE(components, nullptr);
    EXPECT_EQ(components->get_Path(), app->get_Path());
}

TEST(Engine, PointsIcuAtTheComponentsFolder) {
    const smart_ptr<I_Disk_Location> components = query_interface<I_Disk_Location>(gComponentsPath);
    ASSERT_NE(components, nullptr);
    EXPECT_EQ(std::string(u_getDataDirectory()), components->get_Path().toUTF8());
}

TEST(Engine, StartsWithoutMessageFilesInAComponentsFolderGivenBeforehand) {
    const test::TempFolder empty;
    KestrolanShutDown();
    InitBackpointers();  // strings, to name the folder while the engine is stopped
    // This has to stand between shutdown and start: the shutdown would clear the folder, and the
    // start keeps one that is already set.
    gComponentsPath = CreateDiskLocation(empty.path().string() + "/");
    KestrolanInit(1 << 20);
    EXPECT_EQ(query_interface<I_Disk_Location>(gComponentsPath)->get_Path().toUTF8(), empty.path().string() + "/");
    EXPECT_EQ(FindErrorEntry(err::kTableNotFound)->text, nullptr);
    EXPECT_EQ(xTableError(err::kTableNotFound, "t").get_ErrorString().toUTF8().find("There is no"), std::string::npos);

    // Stopping drops the empty folder, so the next start picks its own and finds the messages
    // again.
    KestrolanShutDown();
    KestrolanInit(1 << 20);
    EXPECT_NE(FindErrorEntry(err::kTableNotFound)->text, nullptr);
}

TEST(Engine, AnswersAMainCacheOfWholePagesOnePageAboveTheRequest) {
    // The size is (request / 4096 + 1) * 4096. 0x200FFF holds 512 whole pages and gives 513 * 4096
    // = 2101248; one byte more makes 513 whole pages and gives 2105344.
    const struct {
        u32 request;
        u32 size;
    } cases[] = {
        {1, 1052672},                                                   // raised to 1 MB, 256 pages + 1
        {0xFFFFF, 1052672},  {0x100000, 1052672}, {0x100001, 1052672},  // 256 whole pages + 1
        {2 << 20, 2101248},                                             // 512 pages + 1
        {0x200FFF, 2101248}, {0x201000, 2105344},
    };
    for (const auto& c : cases) {
        KestrolanShutDown();
        // A size of 0 only asks: it answers 0 here and the present size while the engine runs.
        EXPECT_EQ(KestrolanInit(0), 0u) << "a stopped engine has no cache";
        EXPECT_EQ(KestrolanInit(c.request), c.size) << c.request;
    }
    KestrolanShutDown();
    // The last case left a larger cache, so the engine goes back to the size that the environment
    // uses.
    KestrolanInit(test::EngineEnvironment::kCacheSize);
}

TEST(Engine, IgnoresASecondStart) {
    const smart_ptr<I_Location> components = gComponentsPath;
    // A fresh start with 2 MB would answer 2101248, so 1052672 shows that the running cache was
    // kept.
    EXPECT_EQ(KestrolanInit(2 << 20), 1052672u);
    EXPECT_EQ(KestrolanInit(0), 1052672u);
    EXPECT_EQ(gComponentsPath, components);
}

}  // namespace
}  // namespace kor
