#pragma once

// Small nodes and a stream for tests of expression trees.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expressions/constants.h"
#include "expressions/result_kinds.h"
#include "expressions/support/memory_stream.h"
#include "kor/field.h"
#include "kshared/base/exception.h"

namespace kor::test {

// A leaf that reads one table of the FROM list, or a constant that names none; it holds an
// integer and a text, may be NULL, and may stand for a field.
class TestLeaf final : public ENode {
public:
    explicit TestLeaf(u32 joinIndex = 1) : ENode(kNodeField), mJoinIndex(joinIndex) { mDataType = kDataInteger; }

    // Independent of the join index: setting it doesn't change what get_JoinIndex answers.
    bool constant = false;
    // Takes effect at the next getter call, when it is copied into mIsNull.
    bool null = false;
    bool aggregate = false;
    i64 number = 0;
    std::u16string text;
    smart_ptr<I_Field> field;
    // A plain pointer the leaf doesn't own; the test must keep the collator alive.
    I_Collator* collator = nullptr;
    u32 maxLength = 0;  // what the leaf claims, however long its text is
    // Goes up by one with each call of a numeric getter or CopyString, so a test can tell whether
    // an argument was evaluated at all.
    int evaluations = 0;

    u32 get_JoinIndex() override { return mJoinIndex; }
    bool IsConstant() override { return constant; }
    bool IsAggregate() override { return aggregate; }
    smart_ptr<I_Field> FindField() override { return field; }
    smart_ptr<I_Field> get_Field() override { return field; }
    I_Collator* get_Collator() override { return collator; }
    void put_DataType(ENodeDataType kind) { mDataType = kind; }
    void put_JoinIndex(u32 index) { mJoinIndex = index; }

    i32 get_Long(RecID) override { return static_cast<i32>(Evaluate(number)); }
    i64 get_LLong(RecID) override { return Evaluate(number); }
    double get_Double(RecID) override { return static_cast<double>(Evaluate(number)); }
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override {
        // Called for the count and the NULL state; its result is dropped. The text is separate
        // from `number`, so a leaf with number 5 and no text set gives 5 and an empty string.
        Evaluate(0);
        if (null) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
        return CopyTextToBuffer(text.data(), text.size(), buffer, capacity);
    }
    u32 ComputeMaxLength(RecID) override { return maxLength; }

private:
    // Common path of the getters: counts the call, publishes the NULL state and turns the value
    // into 0 when the leaf is NULL.
    i64 Evaluate(i64 value) {
        ++evaluations;
        mIsNull = null;
        return null ? 0 : value;
    }
    u32 mJoinIndex;
};

inline smart_ptr<TestLeaf> Leaf(u32 joinIndex = 1) { return make_counted<TestLeaf>(joinIndex); }

// A function whose name, limits and merge rule a test sets. Its numbers are the sum of its
// arguments and its text their concatenation, each NULL when one argument is.
class TestFunction final : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    // Returned unchanged by get_MergeRule, so it must be set before whatever asks for the rule.
    MergeRule rule;

    void SetName(const char* name) { put_Name(name); }
    void SetLimits(u16 minimum, u16 maximum) { put_Limits(minimum, maximum); }

    // Arguments are numbered from 1. The loop stops at the first NULL, so later arguments are not
    // evaluated, which the leaves' counters make visible.
    i64 get_LLong(RecID recID) override {
        i64 sum = 0;
        for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
            // Adding as unsigned makes an overflow wrap, where signed addition would be undefined:
            // the largest i64 plus 1 becomes the smallest.
            sum = static_cast<i64>(static_cast<u64>(sum) + static_cast<u64>(ArgLLong(i, recID)));
            if (IsNull()) return 0;
        }
        // Needed when there are no arguments: the loop then sets nothing, and a NULL from an
        // earlier call would linger.
        mIsNull = false;
        return sum;
    }
    // Adds in 64 bits and keeps the low 32: a sum of 4294967301 comes back as 5.
    i32 get_Long(RecID recID) override { return static_cast<i32>(get_LLong(recID)); }
    double get_Double(RecID recID) override {
        double sum = 0.0;
        for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
            sum += ArgDouble(i, recID);
            if (IsNull()) return 0.0;
        }
        mIsNull = false;
        return sum;
    }
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override {
        std::u16string joined;
        for (u32 i = 1; i <= get_ArgumentCount(); ++i) {
            // Parts are fetched whole, so the caller's capacity alone decides where the joined
            // text is cut.
            std::optional<String> part = Argument(i).get_String(recID, kNoLengthLimit);
            if (!part) {
                // The argument is asked directly here, so the function has to record the NULL
                // itself.
                mIsNull = true;
                return CopyTextToBuffer(nullptr, 0, buffer, capacity);
            }
            joined += part->view();
        }
        mIsNull = false;
        return CopyTextToBuffer(joined.data(), joined.size(), buffer, capacity);
    }
    MergeRule get_MergeRule() override { return rule; }
};

// The order given is the argument order, and an empty list is allowed, for functions called
// without arguments.
inline smart_ptr<ArrayOfSmartPtrs<I_ENode>> Args(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
    for (const auto& node : nodes) list->AddItem(node);
    return list;
}

inline smart_ptr<TestFunction> Func(std::initializer_list<smart_ptr<I_ENode>> nodes, const char* name = "F") {
    auto f = make_counted<TestFunction>(Args(nodes));
    f->SetName(name);
    return f;
}

inline smart_ptr<I_ENode> Int(i64 v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
inline smart_ptr<I_ENode> Dbl(double v) { return smart_ptr<I_ENode>(new ENode_Double(v)); }
inline smart_ptr<I_ENode> Str(const char* utf8) { return smart_ptr<I_ENode>(new ENode_Str(std::string(utf8))); }
inline smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

inline std::string TextOf(I_ENode& node, i32 limit = kNoLengthLimit) {
    std::optional<String> text = node.get_String(0, limit);
    return text ? text->toUTF8() : std::string("<none>");
}

// Runs f and returns a copy of the xException it throws; exceptions of other types pass through.
// If nothing is thrown the test is marked as failed but goes on, and the caller gets an exception
// with code 0 to compare.
template <class F>
xException CaughtFrom(F&& f) {
    try {
        f();
    } catch (const xException& e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return xException(0u);
}

// A missing text becomes an empty string, so the caller can't tell the two apart.
inline std::string TextArg(const xException& e, int index) {
    const UChar* t = e.get_Text(index);
    return t ? String(t).toUTF8() : std::string();
}

}  // namespace kor::test
