/*
 * Compares the complete text that a reporter writes for one section with the text expected for its
 * verbosity, level, title and result. The helper plays the part of the code being diagnosed: it
 * writes a marker between the making of the reporter and its result, which shows what comes before
 * the checks and what comes after.
 */
#include "frame/diagnose_reporter.h"

#include <gtest/gtest.h>

#include "frame/report/memory_stream.h"

namespace kor {
namespace {

const std::string kStars(75, '*');

struct Section {
    u32 verbosity;
    u32 level;
    const char* title;
    u32 result;
    std::string expected;
};

std::string Report(const Section& s) {
    // The inner scope ends the reporter before the text is read, so whatever its destructor writes
    // or releases is part of the comparison.
    smart_ptr<test::MemoryStream> stream(new test::MemoryStream);
    {
        DiagnoseReporter reporter(stream.get(), s.verbosity, s.level, String(s.title));
        stream->text += "<checks>";
        // With kNoResult the setter is not called at all, and then no verdict follows the marker.
        if (s.result != DiagnoseReporter::kNoResult) reporter.put_Result(s.result);
    }
    EXPECT_EQ(stream->get_RefCount(), 1u) << "the reporter lets go of its stream";
    return stream->text;
}

TEST(DiagnoseReporter, WritesHeaderVerdictAndClosingOfAShownSection) {
    const u32 none = DiagnoseReporter::kNoResult;
    const Section cases[] = {
        {0, 1, "Database:", 1, kStars + "\nDatabase:\n" + kStars + "\n\n<checks>\nAll right!  ( Database: )\n\n"},
        {1, 2, "Volume 1", 0, kStars + "\nVolume 1\n" + kStars + "\n\n<checks>\nProblems found!  ( Volume 1 )\n\n"},
        {2, 3, "Index", 7, "==========> Index\n<checks>\nAll right!  ( Index )\n\n"},
        {3, 4, "Page 5", 1, ".....> Page 5\n<checks>\nAll right!  ( Page 5 )\n\n"},
        {0, 1, "Database:", none, kStars + "\nDatabase:\n" + kStars + "\n\n<checks>"},
        {0, 1, "", 1, "<checks>\nAll right! "},
        {2, 3, "", 0, "<checks>\nProblems found! "},
        {9, 5, "Level five", 0, "<checks>"},
    };
    for (const Section& s : cases) EXPECT_EQ(Report(s), s.expected) << "level " << s.level << " " << s.title;
}

TEST(DiagnoseReporter, ShowsAHiddenSectionOnlyWhenItFindsProblems) {
    // With verbosity 1, level 2 is shown at once, level 3 waits for a result of 0 and then writes
    // its header after the marker, and level 4 stays hidden.
    EXPECT_EQ(Report({1, 3, "Index", 1, ""}), "<checks>");
    EXPECT_EQ(Report({1, 3, "Index", 0, ""}), "<checks>==========> Index\n\nProblems found!  ( Index )\n\n");
    EXPECT_EQ(Report({0, 2, "Volume", 0, ""}),
              "<checks>" + kStars + "\nVolume\n" + kStars + "\n\n\nProblems found!  ( Volume )\n\n");
    // Two levels too deep stays hidden even with problems.
    EXPECT_EQ(Report({1, 4, "Page", 0, ""}), "<checks>");
}

TEST(DiagnoseReporter, WritesNothingWithoutAStream) {
    DiagnoseReporter reporter(nullptr, 3, 1, String("Database:"));
    reporter.put_Result(false);
    EXPECT_EQ(reporter.get_Result(), 0u);
}

}  // namespace
}  // namespace kor
