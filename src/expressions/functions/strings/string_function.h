#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expressions/functions/function_table.h"
#include "expressions/functions/measures/argument_text.h"

namespace kor {

class I_Locale;

// The base of the functions whose result is a text. A function computes its whole result into
// a buffer the node keeps from one record to the next; both text getters then hand out that
// result, cut only by the caller's limit or capacity, so that they always agree, and the
// numbers are read from it. Lengths, positions and counts are in UTF-16 code units.
class ENode_Func_String : public ENode_Func {
public:
    ENode_Func_String() noexcept { put_FixedDataType(kDataString); }
    explicit ENode_Func_String(smart_ptr<I_ENode> a1) : ENode_Func(std::move(a1)) { put_FixedDataType(kDataString); }
    ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode_Func(std::move(a1), std::move(a2)) {
        put_FixedDataType(kDataString);
    }
    ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3)
        : ENode_Func(std::move(a1), std::move(a2), std::move(a3)) {
        put_FixedDataType(kDataString);
    }

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // The first argument's maximum length.
    u32 ComputeMaxLength(RecID recID) override;
    // Binds the locale of the one localizable field among the arguments; over two such fields
    // the function has no locale of its own.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void InferDataType() override { mDataType = kDataString; }

    // The locale that case mapping follows, or null for the process default.
    I_Locale* get_Locale() const noexcept { return mLocale; }

protected:
    // Writes the result on `recID` into `result`, which comes empty, and answers false when the
    // result is NULL. Whatever a function leaves in `result` for a NULL is ignored.
    virtual bool Compute(RecID recID, std::u16string& result) = 0;

    // The whole text of an argument, valid until the same argument is read again, or none when
    // it is NULL; its NULL flag becomes this node's.
    std::optional<std::u16string_view> ArgText(u32 position, RecID recID);
    // An argument read as a 32-bit count, or none when it is NULL.
    std::optional<i32> ArgCount(u32 position, RecID recID);
    // A count of an argument that is constant, read once without a record; none otherwise.
    std::optional<i32> ConstantCount(u32 position);
    // Whether a length given to ReserveResult is the result's own or only bounds it from
    // below, as one made of a count held at the largest 32-bit one does.
    enum class EResultLength { kExact, kAtLeast };
    // kAtLeast for a count that ArgCount or ConstantCount may have held.
    static EResultLength LengthOfCount(i32 count) noexcept;
    // Makes room for a result of `length` units; a text beyond what one value may hold is
    // refused with 0x53502, naming the function and both lengths, rather than attempted.
    void ReserveResult(std::u16string& result, u64 length, EResultLength known = EResultLength::kExact) const;
    static constexpr u64 kLongestResult = u64{1} << 28;

    // Fixed while the first argument's length is, else unbounded.
    void TakeFirstLengthState();
    // Unbounded when any of the given arguments is, else fixed.
    void TakeLengthStateOf(std::initializer_list<u32> positions);

private:
    // Runs `Compute` into the node's buffer and sets the NULL flag; null for NULL.
    const std::u16string* Evaluate(RecID recID);

    // How one argument's text is read: a text function of this family hands over its own
    // result, so nested functions compute each level once; any other node copies into a buffer.
    struct ArgumentSlot {
        smart_ptr<I_ENode> node;  // the argument the slot was resolved for, held so it stays that one
        ENode_Func_String* function = nullptr;
        ArgumentText copy;
    };

    I_Locale* mLocale = nullptr;  // owned by the field's locale settings
    std::u16string mResult;
    std::vector<ArgumentSlot> mSlots;
};

// The text of the decimal `value`, kept by a node whose result is fixed.
std::u16string DecimalText(i64 value);

}  // namespace kor
