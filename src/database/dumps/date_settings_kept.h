#pragma once

#include "database/object/stored_date_texts.h"
#include "kor/database.h"
#include "kshared/base/exception.h"

namespace kor {

// The order of day, month and year and the two separators of a database, put back as they were
// when the scope ends: a dump of one table brings the settings its dates were written in, and
// loading it into another database leaves that database's own settings in place.
class DateSettingsKept {
public:
    explicit DateSettingsKept(I_Database& database)
        : mDatabase(database),
          mFormat(database.get_DateFormat()),
          mDateSep(database.get_DateSep()),
          mTimeSep(database.get_TimeSep()) {}
    ~DateSettingsKept() {
        try {
            Restore();
        } catch (const xException&) {
            // A destructor may not throw; only the disk can refuse the database's own settings.
        }
    }
    // The settings the scope has come to stay.
    void Release() noexcept { mReleased = true; }
    // The database's own settings come back now.
    void Restore() {
        if (mReleased || !mDatabase.get_IsOpen()) return;
        mReleased = true;
        if (mDatabase.get_DateFormat() != mFormat) mDatabase.put_DateFormat(mFormat);
        if (mDatabase.get_DateSep() != mDateSep) mDatabase.put_DateSep(mDateSep);
        if (mDatabase.get_TimeSep() != mTimeSep) mDatabase.put_TimeSep(mTimeSep);
    }
    // The database's settings as they were when the scope began.
    DTFormat get_Kept() const {
        DTFormat kept = *mDatabase.get_DTFormat();
        kept.mDateFormat = mFormat;
        kept.mDateSep = mDateSep;
        kept.mTimeSep = mTimeSep;
        return kept;
    }
    DateSettingsKept(const DateSettingsKept&) = delete;
    DateSettingsKept& operator=(const DateSettingsKept&) = delete;

private:
    I_Database& mDatabase;
    EDateFormat mFormat;
    UChar mDateSep;
    UChar mTimeSep;
    bool mReleased = false;
    DumpValuesScope mDumpValues;
};

}  // namespace kor
