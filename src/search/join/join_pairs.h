#pragma once

#include "expressions/environment/table_or_alias.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// How one join step pairs the records of its two sides. Records of a preserved side without a
// selected partner are kept with RecID 0 for the other side.
enum EJoinKind : u32 {
    kLeftOuterJoin = 0,   // the left side is preserved
    kRightOuterJoin = 1,  // the right side is preserved
    kFullOuterJoin = 2,   // both sides are preserved
    kInnerJoin = 3,       // only linked records
    // Given by the join planner to a pair whose two tables are joined already: it keeps the rows
    // built so far whose two records are linked.
    kFilterJoin = 4,
};

// The kind of the same step seen with its sides exchanged.
EJoinKind ExchangedKind(EJoinKind kind) noexcept;
// The kind's text in a step's description; empty for a code outside the kinds.
const char* JoinKindText(EJoinKind kind) noexcept;

// One side of a join step: an entry of the FROM list and the records of its table that take
// part, as the conditions on that table alone leave them. A null selection means that no
// record takes part.
class JoinOperand final : public Unknown_Imp<I_Unknown> {
public:
    JoinOperand(smart_ptr<TableOrAlias> tableOrAlias, smart_ptr<BitSet> selection);

    const smart_ptr<TableOrAlias>& get_TableOrAlias() const noexcept { return mTableOrAlias; }
    const smart_ptr<BitSet>& get_Selection() const noexcept { return mSelection; }
    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }
    // The records taking part; 0 without a selection.
    u32 get_Count() const { return mSelection ? mSelection->get_Count() : 0; }
    // The alias, or the table's name when the entry has none.
    String get_Name() const;

private:
    ~JoinOperand() override = default;

    smart_ptr<TableOrAlias> mTableOrAlias;
    smart_ptr<BitSet> mSelection;
    smart_ptr<I_Table> mTable;
};

// The operand of a step that stands for the table a lookup starts from, and the link's
// direction from there. On a link of a table to itself both operands are the one table, and
// only the side tells which way the link is followed.
struct JoinLookup {
    smart_ptr<I_Table> from;
    smart_ptr<I_Table> to;
    // The fourth argument of `FindLinked`: true when `from` plays the link's right side.
    bool fromRight = false;
};

// One join step: two operands, the link that ties their records, and how rows are formed.
//
// The pair knows which side of the link its left operand plays. It matters only when both
// operands are one table, and then the caller names it from the ON fields; for two tables it
// follows from the tables themselves.
class JoinPair final : public Unknown_Imp<I_Unknown> {
public:
    JoinPair(smart_ptr<JoinOperand> left, smart_ptr<JoinOperand> right, smart_ptr<I_Link> link, EJoinKind kind,
             ELinkSide leftSide = kLeftSide);
    // A copy sharing the operands of `source`: the same sides when `keep`, else exchanged (the
    // caller gives the kind that fits).
    JoinPair(const JoinPair& source, bool keep, EJoinKind kind);

    const smart_ptr<JoinOperand>& get_Left() const noexcept { return mLeft; }
    const smart_ptr<JoinOperand>& get_Right() const noexcept { return mRight; }
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }
    EJoinKind get_Kind() const noexcept { return mKind; }
    // The side of the link that the left operand plays.
    ELinkSide get_LeftSide() const noexcept { return mLeftSide; }
    // Whether the operands stand the other way round from the pair the caller wrote.
    bool get_Exchanged() const noexcept { return mExchanged; }
    bool get_Placed() const noexcept { return mPlaced; }
    void put_Placed(bool placed) noexcept { mPlaced = placed; }

    // Lookups from the left operand to the right one, or back.
    JoinLookup LeftToRight() const;
    JoinLookup RightToLeft() const;

    // "[Person] INNER JOIN [Phone] ON [PersonPhones]": the explain text of the step.
    String Describe() const;

private:
    ~JoinPair() override = default;

    smart_ptr<JoinOperand> mLeft;
    smart_ptr<JoinOperand> mRight;
    smart_ptr<I_Link> mLink;
    EJoinKind mKind;
    ELinkSide mLeftSide;
    bool mExchanged = false;
    bool mPlaced = false;
};

using JoinPairList = ArrayOfSmartPtrs<JoinPair>;
using TableOrAliasList = ArrayOfSmartPtrs<TableOrAlias>;

}  // namespace kor
