#pragma once

#include "kor/encryptor.h"
#include "kshared/base/types.h"
#include "kshared/base/unknown.h"
#include "kshared/io/file.h"

namespace kor {

// What the page cache and the logical files ask of a file that lives inside a volume: whether
// its numbers are stored in the other byte order, and the ciphers of its pages. The embedded
// files of a volume implement it; any other file is taken to be plain and in native order.
class I_VolumeFile {
public:
    // A file that implements the interface answers it through `QueryInterface`.
    static constexpr InterfaceID kIID = 656;

    virtual bool get_IsByteSwapped() const = 0;
    // The cipher of the file's pages for a direction (kEncrypt or kDecrypt), or null when the
    // file is not encrypted.
    virtual I_Encryptor* get_Encryptor(u32 direction) const = 0;
    // The page cache calls it when the file's first dirty page comes into it, so that the
    // file's volume flushes the files that have pages to write and no others. Nothing for a
    // file outside a volume.
    virtual void NotePagesDirty() {}

protected:
    ~I_VolumeFile() = default;
};

// The volume face of `file`, or null for a file outside a volume.
inline I_VolumeFile* VolumeFileOf(I_File* file) noexcept {
    return file == nullptr ? nullptr : static_cast<I_VolumeFile*>(file->QueryInterface(I_VolumeFile::kIID));
}

}  // namespace kor
