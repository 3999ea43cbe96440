#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/storage/db_storage.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/report/memory_stream.h"
#include "kshared/io/file.h"
#include "kshared/os/os_process.h"
#include "storage/volume/volume_on_file.h"

namespace kor {
namespace {

using test::FileBytes;
using test::NewStorage;
using test::PathOf;
using test::StoragePlace;
namespace fs = std::filesystem;

const char* const kExtension[] = {".kdb", ".dat", ".blb", ".ind"};

// The layouts of the modes, written as "0, 1+2+3": the slots of one file joined by "+".
struct Layout {
    DbMode mode;
    const char* files;

    // Groups of slots, in order of their first slot.
    std::vector<std::vector<u32>> Groups() const {
        std::vector<std::vector<u32>> groups(1);
        for (const char* c = files; *c != '\0'; ++c) {
            if (*c >= '0' && *c <= '3') groups.back().push_back(u32(*c - '0'));
            if (*c == ',') groups.emplace_back();
        }
        return groups;
    }
};

const Layout kLayouts[] = {
    {DbMode(1), "0+1+2+3"},  {DbMode(2), "0, 1+2+3"},  {DbMode(3), "0, 1+2, 3"}, {DbMode(4), "0, 1, 2, 3"},
    {DbMode(5), "0+1+2, 3"}, {DbMode(6), "0+1, 2, 3"}, {DbMode(7), "0+1+3, 2"},  {DbMode(8), "0, 1+3, 2"},
};

std::set<std::string> FilesOf(const Layout& layout, const std::string& base) {
    std::set<std::string> names;
    for (const auto& group : layout.Groups()) names.insert(base + kExtension[group.front()]);
    return names;
}

// Slots of one group hold one volume object, each group its own, and every group's volume
// lies at the name of its first slot; the temporary volume is apart from all of them.
void ExpectLayout(DbStorage& storage, const Layout& layout, const StoragePlace& place, const std::string& base) {
    std::set<I_Volume*> seen;
    for (const auto& group : layout.Groups()) {
        smart_ptr<I_Volume> volume = storage.get_Volume(EVolumeSlot(group.front()), false);
        ASSERT_TRUE(volume);
        EXPECT_TRUE(seen.insert(volume.get()).second) << "slot " << group.front() << " shares another group's volume";
        for (u32 slot : group) EXPECT_EQ(storage.get_Volume(EVolumeSlot(slot), false), volume) << "slot " << slot;
        if (storage.get_StorageType() == kStorageDisk) {
            EXPECT_EQ(PathOf(volume), place / (base + kExtension[group.front()]));
        }
    }
    smart_ptr<I_Volume> extra = storage.get_Volume(kVolumeExtra, false);
    ASSERT_TRUE(extra);
    EXPECT_EQ(seen.count(extra.get()), 0u);
    EXPECT_EQ(storage.get_Volume(kVolumeExtraAlias, false), extra);
}

template <class Call>
u32 ErrorCodeOf(Call call, std::string* text = nullptr) {
    try {
        call();
    } catch (const xException& e) {
        if (text != nullptr) *text = e.get_Text(1) ? String(e.get_Text(1)).toUTF8() : std::string("<none>");
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(DbStorage, ANewStorageHasTheDefaultsAndAnswersOnlyItsOwnInterface) {
    const std::pair<EStorageType, EStorageType> types[] = {
        {kStorageDefault, kStorageDisk}, {kStorageDisk, kStorageDisk}, {kStorageRAM, kStorageRAM}};
    for (auto [asked, kept] : types) {
        auto storage = NewStorage(asked);
        EXPECT_EQ(storage->get_StorageType(), kept);
        EXPECT_EQ(storage->get_DbMode(), DbMode::kEachApart);
        EXPECT_FALSE(storage->get_IsByteSwapped());
        EXPECT_FALSE(storage->get_IsOpen());
        EXPECT_EQ(storage->get_SegmentSize(), 32768u);
        EXPECT_EQ(storage->get_Size(), 0u);
        EXPECT_TRUE(storage->get_DescriptionVolume());
        EXPECT_FALSE(storage->get_Volume(kVolumeData, false));
        EXPECT_EQ(storage->QueryInterface(I_DatabaseStorage::kIID), static_cast<I_DatabaseStorage*>(storage.get()));
        EXPECT_EQ(storage->QueryInterface(I_Storage::kIID), nullptr);
    }
    EXPECT_EQ(ErrorCodeOf([] { NewStorage(EStorageType(3)); }), err::kInvalidParameter);
}

// Create, close and open again in a new storage, in every mode: the files, the sharing of the
// volumes, the header and the temporary file.
TEST(DbStorage, EveryModeMakesItsFilesAndComesBackFromThemInANewStorage) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.files);
        StoragePlace place;
        auto storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        storage->put_DbMode(layout.mode);
        storage->Create();
        ASSERT_TRUE(storage->get_IsOpen());
        ExpectLayout(*storage, layout, place, "shop");
        EXPECT_EQ(place.Files(), FilesOf(layout, "shop"));
        auto location = query_interface<I_Disk_Location>(storage->get_Location());
        ASSERT_TRUE(location);
        EXPECT_EQ(location->get_Path().toUTF8(), place / "shop.kdb");

        // The temporary file: in the system's temporary folder, for this user alone.
        const std::string temp = PathOf(storage->get_Volume(kVolumeExtra, false));
        EXPECT_EQ(temp.rfind(os::TempFolder() + "kes", 0), 0u) << temp;
        ASSERT_TRUE(fs::exists(temp));
        EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

        storage->Close();
        EXPECT_FALSE(storage->get_IsOpen());
        EXPECT_FALSE(fs::exists(temp));
        const u8 mode = u8(layout.mode);
        EXPECT_EQ(FileBytes(place / "shop.kdb", 1024, 16),
                  (std::vector<u8>{'K', 'E', 'S', 'T', 0x20, 0, 0x60, 0x02, 0x01, 0, mode, 0, 0, 0, 0, 0}));

        auto reopened = NewStorage();
        reopened->put_Location(place.Location("shop.kdb"));
        reopened->Open();
        EXPECT_EQ(reopened->get_DbMode(), layout.mode);
        ExpectLayout(*reopened, layout, place, "shop");
        const std::string secondTemp = PathOf(reopened->get_Volume(kVolumeExtra, false));
        EXPECT_TRUE(fs::exists(secondTemp));
        reopened->Close();
        EXPECT_FALSE(fs::exists(secondTemp));
        EXPECT_EQ(place.Files(), FilesOf(layout, "shop"));
    }
}

TEST(DbStorage, SegmentSizesFollowTheModeWithinTheirBounds) {
    struct Case {
        DbMode mode;
        u32 put;  // 0: none
        std::array<u32, 5> slots;
    };
    const Case cases[] = {
        {DbMode(4), 0, {4096, 32768, 32768, 32768, 32768}},
        {DbMode(6), 100, {256, 256, 256, 256, 256}},
        {DbMode(4), 65536, {4096, 65536, 65536, 65536, 65536}},
        {DbMode(5), 65536, {65536, 65536, 65536, 65536, 65536}},
        // The description volume alone in its file has the floor too.
        {DbMode(2), 100, {256, 256, 256, 256, 256}},
        {DbMode(8), 1000, {1000, 1000, 1000, 1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << u16(c.mode) << ", size " << c.put);
        StoragePlace place;
        auto storage = NewStorage(kStorageRAM);
        storage->put_Location(place.Location("shop"));
        storage->put_DbMode(c.mode);
        if (c.put != 0) storage->put_SegmentSize(c.put);
        EXPECT_EQ(storage->get_SegmentSize(), 32768u) << "shows only once a volume has it";
        storage->Create();
        for (u32 slot = 0; slot < 5; ++slot)
            EXPECT_EQ(storage->get_Volume(EVolumeSlot(slot), false)->get_SegmentSize(), c.slots[slot]) << slot;
        EXPECT_EQ(storage->get_SegmentSize(), c.slots[kVolumeData]);
        storage->Close();
    }
}

// A data or BLOB file made anew would open the database with its tables empty: a missing one
// is refused, and nothing is made in its place. (A missing index file is made anew.)
TEST(DbStorage, OpenRefusesAMissingDataOrBlobFile) {
    for (const char* name : {"shop.dat", "shop.blb"}) {
        SCOPED_TRACE(name);
        StoragePlace place;
        {
            auto storage = NewStorage();
            storage->put_Location(place.Location("shop"));
            storage->Create();
            storage->Close();
        }
        fs::remove(place / name);
        auto storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        std::string text;
        EXPECT_EQ(ErrorCodeOf([&] { storage->Open(); }, &text), err::kFileNotFound);
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_FALSE(storage->get_IsOpen());
        EXPECT_FALSE(fs::exists(place / name));
    }
}

// A missing index file comes back empty, with the default segment size and the byte order of
// the description file.
TEST(DbStorage, OpenMakesAMissingIndexFileAnewInTheOrderOfTheDescriptionFile) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        StoragePlace place;
        {
            auto storage = NewStorage();
            storage->put_Location(place.Location("shop"));
            storage->put_SegmentSize(1024);
            storage->put_IsByteSwapped(swapped);
            storage->Create();
            storage->Close();
        }
        const std::vector<u8> marker = swapped ? std::vector<u8>{0xFF, 0xFF} : std::vector<u8>{0, 0};
        for (const char* name : {"shop.kdb", "shop.dat", "shop.blb", "shop.ind"})
            EXPECT_EQ(FileBytes(place / name, 0, 2), marker) << name;
        EXPECT_EQ(FileBytes(place / "shop.kdb", 1024, 12),
                  swapped ? (std::vector<u8>{'K', 'E', 'S', 'T', 0, 0x20, 0x02, 0x60, 0, 0x01, 0, 0x04})
                          : (std::vector<u8>{'K', 'E', 'S', 'T', 0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0}));
        fs::remove(place / "shop.ind");

        auto storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        storage->Open();
        EXPECT_EQ(storage->get_DbMode(), DbMode::kEachApart);
        EXPECT_EQ(storage->get_DescriptionVolume()->get_NeedSwap(), swapped);
        EXPECT_EQ(storage->get_Volume(kVolumeData, false)->get_SegmentSize(), 1024u);
        EXPECT_EQ(storage->get_Volume(kVolumeBlobs, false)->get_SegmentSize(), 1024u);
        EXPECT_EQ(storage->get_Volume(kVolumeIndexes, false)->get_SegmentSize(), 32768u);
        for (EVolumeSlot slot : {kVolumeBlobs, kVolumeIndexes, kVolumeExtra}) {
            EXPECT_EQ(storage->get_Volume(slot, false)->get_NeedSwap(), swapped) << slot;
            EXPECT_EQ(storage->get_Volume(slot, false)->get_Header()->get_FileCount(), 1u) << "empty";
        }
        storage->Close();
        EXPECT_EQ(FileBytes(place / "shop.ind", 0, 2), marker);
    }
}

// One storage object serves two databases in turn: each create, open and throw-out lays the
// volumes out and names the files for the place, mode and byte order of the moment.
TEST(DbStorage, OneStorageServesDatabasesOfOtherPlacesModesAndByteOrdersInTurn) {
    StoragePlace place;
    auto storage = NewStorage();
    storage->put_Location(place.Location("a"));
    storage->put_IsByteSwapped(true);
    storage->Create();
    storage->Close();

    storage->put_Location(place.Location("b"));
    storage->put_DbMode(DbMode::kAllInOne);
    storage->put_IsByteSwapped(false);
    storage->Create();
    ExpectLayout(*storage, kLayouts[0], place, "b");
    storage->Close();
    EXPECT_EQ(place.Files(), (std::set<std::string>{"a.kdb", "a.dat", "a.blb", "a.ind", "b.kdb"}));
    EXPECT_EQ(FileBytes(place / "b.kdb", 0, 2), (std::vector<u8>{0, 0}));
    EXPECT_EQ(FileBytes(place / "b.kdb", 1024, 12),
              (std::vector<u8>{'K', 'E', 'S', 'T', 0x20, 0, 0x60, 0x02, 0x01, 0, 0x01, 0}));

    storage->put_Location(place.Location("a"));
    storage->Open();
    EXPECT_EQ(storage->get_DbMode(), DbMode::kEachApart);
    EXPECT_TRUE(storage->get_DescriptionVolume()->get_NeedSwap());
    ExpectLayout(*storage, kLayouts[3], place, "a");
    storage->Close();

    // The same mode at another place: no volume stays at the old names.
    storage->put_Location(place.Location("c"));
    storage->Create();
    ExpectLayout(*storage, kLayouts[3], place, "c");
    storage->Close();

    storage->put_Location(place.Location("b"));
    storage->Open();
    EXPECT_EQ(storage->get_DbMode(), DbMode::kAllInOne);
    EXPECT_FALSE(storage->get_DescriptionVolume()->get_NeedSwap());
    ExpectLayout(*storage, kLayouts[0], place, "b");
    storage->Close();

    storage->ThrowOut();
    storage->put_Location(place.Location("a"));
    storage->put_DbMode(DbMode::kEachApart);
    storage->ThrowOut();
    EXPECT_EQ(place.Files(), (std::set<std::string>{"c.kdb", "c.dat", "c.blb", "c.ind"}));
}

// A place that is not on disk.
class NamedPlace final : public Unknown_Imp<I_Location> {
public:
    String get_LocationText() const override { return String("somewhere"); }
    bool get_Exists() const override { return false; }
    smart_ptr<I_Location> get_Parent() const override { return nullptr; }
    smart_ptr<I_Location> get_ChildLocation(const String&) const override { return nullptr; }
    smart_ptr<I_Location> get_SiblingLocation(const String&) const override { return nullptr; }
    String get_Name() const override { return String("somewhere"); }
    bool get_IsFolder() const override { return false; }
};

TEST(DbStorage, RefusesToWorkWithoutADiskLocationOrOnAnOpenStorage) {
    std::string text;
    auto storage = NewStorage();
    EXPECT_EQ(ErrorCodeOf([&] { storage->Create(); }, &text), err::kStorageWithoutLocation);
    EXPECT_EQ(text, "<none>");
    EXPECT_EQ(ErrorCodeOf([&] { storage->Open(); }), err::kStorageWithoutLocation);
    EXPECT_EQ(ErrorCodeOf([&] { storage->ThrowOut(); }), err::kStorageWithoutLocation);

    StoragePlace place;
    storage->put_Location(place.Location("shop"));
    storage->put_Location(nullptr);  // ignored
    storage->put_Location(smart_ptr<I_Location>(new NamedPlace));
    EXPECT_EQ(ErrorCodeOf([&] { storage->Create(); }), err::kStorageWithoutLocation);
    EXPECT_TRUE(place.Files().empty());

    storage->put_Location(place.Location("shop"));
    storage->Create();
    storage->put_DbMode(DbMode::kAllInOne);
    EXPECT_EQ(storage->get_DbMode(), DbMode::kEachApart);
    for (auto call : {&DbStorage::Create, &DbStorage::Open, &DbStorage::ThrowOut}) {
        EXPECT_EQ(ErrorCodeOf([&] { (storage.get()->*call)(); }, &text), err::kStorageStillOpen);
        EXPECT_EQ(text, place / "shop.kdb");
    }
    EXPECT_TRUE(storage->get_IsOpen());
    storage->Close();
    storage->Close();
    storage->Flush();
}

TEST(DbStorage, OpenRefusesAFileWithoutADatabaseHeaderAndStaysClosed) {
    StoragePlace place;
    {
        auto storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        storage->Create();
        storage->Close();
    }
    {
        std::fstream file(place / "shop.kdb", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1024);
        file.write("KESt", 4);
    }
    auto storage = NewStorage();
    storage->put_Location(place.Location("shop"));
    std::string text;
    EXPECT_EQ(ErrorCodeOf([&] { storage->Open(); }, &text), err::kNotADatabaseFile);
    EXPECT_EQ(text, place / "shop.kdb");
    EXPECT_FALSE(storage->get_IsOpen());
    EXPECT_EQ(storage->get_Header().get_FormatVersion(), 0);
    EXPECT_FALSE(storage->get_Volume(kVolumeData, false));
}

TEST(DbStorage, AModeThatNamesNoLayoutIsTakenAsEachVolumeApart) {
    StoragePlace place;
    auto storage = NewStorage();
    storage->put_Location(place.Location("shop"));
    storage->put_DbMode(DbMode(9));
    storage->Create();
    EXPECT_EQ(storage->get_DbMode(), DbMode::kEachApart);
    ExpectLayout(*storage, kLayouts[3], place, "shop");
    storage->Close();
}

TEST(DbStorage, IndexesOfAReadOnlyDatabaseGoToTheTemporaryVolume) {
    StoragePlace place;
    auto storage = NewStorage();
    storage->put_Location(place.Location("shop"));
    storage->Create();
    const auto indexes = storage->get_Volume(kVolumeIndexes, false);
    EXPECT_EQ(storage->get_Volume(kVolumeIndexes, true), indexes);
    storage->Close();

    // As a file that this user may not write would open; root may write any.
    dynamic_cast<File*>(dynamic_cast<VolumeOnFile&>(*storage->get_DescriptionVolume()).get_OSFile())
        ->put_ReadOnly(true);
    storage->Open();
    EXPECT_TRUE(storage->get_IsReadOnly());
    EXPECT_EQ(storage->get_Volume(kVolumeIndexes, false), indexes);
    EXPECT_EQ(storage->get_Volume(kVolumeIndexes, true), storage->get_Volume(kVolumeExtra, false));
    EXPECT_EQ(storage->get_Volume(kVolumeData, true), storage->get_Volume(kVolumeData, false));
    storage->Close();
}

TEST(DbStorage, ARamDatabaseKeepsItsVolumesInMemoryBetweenCloseAndOpen) {
    StoragePlace place;
    auto storage = NewStorage(kStorageRAM);
    storage->put_Location(place.Location("shop"));
    storage->put_DbMode(DbMode::kBlobApart);
    storage->Create();
    ExpectLayout(*storage, kLayouts[6], place, "shop");
    EXPECT_FALSE(storage->get_Volume(kVolumeExtra, false)->get_Location());
    storage->get_Header().put_SchemaVersion(7);
    storage->FlushVolumes();
    storage->Close();
    EXPECT_TRUE(place.Files().empty());

    storage->get_Header().put_SchemaVersion(1);
    storage->put_DbMode(DbMode::kEachApart);
    storage->Open();
    EXPECT_EQ(storage->get_DbMode(), DbMode::kBlobApart);
    EXPECT_EQ(storage->get_Header().get_SchemaVersion(), 7);
    ExpectLayout(*storage, kLayouts[6], place, "shop");
    storage->Close();

    storage->ThrowOut();
    EXPECT_FALSE(storage->get_Exists());
    EXPECT_NE(ErrorCodeOf([&] { storage->Open(); }), 0u);
    EXPECT_FALSE(storage->get_IsOpen());
}

// Every distinct volume of the database's files, and only those, once.
TEST(DbStorage, DiagnoseVisitsEachVolumeOfTheDatabaseOnce) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.files);
        StoragePlace place;
        auto storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        storage->put_DbMode(layout.mode);
        storage->Create();
        smart_ptr<test::MemoryStream> out(new test::MemoryStream);
        EXPECT_TRUE(storage->Diagnose(out.get(), 4));
        EXPECT_TRUE(storage->Diagnose(nullptr, 0));
        std::map<std::string, int> visits;
        for (size_t at = out->text.find("VolumeOnFile: "); at != std::string::npos;
             at = out->text.find("VolumeOnFile: ", at + 1)) {
            const size_t from = at + 14;
            ++visits[out->text.substr(from, out->text.find_first_of(" \n", from) - from)];
        }
        std::map<std::string, int> expected;
        for (const std::string& name : FilesOf(layout, "shop")) expected[place / name] = 2;  // opening and closing line
        EXPECT_EQ(visits, expected) << out->text;
        EXPECT_NE(out->text.find("DBStorage:"), std::string::npos);
        storage->Close();
    }
}

TEST(DbStorage, CompactCutsTheFreeEndOfEachVolumeOfTheDatabase) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.files);
        StoragePlace place;
        auto storage = NewStorage(kStorageRAM);
        storage->put_Location(place.Location("shop"));
        storage->put_DbMode(layout.mode);
        storage->put_SegmentSize(256);
        storage->Create();
        const std::vector<u8> bytes(4096, 0x5A);
        std::vector<std::pair<smart_ptr<I_Volume>, u64>> sizes;
        for (const auto& group : layout.Groups()) {
            smart_ptr<I_Volume> volume = storage->get_Volume(EVolumeSlot(group.front()), false);
            smart_ptr<I_File> first = volume->CreateEmbeddedFile(101);
            smart_ptr<I_File> second = volume->CreateEmbeddedFile(102);
            first->Create();
            first->Write(bytes.data(), 0, u32(bytes.size()));
            second->Create();
            second->Write(bytes.data(), 0, u32(bytes.size()));
            first->ThrowOut();
            sizes.emplace_back(volume, volume->get_Size());
        }
        storage->Compact();
        for (const auto& [volume, before] : sizes) EXPECT_LT(volume->get_Size(), before) << volume->get_Number();
        storage->Defragment();
        storage->Close();
    }
}

}  // namespace
}  // namespace kor
