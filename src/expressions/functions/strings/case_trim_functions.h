#pragma once

#include <span>

#include "expressions/functions/strings/string_function.h"

struct UBreakIterator;

namespace kor {

// Which ends of a text a trim function clears.
enum class ETrimEnds : u8 { kLeading, kTrailing, kBoth };

// s without its leading or trailing run (or both) of characters of the trim set: every code
// unit of the optional second argument, else the space. A NULL set gives NULL.
template <ETrimEnds Ends>
class ENode_Func_TrimOf final : public ENode_Func_String {
public:
    ENode_Func_TrimOf() noexcept;
    // The forms LTRIM(s, set), RTRIM(s, set) and TRIM(s, set) of the operator factory.
    ENode_Func_TrimOf(smart_ptr<I_ENode> text, smart_ptr<I_ENode> set);

    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

using ENode_Func_LTrim = ENode_Func_TrimOf<ETrimEnds::kLeading>;
using ENode_Func_RTrim = ENode_Func_TrimOf<ETrimEnds::kTrailing>;
using ENode_Func_Trim = ENode_Func_TrimOf<ETrimEnds::kBoth>;

extern template class ENode_Func_TrimOf<ETrimEnds::kLeading>;
extern template class ENode_Func_TrimOf<ETrimEnds::kTrailing>;
extern template class ENode_Func_TrimOf<ETrimEnds::kBoth>;

// s in upper or lower case by the bound locale, else the process default. The whole mapped
// text comes back, also where it grows ('ß' becomes 'SS') or shrinks.
template <bool ToUpper>
class ENode_Func_CaseOf final : public ENode_Func_String {
public:
    ENode_Func_CaseOf() noexcept;
    explicit ENode_Func_CaseOf(smart_ptr<I_ENode> text);

    void ComputeLengthState() override { TakeFirstLengthState(); }
    u32 ComputeMaxLength(RecID recID) override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

using ENode_Func_Lower = ENode_Func_CaseOf<false>;
using ENode_Func_Upper = ENode_Func_CaseOf<true>;

extern template class ENode_Func_CaseOf<false>;
extern template class ENode_Func_CaseOf<true>;

// s in title case by words: the first letter of each word in title case, the others in lower
// case, with the word boundaries of the bound locale, else the process default.
class ENode_Func_INITCAP final : public ENode_Func_String {
public:
    ENode_Func_INITCAP() noexcept;

    void ComputeLengthState() override { TakeFirstLengthState(); }
    u32 ComputeMaxLength(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

protected:
    ~ENode_Func_INITCAP() override;
    bool Compute(RecID recID, std::u16string& result) override;

private:
    UBreakIterator* mWords = nullptr;   // owned; opened by Prepare
    const char* mLocaleName = nullptr;  // owned by the bound locale; null for the default
};

// The trimming and case-mapping functions SQL calls by name.
std::span<const BuiltinFunction> CaseTrimFunctions() noexcept;

}  // namespace kor
