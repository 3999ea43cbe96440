/*
 * Evaluates IS NULL, IN, BETWEEN and REGEX, with their NOT forms, as expression nodes that answer
 * 1 or 0 for a record. Prepare readies the operands and then settles how each pair in IN and
 * BETWEEN compares; Simplify may hand back a constant or a simpler node to take the predicate's
 * place. get_Long does the evaluation, and settles first if a change of operands dropped the
 * earlier decision. Operand positions count from 1. The decisions, sorted lists, byte buffers and
 * compiled pattern live in the node, so evaluating a predicate changes it even though the operands
 * stay the same.
 */
#include "search/predicates/set_predicates.h"

#include <algorithm>
#include <array>

#include "expressions/constants.h"
#include "kor/field.h"
#include "kshared/io/stream.h"
#include "search/predicates/field_rebinding.h"

namespace kor {

namespace {

// From this many literals on, a list that compares alike is searched by halves. The literals
// are read once, when the predicate is prepared or first evaluated: a list holds the values
// it was written with, and a statement whose values change is prepared again.
constexpr u32 kSortedListMinimum = 16;

// A leaf over a column of the searched table itself. A field reached through a link is NULL
// where the record points nowhere, whatever its column allows.
bool IsFieldNode(I_ENode& node) {
    return node.get_NodeKind() == kNodeField && node.get_SpecialTag() != kTagPointedField;
}

// Two leaves that both lack a field are not the same field: without the test of `field`, two null
// pointers would compare equal.
bool SameField(I_ENode& a, I_ENode& b) {
    if (!IsFieldNode(a) || !IsFieldNode(b)) return false;
    const smart_ptr<I_Field> field = a.get_Field();
    return field && field == b.get_Field();
}

// A column that takes no NULL; the same field read twice then always agrees with itself.
bool IsNotNullableField(I_ENode& node) {
    if (!IsFieldNode(node)) return false;
    const smart_ptr<I_Field> field = node.get_Field();
    return field && !field->get_Nullable();
}

bool IsLiteral(I_ENode& node) {
    const ENodeKind kind = node.get_NodeKind();
    return kind == kNodeIntConst || kind == kNodeDoubleConst || kind == kNodeStringConst;
}

// The constant that replaces a decided predicate, in the form get_Long answers in: an integer 1 or
// 0.
smart_ptr<I_ENode> Literal(bool holds) { return new ENode_Int(holds ? 1 : 0); }

// Whether two constants are equal on record 0, as `a = b` compares them; false when either
// is NULL or they do not compare.
bool ConstantsEqual(I_ENode& a, I_ENode& b) {
    // A pair that compares as unordered is not equal either, since `unordered == 0` is false.
    const std::optional<std::partial_ordering> order = OperandOrder(a, b).Compare(a, b, 0);
    return order && *order == 0;
}

// The order of two constants on record 0, as `a >= b` compares them.
std::optional<std::partial_ordering> ConstantOrder(I_ENode& a, I_ENode& b) {
    return OperandOrder(a, b).Compare(a, b, 0);
}

// Whether `x` is NULL on `recID`. Each kind is read by its own getter: the others may know no
// value of it at all.
bool ReadsAsNull(I_ENode& x, RecID recID) {
    // IsNull answers for the value read last, so some getter has to run on `recID` before it is
    // asked. A column leaf is sent to the kDataUnknown case whatever its type, because one getter
    // serves all columns.
    switch (x.get_NodeKind() == kNodeField ? kDataUnknown : x.get_DataType()) {
        case kDataInteger:
        case kDataDate:
        case kDataTime:
        case kDataDateTime:
            x.get_LLong(recID);
            break;
        case kDataDouble:
            x.get_Double(recID);
            break;
        case kDataString: {
            // Only the NULL state is wanted, so a buffer of one character is enough and the text
            // itself is dropped.
            UChar none[1];
            x.CopyString(recID, none, 1);
            break;
        }
        case kDataUnknown:
            if (x.get_NodeKind() == kNodeField)
                x.get_Long(recID);  // a column leaf reads its record's value, of any type
            else
                x.get_String(recID, kNoLengthLimit);
            break;
    }
    return x.IsNull();
}

}  // namespace

// ---- IS NULL

ENode_Pred_IsNull::ENode_Pred_IsNull(smart_ptr<I_ENode> x, bool isNot) : ENode_Pred_CmpOp(std::move(x)), mIsNot(isNot) {
    put_Name(isNot ? "IS NOT NUL" : "IS NULL");
    put_Limits(1, 2);
}

i32 ENode_Pred_IsNull::get_Long(RecID recID) {
    const bool isNull = ReadsAsNull(Argument(1), recID);
    mIsNull = false;
    // With a NULL operand, IS NULL gives true != false, which is 1, and IS NOT NULL gives true !=
    // true, which is 0.
    return isNull != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_IsNull::Simplify() {
    // Such a column is never NULL, so IS NULL becomes 0 and IS NOT NULL becomes 1.
    if (IsNotNullableField(Argument(1))) return Literal(mIsNot);
    return nullptr;
}

// ---- IN

ENode_Pred_In::ENode_Pred_In(smart_ptr<I_ENode> x, smart_ptr<ArrayOfSmartPtrs<I_ENode>> values, bool isNot)
    : mLeft(std::move(x)), mIsNot(isNot) {
    put_Name("IN");
    // The list is checked against the largest count now, against the smallest when prepared.
    put_Limits(0, kAnyCount);
    put_Arguments(std::move(values));
    put_Limits(1, kAnyCount);
    // A placeholder node stands in for a missing x, because the methods below dereference mLeft
    // without testing it. put_Left keeps the same rule.
    if (!mLeft) mLeft = new ENode(kNodeOther);
}

void ENode_Pred_In::put_Left(smart_ptr<I_ENode> x) {
    mLeft = x ? std::move(x) : smart_ptr<I_ENode>(new ENode(kNodeOther));
    // The cached field is a bare pointer kept alive by the old leaf, so it must not outlive the
    // change of x.
    mCachedField = nullptr;
    Unsettle();
}

// mOrders[i - 1] belongs to value i, and a removal shifts the values behind it. The orders are
// therefore dropped, and the next evaluation builds them again.
void ENode_Pred_In::RemoveArgument(u32 position) {
    ENode_Pred_CmpOp::RemoveArgument(position);
    Unsettle();
}

void ENode_Pred_In::put_Argument(u32 position, smart_ptr<I_ENode> argument) {
    ENode_Pred_CmpOp::put_Argument(position, std::move(argument));
    Unsettle();
}

void ENode_Pred_In::AddArgument(smart_ptr<I_ENode> argument) {
    ENode_Pred_CmpOp::AddArgument(std::move(argument));
    Unsettle();
}

// Builds one order for each pair (x, vi), then tries to sort the list. The early returns below
// leave mSorted false, and Contains then compares pair by pair with the orders made here. It can
// run many times on one node, so whatever the last run left is cleared first.
void ENode_Pred_In::Settle(Environment* environment) {
    const u32 count = get_ValueCount();
    mOrders.clear();
    mOrders.reserve(count);
    for (u32 i = 1; i <= count; ++i) mOrders.emplace_back(*mLeft, Argument(i), environment);
    mSettled = true;

    mSorted = false;
    mSortedIntegers.clear();
    mSortedReals.clear();
    mSortedTexts.clear();
    mSortCollator = nullptr;
    if (count < kSortedListMinimum) return;
    const OperandOrder& first = mOrders.front();
    // An integer against reals or texts compares exactly, value by value.
    if (first.get_CompareType() == kCompareNone || first.IsExact()) return;
    // One order has to speak for the whole list: ContainsSorted uses only the first. A single
    // value that is no literal, or that compares in another way, rules the search out.
    for (u32 i = 1; i <= count; ++i)
        if (!IsLiteral(Argument(i)) || !mOrders[i - 1].IsSameAs(first)) return;

    I_ENode& x = *mLeft;
    for (u32 i = 1; i <= count; ++i) {
        // Literals do not depend on the record, so record 0 serves for reading them.
        SideValue value = first.ReadRight(Argument(i), 0);
        if (value.isNull) continue;  // a NULL item equals nothing
        switch (first.get_CompareType()) {
            case kCompareAsInteger:
                mSortedIntegers.push_back(value.integer);
                break;
            case kCompareAsDouble:
                // A NaN is the one value unequal to itself. It would equal no x, and it would
                // break the ordering that std::sort relies on, so it is left out.
                if (value.real == value.real) mSortedReals.push_back(value.real);
                break;
            default:
                mSortedTexts.push_back(std::move(value.text));
                break;
        }
    }
    std::sort(mSortedIntegers.begin(), mSortedIntegers.end());
    std::sort(mSortedReals.begin(), mSortedReals.end());
    // The collator is remembered so that Contains can tell whether the order of the texts still
    // holds for x. The compare type fills just one of the three lists; sorting the two empty ones
    // does nothing.
    mSortCollator = first.CollatorOf(x, Argument(1));
    I_Collator* collator = mSortCollator;
    std::sort(mSortedTexts.begin(), mSortedTexts.end(), [collator](const String& a, const String& b) {
        return CompareTexts(a.c_str(), a.length(), b.c_str(), b.length(), collator) < 0;
    });
    mSorted = true;
}

// Answers by binary search, with the first order standing for all. The result is none for a NULL
// x, false when nothing matches, and also false when every literal was NULL, since the list is
// then empty.
std::optional<bool> ENode_Pred_In::ContainsSorted(RecID recID) {
    const OperandOrder& order = mOrders.front();
    if (order.get_CompareType() == kCompareAsString) {
        const SideValue x = order.ReadLeft(*mLeft, recID);
        if (x.isNull) return std::nullopt;
        I_Collator* collator = mSortCollator;
        return std::binary_search(mSortedTexts.begin(), mSortedTexts.end(), x.text,
                                  [collator](const String& a, const String& b) {
                                      // This must be the very comparison Settle sorted with; a
                                      // search by another order could miss values that are
                                      // present.
                                      return CompareTexts(a.c_str(), a.length(), b.c_str(), b.length(), collator) < 0;
                                  });
    }
    IntegerKey integer;
    double real = 0.0;
    // ReadNumber fails both for a NULL x and for a text without a usable value, and only IsNull
    // tells them apart. The difference shows under NOT IN: the NULL gives 0, the unusable text
    // gives 1.
    if (!OperandOrder::ReadNumber(*mLeft, order.get_LeftRead(), recID, order.get_DTFormat(), integer, real)) {
        // A text that holds no value of the list's kind equals none of it.
        if (mLeft->IsNull()) return std::nullopt;
        return false;
    }
    if (order.get_CompareType() == kCompareAsInteger)
        return std::binary_search(mSortedIntegers.begin(), mSortedIntegers.end(), integer);
    return std::binary_search(mSortedReals.begin(), mSortedReals.end(), real);
}

// Compares x byte for byte with the items in turn and stops at the first match. No bytes for x
// means no answer at all, while an item without bytes is just passed over.
std::optional<bool> ENode_Pred_In::ContainsBytes(RecID recID) {
    if (!ReadComparedBytes(*mLeft, recID, mLeftBytes)) return std::nullopt;
    const u32 count = get_ValueCount();
    for (u32 i = 1; i <= count; ++i) {
        I_ENode& value = Argument(i);
        // Numbers and other items that are neither text nor byte columns have no bytes to set
        // against x, so they cannot match.
        if (value.get_DataType() != kDataString && !IsByteColumn(value)) continue;
        // The read is tested before the buffers are compared, because mItemBytes may still hold
        // the bytes of an earlier item.
        if (ReadComparedBytes(value, recID, mItemBytes) && mItemBytes == mLeftBytes) return true;
    }
    return false;
}

// Picks one of three ways: bytes for a byte column, binary search for a sorted list, or else pair
// by pair. Only the result none stands for a NULL x; get_Long needs it kept apart from false,
// because NOT turns false into 1.
std::optional<bool> ENode_Pred_In::Contains(RecID recID) {
    // A binary, BLOB or Picture column has no kind to compare by; it equals the texts that
    // spell its bytes.
    if (IsByteColumn(*mLeft)) return ContainsBytes(recID);
    const u32 count = get_ValueCount();
    // The list may have been replaced whole since it was settled.
    if (!mSettled || mOrders.size() != count) Settle(nullptr);
    if (count == 0) return false;
    // The texts were sorted by a collator that the field may since have changed.
    if (mSorted && mOrders.front().CollatorOf(*mLeft, Argument(1)) == mSortCollator) return ContainsSorted(recID);

    // x is read once for each way in which the pairs read it; numbers need no text holder.
    std::array<bool, kSideReadCount> xRead{};
    std::array<bool, kSideReadCount> xNull{};
    std::array<IntegerKey, kSideReadCount> xInteger;
    std::array<double, kSideReadCount> xReal{};
    SideValue xText;
    // Stays true until x has yielded a value that can be compared. If it is still true after the
    // loop, x may never have been read, and its NULL state has to be asked for separately.
    bool first = true;
    for (u32 i = 1; i <= count; ++i) {
        const OperandOrder& order = mOrders[i - 1];
        const ECompareType type = order.get_CompareType();
        // A pair with no common way to compare can never be equal, and skipping it leaves x
        // unread.
        if (type == kCompareNone) continue;
        const ESideRead way = order.get_LeftRead();
        const u32 slot = static_cast<u32>(way);
        I_ENode& value = Argument(i);
        IntegerKey integer;
        double real = 0.0;
        // A text x read as a number is read only against a value that is not NULL.
        const bool valueFirst = way == ESideRead::kTextAsDouble;
        // The number read here is kept and used in the comparison below, which is why the later
        // read is skipped when `valueFirst` is set.
        if (valueFirst &&
            !OperandOrder::ReadNumber(value, order.get_RightRead(), recID, order.get_DTFormat(), integer, real))
            continue;
        if (!xRead[slot]) {
            if (way == ESideRead::kText) {
                xText = order.ReadLeft(*mLeft, recID);
                xNull[slot] = xText.isNull;
            } else {
                xNull[slot] =
                    !OperandOrder::ReadNumber(*mLeft, way, recID, order.get_DTFormat(), xInteger[slot], xReal[slot]);
            }
            xRead[slot] = true;
        }
        if (xNull[slot]) {
            // A NULL x makes the predicate FALSE; a text that holds no value of this value's
            // kind only cannot equal it.
            if (mLeft->IsNull()) return std::nullopt;
            // Another value may read x in another way and still match, so the search goes on.
            continue;
        }
        first = false;
        if (type == kCompareAsString) {
            const SideValue v = order.ReadRight(value, recID);
            // A NULL item is passed over and does not end the search.
            if (!v.isNull && order.CompareValues(xText, v, *mLeft, value) == 0) return true;
            continue;
        }
        // A value that is NULL or has no usable number equals nothing. So in 3 NOT IN (1, NULL)
        // the 1 differs, the NULL is skipped, Contains gives false, and get_Long turns that into
        // 1.
        if (!valueFirst &&
            !OperandOrder::ReadNumber(value, order.get_RightRead(), recID, order.get_DTFormat(), integer, real))
            continue;
        if (type == kCompareAsInteger ? integer == xInteger[slot]
                                      : order.CompareNumbers(xInteger[slot], xReal[slot], integer, real) == 0)
            return true;
    }
    // No value was compared with x; a NULL x still makes the predicate FALSE.
    if (first && ReadsAsNull(*mLeft, recID)) return std::nullopt;
    return false;
}

i32 ENode_Pred_In::get_Long(RecID recID) {
    const std::optional<bool> found = Contains(recID);
    mIsNull = false;
    // A NULL x leaves here, before the NOT flag is applied, so IN and NOT IN both give 0.
    if (!found) return 0;
    return *found != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_In::Prepare(Environment* environment) {
    ENode_Pred_CmpOp::Prepare(environment);
    // x is not in the operand list, so the base call above does not reach it. A null result from
    // Prepare means that the node stays as it is.
    if (smart_ptr<I_ENode> replacement = mLeft->Prepare(environment)) mLeft = std::move(replacement);
    for (u32 i = 1; i <= get_ValueCount(); ++i) RefuseDateAgainstNumber(*mLeft, Argument(i));
    mCachedField = nullptr;
    mCollator = nullptr;
    // Settling comes last because the orders must describe x and the values as Prepare leaves
    // them, after any replacement of x.
    Settle(environment);
    return nullptr;
}

// One value sure to equal x decides the predicate, whatever the others are: 2 IN (1, 2) becomes 1
// and 2 NOT IN (1, 2) becomes 0. A column matched with itself counts only if it takes no NULL,
// since a NULL does not equal itself.
smart_ptr<I_ENode> ENode_Pred_In::Simplify() {
    I_ENode& x = *mLeft;
    const u32 count = get_ValueCount();
    for (u32 i = 1; i <= count; ++i) {
        I_ENode& value = Argument(i);
        if (value.get_NodeKind() != kNodeField) {
            if (x.IsConstant() && value.IsConstant() && ConstantsEqual(x, value)) return Literal(!mIsNot);
        } else if (SameField(x, value) && IsNotNullableField(x)) {
            return Literal(!mIsNot);
        }
    }
    RemoveDuplicates();
    return nullptr;
}

void ENode_Pred_In::RemoveDuplicates() {
    // The counts and both operands are fetched again on each pass because removals shorten the
    // list. NULL constants equal nothing, so repeated NULLs stay.
    for (u32 i = 1; i <= get_ValueCount(); ++i) {
        for (u32 j = i + 1; j <= get_ValueCount();) {
            I_ENode& a = Argument(i);
            I_ENode& b = Argument(j);
            const bool same = (a.IsConstant() && b.IsConstant() && ConstantsEqual(a, b)) || SameField(a, b);
            // After a removal j stays put, since the next value has moved into its place. In (1,
            // 2, 1, 1) the third value goes, the fourth becomes the third and goes as well,
            // leaving (1, 2).
            if (same)
                RemoveArgument(j);
            else
                ++j;
        }
    }
}

void ENode_Pred_In::Dump(I_OStream& stream) {
    DumpHeader(stream);
    DumpIndentGuard deeper(stream);
    DumpNameValueLine(stream, mIsNot ? 1 : 0, String("mIsNot"));
    DumpLine(stream, "[Left Expression]");
    {
        // x gets its own heading and a deeper indent, which sets it apart from the values listed
        // after it.
        DumpIndentGuard deepest(stream);
        if (smart_ptr<I_Node> node = query_interface<I_Node>(mLeft))
            node->Dump(stream);
        else
            DumpLine(stream, "NUL");
    }
    for (u32 i = 1; i <= get_ValueCount(); ++i)
        if (smart_ptr<I_Node> node = query_interface<I_Node>(get_Child(i))) node->Dump(stream);
}

// Only a function or a plain column as x is rebound; for other kinds nothing changes and the
// settled orders stay valid. Otherwise the old leaf may be released, so the cached field and the
// orders have to go with it.
void ENode_Pred_In::RebindHeldFieldRefs(smart_ptr<I_Table> table) {
    switch (mLeft->get_NodeKind()) {
        case kNodeFunction:
            // x takes the new leaves among its own operands.
            RebindFieldRefs(std::move(table), mLeft, mLeft, 0);
            break;
        case kNodeField:
            if (smart_ptr<I_ENode> leaf = MakeFieldNodeForTable(std::move(table), mLeft)) mLeft = std::move(leaf);
            break;
        default:
            return;
    }
    mCachedField = nullptr;
    Unsettle();
}

bool ENode_Pred_In::IsConstant() { return mLeft->IsConstant() && ENode_Pred_CmpOp::IsConstant(); }

bool ENode_Pred_In::IsAggregate() { return mLeft->IsAggregate() || ENode_Pred_CmpOp::IsAggregate(); }

u32 ENode_Pred_In::get_JoinIndex() {
    u32 shared = 0;
    const auto share = [&shared](I_ENode& node) {
        const u32 own = node.get_JoinIndex();
        // An index of 0 is accepted from a constant, which fits any table, but a node that depends
        // on the record and names no single table makes the answer 0.
        if (own == 0) return node.IsConstant();
        if (shared == 0) shared = own;
        // The first index other than 0 sets the standard. With x on 2 and the values a constant
        // and another 2, the result is 2; a value on 3 makes it 0.
        return shared == own;
    };
    if (!share(*mLeft)) return 0;
    for (u32 i = 1; i <= get_ValueCount(); ++i)
        if (!share(Argument(i))) return 0;
    return shared;
}

// x's table is the measure: any value that is not constant and reports a different table, or none,
// makes the answer null.
smart_ptr<I_Table> ENode_Pred_In::get_Table() {
    smart_ptr<I_Table> candidate = mLeft->get_Table();
    for (u32 i = 1; i <= get_ValueCount(); ++i) {
        I_ENode& value = Argument(i);
        if (value.IsConstant()) continue;
        const smart_ptr<I_Table> own = value.get_Table();
        if (own != candidate) return nullptr;
    }
    return candidate;
}

// This and the calls that follow go to x first and then to the base, which covers the values. A
// new walk of the tree must do both, or x would be left out.
void ENode_Pred_In::put_ValuesPresent(bool present) {
    mLeft->put_ValuesPresent(present);
    ENode_Pred_CmpOp::put_ValuesPresent(present);
}

void ENode_Pred_In::BindAggregate(u32 first, u32 second) {
    mLeft->BindAggregate(first, second);
    ENode_Pred_CmpOp::BindAggregate(first, second);
}

void ENode_Pred_In::put_AggregateInput(smart_ptr<I_Unknown> input) {
    // x is given a copy and the base takes the original; the other way round, x would receive an
    // emptied pointer.
    mLeft->put_AggregateInput(input);
    ENode_Pred_CmpOp::put_AggregateInput(std::move(input));
}

void ENode_Pred_In::put_AggregateOutput(smart_ptr<I_Unknown> output) {
    mLeft->put_AggregateOutput(output);
    ENode_Pred_CmpOp::put_AggregateOutput(std::move(output));
}

void ENode_Pred_In::PositionOnRow(std::span<const RecID> rows) {
    mLeft->PositionOnRow(rows);
    ENode_Pred_CmpOp::PositionOnRow(rows);
}

bool ENode_Pred_In::IsModified() { return mLeft->IsModified() || ENode_Pred_CmpOp::IsModified(); }

bool ENode_Pred_In::RefersToField(smart_ptr<I_Field> field) {
    return mLeft->RefersToField(field) || ENode_Pred_CmpOp::RefersToField(std::move(field));
}

smart_ptr<I_Field> ENode_Pred_In::FindField() {
    mCachedField = nullptr;
    // The base's IsConstant is named on purpose: it looks at the values alone, while this class's
    // own version also asks x, which is a column in the very case wanted here.
    if (!ENode_Pred_CmpOp::IsConstant()) return nullptr;
    smart_ptr<I_Field> field = mLeft->FindField();
    mCachedField = field.get();
    return field;
}

// Reports what the last FindField cached. It is null before the first such call and again after
// Prepare, put_Left or a rebinding of x.
smart_ptr<I_Field> ENode_Pred_In::get_Field() { return smart_ptr<I_Field>(mCachedField); }

I_Collator* ENode_Pred_In::get_Collator() {
    if (!ENode_Pred_CmpOp::IsConstant()) return nullptr;
    return mLeft->get_Collator();
}

bool ENode_Pred_In::UsesOnlyFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    return mLeft->UsesOnlyFields(fields) && ENode_Pred_CmpOp::UsesOnlyFields(fields);
}

void ENode_Pred_In::CollectFields(smart_ptr<ArrayOfSmartPtrs<I_Field>> fields) {
    mLeft->CollectFields(fields);
    ENode_Pred_CmpOp::CollectFields(std::move(fields));
}

bool ENode_Pred_In::IsEqual(smart_ptr<I_ENode> other) {
    // The cast gives null for a null `other` as well as for another kind of node, so both count as
    // unequal.
    auto* in = dynamic_cast<ENode_Pred_In*>(other.get());
    return in != nullptr && in->mIsNot == mIsNot && mLeft->IsEqual(in->mLeft) && ENode_Pred_CmpOp::IsEqual(other);
}

// ---- BETWEEN

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<I_ENode> x, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                                       bool isNot)
    : ENode_Pred_CmpOp(std::move(x), std::move(low), std::move(high)), mIsNot(isNot) {
    put_Name(isNot ? "NOT BETWEEN" : "BETWEEN");
    put_Limits(3, 4);
}

// Reads operands 1 to 3, so all three must be present; get_Long tests the count before it settles.
void ENode_Pred_Between::Settle(Environment* environment) {
    mLowOrder = OperandOrder(Argument(1), Argument(2), environment);
    mHighOrder = OperandOrder(Argument(1), Argument(3), environment);
    mSettled = true;
}

void ENode_Pred_Between::RemoveArgument(u32 position) {
    ENode_Pred_CmpOp::RemoveArgument(position);
    mSettled = false;
}

// A new operand may be of another type, so the way the old pair compared says nothing about the
// new one.
void ENode_Pred_Between::put_Argument(u32 position, smart_ptr<I_ENode> argument) {
    ENode_Pred_CmpOp::put_Argument(position, std::move(argument));
    mSettled = false;
}

void ENode_Pred_Between::AddArgument(smart_ptr<I_ENode> argument) {
    ENode_Pred_CmpOp::AddArgument(std::move(argument));
    mSettled = false;
}

smart_ptr<I_ENode> ENode_Pred_Between::Prepare(Environment* environment) {
    ENode_Pred_CmpOp::Prepare(environment);
    // The upper limit keeps the check to the two bounds, even if a fourth operand is there.
    for (u32 i = 2; i <= std::min(get_ArgumentCount(), 3u); ++i) RefuseDateAgainstNumber(Argument(1), Argument(i));
    Settle(environment);
    return nullptr;
}

// x >= low is tested as not (x < low), and x <= high as not (high < x). A shorter run of bytes
// sorts before a longer one that it begins, so x = 05 lies below low = 05 01. An operand without
// bytes gives 0 before NOT is looked at.
i32 ENode_Pred_Between::BetweenBytes(RecID recID) {
    for (u32 i = 0; i < 3; ++i)
        if (!ReadComparedBytes(Argument(i + 1), recID, mBytes[i])) return 0;
    const bool within =
        !std::lexicographical_compare(mBytes[0].begin(), mBytes[0].end(), mBytes[1].begin(), mBytes[1].end()) &&
        !std::lexicographical_compare(mBytes[2].begin(), mBytes[2].end(), mBytes[0].begin(), mBytes[0].end());
    return within != mIsNot ? 1 : 0;
}

// Every plain `return 0` here comes before the NOT flag is applied, so a NULL operand or a bound
// that cannot be compared fails both forms. Otherwise 5 BETWEEN 1 AND 10 gives 1 and its NOT form
// 0, while 5 BETWEEN 10 AND 1 gives 0 and its NOT form 1.
i32 ENode_Pred_Between::get_Long(RecID recID) {
    mIsNull = false;
    if (get_ArgumentCount() < 3) return 0;
    if (IsByteColumn(Argument(1))) return BetweenBytes(recID);
    if (!mSettled) Settle(nullptr);
    if (mLowOrder.get_CompareType() == kCompareNone || mHighOrder.get_CompareType() == kCompareNone) return 0;
    I_ENode& x = Argument(1);
    I_ENode& low = Argument(2);
    I_ENode& high = Argument(3);
    // A text x read as a number is read after the bound it meets, so that a NULL bound makes
    // the predicate FALSE as it makes the comparison UNKNOWN.
    const bool lowFirst = mLowOrder.get_LeftRead() == ESideRead::kTextAsDouble;
    SideValue lowValue;
    if (lowFirst) {
        lowValue = mLowOrder.ReadRight(low, recID);
        if (lowValue.isNull) return 0;
    }
    const SideValue xAgainstLow = mLowOrder.ReadLeft(x, recID);
    if (xAgainstLow.isNull) return 0;
    if (!lowFirst) {
        lowValue = mLowOrder.ReadRight(low, recID);
        if (lowValue.isNull) return 0;
    }
    // x is read again only when the high bound takes it another way.
    SideValue xAgainstHighRead;
    const bool sameRead = mHighOrder.get_LeftRead() == mLowOrder.get_LeftRead();
    const bool highFirst = !sameRead && mHighOrder.get_LeftRead() == ESideRead::kTextAsDouble;
    SideValue highValue;
    if (highFirst) {
        highValue = mHighOrder.ReadRight(high, recID);
        if (highValue.isNull) return 0;
    }
    if (!sameRead) {
        xAgainstHighRead = mHighOrder.ReadLeft(x, recID);
        if (xAgainstHighRead.isNull) return 0;
    }
    // A reference is enough here, so a text x is not copied when both bounds read it alike.
    const SideValue& xAgainstHigh = sameRead ? xAgainstLow : xAgainstHighRead;
    if (!highFirst) {
        highValue = mHighOrder.ReadRight(high, recID);
        if (highValue.isNull) return 0;
    }
    const bool within = mLowOrder.CompareValues(xAgainstLow, lowValue, x, low) >= 0 &&
                        mHighOrder.CompareValues(xAgainstHigh, highValue, x, high) <= 0;
    return within != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Between::Simplify() {
    if (get_ArgumentCount() < 3) return nullptr;
    if (SameField(Argument(1), Argument(2)) && SameField(Argument(1), Argument(3)) && IsNotNullableField(Argument(1)))
        return Literal(!mIsNot);
    // Operands are simplified before any reference to them is taken below, since put_Argument may
    // put another node in their place.
    for (u32 i = 1; i <= 3; ++i)
        if (smart_ptr<I_ENode> replacement = Argument(i).Simplify()) put_Argument(i, std::move(replacement));
    I_ENode& x = Argument(1);
    I_ENode& low = Argument(2);
    I_ENode& high = Argument(3);
    // With all operands constant the result is the same on every record, so record 0 can stand for
    // all of them.
    if (IsConstant()) return Literal(get_LLong(0) != 0);
    const smart_ptr<I_ENode> falseLiteral = Literal(mIsNot);
    if (!x.IsConstant() && low.IsConstant() && high.IsConstant()) {
        const std::optional<std::partial_ordering> order = ConstantOrder(low, high);
        if (order && *order == 0)
            return MakeComparison(get_Child(1), get_Child(2), mIsNot ? kPredNotEqual : kPredEqual);
        if (order && *order > 0) return falseLiteral;
    } else if (x.IsConstant() && low.IsConstant()) {
        const std::optional<std::partial_ordering> order = ConstantOrder(low, x);
        if (order && *order > 0) return falseLiteral;
    } else if (x.IsConstant() && high.IsConstant()) {
        const std::optional<std::partial_ordering> order = ConstantOrder(x, high);
        if (order && *order > 0) return falseLiteral;
    }
    return nullptr;
}

// ---- REGEX

ENode_Pred_RegEx::ENode_Pred_RegEx(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, bool isNot)
    : ENode_Pred_CmpOp(std::move(text), std::move(pattern)), mIsNot(isNot) {
    put_Name(isNot ? "NOT REGEX" : "REGEX");
    put_Limits(2, 2);
}

i32 ENode_Pred_RegEx::get_Long(RecID recID) {
    mIsNull = false;
    if (get_ArgumentCount() < 2) return 0;
    // Pattern and text are each tested twice, for a missing string and for the NULL flag, and
    // either one gives 0 for both forms.
    const std::optional<String> pattern = Argument(2).get_String(recID, kNoLengthLimit);
    if (!pattern || Argument(2).IsNull()) return 0;
    const std::optional<String> text = Argument(1).get_String(recID, kNoLengthLimit);
    if (!text || Argument(1).IsNull()) return 0;
    // A constant pattern is compiled for the first record and reused for the rest; one taken from
    // a column is compiled again whenever it differs from the one used last.
    if (!mCompiled || mCompiledPattern != *pattern) {
        // The flag is cleared first and set last, so if compiling is cut short by an exception,
        // the next call compiles again and does not trust a matcher that no longer fits
        // mCompiledPattern.
        mCompiled = false;
        RegEx_Compile(mMatcher, *pattern);
        mCompiledPattern = *pattern;
        mCompiled = true;
    }
    return RegEx_Match(mMatcher, *text) != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_RegEx::Simplify() {
    if (get_ArgumentCount() < 2) return nullptr;
    for (u32 i = 1; i <= 2; ++i)
        if (smart_ptr<I_ENode> replacement = Argument(i).Simplify()) put_Argument(i, std::move(replacement));
    // A constant NULL text or pattern folds to 0 in both forms, because get_Long returns before it
    // looks at NOT.
    if (IsConstant()) return Literal(get_Long(0) != 0);
    return nullptr;
}

}  // namespace kor
