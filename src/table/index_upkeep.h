#pragma once

#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// Keeps every field index of a table in step with its records, one record at a time.
//
// A field takes part while the table's index maintenance is on when it is indexed, and while
// it is off only when it is unique. No index failure fails the record write: it is written to
// the warnings log and the index is thrown away to be built again from the stored values, so
// that no index is left without the record or with a stale key. A refused duplicate keeps
// its index, which never held the record.
//
// A field whose index is missing builds it from the stored values when it is asked for it; a
// record that is stored already is then in the index once and is not entered a second time.
//
// `fields` holds user positions; null stands for every user field.
void AddRecordToIndexes(I_TableEx& table, RecID rec, const BitSet* fields);
// The same for the fields of a record buffer's list from position `first` on, each taken from
// the list rather than looked up through the table.
void AddRecordToIndexes(const Array<smart_ptr<I_FieldEx>>& fields, u32 first, RecID rec, bool maintenance);
// `updating`: the record is rewritten next, and the fields leave the index by the old values
// they remember; otherwise by their current values.
void DeleteRecordFromIndexes(I_TableEx& table, RecID rec, const BitSet* fields, bool updating);

// A record's write failed after it left the indexes of `fields`: those indexes go, to be built
// again from the values stored. Throws nothing.
void ThrowOutIndexes(I_TableEx& table, const BitSet& fields);
void ThrowOutIndex(I_FieldEx& field);

// The field's index follows its record writes: with `maintenance` when it is indexed, and
// without only when it is unique.
bool TakesPartInIndex(const I_Field& field, bool maintenance);

void AddRecordToIndex(I_FieldEx& field, RecID rec, bool maintenance);
void DeleteRecordFromIndex(I_FieldEx& field, RecID rec, bool updating, bool maintenance);

// ".<field>. RecID: <rec>[. Msg: <error text>]" under `place`, flushed.
void LogIndexError(const char* place, const I_Field& field, RecID rec, const xException* error);

}  // namespace kor
