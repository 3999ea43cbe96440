/*
 * Tests which constants a search over a field may use and which expression trees depend on the
 * moment of the run. Column makes a field of the wanted type, and the free functions below make
 * the values to try on it. FieldTakesExactly is asked about ready values and ranges, while
 * LeafConstant starts from an expression node and gives either a value or nullptr. ReadsRunValues
 * is a separate question: a node can give a constant and still read a value of the run.
 */
#include <gtest/gtest.h>

#include "expressions/variables/indirect_node.h"

#include "expressions/current_markers.h"
#include "expressions/support/linked_tables.h"
#include "kshared/values/value_factory.h"
#include "search/plan/leaf_operands.h"

namespace kor::test {
namespace {

class LeafOperands : public LinkedTablesTest {
protected:
    // Makes the table on the first call and adds one more nullable field on each call. Only a text
    // field gets a maximum length, of 10; the other types pass null properties.
    smart_ptr<I_FieldEx> Column(VALUE_TYPE type) {
        if (!table) table = MakeTable("typed", 0);
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(10));
        }
        return table->AddFieldEx(String("c") + String(std::to_string(++columns).c_str()), type, kFieldNullable,
                                 properties);
    }

    smart_ptr<Table> table;
    // Raised before it is used, so the fields are named c1, c2 and so on, and no two calls share a
    // name.
    int columns = 0;
};

smart_ptr<I_Value> Number(VALUE_TYPE type, double n) {
    smart_ptr<I_Value> value = internal::CreateValue(type, kValueNullable);
    value->put_Double(n);
    return value;
}

smart_ptr<I_Value> TextValue(const char* text) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeString, kValueNullable, 40);
    value->put_String(String(text));
    return value;
}

smart_ptr<I_Value> Date(i32 y, i32 m, i32 d) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeDate, kValueNullable);
    query_interface<I_ValueDate>(value)->put_Date(y, m, d);
    return value;
}

// Minutes and smaller parts stay zero, so hour 0 gives midnight, which a date can stand for
// without loss.
smart_ptr<I_Value> DateTime(i32 y, i32 m, i32 d, i32 hour) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeDateTime, kValueNullable);
    query_interface<I_ValueDateTime>(value)->put_DateTime(DateParts{y, m, d}, TimeParts{hour, 0, 0, 0});
    return value;
}

TEST_F(LeafOperands, TakesOnlyConstantsThatTheFieldsTypeHoldsAsTheComparisonSeesThem) {
    // The refused double is 2 to the power of 55: 9007199254740993 has no double of its own and
    // rounds to 2 to the power of 53 before it is multiplied by 4. Above that power doubles no
    // longer hold every whole number. In the float cases 0.5 survives the way to float and back,
    // while 0.1 returns as about 0.1000000015.
    const struct {
        VALUE_TYPE field;
        smart_ptr<I_Value> constant;
        bool taken;
    } cases[] = {
        // Integer fields search by the true value of a number, so 2.5 and 300 stay exact.
        {kTypeLong, Number(kTypeLong, 5), true},
        {kTypeLong, Number(kTypeDouble, 2.5), true},
        {kTypeByte, Number(kTypeLong, 300), true},
        {kTypeLong, TextValue("12"), true},
        {kTypeLong, Number(kTypeDouble, 9007199254740993.0 * 4), false},
        {kTypeLong, TextValue("twelve"), false},
        // Other fields take what converts back to the same value.
        {kTypeDate, Date(2020, 1, 1), true},
        {kTypeDate, DateTime(2020, 1, 1, 0), true},
        {kTypeDate, DateTime(2020, 1, 1, 10), false},
        {kTypeDateTime, Date(2020, 1, 1), true},
        {kTypeFloat, Number(kTypeDouble, 0.5), true},
        {kTypeFloat, Number(kTypeDouble, 0.1), false},
        {kTypeDouble, Number(kTypeLong, 3), true},
        {kTypeBoolean, Number(kTypeLong, 1), true},
        {kTypeBoolean, Number(kTypeLong, 2), false},
        // A text field compares with a number as a number.
        {kTypeString, TextValue("abc"), true},
        {kTypeString, Number(kTypeLong, 5), false},
    };
    for (const auto& c : cases) {
        const smart_ptr<I_FieldEx> field = Column(c.field);
        EXPECT_EQ(FieldTakesExactly(*field, c.constant), c.taken)
            << field->get_TypeString("en_US").toUTF8() << " " << c.constant->get_String().toUTF8();
        // The NULL goes into a clone, so the constant of the case keeps its value. A NULL is
        // refused for each field type, also where the value itself was taken.
        smart_ptr<I_Value> null = c.constant->Clone(false);
        null->put_IsNull(true);
        EXPECT_FALSE(FieldTakesExactly(*field, null));
    }
}

TEST_F(LeafOperands, TakesARangeOnlyWhenEachPresentBoundIsTaken) {
    const smart_ptr<I_FieldEx> date = Column(kTypeDate);
    EXPECT_TRUE(FieldTakesExactly(*date, Range(true, Date(2020, 1, 1), nullptr, false)));
    // The lower bound is the one taken just above, so the refusal comes from the upper one: noon
    // of 1 February loses its hour in a date field. A range with no bound at all has nothing to
    // refuse.
    EXPECT_FALSE(FieldTakesExactly(*date, Range(true, Date(2020, 1, 1), DateTime(2020, 2, 1, 12), true)));
    EXPECT_TRUE(FieldTakesExactly(*date, Range(false, nullptr, nullptr, false)));
}

TEST_F(LeafOperands, GivesNoValueForNodesThatAreNotFixedConstants) {
    const smart_ptr<I_FieldEx> field = Column(kTypeLong);
    EXPECT_EQ(LeafConstant(*field, *Int(7))->get_LLong(), 7);
    // The nullptr for a NULL constant is the same as for a node that is not constant and for
    // 1e300, which is far beyond any 64-bit integer. A caller cannot tell these cases apart.
    EXPECT_EQ(LeafConstant(*field, *Null()), nullptr);
    EXPECT_EQ(LeafConstant(*field, *Leaf()), nullptr) << "not constant";
    EXPECT_EQ(LeafConstant(*field, *Dbl(1e300)), nullptr);
}

TEST_F(LeafOperands, TellsTheTreesThatReadValuesOfTheRun) {
    // The clock is taken with its value of today; a plan holding it is made again next time.
    const smart_ptr<I_FieldEx> date = Column(kTypeDate);
    const smart_ptr<I_ENode> today = make_counted<ENode_Current_Date>();
    EXPECT_TRUE(LeafConstant(*date, *today));
    EXPECT_TRUE(ReadsRunValues(*today));
    const smart_ptr<ENode_Indirect> variable = make_counted<ENode_Indirect>();
    variable->AssignValue(Int(7));
    EXPECT_TRUE(ReadsRunValues(*variable)) << "a variable answers for its value of the moment";
    EXPECT_FALSE(ReadsRunValues(*Int(7)));
    EXPECT_FALSE(ReadsRunValues(*Null()));
    // Not being constant is a different matter from reading the run: this node gave no constant in
    // the test above and still answers false here.
    EXPECT_FALSE(ReadsRunValues(*Leaf()));
}

}  // namespace
}  // namespace kor::test
