#pragma once

#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// Temporary fields that carry record references while whole tables are written afresh: a
// loaded dump, a copied database, a converted one. A record's RecID is not kept by such a
// write, so ObjectPtr values and binary-link pairs would point at the wrong records.
//
//   temporary key field      "_TMP_KEY_FIELD_KESTROLAN2", ULong, at most one per table; each
//                            record gets the RecID it had in the source; partner word: a
//                            temporary key field
//   temporary pointer field  "_TMP_PTR_FIELD_KESTROLAN2_<table ID>_<field ID>" beside an
//                            ObjectPtr field (or the pointer field of a link on values); each
//                            record gets the source RecID the pointer held, NULL for none;
//                            partner word: the target table's temporary key field
//
// Both are made with kFieldTempVolume, so the schema never lists them. Once every record is
// in, each pointer is rebuilt by matching its temporary pointer value against the temporary
// key values of the target table, and each binary-link pair is translated through the
// temporary key fields of its two tables; then the temporary fields are dropped.

// "_TMP_PTR_FIELD_KESTROLAN2_" and the IDs of the field's table (signed) and of the field.
String MakeTmpPtrFieldName(const smart_ptr<I_Field>& pointer);

// The table's temporary key field, or null.
smart_ptr<I_FieldEx> FindTmpKeyField(const smart_ptr<I_Table>& table);

// The table's temporary key field, made when missing; null for a null table. A field that
// exists already is answered as it is.
smart_ptr<I_FieldEx> GetOrCreateTmpKeyField(const smart_ptr<I_Table>& table);

// A temporary pointer field beside `pointer`, whose partner is `tmpKey`; null when either is
// null. It takes NULL, so that a NULL pointer stays NULL and matches no key. When `pointer` is
// unique, the new field is unique instead, until `FillObjectPtrField` gives the flag back:
// during the write every pointer is still empty.
smart_ptr<I_FieldEx> CreateTmpPtrField(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& tmpKey);

// The temporary key field of the ObjectPtr field's target table (made when missing) and the
// field's temporary pointer field, which is answered. The caller makes it the field's partner.
// `xMethodError` 0x9050B for a field that is no ObjectPtr field.
smart_ptr<I_FieldEx> MakeTmpFieldsForObjectPtr(const smart_ptr<I_FieldEx>& pointer);

// Rebuilds the values of `pointer` from its temporary pointer field `tmpPtr`: each record gets
// the RecID of the target record whose temporary key equals its temporary pointer value.
// Nothing happens when `tmpPtr` names no partner field (it is then a temporary key field, or
// an ordinary one).
void FillObjectPtrField(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& tmpPtr);

// Replaces two source RecIDs by the RecIDs of the records whose temporary keys hold them; a
// side whose RecID no record carries, or whose table has no temporary key field, becomes 0.
void ProcessLinkTmpFields(const smart_ptr<I_Field>& leftKey, const smart_ptr<I_Field>& rightKey, RecID& left,
                          RecID& right);

}  // namespace kor
