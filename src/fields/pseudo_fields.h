#pragma once

#include "fields/field_imp.h"

namespace kor {

// The two columns every table has ahead of its own: the record's RecID, and its object id
// (OID), the table's ID over the RecID. Both are computed on each read and store nothing;
// they are never nullable, indexed or identity fields, and a request for an index is ignored.
//
// The fields answer the types RecID and OID, while their values are a ULong and an LLong.
class PseudoField_Imp : public Field_Imp {
public:
    using Field_Imp::Field_Imp;

    u16 get_FixedOnFlags() const override { return kFieldMethod; }
    u16 get_FixedOffFlags() const override { return kFieldNullable | kFieldIndexed | kFieldAutoInc | kFieldTempVolume; }
    void put_IndexedFlag(bool) override {}

    // The computed number into the field's value, which is then never NULL; the change state
    // stays as it was.
    void ReadRecord(RecID rec) override { ReadRecValue(rec, mValue); }

protected:
    ~PseudoField_Imp() override = default;
};

class KRecID : public PseudoField_Imp {
public:
    using PseudoField_Imp::PseudoField_Imp;

    VALUE_TYPE get_Type() const override { return kTypeRecID; }
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    // The RecID, as an unsigned 32-bit number; answers 4.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
};

//   OID = table ID × 2^32 + RecID, as a signed 64-bit number
//
// so a temporary table, whose ID is negative, has negative object ids.
class KOID : public PseudoField_Imp {
public:
    using PseudoField_Imp::PseudoField_Imp;

    VALUE_TYPE get_Type() const override { return kTypeOID; }
    // Both take the table's ID: its own table's, or that of the OID field it mirrors.
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    // Answers 8.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;

    i32 get_TableID() const { return mTableID; }

private:
    i32 mTableID = 0;
};

}  // namespace kor
