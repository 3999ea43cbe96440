#pragma once

#include <vector>

#include "kor/database.h"
#include "kshared/values/dtformat.h"

namespace kor {

// The SQL texts of a database are stored as they were written and read again, with the date
// and time format of the database at that moment, whenever they are compiled: at every open,
// and whenever a change drops what was compiled. A date, time or date-time written as text in
// one of them ('01-02-2000', DATE '01-02-2000') would mean another day, or none, once the
// format changes, and a view would answer other rows, a CHECK constraint let in what it refused.
//
// Throws 0x0A000, naming the object, when a quoted text of a view, stored procedure, trigger,
// CHECK constraint, formula or scheduled event's action of `database` reads as another date, time or date-time under
// `next` than under the database's format now, or reads under only one of them. Every quoted
// text is looked at, whatever it stands for, since which of them become dates is only known as
// a text is compiled. A closed database keeps nothing compiled and is not looked at.
// Changes made while a `DumpValuesScope` lives on the thread are not looked at.
void RequireStoredTextsReadAlike(I_Database& database, const DTFormat& next);

// The stored SQL texts of a database at one moment, for a change of its date settings that is
// looked at only once it is made: a dump that builds tables into an open database brings the
// settings it was written in, and only its end tells whether they stay.
class StoredDateTexts {
public:
    explicit StoredDateTexts(I_Database& database);
    // Throws as `RequireStoredTextsReadAlike` does, for the texts held, when one of them reads
    // otherwise under `next` than under `now`.
    void RequireReadAlike(const DTFormat& now, const DTFormat& next) const;

private:
    struct Entry {
        const char* kind;
        String name;
        String sql;
    };
    std::vector<Entry> mTexts;
};

// While the records of a dump are read, a database takes the date settings the dump's values
// were written in, and puts its own back at the end: the settings serve those values alone.
class DumpValuesScope {
public:
    DumpValuesScope() noexcept;
    ~DumpValuesScope();
    DumpValuesScope(const DumpValuesScope&) = delete;
    DumpValuesScope& operator=(const DumpValuesScope&) = delete;
};

}  // namespace kor
