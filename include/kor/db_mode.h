#pragma once

#include "kshared/base/types.h"

namespace kor {

// Which of a database's four volumes share one file. The volumes are, in order, the
// description (0), data (1), BLOB (2) and index (3) volumes; "+" joins the volumes of one
// file. The number is stored in the database header.
enum class DbMode : u16 {
    kAllInOne = 1,                  // 0+1+2+3
    kDescriptionApart = 2,          // 0, 1+2+3
    kDescriptionAndIndexApart = 3,  // 0, 1+2, 3
    kEachApart = 4,                 // 0, 1, 2, 3
    kIndexApart = 5,                // 0+1+2, 3
    kBlobAndIndexApart = 6,         // 0+1, 2, 3
    kBlobApart = 7,                 // 0+1+3, 2
    kDescriptionAndBlobApart = 8,   // 0, 1+3, 2
};

// The mode of a new database.
inline constexpr DbMode kDefaultDbMode = DbMode::kEachApart;

// A header from a damaged or foreign file may carry any number; only these name a layout.
constexpr bool IsKnownDbMode(u16 mode) noexcept {
    return mode >= static_cast<u16>(DbMode::kAllInOne) && mode <= static_cast<u16>(DbMode::kDescriptionAndBlobApart);
}

}  // namespace kor
