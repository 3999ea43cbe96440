#pragma once

#include "kshared/base/types.h"

namespace kor {

// The order of day, month and year in date texts.
enum EDateFormat : u32 {
    kMDY = 0,
    kDMY = 1,
    kYMD = 2,
};

// How a database writes and reads its date and time texts. Held by value in the database
// and stored with its header; the layout is fixed.
struct DTFormat {
    UChar mDateSep = u'-';
    UChar mTimeSep = u':';
    EDateFormat mDateFormat = kYMD;
    // Non-zero when weeks start on Monday.
    u32 mWeekStartsMonday = 0;
    // A two-digit year below the bound belongs to the second century, others to the first;
    // 0 means two-digit years are taken as they stand.
    u16 mCenturyBound = 20;
    u32 mFirstCentury = 1900;
    u32 mSecondCentury = 2000;
    u32 mReserved = 32;
};

}  // namespace kor
