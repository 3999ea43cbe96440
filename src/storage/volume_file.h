#pragma once

#include "kor/encryptor.h"
#include "kshared/base/types.h"

namespace kor {

// What the page cache and the logical files ask of a file that lives inside a volume: whether
// its numbers are stored in the other byte order, and the ciphers of its pages. The embedded
// files of a volume implement it; any other file is taken to be plain and in native order.
class I_VolumeFile {
public:
    virtual bool get_IsByteSwapped() const = 0;
    // The cipher of the file's pages for a direction (kEncrypt or kDecrypt), or null when the
    // file is not encrypted.
    virtual I_Encryptor* get_Encryptor(u32 direction) const = 0;

protected:
    ~I_VolumeFile() = default;
};

}  // namespace kor
