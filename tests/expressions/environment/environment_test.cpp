/*
 * Checks how an Environment and the TableOrAlias entries of its table list are built, copied and
 * released. The tests pass small counted doubles as table and database, then compare names,
 * pointers and reference counts. A TableOrAlias keeps a reference to its table, whereas an
 * Environment points at its database without taking one. A copied Environment shares the bound
 * values and the enclosing scope, but gets a table list of its own.
 */
#include "expressions/environment/environment.h"

#include <gtest/gtest.h>

#include "kshared/values/value_factory.h"
#include "support/doubles/interface_stubs.h"
#include "support/doubles/stub_database_ex.h"
#include "text/locale/localizable_imp.h"

namespace kor {
namespace {

// Adds nothing to the stub but a name, which is what a TableOrAlias falls back to when its alias
// is empty.
class NamedTable final : public Unknown_Over<test::Stub_TableEx, I_Table, I_TableEx> {
public:
    explicit NamedTable(const char16_t* name) : mName(name) {}
    const String& get_Name() const override { return mName; }

private:
    String mName;
};

// Answers for the database interfaces but not for I_Localizable, so an environment built on it
// finds no locale to take a collator from.
class BareDatabase final : public Unknown_Over<test::Stub_DatabaseEx, I_Database, I_DatabaseEx> {};

class LocalizedDatabaseBase : public test::Stub_DatabaseEx, public Localizable_Imp {
public:
    bool get_IsByteSwapped() const override { return false; }
};
class LocalizedDatabase final : public Unknown_Over<LocalizedDatabaseBase, I_Database, I_DatabaseEx, I_Localizable> {};

smart_ptr<ArrayOfSmartPtrs<I_Value>> NoValues() { return nullptr; }

TEST(TableOrAlias, IsNamedByItsAliasElseByItsTable) {
    smart_ptr<I_Table> people(new NamedTable(u"people"));
    // A null text pointer ends up as an empty alias, just as an empty String does, so both entries
    // take the table's name.
    const smart_ptr<TableOrAlias> plain(new TableOrAlias(people, static_cast<const UChar*>(nullptr)));
    const smart_ptr<TableOrAlias> aliased(new TableOrAlias(people, String(u"people2")));
    const smart_ptr<TableOrAlias> empty(new TableOrAlias(people, String()));
    EXPECT_TRUE(plain->alias.isEmpty());
    EXPECT_EQ(plain->get_Name(), String(u"people"));
    EXPECT_EQ(aliased->get_Name(), String(u"people2"));
    EXPECT_EQ(empty->get_Name(), String(u"people"));
    EXPECT_EQ(plain->table, aliased->table);

    // Without a table the alias alone names the entry; with neither, the name is empty rather than
    // an error.
    const smart_ptr<TableOrAlias> none(new TableOrAlias(nullptr, u"x"));
    EXPECT_FALSE(none->table);
    EXPECT_EQ(none->get_Name(), String(u"x"));
    EXPECT_TRUE(smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, String()))->get_Name().isEmpty());
}

TEST(TableOrAlias, AnswersOnlyTheBaseInterface) {
    const smart_ptr<TableOrAlias> entry(new TableOrAlias(nullptr, String(u"a")));
    EXPECT_EQ(entry->QueryInterface(I_Unknown::kIID), static_cast<I_Unknown*>(entry.get()));
    EXPECT_EQ(entry->QueryInterface(I_Table::kIID), nullptr);
}

TEST(TableOrAlias, HoldsItsTableUntilItGoes) {
    smart_ptr<NamedTable> table(new NamedTable(u"t"));
    {
        const smart_ptr<TableOrAlias> entry(new TableOrAlias(table, String(u"a")));
        // One reference is the local pointer's and one the entry's; the second goes when the block
        // ends.
        EXPECT_EQ(table->get_RefCount(), 2u);
    }
    EXPECT_EQ(table->get_RefCount(), 1u);
}

TEST(Environment, TakesTheCollatorOfItsDatabasesLocale) {
    smart_ptr<LocalizedDatabase> database(new LocalizedDatabase);
    ASSERT_NE(database->get_Collator(), nullptr);
    Environment environment(database, NoValues());
    EXPECT_EQ(environment.database, static_cast<I_DatabaseEx*>(database.get()));
    EXPECT_EQ(environment.collator, database->get_Collator());
    // The one reference is the test's own pointer, so the database has to outlive the environment.
    EXPECT_EQ(database->get_RefCount(), 1u);  // borrowed
    ASSERT_TRUE(environment.tables);
    EXPECT_EQ(environment.tables->get_Count(), 0u);

    Environment copy(environment);
    EXPECT_EQ(copy.collator, database->get_Collator());
}

TEST(Environment, HasNoCollatorWithoutADatabaseOrItsLocale) {
    Environment none(nullptr, NoValues());
    EXPECT_EQ(none.database, nullptr);
    EXPECT_EQ(none.collator, nullptr);

    smart_ptr<BareDatabase> bare(new BareDatabase);
    Environment withoutLocale(bare, NoValues());
    EXPECT_EQ(withoutLocale.database, static_cast<I_DatabaseEx*>(bare.get()));
    EXPECT_EQ(withoutLocale.collator, nullptr);
}

TEST(Environment, CopiesShareBoundValuesButNotTheirFromLists) {
    smart_ptr<ArrayOfSmartPtrs<I_Value>> values(new ArrayOfSmartPtrs<I_Value>());
    values->AddItem(internal::CreateValue(kTypeLong, kValueFlagsNone));
    smart_ptr<I_Table> table(new NamedTable(u"t"));
    Environment first(nullptr, values);
    EXPECT_EQ(values->get_RefCount(), 2u);
    first.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table, String(u"a"))));
    Environment outer(nullptr, nullptr);
    // The enclosing scope is given as the address of a local object, so outer must live longer
    // than first and its copies.
    first.enclosing = &outer;
    {
        Environment second(first);
        EXPECT_EQ(second.boundValues, values);
        EXPECT_EQ(second.enclosing, &outer);
        ASSERT_EQ(second.tables->get_Count(), 1u);
        // Items count from 1. The copied list holds the same entry object, so only the list itself
        // is new.
        EXPECT_EQ(second.tables->get_Item(1), first.tables->get_Item(1));
        second.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table, String(u"b"))));
        EXPECT_EQ(second.tables->get_Count(), 2u);
        EXPECT_EQ(first.tables->get_Count(), 1u);
        // Three holders: the test's pointer, first and second. The end of the block gives one
        // back.
        EXPECT_EQ(values->get_RefCount(), 3u);
    }
    EXPECT_EQ(values->get_RefCount(), 2u);
}

}  // namespace
}  // namespace kor
