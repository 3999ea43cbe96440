#include "sql/statements/data/field_writes.h"

#include <optional>
#include <string>

#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/enode.h"
#include "kor/table.h"
#include "kshared/values/value.h"
#include "sql/core/sql_errors.h"
#include "text/values/string_to_value.h"

namespace kor::ksql {
namespace {

// The bytes of a binary result of `expression`, when it gives one: a bound binary value or a
// binary column; null for any other result.
smart_ptr<I_Value> BinaryResult(I_ENode& expression) {
    // A function computes a number, a text or a date, never bytes.
    if (expression.get_NodeKind() == kNodeFunction) return {};
    smart_ptr<I_Value> value = expression.MakeValue();
    if (!value || value->get_Category() != kCategoryBinary) return {};
    return value;
}

std::optional<String> TextResult(I_ENode& expression) { return expression.get_String(0, kNoLengthLimit); }

void WriteBlob(I_Field& field, I_ENode& expression) {
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(&field);
    if (const smart_ptr<I_Value> binary = BinaryResult(expression)) {
        if (binary->get_IsNull()) {
            blob->ClearData();
            return;
        }
        const smart_ptr<I_ValueBinary> bytes = query_interface<I_ValueBinary>(binary.get());
        blob->WriteData(bytes->get_Data(), bytes->get_DataLength());
        return;
    }
    const std::optional<String> text = TextResult(expression);
    if (!text) {
        blob->ClearData();
        return;
    }
    // The text whole, as UTF-16 in little-endian order, without its terminator.
    const u32 units = text->length();
    std::vector<u8> bytes(size_t(units) * 2);
    for (u32 i = 0; i < units; ++i) {
        const UChar unit = (*text)[i];
        bytes[size_t(i) * 2] = u8(unit & 0xFF);
        bytes[size_t(i) * 2 + 1] = u8(unit >> 8);
    }
    blob->WriteData(bytes.data(), u32(bytes.size()));
}

void WriteBinary(I_Field& field, I_ENode& expression, EChangeKind kind) {
    const smart_ptr<I_Value> target = field.get_ValueForChange(kind);
    const smart_ptr<I_ValueBinary> targetBytes = query_interface<I_ValueBinary>(target.get());
    if (const smart_ptr<I_Value> binary = BinaryResult(expression)) {
        if (binary->get_IsNull()) {
            target->put_IsNull(true);
            return;
        }
        const smart_ptr<I_ValueBinary> bytes = query_interface<I_ValueBinary>(binary.get());
        targetBytes->put_Data(bytes->get_Data(), bytes->get_DataLength());
        target->put_IsNull(false);
        return;
    }
    const std::optional<String> text = TextResult(expression);
    if (!text) {
        target->put_IsNull(true);
        return;
    }
    const std::string utf8 = text->toUTF8();
    targetBytes->put_Data(reinterpret_cast<const u8*>(utf8.data()), u32(utf8.size()));
    target->put_IsNull(false);
}

}  // namespace

bool HasBlobFields(const I_Table& table) {
    for (u16 i = 1; i <= table.get_FieldCount(); ++i)
        if (IsBlobKind(table.get_Field(i)->get_Type())) return true;
    return false;
}

void WriteExpressionToField(I_Field& field, I_ENode& expression, EChangeKind kind) {
    if (expression.get_SpecialTag() == kTagDefault) {
        WriteDefaultToField(field, kind);
        return;
    }
    const VALUE_TYPE type = field.get_Type();
    if (IsBlobKind(type)) {
        WriteBlob(field, expression);
    } else if (IsBinaryKind(type)) {
        WriteBinary(field, expression, kind);
    } else {
        StringToDateTimeValue(field.get_ValueForChange(kind), smart_ptr<I_ENode>(&expression), 0);
    }
}

void WriteDefaultToField(I_Field& field, EChangeKind kind) {
    const smart_ptr<I_Value> value = field.get_DefaultValue();
    if (!value || value->get_IsNull()) {
        if (IsBlobKind(field.get_Type()))
            query_interface<I_FldBlob>(&field)->ClearData();
        else
            field.put_IsNull(true, kind);
        return;
    }
    field.get_ValueForChange(kind)->Assign(*value);
}

ColumnCopier::ColumnCopier(smart_ptr<I_Field> source, smart_ptr<I_Field> target)
    : mSource(std::move(source)), mTarget(std::move(target)), mBlob(IsBlobKind(mTarget->get_Type())) {
    if (mBlob && !query_interface<I_FldBlob>(mSource.get())) throw xDataSQLError(err::kBlobColumnMismatch);
    if (!mBlob) mValue = mSource->get_Value()->Clone(false);
}

void ColumnCopier::Take() {
    if (mBlob) {
        const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(mSource.get());
        mNull = mSource->get_IsNull();
        mBytes.resize(blob->get_DataSize());
        if (!mBytes.empty()) blob->ReadData(mBytes.data(), u32(mBytes.size()));
        return;
    }
    mValue->Assign(*mSource->get_Value());
}

void ColumnCopier::Put(EChangeKind kind) {
    if (mBlob) {
        const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(mTarget.get());
        if (mNull)
            blob->ClearData();
        else
            blob->WriteData(mBytes.data(), u32(mBytes.size()));
        return;
    }
    mTarget->get_ValueForChange(kind)->Assign(*mValue);
}

}  // namespace kor::ksql
