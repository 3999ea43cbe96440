/*
 * Reads error texts from XML files and checks which map entries receive them. ReadErrorMessages
 * hands the codes it meets to a callback, which answers the entry to fill; RecordCode uses that to
 * collect codes, while other tests pass FindErrorEntry. The texts and gComponentsPath are shared
 * by the whole process, so the fixture's tests free the texts before a trial, and its TearDown
 * loads the shipped ones again.
 */
#include "frame/message_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frame/error_codes.h"
#include "frame/support/temp_folder.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"
#include "kshared/io/file_win.h"

namespace kor {
namespace {

// The callback takes nothing but a code, so it reaches the set to fill through this pointer, which
// CodesIn aims at its local set before reading.
std::set<u32>* sSeen = nullptr;

ErrorEntry* RecordCode(u32 code) noexcept {
    sSeen->insert(code);
    // Null offers the reader no entry to fill, so collecting codes leaves the loaded texts as they
    // are.
    return nullptr;
}

// The codes a shipped message file gives texts for.
std::set<u32> CodesIn(const char* name) {
    std::set<u32> seen;
    sSeen = &seen;
    const std::string path =
        query_interface<I_Disk_Location>(gComponentsPath)->get_Path().toUTF8() + "kresources/english/" + name;
    smart_ptr<FileWin> file(new FileWin(CreateDiskLocation(path).get()));
    file->put_ReadOnly(true);
    file->Open();
    ReadErrorMessages(*file, &RecordCode);
    file->Close();
    sSeen = nullptr;
    return seen;
}

TEST(MessageFiles, GiveATextToEveryCodeOfBothMapsAndToNoOther) {
    const struct {
        const char* file;
        ErrorEntry* map;
        u32 size;
    } maps[] = {{"kernel_errors.xml", gErrorMap, gErrorMapSize},
                {"sql_errors.xml", ksql::gErrorMap, ksql::gErrorMapSize}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.file);
        std::set<u32> codes;
        for (u32 i = 0; i < m.size; ++i) {
            codes.insert(m.map[i].code);
            ASSERT_NE(m.map[i].text, nullptr) << m.map[i].name;
            EXPECT_GT(std::u16string(m.map[i].text).size(), 10u) << m.map[i].name;
        }
        // Comparing whole sets fails both on a code without a text and on a text for an unknown
        // code.
        EXPECT_EQ(CodesIn(m.file), codes);
    }
}

// A message file of exactly two pieces of 8192 bytes, its last message at the very end and one
// message across the border of the pieces.
std::string TwoPieceFile(bool closed) {
    const std::string head = "<GROUP><SQLSTATE code=\"70503\">";
    const std::string open = "<MESSAGE>";
    const std::string across = "across the border";
    const std::string middle = "</MESSAGE></SQLSTATE><!--";
    const std::string tail = std::string("--><SQLSTATE code=\"80501\"><MESSAGE>at the end</MESSAGE></SQLSTATE>") +
                             (closed ? "</GROUP>" : "<GROUP>");
    // The spaces are counted so that the opening tag ends at byte 8187: "acros" closes the first
    // piece and "s the border" begins the second.
    std::string xml = head + std::string(8192 - head.size() - open.size() - 5, ' ') + open + across + middle;
    // The run of x lies inside an XML comment and brings the file to 16384 bytes with either tail,
    // though the tails differ by one byte.
    xml += std::string(2 * 8192 - xml.size() - tail.size(), 'x') + tail;
    return xml;
}

void ReadFromMemory(const std::string& xml) {
    smart_ptr<File_RAM> file(new File_RAM);
    file->Create();
    file->Write(xml.data(), 0, static_cast<u32>(xml.size()));
    ASSERT_EQ(file->get_Length(), 16384u);
    ReadErrorMessages(*file, &FindErrorEntry);
}

class MessageFilesOfATest : public testing::Test {
protected:
    // The shipped texts come back for the tests after.
    void TearDown() override {
        // The path must be back before the load, which reads from it.
        gComponentsPath = mComponents;
        FreeErrorMessages();
        LoadErrorMessages();
    }

    void UseComponents(const test::TempFolder& folder) {
        gComponentsPath = CreateDiskLocation(folder.path().string() + "/");
        FreeErrorMessages();
    }

    static std::u16string Text(ErrorEntry* entry) { return entry->text ? entry->text : u"<none>"; }

    // Copied when the fixture is built, which googletest does anew for each test, before the body
    // changes the path.
    smart_ptr<I_Location> mComponents = gComponentsPath;
};

TEST_F(MessageFilesOfATest, ParseAFileOfWholePiecesToItsEnd) {
    FreeErrorMessages();
    ReadFromMemory(TwoPieceFile(true));
    EXPECT_EQ(Text(FindErrorEntry(err::kTableNotFound)), u"across the border");
    EXPECT_EQ(Text(FindErrorEntry(err::kFieldNameNotUnique)), u"at the end");
    // Only a last piece marked as the end reveals that the root is left open.
    EXPECT_THROW(ReadFromMemory(TwoPieceFile(false)), xExternalError);
}

TEST_F(MessageFilesOfATest, StopAtAMalformedKernelFileAndGoOnAfterAMalformedSqlFile) {
    const std::string good = "<GROUP><SQLSTATE code=\"70503\"><MESSAGE>kernel</MESSAGE></SQLSTATE></GROUP>";
    const std::string goodSql = "<GROUP><SQLSTATE code=\"71000\"><MESSAGE>sql</MESSAGE></SQLSTATE></GROUP>";
    // The first message is complete before the file breaks off within a tag, so its text is stored
    // although the parse fails.
    const std::string bad = "<GROUP><SQLSTATE code=\"70503\"><MESSAGE>before</MESSAGE></SQLSTATE><SQLSTATE";
    test::TempFolder folder;
    folder.Write("a/kernel_errors.xml", bad);
    folder.Write("a/sql_errors.xml", goodSql);
    folder.Write("b/kernel_errors.xml", good);
    folder.Write("b/sql_errors.xml", bad);
    folder.Write("c/sql_errors.xml", goodSql);
    folder.Write("d/kernel_errors.xml", "");
    folder.Write("d/sql_errors.xml", goodSql);

    UseComponents(folder);
    // The broken kernel file ends the load, so the well-formed SQL file beside it is not read; no
    // exception reaches the caller.
    LoadErrorMessages(u"a/");
    EXPECT_EQ(Text(FindErrorEntry(err::kTableNotFound)), u"before");
    EXPECT_EQ(Text(ksql::FindErrorEntry(ksql::err::kSyntaxError)), u"<none>");

    UseComponents(folder);
    // The kernel text stays in place, and the failure of the SQL file is not passed on to the
    // caller.
    LoadErrorMessages(u"b/");
    EXPECT_EQ(Text(FindErrorEntry(err::kTableNotFound)), u"kernel");

    UseComponents(folder);
    LoadErrorMessages(u"c/");  // no kernel file: nothing is read
    EXPECT_EQ(Text(ksql::FindErrorEntry(ksql::err::kSyntaxError)), u"<none>");

    UseComponents(folder);
    LoadErrorMessages(u"d/");  // an empty kernel file loads nothing and is no error
    EXPECT_EQ(Text(ksql::FindErrorEntry(ksql::err::kSyntaxError)), u"sql");
}

TEST_F(MessageFilesOfATest, NameTheMissingFileByItsFullPath) {
    test::TempFolder folder;
    UseComponents(folder);
    try {
        // Unlike LoadErrorMessages, which returned without a throw for folder c, the call for a
        // single file reports a missing one as an exception.
        LoadErrorMessageFile(String(u"x/kernel_errors.xml"), &FindErrorEntry);
        FAIL() << "a missing file must throw";
    } catch (const xOSFileError& error) {
        EXPECT_EQ(error.get_ErrorCode(), err::kFileNotFound);
        EXPECT_EQ(std::u16string(error.get_Text(1)),
                  String((folder.path().string() + "/x/kernel_errors.xml").c_str()).toU16());
    }
}

}  // namespace
}  // namespace kor
