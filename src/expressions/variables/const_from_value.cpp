/*
 * Turns a typed value, or a declared type alone, into an expression constant: the type code picks
 * the constant class and, for integers, the reader. The helpers tell two kinds of nothing apart: a
 * null pointer gives the kind's empty constant, while a value that is NULL gives that node marked
 * NULL. MakeConstFromValue2 and MakeConstFromValue3 find the type code and pass on to
 * MakeConstFromValue. EvaluateToConstant instead chooses an empty constant by the source's data
 * kind and lets the node's own assignment fill it.
 */
#include "expressions/variables/const_from_value.h"

#include <string>

#include "expressions/constants.h"
#include "expressions/date_constants.h"
#include "expressions/variables/type_def.h"

namespace kor {

namespace {

// `read` is called only for a value that is there and not NULL; otherwise the node starts at 0.
smart_ptr<I_ENode> IntConstant(const I_Value* value, i64 (*read)(const I_Value&)) {
    smart_ptr<ENode_Int> node(new ENode_Int(value != nullptr && !value->get_IsNull() ? read(*value) : 0));
    if (value != nullptr && value->get_IsNull()) node->SetNull();
    return node;
}

template <class T>
i64 ReadSigned(const I_Value& value) {
    // The cast keeps the low bits of T and the widening carries its sign: with i16, 65535 becomes
    // -1.
    return static_cast<T>(value.get_LLong());
}

template <class T>
i64 ReadUnsigned(const I_Value& value) {
    // Going through T clears the upper bits, so with u8 the number 511 becomes 255; with u64 the
    // bits stay, and 18446744073709551615 becomes -1.
    return static_cast<i64>(static_cast<T>(value.get_ULLong()));
}

smart_ptr<I_ENode> DoubleConstant(const I_Value* value, bool single) {
    double number = 0.0;
    if (value != nullptr && !value->get_IsNull())
        number = single ? static_cast<double>(value->get_Float()) : value->get_Double();
    smart_ptr<ENode_Double> node(new ENode_Double(number));
    if (value != nullptr && value->get_IsNull()) node->SetNull();
    return node;
}

// A date, time or date-time constant made without a database: it carries the value's packed
// form at once, so no later format reads it anew; without a value it is the empty literal.
template <class Constant>
smart_ptr<I_ENode> DateTimeConstantOf(const I_Value* value) {
    smart_ptr<Constant> node(new Constant(String(), nullptr));
    if (value == nullptr) return node;
    if (value->get_IsNull()) {
        node->SetNull();
        return node;
    }
    // The packed number is narrowed to the type that the constant's own class declares as Packed.
    node->AssignPacked(static_cast<typename Constant::Packed>(value->get_LLong()));
    return node;
}

smart_ptr<I_ENode> TextConstant(const I_Value* value) {
    if (value == nullptr) return smart_ptr<I_ENode>(new ENode_Str(String()));
    if (value->get_IsNull()) {
        smart_ptr<ENode_Str> node(new ENode_Str(String()));
        node->SetNull();
        return node;
    }
    // The extra unit leaves room for a terminator: three characters give a buffer of four. The
    // node's length comes from the end pointer, not from the buffer's size.
    std::u16string text(value->get_StringLength() + 1, u'\0');
    const UChar* end = value->get_String(text.data(), static_cast<i32>(text.size()));
    return smart_ptr<I_ENode>(new ENode_Str(text.data(), static_cast<i32>(end - text.data())));
}

}  // namespace

smart_ptr<I_ENode> MakeConstFromValue(VALUE_TYPE type, smart_ptr<I_Value> value, smart_ptr<ENode_TypeDef>) {
    const I_Value* v = value.get();
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
            return IntConstant(v, &ReadUnsigned<u8>);
        case kTypeShort:
            return IntConstant(v, &ReadSigned<i16>);
        case kTypeUShort:
            return IntConstant(v, &ReadUnsigned<u16>);
        case kTypeMedium:
        case kTypeLong:
            return IntConstant(v, &ReadSigned<i32>);
        case kTypeUMedium:
        case kTypeULong:
        case kTypeRecID:
        case kTypeObjectPtr:
            return IntConstant(v, &ReadUnsigned<u32>);
        case kTypeLLong:
        case kTypeULLong:
        case kTypeOID:
            return IntConstant(v, &ReadUnsigned<u64>);
        case kTypeFloat:
            return DoubleConstant(v, true);
        case kTypeDouble:
            return DoubleConstant(v, false);
        case kTypeDate:
            return DateTimeConstantOf<ENode_Date>(v);
        case kTypeTime:
            return DateTimeConstantOf<ENode_Time>(v);
        case kTypeDateTime:
            return DateTimeConstantOf<ENode_DateTime>(v);
        case kTypeString:
        case kTypeText:
        case kTypeVarChar:
            return TextConstant(v);
        default:
            // Null tells the caller that the type has no constant; ENode_ParameterDef turns it
            // into an xFeatureError.
            return nullptr;
    }
}

smart_ptr<I_ENode> MakeConstFromValue2(smart_ptr<I_Value> value) {
    if (!value) return nullptr;
    // The type is read before the move, since the order in which arguments are evaluated is not
    // fixed and `value` could already be empty.
    const VALUE_TYPE type = value->get_Type();
    return MakeConstFromValue(type, std::move(value), nullptr);
}

smart_ptr<I_ENode> MakeConstFromValue3(smart_ptr<ENode_TypeDef> declared) {
    if (!declared) return nullptr;
    const VALUE_TYPE type = declared->type;
    return MakeConstFromValue(type, nullptr, std::move(declared));
}

smart_ptr<I_ENode> EvaluateToConstant(I_ENode& source) {
    smart_ptr<I_ENode> copy;
    switch (source.get_DataType()) {
        case kDataInteger:
            copy = smart_ptr<I_ENode>(new ENode_Int(0));
            break;
        case kDataDouble:
            copy = smart_ptr<I_ENode>(new ENode_Double(0.0));
            break;
        case kDataString:
            copy = smart_ptr<I_ENode>(new ENode_Str(String()));
            break;
        case kDataDateTime:
            copy = smart_ptr<I_ENode>(new ENode_DateTime(String(), nullptr));
            break;
        case kDataDate:
            copy = smart_ptr<I_ENode>(new ENode_Date(String(), nullptr));
            break;
        case kDataTime:
            copy = smart_ptr<I_ENode>(new ENode_Time(String(), nullptr));
            break;
        case kDataUnknown:
            if (source.get_SpecialTag() == kTagNullLiteral) return smart_ptr<I_ENode>(new ENode_Null());
            copy = smart_ptr<I_ENode>(new ENode_Str(String()));
            break;
    }
    // The switch has no default, so a data kind outside its cases ends here as a NULL literal.
    if (!copy) return smart_ptr<I_ENode>(new ENode_Null());
    copy->AssignValue(smart_ptr<I_ENode>(&source));
    return copy;
}

}  // namespace kor
