#pragma once

#include "kor/database.h"

namespace kor {

// The steps of a copy with records, between the tables and the links, each over every table
// pair of the two databases (the target's tables bear the source's names, in its order).

// The target's table or field that bears the name of a source's; `xInternalError` when the
// target has none.
smart_ptr<I_TableEx> CopiedTable(const I_DatabaseEx& target, const smart_ptr<I_Table>& table);
smart_ptr<I_FieldEx> CopiedField(const I_DatabaseEx& target, const smart_ptr<I_Field>& field);

// The temporary fields that the source's links need: a temporary key field in both tables of
// a binary link; a temporary pointer field beside each ObjectPtr field, and beside each pointer
// field of a link on values whose key is generated anew (AutoInc), with the key table's
// temporary key field.
void MakeTmpLinkFields(const I_DatabaseEx& source, const I_DatabaseEx& target);

// Every record of every table, in the source's order; the temporary key field takes the
// source RecID.
void CopyRecords(const I_DatabaseEx& source, const I_DatabaseEx& target);

// Each field with a temporary pointer field gets its references rebuilt from it.
void FillObjectPtrFields(const I_DatabaseEx& source, const I_DatabaseEx& target);

// The pairs of each binary link, from the source's RecIDs to the target's; the target link
// is the one of the same name.
void RelinkBinaryLinks(const I_DatabaseEx& source, const I_DatabaseEx& target);

// The temporary fields leave; every partner word is clear again.
void DropTemporaryFields(const I_DatabaseEx& source, const I_DatabaseEx& target);

}  // namespace kor
