#pragma once

#include "fields/field_imp.h"

namespace kor {

class FldStorage_Bool;

// The Boolean column: one bit per record in its storage's bit file, read and written here
// rather than through a storage master, and a NULL bit beside it when the column is nullable.
// Its value searches load the bit file into a set in one go; a calculated column works out
// each record instead. A NULL record matches no value.
//
// The bit file is fetched from the storage on every use: closing the storage or upgrading
// its file replaces it.
class KBoolean : public Field_Imp {
public:
    using Field_Imp::Field_Imp;

    void CreateStorage(u16 flags) override;
    void ReleaseStorage() override;

    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;
    void ReadOldValue(RecID rec) override { ReadRecValue(rec, mOldValue); }

    // Without a selection or a count the bit file is scanned up to the first match, with
    // free slots and NULL records left out, so both roads give the same answer.
    bool ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                     bool noIndex) override;
    // The records of the given Boolean among the live ones and the selection, NULL records
    // left out; none for a table without record slots, else a set that may be empty. A NULL
    // search value matches no record. There is never an index to use.
    smart_ptr<BitSet> FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                bool noIndex) override;
    // The records of the other Boolean; for a NULL search value every record that is not NULL.
    smart_ptr<BitSet> FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                   bool noIndex) override;
    smart_ptr<ArraySet> FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                            u32 limit, bool noIndex) override;

    // Upgrades a data file of one byte per record, written by older databases, to bits.
    void ConvertOnOpen();

private:
    FldStorage_Bool* BoolStorage() const;
    FileOfBits* DataBits() const;
    FileOfBits* NullBits() const;
    bool IsNullAt(RecID rec) const;
    // The live records within `selection` (all live records when it is null) whose value is
    // not NULL: the records a search can answer. Null for a table without record slots.
    smart_ptr<BitSet> Candidates(const smart_ptr<BitSet>& selection);
    smart_ptr<BitSet> FindBoolean(bool wanted, const smart_ptr<BitSet>& selection);
    // A calculated column: each candidate's value worked out by the formula.
    smart_ptr<BitSet> ScanFormula(bool wanted, const smart_ptr<BitSet>& selection);
    // The exact answer of ValueExists without a selection, found without building a set.
    bool AnyRecordHolds(bool wanted);

    // The storage last seen and its Boolean face, so that a record's read or write casts
    // nothing; looked up again when the field's storage changes.
    mutable smart_ptr<I_FldStorage> mSeenStorage;
    mutable FldStorage_Bool* mBoolStorage = nullptr;
};

}  // namespace kor
