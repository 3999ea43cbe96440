#pragma once

#include <span>

#include "expressions/functions/function_table.h"
#include "expressions/functions/measures/argument_text.h"
#include "expressions/result_kinds.h"

struct UStringSearch;

namespace kor {

// The length of the argument's text in UTF-16 code units (a character outside the basic
// plane counts 2), in bytes (2 a unit) or in bits (16 a unit).
template <u32 UnitSize>
class ENode_Func_TextLength final : public ENode_Func_Int {
public:
    ENode_Func_TextLength() noexcept requires(UnitSize == 1);
    // The forms CHAR_LENGTH, OCTET_LENGTH and BIT_LENGTH of the operator factory.
    explicit ENode_Func_TextLength(smart_ptr<I_ENode> argument);

    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
    i64 get_LLong(RecID recID) override;

private:
    ArgumentText mText;
};

using ENode_Func_Length = ENode_Func_TextLength<1>;
using ENode_Func_OctetLength = ENode_Func_TextLength<2>;
using ENode_Func_BitLength = ENode_Func_TextLength<16>;

extern template class ENode_Func_TextLength<1>;
extern template class ENode_Func_TextLength<2>;
extern template class ENode_Func_TextLength<16>;

// The place, from 1, of the first text in the second, searched from an optional start
// place (1 by default); 0 when it is not there or the start is 0 or below. The search
// follows the arguments' common collation, else the database's; without either it matches
// code unit by code unit, and an empty text is then found at the start.
class ENode_Func_Locate final : public ENode_Func_Int {
public:
    ENode_Func_Locate() noexcept;
    // POSITION(a IN b) of the operator factory: the text to find, then the text searched.
    ENode_Func_Locate(smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> text);

    ENodeSpecialTag get_SpecialTag() override { return kTagLocate; }
    i32 get_Long(RecID recID) override { return static_cast<i32>(Locate(recID)); }
    i64 get_LLong(RecID recID) override { return Locate(recID); }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

protected:
    ~ENode_Func_Locate() override;

private:
    i64 Locate(RecID recID);
    // The place of the first collation-equal match of `pattern` in `text`, or none.
    std::optional<size_t> FindCollated(std::u16string_view text, std::u16string_view pattern);

    ArgumentText mPattern;
    ArgumentText mText;
    // One search over the node's collator, given each record's texts in turn.
    UStringSearch* mSearch = nullptr;
    const I_Collator* mSearchCollator = nullptr;
};

// The length of the longest beginning of the first text made only of characters that occur
// in the second (strspn), or only of characters that do not (strcspn); a surrogate pair is
// one character of the set.
template <bool Complement>
class ENode_Func_Span final : public ENode_Func_Int {
public:
    ENode_Func_Span() noexcept;

    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
    i64 get_LLong(RecID recID) override;

private:
    ArgumentText mText;
    ArgumentText mSet;
};

using ENode_Func_StrSpn = ENode_Func_Span<false>;
using ENode_Func_StrcSpn = ENode_Func_Span<true>;

extern template class ENode_Func_Span<false>;
extern template class ENode_Func_Span<true>;

// The length of the leading run of `text` whose characters all occur in `set`, or none of
// whose characters does when `complement`; a surrogate pair is one character of the set.
size_t LeadingRun(std::u16string_view text, std::u16string_view set, bool complement) noexcept;

// The string measures SQL calls by name.
std::span<const BuiltinFunction> StringMeasureFunctions() noexcept;

}  // namespace kor
