#pragma once

#include "kshared/base/types.h"

namespace kor {

class Field_Imp;
class VarCharStorage;

// Moves the values of one VarBinary or VarChar column out of a layout that older databases
// kept into a new VarChar page file, which then replaces the column's files. Numbers of the
// old files are read in their file's byte order; value bytes are copied as they are stored.
//
// The new file is made under the field's ciphers and brought to the table's record slots, so
// that a record the old file ends before reads as empty. An old file that contradicts its
// own layout throws 0x9952C before anything is replaced: the old files stay as they were and
// the half-made new ones are thrown out.

// A data file of fixed slots, M being the maximum length in bytes:
//
//   slot of RecID n at (n - 1) × (M + 2):  u16 length L, then M bytes of which the first L
//                                          are the value
void ConvertOldVarBinaryFile(Field_Imp& field, VarCharStorage& storage, u32 maxLength);

// A paged file:
//
//   0 .. 4095                   header, not read
//   4096 + (p - 1) × 8192       physical page p, from 1
//   4096 + 4 × (i - 1)          u32 physical page of logical page i, from 1; the map ends at
//                               its first 0 and lies within physical page 1
//
//   data page:  values packed from offset 0; u16 count c at 8190; u16 offsets growing down
//               from 8188, entry k at 8188 - 2k (k = 0 .. c); value k is entry k + 1 minus
//               entry k bytes long and starts where value k - 1 ended
//
// The values belong to RecIDs 1, 2, 3, ... in the order of the logical pages.
void ConvertOldVarCharFile(Field_Imp& field, VarCharStorage& storage);

}  // namespace kor
