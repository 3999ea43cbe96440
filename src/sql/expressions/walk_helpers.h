#pragma once

#include <antlr/AST.hpp>

#include <string>

#include "expressions/variables/type_def.h"
#include "kor/enode.h"
#include "kshared/base/arrays.h"

namespace kor::ksql {

// What the tree walker's expression rules call: each turns what a rule has read into a node,
// so that the grammar's actions stay one call each.

// An empty list of operands, values or arguments.
smart_ptr<ArrayOfSmartPtrs<I_ENode>> MakeNodeList();

// An OR (`isOr`) or AND of the operands in order; a single operand is answered itself.
smart_ptr<I_ENode> MakeJunction(smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands, bool isOr);

// The operands of an OR or an AND as they are walked. Most conditions have one term of one
// factor, so the list is made only when a second operand comes.
class JunctionOperands {
public:
    void Add(smart_ptr<I_ENode> operand);
    // What MakeJunction makes of the operands added.
    smart_ptr<I_ENode> Make(bool isOr);

private:
    smart_ptr<I_ENode> mFirst;
    bool mHasFirst = false;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> mList;
};
smart_ptr<I_ENode> MakeNot(smart_ptr<I_ENode> operand);
// p IS [NOT] v, `truth` a truth value. IS NOT is the negation of the whole test, so it is
// exactly the opposite of IS, also when p is UNKNOWN.
smart_ptr<I_ENode> MakeTruthTest(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth, bool isNot);
// TRUE, FALSE or UNKNOWN (codes 1, 0, 2) in a condition.
smart_ptr<I_ENode> MakeTruthValue(i32 code);
// A truth value used as a value: the integer 1 for TRUE, 0 for FALSE and also for UNKNOWN.
smart_ptr<I_ENode> TruthAsInteger(const smart_ptr<I_ENode>& truth);
// A value used as a condition: it holds when it is not zero.
smart_ptr<I_ENode> MakeValueCondition(smart_ptr<I_ENode> value);
smart_ptr<I_ENode> MakeLike(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool isNot);
smart_ptr<I_ENode> MakeRegex(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot);

// The names of one column reference as the walker meets them: the first name, then either
// more plain names (qualifier.field[->pointed]) or the names after "->" (field->pointed).
class ColumnPath {
public:
    void AddName(const std::string& name) { mNames.AddItem(name); }
    void AddPointedName(const std::string& name);

    // The field reference. Inside a trigger a qualifier equal (in ASCII, without case) to the
    // new or the old row's alias names that row; the new alias is tried first. A path of more
    // than one "->" step throws xFeatureError 0x0A000.
    smart_ptr<I_ENode> Build(bool inTrigger, const std::string& newAlias, const std::string& oldAlias) const;

private:
    Array<std::string> mNames;
    bool mPointed = false;
};

// A call of a built-in function by its name, in any letter case. An unknown name throws
// xMethodError 0x9050E, too few or too many arguments 0x9050C or 0x9050D.
smart_ptr<I_ENode> MakeFunctionCall(const std::string& name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);

// CAST(operand AS type): the value that storing the operand in a column of the type would
// give; NULL stays NULL. Binary, BLOB, Picture, ObjectPtr and DECIMAL targets throw
// xFeatureError 0x0A000.
smart_ptr<I_ENode> MakeCast(smart_ptr<I_ENode> operand, const smart_ptr<ENode_TypeDef>& type);

// A new, empty type description; the type code is the type of the node after DATA_TYPE.
smart_ptr<ENode_TypeDef> MakeTypeDef();
void SetTypeCode(ENode_TypeDef& type, const antlr::RefAST& codeNode);

// The unit code of an interval word; any other word is not a unit of this grammar and is
// refused as the walker refuses an unexpected node.
i32 IntervalUnitOf(const antlr::RefAST& word);

// The parameter number of a marker, read whole.
u32 ParameterNumber(const std::string& text);

// Forms that have no node: each throws xFeatureError 0x0A000, so that nothing of the text runs.
[[noreturn]] void RefuseOverlaps();
// XMLELEMENT, XMLFOREST and XMLAGG, wherever they stand: no XML value is built.
[[noreturn]] void RefuseXmlValue();

}  // namespace kor::ksql
