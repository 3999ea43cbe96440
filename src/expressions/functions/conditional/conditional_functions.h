#pragma once

#include <span>

#include "expressions/functions/function_table.h"
#include "expressions/functions/measures/argument_text.h"

namespace kor {

// The base of the nodes that answer with one of their arguments: its text may be any of
// theirs, so its bound is the largest of them, and it is unbounded when any of them is.
class ENode_Func_Choice : public ENode_Func {
public:
    using ENode_Func::ENode_Func;

    u32 ComputeMaxLength(RecID recID) override;
    void ComputeLengthState() override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // An unsigned 64-bit type when one of the values it answers with is of that type, so that
    // its values from 2^63 on are read as themselves and not as negative bits.
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;

protected:
    // Whether the node may answer with argument `position`: not a condition or a WHEN part.
    virtual bool IsResultPosition(u32 /*position*/) { return true; }
    // `value`, read from argument `position` at 64 bits, as the node's: a negative value of a
    // signed argument is refused (0x62507) where the node answers unsigned numbers.
    i64 TakeWhole(u32 position, i64 value) {
        if (value < 0 && !IsNull() && GivesUnsigned()) RefuseSignedIn(position, value);
        return value;
    }
    // Forgets whether the node answers unsigned numbers, once its arguments are prepared.
    void ForgetUnsigned() noexcept { mUnsignedKnown = false; }

    // The kind a function infers from its arguments, once those at `first` to `last` are each
    // known or the node is prepared. Before, a field not yet found leaves it unknown, so that a
    // comparison made at once waits for it rather than take a text or a date for a number.
    void InferOnceKnown(u32 first, u32 last);
    // The first data kind other than 0 among `positions`, or 0.
    ENodeDataType FirstKnownKind(u32 first, u32 last);
    // Refuses argument `position` with 0x9050B, naming it by `label`, when its kind is known and
    // differs from `kind`.
    void CheckKind(u32 position, ENodeDataType kind, const String& label);
    void CheckKind(u32 position, ENodeDataType kind, u32 number) { CheckKind(position, kind, NumberText(number)); }
    static String NumberText(u32 number);
    // The text of argument `position`, its NULL flag taken as this node's.
    std::optional<String> TakeString(u32 position, RecID recID, i32 limit);
    UChar* TakeCopy(u32 position, RecID recID, UChar* buffer, u32 capacity);
    // The NULL answer of the text getters.
    UChar* NullCopy(UChar* buffer, u32 capacity) noexcept;

private:
    bool GivesUnsigned();
    void RefuseSignedIn(u32 position, i64 value);

    bool mPrepared = false;
    bool mUnsignedKnown = false;
    bool mUnsigned = false;
};

// IF(condition, a, b): a when the condition holds, b when it is false or NULL, as a CASE
// chooses; only the chosen value is evaluated.
class ENode_Func_If final : public ENode_Func_Choice {
public:
    ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> then, smart_ptr<I_ENode> otherwise);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void InferDataType() override { InferOnceKnown(2, 3); }

protected:
    bool IsResultPosition(u32 position) override { return position != 1; }

private:
    // The place of the chosen value.
    u32 Choose(RecID recID, bool narrow);
};

// IFNULL(a, b): a unless it is NULL, else b, which is evaluated only then.
class ENode_Func_IfNull final : public ENode_Func_Choice {
public:
    ENode_Func_IfNull() noexcept;

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void InferDataType() override { InferOnceKnown(1, 2); }
};

// NULLIF(a, b): a, or NULL when a is NULL or equals b; a NULL b equals nothing. Both
// arguments must be of one kind, the first known one, and it decides how they compare: texts
// compare as texts whatever width their number is asked at, by the collation that `a = b`
// would take.
class ENode_Func_NullIf final : public ENode_Func_Choice {
public:
    ENode_Func_NullIf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void InferDataType() override { mDataType = FirstKnownKind(1, 2); }

protected:
    bool IsResultPosition(u32 position) override { return position == 1; }

private:
    template <class T>
    T Compare(T a, T b);
    // The first text when it stands, none for NULL.
    std::optional<std::u16string_view> TextResult(RecID recID);
    // The number the first text reads as when it stands.
    template <class T>
    T TextNumber(RecID recID);

    ArgumentText mFirst;
    ArgumentText mSecond;
};

// COALESCE(a, b, ...): the first argument that is not NULL; the later ones are not
// evaluated. All arguments must be of one kind, the first known one.
class ENode_Func_Coalesce final : public ENode_Func_Choice {
public:
    explicit ENode_Func_Coalesce(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void InferDataType() override { mDataType = FirstKnownKind(1, get_ArgumentCount()); }

private:
    template <class Getter>
    auto FirstPresent(Getter&& getter);
};

// The conditional function SQL calls by name; IF, NULLIF and COALESCE have forms of their own.
std::span<const BuiltinFunction> ConditionalFunctions() noexcept;

}  // namespace kor
