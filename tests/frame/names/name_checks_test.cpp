#include "frame/names/name_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/names/fake_database.h"
#include "frame/support/temp_folder.h"
#include "kor/engine.h"
#include "kor/exceptions.h"

namespace kor {
namespace {

using test::FakeDatabase;

enum class Kind { kTable, kLink, kView, kTrigger, kProcedure };

std::vector<String>& NamesOf(FakeDatabase& database, Kind kind) {
    switch (kind) {
        case Kind::kTable:
            return database.tables;
        case Kind::kLink:
            return database.links;
        case Kind::kView:
            return database.views;
        case Kind::kTrigger:
            return database.triggers;
        case Kind::kProcedure:
            return database.procedures;
    }
    return database.tables;
}

using Check = void (*)(const I_Database&, const String&);

template <class Error>
bool IsA(const xException& e) {
    return dynamic_cast<const Error*>(&e) != nullptr;
}

TEST(NameChecks, RefuseANameTakenInTheirOwnNameSpaceInAnyLetterCase) {
    const struct {
        const char* what;
        Check check;
        Kind existing;
        u32 code;  // 0: the name is free
        bool (*isArea)(const xException&);
    } cases[] = {
        {"table after table", CheckTableNameIsUnique, Kind::kTable, 0x70506, IsA<xTableError>},
        {"table after link", CheckTableNameIsUnique, Kind::kLink, 0x70506, IsA<xTableError>},
        {"table after view", CheckTableNameIsUnique, Kind::kView, 0, nullptr},
        {"table after trigger", CheckTableNameIsUnique, Kind::kTrigger, 0, nullptr},
        {"table after procedure", CheckTableNameIsUnique, Kind::kProcedure, 0, nullptr},
        {"link after table", CheckLinkNameIsUnique, Kind::kTable, 0x81501, IsA<xLinkError>},
        {"link after link", CheckLinkNameIsUnique, Kind::kLink, 0x81501, IsA<xLinkError>},
        {"link after view", CheckLinkNameIsUnique, Kind::kView, 0, nullptr},
        {"view after view", CheckViewNameIsUnique, Kind::kView, 0x88502, IsA<xViewError>},
        {"view after table", CheckViewNameIsUnique, Kind::kTable, 0, nullptr},
        {"view after link", CheckViewNameIsUnique, Kind::kLink, 0, nullptr},
        {"trigger after trigger", CheckTriggerNameIsUnique, Kind::kTrigger, 0x91502, IsA<xTriggerError>},
        {"trigger after table", CheckTriggerNameIsUnique, Kind::kTable, 0, nullptr},
        {"trigger after procedure", CheckTriggerNameIsUnique, Kind::kProcedure, 0, nullptr},
        {"procedure after procedure", CheckStoredProcedureNameIsUnique, Kind::kProcedure, 0x92502,
         IsA<xStoredProcedureError>},
        {"procedure after trigger", CheckStoredProcedureNameIsUnique, Kind::kTrigger, 0, nullptr},
        {"procedure after view", CheckStoredProcedureNameIsUnique, Kind::kView, 0, nullptr},
    };
    const EWarningMode mode = gWarningsMode;
    gWarningsMode = kWarningsOff;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const smart_ptr<FakeDatabase> database(new FakeDatabase);
        NamesOf(*database, c.existing).push_back(String("ORDERS"));
        // A name that nothing holds passes every check.
        EXPECT_NO_THROW(c.check(*database, String("customers")));
        if (c.code == 0) {
            EXPECT_NO_THROW(c.check(*database, String("Orders")));
            continue;
        }
        try {
            c.check(*database, String("Orders"));
            ADD_FAILURE() << "no failure";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code);
            EXPECT_TRUE(c.isArea(e));
            ASSERT_NE(e.get_Text(1), nullptr);
            EXPECT_EQ(std::u16string(e.get_Text(1)), u"Orders");
        }
    }
    gWarningsMode = mode;
}

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the checks in every warnings mode and answers what reached the log. The log is one for
// the whole process, made in the folder that is current on the first warning, so this runs in
// a process of its own.
std::string WarningsOfTheChecks() {
    const test::TempFolder folder;
    std::filesystem::current_path(folder.path());
    const smart_ptr<FakeDatabase> database(new FakeDatabase);
    database->tables.push_back(String("Stock"));
    database->views.push_back(String("Orders"));
    for (const EWarningMode mode : {kWarningsOff, static_cast<EWarningMode>(2), kWarningsOn}) {
        gWarningsMode = mode;
        CheckTableNameIsUnique(*database, String("orders"));
        CheckViewNameIsUnique(*database, String("stock"));
        CheckTableNameIsUnique(*database, String("free"));
        CheckViewNameIsUnique(*database, String("free"));
    }
    std::string written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) written += Contents(entry.path());
    std::filesystem::current_path(folder.path().parent_path());
    return written;
}

TEST(NameChecks, WarnOfANameThatAViewAndATableShareOnlyInWarningsModeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fputs(WarningsOfTheChecks().c_str(), stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        testing::StrEq("Table name is unique but it will be hide by the view with name  : orders\n"
                       "View name is unique but it hides the table with name  : stock\n"));
}

}  // namespace
}  // namespace kor
