#include "database/storage/db_storage.h"

#include <algorithm>
#include <exception>

#include "database/schema/schema_storable.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/io/db_file_names.h"
#include "kshared/io/disk_location.h"
#include "storage/cache.h"

namespace kor {

namespace {

constexpr u32 kModeCount = 8;

// For each mode, the slot whose volume object each of slots 0 to 3 holds.
constexpr std::array<std::array<u32, 4>, kModeCount> kVolumeOfSlot = {{
    {0, 0, 0, 0},  // 1
    {0, 1, 1, 1},  // 2
    {0, 1, 1, 3},  // 3
    {0, 1, 2, 3},  // 4
    {0, 0, 0, 3},  // 5
    {0, 0, 2, 3},  // 6
    {0, 0, 2, 0},  // 7
    {0, 1, 2, 1},  // 8
}};

const std::array<u32, 4>& SlotsOf(DbMode mode) { return kVolumeOfSlot[static_cast<u16>(mode) - 1]; }

// The description volume has its file to itself when no other slot shares it.
bool DescriptionIsAlone(DbMode mode) {
    const auto& slots = SlotsOf(mode);
    return std::none_of(slots.begin() + 1, slots.end(), [](u32 slot) { return slot == kVolumeDescription; });
}

String PathOf(const I_Volume& volume) {
    const auto disk = query_interface<I_Disk_Location>(volume.get_Location());
    return disk ? disk->get_Path() : String();
}

bool IsDefinedInCode(const smart_ptr<I_Link>& link) {
    auto storable = query_interface<I_SchemaStorable>(link);
    return storable && storable->get_IsStatic();
}

}  // namespace

DbStorage::DbStorage(I_DatabaseEx* database, EStorageType type)
    : mDatabase(database), mType(type == kStorageDefault ? kStorageDisk : type) {
    if (mType != kStorageDisk && mType != kStorageRAM)
        throw xInternalError(err::kInvalidParameter, "A database lives on disk or in RAM");
    mShared.fill(true);
    mCachesMade = gCachesMade;
    MakeOwnVolume(kVolumeDescription);
    mVolumes[kVolumeDescription]->get_Header()->put_CustomHeader(&mHeader);
}

void DbStorage::RenewVolumesOfAnEarlierStart() {
    if (mCachesMade == gCachesMade || mType == kStorageRAM) return;
    mVolumes[kVolumeDescription]->get_Header()->put_CustomHeader(nullptr);
    for (auto& volume : mVolumes) volume = nullptr;
    mShared.fill(true);
    mCachesMade = gCachesMade;
    MakeOwnVolume(kVolumeDescription);
    mVolumes[kVolumeDescription]->get_Header()->put_CustomHeader(&mHeader);
}

DbStorage::~DbStorage() {
    try {
        Close();
    } catch (const xException&) {
        // A destructor cannot report; a database that cares closes its storage first.
    }
    // A volume that someone still holds must not write a header that is gone.
    if (mVolumes[kVolumeDescription]) mVolumes[kVolumeDescription]->get_Header()->put_CustomHeader(nullptr);
    for (auto& volume : mVolumes) volume = nullptr;
    mShared.fill(true);
}

// ---- state

bool DbStorage::get_Exists() const {
    const auto& description = mVolumes[kVolumeDescription];
    return description && description->get_Exists();
}

bool DbStorage::get_IsOpen() const {
    const auto& description = mVolumes[kVolumeDescription];
    return description && description->get_IsOpen();
}

bool DbStorage::get_IsReadOnly() const {
    const auto& description = mVolumes[kVolumeDescription];
    return description && description->get_IsReadOnly();
}

u64 DbStorage::get_Size() const {
    if (mDatabase == nullptr) return 0;
    u64 size = 0;
    for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i)
        if (auto table = mDatabase->get_TableAt(i)) size += table->get_Size();
    for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i)
        if (auto link = mDatabase->get_LinkAt(i)) size += link->get_Size();
    return size;
}

smart_ptr<I_Database> DbStorage::get_Database() const { return smart_ptr<I_Database>(mDatabase); }

smart_ptr<I_Volume> DbStorage::get_Volume(EVolumeSlot slot, bool forIndexes) const {
    if (slot >= kSlotCount) return nullptr;
    // The files of a read-only database cannot take new index files.
    if (slot == kVolumeIndexes && forIndexes && get_IsReadOnly()) return mVolumes[kVolumeExtra];
    return mVolumes[slot];
}

u32 DbStorage::get_SegmentSize() const {
    const auto& volume = mVolumes[kVolumeData] ? mVolumes[kVolumeData] : mVolumes[kVolumeDescription];
    return volume ? volume->get_SegmentSize() : 0;
}

void DbStorage::put_DbMode(DbMode mode) {
    if (!get_IsOpen()) mHeader.put_DbMode(mode);
}

smart_ptr<I_Location> DbStorage::get_Location() const {
    const auto& description = mVolumes[kVolumeDescription];
    return description ? description->get_Location() : nullptr;
}

// The files of an open database stay where they are: a new place would be taken at the next
// open only, and the database would then be another one, or none.
void DbStorage::put_Location(const smart_ptr<I_Location>& location) {
    if (!location) return;
    if (get_IsOpen()) ThrowStillOpen();
    mLocation = query_interface<I_Disk_Location>(location);
    if (mLocation) NameDescriptionFile();
}

// ---- layout

DbMode DbStorage::CheckedMode() {
    const DbMode mode = mHeader.get_DbMode();
    if (IsKnownDbMode(static_cast<u16>(mode))) return mode;
    put_DbMode(kDefaultDbMode);
    return kDefaultDbMode;
}

void DbStorage::MakeOwnVolume(u32 slot) {
    if (!mShared[slot]) return;
    mVolumes[slot] = CreateVolume(i32(mType), u16(slot));
    mShared[slot] = false;
}

void DbStorage::ArrangeVolumes(DbMode mode) {
    const auto& slots = SlotsOf(mode);
    for (u32 slot = kVolumeData; slot <= kVolumeIndexes; ++slot) {
        if (slots[slot] == slot) {
            MakeOwnVolume(slot);
        } else {
            mVolumes[slot] = mVolumes[slots[slot]];
            mShared[slot] = true;
        }
    }
    MakeOwnVolume(kVolumeExtra);
    mVolumes[kVolumeExtraAlias] = mVolumes[kVolumeExtra];
    mShared[kVolumeExtraAlias] = true;
}

void DbStorage::NameDescriptionFile() {
    if (!mLocation) throw xDBError(err::kStorageWithoutLocation);
    const auto& description = mVolumes[kVolumeDescription];
    if (description->get_IsOpen()) return;
    const auto names = MakeDbFileNames(mLocation->get_Name());
    smart_ptr<I_Location> file = mLocation->get_SiblingLocation(names[kDbDescriptionFile]);
    if (!file) throw xDBError(err::kStorageWithoutLocation, mLocation->get_Path());
    description->put_Location(file.get());
}

void DbStorage::PlaceVolumeFiles() {
    const auto names = MakeDbFileNames(mLocation->get_Name());
    for (u32 slot = kVolumeData; slot <= kVolumeIndexes; ++slot) {
        if (!IsOwn(slot) || mVolumes[slot]->get_IsOpen()) continue;
        smart_ptr<I_Location> file = mLocation->get_SiblingLocation(names[slot]);
        if (!file) throw xDBError(err::kStorageWithoutLocation, mLocation->get_Path());
        mVolumes[slot]->put_Location(file.get());
    }
}

void DbStorage::PlaceExtraFile() {
    if (mType == kStorageRAM) return;
    smart_ptr<I_Disk_Location> folder = GetTempFolder();
    if (!folder) throw xOSFileError(err::kFileIoFailed, String(), String("there is no folder for temporary files"));
    mVolumes[kVolumeExtra]->put_Location(CreateTempFile(*folder, String("kes")).get());
}

// ---- life cycle

void DbStorage::ThrowStillOpen() const {
    smart_ptr<I_Location> location = get_Location();
    throw xInternalError(err::kStorageStillOpen, location ? location->get_LocationText() : String());
}

void DbStorage::Create() {
    if (get_IsOpen()) ThrowStillOpen();
    RenewVolumesOfAnEarlierStart();
    NameDescriptionFile();
    const DbMode mode = CheckedMode();
    ArrangeVolumes(mode);
    PlaceVolumeFiles();
    RefuseExistingFiles();
    CreateVolumes(mode);
}

// Making a volume anew empties its file, so a database that lies there already is refused
// rather than wiped; a stray data, BLOB or index file would be taken over by the new one.
void DbStorage::RefuseExistingFiles() const {
    if (mType == kStorageRAM) return;
    for (u32 slot = 0; slot <= kVolumeIndexes; ++slot)
        if (IsOwn(slot) && mVolumes[slot]->get_Exists()) throw xDBError(err::kDatabaseExists, mLocation->get_Path());
}

void DbStorage::CreateVolumes(DbMode mode) {
    const u32 size = std::max(mSegmentSize, kMinSegmentSize);
    const u32 descriptionSize = DescriptionIsAlone(mode) ? std::min(size, kMaxDescriptionSegmentSize) : size;
    try {
        for (u32 slot = 0; slot < kSlotCount; ++slot) {
            if (!IsOwn(slot)) continue;
            if (slot == kVolumeExtra) PlaceExtraFile();
            const auto& volume = mVolumes[slot];
            volume->put_SegmentSize(slot == kVolumeDescription ? descriptionSize : size);
            volume->put_NeedSwap(mByteSwapped);
            volume->Create();
        }
    } catch (...) {
        // The failure that stopped the making is the one to report.
        ThrowOutUnfinished();
        throw;
    }
}

void DbStorage::Open() {
    if (get_IsOpen()) ThrowStillOpen();
    RenewVolumesOfAnEarlierStart();
    NameDescriptionFile();
    mVolumes[kVolumeDescription]->Open();
    ArrangeVolumes(CheckedMode());
    PlaceVolumeFiles();
    try {
        OpenVolumes();
    } catch (...) {
        try {
            Close();
        } catch (const xException&) {
            // The failure that stopped the open is the one to report.
        }
        throw;
    }
}

void DbStorage::OpenVolumes() {
    const bool swapped = mVolumes[kVolumeDescription]->get_NeedSwap();
    auto makeAnew = [&](const smart_ptr<I_Volume>& volume) {
        volume->put_SegmentSize(kDefaultSegmentSize);
        volume->put_NeedSwap(swapped);
        volume->Create();
    };
    // A data or BLOB file made anew in place of a missing one would open the database with its
    // tables empty, so it is refused; an index file alone is made anew, and the indexes are
    // built again from the stored values (a backup leaves it out).
    for (u32 slot = 0; slot <= kVolumeIndexes; ++slot) {
        if (!IsOwn(slot)) continue;
        const auto& volume = mVolumes[slot];
        if (volume->get_IsOpen()) continue;
        if (volume->get_Exists()) {
            volume->Open();
        } else if (slot == kVolumeIndexes) {
            makeAnew(volume);
        } else {
            throw xOSFileError(err::kFileNotFound, PathOf(*volume));
        }
    }
    PlaceExtraFile();
    makeAnew(mVolumes[kVolumeExtra]);
}

void DbStorage::Close() { CloseAll(true); }

void DbStorage::CloseOpened() { CloseAll(false); }

void DbStorage::CloseAll(bool withDefinedInCode) {
    if (!get_IsOpen()) return;
    if (mType != kStorageRAM && mDatabase != nullptr) {
        for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i) {
            smart_ptr<I_Link> link = mDatabase->get_LinkAt(i);
            if (link && (withDefinedInCode || !IsDefinedInCode(link))) link->Close();
        }
        for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> table = mDatabase->get_UserTableAsItStands(i);
            if (!table || (!withDefinedInCode && table->get_IsStatic())) continue;
            if (auto storage = table->get_Storage()) storage->Close();
        }
        mDatabase->DropDynamicObjects();
    }
    CloseVolumes();
}

// The description volume closes last, and only after the others have: while it is open the
// database counts as open, so a close that failed on a full disk can be tried again.
void DbStorage::CloseVolumes() {
    std::exception_ptr failure;
    for (u32 n = 1; n <= kSlotCount; ++n) {
        const u32 slot = n % kSlotCount;
        if (!IsOwn(slot) || (slot == kVolumeDescription && failure)) continue;
        const auto& volume = mVolumes[slot];
        try {
            if (slot != kVolumeExtra) {
                if (volume->get_IsOpen()) volume->Close();
            } else {
                // Nothing of the temporary volume outlives the close, so nothing of it is written.
                volume->Abandon();
                volume->ThrowOut();
                // Its name may be another's by the next open.
                volume->put_Location(nullptr);
            }
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void DbStorage::ThrowOutUnfinished() {
    try {
        CloseAll(true);
    } catch (const xException&) {
        // The files go, so what could not be written is let go of below.
    }
    for (u32 slot = 0; slot < kSlotCount; ++slot) {
        if (!IsOwn(slot)) continue;
        mVolumes[slot]->Abandon();
        try {
            mVolumes[slot]->ThrowOut();
        } catch (const xException&) {
            // A file that cannot be deleted stays; the failure of the making is the one to report.
        }
    }
    mVolumes[kVolumeExtra]->put_Location(nullptr);
}

void DbStorage::Flush() {
    if (!get_IsOpen()) return;
    if (mDatabase != nullptr) {
        for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> table = mDatabase->get_UserTableAsItStands(i);
            if (!table || table->get_IsTemporary()) continue;
            if (auto storage = table->get_Storage()) storage->Flush();
        }
        for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i)
            if (auto link = mDatabase->get_LinkAt(i)) link->Flush();
    }
    FlushVolumes();
}

void DbStorage::FlushVolumes() {
    for (u32 slot = 0; slot < kSlotCount; ++slot)
        if (IsOwn(slot) && slot != kVolumeExtra && mVolumes[slot]->get_IsOpen()) mVolumes[slot]->Flush();
}

// The temporary file is deleted at every close and has no name between opens, so only the
// database's own files are left to delete.
void DbStorage::ThrowOut() {
    if (get_IsOpen()) ThrowStillOpen();
    RenewVolumesOfAnEarlierStart();
    NameDescriptionFile();
    ArrangeVolumes(CheckedMode());
    PlaceVolumeFiles();
    for (u32 slot = 0; slot <= kVolumeIndexes; ++slot)
        if (IsOwn(slot)) mVolumes[slot]->ThrowOut();
}

// ---- upkeep

void DbStorage::Compact() {
    for (u32 slot = 0; slot <= kVolumeIndexes; ++slot)
        if (IsOwn(slot)) mVolumes[slot]->Compact();
}

// Volumes keep no order of segments that a pass could improve; `Compact` gives back space.
void DbStorage::Defragment() {}

bool DbStorage::Diagnose(I_OStream* stream, u32 verbosity) {
    DiagnoseReporter reporter(stream, verbosity, 4, String("DBStorage:"));
    bool allRight = true;
    for (u32 slot = 0; slot <= kVolumeIndexes; ++slot) {
        if (!IsOwn(slot) || mVolumes[slot]->Diagnose(stream, verbosity)) continue;
        allRight = false;
        if (stream == nullptr) break;
    }
    reporter.put_Result(allRight);
    return allRight;
}

}  // namespace kor
