/*
 * Chooses the index kind of a KByte field, where uniqueness outranks the byte index.
 */
#include "fields/numeric_fields.h"

namespace kor {

EIndexKind KByte::get_IndexKind() const { return get_Unique() ? EIndexKind::kUnique : EIndexKind::kByte; }

}  // namespace kor
