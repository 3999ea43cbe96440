/*
 * Runs a text function for one record and hands out its result in the form the caller asks for.
 * Each getter here goes through Evaluate, which has the subclass's Compute fill mResult, so a read
 * computes anew and overwrites the text of the read before. Compute reads its arguments through
 * ArgText and ArgCount, which share the mIsNull flag with Evaluate, and can call ReserveResult to
 * refuse a result that is too long. Prepare settles the locale from the arguments' fields.
 */
#include "expressions/functions/strings/string_function.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"
#include "kshared/text/text_services.h"
#include "kshared/text/whole_characters.h"

namespace kor {

namespace {

// Sizes a text for the 32-bit lengths of the string routines.
i32 ClampedLength(size_t length) noexcept {
    return static_cast<i32>(std::min<size_t>(length, std::numeric_limits<i32>::max()));
}

}  // namespace

const std::u16string* ENode_Func_String::Evaluate(RecID recID) {
    mResult.clear();
    const bool present = Compute(recID, mResult);
    // Set after Compute, because reading arguments writes the same flag and leaves it at the state
    // of the last one read.
    mIsNull = !present;
    return present ? &mResult : nullptr;
}

i32 ENode_Func_String::get_Long(RecID recID) {
    const std::u16string* text = Evaluate(recID);
    return text != nullptr ? u_utol(text->data(), ClampedLength(text->size())) : 0;
}

i64 ENode_Func_String::get_LLong(RecID recID) {
    const std::u16string* text = Evaluate(recID);
    return text != nullptr ? u_utoll(text->data(), ClampedLength(text->size())) : 0;
}

double ENode_Func_String::get_Double(RecID recID) {
    const std::u16string* text = Evaluate(recID);
    return text != nullptr ? u_utof(text->data(), ClampedLength(text->size())) : 0.0;
}

std::optional<String> ENode_Func_String::get_String(RecID recID, i32 limit) {
    const std::u16string* text = Evaluate(recID);
    if (text == nullptr) return std::nullopt;
    size_t length = text->size();
    if (limit >= 0) length = WholeEnd(text->data(), text->size(), std::min(length, static_cast<size_t>(limit)));
    return String(text->data(), ClampedLength(length));
}

UChar* ENode_Func_String::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const std::u16string* text = Evaluate(recID);
    if (text == nullptr) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyTextToBuffer(text->data(), text->size(), buffer, capacity);
}

// Fits functions that never lengthen their first argument; one that can do so has to override
// this, or the bound would be too low.
u32 ENode_Func_String::ComputeMaxLength(RecID recID) {
    return get_ArgumentCount() > 0 ? Argument(1).get_MaxLength(recID) : 0;
}

smart_ptr<I_ENode> ENode_Func_String::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    mLocale = nullptr;
    bool bound = false;
    // An argument computed from one field (`upper(trim(s))`, `lower(s || 'x')`) keeps that
    // field's locale, as the field itself does.
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
        if (Argument(i).IsConstant()) continue;
        const smart_ptr<I_Localizable> settings = query_interface<I_Localizable>(Argument(i).FindField());
        if (!settings) continue;
        // A second field drops the locale, even if both have the same one: s || t gets none. The
        // bound flag is kept apart from mLocale because a first field whose locale is null still
        // counts.
        if (bound) {
            mLocale = nullptr;
            break;
        }
        mLocale = settings->get_Locale();
        bound = true;
    }
    return nullptr;
}

std::optional<std::u16string_view> ENode_Func_String::ArgText(u32 position, RecID recID) {
    if (mSlots.size() < get_ArgumentCount()) mSlots.resize(get_ArgumentCount());
    ArgumentSlot& slot = mSlots[position - 1];
    I_ENode& argument = Argument(position);
    // The slot keeps the result of the cast until the argument is replaced by another node. It
    // holds on to the node it last saw, so that a new node cannot turn up at the same address and
    // be taken for the old one.
    if (slot.node.get() != &argument) {
        slot.node = smart_ptr<I_ENode>(&argument);
        slot.function = dynamic_cast<ENode_Func_String*>(&argument);
    }
    if (slot.function != nullptr) {
        const std::u16string* text = slot.function->Evaluate(recID);
        mIsNull = text == nullptr;
        if (mIsNull) return std::nullopt;
        return std::u16string_view(*text);
    }
    std::optional<std::u16string_view> text = slot.copy.Read(argument, recID);
    mIsNull = !text;
    return text;
}

namespace {

// A count or position read whole and held at the ends of 32 bits, so that 4294967298 counts as
// more than any text has, not as 2.
i32 HeldCount(i64 count) noexcept {
    return static_cast<i32>(std::clamp<i64>(count, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

}  // namespace

std::optional<i32> ENode_Func_String::ArgCount(u32 position, RecID recID) {
    const i64 count = ArgLLongOfNumber(position, recID);
    if (IsNull()) return std::nullopt;
    return HeldCount(count);
}

std::optional<i32> ENode_Func_String::ConstantCount(u32 position) {
    if (get_ArgumentCount() < position || !Argument(position).IsConstant()) return std::nullopt;
    // A constant has the same value for all records, so record 0 serves. NULL is asked for after
    // the read and ends like a varying argument, with no count.
    const i64 count = Argument(position).get_LLong(0);
    if (Argument(position).IsNull()) return std::nullopt;
    return HeldCount(count);
}

ENode_Func_String::EResultLength ENode_Func_String::LengthOfCount(i32 count) noexcept {
    // The largest i32 may stand for a bigger number cut by HeldCount, as 4294967298 is held at
    // 2147483647, so a length worked out from it is only a lower bound.
    return count == std::numeric_limits<i32>::max() ? EResultLength::kAtLeast : EResultLength::kExact;
}

void ENode_Func_String::ReserveResult(std::u16string& result, u64 length, EResultLength known) const {
    if (length > kLongestResult) {
        const std::string text =
            std::string("The result of ") + (get_Name() != nullptr ? get_Name() : "a text function") + " would be " +
            (known == EResultLength::kAtLeast ? "at least " : "") + std::to_string(length) +
            " characters long; a text result holds at most " + std::to_string(kLongestResult) + " characters.";
        throw xInsufficientError(err::kOutOfResources, text.c_str());
    }
    result.reserve(static_cast<size_t>(length));
}

void ENode_Func_String::TakeFirstLengthState() { TakeLengthStateOf({1}); }

void ENode_Func_String::TakeLengthStateOf(std::initializer_list<u32> positions) {
    // One unbounded argument is enough to make the result unbounded; positions beyond the argument
    // count are skipped.
    mLengthState = kLengthFixed;
    for (u32 position : positions)
        if (position <= get_ArgumentCount() && Argument(position).get_LengthState() == kLengthUnbounded)
            mLengthState = kLengthUnbounded;
}

std::u16string DecimalText(i64 value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so widening each char gives the right UTF-16 unit.
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace kor
