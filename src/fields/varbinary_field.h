#pragma once

#include "fields/field_imp.h"
#include "fields/fld_storage_varchar.h"

namespace kor {

// A column of byte strings of at most a fixed length (default 40, at most 2044), each
// record's bytes one record of a VarChar page file. A creation "maxLen" above 2044 is cut to
// 2044; `put_MaxLength` refuses one (0x80511).
class KVarBinary : public Field_Imp {
public:
    static constexpr u32 kDefaultLength = 40;
    static constexpr u32 kMaxLength = 2044;

    using Field_Imp::Field_Imp;

    u32 get_MaxLength() const override { return mMaxLength; }
    bool put_MaxLength(u32 length) override;
    // A mirror has its source's length, which cuts what it writes and which a table made from
    // it takes.
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    bool Diagnose(I_OStream* stream, u32 verbosity) override;

    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;
    void DeleteRecordValue(RecID rec) override;
    void AddRecordSpace(RecID rec) override;

    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CreateStorage(u16 flags) override;

    // Moves the values of a data file of fixed slots, as older databases kept them, into a
    // new VarChar file, which replaces the column's files; run once while such a database is
    // upgraded.
    void ConvertOnOpen();

protected:
    ~KVarBinary() override = default;

    // The schema record keeps the maximum length besides the base's items.
    using Field_Imp::LoadProperties;
    void StoreSchemaRecord() override;
    void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CheckProperties() override;

private:
    VarCharStorage& Storage();
    void MakeValues(u16 flags);

    u32 mMaxLength = kMaxLength;
    VarCharStorageRef mVarStorage;
};

}  // namespace kor
