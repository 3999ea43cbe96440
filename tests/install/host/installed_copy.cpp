// Checks that an installed engine reads its message files from its own prefix: the folder it found
// is the package's resources folder, and a failure's text is the message stored there. It also
// orders strings, so that the comparison of the foundation's strings links from outside.
//
//   installed_copy RESOURCES_FOLDER

#include <kor/kor.h>
#include <kor/sql.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* expectedFolder = argv[1];
    kor::KestrolanInit(1 << 20);
    int failures = 0;
    const auto folder = kor::query_interface<kor::I_Disk_Location>(kor::gComponentsPath);
    const std::string found = folder ? folder->get_Path().toUTF8() : std::string();
    std::error_code error;
    if (found.empty() || !std::filesystem::equivalent(found, expectedFolder, error)) {
        std::fprintf(stderr, "resources found in \"%s\", not in \"%s\"\n", found.c_str(), expectedFolder);
        ++failures;
    }
    const std::set<kor::String> names{kor::String(u"pear"), kor::String(u"Apple"), kor::String(u"apple")};
    if (names.size() != 3 || *names.begin() != kor::String(u"Apple") || !(kor::String(u"b") > kor::String(u"a"))) {
        std::fprintf(stderr, "strings are not ordered by their code units\n");
        ++failures;
    }
    try {
        const auto sql = kor::ksql::CreateSqlDatabase(kor::kStorageRAM);
        const auto database = kor::query_interface<kor::I_Database>(sql.get());
        database->put_Location(kor::CreateDiskLocation(std::string("installed_copy.kdb")));
        database->Create();
        try {
            sql->SqlExecute("SELECT * FROM nowhere");
            std::fprintf(stderr, "a query of a missing table succeeded\n");
            ++failures;
        } catch (const kor::xException& failure) {
            const std::string text = failure.get_ErrorString().toUTF8();
            if (text.find("There is no table or view named \"nowhere\".") == std::string::npos) {
                std::fprintf(stderr, "the message \"%s\" does not come from the message files\n", text.c_str());
                ++failures;
            }
        }
        database->Close();
    } catch (const kor::xException& failure) {
        std::fprintf(stderr, "error %05X: %s\n", unsigned(failure.get_ErrorCode()), failure.what());
        ++failures;
    }
    kor::KestrolanShutDown();
    return failures == 0 ? 0 : 1;
}
