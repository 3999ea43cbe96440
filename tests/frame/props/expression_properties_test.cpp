/*
 * Checks that two properties in a container share one expression and keep it alive. Condition
 * reports through a flag whether it still exists, so the flag must outlive it.
 */
#include "frame/expression_properties.h"

#include <gtest/gtest.h>

#include "kshared/props/property_container.h"

namespace kor {
namespace {

class Condition final : public Unknown_Imp<I_Unknown> {
public:
    explicit Condition(bool* alive) : mAlive(alive) { *mAlive = true; }
    ~Condition() override { *mAlive = false; }

private:
    bool* mAlive;
};

TEST(ExpressionProperties, CarryTheirExpressionUnderTheirNameUntilReleased) {
    bool alive = false;
    smart_ptr<PropertyContainer> container(new PropertyContainer);
    {
        smart_ptr<I_Unknown> condition(new Condition(&alive));
        container->Add(smart_ptr<I_Property>(new Prop_Check(condition)));
        container->Add(smart_ptr<I_Property>(new Prop_MethodTree(condition)));
    }
    // The test's own pointer is gone, so the properties alone hold the condition now.
    EXPECT_TRUE(alive);
    smart_ptr<I_Property> check = container->get_Property(String("CHECK"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->get_Type(), kPropertyIUnknown);
    EXPECT_EQ(check->get_I_Unknown(), container->get_Property(String("method_tree"))->get_I_Unknown());
    container->Clear();
    EXPECT_TRUE(alive) << "still held by the property read out";
    EXPECT_EQ(check->get_Name(), String("Check"));
    // Clear has dropped the container's properties, so this releases the last owner.
    check = nullptr;
    EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace kor
