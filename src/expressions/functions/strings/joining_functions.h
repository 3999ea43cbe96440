#pragma once

#include <span>

#include "expressions/functions/strings/string_function.h"

namespace kor {

// The arguments' texts joined in order; the first NULL makes the result NULL and the rest is
// not evaluated.
class ENode_Func_Concat final : public ENode_Func_String {
public:
    ENode_Func_Concat() noexcept;
    // The concatenation operator a || b of the operator factory.
    ENode_Func_Concat(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// s with every occurrence of f replaced by r, left to right without overlaps; text that came
// from r is never searched again. An empty f, or one that does not occur, leaves s as it is
// without evaluating r.
class ENode_Func_Replace final : public ENode_Func_String {
public:
    ENode_Func_Replace() noexcept;

    u32 ComputeMaxLength(RecID recID) override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;

private:
    std::u16string mSource;  // s and f, kept from record to record
    std::u16string mFind;
};

// The code units of s in reverse order.
class ENode_Func_Reverse final : public ENode_Func_String {
public:
    ENode_Func_Reverse() noexcept;

    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// The one character whose code is the low 8 bits of n: ASCII up to 127, Latin-1 above.
class ENode_Func_CHR final : public ENode_Func_String {
public:
    ENode_Func_CHR() noexcept;

    u32 ComputeMaxLength(RecID) override { return 2; }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// Two upper-case hexadecimal digits for the low byte of each code unit of s, up to its first
// zero unit; the high bytes are not written.
class ENode_Func_RAWTOHEX final : public ENode_Func_String {
public:
    ENode_Func_RAWTOHEX() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// The greatest of the texts in code point order, the first of equal ones; the first NULL makes
// the result NULL.
class ENode_Func_GREATEST final : public ENode_Func_String {
public:
    ENode_Func_GREATEST() noexcept;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;

protected:
    bool Compute(RecID recID, std::u16string& result) override;
};

// FORMAT takes its two arguments but has no formatting to offer: `Prepare` refuses it as an
// unsupported feature, so no statement runs it.
class ENode_Func_Format final : public ENode_Func_String {
public:
    ENode_Func_Format() noexcept;

    smart_ptr<I_ENode> Prepare(Environment* environment) override;

protected:
    bool Compute(RecID, std::u16string&) override { return true; }
};

// The concatenation, replacement and character functions SQL calls by name.
std::span<const BuiltinFunction> JoiningFunctions() noexcept;

}  // namespace kor
