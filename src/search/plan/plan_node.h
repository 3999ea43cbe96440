#pragma once

#include <vector>

#include "expressions/node.h"
#include "expressions/node_explain.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

class Plan;
class Predicate_Field;

// One node of a search plan: given the records still in question it returns those of the
// plan's table that satisfy its part of the condition.
//
// A null selection means all records of the table; the node never changes the selection it
// is given. A null result and an empty set both mean no record; the caller may change the
// returned set. With an explain node the node adds its own line under it; without one it does
// no explain work and reads no clock.
class PNode : public Node {
public:
    explicit PNode(Plan* plan) noexcept : mPlan(plan) {}

    void Dump(I_OStream& stream) override { DumpSelf(stream); }
    virtual void DumpSelf(I_OStream& stream) = 0;
    virtual smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain);
    // The records of the selection on which the node's condition is FALSE: neither TRUE nor
    // UNKNOWN. NOT answers these, so that a record whose operand is UNKNOWN stays out of both
    // the condition and its negation. Same selection and result rules as `Execute`; no
    // explain line.
    virtual smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection);
    // True when the node is answered from an index without reading records.
    virtual bool IsIndexed() { return false; }
    // The node's answer over all records in ascending RecID order, for a node that finds its
    // records without a set of the table's size (one key of an index): a look-up of a few
    // records then costs what it finds, not what the table holds. False when the node has no
    // such road and the caller runs `Execute`; otherwise `found` is the answer, null for none.
    virtual bool ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain);
    // Whether `ExecuteAsArraySet` answers, known before anything runs.
    virtual bool get_FindsAsArraySet() { return false; }
    // The records of `records` (ascending) on which the node's condition is TRUE, ascending;
    // null or empty for none, as `Execute` answers the same records. A node that reads records one by one reads only
    // these, so that an AND whose indexed operands found a few records costs what they found; any other node runs
    // `Execute` on a selection of them.
    virtual smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain);

    Plan* get_Plan() const noexcept { return mPlan; }

protected:
    ~PNode() override = default;

    // The plan owns its root and each node owns its operands, so a counted pointer back
    // would keep the tree alive forever.
    Plan* mPlan;
};

// The constant conditions: TRUE answers the selection itself (all records without one),
// FALSE no record.
class PNode_Select_All final : public PNode {
public:
    using PNode::PNode;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
};

// A constant UNKNOWN selects nothing as FALSE does, but its negation selects nothing too.
class PNode_Select_None final : public PNode {
public:
    explicit PNode_Select_None(Plan* plan, bool unknown = false) noexcept : PNode(plan), mUnknown(unknown) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;

private:
    bool mUnknown;
};

// NOT: the records of the selection on which its operand is FALSE.
class PNode_Not final : public PNode {
public:
    PNode_Not(Plan* plan, smart_ptr<PNode> operand) noexcept : PNode(plan), mOperand(std::move(operand)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    bool IsIndexed() override { return mOperand && mOperand->IsIndexed(); }

private:
    smart_ptr<PNode> mOperand;
};

// The nodes over a list of operands. AND and OR run the operands that an index answers first
// and the others on the records still in question.
class PNode_Pred : public PNode {
public:
    explicit PNode_Pred(Plan* plan) : PNode(plan) { mOperands.reserve(2); }
    void Dump(I_OStream& stream) override;
    // A null node is ignored.
    void AddOperand(smart_ptr<PNode> operand);
    u32 get_OperandCount() const noexcept { return static_cast<u32>(mOperands.size()); }

protected:
    ~PNode_Pred() override = default;
    // Moves the indexed operands to the front and answers how many there are.
    u32 Partition();

    std::vector<smart_ptr<PNode>> mOperands;
};

class PNode_Pred_And final : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    // When an indexed operand finds its records as an ArraySet, the other operands are asked
    // only about the records the indexed ones found.
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) override;
    bool get_FindsAsArraySet() override;
};

class PNode_Pred_Or final : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
};

// The base of every plan leaf over one field. The field searches on its index when it has
// one and record by record otherwise; the leaf does not decide which.
class PNode_Field : public PNode {
public:
    PNode_Field(Plan* plan, smart_ptr<I_FieldEx> field) noexcept : PNode(plan), mField(std::move(field)) {}

    bool IsIndexed() override { return mField->get_Indexed(); }
    // The records outside the leaf's answer whose value of the field is not NULL: a NULL
    // value makes a comparison UNKNOWN.
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    smart_ptr<I_FieldEx> get_Field() const noexcept { return mField; }

protected:
    ~PNode_Field() override = default;

    // Opens the leaf's explain line ("Field", the field's name, whether the field is indexed)
    // when `explain` is given.
    smart_ptr<Node_Explain> OpenLine(const smart_ptr<Node_Explain>& explain) const;
    // Closes it with the leaf's DO text, the result's count and the end tick.
    static void CloseLine(const smart_ptr<Node_Explain>& line, const char* action, const Set* result);
    static void CloseLine(const smart_ptr<Node_Explain>& line, const char* action, const smart_ptr<BitSet>& result) {
        CloseLine(line, action, result.get());
    }
    // The records of `records` whose value of the field is not NULL and passes `test` (every
    // such record without one), read one after the other into one value.
    smart_ptr<ArraySet> KeepPassing(const ArraySet& records, Predicate_Field* test) const;

    smart_ptr<I_FieldEx> mField;
};

// A plan cached by a query: its root node and the table searched.
class Plan final : public Unknown_Imp<I_Unknown> {
public:
    explicit Plan(smart_ptr<I_Table> table) noexcept : mTable(std::move(table)) {}

    // Runs the root over all records of the table.
    smart_ptr<BitSet> Execute(smart_ptr<Node_Explain> explain);
    // The same records, as an ascending ArraySet when the root finds them without a set of the
    // table's size, else as the BitSet of `Execute`; null when none.
    smart_ptr<Set> ExecuteAsSet(smart_ptr<Node_Explain> explain);

    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }
    const smart_ptr<PNode>& get_Root() const noexcept { return mRoot; }
    void put_Root(smart_ptr<PNode> root) noexcept { mRoot = std::move(root); }
    // Whether the plan holds values that may differ at the next run (variables, bound
    // parameters, the clock), taken as they were when it was made; such a plan is made anew
    // for every run.
    bool get_ReadsRunValues() const noexcept { return mReadsRunValues; }
    void put_ReadsRunValues(bool reads) noexcept { mReadsRunValues = reads; }

private:
    ~Plan() override = default;

    smart_ptr<PNode> mRoot;
    smart_ptr<I_Table> mTable;
    bool mReadsRunValues = false;
};

}  // namespace kor
