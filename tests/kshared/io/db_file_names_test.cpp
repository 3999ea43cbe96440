/*
 * Checks how the file names of a database are made from one base name, which may carry the
 * description extension or not. The extensions are global variables, so a test that changes them
 * must put the defaults back.
 */
#include "kshared/io/db_file_names.h"

#include <gtest/gtest.h>

namespace kor {
namespace {

TEST(DbFileNames, AreTheSameWithOrWithoutTheDescriptionExtension) {
    struct Case {
        const char* base;
        const char* stem;
    };
    const Case cases[] = {
        {"shop", "shop"},
        {"shop.kdb", "shop"},
        {"/var/db/shop.kdb", "/var/db/shop"},
        {"shop.dat", "shop.dat"},  // only the description extension is taken off
        {"shop.kdb.kdb", "shop.kdb"},
        {".kdb", ".kdb"},  // a bare extension is a name of its own
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto names = MakeDbFileNames(String(c.base));
        const std::string stem = c.stem;
        EXPECT_EQ(names[kDbDescriptionFile].toUTF8(), stem + ".kdb") << c.base;
        EXPECT_EQ(names[kDbDataFile].toUTF8(), stem + ".dat") << c.base;
        EXPECT_EQ(names[kDbBlobsFile].toUTF8(), stem + ".blb") << c.base;
        EXPECT_EQ(names[kDbIndexFile].toUTF8(), stem + ".ind") << c.base;
        EXPECT_EQ(names[kDbBaseName].toUTF8(), stem) << c.base;
    }
}

// The checks are EXPECTs, which do not leave the test on failure, so the defaults come back for
// later tests in any case.
TEST(DbFileNames, FollowTheExtensionsInForceUntilTheDefaultsComeBack) {
    gDescriptionExt = u".desc";
    gIndexDataFileExt = u".idx";
    auto names = MakeDbFileNames(String("a.desc"));
    EXPECT_EQ(names[kDbDescriptionFile].toUTF8(), "a.desc");
    EXPECT_EQ(names[kDbIndexFile].toUTF8(), "a.idx");
    SetDefaultExtentions();
    names = MakeDbFileNames(String("a.desc"));
    // With the defaults back, .desc is an ordinary part of the name and stays in the stem.
    EXPECT_EQ(names[kDbDescriptionFile].toUTF8(), "a.desc.kdb");
    EXPECT_EQ(names[kDbIndexFile].toUTF8(), "a.desc.ind");
}

}  // namespace
}  // namespace kor
