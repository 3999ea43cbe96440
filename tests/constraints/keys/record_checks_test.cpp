/*
 * The checks that run while a record is written are tested here by setting a field's current value
 * and calling CheckInsert, CheckUpdate or CheckUpdateOfSet directly. The key constraints compare
 * that value, or the result of a formula for a calculated field, with what the records of the
 * table hold. A foreign key passes the question on to its link. Because the current value is
 * shared by all checks on the field, it has to be set before the call that is to judge it.
 */
#include <gtest/gtest.h>

#include "constraints/foreign_key.h"
#include "constraints/key_constraints.h"
#include "constraints/support/key_table.h"
#include "frame/error_codes.h"
#include "kor/method.h"
#include "kshared/sets/array_set.h"

namespace kor {
namespace {

using test::CodeOf;
using test::KeyTable;
using test::Long;
using test::NullLong;

// Records 1 and 2 hold 10 and 20; record 3 holds NULL.
class RecordChecks : public ::testing::Test {
protected:
    void SetUp() override {
        table->Put(id, 1, Long(10));
        table->Put(id, 2, Long(20));
        table->Put(id, 3, NullLong());
    }

    // The constraint is not added to the table, so the field's flags and index stay as the test
    // set them. It gets its name here because the errors carry it.
    smart_ptr<I_Constraint> Make(bool primary) {
        if (primary) return new Constraint_PrimaryKey_1(String("PK_t"), kConstraintOfTable, &id, false);
        return new Constraint_Unique(String("U_t_id"), kConstraintOfTable, &id, false);
    }

    smart_ptr<KeyTable> table = make_counted<KeyTable>("t");
    test::KeyField& id = table->AddKeyField("id");
};

// CodeOf gives 0 when nothing was thrown, so this can stand beside the error codes in the table of
// cases.
constexpr u32 kPasses = 0;

TEST_F(RecordChecks, RefuseAValueAnotherRecordHoldsAndAPrimaryKeyAlsoNull) {
    struct Case {
        const char* what;
        bool update;  // of record 2, else an insert
        smart_ptr<I_Value> value;
        u32 primaryKey;
        u32 unique;
    };
    // Record 2 holds 20, so writing 20 to it finds just itself and passes, while 10 collides with
    // record 1. Record 3 already holds NULL, and yet a second NULL passes the unique constraint,
    // since NULLs do not count as equal; the primary key refuses NULL outright.
    const Case cases[] = {
        {"insert of a new value", false, Long(30), kPasses, kPasses},
        {"insert of a value in use", false, Long(10), err::kPrimaryKeyViolated, err::kUniqueViolated},
        {"insert of NULL", false, NullLong(), err::kPrimaryKeyViolated, kPasses},
        {"update keeping its own value", true, Long(20), kPasses, kPasses},
        {"update to a new value", true, Long(25), kPasses, kPasses},
        {"update to another record's value", true, Long(10), err::kPrimaryKeyViolated, err::kUniqueViolated},
        {"update to NULL", true, NullLong(), err::kPrimaryKeyViolated, kPasses},
    };
    // Both kinds of key judge the same value, which shows that they differ in their error code and
    // in how they treat NULL.
    for (const Case& c : cases)
        for (bool primary : {true, false}) {
            smart_ptr<I_Constraint> key = Make(primary);
            id.SetCurrent(c.value);
            const u32 code = CodeOf([&] { c.update ? key->CheckUpdate(2) : key->CheckInsert(); });
            EXPECT_EQ(code, primary ? c.primaryKey : c.unique) << c.what << (primary ? ", primary key" : ", unique");
        }
}

TEST_F(RecordChecks, LetAnAutoIncrementKeyInWithoutALook) {
    id.mStorage->mFlags |= kFieldAutoInc;
    // Record 1 already holds 10, so without the auto-increment flag this insert would be refused
    // as a duplicate.
    id.SetCurrent(Long(10));
    EXPECT_EQ(CodeOf([&] { Make(true)->CheckInsert(); }), kPasses);
}

TEST_F(RecordChecks, RefuseOneValueForSeveralRecordsUnlessAUniqueFieldTakesNull) {
    smart_ptr<ArraySet> two = make_counted<ArraySet>();
    two->Append(1);
    two->Append(2);
    smart_ptr<ArraySet> one = make_counted<ArraySet>();
    one->Append(1);

    // No record holds 40, so the refusal comes from writing one value to two records at once. For
    // the set with one record the same value passes.
    id.SetCurrent(Long(40));
    EXPECT_EQ(CodeOf([&] { Make(true)->CheckUpdateOfSet(two); }), err::kPrimaryKeyViolated);
    EXPECT_EQ(CodeOf([&] { Make(false)->CheckUpdateOfSet(two); }), err::kUniqueViolated);
    EXPECT_EQ(CodeOf([&] { Make(true)->CheckUpdateOfSet(one); }), kPasses);
    // Two records may both become NULL under the unique constraint, as NULLs do not collide, but
    // not under the primary key.
    id.SetCurrent(NullLong());
    EXPECT_EQ(CodeOf([&] { Make(true)->CheckUpdateOfSet(two); }), err::kPrimaryKeyViolated);
    EXPECT_EQ(CodeOf([&] { Make(false)->CheckUpdateOfSet(two); }), kPasses);
}

// A formula whose result is fixed; it notes whether the record's values stood ready.
class FixedFormula final : public Unknown_Imp<I_Method> {
public:
    explicit FixedFormula(i32 result) : mResult(result) {}

    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const UChar*) override {}
    bool get_IsValid() override { return true; }
    EMethodKind get_Kind() const override { return kMethodSql; }
    void put_Kind(EMethodKind) override {}
    bool Compile() override { return true; }
    // The state of the flag is copied at the moment of the call, so a caller that sets it and
    // clears it again afterwards is still noticed. The result goes into the value the caller
    // passed in.
    void CalculateValue(RecID rec, const smart_ptr<I_Value>& value) override {
        mPresentWhileCalculating = mPresent;
        mAskedFor = rec;
        value->put_Long(mResult);
    }
    bool get_IsChanged() const override { return false; }
    bool RefersToField(const smart_ptr<I_Field>&) const override { return false; }
    void put_Field(const smart_ptr<I_Field>&) override {}
    void put_ValuesPresent(bool present) override { mPresent = present; }

    i32 mResult;
    bool mPresent = false;
    bool mPresentWhileCalculating = false;
    // The start value differs from 0, the record number the test expects, so a formula that was
    // not called cannot be taken for one called with 0.
    RecID mAskedFor = 99;
    String mText;
};

TEST_F(RecordChecks, WorkOutTheValueOfACalculatedKeyFromTheRecordBeingWritten) {
    // The formula gives 10, which record 1 holds, while the buffer gets 99, which no record holds.
    // A check that used the buffer instead of the formula would let the insert pass.
    smart_ptr<FixedFormula> formula = make_counted<FixedFormula>(10);
    id.mStorage->mFlags |= kFieldMethod;
    id.mMethod = formula;
    id.SetCurrent(Long(99));  // what the buffer held before the record's fields changed
    // The formula reads the buffers (RecID 0) as they are; marking the values present would
    // make it read those before the change.
    EXPECT_EQ(CodeOf([&] { Make(false)->CheckInsert(); }), err::kUniqueViolated);
    EXPECT_EQ(formula->mAskedFor, 0u);
    EXPECT_FALSE(formula->mPresentWhileCalculating);
    // Now the formula gives 20, the value of record 2. The update is of record 2, so the match is
    // the record itself and is no duplicate.
    formula->mResult = 20;
    EXPECT_EQ(CodeOf([&] { Make(false)->CheckUpdate(2); }), kPasses) << "record 2 keeps its own value";
    EXPECT_EQ(formula->mAskedFor, 0u);
    EXPECT_EQ(id.get_Value()->get_Long(), 99) << "the buffer is left alone";
}

TEST_F(RecordChecks, NameTheTableAndTheConstraint) {
    id.SetCurrent(Long(10));
    try {
        Make(true)->CheckInsert();
        // Without this line the test would succeed when nothing is thrown, because the
        // expectations are in the handler.
        FAIL() << "a taken key passed";
    } catch (const xConstraintError& e) {
        EXPECT_EQ(String(e.get_Text(1)), String("t"));
        EXPECT_EQ(String(e.get_Text(2)), String("PK_t"));
    }
}

TEST_F(RecordChecks, LeaveEverythingToTheLinkForAForeignKey) {
    smart_ptr<KeyTable> orders = make_counted<KeyTable>("orders");
    test::KeyField& customer = orders->AddKeyField("customer");
    // The constraint below gets the key as a raw pointer, so this smart pointer holds it for the
    // rest of the test.
    smart_ptr<I_Constraint> key = Make(true);
    smart_ptr<test::FakeLink> link = make_counted<test::FakeLink>("FK_orders_customer");
    smart_ptr<I_Constraint> fk(
        new Constraint_ForeignKey(String("FK_orders_customer"), kConstraintOfTable, &customer, link, key.get(), false));
    EXPECT_EQ(CodeOf([&] { fk->CheckInsert(); }), kPasses);
    // The link double now refuses. The same foreign key that let the insert through reports a
    // violation, so the answer is the link's own.
    link->mRefuses = true;
    EXPECT_EQ(CodeOf([&] { fk->CheckUpdate(4); }), err::kForeignKeyViolated);
    // Insert and update put the same question to the link. It is asked about record 0 even though
    // the update names record 4, because 0 stands for the values in the buffers.
    EXPECT_EQ(link->mCalls, (std::vector<std::string>{"update? orders 0", "update? orders 0"}))
        << "the link judges the values being written";
    EXPECT_TRUE(fk->UsesLink(link));
    EXPECT_EQ(fk->get_Link().get(), static_cast<I_Link*>(link.get()));
}

}  // namespace
}  // namespace kor
