#pragma once

#include <array>

#include "database/header/database_header.h"
#include "kor/storages.h"
#include "kshared/base/unknown.h"
#include "storage/volume/volume.h"

namespace kor {

class I_DatabaseEx;

// The volumes of one database, on disk or in RAM, and the database header kept in the first.
//
// Slots 0 to 3 hold the description, data, BLOB and index volumes. The database mode joins
// some of them into one volume object, one file; "+" joins the slots of one file:
//
//   mode 1  0+1+2+3        mode 5  0+1+2, 3
//   mode 2  0, 1+2+3       mode 6  0+1, 2, 3
//   mode 3  0, 1+2, 3      mode 7  0+1+3, 2
//   mode 4  0, 1, 2, 3     mode 8  0, 1+3, 2
//
// Slot s, when it has a file of its own, takes the s-th name that `MakeDbFileNames` gives
// for the location's name: "shop.kdb", "shop.dat", "shop.blb", "shop.ind" beside it.
//
// Slot 4 is a volume of its own in every mode, on a file of the system's temporary folder
// that is made at every create and open, for this user alone, and deleted at close. It takes
// the files of temporary tables, and the indexes of a database whose files are read-only, so
// it must not lie beside them. Slot 5 holds the same volume object.
//
// A slot is "own" when it holds a volume object that no lower slot holds. Every pass over
// the volumes visits own slots only, so that a shared volume is handled once.
//
// Each `Create`, `Open` and `ThrowOut` lays the slots out for the mode of the moment and names
// the files from the location of the moment, so one storage serves databases of different
// places and modes in turn. A slot that stays own keeps its volume object across a close and
// an open: the files of tables defined in code stay bound to it, and a RAM database keeps its
// bytes.
class DbStorage final : public Unknown_Imp<I_DatabaseStorage> {
public:
    static constexpr u32 kSlotCount = 6;
    static constexpr u32 kDefaultSegmentSize = 32768;
    // No volume gets smaller segments, and a description volume alone in its file, which
    // holds only the schema's description, no larger ones.
    static constexpr u32 kMinSegmentSize = 256;
    static constexpr u32 kMaxDescriptionSegmentSize = 4096;

    // `database` is borrowed and may be null; it must outlive the storage or detach from it.
    // A storage type of kStorageDefault is taken as kStorageDisk; one that is neither disk
    // nor RAM throws 0x99000.
    DbStorage(I_DatabaseEx* database, EStorageType type);
    DbStorage(const DbStorage&) = delete;
    DbStorage& operator=(const DbStorage&) = delete;

    // I_Storage: the state of the description volume.
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    // The sizes of the database's tables and links; 0 without a database.
    u64 get_Size() const override;
    // Makes every volume anew with the mode, segment size and byte order put. Without a
    // location: 0x51501; on an open storage: 0x99516; when a file of the database exists
    // already: 0x51506, and nothing is touched. A volume that cannot be made takes away
    // the files made before it.
    void Create() override;
    // Opens the description volume, which reads the header and so the mode, then the other
    // volumes of that mode; a missing data or BLOB file: 0x59502, and a missing index file of
    // its own is made anew and empty. A failure after the description volume is open closes
    // the storage again.
    void Open() override;
    // Closes the storages of the database's tables and links, lets the database drop what the
    // last open made, then closes the volumes and deletes the temporary file. Nothing when
    // the storage is not open.
    void Close() override;
    // The record storages of the persistent tables, the links, then every volume but the
    // temporary one. Nothing when the storage is not open.
    void Flush() override;
    // Deletes the files of the database at the location, as the mode in the header lays
    // them out. On an open storage: 0x99516.
    void ThrowOut() override;

    // I_DatabaseStorage
    smart_ptr<I_Database> get_Database() const override;
    smart_ptr<I_Volume> get_Volume(EVolumeSlot slot, bool forIndexes) const override;
    u32 get_SegmentSize() const override;
    void put_SegmentSize(u32 size) override { mSegmentSize = size; }
    DbMode get_DbMode() const override { return mHeader.get_DbMode(); }
    void put_DbMode(DbMode mode) override;
    bool get_IsByteSwapped() const override { return mByteSwapped; }
    void put_IsByteSwapped(bool swapped) override { mByteSwapped = swapped; }
    smart_ptr<I_Location> get_Location() const override;
    // Keeps a disk location and names the description file from it; a null location is
    // ignored, and any other kind leaves the storage without one. The files of an open
    // storage keep their names until the next create or open.
    void put_Location(const smart_ptr<I_Location>& location) override;
    EStorageType get_StorageType() const override { return mType; }
    // Cuts the free segments off the end of each volume of slots 0 to 3.
    void Compact() override;
    void Defragment() override;
    // Diagnoses each volume of slots 0 to 3 once; without a stream, stops at the first fault.
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) override { mExtraWords = {a, b, c, d}; }
    // `Close`, leaving the storages of tables and links defined in code open.
    void CloseOpened() override;

    // Closes what closes, lets go unwritten of what does not, and deletes the files of the
    // database and the temporary file: the end of a create that failed, whose files nobody
    // else has. Never throws an `xException`.
    void ThrowOutUnfinished();
    // Flushes every volume but the temporary one.
    void FlushVolumes();
    // The volume of slot 0, which carries the header; null when the slot is empty.
    smart_ptr<I_Volume> get_DescriptionVolume() const { return mVolumes[kVolumeDescription]; }
    // The header as read at the last open, or as the next create writes it. Its changes reach
    // the file when the description volume next writes its own header.
    DatabaseHeader& get_Header() noexcept { return mHeader; }
    const DatabaseHeader& get_Header() const noexcept { return mHeader; }
    const std::array<u32, 4>& get_ExtraWords() const noexcept { return mExtraWords; }
    // The database is going: the storage no longer reaches it.
    void DetachFromDatabase() noexcept { mDatabase = nullptr; }

private:
    ~DbStorage() override;

    bool IsOwn(u32 slot) const { return !mShared[slot]; }
    // The mode of the header, or the default for a mode that names no layout; the header
    // takes the default too while the storage is closed.
    DbMode CheckedMode();
    // Gives each slot the volume object that the mode asks for.
    void ArrangeVolumes(DbMode mode);
    void MakeOwnVolume(u32 slot);
    // A storage that the host keeps over a shut-down and a new start of the engine makes its
    // volumes again: the old ones hold the caches of the earlier start.
    void RenewVolumesOfAnEarlierStart();
    // Name the description file, and the files of the own slots of 1 to 3, from the location;
    // open volumes keep their names. Without a location: 0x51501.
    void NameDescriptionFile();
    void PlaceVolumeFiles();
    // Gives the temporary volume a fresh file, except in RAM.
    void PlaceExtraFile();
    void RefuseExistingFiles() const;
    void CreateVolumes(DbMode mode);
    void OpenVolumes();
    void CloseAll(bool withDefinedInCode);
    // Closes every open own volume even when one fails, deletes the temporary file, then
    // throws the first failure.
    void CloseVolumes();
    [[noreturn]] void ThrowStillOpen() const;

    I_DatabaseEx* mDatabase;
    EStorageType mType;
    bool mByteSwapped = false;
    u32 mSegmentSize = kDefaultSegmentSize;
    smart_ptr<I_Disk_Location> mLocation;
    // Declared before the volumes, which borrow it as their custom header.
    DatabaseHeader mHeader;
    std::array<smart_ptr<I_Volume>, kSlotCount> mVolumes;
    // False exactly for the own slots.
    std::array<bool, kSlotCount> mShared;
    // The start of the engine whose caches the volumes hold.
    u32 mCachesMade;
    std::array<u32, 4> mExtraWords{};
};

}  // namespace kor
