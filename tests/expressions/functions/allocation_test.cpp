#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "expressions/date_constants.h"
#include "expressions/functions/dates/date_time_function.h"
#include "expressions/functions/dates/date_time_functions.h"
#include "expressions/support/expression_doubles.h"

// Every allocation of this program passes here, so that a test can count those of one call.
namespace {
thread_local long tAllocations = 0;
}

void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
        for (const DateTimeFunctionEntry& entry : DateTimeFunctions()) {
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
