#pragma once

#include <memory>

#include "kor/engine.h"
#include "kshared/base/api.h"
#include "kshared/base/unknown.h"
#include "kshared/io/file.h"
#include "storage/volume/file_record.h"
#include "storage/volume/segment_node.h"
#include "storage/volume_file.h"

namespace kor {

class File_Aspect_Cached;
class I_Volume;
class RecodeJournal;
class VolumeOnFile;

// A file inside a volume: a chain of the volume's segments, named by a 64-bit key, with its
// length and the root of its segment tree in the volume's files table.
class KOR_API I_File_Embedded : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 652;
    static constexpr u32 kNoRecord = 0xFFFFFFFF;

    // Null once the file has detached from its volume.
    virtual smart_ptr<I_Volume> get_Volume() const = 0;
    virtual u64 get_Key() const = 0;
    // Whether the file is open, the same as its `File` part answers.
    virtual bool get_IsOpen() const = 0;
    // Renames a closed file; false when it does not exist, the key is taken or is no file's key
    // (0, the files table's), or anything but the disk fails. A transfer the disk refuses throws
    // its own error, with the file under its old key.
    virtual bool ChangeKey(u64 newKey) = 0;
    virtual FileRecord* get_Record() = 0;
    virtual u32 get_RecordIndex() const = 0;
    virtual void put_RecordIndex(u32 index) = 0;
    // The loaded part of the file's segment tree, owned by the file.
    virtual std::unique_ptr<SegmentNode>& get_TreeRoot() = 0;
    virtual bool get_IsEncrypted() const = 0;
    virtual void put_IsEncrypted(bool encrypted) = 0;
    // The last translation of a logical segment to a volume segment; (0, 0) for none.
    virtual void get_LastSegment(u32* logical, u32* segment) const = 0;
    virtual void put_LastSegment(u32 logical, u32 segment) = 0;
    // Where the zeros at the end of the file's segments begin: every byte of its segments from
    // there on is known to be zero on disk, so that growing the file into them writes nothing.
    // Known only in memory: kZerosUnknown after an open or a cut.
    static constexpr u64 kZerosUnknown = ~u64(0);
    virtual u64 get_ZerosFrom() const = 0;
    virtual void put_ZerosFrom(u64 offset) = 0;
    // Whether the length in the record is newer than the files table's copy: growth within the
    // file's segments is only noted in memory, and the volume writes the record before the
    // table is read or flushed, and when the file leaves.
    virtual bool get_LengthPending() const = 0;
    virtual void put_LengthPending(bool pending) = 0;
    // The record as the volume last wrote it to the disk, or as it was read there: what a
    // reader finds when the session ends before the next flush. The volume orders its writes
    // by the difference to `get_Record`.
    virtual FileRecord* get_StoredRecord() = 0;
    // The `File` part's flush, when the file still has a volume and that volume is open.
    virtual void FlushIfVolumeOpen() = 0;
    // Leaves the volume's list of open files and forgets the volume.
    virtual void Detach() = 0;
    // Writes the file's dirty pages of the page cache; nothing for a file without one.
    virtual void WriteCachedPages() = 0;
    // The cipher of the file's pages for `I_Encryptor::kEncrypt` or `kDecrypt`; null for any
    // other direction and for a plain file.
    virtual I_Encryptor* get_Encryptor(u32 direction) const = 0;
    // Replaces the cipher of one direction and marks the pages as not yet given it.
    virtual void SetEncryptor(I_Encryptor* encryptor, u32 direction) = 0;
    // Rewrites every page of the file under its present ciphers: each page is read with the
    // decryptor and written back with the encryptor (a null one writes plain), then the file is
    // marked encrypted. To change a file's form, set the new encryptor beside the old decryptor,
    // call this, then set the new decryptor. Nothing when the file is marked already, and
    // nothing for a file without a page cache: those of a RAM volume keep their bytes plain,
    // as no cache stands between them and their memory.
    virtual void EncryptAllPages() = 0;
};

// An embedded file, a `File` towards the engine; the volume carries out its byte path.
//
// A read that passes the end throws 0x99518 before any byte moves; reading or writing a closed
// file throws 0x59505. Bytes that a length change or a write past the end adds read as zero.
class KOR_API File_Embedded_OnFile_Base : public I_File_Embedded, public File, public I_VolumeFile {
public:
    // I_File_Embedded
    smart_ptr<I_Volume> get_Volume() const override;
    u64 get_Key() const override { return mKey; }
    bool ChangeKey(u64 newKey) override;
    FileRecord* get_Record() override { return &mRecord; }
    FileRecord* get_StoredRecord() override { return &mStoredRecord; }
    u32 get_RecordIndex() const override { return mRecordIndex; }
    void put_RecordIndex(u32 index) override { mRecordIndex = index; }
    std::unique_ptr<SegmentNode>& get_TreeRoot() override { return mTreeRoot; }
    bool get_IsEncrypted() const override { return mEncrypted; }
    void put_IsEncrypted(bool encrypted) override { mEncrypted = encrypted; }
    void get_LastSegment(u32* logical, u32* segment) const override;
    void put_LastSegment(u32 logical, u32 segment) override;
    u64 get_ZerosFrom() const override { return mZerosFrom; }
    void put_ZerosFrom(u64 offset) override { mZerosFrom = offset; }
    bool get_LengthPending() const override { return mLengthPending; }
    void put_LengthPending(bool pending) override { mLengthPending = pending; }
    void FlushIfVolumeOpen() override;
    void Detach() override;
    void WriteCachedPages() override;
    void SetEncryptor(I_Encryptor* encryptor, u32 direction) override;
    void EncryptAllPages() override;

    // I_File_Embedded and I_VolumeFile
    I_Encryptor* get_Encryptor(u32 direction) const override;

    // I_File_Embedded and I_File
    bool get_IsOpen() const override { return mIsOpen; }

    // I_File
    bool get_IsReadOnly() const override;
    void Flush() override;
    String get_Name() const override;
    String get_Path() const override;
    u32 Read(void* buffer, u64 position, u32 count) override;
    u32 Write(const void* buffer, u64 position, u32 count) override;
    // An append within the file's segments only moves its length.
    void EnsureLength(u64 length) override;
    using File::Read;
    using File::Write;

    // Files of the extra volume drop their unwritten pages.
    void Close() override;

    // I_VolumeFile
    bool get_IsByteSwapped() const override;
    void NotePagesDirty() override;

protected:
    File_Embedded_OnFile_Base(VolumeOnFile* volume, u64 key, u32 recordIndex);

    void TakeBackPass(const RecodeJournal& keys, const smart_ptr<I_Encryptor>& encryptor,
                      const smart_ptr<I_Encryptor>& decryptor, u64 reached);
    ~File_Embedded_OnFile_Base() override;

    bool DoGetExists() const override;
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoThrowOut() override;
    void DoPutLength(u64 length) override;
    u32 DoRead(void* buffer, u64 position, u32 count) override;
    u32 DoWrite(const void* buffer, u64 position, u32 count) override;
    u64 DoGetLengthOfOpened() const override { return mRecord.length; }
    u64 DoGetLengthOfClosed() const override;

    // Reads the record by index or key; false when the key has none.
    bool LoadRecord();
    // Gives up the record and the segments of the file's key, and forgets them also when the
    // volume fails to store that: it may have freed the record for another file to take.
    void DeleteFromVolume();
    void ForgetRecord();
    [[noreturn]] void ThrowNotOpenInVolume() const;
    // Found through the aspect host itself, so that it works while the file is destroyed.
    File_Aspect_Cached* CachedAspect() const;

    VolumeOnFile* mVolume;
    u64 mKey;
    FileRecord mRecord;
    FileRecord mStoredRecord;
    u32 mRecordIndex;
    u64 mOpenTicket = 0;  // its place in the volume's list of open files
    u32 mLastLogical = 0;
    u32 mLastSegment = 0;
    u64 mZerosFrom = kZerosUnknown;
    bool mLengthPending = false;
    u32 mGrowSegmentSize = 0;  // the volume's segment size, noted when it last grew the file in place
    std::unique_ptr<SegmentNode> mTreeRoot;
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mEncrypted = false;
};

class KOR_API File_Embedded_OnFile final
    : public Unknown_Over<File_Embedded_OnFile_Base, I_File_Embedded, I_File, I_Storage, I_AspectHost, I_VolumeFile> {
public:
    File_Embedded_OnFile(VolumeOnFile* volume, u64 key, u32 recordIndex = kNoRecord);

private:
    ~File_Embedded_OnFile() override = default;
};

}  // namespace kor
