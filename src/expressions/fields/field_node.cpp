#include "expressions/fields/field_node.h"

#include <algorithm>
#include <limits>

#include "expressions/fields/held_trigger_rows.h"
#include "fields/value_writes.h"
#include "kor/table.h"
#include "text/values/string_to_value.h"

namespace kor {

namespace {

ENodeDataType DataKindOfField(VALUE_TYPE type) noexcept {
    switch (type) {
        case kTypeFloat:
        case kTypeDouble:
            return kDataDouble;
        case kTypeDate:
            return kDataDate;
        case kTypeTime:
            return kDataTime;
        case kTypeDateTime:
            return kDataDateTime;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            return kDataString;
        case kTypeRecID:
        case kTypeOID:
        case kTypeObjectPtr:
            return kDataInteger;
        default:
            // Code 1 and the Boolean and integer types, 2 to 11.
            return type >= 1 && type <= kTypeULLong ? kDataInteger : kDataUnknown;
    }
}

}  // namespace

ENode_Field::ENode_Field(const smart_ptr<I_Field>& field, ETriggerAlias alias)
    : ENode(field && alias != kAliasNone ? kNodeFunction : kNodeField), mField(field.get()), mTriggerAlias(alias) {
    mLengthState = kLengthFixed;
    if (mField == nullptr) return;
    mFieldEx = static_cast<I_FieldEx*>(mField->QueryInterface(I_FieldEx::kIID));
    const smart_ptr<I_Value> current = mField->get_Value();
    if (current) {
        mMaxLength = current->get_MaxChars();
        mValue = current->Clone(false);
    }
    mDataType = DataKindOfField(mField->get_Type());
    const VALUE_TYPE type = mField->get_Type();
    if (type == kTypeBLOB || type == kTypePicture) mLengthState = kLengthUnbounded;
}

u32 ENode_Field::ComputeMaxLength(RecID recID) {
    if (mLengthState != kLengthUnbounded) return mMaxLength;
    GoToRecord(recID);
    return mIsNull ? 0 : mValue->get_StringLength();
}

ENode_Field::ENode_Field(const smart_ptr<I_Field>& field, const String& qualifier, ETriggerAlias alias)
    : ENode_Field(field, alias) {
    mQualifier = qualifier;
}

smart_ptr<I_Table> ENode_Field::get_Table() { return mField != nullptr ? mField->get_Table() : nullptr; }

void ENode_Field::GoToRecord(RecID recID) {
    // NEW and OLD read the triggering record, whatever record a statement of the trigger's
    // body is at.
    if (mTriggerAlias != kAliasNone) recID = 0;
    mCurrentRecID = recID;
    if (!mValue) {
        mIsNull = true;
        return;
    }
    // NEW and OLD stand for the one record that fired the trigger, also where a statement of
    // its body walks the records of a table: the RecID given then is one of that walk.
    if (mTriggerAlias != kAliasNone && mField != nullptr && !HeldTriggerRows::IsEmpty()) {
        const smart_ptr<I_Table> table = mField->get_Table();
        if (const I_Value* held = HeldTriggerRows::Find(mField, table.get(), mTriggerAlias == kAliasOld)) {
            mValue->Assign(*held);
            mIsNull = mValue->get_IsNull();
            return;
        }
    }
    if (mTriggerAlias == kAliasNew) {
        mValue->Assign(*mField->get_Value());
    } else if (mValuesPresent || mTriggerAlias == kAliasOld) {
        if (mFieldEx != nullptr) {
            const smart_ptr<I_Value> before = mFieldEx->get_OldValueFor(mTriggerAlias == kAliasOld ? 0 : recID);
            if (before) mValue->Assign(*before);
        }
    } else if (recID == 0 && mOnRow) {
        if (mRowRecID == 0 || mFieldEx == nullptr)
            mValue->put_IsNull(true);
        else
            mFieldEx->ReadRecValue(mRowRecID, mValue);
    } else if (recID == 0 || mTriggerAlias == kAliasNew) {
        mValue->Assign(*mField->get_Value());
    } else if (mFieldEx != nullptr) {
        mFieldEx->ReadRecValue(recID, mValue);
    }
    mIsNull = mValue->get_IsNull();
}

void ENode_Field::PositionOnRow(std::span<const RecID> rows) {
    if (mTriggerAlias != kAliasNone) return;
    mOnRow = true;
    mRowRecID = mJoinIndex >= 1 && mJoinIndex <= rows.size() ? rows[mJoinIndex - 1] : 0;
    mCurrentRecID = mRowRecID;
}

i32 ENode_Field::get_Long(RecID recID) {
    GoToRecord(recID);
    return 0;
}

i64 ENode_Field::get_LLong(RecID recID) {
    GoToRecord(recID);
    return 0;
}

double ENode_Field::get_Double(RecID recID) {
    GoToRecord(recID);
    return 0.0;
}

std::optional<String> ENode_Field::get_String(RecID recID, i32 limit) {
    GoToRecord(recID);
    if (mIsNull) return std::nullopt;
    return mValue->get_String(limit);
}

UChar* ENode_Field::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    GoToRecord(recID);
    if (capacity == 0) return buffer;
    if (mIsNull) {
        buffer[0] = 0;
        return buffer;
    }
    const u32 room = std::min<u32>(capacity, std::numeric_limits<i32>::max());
    return mValue->get_String(buffer, static_cast<i32>(room));
}

void ENode_Field::AssignValue(smart_ptr<I_ENode> source) {
    if (mField == nullptr) return;
    const smart_ptr<I_Value> target = mField->get_ValueForChange(kKeepOldValue);
    // The source is evaluated into a copy first: it may read this very field.
    const smart_ptr<I_Value> result = target->Clone(false);
    if (source && result->get_Category() == kCategoryBinary) {
        // A binary column reads a text as its hexadecimal digits, the form binary values show.
        const std::optional<String> text = source->get_String(0, kNoLengthLimit);
        if (text)
            result->put_String(text->begin(), text->begin() + text->length());
        else
            result->put_IsNull(true);
    } else if (source) {
        WriteResultInRange(*result, *source, 0);
    } else {
        result->put_IsNull(true);
    }
    target->Assign(*result);
}

bool ENode_Field::IsModified() { return mField != nullptr && mField->get_IsChanged(); }

bool ENode_Field::RefersToField(smart_ptr<I_Field> field) { return mField != nullptr && field.get() == mField; }

bool ENode_Field::UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    return mField != nullptr && fields && fields->FindIndex(mField) != 0;
}

void ENode_Field::CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    if (mField == nullptr || !fields || fields->FindIndex(mField) != 0) return;
    fields->AddItem(smart_ptr<I_Field>(mField));
}

void ENode_Field::Dump(I_OStream& stream) {
    String line("ENode_Field( ");
    line += get_FieldName();
    line += " )";
    DumpTextLine(stream, line.c_str());
}

smart_ptr<ENode_Field> ENode_Field::BindToTable(smart_ptr<I_Table>) { return nullptr; }

String ENode_Field::get_FieldName() const { return mField != nullptr ? mField->get_Name() : String(); }

smart_ptr<ENode_Field> ENode_Field::CastFrom(const smart_ptr<I_ENode>& node) {
    return smart_ptr<ENode_Field>(dynamic_cast<ENode_Field*>(node.get()));
}

}  // namespace kor
