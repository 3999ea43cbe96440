/*
 * Computes the RecID and OID columns from the record number, and for an OID also from the table ID
 * fixed when the field is initialised. CreateValue picks the value classes itself and ignores the
 * type and flags it is given.
 */
#include "fields/pseudo_fields.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/values/value_factory.h"

namespace kor {

void KRecID::CreateValue(VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) {
    mValue = internal::CreateValue(kTypeULong);
    mOldValue = mValue->Clone(false);
}

u32 KRecID::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    value->put_ULLong(rec);
    return sizeof(u32);
}

void KOID::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                   const smart_ptr<I_PropertyContainer>& properties) {
    PseudoField_Imp::InitNew(table, type, flags, properties);
    // A field without a table gets 0, so its object ids equal the RecIDs.
    mTableID = table ? table->get_ID() : 0;
}

void KOID::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    auto* oid = dynamic_cast<const KOID*>(source.get());
    // The cast also gives null for a null source. Checking before the base class runs leaves this
    // field unchanged on failure.
    if (oid == nullptr) throw xInternalError(err::kInvalidParameter, "KOID::InitFromField() without an OID field");
    PseudoField_Imp::InitFromField(source, table);
    mTableID = oid->get_TableID();
}

void KOID::CreateValue(VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) {
    mValue = internal::CreateValue(kTypeLLong);
    mOldValue = mValue->Clone(false);
}

u32 KOID::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    // Table 3 and RecID 5 give 3 * 2^32 + 5 = 12884901893; table -1 gives -4294967291. Shifting as
    // unsigned keeps the sign bits intact.
    value->put_LLong(i64(u64(u32(mTableID)) << 32 | rec));
    return sizeof(i64);
}

}  // namespace kor
