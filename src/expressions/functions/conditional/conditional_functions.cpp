/*
 * Evaluates the functions that answer with one of their arguments, on a shared base that takes
 * over the chosen argument's value together with its NULL flag. A node is prepared first, which
 * settles its kind, checks the arguments where the function demands one kind, and drops the cached
 * answer on signedness. The getters then read an argument and test for NULL straight after, so the
 * order of reading and testing matters. Where the answer can come from several arguments, 64-bit
 * values also pass the sign check of `TakeWhole`.
 */
#include "expressions/functions/conditional/conditional_functions.h"

#include <algorithm>
#include <string>

#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "search/predicates/operand_order.h"

namespace kor {

u32 ENode_Func_Choice::ComputeMaxLength(RecID recID) {
    u32 longest = 0;
    // Takes in arguments that cannot be the answer too, such as the condition of IF, so the bound
    // may be larger than needed.
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) longest = std::max(longest, Argument(i).get_MaxLength(recID));
    return longest;
}

void ENode_Func_Choice::ComputeLengthState() {
    mLengthState = kLengthFixed;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (Argument(i).get_LengthState() == kLengthUnbounded) mLengthState = kLengthUnbounded;
}

smart_ptr<I_ENode> ENode_Func_Choice::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    // From here on `InferOnceKnown` no longer waits for unknown arguments. NULLIF and COALESCE
    // skip this method and call `ENode_Func::Prepare` themselves; they infer through
    // `FirstKnownKind`, which does not look at the flag.
    mPrepared = true;
    ForgetUnsigned();
    return nullptr;
}

// Works out the answer once and caches it until `ForgetUnsigned`. One unsigned 64-bit result is
// enough: IF(c, u, s) with an unsigned `u` and a signed `s` is unsigned, whichever value a row
// chooses.
bool ENode_Func_Choice::GivesUnsigned() {
    if (!mUnsignedKnown) {
        mUnsigned = false;
        if (get_DataType() == kDataInteger)
            for (u32 i = 1; i <= get_ArgumentCount() && !mUnsigned; ++i)
                mUnsigned = IsResultPosition(i) && HoldsUnsigned64(Argument(i));
        mUnsignedKnown = true;
    }
    return mUnsigned;
}

void ENode_Func_Choice::RefuseSignedIn(u32 position, i64 value) {
    // Called for a value below 0 as i64. From an unsigned argument that is just the bits of a
    // number from 2^63 on, and it passes; a signed -1 would come out as 18446744073709551615, so
    // it is refused.
    if (HoldsUnsigned64(Argument(position))) return;
    throw xValueError(err::kValueError, std::to_string(value).c_str(), TypeCodeName(kTypeULLong));
}

VALUE_TYPE ENode_Func_Choice::get_FieldType(u16& flag, u32& length) {
    if (!GivesUnsigned()) return ENode_Func::get_FieldType(flag, length);
    flag = 1;
    return kTypeULLong;
}

void ENode_Func_Choice::InferOnceKnown(u32 first, u32 last) {
    if (!mPrepared)
        for (u32 i = first; i <= last && i <= get_ArgumentCount(); ++i)
            if (Argument(i).get_DataType() == kDataUnknown) return;
    ENode_Func::InferDataType();
}

ENodeDataType ENode_Func_Choice::FirstKnownKind(u32 first, u32 last) {
    for (u32 i = first; i <= last && i <= get_ArgumentCount(); ++i)
        if (const ENodeDataType kind = Argument(i).get_DataType(); kind != kDataUnknown) return kind;
    return kDataUnknown;
}

void ENode_Func_Choice::CheckKind(u32 position, ENodeDataType kind, const String& label) {
    const ENodeDataType own = Argument(position).get_DataType();
    if (own == kDataUnknown || own == kind) return;
    throw xMethodError(err::kWrongArgumentKind, String(get_Name() != nullptr ? get_Name() : ""), label);
}

String ENode_Func_Choice::NumberText(u32 number) { return String(ToUCharPtr(number)); }

std::optional<String> ENode_Func_Choice::TakeString(u32 position, RecID recID, i32 limit) {
    I_ENode& argument = Argument(position);
    std::optional<String> text = argument.get_String(recID, limit);
    mIsNull = !text || argument.IsNull();
    if (mIsNull) return std::nullopt;
    return text;
}

UChar* ENode_Func_Choice::TakeCopy(u32 position, RecID recID, UChar* buffer, u32 capacity) {
    I_ENode& argument = Argument(position);
    UChar* end = argument.CopyString(recID, buffer, capacity);
    mIsNull = argument.IsNull();
    // On NULL the buffer is written again as an empty text, so that nothing the argument left
    // there is taken for a result.
    return mIsNull ? NullCopy(buffer, capacity) : end;
}

UChar* ENode_Func_Choice::NullCopy(UChar* buffer, u32 capacity) noexcept {
    mIsNull = true;
    return CopyTextToBuffer(nullptr, 0, buffer, capacity);
}

// IF

ENode_Func_If::ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> then, smart_ptr<I_ENode> otherwise)
    : ENode_Func_Choice(std::move(condition), std::move(then), std::move(otherwise)) {
    put_Name("IF");
    put_Limits(3, 3);
}

u32 ENode_Func_If::Choose(RecID recID, bool narrow) {
    I_ENode& condition = Argument(1);
    const bool holds = narrow ? condition.get_Long(recID) != 0 : condition.get_LLong(recID) != 0;
    // The NULL flag is asked after the reading that sets it, and a NULL condition leads to place 3
    // even if its reading gave a nonzero number.
    return holds && !condition.IsNull() ? 2 : 3;
}

i32 ENode_Func_If::get_Long(RecID recID) { return ArgLong(Choose(recID, true), recID); }

i64 ENode_Func_If::get_LLong(RecID recID) {
    const u32 chosen = Choose(recID, false);
    return TakeWhole(chosen, ArgLLong(chosen, recID));
}

double ENode_Func_If::get_Double(RecID recID) { return ArgDouble(Choose(recID, false), recID); }

std::optional<String> ENode_Func_If::get_String(RecID recID, i32 limit) {
    return TakeString(Choose(recID, false), recID, limit);
}

UChar* ENode_Func_If::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    return TakeCopy(Choose(recID, false), recID, buffer, capacity);
}

// IFNULL

ENode_Func_IfNull::ENode_Func_IfNull() noexcept {
    put_Name("IF_NUL");
    put_Limits(2, 2);
}

i32 ENode_Func_IfNull::get_Long(RecID recID) {
    const i32 first = ArgLong(1, recID);
    // `IsNull()` here is the node's flag, which `ArgLong` took from the first argument. Reading
    // the second one sets it anew, so two NULLs give NULL.
    return IsNull() ? ArgLong(2, recID) : first;
}

i64 ENode_Func_IfNull::get_LLong(RecID recID) {
    const i64 first = ArgLLong(1, recID);
    // The sign check waits until the NULL test has picked the argument. IFNULL(s, u) with a signed
    // `s` of -1 and an unsigned `u` is refused, although `u` is not read.
    return IsNull() ? TakeWhole(2, ArgLLong(2, recID)) : TakeWhole(1, first);
}

double ENode_Func_IfNull::get_Double(RecID recID) {
    const double first = ArgDouble(1, recID);
    return IsNull() ? ArgDouble(2, recID) : first;
}

std::optional<String> ENode_Func_IfNull::get_String(RecID recID, i32 limit) {
    std::optional<String> first = TakeString(1, recID, limit);
    return IsNull() ? TakeString(2, recID, limit) : first;
}

UChar* ENode_Func_IfNull::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    UChar* end = TakeCopy(1, recID, buffer, capacity);
    return IsNull() ? TakeCopy(2, recID, buffer, capacity) : end;
}

// NULLIF

ENode_Func_NullIf::ENode_Func_NullIf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b)
    : ENode_Func_Choice(std::move(a), std::move(b)) {
    put_Name("NullIF");
    put_Limits(2, 2);
}

smart_ptr<I_ENode> ENode_Func_NullIf::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    ForgetUnsigned();
    InferDataType();
    // Checking the second argument is enough: the kind is the first one's own or, where that is
    // unknown, the second's.
    CheckKind(2, mDataType, 2);
    return nullptr;
}

// Expects `a` to be present and the second argument to have been read just before, as its NULL
// flag is asked here.
template <class T>
T ENode_Func_NullIf::Compare(T a, T b) {
    // A NULL second value equals nothing; equal values, like a NULL first one, give NULL.
    const bool equal = !Argument(2).IsNull() && a == b;
    mIsNull = equal;
    return equal ? T{} : a;
}

i32 ENode_Func_NullIf::get_Long(RecID recID) {
    // Texts are not compared as numbers: NULLIF('1', '01') read as a number gives 1 and not NULL.
    if (get_DataType() == kDataString) return static_cast<i32>(TextNumber<i64>(recID));
    const i32 a = ArgLong(1, recID);
    if (IsNull()) return 0;
    return Compare(a, Argument(2).get_Long(recID));
}

i64 ENode_Func_NullIf::get_LLong(RecID recID) {
    if (get_DataType() == kDataString) return TextNumber<i64>(recID);
    const i64 a = ArgLLong(1, recID);
    if (IsNull()) return 0;
    const i64 b = Argument(2).get_LLong(recID);
    // The same bits are two values where one side is unsigned: 18446744073709551615 is not -1.
    if ((a < 0 || b < 0) && HoldsUnsigned64(Argument(1)) != HoldsUnsigned64(Argument(2))) {
        // A NULL second argument needs no test here, because the answer is `a` in that case too.
        mIsNull = false;
        return a;
    }
    return Compare(a, b);
}

double ENode_Func_NullIf::get_Double(RecID recID) {
    if (get_DataType() == kDataString) return TextNumber<double>(recID);
    const double a = ArgDouble(1, recID);
    if (IsNull()) return 0.0;
    return Compare(a, Argument(2).get_Double(recID));
}

std::optional<std::u16string_view> ENode_Func_NullIf::TextResult(RecID recID) {
    // `mFirst` and `mSecond` are separate readers, so that reading the second text leaves the view
    // of the first usable for the comparison and the result.
    const std::optional<std::u16string_view> a = mFirst.Read(Argument(1), recID);
    mIsNull = !a;
    if (!a) return std::nullopt;
    const std::optional<std::u16string_view> b = mSecond.Read(Argument(2), recID);
    mIsNull = b && SameTexts(*a, *b, Argument(1), Argument(2));
    if (mIsNull) return std::nullopt;
    return a;
}

template <class T>
T ENode_Func_NullIf::TextNumber(RecID recID) {
    const std::optional<std::u16string_view> text = TextResult(recID);
    if (!text) return T{};
    const SpelledNumber number = ReadNumberOfText(text->data(), text->data() + text->size());
    if constexpr (std::is_same_v<T, double>)
        return number.real;
    else
        return number.integer;
}

std::optional<String> ENode_Func_NullIf::get_String(RecID recID, i32 limit) {
    const std::optional<std::u16string_view> text = TextResult(recID);
    if (!text) return std::nullopt;
    // The limit cuts the answer after the whole texts were compared: NULLIF('abcd', 'abce') with
    // limit 3 gives 'abc'. A negative limit means no cut.
    const size_t length = limit >= 0 ? std::min(text->size(), static_cast<size_t>(limit)) : text->size();
    return String(text->data(), static_cast<i32>(length));
}

UChar* ENode_Func_NullIf::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const std::optional<std::u16string_view> text = TextResult(recID);
    if (!text) return NullCopy(buffer, capacity);
    return CopyTextToBuffer(text->data(), text->size(), buffer, capacity);
}

// COALESCE

namespace {
constexpr const char* kCoalesceName = "Coalesce";
}  // namespace

ENode_Func_Coalesce::ENode_Func_Coalesce(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments)
    : ENode_Func_Choice(std::move(arguments), kCoalesceName) {
    put_Name(kCoalesceName);
    put_Limits(2, kAnyCount);
}

smart_ptr<I_ENode> ENode_Func_Coalesce::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    ForgetUnsigned();
    InferDataType();
    for (u32 i = 2; i <= get_ArgumentCount(); ++i) CheckKind(i, mDataType, i);
    return nullptr;
}

// Reads arguments through `getter`, which must set the node's NULL flag, until one is present. The
// last is returned untested: its flag is then the node's, so a list of NULLs gives NULL.
template <class Getter>
auto ENode_Func_Coalesce::FirstPresent(Getter&& getter) {
    const u32 count = get_ArgumentCount();
    if (count == 0) {
        mIsNull = true;
        return decltype(getter(1u)){};
    }
    for (u32 i = 1; i < count; ++i) {
        auto value = getter(i);
        if (!IsNull()) return value;
    }
    return getter(count);
}

i32 ENode_Func_Coalesce::get_Long(RecID recID) {
    return FirstPresent([&](u32 i) { return ArgLong(i, recID); });
}

i64 ENode_Func_Coalesce::get_LLong(RecID recID) {
    return FirstPresent([&](u32 i) { return TakeWhole(i, ArgLLong(i, recID)); });
}

double ENode_Func_Coalesce::get_Double(RecID recID) {
    return FirstPresent([&](u32 i) { return ArgDouble(i, recID); });
}

std::optional<String> ENode_Func_Coalesce::get_String(RecID recID, i32 limit) {
    return FirstPresent([&](u32 i) { return TakeString(i, recID, limit); });
}

UChar* ENode_Func_Coalesce::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    // `FirstPresent` would answer an empty list with a null pointer and leave the buffer
    // unwritten, so that case is handled here.
    if (get_ArgumentCount() == 0) return NullCopy(buffer, capacity);
    return FirstPresent([&](u32 i) { return TakeCopy(i, recID, buffer, capacity); });
}

std::span<const BuiltinFunction> ConditionalFunctions() noexcept {
    // The table is static, so the span stays valid after the call returns.
    static constexpr BuiltinFunction kTable[] = {
        {"ifnull", 2, 2, &MakeFunctionNode<ENode_Func_IfNull>},
    };
    return kTable;
}

}  // namespace kor
