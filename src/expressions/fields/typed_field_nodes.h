#pragma once

#include "expressions/fields/field_node.h"

namespace kor {

class I_ValueBinary;

// A field leaf that answers numbers from a value stored as C type `T`: the first bytes of the
// value holder read as a `T`, then widened or cut to the getter's width (integers wrap to the
// low bits; floats go toward zero, saturating at the width's bounds). A NULL value answers 0.
//
// The ten instances serve Boolean, the integer types, Float and Double, Date (`i32`), Time
// (`u32`), DateTime (`i64`), RecID and ObjectPtr (`u32`) and OID (`u64`).
template <class T>
class ENode_TypeField final : public ENode_Field {
public:
    using ENode_Field::ENode_Field;

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;

private:
    ~ENode_TypeField() override = default;
    T Read(RecID recID);
};

// A field leaf over the characters of a String, VarChar or binary value (each byte one
// character), whose numbers are read from the leading characters of the text:
//
//   get_Long    blanks, a sign and decimal digits
//   get_LLong   the same, or "0x" and hexadecimal digits; leading zeros stay decimal
//   get_Double  a decimal floating-point number
//
// and 0 when the text starts with none of them.
class ENode_StringField : public ENode_Field {
public:
    ENode_StringField(const smart_ptr<I_Field>& field, ETriggerAlias alias);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    // The collation of the field's texts; none for a binary field.
    I_Collator* get_Collator() override;

protected:
    ~ENode_StringField() override = default;

private:
    enum class ENumberForm { kLong, kLLong, kDouble };
    // The number of the record's text, as `form` reads it, or NULL.
    double ParseAsDouble(RecID recID);
    i64 ParseAsInteger(RecID recID, ENumberForm form);

    I_ValueBinary* mBinary = nullptr;  // the value holder's binary face, if it has one
};

// A leaf over a Text field: as a string leaf, with a length known only for each record.
class ENode_TextField final : public ENode_StringField {
public:
    ENode_TextField(const smart_ptr<I_Field>& field, ETriggerAlias alias);

    // The length of the text that the getters read for `recID`.
    u32 ComputeMaxLength(RecID recID) override;

private:
    ~ENode_TextField() override = default;
};

// The leaf that suits the field's type; null for no field. A field of a type without numbers
// (BLOB, Picture) gets a plain `ENode_Field`, and refuses the OLD alias with `xFeatureError`
// 0x0A000 "Using OLD alias against BLOB field".
smart_ptr<ENode_Field> MakeTypedFieldNode(const smart_ptr<I_Field>& field, ETriggerAlias alias);

}  // namespace kor
