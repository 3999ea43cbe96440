#pragma once

#include <span>

#include "expressions/functions/measures/string_measures.h"
#include "expressions/functions/strings/string_function.h"

namespace kor {

// Pieces cut from a text, put into it, padding and repetition. Positions count from 1 and
// never from the end; a count or position outside its range gives the empty text or the text
// unchanged, and an argument that no longer matters is not evaluated.

// The first n units of s (LEFT) or the last n (RIGHT); n below 0 gives the empty text.
template <bool FromEnd>
class ENode_Func_Edge final : public ENode_Func_String {
public:
    ENode_Func_Edge() noexcept;

    ENodeSpecialTag get_SpecialTag() override { return FromEnd ? kTagRight : kTagLeft; }
    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

using ENode_Func_Left = ENode_Func_Edge<false>;
using ENode_Func_Right = ENode_Func_Edge<true>;

extern template class ENode_Func_Edge<false>;
extern template class ENode_Func_Edge<true>;

// The units of s from position p on, at most k of them when k is given.
class ENode_Func_SubStr final : public ENode_Func_String {
public:
    ENode_Func_SubStr() noexcept;
    // SUBSTRING(s FROM p [FOR k]) of the operator factory: without FOR, `count` is null and the
    // node takes two arguments.
    ENode_Func_SubStr(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position, smart_ptr<I_ENode> count);

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// s with the first k units of t put in before position p; nothing of s is removed.
class ENode_Func_Insert final : public ENode_Func_String {
public:
    ENode_Func_Insert() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override { TakeLengthStateOf({1, 4}); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// s padded on the left (LPAD) or the right (RPAD) with repetitions of a pad text up to n
// units; s is never shortened.
template <bool OnTheRight>
class ENode_Func_Pad final : public ENode_Func_String {
public:
    ENode_Func_Pad() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

using ENode_Func_LPad = ENode_Func_Pad<false>;
using ENode_Func_RPad = ENode_Func_Pad<true>;

extern template class ENode_Func_Pad<false>;
extern template class ENode_Func_Pad<true>;

// s written n times in a row.
class ENode_Func_Repeat final : public ENode_Func_String {
public:
    ENode_Func_Repeat() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// n spaces.
class ENode_Func_Space final : public ENode_Func_String {
public:
    ENode_Func_Space() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// The leading run of s made of characters of a set (HEAD) or what follows it (TAIL). A set
// written as not(text) takes the characters outside the text instead.
template <bool AfterRun>
class ENode_Func_Run final : public ENode_Func_String {
public:
    ENode_Func_Run() noexcept;

    void ComputeLengthState() override { TakeFirstLengthState(); }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    bool get_IsSetNegated() const noexcept { return mNegatedSet; }

protected:
    bool Compute(RecID recID, std::u16string& result) override;

private:
    bool mNegatedSet = false;
};

using ENode_Func_Head = ENode_Func_Run<false>;
using ENode_Func_Tail = ENode_Func_Run<true>;

extern template class ENode_Func_Run<false>;
extern template class ENode_Func_Run<true>;

// The slicing, padding and repetition functions SQL calls by name.
std::span<const BuiltinFunction> SlicingFunctions() noexcept;

}  // namespace kor
