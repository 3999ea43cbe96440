#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "expressions/date_constants.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "expressions/functions/conditional/case_expressions.h"
#include "expressions/functions/dates/date_time_function.h"
#include "expressions/functions/dates/date_time_functions.h"
#include "expressions/functions/function_calls.h"
#include "expressions/functions/strings/case_trim_functions.h"
#include "expressions/functions/strings/joining_functions.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "expressions/registry/function_registry.h"
#include "expressions/support/expression_doubles.h"
#include "fields/support/columns.h"
#include "frame/expression_properties.h"

// Every allocation of this program passes here, so that a test can count those of one call.
namespace {
thread_local long tAllocations = 0;
}

// Every form that frees with `free` allocates with `malloc`, or the sanitizer sees mismatched
// pairs (the engine's locales come from a nothrow `new`).
void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The forms that do not throw pair with the same release, so that every allocation of the
// program is counted and freed alike.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kor::test {
namespace {

class Twice final : public ENode_Func_Num {
public:
    using ENode_Func_Num::ENode_Func_Num;
    i64 get_LLong(RecID recID) override { return 2 * ArgLLong(1, recID); }
    i32 get_Long(RecID recID) override { return 2 * ArgLong(1, recID); }
    double get_Double(RecID recID) override { return 2 * ArgDouble(1, recID); }
};

TEST(Evaluation, OfANumericTreeAllocatesNothing) {
    auto column = Leaf();
    column->number = 21;
    smart_ptr<I_ENode> tree(new ENode_Func_Double(smart_ptr<I_ENode>(new Twice(column))));
    smart_ptr<I_ENode> sum = Func({smart_ptr<I_ENode>(new Twice(column)), Int(1), Dbl(0.5)});
    tree->Prepare(nullptr);
    sum->Prepare(nullptr);
    UChar buffer[32];
    const long before = tAllocations;
    for (RecID rec = 1; rec <= 100; ++rec) {
        sum->get_LLong(rec);
        sum->get_Double(rec);
        sum->get_Long(rec);
        smart_ptr<I_ENode> twice = sum->get_Child(1);
        twice->CopyString(rec, buffer, 32);
        tree->get_LLong(rec);
    }
    EXPECT_EQ(tAllocations - before, 0);
    // The count sees what does allocate: a text of its own.
    sum->get_String(0, kNoLengthLimit);
    EXPECT_GT(tAllocations - before, 0);
    EXPECT_EQ(sum->get_LLong(0), 43);
    EXPECT_EQ(std::u16string(buffer), u"42");
}

// Each leaf reads every record into the holder it made once; a calculated field's value is
// worked out into the caller's value.
TEST(Evaluation, OfFieldLeavesAndOfACalculatedFieldAllocatesNothing) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(100);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> d = AddColumn(table, "d", kTypeDouble);
    smart_ptr<I_FieldEx> s = AddColumn(table, "s", kTypeString);
    for (RecID rec = 1; rec <= 100; ++rec) {
        WriteNumber(*a, rec, rec);
        WriteNumber(*d, rec, rec);
        s->get_ValueForChange(kChangeWithoutOldValue)->put_String(String("12"));
        s->WriteRecord(rec);
    }
    // A sum of real kind (the kind of its last argument that is no integer), which the LLong
    // field takes by its number; the text reads as the number it spells.
    smart_ptr<I_ENode> sum =
        Func({MakeTypedFieldNode(a, kAliasNone), MakeTypedFieldNode(s, kAliasNone), MakeTypedFieldNode(d, kAliasNone)});
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodTree(smart_ptr<I_Unknown>(sum)));
    smart_ptr<I_FieldEx> total = CreateTableField(table, String("total"), kTypeLLong, kFieldNoFlags, properties);
    smart_ptr<I_Value> value = total->get_Value()->Clone(false);

    i64 all = 0;
    const long before = tAllocations;
    for (RecID rec = 1; rec <= 100; ++rec) {
        total->ReadRecValue(rec, value);
        all += value->get_LLong() + sum->get_LLong(rec) + i64(sum->get_Double(rec));
    }
    EXPECT_EQ(tAllocations - before, 0);
    EXPECT_EQ(all, 3 * (5050 + 5050 + 1200));
}

smart_ptr<I_ENode> Named(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    smart_ptr<ENode_Func> node = MakeFuncByName(name, Args(arguments));
    node->Prepare(nullptr);
    return node;
}

// Built-in functions keep their buffers from one record to the next: once the first records
// have sized them, neither numbers nor texts read into a caller's buffer allocate.
TEST(Evaluation, OfBuiltInFunctionsAllocatesNothingOnceTheirBuffersFit) {
    RegisterBuiltinFunctions();
    auto number = Leaf();
    auto text = Leaf();
    text->put_DataType(kDataString);
    smart_ptr<ENode_Func_SearchedCase> choice(new ENode_Func_SearchedCase());
    choice->AddWhen(Named("bit_and", {number, Int(1)}));
    choice->AddThen(Named("upper", {text}));
    choice->put_Else(Named("lpad", {text, Int(12), Str("*")}));
    choice->Prepare(nullptr);
    const smart_ptr<I_ENode> numbers[] = {
        Named("mod", {Named("pow", {number, Int(2)}), Int(7)}),
        Named("round", {Named("sqrt", {number}), Int(2)}),
        Named("locate", {Str("b"), Named("concat", {text, Str("b")})}),
        Named("length", {Named("replace", {text, Str("a"), Str("xyz")})}),
    };
    const smart_ptr<I_ENode> texts[] = {
        smart_ptr<I_ENode>(new ENode_Func_Concat(choice, Str("!"))),
        Named("ifnull", {Named("substr", {text, Int(2)}), Str("none")}),
        Named("trim", {Named("reverse", {text}), Str("a")}),
    };
    const char16_t* rows[] = {u"abc", u"abcabcabc", u"a", u""};
    UChar buffer[64];
    long before = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) before = tAllocations;
        for (RecID rec = 1; rec <= 40; ++rec) {
            number->number = rec;
            text->text = rows[rec % 4];
            for (const auto& node : numbers) {
                node->get_LLong(rec);
                node->get_Double(rec);
            }
            for (const auto& node : texts) node->CopyString(rec, buffer, 64);
        }
    }
    EXPECT_EQ(tAllocations - before, 0);
    UnregisterBuiltinFunctions();
}

TEST(Evaluation, OfDateFunctionsAllocatesNothingOutsideTheirOwnTexts) {
    DTFormat format;
    auto column = Leaf();
    column->put_DataType(kDataString);
    column->text = u"2000-02-29 23:59:59";
    auto date = make_counted<ENode_Date>(std::string("2000-12-31"), nullptr);
    date->BindDTFormat(&format);
    const struct {
        const char* name;
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments;
    } calls[] = {
        {"year", Args({column})},
        {"weekday", Args({date})},
        {"dayname", Args({column})},
        {"datename", Args({column, Str("month")})},
        {"datepart", Args({date, Str("week")})},
        {"dateadd", Args({column, Str("month"), Int(1)})},
        {"datediff", Args({column, date, Str("second")})},
        {"datetrunc", Args({column, Str("weekday")})},
        {"now", Args({})},
    };
    std::vector<smart_ptr<ENode_Func_DateTime>> nodes;
    for (const auto& call : calls) {
        for (const BuiltinFunction& entry : DateTimeFunctions()) {
            if (std::string(entry.name) != call.name) continue;
            smart_ptr<ENode_Func> made = entry.make();
            made->put_Arguments(call.arguments);
            smart_ptr<ENode_Func_DateTime> node(dynamic_cast<ENode_Func_DateTime*>(made.get()));
            node->PrepareWithFormat(nullptr, &format);
            nodes.push_back(node);
        }
    }
    ASSERT_EQ(nodes.size(), std::size(calls));
    UChar buffer[32];
    const long before = tAllocations;
    for (RecID rec = 1; rec <= 100; ++rec) {
        for (const smart_ptr<ENode_Func_DateTime>& node : nodes) {
            node->get_LLong(rec);
            node->get_Long(rec);
            node->CopyString(rec, buffer, 32);
        }
    }
    EXPECT_EQ(tAllocations - before, 0);
}

}  // namespace
}  // namespace kor::test
