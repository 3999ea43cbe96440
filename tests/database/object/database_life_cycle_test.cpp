/*
 * These tests take a database through create, open, close and throw-out, on disk and in RAM, and
 * check what it keeps at each step. Most of them pass in a FakeSchema, whose counters and stored
 * properties show which calls reached the schema and what they wrote. Files lie under a
 * StoragePlace, so a second database object given the same location reads what the first one left.
 * A location is set before Create or Open, and a database is closed before its files are patched,
 * thrown out or opened through another object.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "database/object/database_doubles.h"
#include "database/object/database_kinds.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/encryptor.h"
#include "kshared/props/link_properties.h"
#include "kshared/registry/database_manager.h"
#include "links/link_factory.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;
using test::NewDatabase;
using test::StoragePlace;

// Rewrites one little-endian word of the database header in the description file.
void PatchHeaderWord(const std::string& path, u32 offset, u16 value) {
    // Asking for both in and out opens the existing file without emptying it; out alone would
    // truncate it and lose the rest of the description. The file must exist already, so a test
    // calls Create and Close first.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // The header starts at byte 1024, so an offset of 6 lands on byte 1030.
    file.seekp(static_cast<std::streamoff>(1024 + offset));
    // The low byte goes first: 0x261 is written as 0x61, 0x02.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    file.write(bytes, 2);
}

// Member order matters. The database's initialiser uses `schema`, so `schema` must be declared
// before it, and destruction runs backwards, so the database lets go of its files before `place`
// is destroyed. The constructor sets the location and no more; each test chooses what to define or
// set before it calls Create.
struct DiskDatabase {
    StoragePlace place;
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    smart_ptr<Database> database = NewDatabase(schema);

    DiskDatabase() { database->put_Location(place.Location("shop")); }
    std::string Description() const { return place / "shop.kdb"; }
};

TEST(DatabaseLifeCycle, CreateCloseAndOpenOnDiskInANewObject) {
    DiskDatabase disk;
    auto& database = disk.database;
    database->Create();
    EXPECT_TRUE(database->get_IsOpen());
    EXPECT_EQ(database->get_Name(), String("shop.kdb"));
    EXPECT_EQ(disk.schema->mCreates, 1);
    EXPECT_NE(database->get_ItemRecID(), 0u);
    // The static flag and the row ID change together: an open database has a row and is not
    // static, a closed one has row 0 and is static.
    EXPECT_FALSE(database->get_IsStatic());
    EXPECT_EQ(disk.place.Files(), (std::set<std::string>{"shop.kdb", "shop.dat", "shop.blb", "shop.ind"}));
    // Throwing out an open database is refused and leaves its files alone, which the rest of the
    // test relies on.
    EXPECT_EQ(CodeOf([&] { database->ThrowOut(); }), err::kStorageStillOpen);
    database->Close();
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_TRUE(database->get_IsStatic());
    EXPECT_EQ(database->get_ItemRecID(), 0u);
    EXPECT_EQ(disk.schema->mCloses, 1);
    // The last two bytes are the word at header offset 6, low byte first: 0x60, 0x02 is 0x0260.
    // The test of refused files overwrites this same word.
    EXPECT_EQ(test::FileBytes(disk.Description(), 1024, 8), (std::vector<u8>{'K', 'E', 'S', 'T', 32, 0, 0x60, 0x02}));

    // The second object gets a schema of its own, so its counters start at zero and show just this
    // open and close.
    auto schema = make_counted<FakeSchema>();
    auto again = NewDatabase(schema);
    again->put_Location(disk.place.Location("shop"));
    again->Open();
    EXPECT_EQ(schema->mOpens, 1);
    // The database's row is the first of the item table.
    EXPECT_EQ(again->get_ItemRecID(), 1u);
    again->Close();
    // Closing twice is allowed, and the second call does not reach the schema: the count stays at
    // 1.
    again->Close();
    EXPECT_EQ(schema->mCloses, 1);
    again->ThrowOut();
    EXPECT_TRUE(disk.place.Files().empty());
}

TEST(DatabaseLifeCycle, TablesDefinedInCodeOutliveCloseAndTablesOfTheOpenDoNot) {
    DiskDatabase disk;
    auto& database = disk.database;
    // This table is defined while the database is closed. Create opens its storage along with the
    // database, and Close keeps the definition, unlike that of `made`, which was created on the
    // open database.
    auto defined = database->CreateTableEx(String("defined"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    defined->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
    database->Create();
    EXPECT_TRUE(defined->get_Storage()->get_IsOpen());
    auto made = database->CreateTableEx(String("made"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    EXPECT_TRUE(made->get_Storage()->get_IsOpen());
    EXPECT_FALSE(made->get_IsStatic());
    EXPECT_EQ(database->get_TableCount(), 2u);

    database->Close();
    EXPECT_EQ(database->get_TableCount(), 1u);
    EXPECT_EQ(database->get_Table(String("defined")), smart_ptr<I_Table>(defined.get()));
    EXPECT_FALSE(database->get_Table(String("made")));
    // The test's own reference keeps the table object alive after Close, but the object no longer
    // leads to a database.
    EXPECT_FALSE(made->get_DatabaseEx());
}

TEST(DatabaseLifeCycle, ReleasingAnOpenDatabaseClosesItAndLeavesTheRegistry) {
    StoragePlace place;
    auto schema = make_counted<FakeSchema>();
    {
        auto database = NewDatabase(schema);
        database->put_Location(place.Location("shop"));
        database->Create();
        database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        // A raw pointer holds no reference, so clearing `database` can release the object. From
        // then on the pointer is just an address to look up in the registry and must not be
        // dereferenced.
        I_RegisteredDatabase* registered = database.get();
        database = nullptr;
        EXPECT_FALSE(DatabaseManager::get_DatabaseManager()->get_Databases().Include(registered));
    }
    EXPECT_EQ(schema->mCloses, 1);
    // Opening the same location through a new object shows that the release left complete files
    // behind and did not keep them in use.
    auto again = NewDatabase(make_counted<FakeSchema>());
    again->put_Location(place.Location("shop"));
    again->Open();
    EXPECT_TRUE(again->get_IsOpen());
}

TEST(DatabaseLifeCycle, ADatabaseInTheOtherByteOrderStoresUtf16BigEndian) {
    for (const char* encoding : {"UTF-16", "UTF-8"}) {
        DiskDatabase disk;
        // Byte order and encoding are set before Create, which makes the files in that form.
        disk.database->put_IsByteSwapped(true);
        disk.database->put_StorageEncoding(encoding);
        disk.database->Create();
        EXPECT_TRUE(disk.database->get_IsByteSwapped());
        // Plain "UTF-16" comes back with its byte order named, as "UTF-16BE"; "UTF-8" has no byte
        // order and comes back unchanged.
        EXPECT_EQ(disk.database->get_StorageEncoding(),
                  String(std::string(encoding) == "UTF-16" ? "UTF-16BE" : encoding));
        disk.database->Close();
    }
}

// While the schema is read, a link's files and row exist already: making one saves nothing.
TEST(DatabaseLifeCycle, ALinkMadeOnAnOpenDatabaseIsStoredUnlessTheSchemaIsBeingRead) {
    DiskDatabase disk;
    auto& database = disk.database;
    database->Create();
    auto key = database->CreateTableEx(String("k"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto pointer = database->CreateTableEx(String("p"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto keyField = key->AddField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
    auto pointerField = pointer->AddField(String("ref"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
    // Every call builds a new container, so the two links made below do not share one set of
    // rules.
    auto rules = [&] {
        return smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(smart_ptr<I_Unknown>(keyField.get()),
                                                                           smart_ptr<I_Unknown>(pointerField.get()),
                                                                           kOnDeletionCascade, kOnUpdateCascade)
                                                  .get());
    };
    // The rows are looked up afresh on each call. The result is null, not an empty set, when no
    // link row is left, so it is tested before get_Count is called on it.
    auto linkRows = [&] { return disk.schema->FindItems(database->get_ItemRecID(), schema_kind::kLink); };

    auto link = database->CreateLink(String("fk"), kLinkOnValues, rules(), false, true);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_LinkID(), 1u);
    EXPECT_EQ(database->get_LinkCount(), 1u);
    // Link names are found without regard to case: "FK" finds "fk".
    EXPECT_EQ(database->get_Link(String("FK")), link);
    ASSERT_TRUE(linkRows());
    EXPECT_EQ(linkRows()->get_Count(), 1u);

    // The flag is raised around this one call. The link still joins the database's list, so the
    // link count goes to 2 while the stored rows stay at 1.
    database->put_IsLoading(true);
    auto read = database->CreateLink(String("fk2"), kLinkOnValues, rules(), false, true);
    database->put_IsLoading(false);
    EXPECT_TRUE(read);
    EXPECT_EQ(linkRows()->get_Count(), 1u);
    EXPECT_EQ(database->get_LinkCount(), 2u);

    // The key cannot go while the pointer table's foreign keys lean on it; nothing changes.
    EXPECT_EQ(CodeOf([&] { database->DropTable(smart_ptr<I_Table>(key.get())); }), err::kConstraintHasDependents);
    EXPECT_EQ(database->get_LinkCount(), 2u);
    EXPECT_EQ(key->get_LinkCount(), 2u);

    // Dropping a link takes it off the database and off the tables at both ends, so each count
    // falls from 2 to 1.
    database->DropLink(read);
    EXPECT_EQ(database->get_LinkCount(), 1u);
    EXPECT_EQ(key->get_LinkCount(), 1u);
    EXPECT_EQ(pointer->get_LinkCount(), 1u);

    // The pointer table may go while a link still hangs on it, and it takes that link and its
    // stored row along. After that nothing leans on the key table, so the drop that was refused
    // above succeeds.
    database->DropTable(smart_ptr<I_Table>(pointer.get()));
    EXPECT_EQ(database->get_LinkCount(), 0u);
    EXPECT_EQ(key->get_LinkCount(), 0u);
    EXPECT_FALSE(linkRows());
    database->DropTable(smart_ptr<I_Table>(key.get()));
    EXPECT_EQ(database->get_TableCount(), 0u);
}

// Builds the rules of a many-to-many link whose deletions set null. The casts choose I_Table as
// the base through which each table is passed as I_Unknown. Both sides may be the same table, as
// in the RAM test below.
smart_ptr<I_PropertyContainer> BinaryRules(const smart_ptr<I_TableEx>& left, const smart_ptr<I_TableEx>& right) {
    return smart_ptr<I_PropertyContainer>(
        Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                      smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), kManyRecords,
                                      kManyRecords, kOnDeletionSetNull, kStorageDefault)
            .get());
}

// A later link that gets the dropped link's ID must not meet its pairs.
TEST(DatabaseLifeCycle, DropLinkThrowsOutTheStoresOfABinaryLink) {
    DiskDatabase disk;
    auto& database = disk.database;
    database->Create();
    auto left = database->CreateTableEx(String("l"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto right = database->CreateTableEx(String("r"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // One record in each table gives the pair {1, 1} a real record at both ends.
    for (const auto& table : {left, right}) {
        table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
        table->AddRecord();
    }
    auto link = database->CreateLink(String("b"), kLinkBinary, BinaryRules(left, right), false, true);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_LinkID(), 1u);
    link->LinkRecords(RecIDPair{1, 1});
    // Builds a link object directly, not through the database's CreateLink, with the ID, name,
    // tables and rules of the first. Whatever pairs are stored under that ID are what it would
    // find.
    auto sameID = [&] {
        return CreateBinaryLink(smart_ptr<I_DatabaseEx>(database.get()), link->get_LinkID(), String("b"),
                                smart_ptr<I_Table>(left.get()), smart_ptr<I_Table>(right.get()), kManyRecords,
                                kManyRecords, kOnDeletionSetNull, kStorageDefault, false);
    };
    // The pairs must be in the store before a second object can read them there.
    link->Flush();
    {
        // The control proves that a link with this ID does see the pair while the stores exist.
        // Without it, the last expectation could pass merely because such an object never finds
        // anything. It is closed and released before the drop.
        auto control = sameID();
        control->Open();
        EXPECT_TRUE(control->IsLinked(RecIDPair{1, 1}));
        control->Close();
    }

    database->DropLink(link);
    EXPECT_EQ(database->get_LinkCount(), 0u);
    auto later = sameID();
    // Starting from true means the test passes just when IsLinked says no or an exception is
    // thrown. Either is a good outcome: the stores may be gone, so that opening fails, or be there
    // without the pair.
    bool linked = true;
    try {
        later->Open();
        linked = later->IsLinked(RecIDPair{1, 1});
    } catch (const xException&) {
        linked = false;
    }
    EXPECT_FALSE(linked);
}

TEST(DatabaseLifeCycle, ALinkOfARamDatabaseIsTemporary) {
    StoragePlace place;
    auto database = NewDatabase(make_counted<FakeSchema>(), kStorageRAM);
    database->put_Location(place.Location("mem"));
    database->Create();
    auto left = database->CreateTableEx(String("l"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto link = database->CreateLink(String("b"), kLinkBinary, BinaryRules(left, left), false, true);
    ASSERT_TRUE(link);
    // The arguments are those of the disk test, where the link gets ID 1. Here the ID is the
    // unsigned form of -1, which the cast makes comparable.
    EXPECT_EQ(static_cast<i32>(link->get_LinkID()), -1);
}

// Closed indexes leave the registry: each open registers the schema's five indexes once.
TEST(DatabaseLifeCycle, TheIndexRegistryHoldsTheSameIndexesAfterEveryOpen) {
    StoragePlace place;
    // A real schema is needed here, because its own indexes are what is counted; the other tests
    // use the fake one.
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("shop"));
    // Indexes are numbered from 1 and the first number past the end gives null, so the loop stops
    // at the count.
    auto registered = [&] {
        u32 count = 0;
        while (database->get_IndexAt(count + 1)) ++count;
        return count;
    };
    database->Create();
    EXPECT_EQ(registered(), 5u);
    for (int round = 1; round <= 2; ++round) {
        database->Close();
        database->Open();
        EXPECT_EQ(registered(), 5u) << round;
        // The index count leaves out the schema's own indexes: it is 0 while get_IndexAt still
        // reaches five.
        EXPECT_EQ(database->get_IndexCount(), 0u);
    }
    database->Close();
}

TEST(DatabaseLifeCycle, ARamDatabaseNeverOpensFlushesOrClosesItsSchema) {
    StoragePlace place;
    auto schema = make_counted<FakeSchema>();
    auto database = NewDatabase(schema, kStorageRAM);
    database->put_Location(place.Location("mem"));
    database->Create();
    EXPECT_EQ(schema->mCreates, 1);
    database->Flush();
    database->Close();
    database->Open();
    database->Close();
    // The counters only go up, so a sum of 0 means that none of the three calls was made, though
    // Create did reach the schema once.
    EXPECT_EQ(schema->mOpens + schema->mFlushes + schema->mCloses, 0);
    EXPECT_TRUE(place.Files().empty());
}

TEST(DatabaseLifeCycle, CloseReleasesViewsTriggersProceduresAndDerivedTables) {
    StoragePlace place;
    auto database = NewDatabase(make_counted<FakeSchema>(), kStorageRAM);
    database->put_Location(place.Location("mem"));
    database->Create();
    smart_ptr<I_View> view(new test::ViewDouble("v"));
    smart_ptr<I_Trigger> trigger(new test::TriggerDouble(3, String("tr")));
    // The view and the trigger are each registered twice on purpose: a repeat adds no second
    // entry, so both counts are 1.
    database->RegisterView(view);
    database->RegisterView(view);
    database->RegisterTrigger(trigger);
    database->RegisterTrigger(trigger);
    database->CreateTable(String("d"), kTableDerived, kStorageRAM, kTableStorageBitSet);
    EXPECT_EQ(database->get_ViewCount(), 1u);
    EXPECT_EQ(database->get_TriggerCount(), 1u);
    // Trigger names, like link names, are found without regard to case.
    EXPECT_EQ(database->get_Trigger(String("TR")), trigger);
    EXPECT_EQ(database->get_TriggerByID(3), trigger);

    database->Close();
    EXPECT_EQ(database->get_ViewCount(), 0u);
    EXPECT_FALSE(database->get_View(String("v")));
    EXPECT_FALSE(database->get_Trigger(String("tr")));
    EXPECT_EQ(database->get_DerivedTableCount(), 0u);
    EXPECT_FALSE(database->get_Table(String("d")));
}

// The version is tested before the schema opens, so that nothing of a refused file is read
// or repaired. A file of another version, like one whose structure key is missing, leaves the
// database closed.
TEST(DatabaseLifeCycle, OpenRefusesFilesItCannotReadBeforeTheSchemaOpens) {
    // One patch to a good file: the header offset, the word written there and the error that Open
    // must then give.
    struct Case {
        u32 offset;
        u16 value;
        u32 code;
    };
    // A new file carries version word 0x0260, so the cases try one step above it and two older
    // numbers. The last case leaves the version alone and must fail with a different code.
    const Case cases[] = {
        {6, 0x261, err::kUnsupportedFileVersion},
        {6, 0x100, err::kUnsupportedFileVersion},
        {6, 0x210, err::kUnsupportedFileVersion},
        {12, 1, err::kWrongKey},
    };
    for (const Case& c : cases) {
        DiskDatabase disk;
        disk.database->Create();
        disk.database->Close();
        // This case needs two words changed: the one at 14 is set to 8 here, and the common line
        // below then sets the one at 12 to 1.
        if (c.offset == 12) PatchHeaderWord(disk.Description(), 14, 8);
        PatchHeaderWord(disk.Description(), c.offset, c.value);

        // With a new schema, an open count of 0 can only mean that the refusal came first.
        auto schema = make_counted<FakeSchema>();
        auto database = NewDatabase(schema);
        database->put_Location(disk.place.Location("shop"));
        EXPECT_EQ(CodeOf([&] { database->Open(); }), c.code) << c.value;
        EXPECT_EQ(schema->mOpens, 0);
        // A refused file leaves no database open on it.
        EXPECT_FALSE(database->get_IsOpen()) << c.value;
        // Close after a refused Open must do no harm, since a caller may clean up without asking
        // whether the open succeeded.
        database->Close();
    }
}

TEST(DatabaseLifeCycle, DateSettingsReachTheSchemaOnlyWhileOpen) {
    DiskDatabase disk;
    auto& database = disk.database;
    // Compared with a count taken beforehand, the test does not depend on what setting up the
    // database may have written.
    const int before = disk.schema->mWrites;
    database->put_DateSep(u'/');
    database->put_DateBound(30);
    EXPECT_EQ(disk.schema->mWrites, before);
    EXPECT_EQ(database->get_DateSep(), u'/');

    database->Create();
    database->put_TimeSep(u'.');
    database->put_DateFormat(kDMY);
    auto property = [&](SchemaKind kind) { return disk.schema->get_LongProperty(database.get(), kind, nullptr); };
    // The date separator and the bound were set while the database was closed, so it was Create
    // that carried them to the schema. The time separator and the date format were written by
    // their setters on the open database.
    EXPECT_EQ(property(database_kind::kDateSep), u'/');
    EXPECT_EQ(property(database_kind::kDateBound), 30);
    EXPECT_EQ(property(database_kind::kTimeSep), u'.');
    EXPECT_EQ(property(database_kind::kDateFormat), static_cast<i32>(kDMY));

    // Another object reading the same row gets the same settings.
    auto reader = NewDatabase(disk.schema);
    // Handing the row to the second object lets it read the same stored properties without opening
    // any file.
    disk.schema->MoveRow(database.get(), reader.get());
    reader->LoadProperties();
    EXPECT_EQ(reader->get_DateSep(), u'/');
    EXPECT_EQ(reader->get_TimeSep(), u'.');
    EXPECT_EQ(reader->get_DateFormat(), kDMY);
    EXPECT_EQ(reader->get_DateBound(), 30);
    EXPECT_EQ(reader->get_DTFormat()->mFirstCentury, database->get_DTFormat()->mFirstCentury);
}

// The order of day, month and year is one of three; any other number is refused, closed or
// open, and neither the setting nor its stored property changes.
TEST(DatabaseLifeCycle, ADateOrderOutsideTheThreeIsRefusedAndChangesNothing) {
    DiskDatabase disk;
    auto& database = disk.database;
    database->put_DateFormat(kYMD);
    // 0xFFFFFFFF is -1 when read as a signed number, so a signed comparison against an upper limit
    // alone would let it through.
    for (const u32 order : {3u, 7u, 0xFFFFFFFFu})
        EXPECT_EQ(CodeOf([&] { database->put_DateFormat(static_cast<EDateFormat>(order)); }),
                  err::kInvalidParameterValue)
            << order;
    EXPECT_EQ(database->get_DateFormat(), kYMD);

    database->Create();
    database->put_DateFormat(kDMY);
    // Counted after the accepted change to kDMY, so that any further write would have to come from
    // the refused call.
    const int writes = disk.schema->mWrites;
    EXPECT_EQ(CodeOf([&] { database->put_DateFormat(static_cast<EDateFormat>(3)); }), err::kInvalidParameterValue);
    EXPECT_EQ(disk.schema->mWrites, writes);
    EXPECT_EQ(database->get_DateFormat(), kDMY);
    EXPECT_EQ(disk.schema->get_LongProperty(database.get(), database_kind::kDateFormat, nullptr),
              static_cast<i32>(kDMY));
}

TEST(DatabaseLifeCycle, StoredCenturiesOfZeroReadAsTheDefaultsAndABoundOfZeroStays) {
    auto schema = make_counted<FakeSchema>();
    auto database = NewDatabase(schema);
    // Zero means "not set" for the two centuries, which fall back to 1900 and 2000, but it is a
    // real value for the bound and is kept.
    for (SchemaKind kind : {database_kind::kDateCentury1, database_kind::kDateCentury2, database_kind::kDateBound})
        schema->put_LongProperty(database.get(), kind, 0);
    database->LoadProperties();
    EXPECT_EQ(database->get_DTFormat()->mFirstCentury, 1900u);
    EXPECT_EQ(database->get_DTFormat()->mSecondCentury, 2000u);
    EXPECT_EQ(database->get_DateBound(), 0u);
}

// The stored data-key state against the key in use, as the database's row is read.
TEST(DatabaseLifeCycle, TheDataKeyIsTestedAgainstTheDatabasesRow) {
    smart_ptr<EncryptionKey> key = new EncryptionKey("data", 4);
    const smart_ptr<I_Encryptor> cipher = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
    // The text a matching row would hold: the check string of a cipher under this same key, cut to
    // the length of a stored example.
    const String example(cipher->get_CheckString(), Encryptable_Imp::kExampleLength);
    // Each case gives the stored flag, which example is stored, whether a key is in use, and the
    // error expected, with 0 for none. A key on an unencrypted database is refused just as a
    // missing or different key is on an encrypted one.
    const struct {
        i32 encrypted;
        const char* example;
        bool withKey;
        u32 code;
    } cases[] = {
        {0, "", false, 0},
        {0, "", true, err::kKeyNotExpected},
        {1, "stored", false, err::kWrongKey},
        {1, "stored", true, 0},
        {1, "other", true, err::kWrongKey},
        // An empty example takes any key.
        {1, "", true, 0},
        {1, "", false, 0},
    };
    for (const auto& c : cases) {
        auto schema = make_counted<FakeSchema>();
        auto database = NewDatabase(schema);
        schema->put_LongProperty(database.get(), schema_kind::kDatabaseIsEncrypted, c.encrypted);
        // "stored" and "other" are labels, not the texts themselves: the first stands for the
        // key's own example, the second for a text that does not match it.
        const std::string which(c.example);
        schema->put_Property(database.get(), schema_kind::kDatabaseEncryptedExample,
                             which == "stored"  ? example
                             : which == "other" ? String("0123ABCD")
                                                : String());
        // The key must be in place before LoadProperties, which is where it is compared with the
        // row.
        if (c.withKey) database->UseDataKey(key.get());
        EXPECT_EQ(CodeOf([&] { database->LoadProperties(); }), c.code) << c.encrypted << " " << which << c.withKey;
        if (c.code == 0) {
            EXPECT_EQ(database->get_IsEncrypted(), c.encrypted != 0);
        }
    }
    // Mapping property codes to item kinds needs no schema, so none is given.
    auto database = NewDatabase(nullptr);
    EXPECT_EQ(database->ItemKindFromCode(Encryptable_Imp::kIsEncryptedProperty), schema_kind::kDatabaseIsEncrypted);
    EXPECT_EQ(database->ItemKindFromCode(Encryptable_Imp::kEncryptedExampleProperty),
              schema_kind::kDatabaseEncryptedExample);
    // A code that names neither property is refused, not mapped to some kind.
    EXPECT_EQ(CodeOf([&] { database->ItemKindFromCode(static_cast<Encryptable_Imp::EncryptionProperty>(2)); }),
              err::kInvalidParameter);
}

}  // namespace
}  // namespace kor
