#include "expressions/functions/strings/case_trim_functions.h"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <limits>

#include "expressions/functions/measures/string_measures.h"
#include "kshared/text/text_services.h"

namespace kor {

namespace {

constexpr const char* TrimName(ETrimEnds ends) noexcept {
    switch (ends) {
        case ETrimEnds::kLeading:
            return "LTRIM";
        case ETrimEnds::kTrailing:
            return "RTRIM";
        default:
            return "TRIM";
    }
}

i32 Length32(size_t length) noexcept {
    return static_cast<i32>(std::min<size_t>(length, std::numeric_limits<i32>::max()));
}

// Writes `source` mapped by `map` (an ICU-style mapping that answers the length it needs)
// into `result`, whole whatever its length becomes; false when the mapping fails.
template <class Map>
bool MapWhole(std::u16string& result, std::u16string_view source, Map&& map) {
    // Room for the usual growth first; a mapping that needs more says so and runs again.
    result.resize(source.size() + source.size() / 4 + 4);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TextStatus status = kTextOK;
        const i32 length = map(result.data(), Length32(result.size()), source.data(), Length32(source.size()), status);
        if (status == kTextBufferOverflow || (length > 0 && static_cast<size_t>(length) > result.size())) {
            result.resize(static_cast<size_t>(length));
            continue;
        }
        if (TextFailed(status) || length < 0) return false;
        result.resize(static_cast<size_t>(length));
        return true;
    }
    return false;
}

// Case mapping may grow a text: one character becomes at most three ('ß' becomes "SS",
// U+0390 three characters), so a column of mapped texts needs three times the room of its
// argument.
u32 CaseMappedMaxLength(u32 argumentLength) noexcept {
    constexpr u32 kGrowth = 3;
    return argumentLength > std::numeric_limits<u32>::max() / kGrowth ? std::numeric_limits<u32>::max()
                                                                      : argumentLength * kGrowth;
}

}  // namespace

template <ETrimEnds Ends>
ENode_Func_TrimOf<Ends>::ENode_Func_TrimOf() noexcept {
    put_Name(TrimName(Ends));
    put_Limits(1, 2);
}

template <ETrimEnds Ends>
ENode_Func_TrimOf<Ends>::ENode_Func_TrimOf(smart_ptr<I_ENode> text, smart_ptr<I_ENode> set)
    : ENode_Func_String(std::move(text)) {
    put_Name(TrimName(Ends));
    put_Limits(1, 2);
    // TRIM(s) has no set: it trims the space.
    if (set) AddArgument(std::move(set));
}

template <ETrimEnds Ends>
bool ENode_Func_TrimOf<Ends>::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    result.assign(*text);
    // A set given takes the place of the space.
    std::u16string_view set = u" ";
    if (get_ArgumentCount() == 2) {
        const std::optional<std::u16string_view> given = ArgText(2, recID);
        if (!given) return false;
        set = *given;
    }
    // Whole characters go: a pair of surrogates only where the set holds the same pair, so that
    // no half of a character is left behind.
    size_t end = result.size();
    if constexpr (Ends != ETrimEnds::kLeading)
        while (end > 0) {
            const size_t size = end >= 2 && U16_IS_TRAIL(result[end - 1]) && U16_IS_LEAD(result[end - 2]) ? 2 : 1;
            if (set.find(std::u16string_view(result).substr(end - size, size)) == std::u16string_view::npos) break;
            end -= size;
        }
    size_t begin = 0;
    if constexpr (Ends != ETrimEnds::kTrailing)
        begin = LeadingRun(std::u16string_view(result).substr(0, end), set, false);
    result.resize(end);
    result.erase(0, begin);
    return true;
}

template class ENode_Func_TrimOf<ETrimEnds::kLeading>;
template class ENode_Func_TrimOf<ETrimEnds::kTrailing>;
template class ENode_Func_TrimOf<ETrimEnds::kBoth>;

template <bool ToUpper>
ENode_Func_CaseOf<ToUpper>::ENode_Func_CaseOf() noexcept {
    put_Name(ToUpper ? "UPPER" : "LOWER");
    put_Limits(1, 1);
}

template <bool ToUpper>
ENode_Func_CaseOf<ToUpper>::ENode_Func_CaseOf(smart_ptr<I_ENode> text) : ENode_Func_String(std::move(text)) {
    put_Name(ToUpper ? "UPPER" : "LOWER");
    put_Limits(1, 1);
}

template <bool ToUpper>
u32 ENode_Func_CaseOf<ToUpper>::ComputeMaxLength(RecID recID) {
    return CaseMappedMaxLength(ENode_Func_String::ComputeMaxLength(recID));
}

template <bool ToUpper>
bool ENode_Func_CaseOf<ToUpper>::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    const I_Locale* locale = get_Locale();
    const bool mapped =
        MapWhole(result, *text, [locale](UChar* to, i32 room, const UChar* from, i32 length, TextStatus& status) {
            if (locale != nullptr)
                return ToUpper ? locale->ToUpper(to, room, from, length, status)
                               : locale->ToLower(to, room, from, length, status);
            UErrorCode code = U_ZERO_ERROR;
            const i32 written = ToUpper ? u_strToUpper(to, room, from, length, nullptr, &code)
                                        : u_strToLower(to, room, from, length, nullptr, &code);
            status = code;
            return written;
        });
    // A mapping ICU cannot do leaves the text as it was.
    if (!mapped) result.assign(*text);
    return true;
}

template class ENode_Func_CaseOf<false>;
template class ENode_Func_CaseOf<true>;

ENode_Func_INITCAP::ENode_Func_INITCAP() noexcept {
    put_Name("INITCAP");
    put_Limits(1, 1);
}

ENode_Func_INITCAP::~ENode_Func_INITCAP() {
    if (mWords != nullptr) ubrk_close(mWords);
}

smart_ptr<I_ENode> ENode_Func_INITCAP::Prepare(Environment* environment) {
    ENode_Func_String::Prepare(environment);
    mLocaleName = get_Locale() != nullptr ? get_Locale()->get_LocaleName() : nullptr;
    if (mWords != nullptr) ubrk_close(std::exchange(mWords, nullptr));
    UErrorCode code = U_ZERO_ERROR;
    mWords = ubrk_open(UBRK_WORD, mLocaleName, nullptr, 0, &code);
    if (U_FAILURE(code)) mWords = nullptr;
    return nullptr;
}

u32 ENode_Func_INITCAP::ComputeMaxLength(RecID recID) {
    return CaseMappedMaxLength(ENode_Func_String::ComputeMaxLength(recID));
}

bool ENode_Func_INITCAP::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    return MapWhole(result, *text, [this](UChar* to, i32 room, const UChar* from, i32 length, TextStatus& status) {
        UErrorCode code = U_ZERO_ERROR;
        // Without an iterator of its own ICU opens one for the locale on each call.
        const i32 written = u_strToTitle(to, room, from, length, mWords, mLocaleName, &code);
        status = code;
        return written;
    });
}

std::span<const BuiltinFunction> CaseTrimFunctions() noexcept {
    static constexpr BuiltinFunction kTable[] = {
        {"ltrim", 1, 2, &MakeFunctionNode<ENode_Func_LTrim>}, {"rtrim", 1, 2, &MakeFunctionNode<ENode_Func_RTrim>},
        {"trim", 1, 2, &MakeFunctionNode<ENode_Func_Trim>},   {"upper", 1, 1, &MakeFunctionNode<ENode_Func_Upper>},
        {"lower", 1, 1, &MakeFunctionNode<ENode_Func_Lower>}, {"initcap", 1, 1, &MakeFunctionNode<ENode_Func_INITCAP>},
    };
    return kTable;
}

}  // namespace kor
