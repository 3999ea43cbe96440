/*
 * Checks how disk locations turn a given text into an absolute path, and how parents, children,
 * siblings, folders and temporary files are derived from it. Paths are compared as UTF-8 text, in
 * which a trailing slash marks a folder. The first tests work on the text alone with made-up
 * paths, while later ones compare the answers with what std::filesystem sees in a folder that
 * lasts for one test. The last two look at the running program itself, so they depend on where it
 * was built and started.
 */
#include "kshared/io/disk_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace kor {
namespace {

// Asks the location for its disk interface and gives "(none)" when there is no location or it has
// no such interface, so a missing parent or child can be compared like a path.
std::string PathOf(const smart_ptr<I_Location>& location) {
    auto disk = query_interface<I_Disk_Location>(location);
    return disk ? disk->get_Path().toUTF8() : std::string("(none)");
}

TEST(DiskLocation, ResolvesPathsAndNamesTheirParts) {
    struct Case {
        const char* given;
        const char* path;
        const char* name;
        const char* parent;
        bool folder;
    };
    // In the second row "." drops out and ".." cancels the "b" before it, so "/a/./b/../c" becomes
    // "/a/c". A ".." at the root stays at the root, and a path that ends in "/" or ".." comes out
    // as a folder with a closing slash.
    const Case cases[] = {
        {"/a/b/c.kdb", "/a/b/c.kdb", "c.kdb", "/a/b/", false},
        {"/a/./b/../c", "/a/c", "c", "/a/", false},
        {"/a/b/", "/a/b/", "b", "/a/", true},
        {"/a/b/..", "/a/", "a", "/", true},
        {"//a//b", "/a/b", "b", "/a/", false},
        {"/../x", "/x", "x", "/", false},
        {"/", "/", "", "(none)", true},
    };
    for (const Case& c : cases) {
        auto location = CreateDiskLocation(std::string(c.given));
        ASSERT_TRUE(location) << c.given;
        EXPECT_EQ(location->get_Path().toUTF8(), c.path) << c.given;
        EXPECT_EQ(location->get_LocationText().toUTF8(), c.path) << c.given;
        EXPECT_EQ(location->get_Name().toUTF8(), c.name) << c.given;
        EXPECT_EQ(PathOf(location->get_Parent()), c.parent) << c.given;
        EXPECT_EQ(location->get_IsFolder(), c.folder) << c.given;
    }
}

TEST(DiskLocation, TakesARelativePathFromTheCurrentFolder) {
    auto location = CreateDiskLocation(String("some file.txt"));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->get_Path().toUTF8(), (std::filesystem::current_path() / "some file.txt").string());
}

TEST(DiskLocation, GivesNoneForAnUnusablePath) {
    EXPECT_FALSE(CreateDiskLocation(String("")));
    // The length 4 is needed because a plain literal would end at the zero and give the usable
    // path "/a".
    EXPECT_FALSE(CreateDiskLocation(std::string("/a\0b", 4)));
    const UChar withZero[] = {u'/', u'a', 0, u'b'};
    EXPECT_FALSE(CreateDiskLocation(String(withZero, 4)));
}

TEST(DiskLocation, GivesChildrenOfFoldersAndSiblingsByName) {
    auto folder = CreateDiskLocation(std::string("/data/shop/"));
    EXPECT_EQ(PathOf(folder->get_ChildLocation(String("orders.kdb"))), "/data/shop/orders.kdb");
    EXPECT_EQ(PathOf(folder->get_ChildLocation(String("logs/"))), "/data/shop/logs/");
    // A child name is a single part, at most closed by a slash; anything that could climb out of
    // the folder or reach deeper is refused.
    for (const char* bad : {"", "a/b", "..", ".", "/"})
        EXPECT_FALSE(folder->get_ChildLocation(String(bad))) << '"' << bad << '"';

    auto file = CreateDiskLocation(std::string("/data/shop/orders.kdb"));
    EXPECT_FALSE(file->get_ChildLocation(String("x")));
    EXPECT_EQ(PathOf(file->get_SiblingLocation(String("orders.dat"))), "/data/shop/orders.dat");
}

TEST(DiskLocation, KnowsWhatExistsAndMakesFolders) {
    test::TempFolder temp;
    auto base = CreateDiskLocation(temp.path().string());
    EXPECT_TRUE(base->get_Exists());
    EXPECT_TRUE(base->get_IsFolder());  // a folder on disk, though named without "/"

    auto made = CreateFolder(base.get(), String("reports"));
    EXPECT_EQ(made->get_Path().toUTF8(), temp / "reports/");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "reports"));
    EXPECT_TRUE(made->get_Exists());
    EXPECT_EQ(CreateFolder(base.get(), String("reports/"))->get_Path(), made->get_Path());  // already there

    // A plain file already holds the name, so no folder can be made there and the call must throw
    // instead of returning the file.
    std::ofstream(temp / "plain") << "x";
    EXPECT_ANY_THROW(CreateFolder(base.get(), String("plain")));
}

TEST(DiskLocation, GivesTemporaryNamesThatNoFileHas) {
    test::TempFolder temp;
    auto file = CreateDiskLocation(temp / "db.kdb");
    auto first = file->GetTempFile(String("kes"));
    auto second = file->GetTempFile(String("kes"));
    // GetTempFile only picks a name and creates nothing, yet two calls in a row must differ
    // although the first name is still free on disk.
    for (const auto& t : {first, second}) {
        EXPECT_EQ(PathOf(t->get_Parent()), temp.path().string() + "/");
        EXPECT_EQ(t->get_Name().toUTF8().rfind("kes", 0), 0u);
        EXPECT_FALSE(t->get_Exists());
    }
    EXPECT_NE(first->get_Path(), second->get_Path());
}

TEST(DiskLocation, MakesTemporaryFilesForThisUserAloneUnderNamesOfTheirOwn) {
    test::TempFolder temp;
    auto near = CreateDiskLocation(temp / "db.kdb");
    auto first = CreateTempFile(*near, String("kes"));
    auto second = CreateTempFile(*near, String("kes"));
    EXPECT_NE(first->get_Path(), second->get_Path());
    for (const auto& t : {first, second}) {
        const std::string path = t->get_Path().toUTF8();
        EXPECT_EQ(PathOf(t->get_Parent()), temp.path().string() + "/");
        EXPECT_EQ(t->get_Name().toUTF8().rfind("kes", 0), 0u);
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        // The mask leaves the nine read, write and execute bits, which must come to 0600: the
        // owner reads and writes, and nobody else has access.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_ANY_THROW(CreateTempFile(*CreateDiskLocation(temp / "missing/"), String("kes")));
}

TEST(DiskLocation, TheAppLocationIsTheFolderOfTheRunningProgram) {
    auto app = I_Disk_Location::GetAppLocation();
    ASSERT_TRUE(app);
    // Linux keeps a link to the running executable at /proc/self/exe; its parent has no closing
    // slash, which a folder location does have.
    EXPECT_EQ(app->get_Path().toUTF8(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

// The build puts the resources beside every program, the tests included.
TEST(DiskLocation, FindsTheFolderThatHoldsTheResources) {
    const std::string found = FindComponentsFolder().toUTF8();
    // Stops the test here on an empty result, since back() on an empty string is undefined.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(found + "kresources"));
}

}  // namespace
}  // namespace kor
