/*
 * Checks how lookups of open databases by number and by name answer when nothing fits, and what
 * stopping the engine does to databases that a host still holds. A test database enters the shared
 * registry as it is made, and the registry adds no reference, so the test's smart pointer alone
 * decides how long the entry stays.
 */
#include "frame/queries/open_database_queries.h"

#include <gtest/gtest.h>

#include "kor/engine.h"
#include "kshared/registry/database_manager.h"
#include "kshared/registry/test_database.h"
#include "support/engine_fixture.h"

namespace kor {
namespace {

using test::TestDatabase;

TEST(OpenDatabases, AnswerNoneForARegisteredObjectThatIsNoEngineDatabase) {
    const smart_ptr<TestDatabase> foreign(new TestDatabase(u"foreign.kdb"));
    // Proves that the object is registered under number 1, so the null answers below come from its
    // type and not from an empty registry.
    ASSERT_EQ(DatabaseManager::get_DatabaseManager()->get_Database(1u), foreign.get());
    EXPECT_EQ(get_Database(1u), nullptr);
    EXPECT_EQ(get_Database(u"FOREIGN"), nullptr);
    EXPECT_EQ(foreign->get_RefCount(), 1u);
}

TEST(OpenDatabases, AnswerNoneForANumberOrNameThatNamesNone) {
    EXPECT_EQ(get_Database(0u), nullptr);
    EXPECT_EQ(get_Database(1u), nullptr);
    EXPECT_EQ(get_Database(u"shop"), nullptr);
    EXPECT_EQ(get_Database(static_cast<const UChar*>(nullptr)), nullptr);
}

TEST(EngineShutDown, ClosesTheDatabasesAHostStillHoldsAndLeavesThemUsable) {
    for (int round = 0; round < 2; ++round) {
        const smart_ptr<TestDatabase> open(new TestDatabase(u"open.kdb"));
        const smart_ptr<TestDatabase> closed(new TestDatabase(u"closed.kdb", false));
        KestrolanShutDown();
        EXPECT_EQ(open->closes, 1);
        EXPECT_EQ(closed->closes, 0);
        EXPECT_EQ(DatabaseManager::get_DatabaseManager()->get_Databases().get_Count(), 2u);

        KestrolanShutDown();
        EXPECT_EQ(open->closes, 1) << "a stopped engine closes nothing";
        // The engine must run again before the next round, because a stopped one would leave that
        // round's open database alone.
        ASSERT_NE(KestrolanInit(test::EngineEnvironment::kCacheSize), 0u);
        open->Reopen();
    }
    EXPECT_TRUE(DatabaseManager::get_DatabaseManager()->get_Databases().get_IsEmpty());
}

}  // namespace
}  // namespace kor
