/*
 * Checks CAST nodes on three points: the value, kind and text they give, the texts they refuse,
 * and the target types they do not accept. Most nodes are prepared without an environment; the
 * date format test hands Prepare one that carries a database with its own format. A bad text fails
 * when the value is read, whereas a bad type already fails while the node is built and prepared.
 */
#include "expressions/functions/cast/cast_node.h"

#include <optional>

#include "expressions/environment/environment.h"
#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/values/dtformat.h"
#include "kshared/values/value_errors.h"
#include "support/doubles/stub_database_ex.h"

namespace kor::test {
namespace {

smart_ptr<ENode_Func_Cast> Cast(smart_ptr<I_ENode> operand, VALUE_TYPE type, u32 length = 0) {
    smart_ptr<ENode_Func_Cast> node(new ENode_Func_Cast(std::move(operand), type, length));
    node->Prepare(nullptr);
    return node;
}

struct Case {
    const char* call;
    smart_ptr<ENode_Func_Cast> node;
    ENodeDataType kind;
    std::optional<i64> number;  // none for NULL
    std::string text;
};

TEST(Cast, ConvertsToTheDeclaredType) {
    // The fraction is dropped, so 3.7 gives 3. VARCHAR(2) cuts 123 to "12", and the integer getter
    // then reads 12 from the cut text. A text result that spells no number reads as 0, and an
    // empty text stays a text, not NULL.
    const Case cases[] = {
        {"CAST('12' AS BIGINT)", Cast(Str("12"), kTypeLLong), kDataInteger, 12, "12"},
        {"CAST(3.7 AS INTEGER)", Cast(Dbl(3.7), kTypeLong), kDataInteger, 3, "3"},
        {"CAST(9000000000 AS BIGINT)", Cast(Int(9000000000), kTypeLLong), kDataInteger, 9000000000, "9000000000"},
        {"CAST(2 AS DOUBLE)", Cast(Int(2), kTypeDouble), kDataDouble, 2, "2"},
        {"CAST(123 AS VARCHAR(2))", Cast(Int(123), kTypeVarChar, 2), kDataString, 12, "12"},
        {"CAST('abcdef' AS TEXT)", Cast(Str("abcdef"), kTypeText), kDataString, 0, "abcdef"},
        {"CAST('' AS VARCHAR(5))", Cast(Str(""), kTypeVarChar, 5), kDataString, 0, ""},
        {"CAST(NULL AS INTEGER)", Cast(Null(), kTypeLong), kDataInteger, std::nullopt, "<none>"},
        {"CAST(NULL AS VARCHAR(3))", Cast(Null(), kTypeVarChar, 3), kDataString, std::nullopt, "<none>"},
        {"CAST('2024-02-29' AS DATE)", Cast(Str("2024-02-29"), kTypeDate), kDataDate, {}, "2024-02-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.node->get_DataType(), c.kind);
        EXPECT_EQ(TextOf(*c.node), c.text);
        EXPECT_EQ(c.node->IsNull(), c.text == "<none>");
        const i64 number = c.node->get_LLong(0);
        // Dates leave their number unstated, so their integer reading is not compared.
        if (c.kind != kDataDate) {
            EXPECT_EQ(number, c.number.value_or(0));
        }
    }
}

// A text that spells no value of the type is refused, never taken as 0 or NULL.
TEST(Cast, RefusesATextThatSpellsNoValueOfTheType) {
    // Besides plain nonsense, these are values out of range (300 for a byte, -1 for an unsigned
    // type, hour 25) and a day missing from the calendar (31 February).
    const struct {
        const char* text;
        VALUE_TYPE type;
    } cases[] = {{"abc", kTypeLong}, {"12abc", kTypeLLong},  {"x", kTypeDouble},        {"-1", kTypeULLong},
                 {"300", kTypeByte}, {"no date", kTypeDate}, {"2001-02-31", kTypeDate}, {"25:00:00", kTypeTime}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Building and preparing stay outside CaughtFrom: the node accepts the text, and the error
        // has to come from the getter.
        const smart_ptr<ENode_Func_Cast> node = Cast(Str(c.text), c.type);
        EXPECT_EQ(CaughtFrom([&] { node->get_LLong(0); }).get_ErrorCode(), err::kValueError);
    }
}

// Hands out a pointer to its own member, so the format lives only as long as the database does.
class FormattedDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    DTFormat format;
    DTFormat* get_DTFormat() override { return &format; }
};

TEST(Cast, ReadsDatesInTheDatabasesFormat) {
    smart_ptr<FormattedDatabase> database(new FormattedDatabase());
    database->format.mDateFormat = kDMY;
    database->format.mDateSep = u'.';
    Environment environment(smart_ptr<I_DatabaseEx>(database.get()), nullptr);
    smart_ptr<ENode_Func_Cast> date(new ENode_Func_Cast(Str("29.02.2024"), kTypeDate));
    date->Prepare(&environment);
    // The same format serves for reading and writing, so the text comes back unchanged: day first,
    // with dots.
    EXPECT_EQ(TextOf(*date), "29.02.2024");
    EXPECT_FALSE(date->IsNull());
}

TEST(Cast, RefusesTypesWithoutAValueOfTheirOwn) {
    for (VALUE_TYPE type : {kTypeBLOB, kTypeVarBinary, kTypeEmpty, kTypeObjectPtr}) {
        SCOPED_TRACE(type);
        // The cast is made inside the lambda because the refusal comes before there is a node to
        // read.
        EXPECT_EQ(CaughtFrom([&] { Cast(Int(1), type); }).get_ErrorCode(), err::kWrongArgumentKind);
    }
}

}  // namespace
}  // namespace kor::test
