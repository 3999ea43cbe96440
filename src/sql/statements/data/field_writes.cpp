#include "sql/statements/data/field_writes.h"

#include <optional>
#include <string>

#include "expressions/fields/field_node.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/enode.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/value.h"
#include "kshared/values/value_string.h"
#include "sql/core/sql_errors.h"
#include "sql/expressions/bound_parameter.h"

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

// The column that `expression` reads in the record buffer, when it is a plain column leaf of
// one of `kinds`; null otherwise.
template <class Kinds>
smart_ptr<I_Field> ColumnOf(I_ENode& expression, Kinds kinds) {
    const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(smart_ptr<I_ENode>(&expression));
    if (!leaf || leaf->get_TriggerAlias() != kAliasNone) return {};
    smart_ptr<I_Field> field = leaf->get_Field();
    return field && kinds(field->get_Type()) ? field : nullptr;
}

// The data of a BLOB-kind column of the record in the buffer; false for NULL.
bool BlobBytes(I_Field& field, std::vector<u8>& bytes) {
    if (field.get_IsNull()) return false;
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(&field);
    bytes.resize(blob->get_DataSize());
    if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
    return true;
}

std::optional<String> TextResult(I_ENode& expression, RecID recID) {
    return expression.get_String(recID, kNoLengthLimit);
}

// The bytes a BLOB-kind or binary column takes from `expression`: those of a binary result,
// else the text, as UTF-16LE for a BLOB; a binary column reads the text as hexadecimal digits,
// the form in which binary values are shown and compared, so that a binary column's own text
// (`SET vb = vb`) gives back its bytes. False for NULL.
bool BytesOf(I_ENode& expression, bool utf16, std::vector<u8>& bytes, RecID recID = 0) {
    bytes.clear();
    if (const smart_ptr<I_Value> binary = BinaryResult(expression)) {
        if (binary->get_IsNull()) return false;
        const smart_ptr<I_ValueBinary> data = query_interface<I_ValueBinary>(binary.get());
        bytes.assign(data->get_Data(), data->get_Data() + data->get_DataLength());
        return true;
    }
    // A BLOB-kind column's text is no form of its data: its bytes are taken as they are.
    if (const smart_ptr<I_Field> blob = ColumnOf(expression, IsBlobKind)) return BlobBytes(*blob, bytes);
    const std::optional<String> text = TextResult(expression, recID);
    if (!text) return false;
    // A binary column's text is its bytes in hexadecimal, whichever column takes them.
    if (!utf16 || ColumnOf(expression, IsBinaryKind)) {
        DataFromHexString(std::u16string_view(text->begin(), size_t(text->length())), bytes);
        return true;
    }
    // The text whole, in little-endian order, without its terminator.
    const u32 units = text->length();
    bytes.resize(size_t(units) * 2);
    for (u32 i = 0; i < units; ++i) {
        const UChar unit = (*text)[i];
        bytes[size_t(i) * 2] = u8(unit & 0xFF);
        bytes[size_t(i) * 2 + 1] = u8(unit >> 8);
    }
    return true;
}

// A calculated field computes its own value: a write may give it only NULL, which leaves it to
// the computation. An AUTOINCREMENT field numbers its records, and says how to leave it be.
void RefuseValueForCalculated(const I_Field& field, bool isNull) {
    if (isNull) return;
    if (field.get_AutoInc()) throw xFieldError(kor::err::kIdentityFieldNotWritable, field.get_Name());
    throw xFieldError(kor::err::kMethodFieldNotWritable, field.get_Name());
}

}  // namespace

bool HasBlobFields(const I_Table& table) {
    for (u16 i = 1; i <= table.get_FieldCount(); ++i)
        if (IsBlobKind(table.get_Field(i)->get_Type())) return true;
    return false;
}

void EvaluateIntoValue(const smart_ptr<I_Value>& value, I_ENode& expression, RecID recID) {
    if (value->get_Category() != kCategoryBinary) {
        WriteResultInRange(*value, expression, recID);
        return;
    }
    std::vector<u8> bytes;
    if (!BytesOf(expression, false, bytes, recID)) {
        value->put_IsNull(true);
        return;
    }
    query_interface<I_ValueBinary>(value.get())->put_Data(bytes.data(), u32(bytes.size()));
}

void WriteExpressionToField(I_Field& field, I_ENode& expression, EChangeKind kind) {
    ExpressionWriter writer{smart_ptr<I_Field>(&field)};
    writer.Take(expression);
    writer.Put(kind);
}

ExpressionWriter::ExpressionWriter(smart_ptr<I_Field> target)
    : mTarget(std::move(target)),
      mKind(IsBlobKind(mTarget->get_Type())     ? Kind::kBlob
            : IsBinaryKind(mTarget->get_Type()) ? Kind::kBinary
                                                : Kind::kValue) {
    if (mKind != Kind::kValue) return;
    mCalculated = mTarget->get_IsMethod();
    mValue = mTarget->get_Value()->Clone(false);
    mValueType = mValue->get_Type();
    // Signed and real numbers, and unsigned ones narrower than 64 bits, come back exactly from
    // the reads that evaluating a value of their type into them makes.
    const VALUE_CATEGORY category = mValue->get_Category();
    mTakesBound = category == kCategorySigned || category == kCategoryReal ||
                  (category == kCategoryUnsigned && mValue->get_ByteLength() < 8);
    // So does a text of UTF-16 units that fits the room of a value of UTF-16 units.
    if (const auto* text = dynamic_cast<const Value_string*>(mValue.get()); text && !text->get_IsSingleByte()) {
        mTakesBound = true;
        mTakesBoundText = true;
    }
}

void ExpressionWriter::Take(I_ENode& expression) {
    // A marker is never DEFAULT: the marker taken last is not asked again.
    mDefault = (mBound == nullptr || &expression != mSeen.get()) && expression.get_SpecialTag() == kTagDefault;
    if (mDefault) return;
    if (mKind != Kind::kValue) {
        mNull = !BytesOf(expression, mKind == Kind::kBlob, mBytes);
        return;
    }
    mTaken = nullptr;
    if (mTakesBound) {
        if (&expression != mSeen.get()) {
            mSeen = smart_ptr<I_ENode>(&expression);
            mBound = dynamic_cast<ENode_Const_Bind*>(&expression);
        }
        if (mBound != nullptr) {
            I_Value& bound = mBound->get_BoundValue();
            if (mTakesBoundText ? TakesText(bound) : bound.get_Type() == mValueType && !bound.get_IsNull()) {
                mTaken = &bound;
                return;
            }
        }
    }
    WriteResultInRange(*mValue, expression, 0);
}

bool ExpressionWriter::TakesText(I_Value& bound) {
    if (&bound != mSeenText.get()) {
        mSeenText = smart_ptr<I_Value>(&bound);
        const auto* text = AsValueString(bound);
        mSeenTextUTF16 = text != nullptr && !text->get_IsSingleByte();
    }
    return mSeenTextUTF16 && !bound.get_IsNull() && bound.get_StringLength() <= mValue->get_MaxChars();
}

void ExpressionWriter::Put(EChangeKind kind) {
    if (mDefault) {
        WriteDefaultToField(*mTarget, kind);
        return;
    }
    switch (mKind) {
        case Kind::kValue: {
            const I_Value& value = mTaken != nullptr ? *mTaken : *mValue;
            if (mCalculated) RefuseValueForCalculated(*mTarget, value.get_IsNull());
            mTarget->get_ValueForChange(kind)->Assign(value);
            return;
        }
        case Kind::kBlob: {
            const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(mTarget.get());
            if (mNull)
                blob->ClearData();
            else
                blob->WriteData(mBytes.data(), u32(mBytes.size()));
            return;
        }
        case Kind::kBinary: {
            const smart_ptr<I_Value> target = mTarget->get_ValueForChange(kind);
            if (mNull) {
                target->put_IsNull(true);
                return;
            }
            query_interface<I_ValueBinary>(target.get())->put_Data(mBytes.data(), u32(mBytes.size()));
            target->put_IsNull(false);
            return;
        }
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
    if (mTarget->get_IsMethod()) RefuseValueForCalculated(*mTarget, mValue->get_IsNull());
    AssignToColumn(*mTarget->get_ValueForChange(kind), *mValue);
}

}  // namespace kor::ksql
