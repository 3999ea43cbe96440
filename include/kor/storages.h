#pragma once

#include "kor/db_mode.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/io/file.h"
#include "kshared/io/location.h"
#include "kshared/io/storage.h"
#include "kshared/props/link_rules.h"

// The storages behind databases, tables and fields. An embedded file of a volume is an
// `I_File_Embedded`, declared with the volumes.
namespace kor {

class BitSet;
class FileOfBits;
class I_Database;
class I_FieldEx;
class I_Index;
class I_LogicalFile;
class I_OStream;
class I_Table;
class I_Value;
class I_Volume;
class Lock_File;
class Set;
class TableOrAlias;

// What a table or a field keeps in a file. A file is found again in its volume by the owning
// table's ID and the key kind | (index << 16), where a field's index is its field ID.
enum EFileKind : u16 {
    kFileData = 3,         // a field's values; a table's record-slot bitmap
    kFileBinaryLink = 4,   // a binary link's store, under the link's ID; the index is its part
    kFileIndex = 5,        // index pages
    kFileIndexSecond = 6,  // the second file of an index
    kFileSegments = 7,     // BLOB, Text and Picture segment chains
    kFileLocks = 8,        // a table's record locks
    kFileNullBits = 10,    // one bit for each record, set for NULL
    kFileVarChar = 12,     // VarChar and VarBinary references
};

// The slots of a database storage's volumes. The first four are shared as `DbMode` says.
enum EVolumeSlot : u16 {
    kVolumeDescription = 0,
    kVolumeData = 1,
    kVolumeBlobs = 2,
    kVolumeIndexes = 3,
    // A temporary file made anew at every create and open and deleted at close: it takes the
    // files of temporary tables and the indexes of a database whose files are read-only.
    kVolumeExtra = 4,
    kVolumeExtraAlias = 5,  // the same volume as kVolumeExtra
};

// The volumes of one database, on disk or in RAM, and the way they share files. Exported so
// that a host can derive its own storages.
class KOR_API I_DatabaseStorage : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 452;

    virtual smart_ptr<I_Database> get_Database() const = 0;
    // The volume of a slot; with `forIndexes`, the index slot of a read-only storage answers
    // the extra volume. Null for an empty slot.
    virtual smart_ptr<I_Volume> get_Volume(EVolumeSlot slot, bool forIndexes) const = 0;
    // The segment size of the data volume's header; the next `Create` takes the one put.
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    // Changes nothing while the storage is open.
    virtual DbMode get_DbMode() const = 0;
    virtual void put_DbMode(DbMode mode) = 0;
    // Whether new volumes are made in the other byte order.
    virtual bool get_IsByteSwapped() const = 0;
    virtual void put_IsByteSwapped(bool swapped) = 0;
    // The location of the description volume's file, or null.
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(const smart_ptr<I_Location>& location) = 0;
    virtual EStorageType get_StorageType() const = 0;
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    // Four words kept for the host; the storage itself reads none of them.
    virtual void put_ExtraWords(u32 a, u32 b, u32 c, u32 d) = 0;
    // Closes what the last open made, leaving the tables and links defined in code.
    virtual void CloseOpened() = 0;
};

// The record slots of one table and the files it keeps for itself.
class I_TableStorage : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 2053;

    // Live records.
    virtual u32 get_RecordCount() const = 0;
    // Keeps only the records up to RecID `last`.
    virtual void Truncate(RecID last) = 0;
    // The highest RecID in use; selections of the table are sized by it.
    virtual u32 get_PhysicalRecordCount() const = 0;
    virtual bool get_IsSystem() const = 0;
    // An ETableKind.
    virtual u32 get_TableKind() const = 0;
    // A table that was given kStorageDefault answers its database's type; a selection of a
    // derived table, which keeps no files, answers kStorageDefault.
    virtual EStorageType get_StorageType() const = 0;
    virtual smart_ptr<I_Table> get_Table() const = 0;
    // The lock file, made on demand when `create`; null otherwise.
    virtual smart_ptr<Lock_File> get_LockFile(bool create) = 0;
    // The file `kind`/`index` of the table in the volume its kind belongs to; null when the
    // database has no such volume.
    virtual smart_ptr<I_File> MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                                       bool onExtraVolume) = 0;

    // Registers the RecID that `GetFreeRecID` answered as live; the highest RecID in use
    // becomes the larger of its old value and `rec`.
    virtual void AddRecord(RecID rec) = 0;
    // Frees a slot; answers the record to show next: the next live one, or the one before
    // when the last record went.
    virtual RecID RemoveRecord(RecID rec) = 0;
    // The moves answer the live RecID they reach, 0 when there is none, and keep it as the
    // storage's cursor.
    virtual RecID FirstRecord() = 0;
    virtual RecID LastRecord() = 0;
    virtual RecID NextRecord() = 0;
    virtual RecID PrevRecord() = 0;
    // `rec` when it is live, else 0.
    virtual RecID GoToRecord(RecID rec) = 0;
    virtual bool IsRecordExists(RecID rec) const = 0;
    // The RecID the next added record takes: the lowest free slot, or one past the highest
    // RecID when there is no hole. Asking again without an add answers the same.
    virtual RecID GetFreeRecID() = 0;
    // A new set of every live record; may be null for an empty table.
    virtual smart_ptr<BitSet> SelectAllRecords() = 0;
    // Narrow a selection storage; other storages ignore them.
    virtual void KeepRange(u32 first, u32 last) = 0;
    virtual void KeepPositions(const smart_ptr<Set>& positions) = 0;
};

// The record storage of a join result: rows of RecIDs, one for each joined table in the order
// of the storage's table list; RecID 0 where a row has no record of that table. Seen as a
// table storage, a row number is the RecID of a record of the join table.
class I_TableStorage_Join : public I_TableStorage {
public:
    static constexpr InterfaceID kIID = 2054;

    // The RecIDs of one row: the number of joined tables.
    virtual u32 get_Width() const = 0;
    // Appends the row (a, b) to a storage of width 2.
    virtual void AppendRow(RecID a, RecID b) = 0;
    // The 1-based position of the entry that is `table` itself, 0 when absent.
    virtual u32 IndexOfTable(const TableOrAlias* table) const = 0;
    // Copy the width RecIDs of the current row out of and into `buffer`, append them as a
    // new last row, or overwrite row `row` (1-based) with them.
    virtual void ReadRow(RecID* buffer) const = 0;
    // The current row as `ReadRow` copies it, with 0 in place of a record that its table no
    // longer holds: a record deleted since the row was made reads as a missing one.
    virtual void ReadLiveRow(RecID* buffer) const { ReadRow(buffer); }
    virtual void AppendTuple(const RecID* buffer) = 0;
    virtual void WriteRow(u32 row, const RecID* buffer) = 0;
    // The RecID of table `column` in row `row`, both counted from 0.
    virtual RecID get_Item(u32 row, u32 column) const = 0;
};

// The files behind one field: its values, a second file for some types, its NULL bits and its
// index, and the field's flags word. Exported so that a host can derive its own storages.
class KOR_API I_FldStorage : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 654;

    virtual smart_ptr<I_FieldEx> get_Field() const = 0;
    // The flags word itself (EFieldFlags bits).
    virtual u16* get_Flags() = 0;
    virtual void SetFlags(u16 mask) = 0;
    virtual void ClearFlags(u16 mask) = 0;
    // The field's 1-based position in its record buffer; 0 when it is not in one.
    virtual u16 get_FieldPosition() const = 0;
    // Deletes every file of the field, as when it is dropped from its table.
    virtual void DeleteFiles() = 0;
    virtual smart_ptr<I_LogicalFile> get_DataFile() const = 0;
    virtual smart_ptr<I_LogicalFile> get_AuxFile() const = 0;
    virtual smart_ptr<FileOfBits> get_NullFile() const = 0;
    virtual void SetNullable() = 0;
    virtual void ClearNullable() = 0;
    // The index, made and filled on demand when `create`.
    virtual smart_ptr<I_Index> get_Index(bool create) = 0;
    virtual void SetIndexed() = 0;
    virtual void ClearIndexed() = 0;
    virtual void Reindex() = 0;
    virtual void SetUnique() = 0;
    virtual void ClearUnique() = 0;
    virtual void ThrowOutIndex() = 0;
    // Grows or cuts the files to `slots` record slots.
    virtual void put_RecordCount(u32 slots) = 0;
};

// Moves one record's value of one field type between a value object and the field's files.
class I_FldStorageMaster : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 655;

    // Both answer the bytes of the value's slot; a calculated field answers the length of
    // what it computed.
    virtual u32 ReadValue(RecID rec, const smart_ptr<I_Value>& value) = 0;
    virtual u32 WriteValue(RecID rec, const smart_ptr<I_Value>& value) = 0;
    // The records whose value is NULL, or null when the master keeps no NULL bits.
    virtual smart_ptr<BitSet> get_NullRecords() = 0;
};

}  // namespace kor
