#pragma once

#include <optional>
#include <type_traits>

#include "expressions/fields/field_node.h"
#include "fields/number_column.h"

namespace kor {

class Field_Imp;
class FldStorage;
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
    // The values of a run of consecutive records of a plain number column, read at once for a
    // walk that goes forward through the records, as a search over a calculated field does.
    // The run holds while the field keeps its storage and the storage has written nothing and
    // kept its files (`FldStorage::get_ChangeCount`). It lives in the leaf, so that reading
    // allocates nothing.
    static constexpr u32 kRunRecords = 64;
    struct Run {
        using Wide =
            std::conditional_t<std::is_floating_point_v<T>, double, std::conditional_t<std::is_signed_v<T>, i64, u64>>;
        std::optional<NumberColumn> column;
        const Field_Imp* field = nullptr;
        smart_ptr<I_FldStorage> storageRef;  // held, so that it is never another one at its address
        FldStorage* storage = nullptr;
        u64 changes = 0;
        I_LogicalFile* dataFile = nullptr;
        FileOfBits* nullFile = nullptr;
        RecID first = 0;  // 0 while the run holds nothing
        u32 size = 0;
        RecID last = 0;        // the record read before
        bool written = false;  // the storage wrote while the run was held
        Wide values[kRunRecords];
        u8 isNull[kRunRecords];
    };
    enum class ERun : u8 { kUntried, kReady, kRefused };

    ~ENode_TypeField() override = default;
    T Read(RecID recID);
    // The record's number from a run, read anew when needed; false when the record is to be
    // read the ordinary way.
    bool ReadFromRun(RecID recID, T& number);
    bool MakeRun();
    bool FillRun(RecID first);

    Run mRun;
    ERun mRunState = ERun::kUntried;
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
