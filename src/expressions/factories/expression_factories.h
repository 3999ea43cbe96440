#pragma once

#include <string>

#include "expressions/factories/operator_codes.h"
#include "kor/enode.h"

namespace kor {

// The forms the SQL tree walker builds without calling constructors itself: operators by
// code, column references and the basic predicates. Functions called by name go through the
// function registry instead.
//
// Every expression argument is handed over by value; the node built keeps its own
// references, and nothing is kept when nothing is built. An empty argument reaches the node,
// which reads it as NULL.

// The unary operators: codes 9 and 11 to 13, 15 and 16. Null for any other code.
smart_ptr<I_ENode> MakeUnaryFunc(u32 code, smart_ptr<I_ENode> a);
// The binary operators: codes 1 to 8, 10 (the text to find, then the text searched) and 17 to
// 19 (the text, then the characters to remove). Null for any other code.
smart_ptr<I_ENode> MakeBinaryFunc(u32 code, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
// SUBSTRING, code 14 only; an empty `length` makes the two-argument form, the rest of the text.
smart_ptr<I_ENode> MakeSubStr(u32 code, smart_ptr<I_ENode> text, smart_ptr<I_ENode> start, smart_ptr<I_ENode> length);

// Column references, one for each form of field descriptor; the names are UTF-8 texts.
smart_ptr<I_ENode> MakeFieldRef(const std::string& field);
// The NEW alias when `isNew`, else OLD.
smart_ptr<I_ENode> MakeFieldRefFlag(const std::string& field, bool isNew);
smart_ptr<I_ENode> MakeFieldRefByName(const std::string& qualifier, const std::string& field);
// qualifier.field->pointed
smart_ptr<I_ENode> MakeQualifiedFieldRef(const std::string& qualifier, const std::string& field,
                                         const std::string& pointed);
// field->pointed
smart_ptr<I_ENode> MakeQualifiedFieldRef2(const std::string& field, const std::string& pointed);
// The column at a 1-based position.
smart_ptr<I_ENode> MakeFieldRefAlt(u32 position);

// The comparison codes of the predicates.
enum ECompareCode : u32 {
    kCompareLess = 1,
    kCompareLessOrEqual = 2,
    kCompareNotEqual = 3,
    kCompareGreaterOrEqual = 4,
    kCompareGreater = 5,
    kCompareEqual = 6,
    kCompareLeftOuter = 7,   // "*="
    kCompareRightOuter = 8,  // "=*"
    kCompareFullOuter = 9,   // "*=*"
};

// The basic predicates; the comparison is the typed form that its operands' kinds call for.
smart_ptr<I_ENode> MakePredExpr(smart_ptr<I_ENode> expression);
smart_ptr<I_ENode> MakeCompare(smart_ptr<I_ENode> left, ECompareCode code, smart_ptr<I_ENode> right);
// IS NULL, or IS NOT NULL when `negated`.
smart_ptr<I_ENode> MakeIsNull(smart_ptr<I_ENode> expression, bool negated);
smart_ptr<I_ENode> MakeBetween(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                               bool negated);
// `list` is an `ArrayOfSmartPtrs` of `I_ENode`, the values in order. An empty expression
// throws `xMethodError` 0x90502, then an empty list (or none of values) 0x90503, both with "In".
smart_ptr<I_ENode> MakeIn(smart_ptr<I_ENode> expression, smart_ptr<I_Unknown> list, bool negated);

}  // namespace kor
