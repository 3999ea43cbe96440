#pragma once

#include "expressions/enode_base.h"

namespace kor {

// The value holder of a variable or of an OUT or INOUT parameter. Expressions that read the
// variable hold this node, so a later assignment changes what they read without touching
// them. Every expression operation is answered by the target, the node the variable stands
// for at the moment; until the first assignment that is a NULL literal.
//
// An assignment evaluates its source once and keeps a private constant of the result. It
// writes into the current target when that keeps the target's kind (a target of the same data
// kind, a target that is itself a variable, or a source that reads this node), and otherwise
// makes the copy the new target, so the variable takes the source's kind. Nothing stays bound
// to the source: a later change of the source does not reach the variable.
//
// Only a procedure call binds a parameter to the caller's variable (`BindCallerVariable`);
// from then on every assignment passes on to that variable.
class ENode_Indirect final : public ENode {
public:
    ENode_Indirect();

    // Makes `variable` (the caller's variable, as expressions read it) the target for good.
    // Throws `xMethodError` when the binding would make the node reach itself.
    void BindCallerVariable(smart_ptr<I_ENode> variable);
    bool get_IsBound() const noexcept { return mBound; }
    // Exchanges what the two holders stand for, bindings included. A procedure call sets the
    // caller's state of its variables aside in a spare holder this way, so that a recursive call
    // runs with fresh variables, and gives it back when the call ends.
    void SwapBinding(ENode_Indirect& other) noexcept;

    ENodeKind get_NodeKind() override { return mTarget->get_NodeKind(); }
    ENodeDataType get_DataType() override { return mTarget->get_DataType(); }
    ENodeSpecialTag get_SpecialTag() override { return mTarget->get_SpecialTag(); }
    bool IsConstant() override { return mTarget->IsConstant(); }
    bool IsNull() override { return mTarget->IsNull(); }

    bool IsLeaf() override { return mTarget->IsLeaf(); }
    u32 get_ChildCount() override { return mTarget->get_ChildCount(); }
    smart_ptr<I_ENode> get_Child(u32 position) override { return mTarget->get_Child(position); }
    bool IsAggregate() override { return mTarget->IsAggregate(); }

    u32 get_JoinIndex() override { return mTarget->get_JoinIndex(); }
    smart_ptr<I_Table> get_Table() override { return mTarget->get_Table(); }
    void put_ValuesPresent(bool present) override { mTarget->put_ValuesPresent(present); }

    void BindAggregate(u32 first, u32 second) override { mTarget->BindAggregate(first, second); }
    void put_AggregateInput(smart_ptr<I_Unknown> input) override { mTarget->put_AggregateInput(std::move(input)); }
    void put_AggregateOutput(smart_ptr<I_Unknown> output) override { mTarget->put_AggregateOutput(std::move(output)); }
    void PositionOnRow(std::span<const RecID> rows) override { mTarget->PositionOnRow(rows); }

    // A text read as a number is the number it spells, and one that spells none is refused
    // (0x62507): an expression checked while the variable held a number reads it so.
    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override { return mTarget->get_String(recID, limit); }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override {
        return mTarget->CopyString(recID, buffer, capacity);
    }
    void AssignValue(smart_ptr<I_ENode> source) override;

    ELengthState get_LengthState() override { return mTarget->get_LengthState(); }
    u32 get_MaxLength(RecID recID) override { return mTarget->get_MaxLength(recID); }
    u32 get_BufferLength(RecID recID) override { return mTarget->get_BufferLength(recID); }
    u32 ComputeMaxLength(RecID recID) override { return mTarget->ComputeMaxLength(recID); }
    void ComputeLengthState() override { mTarget->ComputeLengthState(); }

    bool IsModified() override { return mTarget->IsModified(); }
    bool RefersToField(smart_ptr<I_Field> field) override { return mTarget->RefersToField(std::move(field)); }
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override { return mTarget->get_FieldType(flag, length); }
    smart_ptr<I_Field> FindField() override { return mTarget->FindField(); }
    I_Collator* get_Collator() override { return mTarget->get_Collator(); }
    smart_ptr<I_Field> get_Field() override { return mTarget->get_Field(); }

    LockResult LockLinkedRecords(smart_ptr<Set> records, LockMode mode, u16 owner) override {
        return mTarget->LockLinkedRecords(std::move(records), mode, owner);
    }
    bool UnlockLinkedRecords(smart_ptr<Set> records, u16 owner) override {
        return mTarget->UnlockLinkedRecords(std::move(records), owner);
    }

    // A replacement that the target answers becomes the new target and is answered as well.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // A replacement is answered but does not become the target.
    smart_ptr<I_ENode> Simplify() override { return mTarget->Simplify(); }

    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override {
        return mTarget->UsesOnlyFields(std::move(fields));
    }
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override {
        mTarget->CollectFields(std::move(fields));
    }

    u32 IndexOfArgument(smart_ptr<I_ENode> argument) override { return mTarget->IndexOfArgument(std::move(argument)); }
    void RemoveArgumentNode(smart_ptr<I_ENode> argument) override { mTarget->RemoveArgumentNode(std::move(argument)); }
    void RemoveArgument(u32 position) override { mTarget->RemoveArgument(position); }
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override {
        mTarget->put_Argument(position, std::move(argument));
    }

    bool IsEqual(smart_ptr<I_ENode> other) override { return mTarget->IsEqual(std::move(other)); }
    smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() override { return mTarget->BuildRanges(); }
    smart_ptr<I_Value> MakeValue() override { return mTarget->MakeValue(); }

    // One line: the target is not shown.
    void Dump(I_OStream& stream) override;

private:
    bool WritesThrough(I_ENode& source);

    smart_ptr<I_ENode> mTarget;  // never empty
    bool mBound = false;
    bool mPassesOn = false;  // bound to a caller's variable by a procedure call
};

}  // namespace kor
