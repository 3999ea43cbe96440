#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "search/predicates/enode_pred.h"
#include "search/predicates/operand_order.h"

namespace kor {

// The comparisons of search conditions: six operators, each in four typed forms, the
// comparison whose operands are not comparable yet, and the outer-join markers. All are built
// by `MakeComparison`; operand 1 is the left side, operand 2 the right.
//
//   ENode_Pred_CmpOp
//     ENode_Pred_Operator<K>      one per operator: kind code, name, value ranges
//       ENode_Pred_Compare<K, F>  its typed forms _Int, _Double, _Str (with text buffers), _Text
//     ENode_Pred_CmpOp_Desc       picks its typed form when prepared
//     ENode_Pred_Marker<K>        "*=", "=*", "*=*": never TRUE
//
// A typed form reads each side as the kind it is compared with (`OperandOrder`): integers by
// their true value, unsigned 64-bit columns above every signed value; a date against a
// date-time as its midnight; a text against a date, time or date-time in the database's date
// format; texts by the collator of a stored text field among the operands, the left one's
// of two, else by code points (the bounded-text form by code units). NULL on either side
// gives UNKNOWN; the right side is not read when the left is NULL. A date, time or date-time
// is not compared with a number: preparing such a comparison refuses it.

// The typed forms.
enum class ECmpForm : u8 {
    kInt,
    kDouble,
    kStr,   // both sides of bounded length, copied into buffers made once
    kText,  // texts of any length
};

// One operator. It evaluates nothing itself (a bare operator is UNKNOWN); its typed forms do.
template <EPredKind Kind>
class ENode_Pred_Operator : public ENode_Pred_CmpOp {
    static_assert(Kind >= kPredLess && Kind <= kPredEqual);

public:
    ENode_Pred_Operator(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);

    EPredKind get_PredKind() override { return Kind; }
    // The values that the left side may take for the comparison to hold, read from the right
    // side's value; only meaningful when the right side is constant.
    smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() override;
    // An equality gives the constant it compares with; the other operators their own result.
    smart_ptr<I_Value> MakeValue() override;

protected:
    ~ENode_Pred_Operator() override = default;
};

using ENode_Pred_Less = ENode_Pred_Operator<kPredLess>;
using ENode_Pred_LessEqual = ENode_Pred_Operator<kPredLessEqual>;
using ENode_Pred_NotEqual = ENode_Pred_Operator<kPredNotEqual>;
using ENode_Pred_GreaterEqual = ENode_Pred_Operator<kPredGreaterEqual>;
using ENode_Pred_Greater = ENode_Pred_Operator<kPredGreater>;
using ENode_Pred_Equal = ENode_Pred_Operator<kPredEqual>;

// The two buffers of a comparison of bounded texts, each sized from its operand's maximum
// length plus room for the zero, made once and reused for every record. A text that fills its
// buffer is longer than its operand claimed when the comparison was made (a variable's text
// changes with every assignment); its buffer then grows, so texts are always compared whole.
class ENode_Pred_CmpOp_Str {
public:
    ENode_Pred_CmpOp_Str(I_ENode& left, I_ENode& right);

    u32 get_LeftCapacity() const noexcept { return leftCapacity; }
    u32 get_RightCapacity() const noexcept { return rightCapacity; }

protected:
    // Copies the whole text of `node` into `buffer`, growing it as needed. False when the text
    // does not fit the largest buffer; the caller then reads it as a text of any length.
    static bool CopyWhole(I_ENode& node, RecID recID, std::unique_ptr<UChar[]>& buffer, u32& capacity);

    u32 leftCapacity;
    u32 rightCapacity;
    std::unique_ptr<UChar[]> leftBuffer;
    std::unique_ptr<UChar[]> rightBuffer;
};

namespace detail {
struct NoTextBuffers {
    NoTextBuffers(I_ENode&, I_ENode&) noexcept {}
};
}  // namespace detail

// A typed form of an operator. `Prepare` picks the form again from the prepared operands and
// answers the new node when the form changes; a prepared text comparison is always `_Text`.
template <EPredKind Kind, ECmpForm Form>
class ENode_Pred_Compare final
    : public ENode_Pred_Operator<Kind>,
      public std::conditional_t<Form == ECmpForm::kStr, ENode_Pred_CmpOp_Str, detail::NoTextBuffers> {
    using Buffers = std::conditional_t<Form == ECmpForm::kStr, ENode_Pred_CmpOp_Str, detail::NoTextBuffers>;

public:
    // `environment` gives the database's date format; without it the format of a date column
    // among the operands, else the default one.
    ENode_Pred_Compare(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, Environment* environment = nullptr);

    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

    static constexpr ECmpForm get_Form() noexcept { return Form; }
    const OperandOrder& get_Order() const noexcept { return mOrder; }

private:
    ~ENode_Pred_Compare() override = default;

    OperandOrder mOrder;
};

using ENode_Pred_Less_Int = ENode_Pred_Compare<kPredLess, ECmpForm::kInt>;
using ENode_Pred_Less_Double = ENode_Pred_Compare<kPredLess, ECmpForm::kDouble>;
using ENode_Pred_Less_Str = ENode_Pred_Compare<kPredLess, ECmpForm::kStr>;
using ENode_Pred_Less_Text = ENode_Pred_Compare<kPredLess, ECmpForm::kText>;
using ENode_Pred_LessEqual_Int = ENode_Pred_Compare<kPredLessEqual, ECmpForm::kInt>;
using ENode_Pred_LessEqual_Double = ENode_Pred_Compare<kPredLessEqual, ECmpForm::kDouble>;
using ENode_Pred_LessEqual_Str = ENode_Pred_Compare<kPredLessEqual, ECmpForm::kStr>;
using ENode_Pred_LessEqual_Text = ENode_Pred_Compare<kPredLessEqual, ECmpForm::kText>;
using ENode_Pred_NotEqual_Int = ENode_Pred_Compare<kPredNotEqual, ECmpForm::kInt>;
using ENode_Pred_NotEqual_Double = ENode_Pred_Compare<kPredNotEqual, ECmpForm::kDouble>;
using ENode_Pred_NotEqual_Str = ENode_Pred_Compare<kPredNotEqual, ECmpForm::kStr>;
using ENode_Pred_NotEqual_Text = ENode_Pred_Compare<kPredNotEqual, ECmpForm::kText>;
using ENode_Pred_GreaterEqual_Int = ENode_Pred_Compare<kPredGreaterEqual, ECmpForm::kInt>;
using ENode_Pred_GreaterEqual_Double = ENode_Pred_Compare<kPredGreaterEqual, ECmpForm::kDouble>;
using ENode_Pred_GreaterEqual_Str = ENode_Pred_Compare<kPredGreaterEqual, ECmpForm::kStr>;
using ENode_Pred_GreaterEqual_Text = ENode_Pred_Compare<kPredGreaterEqual, ECmpForm::kText>;
using ENode_Pred_Greater_Int = ENode_Pred_Compare<kPredGreater, ECmpForm::kInt>;
using ENode_Pred_Greater_Double = ENode_Pred_Compare<kPredGreater, ECmpForm::kDouble>;
using ENode_Pred_Greater_Str = ENode_Pred_Compare<kPredGreater, ECmpForm::kStr>;
using ENode_Pred_Greater_Text = ENode_Pred_Compare<kPredGreater, ECmpForm::kText>;
using ENode_Pred_Equal_Int = ENode_Pred_Compare<kPredEqual, ECmpForm::kInt>;
using ENode_Pred_Equal_Double = ENode_Pred_Compare<kPredEqual, ECmpForm::kDouble>;
using ENode_Pred_Equal_Str = ENode_Pred_Compare<kPredEqual, ECmpForm::kStr>;
using ENode_Pred_Equal_Text = ENode_Pred_Compare<kPredEqual, ECmpForm::kText>;

// A FixedBinary or VarBinary column, read directly or through a link.
bool IsBinaryColumn(I_ENode& node);
// A column whose values are bytes: a binary column, or a BLOB or Picture column, whose text is
// its data in hexadecimal (its stored value, a segment number, is no key to compare).
bool IsByteColumn(I_ENode& node);
// The bytes that a comparison with a binary column reads of `node` for `recID`: a binary
// column's own, or those that a text's hexadecimal digits give. False for NULL and for a text
// of other characters.
bool ReadComparedBytes(I_ENode& node, RecID recID, std::vector<u8>& bytes);

// A comparison whose operands had no comparable kinds when it was built (an operand without
// a data kind: the NULL literal, a binary field, a name not yet resolved). It evaluates to
// UNKNOWN and has no ranges; `Prepare` answers the comparison that the prepared operands
// allow, and refuses a comparison with the NULL literal with `xWarning` 0x01501.
//
// One exception: a binary, BLOB or Picture column compared by one of the six operators with a
// text, another such column or a value of no kind of its own (a scalar subquery over one)
// compares bytes, the shorter run first when one is the start of the other. A
// text stands for the bytes that its hexadecimal digits give, as it does when it is written
// into a binary column; a text of other characters compares as UNKNOWN. With the column on
// the left and a constant on the right the comparison has the ranges of its operator;
// a BLOB or Picture column's comparison has none and is scanned.
class ENode_Pred_CmpOp_Desc final : public ENode_Pred_CmpOp {
public:
    ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, i32 opCode);

    EPredKind get_PredKind() override { return static_cast<EPredKind>(mOpCode); }
    i32 get_OpCode() const noexcept { return mOpCode; }

    i32 get_Long(RecID recID) override;
    i64 get_LLong(RecID recID) override { return get_Long(recID); }
    double get_Double(RecID recID) override { return get_Long(recID); }
    // Writes only the zero, as for a NULL result.
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    smart_ptr<ArrayOfSmartPtrs<Range>> BuildRanges() override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;

private:
    ~ENode_Pred_CmpOp_Desc() override = default;

    // Operands of no kind when the comparison was prepared (a user variable that a procedure
    // body mentions first) may have one when it is evaluated: the comparison of those kinds is
    // made then, and kept while the kinds stay. Null while they are still unknown.
    ENode_Pred* LateComparison();

    i32 mOpCode;
    bool mComparesBytes = false;
    smart_ptr<ENode_Pred> mLate;
    ENodeDataType mLateLeft = kDataUnknown;
    ENodeDataType mLateRight = kDataUnknown;
    // Kept with the node, so that a scan reuses their room from record to record.
    std::vector<u8> mLeftBytes;
    std::vector<u8> mRightBytes;
};

// An outer-join marker: a join condition for the SQL layer, never TRUE as a search condition.
// Evaluation answers FALSE and leaves the NULL flag as it was.
template <EPredKind Kind>
class ENode_Pred_Marker final : public ENode_Pred_CmpOp {
    static_assert(Kind >= kPredStarEqual && Kind <= kPredStarEqualStar);

public:
    ENode_Pred_Marker(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);

    EPredKind get_PredKind() override { return Kind; }
    i32 get_Long(RecID) override { return 0; }

private:
    ~ENode_Pred_Marker() override = default;
};

using ENode_Pred_StarEqual = ENode_Pred_Marker<kPredStarEqual>;
using ENode_Pred_EqualStar = ENode_Pred_Marker<kPredEqualStar>;
using ENode_Pred_StarEqualStar = ENode_Pred_Marker<kPredStarEqualStar>;

// The one factory of comparisons. `opCode` is a kind code: 1 to 6 give the typed form that
// the operands' data kinds call for (`ENode_Pred_CmpOp_Desc` when they are not comparable),
// 7 to 9 the marker, any other code a bare predicate without operands, which is UNKNOWN.
// `environment`, when given, supplies the database's date format.
smart_ptr<ENode_Pred> MakeComparison(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, i32 opCode,
                                     Environment* environment = nullptr);

// The typed form that two operands compare in, as `MakeComparison` chooses it; none when
// their data kinds are not comparable.
std::optional<ECmpForm> ChooseComparisonForm(I_ENode& left, I_ENode& right);

// Refuses with 0x0A000 a date, time or date-time against an integer or a double: the number
// would be compared with the date's packed form, which is neither a count of days nor the
// digits a user writes.
// Called by the preparation of comparisons, IN and BETWEEN, once the operands' kinds are known.
void RefuseDateAgainstNumber(I_ENode& left, I_ENode& right);

extern template class ENode_Pred_Operator<kPredLess>;
extern template class ENode_Pred_Operator<kPredLessEqual>;
extern template class ENode_Pred_Operator<kPredNotEqual>;
extern template class ENode_Pred_Operator<kPredGreaterEqual>;
extern template class ENode_Pred_Operator<kPredGreater>;
extern template class ENode_Pred_Operator<kPredEqual>;

}  // namespace kor
