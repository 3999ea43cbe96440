#pragma once

#include "kor/table.h"

namespace kor {

// Moves between the stored records and the fields' current values, for a chosen set of user
// positions, and finds what a record update changed.

// Each field of `fields` reads its stored value of `rec`.
void LoadRecordFields(RecID rec, const BitSet& fields, I_TableEx& table);
// Each field of `fields` writes its current value into `rec` and loses its change mark.
void StoreRecordFields(RecID rec, I_TableEx& table, const BitSet& fields);

// The user fields whose values changed since they were read, or null. With `force`, every
// marked field counts; otherwise a marked stored field must remember its old value (else
// 0x8050E) and counts only when its value differs from it, losing its mark when it does not.
// A calculated field counts when a field it reads changed.
smart_ptr<BitSet> CheckTableFields(I_TableEx& table, bool force);

// The kinds of field whose texts may hold a character that their storage encoding lacks.
constexpr bool IsTextKind(VALUE_TYPE type) noexcept {
    return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// Refuses a value that `field` cannot store, before any field of the record is stored:
// 0x23512, naming the field and its table, for NULL written into a NOT NULL field; 0x62507 for
// a text with a character that the field's storage encoding lacks. A calculated field, and a
// nullable field of another kind than text, refuse nothing. `CheckTableFields` asks it of every
// changed field.
void RefuseUnstorableValue(const I_Table& table, I_FieldEx& field);

// Works out the value of the calculated `field` for every live record of `table`, so that a
// result its type cannot hold refuses the column being added over those records (0x62507),
// rather than every later read of them. A stored field is not read.
void RefuseUnholdableResults(I_Table& table, I_FieldEx& field);

// Every record slot of the source's table, deleted ones included, gets the source's value of
// that slot converted to the destination's type.
void CopyFieldValues(I_FieldEx& destination, I_FieldEx& source);
// Every record slot of the source's table gets 0 in the destination.
void ZeroFieldValues(I_FieldEx& destination, I_FieldEx& source);

// A BitSet as it is; an ArraySet as a BitSet sized by the record slots; anything else, null
// included, as every live record of the table.
smart_ptr<BitSet> ToBitSet(I_TableEx& table, const smart_ptr<Set>& selection);

// The field is the one field of its table's primary key.
KOR_API bool IsPrimaryKey(const smart_ptr<I_Field>& field);

}  // namespace kor
