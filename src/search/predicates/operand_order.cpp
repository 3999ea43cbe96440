/*
 * Decides once, from the data kinds of two operands, how each side is read and how the values are
 * ordered, then applies that choice record by record. The constructor fixes the form, the two ways
 * of reading, the date format and the side that brings a collator. `Compare` then reads both
 * sides, gives no answer once one is NULL, and orders the rest as integer keys, doubles or texts.
 * An `OperandOrder` keeps no reference to its operands, so later calls must be handed the same
 * two, in the same left and right places. The text comparisons can also be called on their own.
 */
#include "search/predicates/operand_order.h"

#include <unicode/ustring.h>

#include <cmath>
#include <string_view>

#include "expressions/date_constants.h"
#include "expressions/date_format.h"
#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "fields/value_writes.h"
#include "kor/field.h"
#include "kshared/text/text_services.h"
#include "kshared/text/unicode_routines.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

bool IsFieldLeaf(I_ENode& node) {
    return node.get_NodeKind() == kNodeField || node.get_SpecialTag() == kTagPointedField;
}

// How a side of kind `own` is read as an integer against a side of kind `other`.
ESideRead IntegerRead(I_ENode& node, ENodeDataType own, ENodeDataType other) {
    // A text has no integer form of its own, so it takes the kind of the side it meets: against a
    // time it is parsed as a time, never as a date.
    if (own == kDataString) {
        switch (other) {
            case kDataDate:
                return ESideRead::kTextAsDate;
            case kDataTime:
                return ESideRead::kTextAsTime;
            case kDataDateTime:
                return ESideRead::kTextAsDateTime;
            default:
                return ESideRead::kSigned;
        }
    }
    // The coarser side is raised to the finer one's encoding. A date-time that meets a date needs
    // no case here: it falls through to `kSigned`, since the date side is the one converted.
    if (own == kDataDate && other == kDataDateTime) return ESideRead::kDateAsDateTime;
    // An unsigned 64-bit column, and a value of one (a CAST, a scalar subquery), reads its upper
    // half above every signed value.
    if (own == kDataInteger && HoldsUnsigned64(node)) return ESideRead::kUnsigned;
    return ESideRead::kSigned;
}

// The date format that the value of a date column reads its texts with.
const DTFormat* FieldDTFormat(I_ENode& node) {
    if (!IsFieldLeaf(node)) return nullptr;
    const smart_ptr<I_Field> field = node.get_Field();
    const smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    if (!value) return nullptr;
    if (const auto date = query_interface<I_ValueDate>(value)) return date->get_DTFormat();
    if (const auto time = query_interface<I_ValueTime>(value)) return time->get_DTFormat();
    if (const auto dateTime = query_interface<I_ValueDateTime>(value)) return dateTime->get_DTFormat();
    return nullptr;
}

// False for NULL; a text that holds no value of `type`, the empty text too, is refused with
// 0x62507 as a write refuses it, never read as NULL, which would make `d <> 'x'` false as well
// as `d = 'x'`.
template <class Packed>
bool ParseText(I_ENode& node, RecID recID, const DTFormat& format,
               bool (*read)(const UChar*, const UChar*, const DTFormat&, Packed&), VALUE_TYPE type, Packed& packed) {
    // The NULL flag describes the latest evaluation, so `IsNull` is asked only after `get_String`.
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (!text || node.IsNull()) return false;
    if (text->isEmpty() || !read(text->begin(), text->end(), format, packed)) RefuseText(*text, type);
    return true;
}

// An integer against a double, by their exact values: neither is rounded to the other.
std::partial_ordering OrderAgainstReal(const IntegerKey& integer, double real) noexcept {
    // 2^63 is a power of two and so exact as a double. The range checks below come before the
    // casts because converting a double outside the target integer's range is undefined behaviour.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(real)) return std::partial_ordering::unordered;
    if (real >= 2 * kTwo63) return std::partial_ordering::less;
    if (real < -kTwo63) return std::partial_ordering::greater;
    // A high key is at least 2^63, so a real below that is smaller without looking at the bits.
    if (integer.high) {
        if (real < kTwo63) return std::partial_ordering::greater;
        // At and above 2^63 a double is whole.
        return static_cast<u64>(integer.bits) <=> static_cast<u64>(real);
    }
    if (real >= kTwo63) return std::partial_ordering::less;
    // Whole parts are compared first, and the fraction decides only a tie: 5 against 5.5 ties at
    // 5, then 5.0 <=> 5.5 gives less; -5 against -5.5 ties at -5, then gives greater. Converting
    // the integer to double instead would make 9007199254740993 equal to 9007199254740992.0.
    const double whole = std::trunc(real);
    const i64 wholeBits = static_cast<i64>(whole);
    if (integer.bits != wholeBits) return integer.bits <=> wholeBits;
    return whole <=> real;
}

// Only the sign of a three-way result counts, not its size.
std::weak_ordering FromThreeWay(i32 result) noexcept {
    if (result < 0) return std::weak_ordering::less;
    if (result > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

}  // namespace

// An outer column is asked for its type through the node itself, the other columns through their
// field. A node that is neither keeps `kTypeEmpty` and answers false.
bool IsUnsigned64Column(I_ENode& node) {
    VALUE_TYPE type = kTypeEmpty;
    if (node.get_SpecialTag() == kTagOuterColumn) {
        u16 flag = 0;
        u32 length = 0;
        type = node.get_FieldType(flag, length);
    } else if (IsFieldLeaf(node)) {
        const smart_ptr<I_Field> field = node.get_Field();
        if (!field) return false;
        type = field->get_Type();
    }
    return type == kTypeULLong;
}

bool IsStoredTextField(I_ENode& node) {
    return (IsFieldLeaf(node) || node.get_SpecialTag() == kTagOuterColumn) && node.get_DataType() == kDataString;
}

// Lengths count UTF-16 units. A collator that reports a failure does not fail the comparison; the
// pair falls back to code-point order. That differs from unit order for surrogates: U+1F600 starts
// with unit D83D, below U+FF5E, yet sorts after it here.
std::weak_ordering CompareTexts(const UChar* a, i32 aLength, const UChar* b, i32 bLength, I_Collator* collator) {
    if (collator != nullptr) {
        TextStatus status = kTextOK;
        const i32 result = collator->Compare(a, aLength, b, bLength, status);
        if (status == kTextOK) return FromThreeWay(result);
    }
    return FromThreeWay(u_strCompare(a, aLength, b, bLength, true));
}

// The left column settles the collation as soon as it is a stored text: if it has no collator, the
// right one is not asked and the units are compared.
bool SameTexts(std::u16string_view a, std::u16string_view b, I_ENode& left, I_ENode& right) {
    I_Collator* collator = IsStoredTextField(left)    ? left.get_Collator()
                           : IsStoredTextField(right) ? right.get_Collator()
                                                      : nullptr;
    if (collator == nullptr) return a == b;
    return CompareTexts(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()), collator) == 0;
}

// The length -1 stands for "up to the zero unit". The fallback goes by code units, so a surrogate
// pair against a character from U+E000 up can order differently than in `CompareTexts`.
std::weak_ordering CompareZeroEnded(const UChar* a, const UChar* b, I_Collator* collator) {
    if (collator != nullptr) {
        TextStatus status = kTextOK;
        const i32 result = collator->Compare(a, -1, b, -1, status);
        if (status == kTextOK) return FromThreeWay(result);
    }
    return FromThreeWay(pku_strcmp_uu(a, b));
}

OperandOrder::OperandOrder(I_ENode& left, I_ENode& right, Environment* environment)
    : OperandOrder(left, right, GetCompareType(left.get_DataType(), right.get_DataType()), environment) {}

OperandOrder::OperandOrder(I_ENode& left, I_ENode& right, ECompareType type, Environment* environment) : mType(type) {
    const ENodeDataType leftKind = left.get_DataType();
    const ENodeDataType rightKind = right.get_DataType();
    switch (mType) {
        case kCompareAsInteger: {
            // Each side's way depends on the other's kind, hence the swapped kinds in the second
            // call.
            mLeftRead = IntegerRead(left, leftKind, rightKind);
            mRightRead = IntegerRead(right, rightKind, leftKind);
            const DTFormat* format = EnvironmentDTFormat(environment);
            if (format == nullptr && IsDateKind(leftKind)) format = FieldDTFormat(left);
            if (format == nullptr && IsDateKind(rightKind)) format = FieldDTFormat(right);
            // The format is copied, so the order does not depend on the lifetime of the
            // environment or the field. The other forms never read a text as a date and leave it
            // at its default.
            mFormat = format != nullptr ? *format : DefaultDTFormat();
            break;
        }
        case kCompareAsDouble:
            mLeftRead = leftKind == kDataString ? ESideRead::kTextAsDouble : ESideRead::kDouble;
            mRightRead = rightKind == kDataString ? ESideRead::kTextAsDouble : ESideRead::kDouble;
            // An integer beyond 2^53 has no double of its own: against a real or a text it is
            // read whole and compared exactly.
            if (leftKind == kDataInteger) {
                // Only one side is marked exact. If a caller forces this form on two integers, the
                // left is read whole and the right as a double.
                mExactSide = 1;
                mLeftRead = IntegerRead(left, leftKind, rightKind);
            } else if (rightKind == kDataInteger) {
                mExactSide = 2;
                mRightRead = IntegerRead(right, rightKind, leftKind);
            }
            break;
        case kCompareAsString:
            mLeftRead = mRightRead = ESideRead::kText;
            mCollatorSide = IsStoredTextField(left) ? 1 : IsStoredTextField(right) ? 2 : 0;
            break;
        case kCompareNone:
            break;
    }
}

bool OperandOrder::IsSameAs(const OperandOrder& other) const noexcept {
    return mType == other.mType && mLeftRead == other.mLeftRead && mRightRead == other.mRightRead &&
           mCollatorSide == other.mCollatorSide && mExactSide == other.mExactSide;
}

std::partial_ordering OperandOrder::OrderExactly(const IntegerKey& integer, ESideRead how, const IntegerKey& whole,
                                                 double real) {
    // A text that spells a whole number is that number, even where its double is rounded.
    if (how == ESideRead::kTextAsDouble) {
        // The whole key is used only if it rounds to the real read with it. The text
        // '9007199254740993' has the real 9007199254740992 but keeps its exact key, so it equals
        // that integer. For '2.5' the key is 0, which does not match 2.5, and the real is used.
        const bool matches = whole.high ? static_cast<double>(static_cast<u64>(whole.bits)) == real
                                        : static_cast<double>(whole.bits) == real;
        if (matches) return integer <=> whole;
    }
    return OrderAgainstReal(integer, real);
}

// Fills only what the way calls for: `integer` for the integer ways, `real` for `kDouble`, both
// for `kTextAsDouble`. After false, neither may be used.
bool OperandOrder::ReadNumber(I_ENode& node, ESideRead how, RecID recID, const DTFormat& format, IntegerKey& integer,
                              double& real) {
    bool readable = true;
    switch (how) {
        case ESideRead::kSigned:
            integer = {false, node.get_LLong(recID)};
            break;
        case ESideRead::kUnsigned: {
            const i64 bits = node.get_LLong(recID);
            // A negative `get_LLong` means 2^63 or more. 18446744073709551615 arrives as -1 and
            // becomes {true, -1}, after every key that is not high; among high keys the signed
            // order of the bits matches the unsigned order.
            integer = {bits < 0, bits};
            break;
        }
        case ESideRead::kDateAsDateTime:
            integer = {false, DateTimeEncoded(node.get_Long(recID), 0u)};
            break;
        case ESideRead::kTextAsDate: {
            i32 date = 0;
            readable = ParseText<i32>(node, recID, format, Convert_str_date_uu_aux, kTypeDate, date);
            integer = {false, date};
            break;
        }
        case ESideRead::kTextAsTime: {
            u32 time = 0;
            readable = ParseText<u32>(node, recID, format, Convert_str_time_uu_aux, kTypeTime, time);
            integer = {false, static_cast<i64>(time)};
            break;
        }
        case ESideRead::kTextAsDateTime: {
            i64 dateTime = 0;
            readable = ParseText<i64>(node, recID, format, Convert_str_datetime_uu_aux, kTypeDateTime, dateTime);
            integer = {false, dateTime};
            break;
        }
        case ESideRead::kDouble:
            real = node.get_Double(recID);
            break;
        case ESideRead::kTextAsDouble: {
            const std::optional<SpelledNumber> number = ReadNumberOfText(node, recID);
            if (!number) return false;
            // The real's sign also tells which half a negative integer belongs to:
            // '18446744073709551615' gives bits -1 with a positive real, so the key is high, while
            // '-1' has a negative real and stays signed.
            real = number->real;
            // A whole number keeps its 64 bits, unsigned above the signed range; a real gives
            // 0, which stands for it only where it is 0.
            integer =
                number->isWhole ? IntegerKey{number->integer < 0 && number->real > 0, number->integer} : IntegerKey{};
            break;
        }
        case ESideRead::kText:
            return false;
    }
    // Asked after the read, which sets the flag; whatever was computed from a NULL is dropped
    // here.
    return readable && !node.IsNull();
}

SideValue OperandOrder::ReadSide(I_ENode& node, ESideRead how, RecID recID, const DTFormat& format) {
    SideValue value;
    if (how == ESideRead::kText) {
        std::optional<String> text = node.get_String(recID, kNoLengthLimit);
        // A node may return a text and still flag NULL, so `isNull` must be checked before `text`
        // is used.
        value.isNull = !text || node.IsNull();
        if (text) value.text = std::move(*text);
    } else {
        value.isNull = !ReadNumber(node, how, recID, format, value.integer, value.real);
    }
    return value;
}

I_Collator* OperandOrder::CollatorOf(I_ENode& left, I_ENode& right) const {
    switch (mCollatorSide) {
        case 1:
            return left.get_Collator();
        case 2:
            return right.get_Collator();
        default:
            return nullptr;
    }
}

std::partial_ordering OperandOrder::CompareValues(const SideValue& a, const SideValue& b, I_ENode& left,
                                                  I_ENode& right) const {
    switch (mType) {
        case kCompareAsInteger:
            return a.integer <=> b.integer;
        case kCompareAsDouble:
            // When the integer is on the right, `CompareNumbers` orders it against the left value
            // and reverses the answer: less becomes greater, and unordered stays.
            return CompareNumbers(a.integer, a.real, b.integer, b.real);
        case kCompareAsString:
            return CompareTexts(a.text.c_str(), a.text.length(), b.text.c_str(), b.text.length(),
                                CollatorOf(left, right));
        case kCompareNone:
            break;
    }
    return std::partial_ordering::unordered;
}

std::optional<std::partial_ordering> OperandOrder::Compare(I_ENode& left, I_ENode& right, RecID recID) const {
    switch (mType) {
        case kCompareAsInteger:
        case kCompareAsDouble: {
            // Numbers are compared without a text holder on the way. A text read as a number is
            // read after the number it meets, so that a NULL number makes the comparison
            // UNKNOWN whichever side it stands on.
            IntegerKey a, b;
            double x = 0.0, y = 0.0;
            // With the text first, a text that spells no number would be refused even where the
            // number beside it is NULL and the answer is simply UNKNOWN.
            if (mLeftRead == ESideRead::kTextAsDouble) {
                if (!ReadNumber(right, mRightRead, recID, mFormat, b, y)) return std::nullopt;
                if (!ReadNumber(left, mLeftRead, recID, mFormat, a, x)) return std::nullopt;
            } else {
                if (!ReadNumber(left, mLeftRead, recID, mFormat, a, x)) return std::nullopt;
                if (!ReadNumber(right, mRightRead, recID, mFormat, b, y)) return std::nullopt;
            }
            if (mType == kCompareAsInteger) return a <=> b;
            return CompareNumbers(a, x, b, y);
        }
        case kCompareAsString: {
            const SideValue a = ReadLeft(left, recID);
            // Returning here leaves the right operand unevaluated.
            if (a.isNull) return std::nullopt;
            const SideValue b = ReadRight(right, recID);
            if (b.isNull) return std::nullopt;
            return CompareValues(a, b, left, right);
        }
        case kCompareNone:
            break;
    }
    // Operands with no common form give the same empty answer as a NULL, whereas `CompareValues`
    // gives `unordered` for them.
    return std::nullopt;
}

}  // namespace kor
