/*
 * Builds and evaluates the comparison nodes of a search condition. The factory looks at the data
 * kinds of both operands and picks a typed form (integer, double, buffered text or text of any
 * length), or a placeholder node when the kinds are not comparable yet. Prepare judges the
 * operands again once they are bound and may return a node that takes the place of the old one; a
 * null return keeps the node. get_Long answers 1 or 0 for a record and sets mIsNull, so a 0 is
 * FALSE only when mIsNull is false and UNKNOWN otherwise. The operators also turn their right
 * operand into key ranges for searches.
 */
#include "search/predicates/comparisons.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <string_view>

#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/values/hex_text.h"
#include "search/predicates/value_ranges.h"

namespace kor {

namespace {

// Beyond this many units a bounded text is compared as a text of any length rather than
// through buffers kept with the node.
constexpr u32 kLargestTextBuffer = 0x4000;

constexpr const char* kDateAgainstNumberRefused =
    "a date or time value compared with a number; write the date or time as a text such as "
    "'2000-01-31', or as DATE '2000-01-31', TIME '10:30:00' or TIMESTAMP '2000-01-31 10:30:00'";

// Indexed by the kind minus kPredLess, so the entries must stay in the order of the enumerators,
// from kPredLess to kPredEqual.
constexpr const char* kOperatorNames[] = {"<", "<=", "<>", ">=", ">", "EQUAL"};

// The row is the kind minus kPredLess and the column the numeric value of ECmpForm; reordering
// either enumeration without this table gives nodes the wrong names.
constexpr const char* kFormNames[][4] = {
    {"Less_Int", "Less_Double", "Less_Str", "Less_Text"},
    {"LessEqual_Int", "LessEqual_Double", "LessEqual_Str", "LessEqual_Text"},
    {"NotEqual_Int", "NotEqual_Double", "NotEqual_Str", "NotEqual_Text"},
    {"GreaterEqual_Int", "GreaterEqual_Double", "GreaterEqual_Str", "GreaterEqual_Text"},
    {"Greater_Int", "Greater_Double", "Greater_Str", "Greater_Text"},
    {"Equal_Int", "Equal_Double", "Equal_Str", "Equal_Text"},
};

// The ends-with-"=" marker shows the same name as the starts-with one; the kind tells them
// apart.
constexpr const char* kMarkerNames[] = {"*=", "*=", "*=*"};

// Both text forms compare as strings; they differ only in how the texts are read.
constexpr ECompareType CompareTypeOf(ECmpForm form) noexcept {
    switch (form) {
        case ECmpForm::kInt:
            return kCompareAsInteger;
        case ECmpForm::kDouble:
            return kCompareAsDouble;
        default:
            return kCompareAsString;
    }
}

// Turns a three-way order into the answer of one operator. An unordered result makes every test
// against 0 false except `!=`, so with a NaN operand only <> holds: NaN < 5 and NaN = 5 are false,
// NaN <> 5 is true.
template <EPredKind Kind>
bool Holds(std::partial_ordering order) noexcept {
    if constexpr (Kind == kPredLess) return order < 0;
    if constexpr (Kind == kPredLessEqual) return order <= 0;
    // Unordered values (NaN) differ.
    if constexpr (Kind == kPredNotEqual) return order != 0;
    if constexpr (Kind == kPredGreaterEqual) return order >= 0;
    if constexpr (Kind == kPredGreater) return order > 0;
    if constexpr (Kind == kPredEqual) return order == 0;
}

// A text, or a value of no kind of its own: a binary column, or a scalar subquery over one,
// which knows its kind only once it has read its row.
bool ReadsAsBytes(I_ENode& node) {
    const ENodeDataType kind = node.get_DataType();
    return kind == kDataString || kind == kDataUnknown;
}

// The limit is inclusive: a node asking for 16384 units is bounded, one asking for 16385 is not.
bool IsBoundedText(I_ENode& node) {
    if (node.get_LengthState() == kLengthUnbounded) return false;
    const u32 room = node.get_BufferLength(0);
    return room != 0xFFFFFFFF && room <= kLargestTextBuffer;
}

// Turns the form known at run time into a template argument; the kind is already fixed by the
// caller.
template <EPredKind Kind>
smart_ptr<ENode_Pred> MakeTyped(ECmpForm form, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                Environment* environment) {
    switch (form) {
        case ECmpForm::kInt:
            return new ENode_Pred_Compare<Kind, ECmpForm::kInt>(std::move(left), std::move(right), environment);
        case ECmpForm::kDouble:
            return new ENode_Pred_Compare<Kind, ECmpForm::kDouble>(std::move(left), std::move(right), environment);
        case ECmpForm::kStr:
            return new ENode_Pred_Compare<Kind, ECmpForm::kStr>(std::move(left), std::move(right), environment);
        case ECmpForm::kText:
            return new ENode_Pred_Compare<Kind, ECmpForm::kText>(std::move(left), std::move(right), environment);
    }
    return nullptr;
}

// Every code without a case of its own becomes equality, so the caller must pass only the six
// operator codes, as MakeComparison does.
smart_ptr<ENode_Pred> MakeOperator(i32 opCode, ECmpForm form, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                   Environment* environment) {
    switch (opCode) {
        case kPredLess:
            return MakeTyped<kPredLess>(form, std::move(left), std::move(right), environment);
        case kPredLessEqual:
            return MakeTyped<kPredLessEqual>(form, std::move(left), std::move(right), environment);
        case kPredNotEqual:
            return MakeTyped<kPredNotEqual>(form, std::move(left), std::move(right), environment);
        case kPredGreaterEqual:
            return MakeTyped<kPredGreaterEqual>(form, std::move(left), std::move(right), environment);
        case kPredGreater:
            return MakeTyped<kPredGreater>(form, std::move(left), std::move(right), environment);
        default:
            return MakeTyped<kPredEqual>(form, std::move(left), std::move(right), environment);
    }
}

}  // namespace

// ---- operators

template <EPredKind Kind>
ENode_Pred_Operator<Kind>::ENode_Pred_Operator(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
    put_Name(kOperatorNames[Kind - kPredLess]);
    put_Limits(2, 2);
}

// The ranges are built from the second operand alone, for the values that stand on the left of the
// operator.
template <EPredKind Kind>
smart_ptr<ArrayOfSmartPtrs<Range>> ENode_Pred_Operator<Kind>::BuildRanges() {
    if (get_ArgumentCount() < 2) return nullptr;
    return MakeComparisonRanges(Kind, Argument(2).MakeValue());
}

template <EPredKind Kind>
smart_ptr<I_Value> ENode_Pred_Operator<Kind>::MakeValue() {
    // Only equality can be expressed by a single value; the other operators leave the answer to
    // the base class.
    if constexpr (Kind == kPredEqual) {
        if (get_ArgumentCount() < 2) return nullptr;
        return Argument(2).MakeValue();
    } else {
        return ENode_Pred_CmpOp::MakeValue();
    }
}

template class ENode_Pred_Operator<kPredLess>;
template class ENode_Pred_Operator<kPredLessEqual>;
template class ENode_Pred_Operator<kPredNotEqual>;
template class ENode_Pred_Operator<kPredGreaterEqual>;
template class ENode_Pred_Operator<kPredGreater>;
template class ENode_Pred_Operator<kPredEqual>;

// ---- typed forms

// `MakeComparison` makes this form only for operands that fit; a text without a bound is held
// to the largest buffer rather than to an allocation of gigabytes.
ENode_Pred_CmpOp_Str::ENode_Pred_CmpOp_Str(I_ENode& left, I_ENode& right)
    : leftCapacity(std::min(left.get_BufferLength(0), kLargestTextBuffer)),
      rightCapacity(std::min(right.get_BufferLength(0), kLargestTextBuffer)),
      leftBuffer(new UChar[leftCapacity]()),
      rightBuffer(new UChar[rightCapacity]()) {}

// Reads a text into the buffer, enlarging it until the text surely fits. The grown buffer and its
// capacity stay with the node for later records. False means the text may still be cut at the
// largest size, and the caller must compare in another way.
bool ENode_Pred_CmpOp_Str::CopyWhole(I_ENode& node, RecID recID, std::unique_ptr<UChar[]>& buffer, u32& capacity) {
    for (;;) {
        const UChar* end = node.CopyString(recID, buffer.get(), capacity);
        // A text that fills the buffer looks the same as one that was cut, so one spare unit is
        // required beyond the terminator: with capacity 10, 8 units are accepted and 9 cause
        // another read. A NULL has no text to complete.
        if (static_cast<u32>(end - buffer.get()) + 1 < capacity || node.IsNull()) return true;
        if (capacity >= kLargestTextBuffer) return false;
        // At least doubling keeps the number of rereads small: 100 becomes 200, or more if the
        // node asks for more for this record, but never above 16384.
        capacity = std::min(std::max(capacity * 2, node.get_BufferLength(recID)), kLargestTextBuffer);
        buffer.reset(new UChar[capacity]());
    }
}

// The operands are passed to the base as copies, not moved, because the buffers and mOrder still
// read them afterwards.
template <EPredKind Kind, ECmpForm Form>
ENode_Pred_Compare<Kind, Form>::ENode_Pred_Compare(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                                   Environment* environment)
    : ENode_Pred_Operator<Kind>(left, right),
      Buffers(*left, *right),
      mOrder(*left, *right, CompareTypeOf(Form), environment) {
    this->put_Name(kFormNames[Kind - kPredLess][static_cast<u32>(Form)]);
}

// The buffered form tries its buffers first and falls through to mOrder when either text does not
// fit; the other forms go to mOrder directly. A NULL on the left ends the work before the right
// operand is read.
template <EPredKind Kind, ECmpForm Form>
i32 ENode_Pred_Compare<Kind, Form>::get_Long(RecID recID) {
    I_ENode& left = this->Argument(1);
    I_ENode& right = this->Argument(2);
    if constexpr (Form == ECmpForm::kStr) {
        if (this->CopyWhole(left, recID, this->leftBuffer, this->leftCapacity)) {
            this->mIsNull = left.IsNull();
            if (this->mIsNull) return 0;
            if (this->CopyWhole(right, recID, this->rightBuffer, this->rightCapacity)) {
                this->mIsNull = right.IsNull();
                if (this->mIsNull) return 0;
                const std::partial_ordering order =
                    CompareZeroEnded(this->leftBuffer.get(), this->rightBuffer.get(), mOrder.CollatorOf(left, right));
                return Holds<Kind>(order) ? 1 : 0;
            }
        }
    }
    // An empty order means that the operands could not be ordered because of a NULL, which is
    // different from the unordered result of a NaN.
    const std::optional<std::partial_ordering> order = mOrder.Compare(left, right, recID);
    this->mIsNull = !order;
    return order && Holds<Kind>(*order) ? 1 : 0;
}

// The form was chosen from the kinds known when the node was made, so it is chosen again here. The
// node survives only if the choice is still its own form; otherwise a node of the same kind and
// the new form replaces it.
template <EPredKind Kind, ECmpForm Form>
smart_ptr<I_ENode> ENode_Pred_Compare<Kind, Form>::Prepare(Environment* environment) {
    ENode_Pred_Operator<Kind>::Prepare(environment);
    smart_ptr<I_ENode> left = this->get_Child(1);
    smart_ptr<I_ENode> right = this->get_Child(2);
    RefuseDateAgainstNumber(*left, *right);
    std::optional<ECmpForm> form = ChooseComparisonForm(*left, *right);
    if (!form) {
        if (this->HasNullLiteral()) throw xWarning(err::kNullLiteralComparison);
        return new ENode_Pred_CmpOp_Desc(std::move(left), std::move(right), Kind);
    }
    // A prepared text comparison reads whole texts: the lengths known before the names were
    // bound need not hold for the values.
    if (*form == ECmpForm::kStr) form = ECmpForm::kText;
    // Since kStr has just been turned into kText, a buffered node is replaced here if its operands
    // are still texts: Less_Str becomes Less_Text.
    if (*form != Form) return MakeTyped<Kind>(*form, std::move(left), std::move(right), environment);
    // The children and the environment may differ from those given to the constructor, so the
    // order is rebuilt from the current ones.
    mOrder = OperandOrder(*left, *right, CompareTypeOf(Form), environment);
    return nullptr;
}

// Instantiates the four forms of one kind; the six uses below give the 24 classes that MakeTyped
// can create.
#define KOR_COMPARISON_FORMS(KIND)                              \
    template class ENode_Pred_Compare<KIND, ECmpForm::kInt>;    \
    template class ENode_Pred_Compare<KIND, ECmpForm::kDouble>; \
    template class ENode_Pred_Compare<KIND, ECmpForm::kStr>;    \
    template class ENode_Pred_Compare<KIND, ECmpForm::kText>;
KOR_COMPARISON_FORMS(kPredLess)
KOR_COMPARISON_FORMS(kPredLessEqual)
KOR_COMPARISON_FORMS(kPredNotEqual)
KOR_COMPARISON_FORMS(kPredGreaterEqual)
KOR_COMPARISON_FORMS(kPredGreater)
KOR_COMPARISON_FORMS(kPredEqual)
#undef KOR_COMPARISON_FORMS

// ---- not comparable yet

ENode_Pred_CmpOp_Desc::ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, i32 opCode)
    : ENode_Pred_CmpOp(left, right), mOpCode(opCode) {
    put_Name("CmpOp_Desc");
    // Byte comparison is settled once, here. It needs an operator code, a byte column on at least
    // one side and two operands that read as bytes, so a binary column against a text qualifies
    // and one against an integer does not.
    mComparesBytes = left && right && opCode >= kPredLess && opCode <= kPredEqual &&
                     (IsByteColumn(*left) || IsByteColumn(*right)) && ReadsAsBytes(*left) && ReadsAsBytes(*right);
}

// Accepts a column of the table itself or one reached through a link, but no computed value.
bool IsBinaryColumn(I_ENode& node) {
    if (node.get_NodeKind() != kNodeField && node.get_SpecialTag() != kTagPointedField) return false;
    const smart_ptr<I_Field> field = node.get_Field();
    return field && (field->get_Type() == kTypeFixedBinary || field->get_Type() == kTypeVarBinary);
}

// Wider than IsBinaryColumn by BLOB and picture columns. These are compared byte by byte too, but
// BuildRanges makes no ranges for them.
bool IsByteColumn(I_ENode& node) {
    if (IsBinaryColumn(node)) return true;
    if (node.get_NodeKind() != kNodeField && node.get_SpecialTag() != kTagPointedField) return false;
    const smart_ptr<I_Field> field = node.get_Field();
    return field && (field->get_Type() == kTypeBLOB || field->get_Type() == kTypePicture);
}

// Reads the operand as hexadecimal text and decodes it, so that '0AFF' gives the two bytes 0A and
// FF. False stands for a NULL and for a text that cannot be decoded; the comparison is then
// UNKNOWN for the record instead of ending with an exception.
bool ReadComparedBytes(I_ENode& node, RecID recID, std::vector<u8>& bytes) {
    // A binary column's text is its bytes in hexadecimal, so both sides are read alike.
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (!text || node.IsNull()) return false;
    try {
        DataFromHexString(std::u16string_view(text->begin(), size_t(text->length())), bytes);
    } catch (const xException&) {
        return false;
    }
    return true;
}

// Makes a typed comparison once the operands know their kinds, and keeps it while both kinds stay
// the same, so it is not rebuilt for every record. The returned pointer belongs to mLate and is
// valid only until the next rebuild. Null means not comparable, or a code that is no operator.
ENode_Pred* ENode_Pred_CmpOp_Desc::LateComparison() {
    if (mOpCode < kPredLess || mOpCode > kPredEqual || get_ArgumentCount() < 2) return nullptr;
    I_ENode& left = Argument(1);
    I_ENode& right = Argument(2);
    const ENodeDataType leftKind = left.get_DataType();
    const ENodeDataType rightKind = right.get_DataType();
    if (mLate && leftKind == mLateLeft && rightKind == mLateRight) return mLate.get();
    mLate = nullptr;
    // Without this check MakeComparison would return another placeholder, which would make a
    // further one when evaluated, without end.
    if (!ChooseComparisonForm(left, right)) return nullptr;
    mLate = MakeComparison(get_Child(1), get_Child(2), mOpCode, nullptr);
    mLateLeft = leftKind;
    mLateRight = rightKind;
    return mLate.get();
}

i32 ENode_Pred_CmpOp_Desc::get_Long(RecID recID) {
    // UNKNOWN is assumed first, so that each early return below reports it without more work.
    mIsNull = true;
    if (!mComparesBytes) {
        ENode_Pred* late = LateComparison();
        if (late == nullptr) return 0;
        const i32 holds = late->get_Long(recID);
        // The answer's NULL state is set by evaluating it, so it is read after get_Long.
        mIsNull = late->IsNull();
        return holds;
    }
    if (!ReadComparedBytes(Argument(1), recID, mLeftBytes) || !ReadComparedBytes(Argument(2), recID, mRightBytes))
        return 0;
    mIsNull = false;
    // Bytes compare as unsigned numbers from the first on, and a prefix comes before the longer
    // value: 7F is less than 80, and 0A is less than 0A00.
    const std::strong_ordering order = std::lexicographical_compare_three_way(mLeftBytes.begin(), mLeftBytes.end(),
                                                                              mRightBytes.begin(), mRightBytes.end());
    switch (mOpCode) {
        case kPredLess:
            return order < 0;
        case kPredLessEqual:
            return order <= 0;
        case kPredNotEqual:
            return order != 0;
        case kPredGreaterEqual:
            return order >= 0;
        case kPredGreater:
            return order > 0;
        default:
            return order == 0;
    }
}

// mComparesBytes is set only for operator codes, so the cast gives a valid kind. The ranges apply
// to the left operand, which must therefore be the binary column itself.
smart_ptr<ArrayOfSmartPtrs<Range>> ENode_Pred_CmpOp_Desc::BuildRanges() {
    if (!mComparesBytes || !IsBinaryColumn(Argument(1))) return nullptr;
    return MakeComparisonRanges(static_cast<EPredKind>(mOpCode), Argument(2).MakeValue());
}

// Answers an empty text without evaluating the comparison; the terminator is written only if there
// is room for it.
UChar* ENode_Pred_CmpOp_Desc::CopyString(RecID, UChar* buffer, u32 capacity) {
    if (capacity > 0) buffer[0] = 0;
    return buffer;
}

// Prepares the operands itself and hands the results to MakeComparison, which chooses again from
// the kinds known now. The outcome may be another placeholder if they still have no common form,
// for example when bytes are compared.
smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::Prepare(Environment* environment) {
    if (HasNullLiteral()) throw xWarning(err::kNullLiteralComparison);
    smart_ptr<I_ENode> left = get_Child(1);
    smart_ptr<I_ENode> right = get_Child(2);
    if (!left || !right) return nullptr;
    if (smart_ptr<I_ENode> replacement = left->Prepare(environment)) left = std::move(replacement);
    if (smart_ptr<I_ENode> replacement = right->Prepare(environment)) right = std::move(replacement);
    // Must follow the preparation of both operands, since an operand's kind may become known only
    // then.
    RefuseDateAgainstNumber(*left, *right);
    return MakeComparison(std::move(left), std::move(right), mOpCode, environment);
}

// ---- markers

template <EPredKind Kind>
ENode_Pred_Marker<Kind>::ENode_Pred_Marker(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
    // Indexed by the kind minus kPredStarEqual, so the names must keep the order of the marker
    // kinds.
    put_Name(kMarkerNames[Kind - kPredStarEqual]);
    put_Limits(2, 2);
}

template class ENode_Pred_Marker<kPredStarEqual>;
template class ENode_Pred_Marker<kPredEqualStar>;
template class ENode_Pred_Marker<kPredStarEqualStar>;

// ---- the factory

std::optional<ECmpForm> ChooseComparisonForm(I_ENode& left, I_ENode& right) {
    switch (GetCompareType(left.get_DataType(), right.get_DataType())) {
        case kCompareAsInteger:
            return ECmpForm::kInt;
        case kCompareAsDouble:
            return ECmpForm::kDouble;
        case kCompareAsString:
            // Both sides must be bounded: a text of 100 units against one of 20000 takes the
            // unbuffered form.
            return IsBoundedText(left) && IsBoundedText(right) ? ECmpForm::kStr : ECmpForm::kText;
        case kCompareNone:
            break;
    }
    return std::nullopt;
}

// Works in both directions and throws for a date kind against an integer or double. A date against
// a text or another date passes.
void RefuseDateAgainstNumber(I_ENode& left, I_ENode& right) {
    const auto isNumber = [](ENodeDataType kind) { return kind == kDataInteger || kind == kDataDouble; };
    const ENodeDataType leftKind = left.get_DataType();
    const ENodeDataType rightKind = right.get_DataType();
    if ((IsDateKind(leftKind) && isNumber(rightKind)) || (isNumber(leftKind) && IsDateKind(rightKind)))
        throw xFeatureError(err::kFeatureNotSupported, String(kDateAgainstNumberRefused));
}

namespace {

// A text written in the statement and compared with a number column, or with a number computed
// from the rows, must spell a number: 'abc' is no 0.
void CheckNumberText(I_ENode& number, I_ENode& text) {
    if (text.get_NodeKind() != kNodeStringConst) return;
    const ENodeDataType kind = number.get_DataType();
    if (kind != kDataInteger && kind != kDataDouble) return;
    if (number.get_NodeKind() != kNodeField) {
        // A number that does not depend on the rows is left unchecked, whatever the text spells.
        if (number.IsConstant()) return;
    } else {
        const smart_ptr<I_Field> field = number.get_Field();
        if (!field) return;
        const VALUE_TYPE type = field->get_Type();
        const VALUE_CATEGORY category = field->get_Value()->get_Category();
        // Dates and times read their texts as they are written.
        if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) return;
        if (category != kCategorySigned && category != kCategoryUnsigned && category != kCategoryReal) return;
    }
    // The text is a constant, so record 0 stands for every record.
    const std::optional<String> written = text.get_String(0, kNoLengthLimit);
    if (!written || text.IsNull()) return;
    if (!SpellsNumber(written->begin(), written->end()))
        throw xValueError(err::kValueError, *written, String("a number"));
}

}  // namespace

// Chooses the node class from the operands' kinds and the code. A missing operand, or an unknown
// code over comparable operands, gives a plain ENode_Pred, so the result is never null. The
// environment reaches only the six operators, not the markers.
smart_ptr<ENode_Pred> MakeComparison(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, i32 opCode,
                                     Environment* environment) {
    if (!left || !right) return new ENode_Pred();
    // Operands that are not comparable yet keep the code, whatever it is, until prepared.
    const std::optional<ECmpForm> form = ChooseComparisonForm(*left, *right);
    if (!form) return new ENode_Pred_CmpOp_Desc(std::move(left), std::move(right), opCode);
    if (*form == ECmpForm::kInt || *form == ECmpForm::kDouble) {
        // Either side may be the written text, so the check runs both ways; the call whose second
        // argument is no text constant returns at once.
        CheckNumberText(*left, *right);
        CheckNumberText(*right, *left);
    }
    switch (opCode) {
        case kPredLess:
        case kPredLessEqual:
        case kPredNotEqual:
        case kPredGreaterEqual:
        case kPredGreater:
        case kPredEqual:
            return MakeOperator(opCode, *form, std::move(left), std::move(right), environment);
        case kPredStarEqual:
            return new ENode_Pred_StarEqual(std::move(left), std::move(right));
        case kPredEqualStar:
            return new ENode_Pred_EqualStar(std::move(left), std::move(right));
        case kPredStarEqualStar:
            return new ENode_Pred_StarEqualStar(std::move(left), std::move(right));
        default:
            return new ENode_Pred();
    }
}

}  // namespace kor
