/*
 * Covers declared parameters and variables, the lookup of names in nested scopes, and user
 * variables, whose names begin with "@". Prepare gives a parameter its value node, and AssignValue
 * then writes into it; FindVariable hands out that very node, so an assignment is seen wherever
 * the name was resolved. Ordinary names are searched from the inner environment outwards. User
 * variables live in a store outside the environments, which has to be reset between tests.
 */
#include "expressions/variables/parameter_def.h"

#include <gtest/gtest.h>

#include "expressions/environment/environment.h"
#include "expressions/name_lists.h"
#include "expressions/support/expression_doubles.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/indirect_node.h"
#include "expressions/variables/type_def.h"
#include "expressions/variables/user_variables.h"
#include "frame/error_codes.h"
#include "kor/database.h"

namespace kor::test {
namespace {

// Leaves the length unset; a test that needs one sets it on the result.
smart_ptr<ENode_TypeDef> Declared(VALUE_TYPE type) {
    smart_ptr<ENode_TypeDef> declared(new ENode_TypeDef());
    declared->type = type;
    return declared;
}

// Without a declared type the parameter takes its kind from what is assigned to it.
smart_ptr<ENode_ParameterDef> Parameter(const char* name, EParameterMode mode, smart_ptr<I_ENode> declared = nullptr) {
    return smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(std::string(name), std::move(declared), mode));
}

struct Names final : Name_List {
    void DumpTitle(I_OStream&) override {}
};

// A statement's environment with parameters of its own.
struct Scope {
    Environment environment{nullptr, nullptr};
    explicit Scope(std::initializer_list<smart_ptr<ENode_ParameterDef>> parameters) {
        environment.parameters =
            smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>>(new ArrayOfSmartPtrs<ENode_ParameterDef>());
        for (const auto& p : parameters) {
            // Prepare comes first because it creates the value node; a parameter that was neither
            // prepared nor assigned would have none for FindVariable to return.
            p->Prepare(&environment);
            environment.parameters->AddItem(p);
        }
    }
};

// The user variables are shared by the whole process, so they are dropped before and after each
// test. Otherwise a name such as "@a" left by one test would make AddUserVariable fail in another.
class UserVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { SetUserVariables(nullptr); }
    void TearDown() override { SetUserVariables(nullptr); }
};

TEST(ParameterDef, AnInParameterHoldsAConstantOfItsTypeAndTheOthersAHolder) {
    auto in = Parameter("a", kModeIn, Declared(kTypeLong));
    EXPECT_FALSE(in->get_Value());
    EXPECT_FALSE(in->Prepare(nullptr));
    EXPECT_EQ(in->get_Value()->get_NodeKind(), kNodeIntConst);
    // The constant keeps its declared kind, so the text "12" is converted to the integer 12 and
    // does not replace the node.
    in->AssignValue(Str("12"));
    EXPECT_EQ(in->get_Value()->get_LLong(0), 12);
    EXPECT_EQ(in->get_Value()->get_DataType(), kDataInteger);

    auto out = Parameter("b", kModeOut, Declared(kTypeLong));
    out->Prepare(nullptr);
    EXPECT_NE(dynamic_cast<ENode_Indirect*>(out->get_Value().get()), nullptr);
    EXPECT_TRUE(out->get_Value()->IsNull());

    // Every Prepare makes a fresh value node.
    smart_ptr<I_ENode> first = out->get_Value();
    // The pointer first keeps the old node alive, so the new one cannot get the same address by
    // chance. A node fetched before a Prepare is no longer the parameter's value afterwards.
    out->Prepare(nullptr);
    EXPECT_NE(out->get_Value().get(), first.get());
}

TEST(ParameterDef, ADeclaredVariableWithoutDefaultReadsTheZeroOfItsType) {
    auto v = Parameter("n", kModeInOut, Declared(kTypeLong));
    v->Prepare(nullptr);
    // The zero comes from this assignment, not from Prepare: a holder that was merely prepared
    // reads as null. The empty constant of the type, 0 for kTypeLong, is what turns it into a
    // non-null value.
    v->AssignValue(MakeConstFromValue3(Declared(kTypeLong)));
    EXPECT_EQ(v->get_Value()->get_LLong(0), 0);
    EXPECT_FALSE(v->get_Value()->IsNull());
}

TEST(ParameterDef, AnAssignmentBeforePrepareIsKept) {
    auto v = Parameter("n", kModeInOut);
    // No value node exists yet at this point, so the assignment has to create one itself.
    v->AssignValue(Int(3));
    ASSERT_TRUE(v->get_Value());
    EXPECT_EQ(v->get_Value()->get_LLong(0), 3);
}

TEST(ParameterDef, ATypeWithoutConstantsIsRefused) {
    auto v = Parameter("b", kModeIn, Declared(kTypeBLOB));
    // A BLOB has no constant form, and an IN parameter needs one, so Prepare throws and does not
    // leave the parameter without a value.
    EXPECT_EQ(CaughtFrom([&] { v->Prepare(nullptr); }).get_ErrorCode(), err::kFeatureNotSupported);
}

TEST(ParameterDef, DumpsItsNameTypeAndMode) {
    auto declared = Declared(kTypeVarChar);
    declared->length = 70000;  // beyond 16 bits, kept whole
    auto v = Parameter("name", kModeOut, declared);
    EXPECT_EQ(DumpOf(*v),
              "ParameterDef\n"
              "    name\n"
              "    Date Type:\n"
              "        DateType = 20\n"
              "            mLength = 70000\n"
              "    2\n");
}

TEST(TypeDef, ABareTypeDumpsOnlyItsNumber) {
    EXPECT_EQ(DumpOf(*Declared(kTypeLong)), "Date Type:\n    DateType = 8\n");
}

TEST(FindVariable, SearchesTheParametersThenTheEnclosingScopes) {
    Scope outer({Parameter("x", kModeInOut), Parameter("y", kModeInOut)});
    Scope inner({Parameter("x", kModeInOut)});
    // The inner environment just points at the outer one, so outer has to be declared first to
    // outlive it.
    inner.environment.enclosing = &outer.environment;

    smart_ptr<I_ENode> innerX = FindVariable(&inner.environment, String(u"x"));
    // Both scopes have an "x" and the inner one wins. Items count from 1, so "y" below is item 2
    // of the outer scope.
    EXPECT_EQ(innerX.get(), inner.environment.parameters->get_Item(1)->get_Value().get());
    smart_ptr<I_ENode> outerY = FindVariable(&inner.environment, String(u"y"));
    EXPECT_EQ(outerY.get(), outer.environment.parameters->get_Item(2)->get_Value().get());
    EXPECT_FALSE(FindVariable(&inner.environment, String(u"z")));
    EXPECT_FALSE(FindVariable(&inner.environment, String(u"X")));  // names are exact
}

TEST_F(UserVariablesTest, EveryMentionGetsTheOneValueNode) {
    // The parameter is deliberately called "@v" to show that the "@" sends the lookup to the user
    // variables before any parameter is considered. The first mention creates the variable, which
    // reads as null until it is assigned.
    Scope scope({Parameter("@v", kModeInOut)});
    smart_ptr<I_ENode> first = FindVariable(&scope.environment, String(u"@v"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsNull());
    // The parameter named "@v" is not what the name reaches.
    EXPECT_NE(first.get(), scope.environment.parameters->get_Item(1)->get_Value().get());

    first->AssignValue(Int(5));
    smart_ptr<I_ENode> second = FindVariable(&scope.environment, String(u"@v"));
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->get_LLong(0), 5);

    // "v" without "@" is no user variable.
    EXPECT_FALSE(FindVariable(&scope.environment, String(u"v")));
}

TEST_F(UserVariablesTest, ASecondVariableOfTheSameNameIsRefused) {
    AddUserVariable(Parameter("@a", kModeInOut));
    const xException e = CaughtFrom([] { AddUserVariable(Parameter("@a", kModeInOut)); });
    EXPECT_EQ(e.get_ErrorCode(), err::kVariableNameNotUnique);
    EXPECT_EQ(TextArg(e, 1), "@a");
    AddUserVariable(Parameter("@A", kModeInOut));  // another name
}

TEST_F(UserVariablesTest, MakeFieldNodesAnswersEachNameInOrder) {
    Scope scope({Parameter("a", kModeInOut), Parameter("b", kModeInOut)});
    smart_ptr<Names> names(new Names());
    // An empty list gives an empty array, not a null pointer.
    EXPECT_EQ(MakeFieldNodes(&scope.environment, names)->get_Count(), 0u);

    names->AddName(String(u"b"));
    names->AddName(String(u"a"));
    names->AddName(String(u"@u"));
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> nodes = MakeFieldNodes(&scope.environment, names);
    ASSERT_EQ(nodes->get_Count(), 3u);
    // The result follows the order of the names, not that of the declarations: "b" was declared
    // second but asked for first.
    EXPECT_EQ(nodes->get_Item(1).get(), scope.environment.parameters->get_Item(2)->get_Value().get());
    EXPECT_EQ(nodes->get_Item(2).get(), scope.environment.parameters->get_Item(1)->get_Value().get());

    names->AddName(String(u"missing"));
    // One unknown name fails the whole call, although the three names before it can be resolved.
    // The error carries the name as its first argument.
    const xException e = CaughtFrom([&] { MakeFieldNodes(&scope.environment, names); });
    EXPECT_EQ(e.get_ErrorCode(), err::kNameNotFound);
    EXPECT_EQ(TextArg(e, 1), "missing");
}

}  // namespace
}  // namespace kor::test
