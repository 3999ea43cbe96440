// The work of a BLOB field on whole files: disk files in and out, compaction of the segment
// file, the diagnosis, the ciphers of its files and the upgrade of files of the older format.

#include <algorithm>
#include <vector>

#include "fields/blob/blob_field.h"
#include "fields/blob/blob_reference.h"
#include "fields/blob/blob_storage.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/encryptor.h"
#include "kor/table.h"
#include "kshared/io/file_win.h"
#include "kshared/io/stream.h"
#include "kshared/sets/bit_set.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/pages/segment_file.h"
#include "storage/volume/file_embedded.h"

namespace kor {

namespace {

// A value holds at most 4 GB - 1 bytes: a longer disk file cannot become one.
constexpr u32 kFileTooLargeForValue = err::kStorageFileNotMade;
// The largest length a u32 can hold, so a length that passes this check can be cast to u32 without
// loss.
constexpr u64 kLargestValue = 0xFFFFFFFFu;

// Closes a disk file however its use ends.
class OpenedFile {
public:
    // The user picks Create or Open afterwards; whatever is still open when the object goes is
    // closed by the destructor.
    explicit OpenedFile(const smart_ptr<I_Location>& location) : mFile(new FileWin(location.get())) {}
    // An exception leaving a destructor ends the program, so a failed close is dropped here. A
    // caller that must learn of the failure closes the file itself first, as ExportToFile does.
    ~OpenedFile() {
        try {
            if (mFile->get_IsOpen()) mFile->Close();
        } catch (...) {
            // Closing is the last step of a failure already on its way out.
        }
    }
    // The file pointer is shared, so the end of one copy would close the file under the other.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    I_File& operator*() const { return *mFile; }
    I_File* operator->() const { return mFile.get(); }

private:
    smart_ptr<I_File> mFile;
};

// Null for no file and for a file without the embedded interface; callers then skip the page work.
I_File_Embedded* EmbeddedOf(I_File* file) {
    return file != nullptr ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)) : nullptr;
}

// A borrowed pointer: the logical file keeps the file alive.
I_File* FileUnder(I_LogicalFile* file) { return file != nullptr ? file->get_File().get() : nullptr; }

}  // namespace

// Disk files.

void KBlob::ExportToFile(const smart_ptr<I_Location>& location) {
    if (!location) throw xInternalError(err::kInvalidParameter, "KBlob::ExportToFile() without a location");
    const u32 first = Current();
    // The value is read in full before the disk file is created, so a failed read leaves the
    // location untouched.
    std::vector<u8> data(GetDataSize(first));
    ReadChain(first, data.data(), u32(data.size()));
    OpenedFile file(location);
    file->Create();
    // A value without bytes skips the write but still leaves a created, empty file.
    if (!data.empty()) file->Write(data.data(), u64(0), u32(data.size()));
    // Closed here and not left to the destructor, so that a failure to close reaches the caller.
    file->Close();
}

std::vector<u8> KBlob::ReadFileForImport(const smart_ptr<I_Location>& location) const {
    if (!location) throw xInternalError(err::kInvalidParameter, "KBlob::ImportFromFile() without a location");
    std::vector<u8> data;
    OpenedFile file(location);
    file->Open();
    const u64 length = file->get_Length();
    // Checked before the buffer is sized, so an oversized file costs no allocation and the u32
    // casts below lose nothing.
    if (length > kLargestValue)
        throw xFieldError(kFileTooLargeForValue, mName, String("The file is too large for a BLOB value"));
    data.resize(size_t(length));
    // A short read would leave zero bytes at the end of the value, so it is refused. An empty file
    // skips the read and gives an empty vector.
    if (length > 0 && file->Read(data.data(), u64(0), u32(length)) != u32(length))
        throw xFieldError(kFileTooLargeForValue, mName, String("The file ended before its length"));
    return data;
}

void KBlob::ImportFromFile(const smart_ptr<I_Location>& location) {
    // An empty file makes an empty value, not NULL. A failure to read it throws before the current
    // value is touched.
    const std::vector<u8> data = ReadFileForImport(location);
    // The value changes only once the whole file is in its new chain.
    WriteData(data.data(), u32(data.size()));
}

// Compaction.

void KBlob::RepointMovedValue(u32 from, u32 to, std::vector<RecID>& recordOf, bool& mapped) {
    if (!mapped) {
        // One pass over the references; the moves keep the map up to date.
        smart_ptr<I_Table> table = get_Table();
        const u32 slots = table ? table->get_PhysicalRecordCount() : 0;
        std::vector<u32> references(slots);
        Blobs().ReadReferences(slots, references.data());
        // Indexed by segment number, where 0 is no segment, hence the one extra entry. The maximum
        // keeps `from` inside the map even if the segment count is already below it. An entry of 0
        // means that no record's chain starts there.
        recordOf.assign(size_t(std::max(from, Segments().get_SegmentCount())) + 1, 0);
        for (RecID rec = 1; rec <= slots; ++rec) {
            const u32 first = references[rec - 1];
            if (first != 0 && first < recordOf.size()) recordOf[first] = rec;
        }
        mapped = true;
    }
    // A segment from the middle of a chain has no entry, so its move changes no record. If the
    // chain of record 7 starts at 90 and moves to 12, slot 7 gets 12, entry 90 is cleared and
    // entry 12 becomes 7, so a later move of segment 12 still finds the record.
    if (from < recordOf.size() && recordOf[from] != 0) {
        const RecID rec = recordOf[from];
        StoreReference(rec, to);
        recordOf[from] = 0;
        if (to < recordOf.size()) recordOf[to] = rec;
    }
    // A pending chain is named by no record and so is missing from the map; the current and old
    // values are checked on their own.
    if (Current() == from) Ref().put_Segment(to);
    if (OldRef().get_Segment() == from) OldRef().put_Segment(to);
}

bool KBlob::Compact(u32 steps) {
    // Without files there is nothing to compact, which counts as finished.
    if (!mStorage || Blobs().get_SegmentFile() == nullptr) return true;
    SegmentFile& segments = Segments();
    // The map lives for one call only, because records may change between calls. It is built at
    // the first move, so a call that moves nothing never reads the references.
    std::vector<RecID> recordOf;
    bool mapped = false;
    // With `steps` 3 the successive calls are allowed 3, 2 and 1; 0 counts as 1. The loop ends
    // early once the segment file has nothing left to release.
    for (u32 n = steps == 0 ? 1 : steps; n > 0 && !segments.IsEmptyBuffer(); --n) {
        u32 from = 0;
        const u32 moved = segments.ReleaseTailSegments(n, from);
        if (moved != from) RepointMovedValue(from, moved, recordOf, mapped);
    }
    // False tells the caller that another call has work to do.
    return segments.IsEmptyBuffer();
}

// Diagnosis.

bool KBlob::Diagnose(I_OStream* stream, u32 verbosity) {
    String title("Field: ");
    title += mName;
    title += String(" , type ");
    title += get_TypeString("en_US");
    DiagnoseReporter section(stream, verbosity, 3, title);
    // The detail lines below appear only at verbosity 4; the checks themselves run at any level,
    // even without a stream.
    I_OStream* out = stream != nullptr && verbosity == 4 ? stream : nullptr;
    bool referencesOk = true;
    bool unique = true;
    bool chainsOk = true;
    SegmentFile* segments = mStorage ? Blobs().get_SegmentFile() : nullptr;
    smart_ptr<I_Table> table = get_Table();
    smart_ptr<BitSet> records = table && segments != nullptr ? table->SelectAllRecords() : nullptr;
    if (records && records->get_Count() != 0) {
        const u64 length = segments->get_Length();
        // Counts whole segments behind the header: two and a half segments of data give 2. The
        // comparison comes first because the unsigned subtraction would wrap for a shorter file.
        const u32 count = length <= SegmentFile::kFileHeaderSize
                              ? 0
                              : u32((length - SegmentFile::kFileHeaderSize) / segments->get_SegmentSize());
        // Sized by the highest live record. Slots beyond the end of the reference file read as 0
        // and so pass as NULL.
        std::vector<u32> references(records->get_MaxValue());
        Blobs().ReadReferences(u32(references.size()), references.data());
        // Counted: the segment file's walk holds the set through an iterator.
        smart_ptr<BitSet> firsts = new BitSet(count);
        bool complete = true;
        for (RecID rec = records->FindNext_1_Bit(1); rec != 0; rec = records->FindNext_1_Bit(rec + 1)) {
            const u32 first = references[rec - 1];
            // NULL names no segment.
            if (first == 0) continue;
            if (first > count) {
                referencesOk = false;
                // The set now lacks the chains of the remaining records, so the segment file's own
                // check, which needs all of them, is left out.
                complete = false;
                if (out != nullptr) {
                    out->WriteText("First Segment ");
                    out->WriteUNumber(first);
                    out->WriteText(" of record with RecID = ");
                    out->WriteUNumber(rec);
                    out->WriteText(" is bigger of the last segment ");
                    out->WriteUNumber(count);
                    out->WriteChar('\n');
                }
                break;
            }
            // A shared chain fails the diagnosis but does not stop it: later records are still
            // checked, and the chain stays in the set once.
            if (firsts->Include(first)) {
                unique = false;
                if (out != nullptr) {
                    out->WriteChar('\t');
                    out->WriteText(".RecID: ");
                    out->WriteUNumber(rec);
                    out->WriteText(". Segment: ");
                    out->WriteUNumber(first);
                    out->WriteText(". already in use.");
                    out->WriteChar('\n');
                }
                continue;
            }
            firsts->Append(first);
        }
        if (complete) chainsOk = segments->Diagnose(stream, verbosity, *firsts);
    }
    // The index check stands first so that an earlier failure cannot short-circuit it away.
    const bool allRight = DiagnoseIndex(stream, verbosity) && referencesOk && unique && chainsOk;
    section.put_Result(allRight);
    return allRight;
}

// Ciphers.

void KBlob::InstallEncryptors() {
    SegmentFile* segments = mStorage ? Blobs().get_SegmentFile() : nullptr;
    if (segments != nullptr) AttachEncryptionToFile(segments->get_File().get(), true);
}

void KBlob::RecodeData() {
    SegmentFile* segments = mStorage ? Blobs().get_SegmentFile() : nullptr;
    if (segments == nullptr) return;
    I_File* file = segments->get_File().get();
    // The ciphers are attached before the pages are rewritten, since the rewrite works with those
    // the file holds. The reference file is not touched, as it stays plain.
    AttachEncryptionToFile(file, false);
    if (I_File_Embedded* embedded = EmbeddedOf(file)) embedded->EncryptAllPages();
}

void KBlob::RecodeEmbeddedFile(I_File* file, bool toPlain) {
    I_File_Embedded* embedded = EmbeddedOf(file);
    if (embedded == nullptr) return;
    I_Encryptor* encryptor = get_Encryptor().get();
    I_Encryptor* decryptor = get_Decryptor().get();
    if (toPlain) {
        // Pages are read through the decryptor and written without a cipher, which makes them
        // plain. The decryptor is removed only after the pass; left in place, it would garble
        // later reads of plain pages.
        embedded->SetEncryptor(nullptr, I_Encryptor::kEncrypt);
        embedded->SetEncryptor(decryptor, I_Encryptor::kDecrypt);
        embedded->EncryptAllPages();
        embedded->SetEncryptor(nullptr, I_Encryptor::kDecrypt);
    } else {
        // The reverse: plain pages are read without a decryptor and written through the encryptor.
        // Setting the decryptor before the pass would decipher pages that are still plain.
        embedded->SetEncryptor(encryptor, I_Encryptor::kEncrypt);
        embedded->SetEncryptor(nullptr, I_Encryptor::kDecrypt);
        embedded->EncryptAllPages();
        embedded->SetEncryptor(decryptor, I_Encryptor::kDecrypt);
    }
    // The pages are in the form the ciphers now describe.
    embedded->put_IsEncrypted(true);
}

void KBlob::ConvertOnOpen() {
    // The references are made plain first, then the segments are encrypted. Each file is opened if
    // needed, because its pages are rewritten in place.
    if (!mStorage) return;
    BLOBStorage& storage = Blobs();
    I_LogicalFile* data = storage.get_DataFileObject();
    if (data == nullptr) return;
    if (!data->get_IsOpen()) data->Open();
    RecodeEmbeddedFile(FileUnder(data), true);
    SegmentFile* segments = storage.get_SegmentFile();
    if (segments == nullptr) return;
    // The file under the segment file: its header cannot be read before it is recoded.
    I_File* file = FileUnder(segments);
    if (!file->get_IsOpen()) file->Open();
    // Pages still in the cache were read under the ciphers of the present form.
    if (File_Aspect_Cached* cached = GetCachedAspect(file)) cached->get_Cache()->ReleasePages(cached, true);
    RecodeEmbeddedFile(file, false);
    // Reopening makes the segment file take its header from the recoded pages.
    segments->Close();
    segments->Open();
}

}  // namespace kor
