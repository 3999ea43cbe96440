#pragma once

#include "fields/field_imp.h"

namespace kor {

// The FixedBinary column: byte strings of at most a fixed maximum length, each record in a
// slot of the data file as wide as the longest value, moved by the storage master:
//
//   slot of record r at (r - 1) × (maximum + 2): [u16 length, low byte first][maximum bytes]
//
// The maximum length comes from the "maxLen" property at creation (40 without it; above
// 65535 is refused with 0x80511) and is kept in the schema as "MaxLength".
class KFixedBinary : public Field_Imp {
public:
    static constexpr u16 kDefaultMaxLength = 40;
    static constexpr i64 kLargestMaxLength = 0xFFFF;

    using Field_Imp::Field_Imp;

    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    // A mirror has its source's length, which a table made from it takes.
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    u32 get_MaxLength() const override { return mMaxLength; }
    // Rewrites every stored value into slots of the new width; longer values are cut.
    bool put_MaxLength(u32 length) override;
    // Beyond the field's own section and its index: the data file holds whole slots, at
    // least one for each record slot, and every live record's stored length fits the slot.
    // Reports what it finds and never throws for it.
    bool Diagnose(I_OStream* stream, u32 verbosity) override;

    // Older databases left two surplus bytes after the last slot; they are cut when the file
    // is exactly that much longer than its slots.
    void ConvertOnOpen();

protected:
    // The schema record keeps the maximum length besides the base's items.
    using Field_Imp::LoadProperties;
    void StoreSchemaRecord() override;
    void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CheckProperties() override;

private:
    // Throws 0x80511 for a maximum length the slot's length word cannot hold.
    void CheckMaxLength(i64 length) const;
    bool DiagnoseDataFile(I_LogicalFile& data, I_Table& table, I_OStream* stream, u32 verbosity);

    u16 mMaxLength = kDefaultMaxLength;
};

}  // namespace kor
