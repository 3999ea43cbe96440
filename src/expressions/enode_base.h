#pragma once

#include <limits>

#include "expressions/node.h"
#include "kor/enode.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/sets/set.h"
#include "kshared/values/range.h"

namespace kor {

// How two results compare, by their data kinds.
enum ECompareType : u32 {
    kCompareNone = 0,
    kCompareAsInteger = 1,
    kCompareAsDouble = 2,
    kCompareAsString = 3,
};

// The base of every expression node. It keeps what all nodes share (their kind, the kind of
// their result, the NULL flag of the last evaluation, what is known of their text length)
// and answers every operation so that a leaf overrides only what it knows: a value it does
// not compute reads as NULL.
class ENode : public I_ENode, public Node {
public:
    explicit ENode(ENodeKind kind) noexcept : mNodeKind(kind) {}

    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode, I_ENode, I_Node>(this, iid);
    }

    ENodeKind get_NodeKind() override { return mNodeKind; }
    ENodeDataType get_DataType() override { return mDataType; }
    ENodeSpecialTag get_SpecialTag() override { return kTagNone; }
    bool IsConstant() override { return false; }
    bool IsNull() override { return mIsNull; }

    bool IsLeaf() override { return true; }
    u32 get_ChildCount() override { return 0; }
    smart_ptr<I_ENode> get_Child(u32) override { return nullptr; }
    bool IsAggregate() override { return false; }

    u32 get_JoinIndex() override { return 0; }
    smart_ptr<I_Table> get_Table() override { return nullptr; }
    void put_ValuesPresent(bool present) override;

    void BindAggregate(u32, u32) override {}
    void put_AggregateInput(smart_ptr<I_Unknown>) override {}
    void put_AggregateOutput(smart_ptr<I_Unknown>) override {}
    void PositionOnRow(std::span<const RecID> rows) override;

    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void AssignValue(smart_ptr<I_ENode>) override {}

    ELengthState get_LengthState() override;
    u32 get_MaxLength(RecID recID) override;
    u32 get_BufferLength(RecID recID) override;
    u32 ComputeMaxLength(RecID) override { return mMaxLength; }
    void ComputeLengthState() override { mLengthState = kLengthUnbounded; }

    bool IsModified() override { return false; }
    bool RefersToField(smart_ptr<I_Field>) override { return false; }
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    smart_ptr<I_Field> FindField() override { return nullptr; }
    I_Collator* get_Collator() override { return mCollator; }
    smart_ptr<I_Field> get_Field() override { return nullptr; }

    LockResult LockLinkedRecords(smart_ptr<Set>, LockMode, u16) override { return std::nullopt; }
    bool UnlockLinkedRecords(smart_ptr<Set>, u16) override { return true; }

    smart_ptr<I_ENode> Prepare(Environment*) override { return nullptr; }
    smart_ptr<I_ENode> Simplify() override { return nullptr; }

    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>>) override { return true; }
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>>) override {}

    u32 IndexOfArgument(smart_ptr<I_ENode>) override { return 0; }
    void RemoveArgumentNode(smart_ptr<I_ENode>) override {}
    void RemoveArgument(u32) override {}
    void put_Argument(u32, smart_ptr<I_ENode>) override {}

    bool IsEqual(smart_ptr<I_ENode> other) override;
    smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() override { return nullptr; }
    smart_ptr<I_Value> MakeValue() override { return nullptr; }

    // Appends an argument; only nodes with arguments keep it.
    virtual void AddArgument(smart_ptr<I_ENode>) {}

protected:
    ~ENode() override = default;

    // The NULL state of a getter that computes no value: flag set, zero answer.
    template <class T>
    T NullResult() noexcept {
        mIsNull = true;
        return T{};
    }

    const ENodeKind mNodeKind;
    ENodeDataType mDataType = kDataUnknown;
    bool mIsNull = false;
    ELengthState mLengthState = kLengthNotComputed;
    u32 mMaxLength = 0;
    I_Collator* mCollator = nullptr;  // borrowed from the locale settings that own it
};

// Whether a result kind is a date, a time or a date-time.
constexpr bool IsDateKind(u32 kind) noexcept { return kind == kDataDateTime || kind == kDataDate || kind == kDataTime; }

// How results of kinds `a` and `b` compare: any date or time kind makes it integral, a text
// against a number compares as doubles.
ECompareType GetCompareType(u32 a, u32 b) noexcept;
// The first range a predicate allows, or null.
smart_ptr<Range> GetFirstRange(I_ENode& predicate);

// Dumps each node of `nodes` in turn, at the stream's current indentation.
void DumpENodeArray(I_OStream& stream, const ArrayOfSmartPtrs<I_ENode>& nodes);

// Copies `length` units of `text` into a caller's buffer of `capacity` units (the zero
// included), cut to `capacity - 1`, and returns the place of the zero it writes.
UChar* CopyTextToBuffer(const UChar* text, size_t length, UChar* buffer, u32 capacity) noexcept;

}  // namespace kor

namespace kor {

// A double cut toward zero to an integer type; values beyond the type's range give its
// nearest bound, and NaN gives 0.
template <class Int>
Int TruncateDouble(double value) noexcept {
    if (value != value) return 0;
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    // 2^(bits - 1) exactly, the first double above the range.
    constexpr double kHigh = -kLow;
    if (value <= kLow) return std::numeric_limits<Int>::min();
    if (value >= kHigh) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace kor
