/*
 * Measures texts as integers: their length, the place of one text in another, and the length of a
 * leading run. The nodes read each text argument through an ArgumentText of its own, so the view
 * of one stays valid while the next is read, and a read that returns nothing makes the result
 * NULL. Locate settles its collator in Prepare, then searches through ICU when it has one and by
 * code units when it has none. Both span nodes rest on LeadingRun, which other string functions
 * can call directly.
 */
#include "expressions/functions/measures/string_measures.h"

#include <unicode/usearch.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <utility>

#include "expressions/environment/environment.h"
#include "kshared/text/text_services.h"

namespace kor {

namespace {

constexpr const char* LengthName(u32 unitSize) noexcept {
    switch (unitSize) {
        case 1:
            return "Char_Length";
        case 2:
            return "Octet_Length";
        default:
            return "Bit_Length";
    }
}

// The first code point of `text` that is a whole character: a lone surrogate counts alone.
std::u16string_view FirstCharacter(std::u16string_view text) noexcept {
    if (text.size() >= 2 && U16_IS_LEAD(text[0]) && U16_IS_TRAIL(text[1])) return text.substr(0, 2);
    return text.substr(0, 1);
}

}  // namespace

template <u32 UnitSize>
ENode_Func_TextLength<UnitSize>::ENode_Func_TextLength() noexcept requires(UnitSize == 1) {
    put_Name(LengthName(UnitSize));
    put_Limits(1, 1);
}

template <u32 UnitSize>
ENode_Func_TextLength<UnitSize>::ENode_Func_TextLength(smart_ptr<I_ENode> argument)
    : ENode_Func_Int(std::move(argument)) {
    put_Name(LengthName(UnitSize));
    put_Limits(1, 1);
}

template <u32 UnitSize>
i64 ENode_Func_TextLength<UnitSize>::get_LLong(RecID recID) {
    const std::optional<std::u16string_view> text = mText.Read(Argument(1), recID);
    if (!text) return NullResult<i64>();
    mIsNull = false;
    // The size is widened before the product, so the product is taken in 64 bits. A text of 3
    // units gives 3, 6 or 48 for the unit sizes 1, 2 and 16.
    return static_cast<i64>(text->size()) * UnitSize;
}

// The member bodies are in this file and the header declares these instances extern, so a new unit
// size has to be added in both places.
template class ENode_Func_TextLength<1>;
template class ENode_Func_TextLength<2>;
template class ENode_Func_TextLength<16>;

ENode_Func_Locate::ENode_Func_Locate() noexcept {
    put_Name("Locate");
    put_Limits(2, 3);
}

ENode_Func_Locate::ENode_Func_Locate(smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> text)
    : ENode_Func_Int(std::move(pattern), std::move(text)) {
    put_Name("Locate");
    put_Limits(2, 3);
}

smart_ptr<I_ENode> ENode_Func_Locate::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    // The database's collator only fills the gap when the node still has none after the base class
    // has prepared.
    if (get_Collator() == nullptr && environment != nullptr) mCollator = environment->collator;
    return nullptr;
}

i64 ENode_Func_Locate::Locate(RecID recID) {
    // Cleared before the start is read, since the IsNull() test after that read must not see the
    // flag of an earlier record.
    mIsNull = false;
    i64 start = 1;
    if (get_ArgumentCount() == 3) {
        // Read whole, so that 4294967297 starts past any text rather than at 1.
        start = ArgLLongOfNumber(3, recID);
        if (IsNull()) return 0;
    }
    const std::optional<std::u16string_view> pattern = mPattern.Read(Argument(1), recID);
    if (!pattern) return NullResult<i64>();
    const std::optional<std::u16string_view> text = mText.Read(Argument(2), recID);
    if (!text) return NullResult<i64>();
    // Tested after both texts are read, so that a NULL text gives NULL even when the start is 0 or
    // below.
    if (start <= 0) return 0;
    const size_t from = static_cast<size_t>(start) - 1;
    // Only a start more than one past the end is refused: in 'abc' an empty pattern from 4 is
    // found at 4, from 5 it gives 0. This also keeps substr below within its range.
    if (from > text->size()) return 0;
    // An empty pattern is found where the search starts, also by a collator, whose search takes
    // no empty pattern.
    if (pattern->empty()) return static_cast<i64>(from) + 1;
    if (from == text->size()) return 0;
    // A collator may find a pattern in fewer units than it has: 'ss' in 'ß', 'e' and a
    // combining accent in 'é'.
    if (mCollator != nullptr) {
        // The match counts from the cut text, so the offset is added back: 'b' in 'abcabc' from 3
        // is found at 2 in 'cabc', and 2 + 2 + 1 gives 5.
        const std::optional<size_t> found = FindCollated(text->substr(from), *pattern);
        return found ? static_cast<i64>(from + *found) + 1 : 0;
    }
    if (from + pattern->size() > text->size()) return 0;
    const size_t at = text->find(*pattern, from);
    return at == std::u16string_view::npos ? 0 : static_cast<i64>(at) + 1;
}

ENode_Func_Locate::~ENode_Func_Locate() {
    if (mSearch != nullptr) usearch_close(mSearch);
}

// Opening a search is costly, so one is kept and reopened only when the collator changes. ICU
// keeps pointers to both texts rather than copies, and the ArgumentText buffers may move as they
// grow, so both are set again on each call.
std::optional<size_t> ENode_Func_Locate::FindCollated(std::u16string_view text, std::u16string_view pattern) {
    const auto length = [](std::u16string_view t) { return static_cast<i32>(std::min<size_t>(t.size(), 0x7FFFFFFF)); };
    UErrorCode code = U_ZERO_ERROR;
    if (mSearch == nullptr || mSearchCollator != mCollator) {
        if (mSearch != nullptr) usearch_close(std::exchange(mSearch, nullptr));
        mSearchCollator = mCollator;
        mSearch = usearch_openFromCollator(pattern.data(), length(pattern), text.data(), length(text),
                                           static_cast<const UCollator*>(mCollator->get_Handle()), nullptr, &code);
        if (U_FAILURE(code)) {
            // With no search kept, the next call tries to open one again and the destructor has
            // nothing to close.
            mSearch = nullptr;
            return std::nullopt;
        }
    } else {
        usearch_setText(mSearch, text.data(), length(text), &code);
        usearch_setPattern(mSearch, pattern.data(), length(pattern), &code);
        if (U_FAILURE(code)) return std::nullopt;
    }
    const i32 at = usearch_first(mSearch, &code);
    if (U_FAILURE(code) || at == USEARCH_DONE) return std::nullopt;
    return static_cast<size_t>(at);
}

template <bool Complement>
ENode_Func_Span<Complement>::ENode_Func_Span() noexcept {
    put_Name(Complement ? "StrcSpn" : "StrSpn");
    put_Limits(2, 2);
}

template <bool Complement>
i64 ENode_Func_Span<Complement>::get_LLong(RecID recID) {
    const std::optional<std::u16string_view> text = mText.Read(Argument(1), recID);
    if (!text) return NullResult<i64>();
    const std::optional<std::u16string_view> set = mSet.Read(Argument(2), recID);
    if (!set) return NullResult<i64>();
    mIsNull = false;
    return static_cast<i64>(LeadingRun(*text, *set, Complement));
}

template class ENode_Func_Span<false>;
template class ENode_Func_Span<true>;

size_t LeadingRun(std::u16string_view text, std::u16string_view set, bool complement) noexcept {
    size_t length = 0;
    while (length < text.size()) {
        const std::u16string_view character = FirstCharacter(text.substr(length));
        const bool inSet = set.find(character) != std::u16string_view::npos;
        // One test serves both directions. For 'aab', the set 'a' stops at 'b' and gives 2; with
        // complement, the set 'b' stops there too. An empty set gives 0, or the whole text with
        // complement.
        if (inSet == complement) break;
        length += character.size();
    }
    return length;
}

std::span<const BuiltinFunction> StringMeasureFunctions() noexcept {
    // Static, so the returned span stays valid after the call. The octet and bit lengths have no
    // entry here.
    static constexpr BuiltinFunction kTable[] = {
        {"length", 1, 1, &MakeFunctionNode<ENode_Func_Length>},
        {"locate", 2, 3, &MakeFunctionNode<ENode_Func_Locate>},
        {"strspn", 2, 2, &MakeFunctionNode<ENode_Func_StrSpn>},
        {"strcspn", 2, 2, &MakeFunctionNode<ENode_Func_StrcSpn>},
    };
    return kTable;
}

}  // namespace kor
