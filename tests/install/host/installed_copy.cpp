// Checks that an installed engine reads its message files from its own prefix: the folder it found
// is the package's resources folder, and a failure's text is the message stored there. It also
// orders strings, so that the comparison of the foundation's strings links from outside, and sorts
// a table, links two and reads an index style back with nothing but kor/kor.h included.
//
//   installed_copy RESOURCES_FOLDER

#include <kor/kor.h>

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
        sql->SqlExecute(
            "CREATE TABLE t (n LONG); INSERT INTO t VALUES (3); INSERT INTO t VALUES (1); "
            "INSERT INTO t VALUES (2); CREATE TABLE u (m LONG)");
        const kor::smart_ptr<kor::I_Table> t = database->get_Table(kor::String(u"t"));
        const kor::smart_ptr<kor::ArraySet> sorted = t->Sort(nullptr, t->get_Field(kor::String(u"n")), true);
        std::string order;
        for (const kor::RecID record : *sorted) order += std::to_string(record);
        if (order != "231") {
            std::fprintf(stderr, "the records sorted by n are %s, not 231\n", order.c_str());
            ++failures;
        }
        const kor::smart_ptr<kor::I_Table> u = database->get_Table(kor::String(u"u"));
        const kor::smart_ptr<kor::I_Link> link = database->CreateLink(
            kor::String(u"t_u"), kor::kLinkBinary,
            kor::Create_Binary_Link_Properties(t, u, 1, 0, kor::kOnDeletionSetNull, kor::kStorageDefault), false, true);
        if (!link || link->get_LinkType() != kor::kLinkBinary) {
            std::fprintf(stderr, "no binary link was made from its properties\n");
            ++failures;
        }
        // An index style the database hands out is a whole type to the host.
        database->CreateIndexStyle(kor::String(u"words"), false);
        const kor::smart_ptr<kor::I_IndexStyle> style = database->get_IndexStyleAt(1);
        if (!style || style->get_Name() != kor::String(u"words")) {
            std::fprintf(stderr, "the index style made is not the first one\n");
            ++failures;
        }
        database->Close();
    } catch (const kor::xException& failure) {
        std::fprintf(stderr, "error %05X: %s\n", unsigned(failure.get_ErrorCode()), failure.what());
        ++failures;
    }
    kor::KestrolanShutDown();
    return failures == 0 ? 0 : 1;
}
