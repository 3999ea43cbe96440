#pragma once

#include "kshared/base/types.h"

namespace kor {

// The kinds of picture a Picture value may hold; the numbers are stored with the value.
enum PictType : u32 {
    kPictUnknown = 0,
    kPictPICT = 1,
    kPictDIB = 10,
    kPictJPEG = 20,
    kPictTIFF = 21,
};

}  // namespace kor
