/*
 * Tests the file class on real files in a temporary folder for each test. The checks cover lengths
 * and gaps, links, missing and full targets, read-only access, the sharing of one file between
 * openers, and the messages a file sends to its aspects. Failures are compared by error code
 * through CodeOf, and contents are mostly read back with a standard stream, which does not depend
 * on the class under test. Cases that need lesser rights or a second process run in a forked
 * child.
 */
#include "kshared/io/file_win.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "kshared/base/exception.h"
#include "kshared/io/disk_location.h"
#include "support/code_of.h"
#include "temp_folder.h"

namespace kor {
namespace {

using test::CodeOf;

smart_ptr<FileWin> FileAt(const std::string& path) {
    auto location = CreateDiskLocation(path);
    return smart_ptr<FileWin>(new FileWin(location.get()));
}

// Callers close the FileWin first, so that they see the file as it was left on disk.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileWin, ReadsShortAtTheEndAndKeepsItsLengthOverReopening) {
    test::TempFolder folder;
    auto file = FileAt(folder / "data.bin");
    file->Create();
    file->Write("0123456789", 0, 10);
    char got[8] = {};
    // Only 4 of the 10 bytes lie at or after position 6. A short read is no failure, and neither
    // is one far past the end.
    EXPECT_EQ(file->Read(got, 6, 8), 4u);
    EXPECT_EQ(std::string(got, 4), "6789");
    EXPECT_EQ(file->Read(got, 10, 8), 0u);
    EXPECT_EQ(file->Read(got, 1u << 30, 8), 0u);
    file->Close();

    EXPECT_EQ(file->get_Length(), 10u);
    file->Open();
    EXPECT_EQ(file->get_Length(), 10u);
    EXPECT_EQ(file->Read(got, 0, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "012");
}

TEST(FileWin, PutLengthCutsOrExtendsWithZeros) {
    test::TempFolder folder;
    const std::string path = folder / "length.bin";
    auto file = FileAt(path);
    file->Create();
    file->Write("abcdef", 0, 6);

    file->put_Length(3);
    EXPECT_EQ(file->get_Length(), 3u);
    file->put_Length(1, false);  // no cut asked: stays
    EXPECT_EQ(file->get_Length(), 3u);
    file->put_Length(6);
    file->EnsureLength(5);  // already longer: stays
    EXPECT_EQ(file->get_Length(), 6u);
    // Length 6 holds abc and three zeros; writing at 8 adds zeros at 6 and 7, which makes 9 bytes.
    file->Write("Z", 8, 1);  // leaves a gap of zeros
    file->Close();
    // The length is given because the expected string has zeros inside.
    EXPECT_EQ(Contents(path), std::string("abc\0\0\0\0\0Z", 9));
}

TEST(FileWin, CreateOverALongerFileLeavesNoneOfItsBytes) {
    test::TempFolder folder;
    const std::string path = folder / "dump.txt";
    // The stream is a temporary, so the text is written and the file closed by the end of this
    // line.
    std::ofstream(path) << std::string(1000, 'x');
    auto file = FileAt(path);
    file->Create();
    file->Write("new", 3);
    file->Close();
    EXPECT_EQ(Contents(path), "new");
}

// Making a file never goes through a link at its path; a database's own files still open
// through one.
TEST(FileWin, CreatesNoFileThroughASymbolicLinkButOpensThroughOne) {
    test::TempFolder folder;
    const std::string target = folder / "target.bin";
    std::ofstream(target) << "keep";
    const std::string link = folder / "link.bin";
    std::filesystem::create_symlink(target, link);

    // The refusal alone is not enough: the target must also keep its text, so the link may not be
    // followed and the file emptied before the failure is noticed.
    EXPECT_EQ(CodeOf([&] { FileAt(link)->Create(); }), 0x59506u);
    EXPECT_EQ(Contents(target), "keep");

    auto opened = FileAt(link);
    opened->Open();
    opened->Write("K", 0, 1);
    opened->Close();
    EXPECT_EQ(Contents(target), "Keep");

    auto refusing = FileAt(link);
    // Following links on opening is the default, and this switch, set before Open, turns it off.
    refusing->put_RefuseLinks(true);
    EXPECT_EQ(CodeOf([&] { refusing->Open(); }), 0x59506u);
}

TEST(FileWin, OpeningAMissingFileThrowsNotFoundAndThrowingItOutIsHarmless) {
    test::TempFolder folder;
    auto file = FileAt(folder / "missing.kdb");
    EXPECT_FALSE(file->get_Exists());
    EXPECT_EQ(CodeOf([&] { file->Open(); }), 0x59502u);
    EXPECT_FALSE(file->get_IsOpen());
    // Code 0 stands for no exception.
    EXPECT_EQ(CodeOf([&] { file->ThrowOut(); }), 0u);
}

TEST(FileWin, ThrowOutClosesAndDeletesTheFile) {
    test::TempFolder folder;
    const std::string path = folder / "gone.dat";
    auto file = FileAt(path);
    file->Create();
    file->Write("x", 0, 1);
    file->ThrowOut();
    EXPECT_FALSE(file->get_IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileWin, AFullDiskThrowsAFileFailure) {
    ASSERT_TRUE(std::filesystem::exists("/dev/full")) << "the full-disk device of Linux";
    auto file = FileAt("/dev/full");
    // The device can be opened like a file, but each write to it fails for lack of space. It is
    // opened, not created, since it exists already.
    file->Open();
    const char data[64] = {};
    EXPECT_EQ(CodeOf([&] { file->Write(data, 0, sizeof data); }), 0x59506u);
}

TEST(FileWin, AccessIsRefusedWhileClosedOrOpenedForReadingOnly) {
    test::TempFolder folder;
    const std::string path = folder / "ro.bin";
    std::ofstream(path) << "abc";
    auto file = FileAt(path);
    // A closed file answers 0x59505, while a write to one opened for reading answers 0x59506, so
    // callers can tell the two apart.
    EXPECT_EQ(CodeOf([&] { file->Write("x", 0, 1); }), 0x59505u);
    file->put_ReadOnly(true);
    file->Open();
    EXPECT_TRUE(file->get_IsReadOnly());
    EXPECT_EQ(CodeOf([&] { file->Write("x", 0, 1); }), 0x59506u);
    EXPECT_EQ(CodeOf([&] { file->put_Length(0); }), 0x59506u);
    EXPECT_EQ(Contents(path), "abc");
}

// Runs `body` in a child process without the rights of root, where a file that may not be
// written really cannot be; answers the child's exit status.
int RunUnprivileged(const std::function<int()>& body) {
    // The child has its own copy of the test's memory, so only its exit status can bring a result
    // back; the statuses 97 to 99 are kept for failures of the helper itself.
    const pid_t child = fork();
    if (child == 0) {
        // The group must be changed first, because after setuid the process no longer has the
        // right to change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        // Nothing may leave the child but its status: it must not go on to run other tests.
        try {
            // _exit ends the child without running the exit handlers or writing out the buffered
            // output it inherited from the test program.
            _exit(body());
        } catch (...) {
            _exit(97);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(FileWin, AFileThatCannotBeWrittenOpensReadOnly) {
    test::TempFolder folder;
    // The child may run as another user, who needs access to the folder to reach the file.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string path = folder / "locked.kdb";
    std::ofstream(path) << "header";
    chmod(path.c_str(), 0444);

    // Each step returns its own number, so the status in a failure tells which one went wrong.
    // Open itself must succeed without put_ReadOnly and fall back to reading.
    const int status = RunUnprivileged([&] {
        auto file = FileAt(path);
        file->Open();
        if (!file->get_IsReadOnly()) return 1;
        char got[6];
        if (file->Read(got, 0, 6) != 6 || std::string(got, 6) != "header") return 2;
        if (CodeOf([&] { file->Write("x", 0, 1); }) != 0x59506u) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Contents(path), "header");
}

// Two opens of one file, each with its own descriptor, as two processes would have.
TEST(FileWin, ASecondWriterOrAReaderBesideAWriterIsRefused) {
    test::TempFolder folder;
    const std::string path = folder / "shared.kdb";
    auto writer = FileAt(path);
    writer->Create();

    struct Case {
        const char* what;
        bool readOnly;
    };
    // While the writer has the file open, an opener of either kind gets 0x59504 and must be left
    // closed.
    for (const Case& c : {Case{"writer", false}, Case{"reader", true}}) {
        auto second = FileAt(path);
        second->put_ReadOnly(c.readOnly);
        EXPECT_EQ(CodeOf([&] { second->Open(); }), 0x59504u) << c.what;
        EXPECT_FALSE(second->get_IsOpen()) << c.what;
    }
    // Create is refused in the same way, so it cannot empty a file that somebody is using.
    EXPECT_EQ(CodeOf([&] { FileAt(path)->Create(); }), 0x59504u);
    EXPECT_THROW(FileAt(path)->Open(), xOSFileError);
    EXPECT_EQ(writer->get_Length(), 0u);

    writer->Write("kept", 0, 4);
    writer->Close();
    auto reader1 = FileAt(path);
    auto reader2 = FileAt(path);
    reader1->put_ReadOnly(true);
    reader2->put_ReadOnly(true);
    reader1->Open();
    reader2->Open();  // readers share
    // Readers keep a writer out too, although they let each other in.
    EXPECT_EQ(CodeOf([&] { FileAt(path)->Open(); }), 0x59504u);
    reader1->Close();
    reader2->Close();
    auto next = FileAt(path);
    next->Open();
    // Once both readers are closed, a plain Open gets write access again, so a closed file leaves
    // no claim behind.
    EXPECT_FALSE(next->get_IsReadOnly());
    EXPECT_EQ(next->get_Length(), 4u);
}

TEST(FileWin, AnotherProcessIsRefusedWhileTheFileIsOpenForWriting) {
    test::TempFolder folder;
    const std::string path = folder / "busy.kdb";
    auto writer = FileAt(path);
    writer->Create();
    // The child opens the path itself, so it has an opening of its own beside the descriptor
    // inherited from the writer.
    const int status = RunUnprivileged([&] { return CodeOf([&] { FileAt(path)->Open(); }) == 0x59504u ? 0 : 1; });
    EXPECT_EQ(status, 0);
}

// Notes the messages it gets and whether the file was still open at the last one. It keeps a plain
// pointer to the file and so does not keep it alive.
class RecordingAspect final : public Unknown_Imp<I_Aspect> {
public:
    explicit RecordingAspect(File* file) : mFile(file) {}
    u16 get_Kind() const override { return 0; }
    smart_ptr<I_AspectHost> get_Host() const override { return query_interface<I_AspectHost>(mFile); }
    i32 HandleMessage(i32 message, void*) override {
        messages.push_back(message);
        openWhenTold = mFile->get_IsOpen();
        return 0;
    }
    std::vector<i32> messages;
    bool openWhenTold = false;

private:
    File* mFile;
};

TEST(FileWin, AnswersItsInterfacesAndTellsItsAspectsToReleasePagesBeforeClosing) {
    test::TempFolder folder;
    auto file = FileAt(folder / "aspects.bin");
    I_Unknown* unknown = static_cast<I_File*>(file.get());
    // Each answer is compared with the address of that very interface, since the base classes of
    // one object can lie at different addresses. An identifier the file does not serve gives null.
    EXPECT_EQ(unknown->QueryInterface(602), static_cast<I_File*>(file.get()));
    EXPECT_EQ(unknown->QueryInterface(101), static_cast<I_AspectHost*>(file.get()));
    EXPECT_EQ(unknown->QueryInterface(1902), static_cast<I_Storage*>(file.get()));
    EXPECT_EQ(unknown->QueryInterface(652), nullptr);

    smart_ptr<RecordingAspect> aspect(new RecordingAspect(file.get()));
    file->AddAspect(aspect.get());
    // The argument is a kind, not a position: the recording aspect is of kind 0, and nothing of
    // kind 1 is attached.
    EXPECT_EQ(file->get_Aspect(0), aspect.get());
    EXPECT_EQ(file->get_Aspect(1), nullptr);
    EXPECT_EQ(aspect->get_Host().get(), static_cast<I_AspectHost*>(file.get()));

    file->Create();
    file->Close();
    // Exactly one message is expected over both calls. It must come while the file is still open,
    // since pages can no longer be written to a closed file.
    EXPECT_EQ(aspect->messages, std::vector<i32>{kMessageReleasePages});
    EXPECT_TRUE(aspect->openWhenTold);
    file->RemoveAspect(aspect.get());
    EXPECT_EQ(file->get_Aspect(0), nullptr);
}

// An aspect that writes its name into a log at each message, and may leave its host then.
class NamedAspect final : public Unknown_Imp<I_Aspect> {
public:
    NamedAspect(File* file, u16 kind, char name, std::string& log) : mFile(file), mKind(kind), mName(name), mLog(log) {}
    u16 get_Kind() const override { return mKind; }
    smart_ptr<I_AspectHost> get_Host() const override { return query_interface<I_AspectHost>(mFile); }
    i32 HandleMessage(i32, void*) override {
        mLog += mName;
        // The aspect takes itself off while the file is still going through its aspects, which is
        // the case the test below needs.
        if (leaveWhenTold) mFile->RemoveAspect(this);
        return 0;
    }
    bool leaveWhenTold = false;

private:
    File* mFile;
    u16 mKind;
    char mName;
    std::string& mLog;
};

// A file's aspects hear each message in the order they came, once each, and the first of a kind
// answers for it, as they come and go, also when one leaves while it handles a message.
TEST(FileWin, KeepsItsAspectsInTheOrderTheyCameAsTheyComeAndGo) {
    test::TempFolder folder;
    auto file = FileAt(folder / "aspects.bin");
    std::string log;
    // Sends one message to all aspects and answers the names in the order they heard it; the log
    // is cleared first, so each call stands alone.
    auto told = [&] {
        log.clear();
        file->SendMessageToAll(kMessageDiscardPages, nullptr);
        return log;
    };
    // The last two share kind 1, so that a lookup by kind has to choose between them.
    smart_ptr<NamedAspect> a(new NamedAspect(file.get(), 0, 'a', log)), b(new NamedAspect(file.get(), 1, 'b', log)),
        c(new NamedAspect(file.get(), 1, 'c', log));
    EXPECT_EQ(told(), "");
    // Adding an aspect that is already there changes neither its place nor how often it is told:
    // five calls give abc.
    for (NamedAspect* aspect : {a.get(), b.get(), a.get(), c.get(), b.get()}) file->AddAspect(aspect);
    EXPECT_EQ(told(), "abc");
    EXPECT_EQ(file->get_Aspect(1), b.get());
    file->RemoveAspect(a.get());
    EXPECT_EQ(file->get_Aspect(0), nullptr);
    EXPECT_EQ(told(), "bc");
    // An aspect that left and comes back goes to the end, so the order becomes b, c, a.
    file->AddAspect(a.get());
    b->leaveWhenTold = true;
    // The second aspect still hears this message and leaves during it; the two after it must not
    // be skipped. From the next message on it is gone.
    EXPECT_EQ(told(), "bca");
    EXPECT_EQ(told(), "ca");
    // With the former first of kind 1 gone, the next of that kind answers.
    EXPECT_EQ(file->get_Aspect(1), c.get());
    file->RemoveAspect(c.get());
    // This one already left by itself, and removing it once more must do nothing.
    file->RemoveAspect(b.get());
    EXPECT_EQ(told(), "a");
    file->RemoveAspect(a.get());
    EXPECT_EQ(told(), "");
    EXPECT_EQ(file->get_Aspect(0), nullptr);
}

}  // namespace
}  // namespace kor
