/*
 * Tests a pointer field that is a column of its owner table and at the same time the link to its
 * target table. Most tests set up two or three in-memory tables, store pointers record by record
 * together with their index entries, act through the field, link or table interface, and compare
 * the stored pointers and live records. The pointers live in the owner's column, and lookups from
 * the target side go through its index, so both have to change together. Links must be attached
 * before the tables can apply deletion rules, and are removed from the tables at the end. The last
 * tests add a fake schema and a small database for stored properties, names and IDs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fields/object_ptr_field.h"
#include "fields/support/columns.h"
#include "kshared/io/stream.h"
#include "kshared/props/named_properties.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "links/link_lookup.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "support/doubles/stub_database_ex.h"

namespace kor {
namespace {

using test::AddColumn;
using test::CodeOf;
using test::TestTable;

constexpr u32 kNoPointer = 0xFFFFFFFF;  // a NULL value, as `Pointers` reports it

smart_ptr<I_Table> AsTable(const smart_ptr<TestTable>& table) { return smart_ptr<I_Table>(table.get()); }

// A null set gives the same empty list as a set without items. 0 ends the iteration, as it is no
// RecID.
std::vector<RecID> Items(const smart_ptr<Set>& set) {
    std::vector<RecID> items;
    if (!set) return items;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) items.push_back(rec);
    return items;
}

// Collects what a diagnosis writes.
class TextSink final : public Unknown_Imp<I_OStream> {
public:
    void Write(const void* data, u32 count) override { text.append(static_cast<const char*>(data), count); }
    // A negative length means that the text ends at its zero character.
    void WriteText(const char* t, i32 length = -1) override { text.append(t, length < 0 ? strlen(t) : size_t(length)); }
    void WriteText(const UChar* t, i32 length = -1) override { text += String(t, length).toUTF8(); }
    void WriteChar(char c) override { text += c; }
    void WriteNumber(i64 value) override { text += std::to_string(value); }
    void WriteUNumber(u64 value) override { text += std::to_string(value); }
    void Flush() override {}
    u32 get_Indent() const override { return 0; }
    void put_Indent(u32) override {}
    // Writes the line break without any indentation, so the expected messages can be searched for
    // as plain lines.
    void WriteIndent() override { text += '\n'; }

    std::string text;
};

// An ObjectPtr field `name` of `owner` pointing into `target`, its files made and its link
// attached, as a table does when it adds such a field.
smart_ptr<I_FieldEx> AddPointer(const smart_ptr<TestTable>& owner, const smart_ptr<TestTable>& target, EOnDeletion rule,
                                u16 flags = kFieldNullable, const char* name = "ptr") {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    // Without a target the property is left out, which gives a field that points nowhere yet.
    if (target) properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
    properties->Add(new Prop_OnDeletion(rule));
    smart_ptr<I_FieldEx> field = CreateTableField(AsTable(owner), String(name), kTypeObjectPtr, flags, properties);
    // The column's files have to exist before the link is attached, since from then on the tables
    // can ask it to read and change pointers.
    field->get_Storage()->Create();
    static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID))->AttachLink();
    return field;
}

// The reference is borrowed: asking for an interface does not add to the count, so it is good only
// while `field` or another holder keeps the object alive. The same goes for `Link` and `Link2`.
I_FldObjectPtr& Ptr(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID));
}
I_Link& Link(const smart_ptr<I_FieldEx>& field) { return *static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)); }
I_Link2& Link2(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_Link2*>(field->QueryInterface(I_Link2::kIID));
}

// Stores the pointers of owner records 1, 2 ... as the table updates a record: the new value,
// then its index entry in place of the old one. kNoPointer stores NULL.
void StorePointers(I_FieldEx& field, std::initializer_list<u32> pointers) {
    RecID rec = 0;
    for (u32 pointer : pointers) {
        ++rec;
        field.ReadRecord(rec);
        // Both ways keep the old value beside the new one, because the index entry to take out
        // further down is the one under the old pointer.
        if (pointer == kNoPointer)
            field.put_IsNull(true, kKeepOldValue);
        else
            field.get_ValueForChange(kKeepOldValue)->put_ULong(pointer);
        field.WriteRecord(rec);
        field.RemoveFromIndex(rec, true);
        field.AddToIndex(rec);
        // Marks the value as stored, so the next record does not start with a pending change.
        field.put_IsChanged(false);
    }
}

// The stored pointer of every slot of the owner, kNoPointer for NULL.
std::vector<u32> Pointers(I_FieldEx& field) {
    // Goes through all physical slots, deleted records included, so position i is always record i
    // + 1. Reading into a clone leaves the field's pending value untouched.
    std::vector<u32> pointers;
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (RecID rec = 1; rec <= field.get_Table()->get_PhysicalRecordCount(); ++rec) {
        field.ReadRecValue(rec, value);
        pointers.push_back(value->get_IsNull() ? kNoPointer : value->get_ULong());
    }
    return pointers;
}

std::vector<RecID> Alive(const smart_ptr<TestTable>& table) { return Items(table->SelectAllRecords()); }

// A target table of 5 records and an owner table of 4, with the owner's pointers given.
struct TwoTables {
    // By default owners 1 and 2 point to target 3, owner 3 holds 0 and owner 4 points to 5.
    // Targets 1, 2 and 4 are thus free. The owner gets as many slots as there are pointers.
    explicit TwoTables(EOnDeletion rule, std::initializer_list<u32> pointers = {3, 3, 0, 5}, u16 flags = kFieldNullable)
        : target(TestTable::Make(1)), owner(TestTable::Make(2)) {
        target->put_Name(String("Target"));
        owner->put_Name(String("Owner"));
        target->AddSlots(5);
        owner->AddSlots(u32(pointers.size()));
        field = AddPointer(owner, target, rule, flags);
        StorePointers(*field, pointers);
    }
    // Both tables list the link, which in turn names them, so the lists are emptied before the
    // members are released.
    ~TwoTables() {
        target->RemoveAllLinks();
        owner->RemoveAllLinks();
    }

    smart_ptr<TestTable> target;
    smart_ptr<TestTable> owner;
    smart_ptr<I_FieldEx> field;
};

// The object.

TEST(ObjectPtrField, StartsAsAnIndexedSetNullLinkWithoutTarget) {
    smart_ptr<TestTable> owner = TestTable::Make(2);
    owner->AddSlots(1);
    smart_ptr<I_FieldEx> field =
        CreateTableField(AsTable(owner), String("ptr"), kTypeObjectPtr, kFieldNoFlags, nullptr);
    field->get_Storage()->Create();
    EXPECT_EQ(field->get_Type(), kTypeObjectPtr);
    // The field was made with kFieldNoFlags, so the index comes with the type and needs no flag.
    // Lookups from the target side depend on it.
    EXPECT_TRUE(field->get_Indexed());
    EXPECT_EQ(Ptr(field).get_OnDeletion(), kOnDeletionSetNull);
    EXPECT_EQ(Link(field).get_OnUpdate(), kOnUpdateSetNull);
    EXPECT_EQ(Link(field).get_LinkID(), 0u);
    EXPECT_TRUE(Link(field).get_Name().isEmpty());
    EXPECT_FALSE(Ptr(field).get_Target());
    field->ReadRecord(1);
    EXPECT_EQ(Ptr(field).get_TargetRecID(), 0u);
    EXPECT_EQ(Link(field).get_LinkType(), kLinkObjectPtr);
    EXPECT_EQ(Link2(field).get_LeftType(), kOneRecord);
    EXPECT_EQ(Link2(field).get_RightType(), kManyRecords);

    // Method, AutoInc and the temporary volume can never be set; the index never goes.
    smart_ptr<I_FieldEx> asked =
        CreateTableField(AsTable(owner), String("p2"), kTypeObjectPtr, kFieldMethod | kFieldTempVolume, nullptr);
    EXPECT_FALSE(asked->get_IsMethod() || asked->get_AutoInc() || asked->get_TempVolume());
    EXPECT_TRUE(asked->get_Indexed());
    owner->RemoveAllLinks();
}

TEST(ObjectPtrField, AnswersItsFieldAndLinkFacesFromOneCountedObject) {
    TwoTables t(kOnDeletionSetNull);
    I_Unknown* asLink = static_cast<I_Unknown*>(static_cast<I_Link*>(t.field->QueryInterface(I_Link::kIID)));
    I_Unknown* asPtr =
        static_cast<I_Unknown*>(static_cast<I_FldObjectPtr*>(t.field->QueryInterface(I_FldObjectPtr::kIID)));
    EXPECT_NE(t.field->QueryInterface(I_Link::kIID), t.field->QueryInterface(I_FldObjectPtr::kIID));
    // The interfaces have different addresses, but converting each to I_Unknown leads to the same
    // base object.
    EXPECT_EQ(asLink, asPtr);  // one object behind both
    EXPECT_NE(t.field->QueryInterface(I_Link2::kIID), nullptr);
    EXPECT_NE(t.field->QueryInterface(I_SchemaStorable::kIID), nullptr);

    // If the count is n, this gives n + 1, the call through the link face n + 2, and the release
    // through the pointer face must answer n + 1 again. The last release restores n.
    const u32 before = t.field->AddRef();
    Link(t.field).AddRef();
    EXPECT_EQ(Ptr(t.field).Release(), before);
    t.field->Release();

    EXPECT_TRUE(Link(t.field).get_Table(kLeftSide) == AsTable(t.target));
    EXPECT_TRUE(Link(t.field).get_Table(kRightSide) == AsTable(t.owner));
    // 3 is neither side, and the answer is a null table, not an error.
    EXPECT_FALSE(Link(t.field).get_Table(ELinkSide(3)));
    EXPECT_TRUE(Link(t.field).get_LinkOwner() == AsTable(t.target));
    // The target is the link's owner by nature. Setting it again is accepted, naming any other
    // table, even the one with the field, is refused.
    EXPECT_EQ(CodeOf([&] { Link(t.field).put_LinkOwner(AsTable(t.owner)); }), 0x81506u);
    EXPECT_EQ(CodeOf([&] { Link(t.field).put_LinkOwner(AsTable(t.target)); }), 0u);
    // Both tables list the link, once.
    EXPECT_EQ(t.owner->get_LinkCount(), 1);
    EXPECT_EQ(t.target->get_LinkCount(), 1);
}

TEST(ObjectPtrField, TakesSetDefaultAsGivenOnlyFromItsProperties) {
    TwoTables t(kOnDeletionSetDefault);
    EXPECT_EQ(Ptr(t.field).get_OnDeletion(), kOnDeletionSetDefault);
    // The rule given at creation is kept as it is, but the setter turns the same value into
    // kOnDeletionSetNull.
    Ptr(t.field).put_OnDeletion(kOnDeletionSetDefault);
    EXPECT_EQ(Ptr(t.field).get_OnDeletion(), kOnDeletionSetNull);
    Link(t.field).put_OnDelete(kOnDeletionRestrict);
    EXPECT_EQ(Ptr(t.field).get_OnDeletion(), kOnDeletionRestrict);

    // A field made again from the properties has the rules but no target.
    smart_ptr<I_PropertyContainer> properties = t.field->get_Properties();
    ASSERT_TRUE(properties->get_Property(String("OnDeletion")));
    EXPECT_EQ(properties->get_Property(String("OnDeletion"))->get_Long(), i32(kOnDeletionRestrict));
    EXPECT_EQ(properties->get_Property(String("OnUpdate"))->get_Long(), i32(kOnUpdateSetNull));
    EXPECT_FALSE(properties->get_Property(String("Target")));
}

// The target.

TEST(ObjectPtrField, KeepsThePointersWhenTheSameTargetIsNamedAgain) {
    TwoTables t(kOnDeletionSetNull);
    // Naming the present target again must not go through the clearing that a real change brings.
    Ptr(t.field).put_Target(AsTable(t.target));
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 3, 0, 5}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(3), 2u);
}

TEST(ObjectPtrField, ClearsEveryPointerAndMovesTheLinkWhenTheTargetChanges) {
    TwoTables t(kOnDeletionSetNull);
    smart_ptr<TestTable> other = TestTable::Make(3);
    other->AddSlots(2);
    Ptr(t.field).put_Target(AsTable(other));
    // RecIDs of the old target mean nothing in the new one, so all pointers are cleared, here to 0
    // as the field is not unique. The index must follow: target 3 had two entries and now has
    // none.
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{0, 0, 0, 0}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(3), 0u);
    EXPECT_EQ(t.target->get_LinkCount(), 0);
    EXPECT_EQ(other->get_LinkCount(), 1);
    EXPECT_EQ(t.owner->get_LinkCount(), 1);

    Ptr(t.field).put_Target(nullptr);
    EXPECT_FALSE(Ptr(t.field).get_Target());
    EXPECT_EQ(other->get_LinkCount(), 0);
    // The owner goes on listing the link without a target, because the field is still part of it.
    EXPECT_EQ(t.owner->get_LinkCount(), 1);
    other->RemoveAllLinks();
}

TEST(ObjectPtrField, AUniqueFieldLosesItsTargetWithNullPointers) {
    TwoTables t(kOnDeletionSetNull, {3, 1, kNoPointer, 5}, kFieldNullable | kFieldUnique);
    Ptr(t.field).put_Target(nullptr);
    // Four zeros would collide in a unique index, while NULL may repeat, so this field is cleared
    // to NULL.
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>(4, kNoPointer)));
}

TEST(ObjectPtrField, PointsTheCurrentRecordOnlyAtALiveTargetRecord) {
    TwoTables t(kOnDeletionSetNull);
    t.target->KillRecord(4);
    // 0 is no record, 4 was deleted just before, and 6 lies past the five slots.
    for (RecID refused : {0u, 4u, 6u})
        EXPECT_EQ(CodeOf([&] { Ptr(t.field).put_TargetRecID(refused); }), 0x81521u) << refused;
    Ptr(t.field).put_TargetRecID(2);
    EXPECT_EQ(Ptr(t.field).get_TargetRecID(), 2u);
    EXPECT_TRUE(t.field->get_IsChanged());

    smart_ptr<I_FieldEx> loose = AddPointer(t.owner, nullptr, kOnDeletionSetNull, kFieldNullable, "loose");
    // Without a target there is no record that could be live, so even 1 is refused.
    EXPECT_EQ(CodeOf([&] { Ptr(loose).put_TargetRecID(1); }), 0x81521u);
}

TEST(ObjectPtrField, ReportsPointersToRecordsThatAreGone) {
    TwoTables t(kOnDeletionSetNull, {3, 0, kNoPointer, 5});
    // Leaves owner 4 with a pointer to a record that no longer exists, a state the deletion rules
    // otherwise prevent.
    t.target->KillRecord(5);  // gone without its rule running
    // The verdict is false at both levels; the single record is named only from verbosity 3 on.
    struct Case {
        u32 verbosity;
        bool listsRecord;
    } cases[] = {{2, false}, {3, true}};
    for (const Case& c : cases) {
        smart_ptr<TextSink> sink = new TextSink;
        EXPECT_FALSE(Ptr(t.field).DiagnoseLink(sink.get(), c.verbosity)) << c.verbosity;
        EXPECT_EQ(sink->text.find("4 - Target table RecID: 5 - does not exist\n") != std::string::npos, c.listsRecord)
            << sink->text;
        // Pointers that lead to a live record, or are 0, must not be reported.
        EXPECT_EQ(sink->text.find("RecID: 3"), std::string::npos);
        EXPECT_EQ(sink->text.find("RecID: 0"), std::string::npos);
    }
    // The verdict can be had without any output, by a null stream.
    EXPECT_FALSE(Link(t.field).Diagnose(nullptr, 0));

    Ptr(t.field).put_Target(nullptr);
    smart_ptr<TextSink> sink = new TextSink;
    EXPECT_TRUE(Ptr(t.field).DiagnoseLink(sink.get(), 1));
    EXPECT_NE(sink->text.find("Target table is NULL\n"), std::string::npos) << sink->text;
    EXPECT_NE(sink->text.find("ptr() - Owner->NULL"), std::string::npos) << sink->text;
}

// Lookups.

TEST(ObjectPtrLink, FindsThePartnersOnEitherSide) {
    TwoTables t(kOnDeletionSetNull, {3, 3, 0, 5, kNoPointer, 3});
    I_Link2& link = Link2(t.field);
    EXPECT_EQ(link.CountLinkedFromLeft(3), 3u);
    EXPECT_EQ(link.CountLinkedFromLeft(1), 0u);
    EXPECT_EQ(Items(link.FindLinkedFromLeft(3)), (std::vector<RecID>{1, 2, 6}));
    // No partners means a null set, not an empty one, so callers have to test it before use.
    // `Items` does.
    EXPECT_FALSE(link.FindLinkedFromLeft(1));
    // Owner 3 holds 0 and owner 5 holds NULL. Neither has a partner, and no record 0 is ever
    // reported.
    EXPECT_EQ(link.CountLinkedFromRight(3), 0u);
    EXPECT_EQ(link.CountLinkedFromRight(4), 1u);
    EXPECT_FALSE(link.FindLinkedFromRight(3));
    EXPECT_FALSE(link.FindLinkedFromRight(5));
    EXPECT_EQ(Items(link.FindLinkedFromRight(4)), (std::vector<RecID>{5}));
    // From the left this gives all owners that point somewhere; the next line gives the targets
    // pointed to, each once although three owners share target 3.
    EXPECT_EQ(Items(link.FindAllLinkedFromLeft()), (std::vector<RecID>{1, 2, 4, 6}));
    EXPECT_EQ(Items(link.FindAllLinkedFromRight()), (std::vector<RecID>{3, 5}));
    EXPECT_TRUE(Link(t.field).IsLinked({5, 4}));
    EXPECT_FALSE(Link(t.field).IsLinked({3, 3}));

    // The searches between two tables reach the same answers by direction.
    EXPECT_EQ(Link(t.field).CountLinked(3, AsTable(t.target), AsTable(t.owner), false), 3u);
    EXPECT_EQ(Items(Link(t.field).FindLinked(4, AsTable(t.owner), AsTable(t.target), false)), (std::vector<RecID>{5}));

    // A target record that is gone has no partners to find, though pointers still name it.
    t.target->KillRecord(3);
    // The index still holds three entries under 3, so the lookup has to check that the target
    // record lives.
    EXPECT_FALSE(link.FindLinkedFromLeft(3));
}

// Linking.

TEST(ObjectPtrLink, MovesALinkedRecordToItsNewPartner) {
    TwoTables t(kOnDeletionSetNull);
    // A pair is {target record, owner record}: owner 1 moves from target 3 to target 4. Its old
    // entry must leave the index with it, so target 3 keeps only owner 2.
    Link(t.field).LinkRecords({4, 1});
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{4, 3, 0, 5}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(3), 1u);  // no entry left for the old partner
    EXPECT_EQ(Items(Link2(t.field).FindLinkedFromLeft(4)), (std::vector<RecID>{1}));
    Link2(t.field).LinkRecords(RecID(2), RecID(3));
    EXPECT_EQ(Items(Link2(t.field).FindLinkedFromLeft(2)), (std::vector<RecID>{3}));
}

TEST(ObjectPtrLink, RefusesABadPairBeforeWritingAnything) {
    TwoTables t(kOnDeletionSetNull);
    t.target->KillRecord(2);
    t.owner->KillRecord(3);
    struct Case {
        RecIDPair pair;
        u32 code;
    } cases[] = {
        {{3, 1}, 0x81518},                     // linked already
        {{2, 1}, 0x70504},                     // the target record is gone
        {{9, 1}, 0x70504}, {{1, 3}, 0x70504},  // the owner record is gone
        {{1, 9}, 0x70504},
    };
    for (const Case& c : cases) {
        // The checks come before the first write, so after each refusal all four pointers are
        // unchanged.
        EXPECT_EQ(CodeOf([&] { Link(t.field).LinkRecords(c.pair); }), c.code) << c.pair[0] << "," << c.pair[1];
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 3, 0, 5}));
    }
    // Both records live, but owner 1 points to 3 and not to 4.
    EXPECT_EQ(CodeOf([&] { Link(t.field).UnlinkRecordPair({4, 1}); }), 0x81517u);
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 3, 0, 5}));
    // A pointer of 0 or NULL links to no record, not to a record 0.
    for (const RecID owner : {RecID(3), RecID(4)}) {
        // The first round tests owner 3 with its 0; for the second, owner 4 is changed from 5 to
        // NULL.
        if (owner == 4) StorePointers(*t.field, {3, 3, 0, kNoPointer});
        EXPECT_FALSE(Link(t.field).IsLinked({0, owner})) << owner;
        EXPECT_EQ(CodeOf([&] { Link(t.field).UnlinkRecordPair({0, owner}); }), 0x81517u) << owner;
    }
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 3, 0, kNoPointer}));

    Ptr(t.field).put_Target(nullptr);
    EXPECT_EQ(CodeOf([&] { Link(t.field).LinkRecords({1, 1}); }), 0x81506u);
}

TEST(ObjectPtrLink, RefusesASecondPartnerForAUniqueField) {
    TwoTables t(kOnDeletionSetNull, {3, 0, kNoPointer}, kFieldNullable | kFieldUnique);
    EXPECT_EQ(Link2(t.field).get_RightType(), kOneRecord);
    // Owner 1 already has target 3, so owner 2 cannot take it. Target 4 is free and is accepted
    // right after.
    EXPECT_EQ(CodeOf([&] { Link(t.field).LinkRecords({3, 2}); }), 0x23503u);
    Link(t.field).LinkRecords({4, 2});
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 4, kNoPointer}));
}

TEST(ObjectPtrLink, UnlinksToNull) {
    TwoTables t(kOnDeletionSetNull, {3, 3, 0, 5});
    Link(t.field).UnlinkRecordPair({3, 2});
    // Unlinking writes NULL, while the 0 that owner 3 has held from the start stays as it is.
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, kNoPointer, 0, 5}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(3), 1u);

    Link(t.field).UnlinkRecords(3, AsTable(t.owner));  // not the target: nothing
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, kNoPointer, 0, 5}));
    Link(t.field).UnlinkRecords(5, AsTable(t.target));
    EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, kNoPointer, 0, kNoPointer}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(5), 0u);
}

// Deletion rules, driven through the tables.

TEST(ObjectPtrLink, AppliesItsRuleWhenATargetRecordIsDeleted) {
    struct Case {
        EOnDeletion rule;
        // 0 stands for a call that raised no error.
        u32 code;
        std::vector<u32> pointers;
        std::vector<RecID> owners;
    } cases[] = {
        {kOnDeletionSetNull, 0, {kNoPointer, kNoPointer, 0, 5}, {1, 2, 3, 4}},
        {kOnDeletionCascade, 0, {kNoPointer, kNoPointer, 0, 5}, {3, 4}},
        {kOnDeletionRestrict, 0x81521, {3, 3, 0, 5}, {1, 2, 3, 4}},
        // A pointer has no default to fall back on: no pointer may outlive its record.
        {kOnDeletionSetDefault, 0, {kNoPointer, kNoPointer, 0, 5}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TwoTables t(c.rule);
        EXPECT_EQ(CodeOf([&] { t.target->DeleteRecord(3); }), c.code) << c.rule;
        EXPECT_EQ(Alive(t.owner), c.owners) << c.rule;
        // After a cascade owners 1 and 2 are gone, and what their slots still hold does not
        // matter.
        if (c.rule != kOnDeletionCascade) {
            EXPECT_EQ(Pointers(*t.field), c.pointers) << c.rule;
        }
        // A record nobody points to goes under every rule.
        EXPECT_EQ(CodeOf([&] { t.target->DeleteRecord(1); }), 0u) << c.rule;
        EXPECT_EQ(Alive(t.owner), c.owners) << c.rule;
    }
}

TEST(ObjectPtrLink, AlwaysLetsAPointingRecordGo) {
    // The rule protects the target only. Owner 1 may go although it points to a record, and that
    // record then has one partner less.
    TwoTables t(kOnDeletionRestrict);
    t.owner->DeleteRecord(1);
    EXPECT_EQ(Alive(t.owner), (std::vector<RecID>{2, 3, 4}));
    EXPECT_EQ(Link2(t.field).CountLinkedFromLeft(3), 1u);
    EXPECT_EQ(Alive(t.target), (std::vector<RecID>{1, 2, 3, 4, 5}));
}

TEST(ObjectPtrLink, AnswersWhetherADeletionIsAllowed) {
    TwoTables t(kOnDeletionRestrict);
    I_Link& link = Link(t.field);
    smart_ptr<TestTable> stranger = TestTable::Make(9);
    EXPECT_FALSE(link.IsDeletionAllowedFor(AsTable(t.target), 3, false));
    EXPECT_TRUE(link.IsDeletionAllowedFor(AsTable(t.target), 2, false));
    EXPECT_TRUE(link.IsDeletionAllowedFor(AsTable(t.owner), 1, false));
    // RecID 0 and a table that is on neither side of the link are answered with false, a null
    // table with an error.
    EXPECT_FALSE(link.IsDeletionAllowedFor(AsTable(t.target), 0, false));
    EXPECT_FALSE(link.IsDeletionAllowedFor(AsTable(stranger), 1, false));
    EXPECT_EQ(CodeOf([&] { link.IsDeletionAllowedFor(nullptr, 1, false); }), 0x99513u);
    // The plus sign turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not stand in one list.
    for (auto call :
         {+[](I_Link& l) { l.UnlinkRecords(1, nullptr); }, +[](I_Link& l) { l.DeleteLinkedRecords(1, nullptr, true); },
          +[](I_Link& l) { l.DeleteAllLinkedRecords(nullptr, false); },
          +[](I_Link& l) { l.IsUpdateAllowedFor(nullptr, 1, false); }})
        EXPECT_EQ(CodeOf([&] { call(link); }), 0x99513u);

    // Without a target nothing protects any record.
    Ptr(t.field).put_Target(nullptr);
    EXPECT_TRUE(link.IsDeletionAllowedFor(AsTable(t.owner), 1, false));
    t.owner->DeleteRecord(1);
    EXPECT_EQ(Alive(t.owner), (std::vector<RecID>{2, 3, 4}));
}

TEST(ObjectPtrLink, RefusesAnUpdateOnlyOfTheOwnerWithAPointerToNowhere) {
    TwoTables t(kOnDeletionSetNull);
    I_Link& link = Link(t.field);
    t.field->ReadRecord(1);
    t.target->KillRecord(3);
    // An unchanged value is not checked, even when it leads nowhere.
    EXPECT_TRUE(link.IsUpdateAllowedFor(AsTable(t.owner), 1, false));

    // Writes the same number the record already holds. It counts as a change all the same, so now
    // the pointer to the deleted record is checked and refused.
    t.field->get_ValueForChange(kKeepOldValue)->put_ULong(3);
    EXPECT_FALSE(link.IsUpdateAllowedFor(AsTable(t.owner), 1, false));
    // The owner's pending value has nothing to do with writes to the target.
    EXPECT_TRUE(link.IsUpdateAllowedFor(AsTable(t.target), 2, false));
    t.field->get_ValueForChange(kKeepOldValue)->put_ULong(2);
    EXPECT_TRUE(link.IsUpdateAllowedFor(AsTable(t.owner), 1, false));
}

TEST(ObjectPtrLink, WritesZeroIntoThePointersWhenTheWholeTargetGoes) {
    {
        TwoTables t(kOnDeletionSetNull);
        t.target->DeleteAllRecords();
        // Deleting all records clears the pointers to 0, whereas deleting a single target record
        // writes NULL.
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{0, 0, 0, 0}));
    }
    {
        TwoTables t(kOnDeletionCascade);
        t.target->DeleteAllRecords();
        // Owner 3 pointed to no record, so it is the only one a cascade from the whole target
        // leaves.
        EXPECT_EQ(Alive(t.owner), (std::vector<RecID>{3}));
    }
    {
        TwoTables t(kOnDeletionSetDefault);
        t.target->DeleteAllRecords();
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{0, 0, 0, 0}));
    }
    // A unique index takes one 0 only: a unique field is cleared to NULL, also when the whole
    // owner table goes with the target.
    {
        TwoTables t(kOnDeletionSetNull, {3, 4, kNoPointer, 5}, kFieldNullable | kFieldUnique);
        t.target->DeleteAllRecords();
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{kNoPointer, kNoPointer, kNoPointer, kNoPointer}));
    }
    {
        TwoTables t(kOnDeletionCascade, {3, 4, 5}, kFieldNullable | kFieldUnique);
        t.target->DeleteAllRecords();
        EXPECT_EQ(Alive(t.owner), (std::vector<RecID>{}));
    }
    {
        TwoTables t(kOnDeletionRestrict);
        EXPECT_EQ(CodeOf([&] { t.target->DeleteAllRecords(); }), 0x81521u);
    }
    {
        TwoTables t(kOnDeletionSetNull);
        // Given the owner table, the flag decides: with true the pointers stay as they are, with
        // false all become 0.
        Link(t.field).DeleteAllLinkedRecords(AsTable(t.owner), true);
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{3, 3, 0, 5}));
        Link(t.field).DeleteAllLinkedRecords(AsTable(t.owner), false);
        EXPECT_EQ(Pointers(*t.field), (std::vector<u32>{0, 0, 0, 0}));
    }
}

// Three tables: C points to B, B points to A.
struct Chain {
    // Records 1 and 2 of B point to record 1 of A, and record 3 to record 2. Records 1 and 2 of C
    // point to those of the same number in B, records 3 and 4 both to record 3. Deleting record 1
    // of A therefore touches the first two of B and of C.
    Chain(EOnDeletion bToA, EOnDeletion cToB) : a(TestTable::Make(1)), b(TestTable::Make(2)), c(TestTable::Make(3)) {
        a->AddSlots(3);
        b->AddSlots(3);
        c->AddSlots(4);
        bPtr = AddPointer(b, a, bToA, kFieldNullable, "toA");
        cPtr = AddPointer(c, b, cToB, kFieldNullable, "toB");
        StorePointers(*bPtr, {1, 1, 2});
        StorePointers(*cPtr, {1, 2, 3, 3});
    }
    ~Chain() {
        for (auto& t : {a, b, c}) t->RemoveAllLinks();
    }
    smart_ptr<TestTable> a, b, c;
    smart_ptr<I_FieldEx> bPtr, cPtr;
};

TEST(ObjectPtrLink, CascadesThroughAChainOfTablesUnderEachTablesOwnRule) {
    {
        Chain chain(kOnDeletionCascade, kOnDeletionCascade);
        chain.a->DeleteRecord(1);
        EXPECT_EQ(Alive(chain.b), (std::vector<RecID>{3}));
        EXPECT_EQ(Alive(chain.c), (std::vector<RecID>{3, 4}));
        // True means that no pointer leads to a deleted record, so the cascade left nothing
        // hanging in either table.
        EXPECT_TRUE(Ptr(chain.bPtr).DiagnoseLink(nullptr, 0));
        EXPECT_TRUE(Ptr(chain.cPtr).DiagnoseLink(nullptr, 0));
    }
    {
        Chain chain(kOnDeletionCascade, kOnDeletionSetNull);
        chain.a->DeleteRecord(1);
        EXPECT_EQ(Alive(chain.b), (std::vector<RecID>{3}));
        // A cascades into B, but C follows its own rule: its records stay and lose their pointers
        // to the deleted records 1 and 2 of B.
        EXPECT_EQ(Pointers(*chain.cPtr), (std::vector<u32>{kNoPointer, kNoPointer, 3, 3}));
        EXPECT_TRUE(Ptr(chain.cPtr).DiagnoseLink(nullptr, 0));
    }
    {
        // The cascade stops at the first refusal further down; the deletions before it stay.
        Chain chain(kOnDeletionCascade, kOnDeletionRestrict);
        EXPECT_EQ(CodeOf([&] { chain.a->DeleteRecord(1); }), 0x81521u);
        // Record 1 of A is already gone when record 1 of B is refused because C points to it, and
        // it does not come back.
        EXPECT_EQ(Alive(chain.a), (std::vector<RecID>{2, 3}));
        EXPECT_EQ(Alive(chain.c), (std::vector<RecID>{1, 2, 3, 4}));
        // Nothing points to record 3 of A, so the refusing link further down is not reached.
        EXPECT_EQ(CodeOf([&] { chain.a->DeleteRecord(3); }), 0u);
    }
}

TEST(ObjectPtrLink, DeletesEachRecordOfACascadingRingOnce) {
    // a1 -> b1 -> c1 -> a1, and a2 -> b2 -> c2 -> a2 beside it.
    smart_ptr<TestTable> a = TestTable::Make(1), b = TestTable::Make(2), c = TestTable::Make(3);
    for (auto& t : {a, b, c}) t->AddSlots(2);
    smart_ptr<I_FieldEx> aPtr = AddPointer(a, b, kOnDeletionCascade, kFieldNullable, "toB");
    smart_ptr<I_FieldEx> bPtr = AddPointer(b, c, kOnDeletionCascade, kFieldNullable, "toC");
    smart_ptr<I_FieldEx> cPtr = AddPointer(c, a, kOnDeletionCascade, kFieldNullable, "toA");
    for (auto& f : {aPtr, bPtr, cPtr}) StorePointers(*f, {1, 2});
    // Deleting a1 takes c1, which points to it, then b1, which points to c1, and then comes back
    // to a1. The cascade must see that a1 is already being deleted and stop. The second ring shows
    // that nothing else is taken.
    a->DeleteRecord(1);
    for (auto& t : {a, b, c}) EXPECT_EQ(Alive(t), (std::vector<RecID>{2})) << t->get_ID();
    for (auto& t : {a, b, c}) t->RemoveAllLinks();
}

TEST(ObjectPtrLink, CascadesThroughTheRecordsOfItsOwnTable) {
    // 1 <- 2 <- 3, 4 points to itself, 5 to 4.
    smart_ptr<TestTable> t = TestTable::Make(1);
    t->AddSlots(5);
    smart_ptr<I_FieldEx> parent = AddPointer(t, t, kOnDeletionCascade, kFieldNullable, "parent");
    StorePointers(*parent, {0, 1, 2, 4, 4});
    // The table is both sides of the link and still lists it only once.
    EXPECT_EQ(t->get_LinkCount(), 1);
    // Record 2 goes with 1, and 3 with 2. Records 4 and 5 are not connected to them.
    t->DeleteRecord(1);
    EXPECT_EQ(Alive(t), (std::vector<RecID>{4, 5}));
    // Record 4 is its own partner, so the cascade must take 5 along without starting on 4 again.
    t->DeleteRecord(4);
    EXPECT_EQ(Alive(t), (std::vector<RecID>{}));
    t->RemoveAllLinks();
}

TEST(ObjectPtrLink, RestrictsOnlyWhatAnotherRecordOfItsOwnTablePointsTo) {
    // 1 points to itself, 2 to 1, 3 to itself.
    smart_ptr<TestTable> t = TestTable::Make(1);
    t->AddSlots(3);
    smart_ptr<I_FieldEx> parent = AddPointer(t, t, kOnDeletionRestrict, kFieldNullable, "parent");
    StorePointers(*parent, {1, 1, 3});
    I_Link& link = Link(parent);
    // Record 2 holds record 1 back. Record 3 has only its own pointer, which does not protect it.
    EXPECT_FALSE(link.IsDeletionAllowedFor(AsTable(t), 1, false));
    EXPECT_EQ(CodeOf([&] { t->DeleteRecord(1); }), 0x81521u);
    EXPECT_TRUE(link.IsDeletionAllowedFor(AsTable(t), 3, false));
    t->DeleteRecord(3);
    // Record 2 has to go before 1: after that only the pointer of 1 to itself is left.
    t->DeleteRecord(2);
    t->DeleteRecord(1);
    EXPECT_EQ(Alive(t), (std::vector<RecID>{}));
    t->RemoveAllLinks();
}

// The link's schema item.

TEST(ObjectPtrLink, StoresTheOwnerAsLeftTableAndTheTargetAsRightTable) {
    TwoTables t(kOnDeletionCascade);
    t.target->put_Name(String("Target"));
    smart_ptr<test::FakeSchema> schema = new test::FakeSchema;
    // The object has one schema part as a field and one as a link. The qualified call picks the
    // link's.
    LinkSchemaPart& part = dynamic_cast<KObjectPtr*>(t.field.get())->Link_Imp::get_SchemaPart();
    part.put_Schema(smart_ptr<I_Schema>(schema.get()));
    schema->AddItem(&part);
    Link(t.field).StoreProperties();
    auto stored = [&](SchemaKind kind) { return schema->get_LongProperty(&part, kind, nullptr); };
    // Tables are stored by ID, the owner as 2 and the target as 1. The sides are the other way
    // round than in `get_Table`, where the target is the left side; code that reads the schema
    // must not mix up the two.
    EXPECT_EQ(stored(schema_kind::kLinkLeftTable), 2);
    EXPECT_EQ(stored(schema_kind::kLinkRightTable), 1);
    EXPECT_EQ(stored(schema_kind::kLinkLeftField), i32(t.field->get_ID()));
    EXPECT_EQ(stored(schema_kind::kLinkDeletionControl), i32(kOnDeletionCascade));
    EXPECT_EQ(stored(schema_kind::kLinkType), 0);

    Ptr(t.field).put_OnDeletion(kOnDeletionRestrict);
    // After the link is stored, changes of rule and target reach the schema at once, without
    // another call to `StoreProperties`. No target is stored as 0.
    EXPECT_EQ(stored(schema_kind::kLinkDeletionControl), i32(kOnDeletionRestrict));
    Ptr(t.field).put_Target(nullptr);
    EXPECT_EQ(stored(schema_kind::kLinkRightTable), 0);

    // The verify-on-load flag is one for both schema parts.
    static_cast<I_SchemaStorable&>(part).put_IsStatic(true);
    EXPECT_TRUE(static_cast<I_SchemaStorable*>(t.field->QueryInterface(I_SchemaStorable::kIID))->get_IsStatic());
    static_cast<I_SchemaStorable*>(t.field->QueryInterface(I_SchemaStorable::kIID))->put_IsStatic(false);
    EXPECT_FALSE(part.get_IsStatic());
    // The schema lists the part and the part refers to the schema, so the tie is cut before either
    // goes away.
    part.put_Schema(nullptr);
}

// Registration with a database.

// Tables and links by name and ID; link IDs from two counters, as a database keeps them.
class LinkDatabase final : public Unknown_Over<test::Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    bool get_IsOpen() const override { return open; }
    smart_ptr<I_Table> get_Table(const String& wanted) const override {
        for (const auto& table : tables)
            if (table->get_Name().caseCompare(wanted) == 0) return table;
        return nullptr;
    }
    // Table and link names are compared through separate lookups, so a caller who wants a name
    // that is free in both has to ask both.
    smart_ptr<I_Link> get_Link(const String& wanted) const override { return FindLinkByName(links, wanted); }
    smart_ptr<I_Table> get_TableByID(i32 wanted) const override {
        for (const auto& table : tables)
            if (table->get_ID() == wanted) return table;
        return nullptr;
    }
    // Permanent links count up from 1 and temporary ones down from -1, so the two can never meet
    // and the sign tells which kind an ID is.
    i32 NextLinkID(bool temporary) override { return temporary ? --lastTemporary : ++last; }
    void RegisterLink(const smart_ptr<I_Link>& link) override {
        // FindIndex answers 0 for an unknown link, so a link registered twice is listed once.
        if (links->FindIndex(link.get()) == 0) links->AddItem(link);
    }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}

    bool open = true;
    i32 last = 0;
    i32 lastTemporary = 0;
    std::vector<smart_ptr<I_Table>> tables;
    smart_ptr<ArrayOfSmartPtrs<I_Link>> links = new ArrayOfSmartPtrs<I_Link>(1);
};

struct InDatabase {
    // The tables get their database before a field is added, since a link takes its name and ID
    // from there when it is attached.
    InDatabase() : database(new LinkDatabase), target(TestTable::Make(1)), owner(TestTable::Make(2)) {
        target->put_Name(String("Target"));
        owner->put_Name(String("Owner"));
        for (auto& t : {target, owner}) {
            t->put_Database(smart_ptr<I_Database>(database.get()));
            database->tables.push_back(AsTable(t));
        }
        target->AddSlots(3);
        owner->AddSlots(2);
    }
    ~InDatabase() {
        // The tables hold the database, which holds them.
        for (auto& t : {target, owner}) {
            t->RemoveAllLinks();
            t->put_Database(nullptr);
        }
        database->links = nullptr;
        database->tables.clear();
    }
    smart_ptr<LinkDatabase> database;
    smart_ptr<TestTable> target, owner;
};

TEST(ObjectPtrLink, TakesItsIdentityFromTheDatabaseWhenAttachedAndKeepsIt) {
    InDatabase db;
    smart_ptr<I_FieldEx> field = AddPointer(db.owner, db.target, kOnDeletionSetNull);
    I_Link& link = Link(field);
    // The test tables keep their records in memory, so the link is a temporary one.
    EXPECT_TRUE(link.get_IsTemporary());
    // The ID is read as a signed number: the first temporary link gets -1. Its default name
    // carries the 1 without the sign.
    EXPECT_EQ(i32(link.get_LinkID()), -1);
    EXPECT_EQ(link.get_Name(), String("Link_1"));
    EXPECT_EQ(db.database->links->get_Count(), 1u);
    EXPECT_FALSE(static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID))->get_IsStatic());

    // Attaching again must not draw a new ID, change the name or add a second entry to the
    // database or the tables.
    Ptr(field).AttachLink();
    EXPECT_EQ(i32(link.get_LinkID()), -1);
    EXPECT_EQ(link.get_Name(), String("Link_1"));
    EXPECT_EQ(db.database->links->get_Count(), 1u);
    EXPECT_EQ(db.owner->get_LinkCount(), 1);
    EXPECT_EQ(db.target->get_LinkCount(), 1);
}

TEST(ObjectPtrLink, RefusesALinkNameThatATableOrLinkHas) {
    InDatabase db;
    AddPointer(db.owner, db.target, kOnDeletionSetNull);  // "Link_1"
    // The first name is that of a table, the second that of the link just made, both in other
    // letter case, as names are compared without regard to it.
    for (const char* taken : {"target", "LINK_1"}) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_LinkName(String(taken)));
        EXPECT_EQ(CodeOf([&] {
                      CreateTableField(AsTable(db.owner), String("second"), kTypeObjectPtr, kFieldNoFlags, properties);
                  }),
                  0x81501u)
            << taken;
        // A refused field must not stay behind in the owner; the same field name is used again
        // below and has to be free.
        EXPECT_FALSE(db.owner->get_Field(String("second"))) << taken;
    }
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_LinkName(String("Parent")));
    smart_ptr<I_FieldEx> named =
        CreateTableField(AsTable(db.owner), String("second"), kTypeObjectPtr, kFieldNoFlags, properties);
    EXPECT_EQ(Link(named).get_Name(), String("Parent"));
}

TEST(ObjectPtrLink, ReadsItsTargetAndRuleBackKeepingTheStoredPointers) {
    InDatabase db;
    smart_ptr<TestTable> other = TestTable::Make(3);
    other->AddSlots(2);
    db.database->tables.push_back(AsTable(other));
    smart_ptr<I_FieldEx> field = AddPointer(db.owner, db.target, kOnDeletionSetNull);
    // Record 2 points to 3, although the table that becomes the target by loading has only two
    // slots. Loading must keep even this pointer.
    StorePointers(*field, {2, 3});
    LinkSchemaPart& part = dynamic_cast<KObjectPtr*>(field.get())->Link_Imp::get_SchemaPart();
    smart_ptr<test::FakeSchema> schema = new test::FakeSchema;
    part.put_Schema(smart_ptr<I_Schema>(schema.get()));
    schema->AddItem(&part);
    auto store = [&](SchemaKind kind, i32 value) { schema->put_LongProperty(&part, kind, value); };
    store(schema_kind::kLinkRightTable, 3);
    store(schema_kind::kLinkDeletionControl, i32(kOnDeletionCascade));

    // Checked against the link defined in code: the stored target and rule must be its own.
    part.put_IsStatic(true);
    // With the static flag set, loading compares instead of taking over. The target is checked
    // first: 3 is stored and 1 is the link's own. With the target corrected, the rule differs and
    // gives the other code.
    EXPECT_EQ(CodeOf([&] { Link(field).LoadProperties(); }), 0x81505u);
    store(schema_kind::kLinkRightTable, 1);
    EXPECT_EQ(CodeOf([&] { Link(field).LoadProperties(); }), 0x81522u);

    part.put_IsStatic(false);
    store(schema_kind::kLinkRightTable, 3);
    // While the loading flag is set, a new target is taken from the schema without the clearing
    // that `put_Target` does, because the stored pointers already belong to it.
    part.put_IsLoading(true);
    Link(field).LoadProperties();
    part.put_IsLoading(false);
    EXPECT_TRUE(Ptr(field).get_Target() == AsTable(other));
    EXPECT_EQ(Ptr(field).get_OnDeletion(), kOnDeletionCascade);
    EXPECT_EQ(Pointers(*field), (std::vector<u32>{2, 3}));
    EXPECT_EQ(db.target->get_LinkCount(), 0);
    EXPECT_EQ(other->get_LinkCount(), 1);
    part.put_Schema(nullptr);
    // `InDatabase` clears the links of its own two tables only, so this third table is cleared
    // here.
    other->RemoveAllLinks();
}

}  // namespace
}  // namespace kor
