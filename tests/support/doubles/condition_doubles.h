#pragma once

// Conditions for CHECK constraints, built in code over the fields of a table, and a condition
// compiler that stands in for the SQL layer's.

#include <functional>
#include <map>
#include <string>

#include "constraints/check_constraint.h"
#include "expressions/constants.h"
#include "expressions/result_kinds.h"
#include "kor/field.h"

namespace kor::test {

// Reads a field: the value being written for RecID 0, the stored value otherwise.
class FieldLeaf final : public ENode {
public:
    explicit FieldLeaf(I_FieldEx& field) : ENode(kNodeField), mField(field) { mDataType = kDataInteger; }

    i64 get_LLong(RecID rec) override {
        smart_ptr<I_Value> value = mField.get_Value();
        if (rec != 0) {
            ++storedReads;
            value = value->Clone(false);
            mField.ReadRecValue(rec, value);
        }
        mIsNull = value->get_IsNull();
        return mIsNull ? 0 : value->get_LLong();
    }
    i32 get_Long(RecID rec) override { return static_cast<i32>(get_LLong(rec)); }
    bool RefersToField(smart_ptr<I_Field> field) override { return field.get() == static_cast<I_Field*>(&mField); }
    smart_ptr<I_Field> FindField() override { return smart_ptr<I_Field>(static_cast<I_Field*>(&mField)); }
    smart_ptr<I_Table> get_Table() override { return mField.get_Table(); }

    int storedReads = 0;

private:
    I_FieldEx& mField;
};

// 1 when the first argument is at least the second, NULL when either is NULL.
class AtLeast final : public ENode_Func_Int {
public:
    AtLeast(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : ENode_Func_Int(std::move(a), std::move(b)) {
        put_Name(">=");
        put_Limits(2, 2);
    }
    i64 get_LLong(RecID rec) override {
        const i64 a = ArgLLong(1, rec);
        if (IsNull()) return 0;
        const i64 b = ArgLLong(2, rec);
        if (IsNull()) return 0;
        return a >= b ? 1 : 0;
    }
    i32 get_Long(RecID rec) override { return static_cast<i32>(get_LLong(rec)); }
};

inline smart_ptr<FieldLeaf> Read(I_FieldEx& field) { return make_counted<FieldLeaf>(field); }
inline smart_ptr<I_ENode> AtLeastOf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return make_counted<AtLeast>(std::move(a), std::move(b));
}
inline smart_ptr<I_ENode> Number(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }

// Compiles the texts it was taught; any other text does not parse. It is installed for as
// long as it lives, in place of the compiler installed before.
class TestConditionCompiler final : public I_ConditionCompiler {
public:
    using Builder = std::function<smart_ptr<I_ENode>()>;

    TestConditionCompiler() : mPrevious(GetConditionCompiler()) { InstallConditionCompiler(this); }
    ~TestConditionCompiler() { InstallConditionCompiler(mPrevious); }
    TestConditionCompiler(const TestConditionCompiler&) = delete;
    TestConditionCompiler& operator=(const TestConditionCompiler&) = delete;

    smart_ptr<I_ENode> CompileCondition(I_Table& table, const String& text) override {
        compiledFor = &table;
        const auto it = texts.find(text.toUTF8());
        return it == texts.end() ? nullptr : it->second();
    }
    smart_ptr<I_ENode> BindCondition(I_Table& table, const smart_ptr<I_ENode>&) override {
        boundFor = &table;
        return bound ? bound() : nullptr;
    }
    void RefuseForNewConstraint(const smart_ptr<I_ENode>&) override {}

    std::map<std::string, Builder> texts;
    // What binding turns a given tree into; unset keeps the tree.
    Builder bound;
    I_Table* compiledFor = nullptr;
    I_Table* boundFor = nullptr;

private:
    I_ConditionCompiler* const mPrevious;
};

}  // namespace kor::test

namespace kor::test {

// No condition compiler for as long as it lives.
class NoConditionCompiler final {
public:
    NoConditionCompiler() : mPrevious(GetConditionCompiler()) { InstallConditionCompiler(nullptr); }
    ~NoConditionCompiler() { InstallConditionCompiler(mPrevious); }
    NoConditionCompiler(const NoConditionCompiler&) = delete;
    NoConditionCompiler& operator=(const NoConditionCompiler&) = delete;

private:
    I_ConditionCompiler* const mPrevious;
};

}  // namespace kor::test
