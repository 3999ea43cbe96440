#pragma once

// Date and time functions built by name over literals and leaves, bound to a format of
// the test's choosing. The process's time zone is UTC, as the calendar functions use it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include <unicode/ucal.h>

#include "expressions/date_constants.h"
#include "expressions/functions/dates/date_time_function.h"
#include "expressions/functions/dates/date_time_functions.h"
#include "expressions/support/expression_doubles.h"
#include "support/doubles/interface_stubs.h"

namespace kor::test {

// A field that only tells its type, for the checks of date arguments.
class TypedField final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    explicit TypedField(VALUE_TYPE type) : type(type) {}
    VALUE_TYPE get_Type() const override { return type; }
    VALUE_TYPE type;
};

// A leaf of a field of `type` that reads `text`, or NULL.
inline smart_ptr<I_ENode> FieldLeaf(VALUE_TYPE type, const char16_t* text = u"", bool null = false) {
    auto leaf = Leaf();
    leaf->put_DataType(kDataString);
    leaf->field = make_counted<TypedField>(type);
    leaf->text = text;
    leaf->null = null;
    return leaf;
}

// The node of the date function SQL calls `name`, without arguments.
inline smart_ptr<ENode_Func> MakeDateFunction(const char* name) {
    for (const BuiltinFunction& entry : DateTimeFunctions())
        if (std::string(entry.name) == name) return entry.make();
    throw std::invalid_argument(name);
}

class DateFunctions : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(u"UTC", &status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

    // Year-month-day with "-" and ":", weeks from Sunday.
    DTFormat format;

    // The function SQL calls `name`, with its arguments, prepared against `format`.
    smart_ptr<ENode_Func_DateTime> Call(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
        smart_ptr<ENode_Func> made = MakeDateFunction(name);
        made->put_Arguments(Args(arguments));
        smart_ptr<ENode_Func_DateTime> node(dynamic_cast<ENode_Func_DateTime*>(made.get()));
        node->PrepareWithFormat(nullptr, &format);
        return node;
    }

    smart_ptr<I_ENode> Date(const char* text) { return Parsed<ENode_Date>(text); }
    smart_ptr<I_ENode> Time(const char* text) { return Parsed<ENode_Time>(text); }
    smart_ptr<I_ENode> DateTime(const char* text) { return Parsed<ENode_DateTime>(text); }
    smart_ptr<I_ENode> NullInt() {
        auto number = make_counted<ENode_Int>(7);
        number->SetNull();
        return number;
    }
    smart_ptr<I_ENode> NullDate() {
        auto date = make_counted<ENode_Date>(std::string(), nullptr);
        date->SetNull();
        return date;
    }

    // The 0x9050B failure of preparing `name` over `arguments`: its two texts.
    std::string Refusal(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
        const xException e = CaughtFrom([&] { Call(name, arguments); });
        EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu) << name;
        return TextArg(e, 1) + " " + TextArg(e, 2);
    }

private:
    template <class Literal>
    smart_ptr<I_ENode> Parsed(const char* text) {
        auto literal = make_counted<Literal>(std::string(text), nullptr);
        literal->BindDTFormat(&format);
        return literal;
    }
};

}  // namespace kor::test
