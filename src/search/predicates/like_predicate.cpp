#include "search/predicates/like_predicate.h"

#include "expressions/constants.h"
#include "frame/error_codes.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/values/value_string.h"
#include "text/like/like_match.h"

namespace kor {

namespace {

constexpr UChar kDefaultEscape = u'\\';

i32 Length(const String& text) { return static_cast<i32>(text.length()); }

}  // namespace

UChar LikeEscapeUnit(const String& escape) {
    if (escape.length() > 1)
        throw ksql::xKSQLException(ksql::err::kInvalidParameterValue,
                                   String(u"The ESCAPE of LIKE is one character of the basic plane, such as '!': '") +
                                       escape + String(u"' is not."));
    return escape.length() == 0 ? UChar(0) : escape[0];
}

ENode_Pred_Like::ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                 bool isNot)
    : ENode_Pred_Primary(std::move(text), std::move(pattern), escape), mIsNot(isNot), mHasEscape(escape != nullptr) {
    put_Name(isNot ? "NOT LIKE" : "LIKE");
    put_Limits(2, 3);
}

smart_ptr<I_ENode> ENode_Pred_Like::get_Escape() {
    if (!mHasEscape || get_ArgumentCount() < 3) return nullptr;
    return get_Child(3);
}

bool ENode_Pred_Like::IsConstant() {
    if (get_ArgumentCount() < 2 || !Argument(1).IsConstant() || !Argument(2).IsConstant()) return false;
    const smart_ptr<I_ENode> escape = get_Escape();
    return !escape || escape->get_NodeKind() == kNodeOther || escape->IsConstant();
}

UChar ENode_Pred_Like::EscapeCharacter(RecID recID) {
    const smart_ptr<I_ENode> escape = get_Escape();
    // The NULL literal, like any escape whose value is NULL, leaves the backslash.
    if (!escape || escape->get_NodeKind() == kNodeOther) return kDefaultEscape;
    const std::optional<String> text = escape->get_String(recID, kNoLengthLimit);
    if (!text) return kDefaultEscape;
    return LikeEscapeUnit(*text);
}

i32 ENode_Pred_Like::get_Long(RecID recID) {
    if (get_ArgumentCount() < 2) return NullResult<i32>();
    // A text that gives no String counts as NULL, whatever its flag says.
    const std::optional<String> text = Argument(1).get_String(recID, kNoLengthLimit);
    if (!text) return NullResult<i32>();
    const std::optional<String> pattern = Argument(2).get_String(recID, kNoLengthLimit);
    if (!pattern) return NullResult<i32>();
    const UChar escape = EscapeCharacter(recID);
    const I_Collator* collator = mCollatorOfText ? Argument(1).get_Collator() : mCollator;
    const i32 match =
        collator == nullptr
            ? LikeMatch(text->c_str(), Length(*text), pattern->c_str(), Length(*pattern), escape)
            : LikeMatchCollated(text->c_str(), Length(*text), pattern->c_str(), Length(*pattern), escape, *collator);
    mIsNull = false;
    return (match == 1) != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Like::Prepare(Environment* environment) {
    if (!mHasEscape && get_ArgumentCount() == 3) RemoveArgument(3);
    ENode_Pred_Primary::Prepare(environment);
    mSettings = nullptr;
    mCollator = nullptr;
    mCollatorOfText = false;
    if (smart_ptr<I_Field> field = Argument(1).FindField()) {
        const smart_ptr<I_Value> current = field->get_Value();
        if (const auto* value = dynamic_cast<const Value_string*>(current.get())) {
            mSettings = value->get_Localizable();
            mCollator = value->get_Collator();
        }
    } else if (Argument(1).get_SpecialTag() == kTagOuterColumn && Argument(1).get_DataType() == kDataString) {
        // A text column of the statement around a subquery is no field of the subquery's own
        // tables, so no search takes it; it still matches by its column's collation, asked of
        // it at each match, so that a change of that collation counts as it does for a field.
        mCollatorOfText = true;
    } else {
        // A text computed from several columns of one collation (`a || b`, a CASE that chooses
        // among them) matches by that collation, as LOCATE finds in it; mixed ones give none.
        mCollator = Argument(1).get_Collator();
    }
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Like::Simplify() {
    const u32 count = get_ArgumentCount();
    for (u32 i = 1; i <= count; ++i) {
        if (i == 3 && !mHasEscape) break;
        if (smart_ptr<I_ENode> replacement = Argument(i).Simplify()) put_Argument(i, std::move(replacement));
    }
    if (!IsConstant()) return nullptr;
    smart_ptr<ENode_Int> literal(new ENode_Int(get_Long(0)));
    if (IsNull()) literal->SetNull();
    return literal;
}

}  // namespace kor
