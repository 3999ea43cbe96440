#pragma once

#include "fields/numeric_fields.h"
#include "kor/fld_approximate.h"
#include "kshared/values/value_numeric.h"

namespace kor {

namespace field_property {
inline constexpr SchemaKind kPrecision = 83;
inline constexpr SchemaKind kScale = 84;
}  // namespace field_property

// The Float and Double columns: numeric fields whose value also carries a precision and a
// scale. Both come from the properties "Precision" and "Scale" at creation and live in the
// value object; the field keeps a view of that object as `I_ValueApproximate`, taken again
// whenever the value is replaced.
//
// The schema record holds a precision or scale once it has been set or differs from the
// class default; an absent entry means the default. Every replacement of the value object
// (a change of Nullable, of the maximum length) goes through `get_Properties`, which carries
// both, so neither falls back to the default on the way.
class FldApproximate_Imp : public KField_Numeric_imp, public I_FldApproximate {
public:
    using KField_Numeric_imp::KField_Numeric_imp;
    using KField_Numeric_imp::LoadProperties;

    // I_FldApproximate
    u16 get_Precision() const override;
    void put_Precision(u16 precision) override;
    u16 get_Scale() const override;
    void put_Scale(u16 scale) override;

    virtual u16 get_DefaultPrecision() const = 0;
    virtual u16 get_DefaultScale() const = 0;

    // The code of the class's values; the code given to the set-up is not used.
    virtual VALUE_TYPE get_ClassType() const = 0;

    // The base's properties and the present precision and scale.
    smart_ptr<I_PropertyContainer> get_Properties() const override;

    // The steps of the schema record, each after the base's. `StoreFlags` writes the precision
    // and scale that differ from the defaults or are stored already; `LoadProperties` adds the
    // stored ones to the properties a reopened field is made from; `CheckProperties` throws
    // 0x8050F with the field name and "Precision" or "Scale" when the value's differs from the
    // stored one.
    void StoreFlags() override;
    void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CheckProperties() override;

    // The class defaults, overridden by "Precision" and "Scale" when the properties hold them
    // (each cut to its low 16 bits).
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CreateValueLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;

protected:
    ~FldApproximate_Imp() override = default;

private:
    // Writes one setting when it is not the default or the schema holds it already.
    void StoreSetting(SchemaKind kind, u16 value, u16 byDefault);
    void CheckSetting(SchemaKind kind, u16 value, u16 byDefault, const char* word);
    // The stored setting, or `byDefault` when none is stored.
    u16 StoredSetting(SchemaKind kind, u16 byDefault, bool* found) const;

    I_ValueApproximate* mApproximate = nullptr;  // a view of `mValue`
};

class KFloat : public FldApproximate_Imp {
public:
    using FldApproximate_Imp::FldApproximate_Imp;
    u16 get_DefaultPrecision() const override { return gFloatDefaultPrecision; }
    u16 get_DefaultScale() const override { return gFloatDefaultScale; }
    VALUE_TYPE get_ClassType() const override { return kTypeFloat; }
};

class KDouble : public FldApproximate_Imp {
public:
    using FldApproximate_Imp::FldApproximate_Imp;
    u16 get_DefaultPrecision() const override { return gDoubleDefaultPrecision; }
    u16 get_DefaultScale() const override { return gDoubleDefaultScale; }
    VALUE_TYPE get_ClassType() const override { return kTypeDouble; }
};

}  // namespace kor
