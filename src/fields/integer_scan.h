#pragma once

#include <vector>

#include "fields/search_keys.h"
#include "kor/field.h"
#include "kshared/sets/bit_set.h"

namespace kor {

class I_ENode;
class I_LogicalFile;

// The record-by-record road of the value and range searches over an integer column, without
// a value object: the data file is read a run of pages at a time into one buffer, and the
// selection is walked a word of 64 records at a time, so that a record costs one load and one
// comparison. Runs of the file that hold no selected record are never read.
//
// It answers exactly as the per-value predicates do over the same keys and ranges: NULL
// records never match, in either sense of the test.

// Whether the scans below take values of `type`: the integer types but Boolean.
bool IsScannedInteger(VALUE_TYPE type);

// The data file whose slots hold the field's values as plain integers, or null: a calculated
// field, a type that is no integer, a storage of another kind, closed files.
I_LogicalFile* IntegerDataFile(I_FieldEx& field);

// The records of `records` whose value is not NULL and lies in one of `intervals` (sorted and
// apart, as `IntegerIntervals` gives them), or, with `outside`, in none of them; null when
// none does. The result has `size` slots; `nulls` may be null for a field without NULL bits.
smart_ptr<BitSet> ScanIntegers(I_LogicalFile& file, VALUE_TYPE type, const BitSet& records, const BitSet* nulls,
                               const std::vector<IntegerInterval>& intervals, bool outside, u32 size);

// The same over a calculated field whose value is `value` and whose formula is `tree`, a formula
// of whole numbers: each record's number is the tree's 64-bit result, and a record whose result
// is NULL matches in neither sense. A number that the field's type cannot hold is refused with
// 0x62507, as a read of the field refuses it. The caller keeps the formula's guard against
// calculating itself raised while the scan runs.
smart_ptr<BitSet> ScanCalculatedIntegers(I_ENode& tree, const I_Value& value, const BitSet& records,
                                         const std::vector<IntegerInterval>& intervals, bool outside, u32 size);

}  // namespace kor
