#pragma once

#include "fields/field_imp.h"

namespace kor {

// The integer columns. The value object, made from the type code at set-up, fixes width,
// signedness, text, order and byte swapping; the storage master moves its bytes. So one class
// serves Short, UShort, Medium, UMedium, Long, LLong and ULLong, and the type reaches it only
// with `InitNew`.
class KField_Numeric_imp : public Field_Imp {
public:
    using Field_Imp::Field_Imp;
};

// A plain index over one-byte values is a byte index.
class KByte : public KField_Numeric_imp {
public:
    using KField_Numeric_imp::KField_Numeric_imp;
    EIndexKind get_IndexKind() const override;
};

// The one class that may be an identity field (AutoInc): no flag is fixed off.
class KULong : public KField_Numeric_imp {
public:
    using KField_Numeric_imp::KField_Numeric_imp;
    u16 get_FixedOffFlags() const override { return 0; }
};

}  // namespace kor
