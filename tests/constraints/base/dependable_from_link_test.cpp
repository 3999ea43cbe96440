#include <gtest/gtest.h>

#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "frame/error_codes.h"

namespace kor {
namespace {

using test::FakeLink;
using test::KeyTable;

// A key of table "k" and the links of two foreign keys that refer to it.
class KeyDependents : public ::testing::Test {
protected:
    void SetUp() override {
        table->mCurrentRecord = 7;
        key->AddLink(first);
        key->AddLink(second);
    }

    smart_ptr<KeyTable> table = make_counted<KeyTable>("k");
    test::KeyField& id = table->AddKeyField("id");
    smart_ptr<Constraint_PrimaryKey_1> key{new Constraint_PrimaryKey_1(String("PK_k"), kConstraintOfTable, &id, false)};
    smart_ptr<FakeLink> first = make_counted<FakeLink>("one");
    smart_ptr<FakeLink> second = make_counted<FakeLink>("two");
};

TEST_F(KeyDependents, AskAndTellEveryLinkInTurnWithTheCurrentRecordForZero) {
    key->CheckDeletion(0);
    key->DeleteDependents(3);
    key->UpdateDependents(4);
    const std::vector<std::string> expected = {"delete? k 7", "deleted k 3 now", "updated k 4 asked"};
    EXPECT_EQ(first->mCalls, expected);
    EXPECT_EQ(second->mCalls, expected);
}

TEST_F(KeyDependents, StopAtTheFirstLinkThatRefusesAndNameIt) {
    first->mRefuses = true;
    try {
        key->CheckDeletion(5);
        FAIL() << "the deletion passed";
    } catch (const xConstraintError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kForeignKeyViolated);
        EXPECT_EQ(String(e.get_Text(1)), String("k"));
        EXPECT_EQ(String(e.get_Text(2)), String("one"));
    }
    EXPECT_TRUE(second->mCalls.empty());

    id.SetCurrent(test::Long(1));
    EXPECT_EQ(test::CodeOf([&] { key->CheckUpdate(5); }), err::kForeignKeyViolated)
        << "a key record's change is put to the links too";
}

TEST_F(KeyDependents, KeepTheKeyUntilTheLastLinkHasLeft) {
    try {
        key->OnRemove();
        FAIL() << "the key went with links depending on it";
    } catch (const xConstraintError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kConstraintHasDependents);
        EXPECT_EQ(String(e.get_Text(1)), String("PK_k"));
        EXPECT_EQ(String(e.get_Text(2)), String("k"));
        EXPECT_EQ(String(e.get_Text(3)), String("one, two"));
    }
    key->RemoveLink(first);
    key->RemoveLink(first);  // a link that is not there any more changes nothing
    EXPECT_EQ(key->get_DependentCount(), 1u);
    key->RemoveLink(second);
    id.mStorage->mFlags = kFieldIndexed | kFieldUnique;
    id.mStorage->mIndex = test::IndexState::kUnique;
    EXPECT_NO_THROW(key->OnRemove());
    EXPECT_EQ(id.mStorage->mIndex, test::IndexState::kPlain) << "the index stays, no longer unique";
    EXPECT_FALSE(id.get_Unique());
}

}  // namespace
}  // namespace kor
