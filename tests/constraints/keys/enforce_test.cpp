/*
 * Activating a key constraint over existing records changes the field's flags, its index and its
 * stored properties, or leaves the field as it was when it is refused. The constraints are built
 * directly, added to a table and then put in force with ActivateConstraint, and these two steps
 * have separate effects that the tests tell apart. The storage double keeps the flags, the state
 * of the index and a count of builds, so an unwanted rebuild shows up even when the final state
 * looks right.
 */
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "frame/error_codes.h"
#include "kshared/values/value_string.h"
#include "text/locale/localizable_imp.h"

namespace kor {
namespace {

using test::CodeOf;
using test::IndexState;
using test::KeyTable;
using test::Long;
using test::NullLong;

// Locale settings of their own, as a string field carries them.
class FieldLocale final : public Unknown_Over<Localizable_Imp, I_Localizable> {
public:
    FieldLocale() : Unknown_Over(DefaultLocale::kOwn) {}
    bool get_IsByteSwapped() const override { return false; }

private:
    // With a private destructor the object cannot be a local variable; it has to be made on the
    // heap and end through its reference count.
    ~FieldLocale() override = default;
};

// A field that is nullable and has a plain index of its own before a key is tried.
class Enforce : public ::testing::Test {
protected:
    // The state is written straight into the storage double, so a test can call this again to
    // start over. The build count begins at 1 to stand for the plain index; a rebuild would move
    // it on.
    void SetUp() override {
        code.mStorage->mFlags = kFieldNullable | kFieldIndexed;
        code.mStorage->mIndex = IndexState::kPlain;
        code.mStorage->mBuilds = 1;
    }

    // This adds the constraint without putting it in force. Tests that look at the effect of
    // adding alone call it directly.
    smart_ptr<I_Constraint> Add(bool primary, test::KeyField& field) {
        smart_ptr<I_Constraint> c;
        if (primary)
            c = new Constraint_PrimaryKey_1(String(), kConstraintOfTable, &field, false);
        else
            c = new Constraint_Unique(String(), kConstraintOfTable, &field, false);
        table->AddConstraint(c);
        return c;
    }
    // Only the activation is wrapped by CodeOf. An exception while adding would fail the test
    // instead of passing for a refusal.
    u32 Commit(bool primary, test::KeyField& field) {
        smart_ptr<I_Constraint> c = Add(primary, field);
        return CodeOf([&] { table->ActivateConstraint(c); });
    }
    // The values repeat those of SetUp and have to change with them. A constraint count of 0 means
    // that the table took the refused constraint out again.
    void ExpectAsBefore(const char* what) {
        EXPECT_EQ(code.mStorage->mFlags, kFieldNullable | kFieldIndexed) << what;
        EXPECT_EQ(code.mStorage->mIndex, IndexState::kPlain) << what;
        EXPECT_EQ(code.mStorage->mBuilds, 1) << what << ": the index was built again";
        EXPECT_EQ(table->get_ConstraintCount(), 0) << what;
    }

    smart_ptr<KeyTable> table = make_counted<KeyTable>("t");
    test::KeyField& code = table->AddKeyField("code");
};

TEST_F(Enforce, RefusesExistingRecordsThatBreakTheKeyAndLeavesTheFieldAsItWas) {
    struct Case {
        const char* what;
        bool primary;
        std::vector<smart_ptr<I_Value>> values;
        u32 expected;
    };
    // The equal values do not stand side by side: 2 is in records 2 and 4, and 5 is in records 1
    // and 3. In the unique case the NULL between them is allowed, so the duplicate alone causes
    // the refusal.
    const Case cases[] = {
        {"primary key over a duplicate", true, {Long(1), Long(2), Long(3), Long(2)}, err::kPrimaryKeyViolated},
        {"primary key over a NULL", true, {Long(1), NullLong(), Long(3)}, err::kPrimaryKeyViolated},
        {"unique over a duplicate", false, {Long(5), NullLong(), Long(5)}, err::kUniqueViolated},
    };
    for (const Case& c : cases) {
        // The cases share one table and field, so the flags, the live records and the values are
        // all reset. Otherwise records of a longer case would remain for a shorter one.
        SetUp();
        table->mLive.clear();
        code.mValues.clear();
        RecID rec = 0;
        // The counter is raised before use, so the records are numbered from 1.
        for (const smart_ptr<I_Value>& value : c.values) table->Put(code, ++rec, value);
        EXPECT_EQ(Commit(c.primary, code), c.expected) << c.what;
        ExpectAsBefore(c.what);
        EXPECT_TRUE(code.mStored.empty()) << c.what << ": a property was stored";
    }
}

TEST_F(Enforce, BuildsAUniqueIndexOverDistinctValues) {
    table->Put(code, 1, Long(3));
    table->Put(code, 4, Long(1));
    EXPECT_EQ(Commit(true, code), 0u);
    // The primary key takes the nullable flag away; the unique constraint further down leaves it
    // in place and stores no Nullable property.
    EXPECT_EQ(code.mStorage->mFlags, kFieldIndexed | kFieldUnique);
    EXPECT_EQ(code.mStorage->mIndex, IndexState::kUnique);
    // Stored as a unique constraint stores them: a key over an auto-increment field gets no
    // flags when it is registered again, at the next open.
    EXPECT_EQ(code.mStored, (std::map<std::string, bool>{{"Indexed", true}, {"Nullable", false}, {"Unique", true}}))
        << "a primary key stores that the field is indexed, unique and not nullable";

    // A second table keeps the unique constraint apart from the primary key that is now in force
    // on the first.
    smart_ptr<KeyTable> other = make_counted<KeyTable>("u");
    test::KeyField& email = other->AddKeyField("email");
    for (RecID rec : {1u, 2u, 3u}) other->Put(email, rec, NullLong());
    other->Put(email, 5, Long(9));
    smart_ptr<I_Constraint> unique(new Constraint_Unique(String(), kConstraintOfField, &email, false));
    other->AddConstraint(unique);
    EXPECT_EQ(CodeOf([&] { other->ActivateConstraint(unique); }), 0u) << "any number of NULLs";
    EXPECT_EQ(email.mStorage->mFlags, kFieldNullable | kFieldIndexed | kFieldUnique);
    EXPECT_EQ(email.mStorage->mIndex, IndexState::kUnique);
    EXPECT_EQ(email.mStored, (std::map<std::string, bool>{{"Indexed", true}, {"Unique", true}}));
}

TEST_F(Enforce, ComparesTextsUnderTheFieldsCollation) {
    smart_ptr<FieldLocale> locale = make_counted<FieldLocale>();
    test::KeyField& name = table->AddKeyField("name", CreateValue_String(kValueNullable, 20, locale.get()));
    // The text is put into a clone of the field's own value, so it has that value's string type
    // and locale settings, which the comparison needs.
    auto text = [&](const char* t) {
        smart_ptr<I_Value> v = name.mCurrent->Clone(false);
        v->put_String(String(t));
        return v;
    };
    table->Put(name, 1, text("Ann"));
    table->Put(name, 2, text("ANN"));
    EXPECT_EQ(Commit(false, name), 0u) << "case tells the texts apart by default";
    // The constraint that passed has to go first, so that the second attempt judges the same two
    // records afresh.
    table->DropConstraint(table->get_Constraint(1));

    // At primary strength ICU ignores case, so Ann and ANN become equal. The change is made on the
    // locale object after the values were written, and the next activation already follows it.
    locale->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    EXPECT_EQ(Commit(false, name), err::kUniqueViolated);
}

TEST_F(Enforce, PutsTheFieldBackWhenTheIndexCannotBeBuilt) {
    table->Put(code, 1, Long(1));
    // One record holding 1 breaks no key, so the look at the records passes and the failure comes
    // from the index build alone.
    code.mStorage->mFailNextBuild = true;
    // The code is kUniqueViolated although a primary key is tried, because here it is the build
    // that refuses and not the check for duplicates and NULL.
    EXPECT_EQ(Commit(true, code), err::kUniqueViolated);
    EXPECT_EQ(code.mStorage->mFlags, kFieldNullable | kFieldIndexed);
    // By the time the build fails the old index is gone, so undoing means building it anew.
    // ExpectAsBefore, which wants the build count unchanged, would not fit here.
    EXPECT_EQ(code.mStorage->mIndex, IndexState::kPlain) << "the plain index is built again";
    EXPECT_TRUE(code.get_Nullable());
    EXPECT_EQ(table->get_ConstraintCount(), 0);
}

TEST_F(Enforce, LeavesTheFlagsOfAnAutoIncrementKeyWhenItIsAdded) {
    // The assignment replaces all flags, so the field is neither indexed nor unique before the key
    // is added, and adding must not change that.
    code.mStorage->mFlags = kFieldAutoInc;
    code.mStorage->mIndex = IndexState::kNone;
    Add(true, code);
    EXPECT_EQ(code.mStorage->mFlags, kFieldAutoInc);

    test::KeyField& other = table->AddKeyField("other");
    Add(false, other);
    EXPECT_EQ(other.mStorage->mFlags, kFieldNullable | kFieldIndexed | kFieldUnique)
        << "the field is marked before its index is built";
    EXPECT_EQ(other.mStorage->mIndex, IndexState::kNone);
}

TEST_F(Enforce, OfAnIndexConstraintBuildsTheIndexAndRemovalDropsIt) {
    test::KeyField& plain = table->AddKeyField("plain");
    smart_ptr<I_Constraint> index(new Constraint_Index(String(), kConstraintOfField, &plain, false));
    table->AddConstraint(index);
    EXPECT_EQ(index->get_Name(), String("I_t_plain"));
    EXPECT_EQ(plain.mStorage->mIndex, IndexState::kNone) << "adding builds nothing";
    table->ActivateConstraint(index);
    EXPECT_EQ(plain.mStorage->mIndex, IndexState::kPlain);
    EXPECT_TRUE(plain.get_Indexed());
    // Dropping the constraint removes the index and also stores Indexed as false, so the stored
    // property agrees with the field again.
    table->DropConstraint(index);
    EXPECT_EQ(plain.mStorage->mIndex, IndexState::kNone);
    EXPECT_FALSE(plain.get_Indexed());
    EXPECT_EQ(plain.mStored, (std::map<std::string, bool>{{"Indexed", false}}));
}

}  // namespace
}  // namespace kor
