#pragma once

#include <vector>

#include "kor/field.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// The partner that each record of one table is to get as a field value: a RecID of another
// table for each record slot, and the set of records that have one. Filled in any order, a
// later partner of a record replacing an earlier one, and then written in one record loop of
// the field (an ApplyFormula task), so that each written record costs one read, one write and
// one index update, whatever number of partners are gathered.
class PartnerValues {
public:
    // Sized by the record slots of `table`.
    explicit PartnerValues(I_Table& table);
    PartnerValues(const PartnerValues&) = delete;
    PartnerValues& operator=(const PartnerValues&) = delete;

    void Set(RecID rec, RecID partner);
    // The record is to get NULL, or 0 where the field takes no NULL: no record has RecID 0.
    void Clear(RecID rec);
    bool get_IsEmpty() const { return mRecords->get_IsEmpty(); }
    bool Has(RecID rec) const { return rec < mPartners.size() && mRecords->Include(rec); }
    RecID get_Partner(RecID rec) const { return rec < mPartners.size() ? mPartners[rec] : 0; }

    // Each record that has a partner gets the partner's RecID as the value of `field`, a
    // field of the table, with its index kept in step; a cleared record gets NULL or 0; the
    // other records are left alone.
    void WriteInto(const smart_ptr<I_Field>& field) const;

private:
    std::vector<RecID> mPartners;  // by RecID; 0: none, or cleared where mRecords has it
    smart_ptr<BitSet> mRecords;
};

// Points ObjectPtr field `pointer` of each record at the target record whose `key` equals
// the record's `keyValues`: `key` is a field of the target table, `keyValues` one of the
// pointer's own table. `keyValues` gets an index first, which it keeps; then each live record
// of the key table, in ascending order, costs one search of that index. Where key records
// share a value, the highest RecID wins. Records whose value matches no key, or is NULL, are
// left alone. A unique `keyValues` makes `pointer` unique afterwards.
//
// Loads of whole databases turn the old RecIDs that temporary fields carry into pointers
// through it, and a link on values becomes ObjectPtr values through it.
void FillObjectPtrValues(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& key,
                         const smart_ptr<I_FieldEx>& keyValues);

}  // namespace kor
