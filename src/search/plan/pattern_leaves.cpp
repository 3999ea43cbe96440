#include "search/plan/pattern_leaves.h"

#include "frame/error_codes.h"
#include "kor/fld_string.h"
#include "kshared/base/exception.h"
#include "kshared/values/value_factory.h"
#include "search/plan/leaf_operands.h"
#include "search/plan/planer.h"
#include "search/plan/two_valued_node.h"
#include "search/predicates/like_predicate.h"
#include "search/predicates/set_predicates.h"
#include "text/regex_matcher.h"

namespace kor {

namespace {

constexpr UChar kDefaultEscape = u'\\';

template <ETextMatch Match>
struct TextTraits;
template <>
struct TextTraits<ETextMatch::kStartsWith> {
    static constexpr const char* kName = "PNode_Field_Left";
    static constexpr const char* kAction = "FindStartsWith";
};
template <>
struct TextTraits<ETextMatch::kEndsWith> {
    static constexpr const char* kName = "PNode_Field_Right";
    static constexpr const char* kAction = "FindEndsWith";
};
template <>
struct TextTraits<ETextMatch::kContains> {
    static constexpr const char* kName = "PNode_Field_Contains";
    static constexpr const char* kAction = "FindContains";
};

// The value of a constant node, or null when it has none or it is NULL. The markers such as
// CURRENT_USER (kind 0) change from run to run and are scanned.
smart_ptr<I_Value> PresentValue(I_ENode* node) {
    if (!node || !node->IsConstant() || node->get_NodeKind() == kNodeOther) return nullptr;
    smart_ptr<I_Value> value = node->MakeValue();
    return value && !value->get_IsNull() ? value : nullptr;
}

// The text of a constant that is a text, or nothing.
std::optional<String> ConstantText(I_ENode* node) {
    const smart_ptr<I_Value> value = PresentValue(node);
    if (!value || value->get_Category() != kCategoryString) return std::nullopt;
    return value->get_String();
}

// Whether a constant is the number `n` exactly.
bool IsNumber(I_ENode* node, double n) {
    const smart_ptr<I_Value> value = PresentValue(node);
    if (!value) return false;
    try {
        return value->get_Double() == n;
    } catch (const xException&) {
        // A text that holds no number.
        return false;
    }
}

// The searched text as a value of the field's type, long enough for all of it.
smart_ptr<I_Value> TextForField(const I_FieldEx& field, const String& text) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeString, kValueFlagsNone, u32(text.length()));
    value->put_String(text);
    return ConvertValue(*value, field.get_Type());
}

// The leaf of LEFT(f, n) = c or RIGHT(f, n) = c. Such a comparison asks for f's first or last
// n units to be c, so the leaf serves only when n is c's length: a shorter n can equal no
// longer c, and a longer n also holds for a shorter f equal to c; those are scanned.
template <ETextMatch Match>
smart_ptr<PNode> MakeEdgeLeaf(Planer& planer, const smart_ptr<I_Field>& field, I_ENode& edge, I_ENode& constant) {
    const smart_ptr<I_FieldEx> target = query_interface<I_FieldEx>(field);
    const smart_ptr<I_ENode> text = edge.get_Child(1);
    const smart_ptr<I_ENode> count = edge.get_Child(2);
    if (!target || !query_interface<I_FldString>(target) || !IsFieldOperand(text.get())) return nullptr;
    const std::optional<String> wanted = ConstantText(&constant);
    if (!wanted || wanted->length() < 1 || !IsNumber(count.get(), double(wanted->length()))) return nullptr;
    smart_ptr<PNode> leaf = new PNode_Field_Text<Match>(planer.get_Plan(), target, TextForField(*target, *wanted));
    if (text->get_SpecialTag() == kTagPointedField) return planer.MakePointPNode(leaf, target, text);
    return leaf;
}

// Around a pattern leaf: NOT, then the link of a pointed field, so that the NOT applies on
// the target table before its records are mapped back.
smart_ptr<PNode> Wrap(Planer& planer, smart_ptr<PNode> leaf, bool negated, const smart_ptr<I_FieldEx>& field,
                      const smart_ptr<I_ENode>& tested) {
    if (negated) leaf = new PNode_Not(planer.get_Plan(), leaf);
    if (tested->get_SpecialTag() == kTagPointedField) leaf = planer.MakePointPNode(leaf, field, tested);
    return leaf;
}

}  // namespace

// PNode_Field_Text

template <ETextMatch Match>
PNode_Field_Text<Match>::PNode_Field_Text(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
    : PNode_Field(plan, std::move(field)), mValue(std::move(value)) {
    if (mValue) mUnits = std::u16string(mValue->get_String().view());
}

template <ETextMatch Match>
void PNode_Field_Text<Match>::KeepExactEdges(BitSet& found) const {
    const smart_ptr<I_Value> holder = mField->get_Value()->Clone(false);
    std::u16string units;
    found.ForEach_1_Bit([&](RecID rec) {
        mField->ReadRecValue(rec, holder);
        units.resize(holder->get_StringLength() + 1);
        units.resize(size_t(holder->get_String(units.data(), i32(units.size())) - units.data()));
        const bool exact = units.size() >= mUnits.size() &&
                           (Match == ETextMatch::kStartsWith ? units.starts_with(mUnits) : units.ends_with(mUnits));
        if (!exact) found.Remove(rec);
    });
}

template <ETextMatch Match>
void PNode_Field_Text<Match>::DumpSelf(I_OStream& stream) {
    DumpLine(stream, TextTraits<Match>::kName);
}

template <ETextMatch Match>
smart_ptr<BitSet> PNode_Field_Text<Match>::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    if (line) line->indexed = false;
    const smart_ptr<I_FldString> strings = query_interface<I_FldString>(mField);
    if (!strings) throw xFieldError(err::kFieldTypeRefused, mField->get_Name(), mField->get_TypeString("en_US"));
    smart_ptr<BitSet> found;
    if constexpr (Match == ETextMatch::kStartsWith)
        found = strings->FindStartsWith(mValue, selection, 0);
    else if constexpr (Match == ETextMatch::kEndsWith)
        found = strings->FindEndsWith(mValue, selection, 0);
    else
        found = strings->FindContains(mValue, selection, 0);
    if constexpr (Match != ETextMatch::kContains) {
        if (found) KeepExactEdges(*found);
        if (found && found->get_IsEmpty()) found = nullptr;
    }
    if (line) CloseLine(line, TextTraits<Match>::kAction, found);
    return found;
}

template class PNode_Field_Text<ETextMatch::kStartsWith>;
template class PNode_Field_Text<ETextMatch::kEndsWith>;
template class PNode_Field_Text<ETextMatch::kContains>;

// PNode_Field_Like and PNode_Field_RegEx

void PNode_Field_Like::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Field_Like"); }

smart_ptr<BitSet> PNode_Field_Like::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    if (line) line->indexed = false;
    smart_ptr<BitSet> found = mField->FindLike(mPattern, mEscape, selection, false);
    if (line) CloseLine(line, "FindLike", found);
    return found;
}

PNode_Field_RegEx::PNode_Field_RegEx(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern)
    : PNode_Field(plan, std::move(field)), mPattern(std::move(pattern)) {
    const smart_ptr<I_Value> model = mField->get_Value();
    mReadsRecords = model && model->get_Category() == kCategoryString;
}

void PNode_Field_RegEx::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Field_RegEx"); }

smart_ptr<BitSet> PNode_Field_RegEx::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    if (line) line->indexed = false;
    smart_ptr<BitSet> found = mField->FindRegEx(mPattern, selection, mReadsRecords);
    if (line) CloseLine(line, "FindRegEx", found);
    return found;
}

// The builders.

smart_ptr<PNode> Planer::MakeStartsWithPNode(ENode_Pred&, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                             smart_ptr<I_ENode> right) {
    if (!left || !right) return nullptr;
    return MakeEdgeLeaf<ETextMatch::kStartsWith>(*this, field, *left, *right);
}

smart_ptr<PNode> Planer::MakeEndsWithPNode(ENode_Pred&, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                           smart_ptr<I_ENode> right) {
    if (!left || !right) return nullptr;
    return MakeEdgeLeaf<ETextMatch::kEndsWith>(*this, field, *left, *right);
}

smart_ptr<PNode> Planer::MakeContainsPNode(ENode_Pred&, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                           smart_ptr<I_ENode> right) {
    const smart_ptr<I_FieldEx> target = query_interface<I_FieldEx>(field);
    if (!target || !query_interface<I_FldString>(target) || !left || !right) return nullptr;
    // LOCATE with a start position is scanned.
    if (left->get_ChildCount() != 2) return nullptr;
    const smart_ptr<I_ENode> sought = left->get_Child(1);
    const smart_ptr<I_ENode> text = left->get_Child(2);
    if (!IsFieldOperand(text.get())) return nullptr;
    // Only LOCATE(c, f) <> 0 asks whether f contains c; an empty c is left to the scan.
    const std::optional<String> wanted = ConstantText(sought.get());
    if (!wanted || wanted->length() < 1 || !IsNumber(right.get(), 0)) return nullptr;
    smart_ptr<PNode> leaf = new PNode_Field_Contains(get_Plan(), target, TextForField(*target, *wanted));
    if (text->get_SpecialTag() == kTagPointedField) return MakePointPNode(leaf, target, text);
    return leaf;
}

smart_ptr<PNode> Planer::MakeLikePNode(ENode_Pred& predicate) {
    auto* like = dynamic_cast<ENode_Pred_Like*>(&predicate);
    const smart_ptr<I_ENode> tested = predicate.get_Child(1);
    if (!like || !IsFieldOperand(tested.get())) return nullptr;
    // The field is the tested operand's: until LIKE is prepared, the empty place of a missing
    // ESCAPE keeps the predicate itself from naming one.
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(tested->get_Field());
    if (!field) return nullptr;
    // A NULL pattern makes LIKE UNKNOWN on every record: the scan selects nothing.
    smart_ptr<I_Value> pattern = PresentValue(predicate.get_Child(2).get());
    if (!pattern) return nullptr;
    UChar escape = kDefaultEscape;
    const smart_ptr<I_ENode> escapeNode = like->get_Escape();
    // The NULL literal, like a missing ESCAPE or a NULL value, leaves the backslash; an escape
    // that varies by record is scanned.
    if (escapeNode && escapeNode->get_NodeKind() != kNodeOther) {
        if (!escapeNode->IsConstant()) return nullptr;
        const smart_ptr<I_Value> value = escapeNode->MakeValue();
        if (!value) return nullptr;
        if (!value->get_IsNull()) escape = LikeEscapeUnit(value->get_String());
    }
    smart_ptr<PNode> leaf = new PNode_Field_Like(get_Plan(), field, pattern, escape);
    return Wrap(*this, leaf, like->get_IsNot(), field, tested);
}

smart_ptr<PNode> Planer::MakeRegExPNode(ENode_Pred& predicate) {
    auto* regex = dynamic_cast<ENode_Pred_RegEx*>(&predicate);
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate.get_Field());
    const smart_ptr<I_ENode> tested = predicate.get_Child(1);
    if (!regex || !field || !IsFieldOperand(tested.get())) return nullptr;
    const smart_ptr<I_Value> pattern = PresentValue(predicate.get_Child(2).get());
    if (!pattern) return nullptr;
    // A pattern that does not compile is refused before any record is read.
    RegexMatcher matcher;
    RegEx_Compile(matcher, pattern->get_String());
    smart_ptr<PNode> leaf = new PNode_Field_RegEx(get_Plan(), field, pattern);
    smart_ptr<PNode> node = Wrap(*this, leaf, regex->get_IsNot(), field, tested);
    return node ? new PNode_TwoValued(get_Plan(), field, node) : nullptr;
}

}  // namespace kor
