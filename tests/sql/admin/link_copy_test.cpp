/*
 * Runs COPY LINKS and CONVERT RDBLINK statements against a small in-memory database and checks
 * both the returned code and what ends up in the links or pointer fields. The fixture builds the
 * tables and links afresh for each test, so a test starts from empty links. Statements go in
 * through Code, where 0 means success; results come back through PairsOf for links, or by reading
 * the field record by record.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/sets/array_set.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;
using Pairs = std::set<std::pair<RecID, RecID>>;

// Tables a (key n: 10, 20, 30) and b (pointer values ak: 20, 30, 99), and empty one-to-many
// binary links from a to b named l1 to l4.
class LinkCopy : public testing::Test {
protected:
    // db is a second interface on the object that sql owns, so sql has to be created first. The
    // location must be put before Create, and the tables must exist before the links that name
    // them.
    LinkCopy() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("links"));
        db->Create();
        a = db->CreateTable(String("a"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        b = db->CreateTable(String("b"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        n = a->AddField(String("n"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        ak = b->AddField(String("ak"), kTypeLong, kFieldNullable, nullptr);
        // Each value is set in the field first and AddRecord then stores it. Insertion order gives
        // the record numbers the tests rely on: a's records 1, 2, 3 hold 10, 20, 30 and b's hold
        // 20, 30, 99.
        for (const auto& [key, pointer] : {std::pair{10, 20}, std::pair{20, 30}, std::pair{30, 99}}) {
            n->get_ValueForChange(kKeepOldValue)->put_Long(key);
            a->AddRecord();
            ak->get_ValueForChange(kKeepOldValue)->put_Long(pointer);
            b->AddRecord();
        }
        for (const char* name : {"l1", "l2", "l3", "l4"}) {
            db->CreateLink(String(name), kLinkBinary,
                           Create_Binary_Link_Properties(smart_ptr<I_Unknown>(a.get()), smart_ptr<I_Unknown>(b.get()),
                                                         1, 0, kOnDeletionSetNull, kStorageDefault),
                           false, true);
        }
    }
    // The table and field references are dropped before Close, so the fixture holds none of them
    // while the database shuts down.
    ~LinkCopy() override {
        a = b = nullptr;
        n = ak = nullptr;
        db->Close();
    }

    u32 Code(const char* text) {
        return CodeOf([&] { sql->SqlExecute(String(text)); });
    }
    // Reads a link from a's side, trying record numbers from 1 up to the physical count. A record
    // for which FindLinked returns null adds nothing, and the set makes the result independent of
    // the order of partners.
    Pairs PairsOf(const char* name) {
        const smart_ptr<I_Link> link = db->get_Link(String(name));
        Pairs pairs;
        for (RecID rec = 1; rec <= a->get_PhysicalRecordCount(); ++rec)
            if (const smart_ptr<ArraySet> partners = link->FindLinked(rec, a, b, false))
                for (const RecID partner : *partners) pairs.insert({rec, partner});
        return pairs;
    }
    // Adds a nullable object pointer field to owner whose values refer to records of target. The
    // tables already hold their records when this is called.
    smart_ptr<I_Field> Pointer(const smart_ptr<I_Table>& owner, const smart_ptr<I_Table>& target, const char* name) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(target.get())));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        return owner->AddField(String(name), kTypeObjectPtr, kFieldNullable, properties);
    }

    // Members are built in this order and destroyed in reverse: place outlives the database stored
    // through it, and sql is ready when db is queried from it.
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> a, b;
    smart_ptr<I_Field> n, ak;
};

TEST_F(LinkCopy, CopiesThePairsOfOneLinkIntoAnother) {
    // Record 1 of a has two partners, but no record of b appears twice, which keeps the pairs
    // valid for a one-to-many link.
    const Pairs pairs{{1, 1}, {1, 2}, {2, 3}};
    for (const auto& [left, right] : pairs) db->get_Link(String("l1"))->LinkRecords(RecIDPair{left, right});
    EXPECT_EQ(Code("COPY LINKS FROM l1 TO l2"), 0u);
    EXPECT_EQ(PairsOf("l2"), pairs);
}

TEST_F(LinkCopy, RefusesMissingLinksAndOneLinkTwice) {
    EXPECT_EQ(Code("COPY LINKS FROM l1 TO l1"), kor::err::kLinkConvertedIntoItself);
    EXPECT_EQ(Code("COPY LINKS FROM l1 TO nope"), kor::err::kLinkNotFound);
    EXPECT_EQ(Code("COPY LINKS FROM l1 AND nope TO l2"), kor::err::kLinkNotFound);
    EXPECT_EQ(Code("COPY LINKS FROM l1 TO l2 AND nope"), kor::err::kLinkNotFound);
    // Two links on each side make no statement: refused in its turn, after those before it.
    const smart_ptr<I_Link> l1 = db->get_Link(String("l1"));
    // l1 was empty until now, so the pair found in l2 below can only come from the first statement
    // of the script. It stays there although the second statement fails.
    l1->LinkRecords(RecIDPair{3, 3});
    EXPECT_EQ(Code("COPY LINKS FROM l1 TO l2; COPY LINKS FROM l1 AND l2 TO l3 AND l4"), 0x90504u);
    EXPECT_EQ(PairsOf("l2"), (Pairs{{3, 3}}));
}

TEST_F(LinkCopy, ConvertRdbLinkPointsEachRecordAtItsKeyRecord) {
    const smart_ptr<I_Field> ptr = Pointer(b, a, "ptr");
    EXPECT_EQ(Code("CONVERT RDBLINK b.ak = a.n INTO b.ptr"), 0u);
    std::vector<u32> pointed;
    for (RecID rec = 1; rec <= 3; ++rec) {
        b->put_RecID(rec);
        // A null pointer is recorded as 0, which is no record number here. Keys 20 and 30 sit in
        // a's records 2 and 3, while 99 matches no key and leaves null, hence 2, 3, 0.
        pointed.push_back(ptr->get_Value()->get_IsNull() ? 0 : ptr->get_Value()->get_ULong());
    }
    EXPECT_EQ(pointed, (std::vector<u32>{2, 3, 0}));
}

TEST_F(LinkCopy, ConvertRdbLinkWritesOnlyAnObjectPtrOfThePointerTableIntoTheKeyTable) {
    Pointer(a, b, "back");
    Pointer(b, b, "self");
    // The three targets fail for different reasons: ak is a plain long, back points at b but
    // belongs to a, and self belongs to b but points at b instead of the key table a.
    EXPECT_EQ(Code("CONVERT RDBLINK b.ak = a.n INTO b.ak"), kor::err::kFieldTypeRefused);
    EXPECT_EQ(Code("CONVERT RDBLINK b.ak = a.n INTO a.back"), kor::err::kLinkTablesMismatch);
    EXPECT_EQ(Code("CONVERT RDBLINK b.ak = a.n INTO b.self"), kor::err::kLinkTablesMismatch);
}

}  // namespace
}  // namespace kor::ksql
