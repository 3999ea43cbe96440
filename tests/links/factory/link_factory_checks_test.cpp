/*
 * Tests the readers of link properties and the checks that a key field and a pointer field pass
 * before a link on values joins them. The property tests feed the readers null or Long properties.
 * The field tests share two fake tables and make fresh fake fields, whose types and flags decide
 * the refusals; live records and stored values then bring in the comparison of pointers with keys.
 * Values must be set before a check runs, because a fake field fills its index from them once,
 * when asked to be indexed. A refusal is seen as a code or as a caught xLinkError.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "links/link_field_checks.h"
#include "links/link_property_reading.h"
#include "links/support/field_fakes.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

smart_ptr<I_Property> LongProperty(i32 value) { return make_counted<PropertyLong>(String(u"P"), value); }

TEST(LinkPropertyReading, TakesOnlyTheFourRulesAndOtherwiseRestricts) {
    struct Case {
        bool present;
        i32 value;
        u32 rule;
    };
    // Only 1, 2 and 4 come back unchanged. 5 and 7 combine the bits of accepted rules and still
    // give 3, so the value has to be matched whole and not bit by bit.
    const Case cases[] = {{false, 0, 3}, {true, 0, 3}, {true, 1, 1}, {true, 2, 2},
                          {true, 4, 4},  {true, 5, 3}, {true, 7, 3}, {true, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A null pointer stands for a property that was never given, which must read the same as
        // one that is present and holds 0.
        const smart_ptr<I_Property> p = c.present ? LongProperty(c.value) : nullptr;
        EXPECT_EQ(static_cast<u32>(ReadOnDeletion(p)), c.rule);
        EXPECT_EQ(static_cast<u32>(ReadOnUpdate(p)), c.rule);
    }
}

TEST(LinkPropertyReading, ASideIsOneOnlyForOneInItsLow16Bits) {
    EXPECT_EQ(ReadSideType(nullptr), kManyRecords);
    EXPECT_EQ(ReadSideType(LongProperty(0)), kManyRecords);
    EXPECT_EQ(ReadSideType(LongProperty(1)), kOneRecord);
    // 5 has its lowest bit set and is still not one, so testing that bit alone would fail here.
    EXPECT_EQ(ReadSideType(LongProperty(5)), kManyRecords);
    // 0x10001 & 0xFFFF is 1, so the bit above the low half is ignored.
    EXPECT_EQ(ReadSideType(LongProperty(0x10001)), kOneRecord);
}

TEST(LinkPropertyReading, CastsGiveNullForAnObjectOfAnotherKind) {
    // The field keeps a plain pointer to its table, so the table is declared first and destroyed
    // last.
    smart_ptr<FakeTable> table = new FakeTable(1, u"T", 1);
    smart_ptr<CheckedField> field = new CheckedField(u"f", kTypeLong, 0, table.get());
    smart_ptr<FieldList> fields = make_counted<FieldList>();
    fields->AddItem(field);

    // Comparing addresses shows that the cast answers the same object through its other interface,
    // not a copy.
    EXPECT_EQ(CastToTable(table).get(), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(CastToTable(field), nullptr);
    EXPECT_EQ(CastToField(field).get(), static_cast<I_Field*>(field.get()));
    EXPECT_EQ(CastToField(table), nullptr);
    EXPECT_EQ(CastToArrayOfFields(fields).get(), fields.get());
    EXPECT_EQ(CastToArrayOfFields(field), nullptr);
    EXPECT_EQ(CastToField(nullptr), nullptr);
}

// A key field of Persons and a pointer field of Orders; Orders is empty unless a test fills
// it, so that only the checks of the fields themselves run.
class KeyAndPointer : public testing::Test {
protected:
    static constexpr u16 kKeyFlags = kFieldIndexed | kFieldUnique;
    static constexpr u16 kPtrFlags = kFieldIndexed | kFieldNullable;

    smart_ptr<CheckedField> Key(VALUE_TYPE type = kTypeLong, u16 flags = kKeyFlags) {
        return new CheckedField(u"id", type, flags, persons.get());
    }
    smart_ptr<CheckedField> Ptr(VALUE_TYPE type = kTypeLong, u16 flags = kPtrFlags) {
        return new CheckedField(u"person", type, flags, orders.get());
    }
    // Gives 0 when the check passes, otherwise the code of the refusal, so passing and refused
    // cases compare alike.
    u32 Check(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete = kOnDeletionRestrict,
              EOnUpdate onUpdate = kOnUpdateRestrict, bool temporary = false) {
        return CodeOf([&] { CheckKeyAndPtrFields(key, ptr, onDelete, onUpdate, temporary); });
    }
    smart_ptr<FakeTable> persons = new FakeTable(1, u"Persons", 10);
    smart_ptr<FakeTable> orders = new FakeTable(2, u"Orders", 10);

    // A fake table starts with all its records live, here 1 to 10. Left so, the checks of the
    // fields would go on to the stored pointers.
    void SetUp() override { orders->live.clear(); }
};

TEST_F(KeyAndPointer, RefusesFieldsThatCannotFormALink) {
    const u32 kFine = 0;
    struct Case {
        const char* what;
        smart_ptr<CheckedField> key, ptr;
        EOnDeletion onDelete;
        EOnUpdate onUpdate;
        u32 code;
    };
    // Each refused row is meant to break a single rule, so its code shows which check spoke. The
    // row for set null on update deletes by cascade, which leaves the update rule as the only
    // cause. The identity key has neither the unique nor the indexed flag and passes, so
    // kFieldAutoInc stands in for both.
    const Case cases[] = {
        {"a fitting pair", Key(), Ptr(), kOnDeletionRestrict, kOnUpdateRestrict, kFine},
        {"a narrower key", Key(kTypeShort), Ptr(kTypeLLong), kOnDeletionCascade, kOnUpdateCascade, kFine},
        {"signed against unsigned", Key(kTypeLong), Ptr(kTypeULong), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kLinkFieldKindsDiffer},
        {"number against text", Key(kTypeLong), Ptr(kTypeString), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kLinkFieldKindsDiffer},
        {"a wider key", Key(kTypeLLong), Ptr(kTypeLong), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kKeyFieldLargerThanPointer},
        {"set null on delete, pointer not nullable", Key(), Ptr(kTypeLong, kFieldIndexed), kOnDeletionSetNull,
         kOnUpdateRestrict, err::kSetNullOnNotNullable},
        {"set null on update, pointer not nullable", Key(), Ptr(kTypeLong, kFieldIndexed), kOnDeletionCascade,
         kOnUpdateSetNull, err::kSetNullOnNotNullable},
        {"set null, pointer nullable", Key(), Ptr(), kOnDeletionSetNull, kOnUpdateSetNull, kFine},
        {"key not unique", Key(kTypeLong, kFieldIndexed), Ptr(), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kKeyFieldNotUnique},
        {"key unique but not indexed", Key(kTypeLong, kFieldUnique), Ptr(), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kKeyFieldNotIndexed},
        {"identity key without index", Key(kTypeULong, kFieldAutoInc), Ptr(kTypeULong), kOnDeletionRestrict,
         kOnUpdateRestrict, kFine},
        {"pointer not indexed", Key(), Ptr(kTypeLong, kFieldNullable), kOnDeletionRestrict, kOnUpdateRestrict,
         err::kPointerFieldNotIndexed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.key, c.ptr, c.onDelete, c.onUpdate), c.code);
    }
}

TEST_F(KeyAndPointer, NamesTheFieldsOfARefusalKeyFirstForKindsPointerFirstForSize) {
    try {
        CheckKeyAndPtrFields(Key(kTypeLong), Ptr(kTypeULong), kOnDeletionRestrict, kOnUpdateRestrict, false);
        // FAIL returns from the test, so a missing refusal ends it here and the size half does not
        // run.
        FAIL();
    } catch (const xLinkError& e) {
        EXPECT_EQ(String(e.get_Text(1)), String(u"id"));
        EXPECT_EQ(String(e.get_Text(2)), String(u"person"));
    }
    try {
        CheckKeyAndPtrFields(Key(kTypeLLong), Ptr(kTypeLong), kOnDeletionRestrict, kOnUpdateRestrict, false);
        FAIL();
    } catch (const xLinkError& e) {
        EXPECT_EQ(String(e.get_Text(1)), String(u"person"));
        EXPECT_EQ(String(e.get_Text(2)), String(u"id"));
    }
}

TEST_F(KeyAndPointer, ATemporaryLinkChecksOnlyThatBothFieldsExist) {
    // Kinds, flags and the set null rule are all wrong here; without the temporary argument this
    // pair would be refused.
    EXPECT_EQ(Check(Key(kTypeLong, 0), Ptr(kTypeString, 0), kOnDeletionSetNull, kOnUpdateRestrict, true), 0u);
    EXPECT_EQ(Check(nullptr, Ptr(), kOnDeletionRestrict, kOnUpdateRestrict, true), err::kFieldNotFound);
    EXPECT_EQ(Check(Key(), nullptr), err::kFieldNotFound);
}

struct StoredCase {
    const char* what;
    std::vector<i64> keys;  // in records 1, 2 ...
    // Entry i belongs to record i + 1; an empty entry is a live record that holds NULL.
    std::vector<std::optional<i64>> pointers;
    RecID failing;  // 0 when every pointer has its key
};

// In "two values without key" the pointers 9, 4, 1 in records 1, 2, 3 are met as 1, 4, 9. 1 has
// its key and 4 is the first without one, so record 2 is reported although record 1 fails too.
TEST_F(KeyAndPointer, EveryStoredPointerMustNameAStoredKey) {
    const StoredCase cases[] = {
        {"one key named twice", {1, 2}, {1, 1, 2}, 0},
        {"a value without key", {1, 2}, {1, 3}, 2},
        {"NULL pointers name nothing", {2}, {std::nullopt, 2, std::nullopt}, 0},
        {"pointers out of record order", {1, 3, 5}, {5, 1, 3, 5}, 0},
        // The first failure in the order of the values, not of the records.
        {"two values without key", {1}, {9, 4, 1}, 2},
        {"a value below every key", {5, 6}, {6, 2}, 2},
        {"a value above every key", {5, 6}, {5, 8}, 2},
        {"keys to spare", {1, 2, 3, 4, 5, 6, 7}, {7, 3}, 0},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        // New fields for every case: a fake field that already has an index ignores later
        // requests, so a reused one would keep the entries of the case before.
        smart_ptr<CheckedField> key = Key();
        smart_ptr<CheckedField> ptr = Ptr();
        persons->live.clear();
        orders->live.clear();
        for (RecID rec = 1; rec <= c.keys.size(); ++rec) {
            key->values[rec] = c.keys[rec - 1];
            persons->live.insert(rec);
        }
        for (RecID rec = 1; rec <= c.pointers.size(); ++rec) {
            // A NULL pointer gets no entry in the map, but its record still goes live below.
            if (c.pointers[rec - 1]) ptr->values[rec] = *c.pointers[rec - 1];
            orders->live.insert(rec);
        }
        // The fields' indexes are built from their values when the check asks for them.
        try {
            CheckKeyAndPtrFields(key, ptr, kOnDeletionRestrict, kOnUpdateRestrict, false);
            EXPECT_EQ(c.failing, 0u) << "no failure";
        } catch (const xLinkError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kPointerWithoutKey);
            EXPECT_EQ(String(e.get_Text(1)), String(u"person"));
            // If a case that expects no failure is refused, this comparison fails too, since
            // records count from 1 and none is 0.
            EXPECT_EQ(String(e.get_Text(2)), String().setInt(static_cast<i32>(c.failing)));
            EXPECT_EQ(String(e.get_Text(3)), String(u"id"));
        }
        // The fake counts every call of put_Indexed, even one that does nothing, so each field
        // must be asked exactly once, whether the check passes or throws.
        EXPECT_EQ(key->indexRequests, 1);
        EXPECT_EQ(ptr->indexRequests, 1);
    }
}

TEST_F(KeyAndPointer, WithoutKeysOnlyAnEmptyOrAllNullPointerColumnPasses) {
    smart_ptr<CheckedField> key = Key();
    persons->live.clear();

    smart_ptr<CheckedField> allNull = Ptr();
    // Three live records without stored values: the fake answers null for its set of non-null
    // records.
    orders->live = {1, 2, 3};
    EXPECT_EQ(Check(key, allNull), 0u);

    smart_ptr<CheckedField> oneValue = Ptr();
    oneValue->values[3] = 8;
    try {
        CheckKeyAndPtrFields(key, oneValue, kOnDeletionRestrict, kOnUpdateRestrict, false);
        FAIL();
    } catch (const xLinkError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kPointerWithoutKey);
        EXPECT_EQ(String(e.get_Text(2)), String(u"3"));
    }

    // Every record of a pointer that cannot be NULL names something; the lowest is reported.
    orders->live = {4, 6};
    try {
        // This field has no stored values in the fake, so the 4 reported below can only come from
        // the live records of its table.
        CheckKeyAndPtrFields(key, Ptr(kTypeLong, kFieldIndexed), kOnDeletionRestrict, kOnUpdateRestrict, false);
        FAIL();
    } catch (const xLinkError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kPointerWithoutKey);
        EXPECT_EQ(String(e.get_Text(2)), String(u"4"));
    }

    // An empty pointer table passes whatever the keys are.
    orders->live.clear();
    // The field still holds a value for record 3, which is no longer live; the empty table alone
    // must let the pair pass.
    oneValue->values[3] = 99;
    EXPECT_EQ(Check(key, oneValue), 0u);
}

TEST_F(KeyAndPointer, AFieldThatGetsNoIndexIsNotCheckedAgainstTheData) {
    smart_ptr<CheckedField> key = Key();
    smart_ptr<CheckedField> ptr = Ptr();
    key->values[1] = 1;
    ptr->values[1] = 2;
    orders->live = {1};
    // put_Indexed now returns without building anything and get_Index answers null, though the
    // flags still say indexed. Pointer 2 has no match in the single key 1, so a comparison would
    // have thrown.
    key->noIndex = true;
    EXPECT_NO_THROW(CheckExistingPointerValues(key, ptr));
}

}  // namespace
}  // namespace kor::test
