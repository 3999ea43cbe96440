#pragma once

#include "expressions/constants.h"
#include "expressions/node_explain.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// A parameter marker: "?" numbered by its place in the statement, or ":n". It stands for the
// n-th of the statement's bound values and reads that value object directly, so the host may
// refill the object between runs. Type, length and NULL flag are read from the value at every
// evaluation. `Prepare` keeps the environment's array of bound values, not the environment:
// the copies that operands and subqueries are checked in go once checked, while the array is
// shared by every copy and, for a cached plan, refilled with the values of each run.
//
// The node stays a value-less constant (node kind "other"): the planner takes its value of the
// current run and makes the plan anew for the next one.
class ENode_Const_Bind final : public ENode_Const, public I_SqlNode {
public:
    explicit ENode_Const_Bind(u32 number) noexcept : ENode_Const(kNodeOther), mNumber(number) {}

    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode_Const_Bind, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    u32 get_Number() const noexcept { return mNumber; }
    // The bound value object of this run, checked as every evaluation checks it.
    I_Value& get_BoundValue() { return Bind(); }

    ENodeDataType get_DataType() override;
    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override;
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    ELengthState get_LengthState() override;
    u32 get_MaxLength(RecID recID) override;
    u32 ComputeMaxLength(RecID recID) override { return get_MaxLength(recID); }
    void ComputeLengthState() override {}
    VALUE_TYPE get_FieldType(u16& flag, u32& length) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    smart_ptr<I_ENode> Simplify() override { return nullptr; }
    // The bound value object itself.
    smart_ptr<I_Value> MakeValue() override;
    void DumpValue(I_OStream& stream) override;

    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment* env) override;

private:
    ~ENode_Const_Bind() override = default;

    // The bound value of this number among the values kept by `Prepare`, with the node's type,
    // length and NULL flag taken from it; throws 0x07004 without bound values and 0x07001 for
    // a number beyond them, an empty entry or a value of a kind no expression holds.
    I_Value& Bind();

    const u32 mNumber;
    smart_ptr<I_Value> mValue;
    smart_ptr<ArrayOfSmartPtrs<I_Value>> mValues;
    bool mPrepared = false;
};

// The node of the marker numbered `number`.
smart_ptr<I_ENode> CreateConstBind(u32 number);

}  // namespace kor::ksql
