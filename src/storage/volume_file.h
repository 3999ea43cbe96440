#pragma once

#include "kshared/base/types.h"

namespace kor {

// What the page cache and the logical files ask of a file that lives inside a volume: whether
// its numbers are stored in the other byte order. The embedded files of a volume implement it;
// any other file is taken to be in native order.
class I_VolumeFile {
public:
    virtual bool get_IsByteSwapped() const = 0;

protected:
    ~I_VolumeFile() = default;
};

}  // namespace kor
