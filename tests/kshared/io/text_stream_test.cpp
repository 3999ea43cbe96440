/*
 * Checks the text stream over a file in memory and over files on disk: the bytes it writes, when
 * they arrive, and how each open mode treats what is already at the path. Output gathers in a
 * buffer that empties on Flush, when it fills, or when the stream is destroyed, so the tests look
 * at the file at chosen moments. Failed opens are told apart by the error code of the exception.
 */
#include "kshared/io/text_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "kshared/base/exception.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"
#include "temp_folder.h"

namespace kor {
namespace {

std::string Contents(I_File& file) {
    std::string bytes(file.get_Length(), '\0');
    file.Read(bytes.data(), 0, static_cast<u32>(bytes.size()));
    return bytes;
}

TEST(TextStream, WritesUtf8TextDecimalNumbersAndIndentedLines) {
    smart_ptr<File_RAM> file(new File_RAM);
    auto out = CreateTextStream(file.get());
    out->WriteText("plain ");
    out->WriteText("cut-off", 3);
    out->WriteChar(' ');
    // 0xD83D and 0xDE00 are a surrogate pair for the one character U+1F600, which must come out as
    // the four bytes F0 9F 98 80 and not as two encoded halves. The final 0 ends the text for the
    // call without a length.
    const UChar wide[] = {u'\u00E4', u'\u20AC', 0xD83D, 0xDE00, u'!', 0};
    out->WriteText(wide);
    out->WriteText(wide, 1);
    out->put_Indent(2);
    // WriteIndent starts a new line and then writes four blanks per level, so level 2 gives eight
    // blanks; put_Indent alone writes nothing.
    out->WriteIndent();
    // The smallest i64 has no positive counterpart, so code that negates it before printing digits
    // would overflow.
    out->WriteNumber(std::numeric_limits<i64>::min());
    out->put_Indent(1);
    out->WriteIndent();
    out->WriteUNumber(std::numeric_limits<u64>::max());
    // A null text adds nothing; the cast picks the overload for char.
    out->WriteText(static_cast<const char*>(nullptr));
    EXPECT_EQ(file->get_Length(), 0u);  // nothing reaches the file before a flush
    out->Flush();

    EXPECT_EQ(Contents(*file),
              "plain cut \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80!\xC3\xA4"
              "\n        -9223372036854775808"
              "\n    18446744073709551615");
    EXPECT_EQ(out->get_Indent(), 1u);
}

TEST(TextStream, ReachesTheFileWhenItEndsAndWhenItsBufferFills) {
    smart_ptr<File_RAM> file(new File_RAM);
    const std::string big(20000, 'q');
    {
        auto out = CreateTextStream(file.get());
        for (int i = 0; i < 3; ++i) out->WriteText(big.c_str());
        // Of the 60000 bytes written, at least 40000 must have arrived without a flush, so no more
        // than 20000 may still wait in the buffer. The closing brace destroys the stream, which
        // brings out the rest and the dot.
        EXPECT_GE(file->get_Length(), 40000u);
        out->WriteChar('.');
    }
    EXPECT_EQ(Contents(*file), big + big + big + ".");
}

TEST(TextStream, WritingAnOldFileLeavesNoneOfItsBytesAndAppendingKeepsThem) {
    test::TempFolder folder;
    const std::string path = folder / "report.txt";
    // The old content is longer than the new text, so a file that was overwritten but not
    // shortened would show leftover bytes.
    std::ofstream(path) << std::string(500, 'o');
    auto location = CreateDiskLocation(path);
    // The stream is a temporary that dies at the end of the statement, so its text is in the file
    // before the next line opens it again.
    CreateTextStream(location.get(), TextStreamMode::kWrite)->WriteText("first\n");
    CreateTextStream(location.get(), TextStreamMode::kAppend)->WriteText("second\n");

    auto in = CreateTextStream(location.get(), TextStreamMode::kRead);
    char got[64] = {};
    // Six bytes of "first\n" and seven of "second\n" make 13. The zeroed array ends the text for
    // the comparison below.
    EXPECT_EQ(in->Read(got, sizeof got), 13u);
    EXPECT_EQ(std::string(got), "first\nsecond\n");
    EXPECT_TRUE(in->get_IsEnd());
}

// A link planted at a report's or a log's path would have the stream write the file it names,
// or make one where it points.
TEST(TextStream, WritesNoFileThroughASymbolicLinkAtItsPath) {
    for (const TextStreamMode mode : {TextStreamMode::kWrite, TextStreamMode::kAppend}) {
        SCOPED_TRACE(mode == TextStreamMode::kWrite ? "write" : "append");
        test::TempFolder folder;
        const std::string victim = folder / "victim.txt";
        std::ofstream(victim) << "keep";
        const std::string report = folder / "report.txt";
        const std::string dangling = folder / "dangling.txt";
        std::filesystem::create_symlink(victim, report);
        // This link names a file that does not exist, so opening it must neither follow the link
        // nor create its target.
        std::filesystem::create_symlink(folder / "made.txt", dangling);
        for (const std::string& path : {report, dangling}) {
            auto location = CreateDiskLocation(path);
            try {
                CreateTextStream(location.get(), mode)->WriteText("planted\n");
                // Records the failure and goes on, so the other link and the untouched victim are
                // still checked.
                ADD_FAILURE() << "written through the link " << path;
            } catch (const xException& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x59506u);
            }
        }
        std::ifstream in(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
        EXPECT_FALSE(std::filesystem::exists(folder / "made.txt"));
    }
}

TEST(TextStream, CannotReadAFileThatIsMissing) {
    test::TempFolder folder;
    auto location = CreateDiskLocation(folder / "absent.txt");
    try {
        CreateTextStream(location.get(), TextStreamMode::kRead);
        FAIL() << "a missing file was opened";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
    }
    // Opening for reading must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.txt"));
}

}  // namespace
}  // namespace kor
