#pragma once

#include "kor/field.h"

namespace kor {

// A new field of the class of `type`, not yet set up (count 0). An invalid name throws
// 0x80502; a type without a field class 0x8050A, naming the type.
smart_ptr<I_FieldEx> CreateField(String name, VALUE_TYPE type);

// A new column of `table`, set up. The name must be free in the table. An identity field
// (kFieldAutoInc) must be a ULong (else 0x8050A) without other properties; it becomes a calculated field
// whose formula is the record's RecID. A set-up that fails leaves the table as it was.
smart_ptr<I_FieldEx> CreateTableField(const smart_ptr<I_Table>& table, const String& name, VALUE_TYPE type, u16 flags,
                                      const smart_ptr<I_PropertyContainer>& properties);

// A column of `table` that mirrors `source`, under its name, RecID and ObjectPtr widened to
// ULong and OID to LLong: it shares the source's storage, flags and formula, and a mirror of a
// RecID or OID field computes the source table's number. It joins `table`'s record buffer but
// not its schema.
smart_ptr<I_FieldEx> CreateFieldLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table);

}  // namespace kor
