/*
 * Checks the registry that knows the databases of the whole process. A test database enters it on
 * construction and leaves it on destruction, whether open or closed, while lookups by position or
 * name see only the open ones. The registry is shared by all these tests, so each must let go of
 * its databases before the next begins; the local smart pointers do this. Flushing and closing go
 * through Destroy_Databases, whose effects are read from counters and hooks in the test databases.
 */
#include "kshared/registry/database_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "kshared/base/exception.h"
#include "kshared/registry/test_database.h"

namespace kor {
namespace {

using test::TestDatabase;

DatabaseManager& Registry() { return *DatabaseManager::get_DatabaseManager(); }

// Copies the registry's list, so an expected order can be compared with it as a whole.
std::vector<I_RegisteredDatabase*> Listed() {
    const auto& all = Registry().get_Databases();
    return {all.begin(), all.end()};
}

// Positions start at 1, so the loop includes the count itself.
std::vector<I_RegisteredDatabase*> OpenByPosition() {
    std::vector<I_RegisteredDatabase*> open;
    for (u32 i = 1; i <= Registry().get_DatabaseCount(); ++i) open.push_back(Registry().get_Database(i));
    return open;
}

TEST(DatabaseManager, ListsEveryLiveDatabaseInOrderOfConstruction) {
    // Fails at once if something is still registered, since the exact lists below would then be
    // wrong.
    ASSERT_TRUE(Listed().empty());
    smart_ptr<TestDatabase> a(new TestDatabase(u"a.kdb"));
    smart_ptr<TestDatabase> b(new TestDatabase(u"b.kdb", false));
    const smart_ptr<TestDatabase> c(new TestDatabase(u"c.kdb"));
    Registry().RegisterDatabase(a.get());
    EXPECT_EQ(Listed(), (std::vector<I_RegisteredDatabase*>{a.get(), b.get(), c.get()}))
        << "closed databases stand too, and a second registration changes nothing";

    b = nullptr;
    EXPECT_EQ(Listed(), (std::vector<I_RegisteredDatabase*>{a.get(), c.get()}));
    // b is null by now, so this checks that unregistering null leaves the list as it was.
    Registry().UnRegisterDatabase(b.get());
    a = nullptr;
    EXPECT_EQ(Listed(), (std::vector<I_RegisteredDatabase*>{c.get()}));
}

TEST(DatabaseManager, NumbersOnlyTheOpenDatabasesInOrderOfRegistration) {
    const smart_ptr<TestDatabase> a(new TestDatabase(u"a.kdb"));
    const smart_ptr<TestDatabase> b(new TestDatabase(u"b.kdb", false));
    const smart_ptr<TestDatabase> c(new TestDatabase(u"c.kdb"));
    // The closed b takes no number, which moves c up to position 2 and leaves position 3 empty.
    EXPECT_EQ(OpenByPosition(), (std::vector<I_RegisteredDatabase*>{a.get(), c.get()}));
    EXPECT_EQ(Registry().get_Database(0u), nullptr);
    EXPECT_EQ(Registry().get_Database(3u), nullptr);

    a->Close();
    b->Reopen();
    // b was opened last but stands before c, because the order of registration counts and not that
    // of opening.
    EXPECT_EQ(OpenByPosition(), (std::vector<I_RegisteredDatabase*>{b.get(), c.get()}));
}

TEST(DatabaseManager, FindsAnOpenDatabaseByItsNameInAnyCaseWithOrWithoutExtension) {
    const smart_ptr<TestDatabase> shop(new TestDatabase(u"Shop.kdb"));
    const smart_ptr<TestDatabase> stock(new TestDatabase(u"stock.kdb", false));
    const smart_ptr<TestDatabase> plain(new TestDatabase(u"plain"));
    const smart_ptr<TestDatabase> dotted(new TestDatabase(u"a.b.kdb"));
    const smart_ptr<TestDatabase> unnamed(new TestDatabase(u""));

    // A name matches in full or up to its first dot: "a" finds "a.b.kdb", but "a.b" does not, and
    // neither does a cut extension such as "shop.k". An empty name finds nothing, even with an
    // unnamed database open.
    const struct {
        const char16_t* name;
        I_RegisteredDatabase* found;
    } cases[] = {
        {u"Shop.kdb", shop.get()}, {u"shop.KDB", shop.get()}, {u"SHOP", shop.get()},   {u"shop.k", nullptr},
        {u"sho", nullptr},         {u"stock", nullptr},       {u"stock.kdb", nullptr}, {u"PLAIN", plain.get()},
        {u"pla", nullptr},         {u"a", dotted.get()},      {u"a.b", nullptr},       {u"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Registry().get_Database(String(c.name)), c.found) << String(c.name).toUTF8();
}

TEST(DatabaseManager, ClosesEveryOpenDatabaseAndKeepsThemRegistered) {
    const smart_ptr<TestDatabase> a(new TestDatabase(u"a.kdb"));
    const smart_ptr<TestDatabase> b(new TestDatabase(u"b.kdb", false));
    const smart_ptr<TestDatabase> c(new TestDatabase(u"c.kdb"));

    // With true the open databases are only flushed, one flush each for a and c; with false they
    // are closed.
    Registry().Destroy_Databases(true);
    EXPECT_EQ(a->flushes + b->flushes + c->flushes, 2);
    EXPECT_EQ(Registry().get_DatabaseCount(), 2u) << "flushing leaves them open";

    Registry().Destroy_Databases(false);
    EXPECT_EQ(a->closes, 1);
    EXPECT_EQ(b->closes, 0) << "a closed database is left alone";
    EXPECT_EQ(c->closes, 1);
    EXPECT_EQ(Registry().get_DatabaseCount(), 0u);
    EXPECT_EQ(Listed().size(), 3u) << "the host still holds them";
    // Only the test's own pointer counts, so the registry keeps no reference that would hold a
    // database alive.
    EXPECT_EQ(a->get_RefCount(), 1u);
}

TEST(DatabaseManager, ClosesTheOthersWhenOneFailsThenPassesTheFirstFailureOn) {
    const smart_ptr<TestDatabase> a(new TestDatabase(u"a.kdb"));
    const smart_ptr<TestDatabase> b(new TestDatabase(u"b.kdb"));
    const smart_ptr<TestDatabase> c(new TestDatabase(u"c.kdb"));
    // The two codes differ, so the one that arrives shows which failure was passed on: that of a,
    // which registered first.
    a->onFlushOrClose = [] { throw xException(0x59506); };
    b->onFlushOrClose = [] { throw xException(0x59505); };

    try {
        Registry().Destroy_Databases(false);
        ADD_FAILURE() << "the failures were swallowed";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59506u);
    }
    EXPECT_EQ(c->closes, 1);
    // a and b count as closed although their hooks threw.
    EXPECT_EQ(Registry().get_DatabaseCount(), 0u);
}

TEST(DatabaseManager, SkipsADatabaseThatAnotherDestroyedWhileClosing) {
    const smart_ptr<TestDatabase> first(new TestDatabase(u"first.kdb"));
    smart_ptr<TestDatabase> second(new TestDatabase(u"second.kdb"));
    // Closing the first database drops the last reference to the second, which is destroyed while
    // Destroy_Databases is still at work. A walk over pointers gathered beforehand has to check
    // that each is still registered, or it would call into a dead object.
    first->onFlushOrClose = [&second] { second = nullptr; };

    Registry().Destroy_Databases(false);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(Listed(), (std::vector<I_RegisteredDatabase*>{first.get()}));
}

}  // namespace
}  // namespace kor
