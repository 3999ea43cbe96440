#include "expressions/functions/strings/joining_functions.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <limits>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"

namespace kor {

namespace {

u32 ClampLength(u64 length) noexcept {
    return static_cast<u32>(std::min<u64>(length, std::numeric_limits<u32>::max()));
}

// The length of s with each match of f, from the start and never overlapping, replaced by a
// text of `replacement` units.
u64 ReplacedLength(std::u16string_view s, std::u16string_view f, size_t replacement) noexcept {
    u64 matches = 0;
    for (size_t at = s.find(f); at != std::u16string_view::npos; at = s.find(f, at + f.size())) ++matches;
    return s.size() - matches * f.size() + matches * replacement;
}

i32 Length32(size_t length) noexcept {
    return static_cast<i32>(std::min<size_t>(length, std::numeric_limits<i32>::max()));
}

}  // namespace

ENode_Func_Concat::ENode_Func_Concat() noexcept {
    put_Name("CONCAT");
    put_Limits(1, kAnyCount);
}

ENode_Func_Concat::ENode_Func_Concat(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b)
    : ENode_Func_String(std::move(a), std::move(b)) {
    put_Name("CONCAT");
    put_Limits(1, kAnyCount);
}

bool ENode_Func_Concat::Compute(RecID recID, std::u16string& result) {
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
        const std::optional<std::u16string_view> part = ArgText(i, recID);
        if (!part) return false;
        // The parts after this one are not read yet: the length counts them as empty.
        ReserveResult(result, static_cast<u64>(result.size()) + part->size(),
                      i < get_ArgumentCount() ? EResultLength::kAtLeast : EResultLength::kExact);
        result.append(*part);
    }
    return true;
}

u32 ENode_Func_Concat::ComputeMaxLength(RecID recID) {
    u64 sum = 0;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) sum += Argument(i).get_MaxLength(recID);
    return ClampLength(sum);
}

void ENode_Func_Concat::ComputeLengthState() {
    mLengthState = kLengthFixed;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (Argument(i).get_LengthState() == kLengthUnbounded) mLengthState = kLengthUnbounded;
}

ENode_Func_Replace::ENode_Func_Replace() noexcept {
    put_Name("REPLACE");
    put_Limits(3, 3);
}

bool ENode_Func_Replace::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> source = ArgText(1, recID);
    if (!source) return false;
    // s is kept apart from f and r, which may be the same node and share its buffer.
    std::u16string& text = mSource;
    text.assign(*source);
    const std::optional<std::u16string_view> found = ArgText(2, recID);
    if (!found) return false;
    mFind.assign(*found);
    const std::optional<std::u16string_view> replacement = ArgText(3, recID);
    if (!replacement) return false;
    size_t at = mFind.empty() ? std::u16string::npos : text.find(mFind);
    if (at == std::u16string::npos) {
        result.assign(text);
        return true;
    }
    // One pass: the text between matches and each replacement are appended in turn.
    size_t from = 0;
    while (at != std::u16string::npos) {
        result.append(text, from, at - from);
        // What is made so far and the rest of s only bound the result from below: a refusal
        // counts the rest's matches, so that it gives the whole length.
        const u64 made = static_cast<u64>(result.size()) + replacement->size() + (text.size() - at);
        ReserveResult(result, made > kLongestResult ? ReplacedLength(text, mFind, replacement->size()) : made);
        result.append(*replacement);
        from = at + mFind.size();
        at = text.find(mFind, from);
    }
    result.append(text, from, std::u16string::npos);
    return true;
}

u32 ENode_Func_Replace::ComputeMaxLength(RecID recID) {
    const u64 whole = Argument(1).get_MaxLength(recID);
    const u64 found = Argument(2).get_MaxLength(recID);
    const u64 replacement = Argument(3).get_MaxLength(recID);
    if (replacement > found && found > 0) return ClampLength(whole + (whole / found) * (replacement - found));
    return ClampLength(whole);
}

ENode_Func_Reverse::ENode_Func_Reverse() noexcept {
    put_Name("REVERSE");
    put_Limits(1, 1);
}

bool ENode_Func_Reverse::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // Into the buffer the node keeps: assigning a reversed range would build a new string.
    result.resize(text->size());
    std::reverse_copy(text->begin(), text->end(), result.begin());
    // A character beyond the basic plane is two units: put its pair back in order, so that the
    // reversed text holds the same characters.
    for (size_t i = 1; i < result.size(); ++i) {
        if (U16_IS_TRAIL(result[i - 1]) && U16_IS_LEAD(result[i])) {
            std::swap(result[i - 1], result[i]);
            ++i;
        }
    }
    return true;
}

ENode_Func_CHR::ENode_Func_CHR() noexcept {
    put_Name("CHR");
    put_Limits(1, 1);
}

bool ENode_Func_CHR::Compute(RecID recID, std::u16string& result) {
    const i32 code = ArgLongOfNumber(1, recID);
    if (IsNull()) return false;
    result.assign(1, static_cast<UChar>(static_cast<u32>(code) & 0xFFu));
    return true;
}

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX() noexcept {
    put_Name("RAWTOHEX");
    put_Limits(1, 1);
}

bool ENode_Func_RAWTOHEX::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // Every unit is written, U+0000 too: the digits stand for the whole text.
    ReserveResult(result, 2 * static_cast<u64>(text->size()));
    for (const UChar unit : *text) {
        const char* digits = sHex[unit & 0xFFu];
        result.push_back(static_cast<UChar>(digits[0]));
        result.push_back(static_cast<UChar>(digits[1]));
    }
    return true;
}

u32 ENode_Func_RAWTOHEX::ComputeMaxLength(RecID recID) {
    return ClampLength(4 * static_cast<u64>(ENode_Func_String::ComputeMaxLength(recID)));
}

ENode_Func_GREATEST::ENode_Func_GREATEST() noexcept {
    put_Name("GREATEST");
    put_Limits(1, kAnyCount);
}

bool ENode_Func_GREATEST::Compute(RecID recID, std::u16string& result) {
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
        const std::optional<std::u16string_view> text = ArgText(i, recID);
        if (!text) return false;
        if (i == 1 || u_strCompare(text->data(), Length32(text->size()), result.data(), Length32(result.size()),
                                   /*codePointOrder=*/true) > 0)
            result.assign(*text);
    }
    return true;
}

u32 ENode_Func_GREATEST::ComputeMaxLength(RecID recID) {
    u32 longest = 0;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i) longest = std::max(longest, Argument(i).get_MaxLength(recID));
    return longest;
}

void ENode_Func_GREATEST::ComputeLengthState() {
    mLengthState = kLengthFixed;
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (Argument(i).get_LengthState() == kLengthUnbounded) mLengthState = kLengthUnbounded;
}

ENode_Func_Format::ENode_Func_Format() noexcept {
    put_Name("FORMAT");
    put_Limits(2, 2);
}

smart_ptr<I_ENode> ENode_Func_Format::Prepare(Environment*) {
    throw xFeatureError(err::kFeatureNotSupported, String(get_Name()));
}

std::span<const BuiltinFunction> JoiningFunctions() noexcept {
    static constexpr BuiltinFunction kTable[] = {
        {"concat", 1, ENode_Func::kAnyCount, &MakeFunctionNode<ENode_Func_Concat>},
        {"replace", 3, 3, &MakeFunctionNode<ENode_Func_Replace>},
        {"reverse", 1, 1, &MakeFunctionNode<ENode_Func_Reverse>},
        {"chr", 1, 1, &MakeFunctionNode<ENode_Func_CHR>},
        {"rawtohex", 1, 1, &MakeFunctionNode<ENode_Func_RAWTOHEX>},
        {"greatest", 1, ENode_Func::kAnyCount, &MakeFunctionNode<ENode_Func_GREATEST>},
        {"format", 2, 2, &MakeFunctionNode<ENode_Func_Format>},
    };
    return kTable;
}

}  // namespace kor
