/*
 * Carries the precision and scale of a real-valued field between its current value, its old value
 * and the schema. CreateValue takes them from properties or defaults, the setters change values
 * and schema together, StoreFlags writes them out, and LoadProperties and CheckProperties read
 * them back. mApproximate is a second view of the object in mValue, so code that replaces mValue
 * must set it again. An absent schema entry stands for the default.
 */
#include "fields/approximate_fields.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

u16 SettingOf(const smart_ptr<I_PropertyContainer>& properties, const char* name, u16 byDefault) {
    // A null or empty container and a missing property all mean the default.
    if (!properties || properties->get_IsEmpty()) return byDefault;
    smart_ptr<I_Property> property = properties->get_Property(String(name));
    return property ? u16(property->get_Long()) : byDefault;
}

}  // namespace

void FldApproximate_Imp::CreateValue(VALUE_TYPE, u16 flags, const smart_ptr<I_PropertyContainer>& properties) {
    const u16 precision = SettingOf(properties, Prop_Precision::kPropertyName, get_DefaultPrecision());
    const u16 scale = SettingOf(properties, Prop_Scale::kPropertyName, get_DefaultScale());
    smart_ptr<I_Value> value = internal::CreateValue(
        get_ClassType(), (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, precision, scale);
    auto* approximate = static_cast<I_ValueApproximate*>(value->QueryInterface(I_ValueApproximate::kIID));
    // Checked before any member is assigned, so a throw leaves the field's earlier values in
    // place.
    if (approximate == nullptr)
        throw xInternalError(err::kInvalidParameter, "A real value without precision in FldApproximate_Imp", mName);
    mValue = value;
    mOldValue = mValue->Clone(false);
    mApproximate = approximate;
}

void FldApproximate_Imp::CreateValueLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    KField_Numeric_imp::CreateValueLike(source, table);
    // The base call works on mValue, so the view is taken again from it. It is null when that
    // value lacks the interface, and the getters then answer 0.
    mApproximate = dynamic_cast<I_ValueApproximate*>(mValue.get());
}

u16 FldApproximate_Imp::get_Precision() const { return mApproximate ? mApproximate->get_Precision() : 0; }

u16 FldApproximate_Imp::get_Scale() const { return mApproximate ? mApproximate->get_Scale() : 0; }

// A setting back at the default is written as well: the stored entry would otherwise keep the
// earlier one.
void FldApproximate_Imp::put_Precision(u16 precision) {
    // Without a value, or with an unchanged setting, nothing is written.
    if (!mApproximate || mApproximate->get_Precision() == precision) return;
    mApproximate->put_Precision(precision);
    // The old value follows, so that both values have the same precision.
    if (auto* old = dynamic_cast<I_ValueApproximate*>(mOldValue.get())) old->put_Precision(precision);
    WriteSchemaLong(field_property::kPrecision, precision);
}

void FldApproximate_Imp::put_Scale(u16 scale) {
    if (!mApproximate || mApproximate->get_Scale() == scale) return;
    mApproximate->put_Scale(scale);
    if (auto* old = dynamic_cast<I_ValueApproximate*>(mOldValue.get())) old->put_Scale(scale);
    WriteSchemaLong(field_property::kScale, scale);
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = KField_Numeric_imp::get_Properties();
    if (mApproximate) {
        // These are the settings in force, defaults included, whereas LoadProperties adds only
        // what the schema holds.
        properties->Add(new Prop_Precision(mApproximate->get_Precision()));
        properties->Add(new Prop_Scale(mApproximate->get_Scale()));
    }
    return properties;
}

u16 FldApproximate_Imp::StoredSetting(SchemaKind kind, u16 byDefault, bool* found) const {
    bool stored = false;
    const i32 value = get_Schema()->get_LongProperty(const_cast<FldApproximate_Imp*>(this), kind, &stored);
    if (found != nullptr) *found = stored;
    return stored ? u16(value) : byDefault;
}

void FldApproximate_Imp::StoreSetting(SchemaKind kind, u16 value, u16 byDefault) {
    bool stored = false;
    // The schema is asked only when the value is the default. With a default of 0, a 0 is written
    // over a stored 5 but not where there is no entry, while a 4 is written in either case.
    if (value == byDefault) StoredSetting(kind, byDefault, &stored);
    if (value != byDefault || stored) get_Schema()->put_LongProperty(this, kind, value);
}

void FldApproximate_Imp::StoreFlags() {
    KField_Numeric_imp::StoreFlags();
    if (!get_CanWriteSchema() || !mApproximate) return;
    StoreSetting(field_property::kPrecision, mApproximate->get_Precision(), get_DefaultPrecision());
    StoreSetting(field_property::kScale, mApproximate->get_Scale(), get_DefaultScale());
}

void FldApproximate_Imp::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    KField_Numeric_imp::LoadProperties(flags, properties);
    if (!get_Schema() || !properties) return;
    bool found = false;
    const u16 precision = StoredSetting(field_property::kPrecision, get_DefaultPrecision(), &found);
    // A setting that is not stored is left out, so a CreateValue given these properties falls back
    // to the default.
    if (found) properties->Add(new Prop_Precision(precision));
    const u16 scale = StoredSetting(field_property::kScale, get_DefaultScale(), &found);
    if (found) properties->Add(new Prop_Scale(scale));
}

void FldApproximate_Imp::CheckSetting(SchemaKind kind, u16 value, u16 byDefault, const char* word) {
    // A missing entry compares as the default, which matches StoreSetting writing none for it: a
    // field at its default passes.
    if (StoredSetting(kind, byDefault, nullptr) != value)
        throw xFieldError(err::kFieldPropertyMismatch, mName, String(word));
}

void FldApproximate_Imp::CheckProperties() {
    KField_Numeric_imp::CheckProperties();
    if (!get_Schema()) return;
    CheckSetting(field_property::kPrecision, get_Precision(), get_DefaultPrecision(), "Precision");
    CheckSetting(field_property::kScale, get_Scale(), get_DefaultScale(), "Scale");
}

}  // namespace kor
