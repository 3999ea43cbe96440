#pragma once

#include "fields/field_imp.h"

namespace kor {

// The Date, Time and DateTime columns. Their values point to the date and time format of the
// database that owns the table, never a copy of it: a change of the order of day, month and
// year, of a separator or of the century rule shows at once in every text a value writes or
// reads, and the stored numbers stay as they are.
//
//   Date      i32  year × 512 + month × 32 + day
//   Time      u32  hour << 27 | minute << 21 | second << 15 | millisecond
//   DateTime  i64  Date << 32 | Time
//
// The data file keeps these numbers as they are, so their integer order is the order in time.
class FldDateTime_Imp : public Field_Imp {
public:
    using Field_Imp::Field_Imp;

    // A text is read by a fresh value of the field's type, so in the database's format; any
    // other value is assigned to one and converted by the value classes. A value of the
    // field's type is answered itself.
    smart_ptr<I_Value> ConvertValue(const smart_ptr<I_Value>& value) const override;
    // Each present bound as `ConvertValue`; an absent one stays absent.
    smart_ptr<Range> ConvertRange(const smart_ptr<Range>& range) const override;

protected:
    ~FldDateTime_Imp() override = default;

    // The format of the table's database, or null (the default format) for a table that
    // belongs to none.
    const DTFormat* get_DatabaseFormat() const;

private:
    smart_ptr<I_Value> ConvertBound(const smart_ptr<I_Value>& value) const;
};

// One class for each of the three types; the type code given to the set-up is not used.
template <VALUE_TYPE Code>
class DateTimeField : public FldDateTime_Imp {
public:
    using FldDateTime_Imp::FldDateTime_Imp;
    // The field must be in its table already: the value takes the database's format.
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
};

using KDate = DateTimeField<kTypeDate>;
using KTime = DateTimeField<kTypeTime>;
using KDateTime = DateTimeField<kTypeDateTime>;

extern template class DateTimeField<kTypeDate>;
extern template class DateTimeField<kTypeTime>;
extern template class DateTimeField<kTypeDateTime>;

}  // namespace kor
