#include "storage/volume/file_embedded.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/io/file_errors.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/volume/files_table.h"
#include "storage/volume/volume_on_file.h"
#include "text/crypto/recode_journal.h"

namespace kor {

File_Embedded_OnFile_Base::File_Embedded_OnFile_Base(VolumeOnFile* volume, u64 key, u32 recordIndex)
    : mVolume(volume), mKey(key), mRecordIndex(recordIndex) {
    if (mVolume != nullptr) mOpenTicket = mVolume->AddOpenFile(this);
}

File_Embedded_OnFile_Base::~File_Embedded_OnFile_Base() {
    try {
        FlushIfVolumeOpen();
    } catch (...) {
        // A destructor cannot report; the pages were the owner's to flush before.
    }
    Detach();
}

smart_ptr<I_Volume> File_Embedded_OnFile_Base::get_Volume() const { return smart_ptr<I_Volume>(mVolume); }

void File_Embedded_OnFile_Base::get_LastSegment(u32* logical, u32* segment) const {
    if (logical != nullptr) *logical = mLastLogical;
    if (segment != nullptr) *segment = mLastSegment;
}

void File_Embedded_OnFile_Base::put_LastSegment(u32 logical, u32 segment) {
    mLastLogical = logical;
    mLastSegment = segment;
}

File_Aspect_Cached* File_Embedded_OnFile_Base::CachedAspect() const {
    return dynamic_cast<File_Aspect_Cached*>(get_Aspect(File_Aspect_Cached::kKind));
}

void File_Embedded_OnFile_Base::WriteCachedPages() {
    if (File_Aspect_Cached* aspect = CachedAspect()) aspect->get_Cache()->FlushPages(aspect, false);
}

void File_Embedded_OnFile_Base::FlushIfVolumeOpen() {
    if (mVolume != nullptr && mVolume->get_IsOpen()) Flush();
}

void File_Embedded_OnFile_Base::Detach() {
    if (mVolume == nullptr) return;
    mVolume->RemoveOpenFile(this, mOpenTicket);
    mVolume = nullptr;
}

bool File_Embedded_OnFile_Base::get_IsByteSwapped() const { return mVolume != nullptr && mVolume->get_IsSwapped(); }

void File_Embedded_OnFile_Base::NotePagesDirty() {
    if (mVolume != nullptr) mVolume->NoteDirtyFile(this, mOpenTicket);
}

I_Encryptor* File_Embedded_OnFile_Base::get_Encryptor(u32 direction) const {
    switch (direction) {
        case I_Encryptor::kEncrypt:
            return mEncryptor.get();
        case I_Encryptor::kDecrypt:
            return mDecryptor.get();
        default:
            return nullptr;
    }
}

void File_Embedded_OnFile_Base::SetEncryptor(I_Encryptor* encryptor, u32 direction) {
    switch (direction) {
        case I_Encryptor::kEncrypt:
            mEncryptor = encryptor;
            break;
        case I_Encryptor::kDecrypt:
            mDecryptor = encryptor;
            break;
        default:
            throw xInternalError(err::kInvalidParameter,
                                 "an embedded file's cipher is for encrypting or for decrypting, no other direction");
    }
    mEncrypted = false;
}

void File_Embedded_OnFile_Base::EncryptAllPages() {
    if (mEncrypted) return;
    File_Aspect_Cached* aspect = CachedAspect();
    if (aspect == nullptr) return;
    if (!get_IsOpen() || mVolume == nullptr) ThrowNotOpenInVolume();
    auto reached = std::make_shared<u64>(0);
    if (RecodeJournal* journal = RecodeJournal::Current()) {
        journal->Enter(
            [keeper = smart_ptr<I_File_Embedded>(this), self = this, encryptor = mEncryptor, decryptor = mDecryptor,
             reached](const RecodeJournal& keys) { self->TakeBackPass(keys, encryptor, decryptor, *reached); });
    }
    aspect->get_Cache()->RecodePages(aspect, get_Length(), mEncryptor.get(), mDecryptor.get(), *reached);
    // Marked only once every page is out, so that a failed pass can be run again.
    mEncrypted = true;
}

// The pages below `reached` went from the form of `decryptor` to that of `encryptor`; they go
// back, and the file has its old pair again.
void File_Embedded_OnFile_Base::TakeBackPass(const RecodeJournal& keys, const smart_ptr<I_Encryptor>& encryptor,
                                             const smart_ptr<I_Encryptor>& decryptor, u64 reached) {
    const smart_ptr<I_Encryptor> before = keys.EncryptorFor(decryptor.get());
    const smart_ptr<I_Encryptor> after = keys.DecryptorFor(encryptor.get());
    File_Aspect_Cached* aspect = CachedAspect();
    if (aspect != nullptr && get_IsOpen() && mVolume != nullptr && reached != 0) {
        // Pages that left the cache are read back in the new form.
        mEncryptor = before;
        mDecryptor = after;
        u64 done = 0;
        aspect->get_Cache()->RecodePages(aspect, reached, before.get(), after.get(), done);
    }
    mEncryptor = before;
    mDecryptor = decryptor;
    mEncrypted = true;
}

bool File_Embedded_OnFile_Base::get_IsReadOnly() const { return mVolume != nullptr && mVolume->get_IsReadOnly(); }

void File_Embedded_OnFile_Base::Flush() {
    if (get_IsOpen() && mVolume != nullptr) mVolume->FlushEmbeddedFile(this);
}

String File_Embedded_OnFile_Base::get_Name() const {
    String name;
    name.setLLongAsHex(i64(mKey));
    return name;
}

String File_Embedded_OnFile_Base::get_Path() const {
    String path("Volume: ");
    if (mVolume != nullptr) path += mVolume->get_PathText();
    path += ": Embedded File: ";
    path += get_Name();
    return path;
}

void File_Embedded_OnFile_Base::ThrowNotOpenInVolume() const {
    throw xOSFileError(err::kFileNotOpen, mVolume != nullptr ? mVolume->get_PathText() : get_Path());
}

u32 File_Embedded_OnFile_Base::Read(void* buffer, u64 position, u32 count) {
    if (count == 0) return 0;
    if (position > mRecord.length || count > mRecord.length - position) {
        String key;
        key.setULLong(mKey);
        throw xInternalError(err::kSegmentChainTooShort, key);
    }
    if (!get_IsOpen() || mVolume == nullptr) ThrowNotOpenInVolume();
    return DoRead(buffer, position, count);
}

u32 File_Embedded_OnFile_Base::Write(const void* buffer, u64 position, u32 count) {
    if (!get_IsOpen() || mVolume == nullptr) ThrowNotOpenInVolume();
    return File::Write(buffer, position, count);
}

void File_Embedded_OnFile_Base::EnsureLength(u64 length) {
    if (length <= mRecord.length) {
        File::EnsureLength(length);
        return;
    }
    // While a length the volume let grow in place waits to be stored, the next append within
    // the segments only moves the length and the zeros with it, as the volume's short path
    // would: the record reaches the disk when the pending length is stored.
    if (mLengthPending && mZerosFrom <= mRecord.length && length <= u64(mRecord.segmentCount) * mGrowSegmentSize &&
        mIsOpen && mVolume != nullptr && !mEncryptor) {
        mRecord.length = length;
        mZerosFrom = length;
        return;
    }
    // The cache must see an encrypted file's growth, and a read-only file refuses any; every
    // other append within the file's segments takes the volume's short path.
    if (mIsOpen && mVolume != nullptr && !mEncryptor && !mVolume->get_IsReadOnly() &&
        mVolume->GrowInPlace(this, length)) {
        mGrowSegmentSize = mVolume->get_SegmentSize();
        return;
    }
    File::EnsureLength(length);
}

bool File_Embedded_OnFile_Base::DoGetExists() const {
    if (mRecordIndex != kNoRecord) return true;
    if (mVolume == nullptr || !mVolume->get_IsOpen()) return false;
    u32 index = kNoRecord;
    mVolume->get_FilesTable().FindRecordByKey(mKey, &index);
    return index != kNoRecord;
}

u64 File_Embedded_OnFile_Base::DoGetLengthOfClosed() const {
    if (mVolume == nullptr || !mVolume->get_IsOpen()) return 0;
    u32 index = kNoRecord;
    const FileRecord record = mVolume->get_FilesTable().FindRecordByKey(mKey, &index);
    // Callers size buffers and loops by it, so a damaged record is refused as an open refuses it.
    if (index != kNoRecord) mVolume->CheckFileRecord(record);
    return record.length;
}

bool File_Embedded_OnFile_Base::LoadRecord() {
    if (mRecord.key != 0) return true;
    if (mVolume == nullptr) return false;
    FilesTableEmb_Base& table = mVolume->get_FilesTable();
    if (mRecordIndex != kNoRecord) {
        table.ReadRecord(mRecordIndex, &mRecord);
    } else {
        mRecord = table.FindRecordByKey(mKey, &mRecordIndex);
    }
    mStoredRecord = mRecord;
    return mRecordIndex != kNoRecord;
}

void File_Embedded_OnFile_Base::DoCreate() {
    if (mVolume == nullptr) ThrowNotOpenInVolume();
    // Made anew: a file of the same key gives up its record and segments first, so that the
    // table never holds one key twice.
    if (DoGetExists() && LoadRecord()) DeleteFromVolume();
    ForgetRecord();
    mVolume->RegisterEmbeddedFile(this);
}

void File_Embedded_OnFile_Base::DoOpen() {
    if (mVolume == nullptr) ThrowNotOpenInVolume();
    mZerosFrom = kZerosUnknown;
    if (LoadRecord()) {
        // The record stays loaded, so that a damaged file can still be thrown out.
        mVolume->CheckFileRecord(mRecord);
        return;
    }
    if (gReadingShemaNoExceptions) return;
    mRecord = FileRecord();
    // The key means nothing to a user; the volume's own file is what can be looked at.
    throw xOSFileError(err::kFileNotFound, mVolume->get_PathText(),
                       String(" It lacks a file that the database's description names: the database's files are "
                              "damaged or do not belong together."));
}

void File_Embedded_OnFile_Base::Close() {
    if (get_IsOpen() && mVolume != nullptr && mVolume->get_Number() == VolumeOnFile::kExtraVolumeNumber)
        if (File_Aspect_Cached* aspect = CachedAspect()) aspect->get_Cache()->ReleasePages(aspect, false);
    File::Close();
}

void File_Embedded_OnFile_Base::DoClose() {}

void File_Embedded_OnFile_Base::DoThrowOut() {
    if (mVolume == nullptr) return;
    if (LoadRecord()) DeleteFromVolume();
    ForgetRecord();
}

void File_Embedded_OnFile_Base::DeleteFromVolume() {
    try {
        mVolume->DeleteEmbeddedFile(this, ZeroMode::kFollowVolume);
    } catch (...) {
        ForgetRecord();
        throw;
    }
}

// The cached pages go too: written later, they would land in whatever file takes the record.
void File_Embedded_OnFile_Base::ForgetRecord() {
    if (File_Aspect_Cached* aspect = CachedAspect()) aspect->get_Cache()->ReleasePages(aspect, false);
    mRecord = FileRecord();
    mStoredRecord = FileRecord();
    mRecordIndex = kNoRecord;
    mTreeRoot.reset();
    put_LastSegment(0, 0);
    mZerosFrom = kZerosUnknown;
}

void File_Embedded_OnFile_Base::DoPutLength(u64 length) {
    // A file object may outlive its volume; it then has no segments to change.
    if (mVolume == nullptr) ThrowNotOpenInVolume();
    mVolume->StoreFreedSegments(this, length);
    // The zeros the volume puts on the disk would not read back as zeros through the ciphers
    // of an encrypted file; the cache takes the new pages as zeros while the old length still
    // tells it which bytes to read. A plain file's growth is nothing to the cache.
    const bool shrinks = length < mRecord.length;
    if (shrinks || mEncryptor) {
        if (File_Aspect_Cached* aspect = CachedAspect()) {
            if (shrinks)
                aspect->get_Cache()->TruncatePages(aspect, length);
            else
                aspect->get_Cache()->GrowPages(aspect, mRecord.length, length);
        }
    }
    mVolume->SetEmbeddedFileLength(this, length, ZeroMode::kFollowVolume, ZeroMode::kFollowVolume);
}

u32 File_Embedded_OnFile_Base::DoRead(void* buffer, u64 position, u32 count) {
    return mVolume->ReadEmbeddedFile(this, buffer, position, count);
}

u32 File_Embedded_OnFile_Base::DoWrite(const void* buffer, u64 position, u32 count) {
    return mVolume->WriteEmbeddedFile(this, buffer, position, count);
}

bool File_Embedded_OnFile_Base::ChangeKey(u64 newKey) {
    const u64 oldKey = mKey;
    try {
        if (!FilesTableEmb_Base::IsFileKey(newKey) || !get_Exists() || mVolume == nullptr) return false;
        u32 other = kNoRecord;
        mVolume->get_FilesTable().FindRecordByKey(newKey, &other);
        if (other != kNoRecord) return false;
        File::Open();
        if (get_IsOpen()) {
            mKey = newKey;
            mRecord.key = newKey;
            mVolume->NoteRecordChange(this);
            mVolume->get_FilesTable().WriteRecord(mRecord, mRecordIndex, true);
        }
        File::Close();
        return true;
    } catch (const xException& failure) {
        // A file whose new key was not stored keeps its old one, in memory and in the table of
        // files, which the next flush writes.
        try {
            if (mKey != oldKey) {
                mKey = oldKey;
                mRecord.key = oldKey;
                mVolume->get_FilesTable().WriteRecord(mRecord, mRecordIndex, false);
            }
            File::Close();
        } catch (const xException&) {
            // The first failure is the one to report; a second adds nothing.
        }
        // The disk's own error goes on to the caller, who would otherwise report some other.
        if (dynamic_cast<const xOSFileError*>(&failure) != nullptr) throw;
        return false;
    }
}

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile* volume, u64 key, u32 recordIndex)
    : Unknown_Over(volume, key, recordIndex) {}

}  // namespace kor
