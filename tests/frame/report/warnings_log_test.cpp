/*
 * Switches warnings off and on around a series of calls, then compares the one log file that
 * results with the lines expected from the calls made while they were on. The current folder and
 * the warnings mode belong to the whole process, so the test notes both before it changes them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "frame/support/temp_folder.h"
#include "kor/engine.h"

namespace kor {
namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

std::string Contents(const std::filesystem::path& file) {
    // Binary mode keeps the line ends as they were written, since the contents are compared
    // exactly.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The log is made once for the whole process, so one test follows it from start to end.
TEST(WarningsLog, IsMadeInTheCurrentFolderOnTheFirstWarningWhileWarningsAreOn) {
    const test::TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const EWarningMode mode = gWarningsMode;

    gWarningsMode = kWarningsOff;
    LogWarning("Reindex of", "price", true);
    EXPECT_TRUE(FilesIn(folder.path()).empty());

    gWarningsMode = kWarningsOn;
    LogWarning("Reindex of", u"price", true);
    // A null second text drops the separator too, so the line is only "Only a place".
    LogWarning("Only a place", static_cast<const char*>(nullptr), true);
    gWarningsMode = kWarningsOff;
    LogWarning("Not written", "while off", true);
    gWarningsMode = static_cast<EWarningMode>(2);
    LogWarning("Again", "on", true);

    const std::vector<std::filesystem::path> files = FilesIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Warnings_20\d{6}_\d{6}\.log)"))) << name;
    EXPECT_EQ(Contents(files[0]), "Reindex of : price\nOnly a place\nAgain : on\n");
    EXPECT_EQ(GetWarningsLog(), GetWarningsLog());

    gWarningsMode = mode;
    // The process leaves the folder before `folder` goes out of scope and removes it.
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace kor
