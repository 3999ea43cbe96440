#pragma once

#include <vector>

#include "expressions/enode_base.h"

namespace kor {

// Which nested nodes a function may take into its own argument list.
enum class EMergeFamily : u8 {
    kNone,
    kPredicate,  // by predicate kind code
    kOperator,   // by operator code
};

enum class EMergePlaces : u8 {
    kAnywhere,   // associative: (a + b) + c and a + (b + c)
    kFirstOnly,  // left-associative only: (a - b) - c
};

struct MergeRule {
    EMergeFamily family = EMergeFamily::kNone;
    u32 code = 0;
    EMergePlaces places = EMergePlaces::kAnywhere;
};

// The deepest expression that `Prepare` accepts. Evaluation and every walk recurse through
// the tree, and chains of operators stay as deep as they were written.
inline constexpr u32 kMaxExpressionDepth = 8192;

// The base of every node with arguments: functions, operators, predicates, aggregates. It
// owns the ordered argument list and checks its length against the limits the class sets,
// answers the tree operations from the arguments, infers its data kind from them, makes
// values of its result and dumps itself with its arguments one level deeper.
//
// Every operand a class evaluates is one of its arguments, so that every walk (fields,
// tables, join index, aggregates, NULL-safety of rows) reaches all of them.
class ENode_Func : public ENode {
public:
    // The maximum that means any number of arguments up to this one.
    static constexpr u16 kAnyCount = 0xFFFF;

    ENode_Func() noexcept : ENode(kNodeFunction) {}
    explicit ENode_Func(smart_ptr<I_ENode> a1);
    ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);
    ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3);
    // `name` is the dump name that a refused count of arguments reports; a subclass that sets
    // its name later passes it here, since the count is checked before its constructor runs.
    explicit ENode_Func(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments, const char* name = nullptr);

    ENodeDataType get_DataType() override;
    bool IsConstant() override;
    bool IsLeaf() override { return false; }
    u32 get_ChildCount() override { return get_ArgumentCount(); }
    smart_ptr<I_ENode> get_Child(u32 position) override;
    bool IsAggregate() override;
    u32 get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void BindAggregate(u32 first, u32 second) override;
    void put_AggregateInput(smart_ptr<I_Unknown> input) override;
    void put_AggregateOutput(smart_ptr<I_Unknown> output) override;
    bool IsModified() override;
    bool RefersToField(smart_ptr<I_Field> field) override;
    smart_ptr<I_Field> FindField() override;
    I_Collator* get_Collator() override;
    smart_ptr<I_Field> get_Field() override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    bool UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    void CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) override;
    u32 IndexOfArgument(smart_ptr<I_ENode> argument) override;
    void RemoveArgumentNode(smart_ptr<I_ENode> argument) override;
    void RemoveArgument(u32 position) override;
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override;
    smart_ptr<I_Value> MakeValue() override;
    void AddArgument(smart_ptr<I_ENode> argument) override;
    void Dump(I_OStream& stream) override;

    // Replaces the whole argument list; a null item becomes a node that reads as NULL. A list
    // outside the limits throws 0x9050C or 0x9050D and leaves the node as it was.
    void put_Arguments(smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);
    // Throws 0x9050C or 0x9050D for a count outside the limits, naming the function `shown`:
    // the name the caller wrote, which may be another of its names.
    void CheckCount(u32 count, const char* shown) const;

    const char* get_Name() const noexcept { return mName; }
    u32 get_ArgumentCount() const noexcept { return static_cast<u32>(mArguments.size()); }
    u32 get_ArgumentRoom() const noexcept { return static_cast<u32>(mArguments.capacity()); }
    u16 get_MinCount() const noexcept { return mMinCount; }
    u16 get_MaxCount() const noexcept { return mMaxCount; }

    // The kind of the last argument whose kind is double, text, date or time; else integer.
    virtual void InferDataType();
    // The node's own line: its name and join index.
    virtual void DumpHeader(I_OStream& stream);
    // Folds the constant arguments of an order-free operator into one constant behind the
    // others; a NULL among them folds to a NULL constant.
    void FoldConstantArguments();
    // Takes the arguments of nested nodes of the same operation into this one where that
    // keeps the value, all the way down.
    void FlattenNested();
    virtual MergeRule get_MergeRule() { return {}; }

protected:
    ~ENode_Func() override;

    void put_Name(const char* name) noexcept { mName = name; }
    void put_Limits(u16 minimum, u16 maximum) noexcept {
        mMinCount = minimum;
        mMaxCount = maximum;
    }
    // A kind that no argument changes and that `Prepare` keeps.
    void put_FixedDataType(ENodeDataType kind) noexcept {
        mDataType = kind;
        mFixedDataType = true;
    }

    // The argument at `position` (from 1), borrowed.
    I_ENode& Argument(u32 position) const noexcept { return *mArguments[position - 1]; }
    // An argument read at a getter's width; its NULL flag becomes this node's. A text argument
    // gives the number it spells, and one that spells none is refused with 0x62507.
    i32 ArgLong(u32 position, RecID recID) {
        I_ENode& argument = Argument(position);
        if (argument.get_DataType() == kDataString)
            return static_cast<i32>(static_cast<u32>(static_cast<u64>(NumberOfText(argument, recID).integer)));
        return Take(argument, argument.get_Long(recID));
    }
    i64 ArgLLong(u32 position, RecID recID) {
        I_ENode& argument = Argument(position);
        if (argument.get_DataType() == kDataString) return NumberOfText(argument, recID).integer;
        return Take(argument, argument.get_LLong(recID));
    }
    // The same for an argument that is a count, a position or a code, which a date's packed
    // form means nothing as: a date or time there is refused.
    i32 ArgLongOfNumber(u32 position, RecID recID) {
        if (IsDateKind(Argument(position).get_DataType())) RefuseDateAsNumber();
        return ArgLong(position, recID);
    }
    i64 ArgLLongOfNumber(u32 position, RecID recID) {
        if (IsDateKind(Argument(position).get_DataType())) RefuseDateAsNumber();
        return ArgLLong(position, recID);
    }
    double ArgDouble(u32 position, RecID recID) {
        I_ENode& argument = Argument(position);
        if (argument.get_DataType() == kDataString) return NumberOfText(argument, recID).real;
        return Take(argument, argument.get_Double(recID));
    }

public:
    // A date or time read as a number, which its packed form means nothing as: refused with
    // 0x0A000, naming the forms that work.
    [[noreturn]] static void RefuseDateAsNumber();

private:
    struct TextNumber {
        i64 integer = 0;
        double real = 0;
    };
    // The number a text argument spells on `recID`, 0 for NULL; its NULL flag becomes this node's.
    TextNumber NumberOfText(I_ENode& argument, RecID recID);

    template <class T>
    T Take(I_ENode& argument, T value) noexcept {
        mIsNull = argument.IsNull();
        return mIsNull ? T{} : value;
    }

    const char* mName = nullptr;  // static text
    std::vector<smart_ptr<I_ENode>> mArguments;
    u16 mMinCount = 0;
    u16 mMaxCount = kAnyCount;
    bool mFixedDataType = false;
    I_Field* mCachedField = nullptr;  // held by the field leaves below
};

}  // namespace kor
