/*
 * Tests the rules of binary links one by one on small sets of pairs worked out by hand: what
 * linking and unlinking refuse, what deletions take along, what searches and iterators return, and
 * where stores and properties end up. The fixture's tests start with two tables of six records,
 * build links over them, mostly through MakeLink, and read the result back through the links'
 * searches. Caught and CodeOf turn a thrown xException into a value to compare. Links that exist
 * at the same time get different IDs, because their files are kept under the ID.
 */
#include <cstring>

#include "frame/error_codes.h"
#include "index/index_kinds.h"
#include "links/binary/binary_link_fixture.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

using Recs = std::vector<RecID>;

// A text the exception does not have reads as an empty string, so a comparison fails instead of
// reading through a null pointer.
std::string Text(const xException& e, int index) {
    const UChar* text = e.get_Text(index);
    return text ? String(text).toUTF8() : std::string();
}

// Returns a copy of the exception, so its code and texts can be read after the handler has ended.
// When f throws nothing, the result is built with code 0, and a test that expects an error then
// fails on the code.
template <class F>
xException Caught(F f) {
    try {
        f();
    } catch (const xException& e) {
        return e;
    }
    return xException(0);
}

// Persons (a) own their orders (b).
class BinaryLinks : public BinaryLinkTest {
protected:
    // These initializers run once the base class is constructed and before the test body, in the
    // order of declaration, so both tables are there for each test. Their RecIDs run from 1 to 6.
    smart_ptr<Table> a = MakeTable("a", 1, 6);
    smart_ptr<Table> b = MakeTable("b", 2, 6);

    void TearDown() override { link = nullptr; }
};

TEST_F(BinaryLinks, RefuseASecondPartnerOnASideOfOneNamingTheRecordAndChangeNothing) {
    struct Kind {
        ELinkCardinality left, right;
        RecIDPair first, second;  // the second shares a record of a "one" side with the first
        RecID refused;
    };
    const Kind kinds[] = {
        {kOneRecord, kManyRecords, {1, 2}, {3, 2}, 2},    // a right record has one left partner
        {kManyRecords, kOneRecord, {1, 2}, {1, 3}, 1},    // a left record has one right partner
        {kOneRecord, kOneRecord, {1, 2}, {1, 3}, 1},      //
        {kOneRecord, kOneRecord, {1, 2}, {4, 2}, 2},      //
        {kManyRecords, kManyRecords, {1, 2}, {1, 2}, 0},  // only the same pair again
    };
    u32 id = 20;
    for (const Kind& kind : kinds) {
        // The new link is made while `link` still holds the one before, so each kind gets its own
        // ID, 21 to 25.
        link = MakeLink(kind.left, kind.right, a, b, kOnDeletionSetNull, ++id);
        link->LinkRecords(kind.first);
        const xException e = Caught([&] { link->LinkRecords(kind.second); });
        // `refused` is the RecID on the side that already has its partner: One-Many holds 1-2, so
        // 3-2 is refused for the right record 2. Zero marks the kind without such a side, where
        // just the repeated pair is an error.
        if (kind.refused != 0) {
            EXPECT_EQ(e.get_ErrorCode(), err::kSecondPartnerRefused);
            EXPECT_EQ(Text(e, 1), "ab");
            EXPECT_EQ(Text(e, 2), std::to_string(kind.refused));
        } else {
            EXPECT_EQ(e.get_ErrorCode(), err::kRecordsAlreadyLinked);
        }
        // FindAllLinkedFromLeft returns right records and FindAllLinkedFromRight left ones. Only
        // the first pair, 1-2, may show, so the refused call left nothing behind in either store.
        EXPECT_EQ(Items(Two(link).FindAllLinkedFromLeft()), Recs{2});
        EXPECT_EQ(Items(Two(link).FindAllLinkedFromRight()), Recs{1});
        // A record that does not live is refused before anything else.
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({9, 2}); }), err::kRecordNotFound);
        // Record 1 already has its one partner in some of these kinds, yet the missing record 9
        // decides the error.
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({1, 9}); }), err::kRecordNotFound);
    }
}

TEST_F(BinaryLinks, UnlinkingARecordWithoutPartnersIsRefusedOnlyOneToOne) {
    link = MakeLink(kOneRecord, kOneRecord, a, b);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(1, a); }), err::kRecordsNotLinked);
    link->LinkRecords({1, 2});
    // The table tells which side the RecID belongs to: record 2 of b is the right end of 1-2.
    link->UnlinkRecords(2, b);
    EXPECT_FALSE(link->IsLinked({1, 2}));
    link = MakeLink(kOneRecord, kManyRecords, a, b, kOnDeletionSetNull, 8);
    // The same call that One-One refuses above must pass here; an exception would fail the test.
    link->UnlinkRecords(1, a);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(1, nullptr); }), err::kNullArgument);
    smart_ptr<Table> c = MakeTable("c", 3, 1);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(1, c); }), err::kTableNotInLink);
}

TEST_F(BinaryLinks, RefuseCascadeManyToManyAndAnOwnerOfAnotherTable) {
    const xException e = Caught([&] { MakeLink(kManyRecords, kManyRecords, a, b, kOnDeletionCascade); });
    EXPECT_EQ(e.get_ErrorCode(), err::kNullArgument);
    // The refusal comes from setting the rule, so it holds when the link is made as well as for a
    // later put_OnDelete.
    EXPECT_EQ(Text(e, 1), "Binary_Link::put_OnDelete");
    link = MakeLink(kManyRecords, kManyRecords, a, b);
    EXPECT_EQ(CodeOf([&] { link->put_OnDelete(kOnDeletionCascade); }), err::kNullArgument);
    // A refused rule leaves the old one in place, and so does a refused owner below.
    EXPECT_EQ(link->get_OnDelete(), kOnDeletionSetNull);

    smart_ptr<Table> c = MakeTable("c", 3, 1);
    link->put_LinkOwner(b);
    EXPECT_EQ(CodeOf([&] { link->put_LinkOwner(c); }), err::kLinkOwnerMismatch);
    EXPECT_EQ(link->get_LinkOwner().get(), static_cast<I_Table*>(b.get()));
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdateSetNull);
    EXPECT_EQ(link->get_LinkType(), kLinkBinary);
}

// Deleting every record at once has the effect of deleting each: partners go only under
// CASCADE from the owner's side, and the link ends empty.
TEST_F(BinaryLinks, DeletingAllRecordsOfATableAsEachSinglyWould) {
    link = MakeLink(kOneRecord, kManyRecords, a, b, kOnDeletionCascade);
    for (RecIDPair pair : {RecIDPair{1, 1}, RecIDPair{1, 2}, RecIDPair{3, 4}}) link->LinkRecords(pair);
    // From b's side the rule does not cascade: the pairs go, but a keeps its 6 records. The call
    // does not delete b's own records either, as the same pairs are linked again next.
    link->DeleteAllLinkedRecords(b, false);
    EXPECT_EQ(a->get_RecordCount(), 6u);
    EXPECT_TRUE(Items(Two(link).FindAllLinkedFromLeft()).empty());

    for (RecIDPair pair : {RecIDPair{1, 1}, RecIDPair{1, 2}, RecIDPair{3, 4}}) link->LinkRecords(pair);
    // From a's side the partners 1, 2 and 4 of b go, which leaves 3, 5 and 6.
    link->DeleteAllLinkedRecords(a, false);
    EXPECT_EQ(b->get_RecordCount(), 3u);
    for (RecID gone : {1u, 2u, 4u}) EXPECT_FALSE(b->IsRecordExists(gone));
    EXPECT_TRUE(Items(Two(link).FindAllLinkedFromRight()).empty());

    // Record 3 of b is one of those the cascade spared, so it can still be linked.
    link->LinkRecords({2, 3});
    link->put_OnDelete(kOnDeletionRestrict);
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(a, false); }), err::kDeletionRestricted);
    EXPECT_TRUE(link->IsLinked({2, 3}));
    // Without an owner, RESTRICT refuses from b's side too, and CASCADE reports that the owner is
    // missing.
    link->put_LinkOwner(nullptr);
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(b, false); }), err::kDeletionRestricted);
    link->put_OnDelete(kOnDeletionCascade);
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(b, false); }), err::kLinkOwnerMismatch);
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(nullptr, false); }), err::kNullArgument);
}

// Two links that cascade into each other's tables: each record goes exactly once.
TEST_F(BinaryLinks, CascadeRoundACycleOfLinksDeletesEachRecordOnce) {
    link = MakeLink(kOneRecord, kManyRecords, a, b, kOnDeletionCascade);
    smart_ptr<I_Link> back = MakeLink(kOneRecord, kManyRecords, b, a, kOnDeletionCascade, 8);
    link->LinkRecords({1, 2});
    back->LinkRecords({2, 1});
    back->LinkRecords({2, 3});
    // Deleting a's 1 takes b's 2 through `link`; b's 2 then leads through `back` to a's 3 and
    // again to a's 1, whose deletion is still under way and must not start a second time. So a
    // loses 2 of its 6 records and b loses 1.
    a->DeleteRecord(1);
    EXPECT_EQ(a->get_RecordCount(), 4u);  // 1, and 3 through b's record 2
    EXPECT_EQ(b->get_RecordCount(), 5u);
    EXPECT_FALSE(a->IsRecordExists(3));
    EXPECT_FALSE(b->IsRecordExists(2));
    EXPECT_TRUE(Items(Two(back).FindAllLinkedFromLeft()).empty());
}

TEST_F(BinaryLinks, IterateInRecIDOrderExceptOneToOneAndSelfLinks) {
    // These kinds have no iterator: the result is null, not an error.
    EXPECT_FALSE(Two(MakeLink(kOneRecord, kOneRecord, a, b)).CreateIterator(a));
    EXPECT_FALSE(Two(MakeLink(kOneRecord, kManyRecords, a, a, kOnDeletionSetNull, 8)).CreateIterator(a));

    link = MakeLink(kOneRecord, kManyRecords, a, b, kOnDeletionSetNull, 9);
    for (RecIDPair pair : {RecIDPair{3, 1}, RecIDPair{1, 5}, RecIDPair{1, 2}}) link->LinkRecords(pair);
    // Leaves a gap in a's RecIDs, which the walk of the left side must skip.
    a->DeleteRecord(2);
    // The left side walks its records, the right side the left index: (left RecID, right RecID).
    std::vector<std::pair<u32, RecID>> walked[2];
    for (int side = 0; side < 2; ++side) {
        const smart_ptr<I_IndexIterator> it = Two(link).CreateIterator(side == 0 ? a : b);
        ASSERT_TRUE(it);
        const smart_ptr<I_Value> key = it->CreateValue();
        // RecID 0 ends the walk. The key belongs to the current position, so it is read before
        // NextRecID moves on.
        for (RecID rec = it->First(); rec != 0; rec = it->NextRecID()) {
            it->GetValue(*key);
            walked[side].push_back({key->get_ULong(), rec});
        }
    }
    // The left side gives each live record of a, linked or not, with its own RecID as the key. The
    // right side gives the linked records of b, sorted by left RecID first: 1-2, 1-5, 3-1.
    EXPECT_EQ(walked[0], (std::vector<std::pair<u32, RecID>>{{1, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(walked[1], (std::vector<std::pair<u32, RecID>>{{1, 2}, {1, 5}, {3, 1}}));
}

TEST_F(BinaryLinks, FindExclusivePartnersOfManyToManyAndPassTheDirectionOnOtherwise) {
    link = MakeLink(kManyRecords, kManyRecords, a, b);
    for (RecIDPair pair : {RecIDPair{1, 1}, RecIDPair{1, 2}, RecIDPair{3, 2}, RecIDPair{1, 4}}) link->LinkRecords(pair);
    // Partners count as exclusive when they have no other partner. Record 1 of a has 1, 2 and 4 of
    // b, but 2 is also linked to 3, so 1 and 4 remain.
    EXPECT_EQ(Items(link->FindExclusivelyLinked(1, a, b, false)), (Recs{1, 4}));
    // When no partner is exclusive the result is null and not an empty set: a's 3 has just b's 2,
    // which it shares with 1.
    EXPECT_FALSE(link->FindExclusivelyLinked(3, a, b, false));
    EXPECT_FALSE(link->FindExclusivelyLinked(4, b, a, false));  // a's 1 has other partners
    EXPECT_EQ(Items(link->FindExclusivelyLinked(2, b, a, false)), Recs{3});
    EXPECT_EQ(CodeOf([&] { link->FindExclusivelyLinked(1, a, nullptr, false); }), err::kNullArgument);
    smart_ptr<I_Link> selfMany = MakeLink(kManyRecords, kManyRecords, a, a, kOnDeletionSetNull, 8);
    // A Many-Many link of a table to itself refuses this search even though its table is the right
    // one.
    EXPECT_EQ(CodeOf([&] { selfMany->FindExclusivelyLinked(1, a, a, false); }), err::kTableNotInLink);

    // On a table linked to itself the flag chooses the direction.
    smart_ptr<I_Link> tree = MakeLink(kOneRecord, kManyRecords, a, a, kOnDeletionSetNull, 9);
    tree->LinkRecords({1, 2});
    tree->LinkRecords({1, 3});
    EXPECT_EQ(Items(tree->FindExclusivelyLinked(1, a, a, false)), (Recs{2, 3}));
    // Other kinds return the plain partners: 1 is found from 2 although it is linked to 3 as well.
    EXPECT_EQ(Items(tree->FindExclusivelyLinked(2, a, a, true)), Recs{1});
    EXPECT_EQ(Items(Two(tree).FindAllLinkedToLeft()), Recs{1});
}

// The stores are files of the data volume under the link's ID; a link of a temporary table
// keeps them in the extra volume, one in RAM none at all. Throwing the link out removes them:
// a later link with the same ID starts empty.
TEST_F(BinaryLinks, KeepTheirStoresUnderTheirIDAndThrowThemOutWhenDropped) {
    // Asks for the file by its key without opening it, so looking does not depend on the link
    // being closed.
    auto volumeFile = [&](EVolumeSlot slot, u32 id, u16 part) {
        smart_ptr<I_File> file =
            storage->get_Volume(slot, false)->CreateEmbeddedFile(EmbeddedFileKey(i32(id), kFileBinaryLink, part));
        return file->get_Exists();
    };
    link = MakeLink(kOneRecord, kManyRecords, a, b);
    // In One-Many a left record can have many partners and needs an index, while a right record
    // has at most one, which fits an entry of a RecID file.
    EXPECT_TRUE(volumeFile(kVolumeData, 7, 0));  // left index
    EXPECT_TRUE(volumeFile(kVolumeData, 7, 3));  // right RecID file
    EXPECT_FALSE(volumeFile(kVolumeData, 7, 1));
    link->LinkRecords({1, 2});
    link->Close();
    link->ThrowOut();
    EXPECT_FALSE(volumeFile(kVolumeData, 7, 0));
    EXPECT_FALSE(volumeFile(kVolumeData, 7, 3));
    // The old object is let go before another link with the same ID is made.
    link = nullptr;
    link = CreateBinaryLink(db, 7, String("ab"), a, b, kOneRecord, kManyRecords, kOnDeletionSetNull, kStorageDefault,
                            false);
    // Open is used on stores that have just been thrown out, so it has to manage without existing
    // files and start empty.
    link->Open();
    EXPECT_FALSE(link->IsLinked({1, 2}));
    EXPECT_EQ(Two(link).CountLinkedFromLeft(1), 0u);

    smart_ptr<Table> scratch =
        Table::Make(db.get(), String("scratch"), -5, kTableTemporary, kStorageDefault, kTableStorageSeparate);
    scratch->get_Storage()->Create();
    scratch->AddRecord();
    smart_ptr<I_Link> temporary = MakeLink(kManyRecords, kOneRecord, a, scratch, kOnDeletionSetNull, 11);
    EXPECT_TRUE(temporary->get_IsTemporary());
    EXPECT_TRUE(volumeFile(kVolumeExtra, 11, 2));
    EXPECT_FALSE(volumeFile(kVolumeData, 11, 2));

    // Cleared because the links above have already used the storage; from here on a RAM link must
    // not ask it for anything.
    storage->asked.clear();
    smart_ptr<I_Link> ram = MakeLink(kOneRecord, kOneRecord, a, b, kOnDeletionSetNull, 12, kStorageRAM);
    ram->LinkRecords({4, 4});
    EXPECT_TRUE(ram->IsLinked({4, 4}));
    EXPECT_TRUE(storage->asked.empty());
    EXPECT_GT(ram->get_StorageSize(), 0u);
}

// A RecID file holds one u32 for each record of its side, in the byte order of its volume.
TEST(BinaryLinkFiles, HoldOneEntryForEachRecordInTheVolumesByteOrder) {
    // This storage keeps numbers with the high byte first, as the bytes read below show, so the
    // test makes its own instead of using the fixture's.
    smart_ptr<RamDatabaseStorage> storage = new RamDatabaseStorage(true);
    smart_ptr<LinkDatabase> db = new LinkDatabase(storage);
    smart_ptr<Table> a =
        Table::Make(db.get(), String("a"), 1, kTablePersistent, kStorageDefault, kTableStorageSeparate);
    a->get_Storage()->Create();
    for (int i = 0; i < 300; ++i) a->AddRecord();
    smart_ptr<I_Link> link = CreateBinaryLink(db, 5, String("pairs"), a, a, kOneRecord, kOneRecord, kOnDeletionSetNull,
                                              kStorageDefault, false);
    link->Create();
    link->LinkRecords({3, 0x101});
    // The entries are read below through a second file object, so they must have been written out
    // by then.
    link->Flush();

    smart_ptr<I_File> file =
        storage->get_Volume(kVolumeData, false)
            ->CreateEmbeddedFile(EmbeddedFileKey(5, kFileBinaryLink, Binary_Link_Imp::kRightFilePart));
    file->Open();
    // The file reaches as far as the highest linked right record, 0x101, and not to the table's
    // 300 records: 257 entries of 4 bytes, 1028 in all.
    ASSERT_EQ(file->get_Length(), 0x101u * 4);
    u8 entry[4] = {};
    // RecIDs start at 1, so the entry of record 0x101 is number 0x100, at byte 1024. It holds the
    // left partner, 3.
    file->Read(entry, 0x100 * 4, 4);
    EXPECT_EQ(std::vector<u8>(entry, entry + 4), (std::vector<u8>{0, 0, 0, 3}));
    file->Read(entry, 0x80 * 4, 4);  // an entry between, never written
    EXPECT_EQ(std::vector<u8>(entry, entry + 4), (std::vector<u8>{0, 0, 0, 0}));
    file->Close();
    // Both sides are the same table, so the last argument chooses the direction: false goes from
    // left to right, true from right to left.
    EXPECT_EQ(Items(link->FindLinked(3, a, a, false)), Recs{0x101});
    EXPECT_EQ(Items(link->FindLinked(0x101, a, a, true)), Recs{3});
    EXPECT_EQ(link->CountLinked(299, a, a, false), 0u);  // beyond the left file's end
}

TEST_F(BinaryLinks, MoveThePairsOfTheOlderLayoutIntoTheirRecIDFiles) {
    // The older layout kept the right side of a 1:M link in a unique index: (right, left).
    {
        smart_ptr<I_File> file =
            storage->get_Volume(kVolumeData, false)
                ->CreateEmbeddedFile(EmbeddedFileKey(7, kFileBinaryLink, Binary_Link_Imp::kRightIndexPart));
        const smart_ptr<I_Value> key = internal::CreateValue(kTypeULong);
        // The index goes into the file of the right index part under ID 7, the ID the link made
        // below uses, so UpgradeStorage finds it there.
        smart_ptr<I_Index> old = CreateIndex(EIndexKind::kUnique, *key, file.get(), String("binary_link_right_0"));
        old->Create();
        for (auto [right, left] : {std::pair<u32, RecID>{2, 1}, {5, 1}, {6, 4}}) {
            key->put_ULong(right);
            old->Insert(key.get(), left);
        }
        // Closed, and released at the end of the block, before the link comes to work with the
        // same file.
        old->Close();
    }
    link = MakeLink(kOneRecord, kManyRecords, a, b);
    dynamic_cast<Binary_Link_Imp&>(*link).UpgradeStorage();
    // The index held 2-1, 5-1 and 6-4 as right-left, so the left partners are 1 and 4. Only the
    // right side was written above, so the checks search from the right.
    EXPECT_EQ(Items(Two(link).FindAllLinkedFromRight()), (Recs{1, 4}));
    EXPECT_EQ(Items(Two(link).FindLinkedFromRight(5)), Recs{1});
    EXPECT_FALSE(storage->get_Volume(kVolumeData, false)
                     ->CreateEmbeddedFile(EmbeddedFileKey(7, kFileBinaryLink, Binary_Link_Imp::kRightIndexPart))
                     ->get_Exists());
    // A second run must be harmless: the old file is gone and the moved pairs stay as they are.
    dynamic_cast<Binary_Link_Imp&>(*link).UpgradeStorage();  // nothing left to move
    EXPECT_EQ(Items(Two(link).FindAllLinkedFromRight()), (Recs{1, 4}));
}

TEST_F(BinaryLinks, StoreTheirTablesTypesAndOwnerAndCheckThemWhenReadBack) {
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    link =
        CreateBinaryLink(db, 7, String("ab"), a, b, kManyRecords, kOneRecord, kOnDeletionRestrict, kStorageRAM, false);
    auto& part = dynamic_cast<Link_Imp&>(*link).get_SchemaPart();
    part.put_Schema(schema);
    link->put_LinkOwner(b);
    link->StoreProperties();
    auto stored = [&](SchemaKind kind) { return schema->get_LongProperty(&part, kind, nullptr); };
    EXPECT_EQ(stored(schema_kind::kLinkLeftTable), 1);
    EXPECT_EQ(stored(schema_kind::kLinkRightTable), 2);
    // Many is stored as 0 and One as 1. The tables and the owner are stored as table IDs, so owner
    // 2 is b.
    EXPECT_EQ(stored(schema_kind::kLinkLeftType), 0);
    EXPECT_EQ(stored(schema_kind::kLinkRightType), 1);
    EXPECT_EQ(stored(schema_kind::kLinkStorageType), i32(kStorageRAM));
    EXPECT_EQ(stored(schema_kind::kLinkOwner), 2);
    EXPECT_EQ(stored(schema_kind::kLinkType), i32(kLinkBinary));

    // The owner is cleared with the schema detached, so the stored owner stays 2 and
    // LoadProperties has something to bring back.
    part.put_Schema(nullptr);
    link->put_LinkOwner(nullptr);
    part.put_Schema(schema);
    part.put_IsStatic(true);
    link->LoadProperties();  // takes the owner back and makes the stores
    EXPECT_EQ(link->get_LinkOwner().get(), static_cast<I_Table*>(b.get()));
    link->LinkRecords({3, 3});
    EXPECT_TRUE(link->IsLinked({3, 3}));

    // The schema now names table 1 as the right table while the link holds b, which is 2. A static
    // link reports the difference; without the flag the same load passes.
    schema->put_LongProperty(&part, schema_kind::kLinkRightTable, 1);
    EXPECT_EQ(CodeOf([&] { link->LoadProperties(); }), err::kTableNotInLink);
    part.put_IsStatic(false);
    link->LoadProperties();  // not checked
}

TEST_F(BinaryLinks, ReportTheirIndexesInADiagnosis) {
    for (auto [left, right] :
         {std::pair{kOneRecord, kOneRecord}, {kOneRecord, kManyRecords}, {kManyRecords, kManyRecords}}) {
        // The formula gives each kind its own ID as long as the two cardinalities are 0 and 1: 33,
        // 32 and 30.
        link = MakeLink(left, right, a, b, kOnDeletionSetNull, 30 + left * 2 + right);
        link->LinkRecords({1, 1});
        EXPECT_TRUE(link->Diagnose(nullptr, 0));
    }
}

// One parent with thousands of children: the parent's partners outgrow an index page, and
// each new child is tested against the child's store, not the parent's partners.
TEST_F(BinaryLinks, LinkThousandsOfChildrenToOneParentAndLetThemGo) {
    constexpr u32 kChildren = 5000;
    smart_ptr<Table> children = MakeTable("children", 3, kChildren + 1);
    u32 id = 40;
    for (ELinkCardinality leftType : {kOneRecord, kManyRecords}) {
        link = MakeLink(leftType, kManyRecords, a, children, kOnDeletionSetNull, ++id);
        for (RecID child = 1; child <= kChildren; ++child) link->LinkRecords({1, child});
        // One more child under parent 2, so that unlinking parent 1 can be seen to leave its
        // neighbour alone.
        link->LinkRecords({2, kChildren + 1});
        EXPECT_EQ(Two(link).CountLinkedFromLeft(1), kChildren);
        EXPECT_EQ(Items(Two(link).FindLinkedFromLeft(1)).size(), kChildren);
        EXPECT_EQ(Items(Two(link).FindLinkedFromRight(kChildren)), Recs{1});
        EXPECT_TRUE(link->Diagnose(nullptr, 0));
        // Takes 5000 pairs out in a single call; child 5001 of parent 2 is what remains.
        link->UnlinkRecords(1, a);
        EXPECT_EQ(Items(Two(link).FindAllLinkedFromLeft()), Recs{kChildren + 1});
        link->UnlinkRecordPair({2, kChildren + 1});
        // The next round links the same children again through a new link, so this one removes its
        // stores first.
        link->ThrowOut();
    }
}

}  // namespace
}  // namespace kor::test
