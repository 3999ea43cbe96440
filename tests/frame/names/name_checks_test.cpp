/*
 * Runs the checks for new names against a database that holds one object named ORDERS. Each case
 * names a check, the kind of the object that is there, and the error expected, if any. Tables and
 * links refuse each other's names, while triggers and procedures each look just at their own kind.
 * Tables and views also exclude each other, but with the error for an unsupported feature and not
 * the one for a taken name.
 */
#include "frame/names/name_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/names/fake_database.h"
#include "kor/engine.h"
#include "kor/exceptions.h"

namespace kor {
namespace {

using test::FakeDatabase;

enum class Kind { kTable, kLink, kView, kTrigger, kProcedure };

// Gives the list itself and not a copy, so that the caller can add a name to the database.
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
    // Reached just for a value outside the enumerators, as each of them returns above.
    return database.tables;
}

using Check = void (*)(const I_Database&, const String&);

template <class Error>
bool IsA(const xException& e) {
    // The cast of a pointer gives null for another class, where the cast of a reference would
    // throw. Each instance has the plain signature that the isArea column holds.
    return dynamic_cast<const Error*>(&e) != nullptr;
}

TEST(NameChecks, RefuseANameTakenInTheirOwnNameSpaceInAnyLetterCase) {
    const struct {
        const char* what;
        Check check;
        Kind existing;
        u32 code;  // 0: the name is free
        // Null where the name is free; the loop goes on to the next case before it would be
        // called.
        bool (*isArea)(const xException&);
    } cases[] = {
        {"table after table", CheckTableNameIsUnique, Kind::kTable, 0x70506, IsA<xTableError>},
        {"table after link", CheckTableNameIsUnique, Kind::kLink, 0x70506, IsA<xTableError>},
        // SQL would read the view and never reach the table.
        {"table after view", CheckTableNameIsUnique, Kind::kView, 0x0A000, IsA<xFeatureError>},
        {"table after trigger", CheckTableNameIsUnique, Kind::kTrigger, 0, nullptr},
        {"table after procedure", CheckTableNameIsUnique, Kind::kProcedure, 0, nullptr},
        {"link after table", CheckLinkNameIsUnique, Kind::kTable, 0x81501, IsA<xLinkError>},
        {"link after link", CheckLinkNameIsUnique, Kind::kLink, 0x81501, IsA<xLinkError>},
        {"link after view", CheckLinkNameIsUnique, Kind::kView, 0, nullptr},
        {"view after view", CheckViewNameIsUnique, Kind::kView, 0x88502, IsA<xViewError>},
        {"view after table", CheckViewNameIsUnique, Kind::kTable, 0x0A000, IsA<xFeatureError>},
        {"view after link", CheckViewNameIsUnique, Kind::kLink, 0, nullptr},
        {"trigger after trigger", CheckTriggerNameIsUnique, Kind::kTrigger, 0x91502, IsA<xTriggerError>},
        {"trigger after table", CheckTriggerNameIsUnique, Kind::kTable, 0, nullptr},
        {"trigger after procedure", CheckTriggerNameIsUnique, Kind::kProcedure, 0, nullptr},
        {"procedure after procedure", CheckStoredProcedureNameIsUnique, Kind::kProcedure, 0x92502,
         IsA<xStoredProcedureError>},
        {"procedure after trigger", CheckStoredProcedureNameIsUnique, Kind::kTrigger, 0, nullptr},
        {"procedure after view", CheckStoredProcedureNameIsUnique, Kind::kView, 0, nullptr},
    };
    // The mode is global and outlives this test, so its value is kept here and put back after the
    // loop.
    const EWarningMode mode = gWarningsMode;
    gWarningsMode = kWarningsOff;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const smart_ptr<FakeDatabase> database(new FakeDatabase);
        // Held in capitals and asked for as Orders below, so a check that compared exact letters
        // would let the name pass.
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
            // A string cannot be built from a null pointer, so the test stops here if there is no
            // text.
            ASSERT_NE(e.get_Text(1), nullptr);
            // This search does respect letter case: the message must give the name as it was asked
            // for, not the ORDERS that is held.
            EXPECT_NE(std::u16string(e.get_Text(1)).find(u"Orders"), std::u16string::npos);
        }
    }
    gWarningsMode = mode;
}

}  // namespace
}  // namespace kor
