#include "support/sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kor::fuzz {

namespace {

// Access rights of later kernel versions, for headers that predate them.
constexpr __u64 kRefer = 1ULL << 13;     // version 2
constexpr __u64 kTruncate = 1ULL << 14;  // version 3

[[noreturn]] void Refuse(const char* what) {
    std::fprintf(stderr, "fuzz: cannot confine the program's writes (%s: %s); not running unconfined\n", what,
                 std::strerror(errno));
    std::exit(1);
}

// Every right that changes the file system, as far as this kernel knows them.
__u64 WriteRights(long version) {
    __u64 rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                   LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                   LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (version >= 2) rights |= kRefer;
    if (version >= 3) rights |= kTruncate;
    return rights;
}

// The folders the fuzzer itself writes into, as its command line names them.
std::vector<std::filesystem::path> FuzzerFolders(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (argument.substr(0, flag.size()) != flag) continue;
            const fs::path path(argument.substr(flag.size()));
            // A prefix that ends in "/" is a folder; otherwise its last part starts file names.
            fs::path folder = path.has_filename() ? path.parent_path() : path;
            folders.push_back(folder.empty() ? fs::path(".") : folder);
        }
        std::error_code failure;
        if (!argument.empty() && argument.front() != '-' && fs::is_directory(argument, failure))
            folders.emplace_back(argument);
    }
    return folders;
}

// Whether the program only replays the input files its command line names (as the tests of
// the kept cases do) rather than fuzzing a corpus folder: those inputs are known, so they may
// run where the kernel cannot confine the writes.
bool ReplaysOnlyFiles(int argc, char** argv) {
    bool any = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.empty() || argument.front() == '-') continue;
        std::error_code failure;
        if (!std::filesystem::is_regular_file(argument, failure)) return false;
        any = true;
    }
    return any;
}

std::string gScratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(gScratch, ignored);
}

}  // namespace

std::string ConfineWrites(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Inside the starting folder, whose children the process may remove, so that the scratch
    // folder can go at the end.
    std::string pattern = (fs::current_path() / ".kor-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Refuse("scratch folder");
    gScratch = pattern;
    std::atexit(RemoveScratch);
    setenv("TMPDIR", gScratch.c_str(), 1);

    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1 && ReplaysOnlyFiles(argc, argv)) {
        std::fprintf(stderr, "fuzz: this kernel cannot confine writes; replaying the named inputs unconfined\n");
        return gScratch;
    }
    if (version < 1) Refuse("Landlock");
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = WriteRights(version);
    const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules < 0) Refuse("Landlock ruleset");

    std::vector<fs::path> writable = FuzzerFolders(argc, argv);
    writable.push_back(fs::current_path());
    const auto allow = [&](const fs::path& path, __u64 rights) {
        const int descriptor = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (descriptor < 0) Refuse(path.c_str());
        landlock_path_beneath_attr rule{};
        rule.allowed_access = rights;
        rule.parent_fd = descriptor;
        const long added = syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        close(descriptor);
        if (added != 0) Refuse(path.c_str());
    };
    for (const fs::path& folder : writable) allow(folder, ruleset.handled_access_fs);
    // The fuzzer's own child processes send their output there.
    allow("/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE | (version >= 3 ? kTruncate : 0));
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Refuse("no_new_privs");
    if (syscall(SYS_landlock_restrict_self, rules, 0) != 0) Refuse("Landlock restriction");
    close(rules);
    return gScratch;
}

}  // namespace kor::fuzz
