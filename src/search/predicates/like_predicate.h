#pragma once

#include "kshared/text/text_services.h"
#include "search/predicates/enode_pred.h"

namespace kor {

// text [NOT] LIKE pattern [ESCAPE escape]: "%" in the pattern stands for any run of
// characters, "_" for one, and the escape character makes the one after it literal. Without
// an ESCAPE clause, or with a NULL one, the backslash escapes.
//
// Once prepared over a text that reads a string field, or a text column of the statement around
// a subquery, the match compares characters by that column's collator; otherwise by UTF-16 code
// units. A NULL text or pattern makes LIKE and NOT
// LIKE alike UNKNOWN.
//
// Operands: 1 the text, 2 the pattern, 3 the escape; `Prepare` drops an absent escape.
// The unit that an ESCAPE text names: its one character, or for the empty text the zero unit,
// which stands in no pattern. A longer text, a character beyond the basic plane among them, is
// refused (0x22023) rather than cut to its first unit.
UChar LikeEscapeUnit(const String& escape);

class ENode_Pred_Like final : public ENode_Pred_Primary {
public:
    // An empty `escape` means no ESCAPE clause.
    ENode_Pred_Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool isNot);

    bool IsConstant() override;
    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // Simplifies the operands; a constant LIKE becomes its value, UNKNOWN as a NULL integer.
    smart_ptr<I_ENode> Simplify() override;
    EPredKind get_PredKind() override { return kPredLike; }

    bool get_IsNot() const noexcept { return mIsNot; }
    // The collation of the matches; null for code units.
    const I_Collator* get_LikeCollator() const noexcept { return mCollator; }
    // The escape operand, or null when the node has none.
    smart_ptr<I_ENode> get_Escape();

private:
    ~ENode_Pred_Like() override = default;
    UChar EscapeCharacter(RecID recID);

    bool mIsNot;
    bool mHasEscape;
    smart_ptr<I_Localizable> mSettings;  // keeps the collator alive
    const I_Collator* mCollator = nullptr;
    bool mCollatorOfText = false;  // the text operand gives its collator at each match
};

}  // namespace kor
