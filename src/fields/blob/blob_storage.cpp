/*
 * Keeps the two files of a BLOB field in step: the data file, with one fixed-size reference per
 * record slot, and the segment file with the chains those references name. Record numbers start at
 * 1, and a slot the data file does not reach reads as 0, which is NULL. When slots are cut off,
 * the chains of their live records are freed first, while the references can still be read.
 */
#include "fields/blob/blob_storage.h"

#include <algorithm>
#include <vector>

#include "kor/blob.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/page_byte_swapper.h"

namespace kor {

namespace {

u32 SegmentSizeOf(I_FieldEx* field) {
    auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID));
    return blob != nullptr ? blob->get_SegmentSize() : 1024;
}

}  // namespace

bool BLOBStorage::get_Exists() const { return mAuxFile && mAuxFile->get_IsOpen() && FldStorage::get_Exists(); }

void BLOBStorage::InitDataFile() {
    // Does nothing once the data file exists, so it can be called again. A method field or one
    // without table storage gets no files.
    if (mDataFile || HasFlag(kFieldMethod) || mTableStorage == nullptr) return;
    if (smart_ptr<I_File> file = MakeFile(kFileData, false)) mDataFile = CreateLogicalFile(file.get());
    InitSegmentFile();
}

void BLOBStorage::InitSegmentFile() {
    if (mAuxFile) return;
    smart_ptr<I_File> segments = MakeFile(kFileSegments, false);
    if (!segments) return;
    // The ciphers are attached before the segment file is built over the file.
    mField->AttachEncryption(segments.get());
    mAuxFile = new SegmentFile(segments.get(), SegmentSizeOf(mField));
}

void BLOBStorage::RenameDataFile() {
    FldStorage::RenameDataFile();
    if (!mDataFile || !mAuxFile || mTableStorage == nullptr) return;
    if (RenameFile(mAuxFile, kFileSegments)) return;
    // Not made yet: the segment file is made under the new identity.
    mAuxFile = nullptr;
    InitSegmentFile();
}

u32 BLOBStorage::ReadReference(RecID rec) const {
    // Widened to u64 so that the product cannot wrap for high record numbers.
    if (!mDataFile || rec == 0 || u64(rec) * kReferenceSize > mDataFile->get_Length()) return 0;
    u32 n = 0;
    mDataFile->Read(&n, u64(rec - 1) * kReferenceSize, kReferenceSize);
    if (mDataFile->get_IsSwapped()) SwapULongArray(&n, 1);
    return n;
}

void BLOBStorage::ReadReferences(u32 slots, u32* into) const {
    std::fill(into, into + slots, 0u);
    if (!mDataFile || slots == 0) return;
    // If 10 slots are asked for and the file holds 6, the last 4 keep the zeros filled in above.
    const u32 held = u32(std::min<u64>(slots, mDataFile->get_Length() / kReferenceSize));
    if (held == 0) return;
    mDataFile->Read(into, u64(0), held * kReferenceSize);
    if (mDataFile->get_IsSwapped()) SwapULongArray(into, held);
}

void BLOBStorage::put_RecordCount(u32 slots) {
    SegmentFile* segments = get_SegmentFile();
    if (!mDataFile || segments == nullptr) return;
    const u64 current = mDataFile->get_Length();
    const u64 wanted = u64(slots) * kReferenceSize;
    if (wanted == current) return;
    if (wanted > current) {
        // Fill takes at most 4 GiB - 1 at a time.
        constexpr u64 kStep = u64(1) << 30;
        // Growing by 2.5 GiB takes three fills, of 1, 1 and 0.5 GiB.
        for (u64 at = current; at < wanted; at += kStep) mDataFile->Fill(at, u32(std::min(kStep, wanted - at)), false);
        return;
    }
    // With no slots left the whole segment file is reset, instead of freeing chain by chain.
    if (slots == 0) {
        segments->ResetHeader();
    } else if (mTableStorage != nullptr) {
        smart_ptr<BitSet> live = mTableStorage->SelectAllRecords();
        if (live) {
            // Shrinking to 100 slots starts at record 101.
            for (RecID rec = live->FindNext_1_Bit(slots + 1); rec != 0; rec = live->FindNext_1_Bit(rec + 1))
                segments->DeleteValue(ReadReference(rec));
        }
    }
    // Cut last: the loop above still reads the references in the part that goes.
    mDataFile->put_Length(wanted, true);
}

}  // namespace kor
