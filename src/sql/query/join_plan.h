#pragma once

#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "kor/enode.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "sql/core/sql_node.h"
#include "sql/query/table_ref.h"

namespace kor::ksql {

class AggregateRows;

// Join kinds, as the join machinery numbers them.
enum EJoinKind : u32 {
    kJoinLeftOuter = 0,
    kJoinRightOuter = 1,
    kJoinFullOuter = 2,
    kJoinInner = 3,
};

// The condition of one join: the written kind and one equality between a field of each side.
class Node_JoinSpec final : public Node_TableRef {
public:
    // `condition` is null for a join along a link: the one named after ON, or without ON the
    // only link between the added table and a table joined before it.
    Node_JoinSpec(u32 kind, smart_ptr<I_ENode> condition);

    void Dump(I_OStream& stream) override;
    // Binds the condition; it must compare, with = (or an outer-join marker), fields of two
    // different FROM entries (0x55000).
    void Check(SqlEnvironment* env) override;

    u32 get_Kind() const noexcept { return mKind; }
    void put_Kind(u32 kind) noexcept { mKind = kind; }
    void put_Natural() noexcept { mNatural = true; }
    void put_LinkName(std::string name) { mLinkName = std::move(name); }
    const std::string& get_LinkName() const noexcept { return mLinkName; }
    bool get_IsLinkJoin() const noexcept { return !mCondition; }
    // Binds a join along a link that adds the entry `added` to the entries `joined`: the link
    // and the joined entry at its other end (0x81502, 0x81505, 0x81514, 0x81515).
    void CheckLink(SqlEnvironment* env, const std::vector<u32>& joined, u32 added);
    // The link of a join along a link, and whether it is followed from its right records.
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }
    bool get_Backward() const noexcept { return mBackward; }
    u32 get_Left() const noexcept { return mLeft; }
    u32 get_Right() const noexcept { return mRight; }
    const smart_ptr<I_Field>& get_LeftField() const noexcept { return mLeftField; }
    const smart_ptr<I_Field>& get_RightField() const noexcept { return mRightField; }

private:
    ~Node_JoinSpec() override;

    u32 mKind;
    smart_ptr<I_ENode> mCondition;
    bool mNatural = false;
    // The FROM-list positions and fields of the two operands, as written.
    u32 mLeft = 0;
    u32 mRight = 0;
    smart_ptr<I_Field> mLeftField;
    smart_ptr<I_Field> mRightField;
    std::string mLinkName;
    smart_ptr<I_Link> mLink;
    bool mBackward = false;
};

// The specification of ON followed by a link name.
smart_ptr<Node_JoinSpec> CreateLinkJoinSpec(std::string linkName);

// t1 [kind] JOIN t2 ON ..., nested to the left: the written nesting is the order of the steps.
class Node_Table_Join final : public Node_TableRef {
public:
    Node_Table_Join(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> right, smart_ptr<Node_JoinSpec> spec);

    void Dump(I_OStream& stream) override;
    // Enters every joined table into the FROM list, in written order, then binds the
    // conditions.
    void Check(SqlEnvironment* env) override;

    // The joined tables' FROM-list positions in written order, and one condition for each table
    // after the first.
    const std::vector<u32>& get_Positions() const noexcept { return mPositions; }
    const smart_ptr<Node_TableRef>& get_RightItem() const noexcept { return mRightItem; }
    const std::vector<smart_ptr<Node_JoinSpec>>& get_Specs() const noexcept { return mSpecs; }

private:
    ~Node_Table_Join() override;

    smart_ptr<Node_TableRef> mLeftItem;
    smart_ptr<Node_TableRef> mRightItem;
    smart_ptr<Node_JoinSpec> mSpec;
    std::vector<u32> mPositions;
    std::vector<smart_ptr<Node_JoinSpec>> mSpecs;
};

// One step of a join: the table it adds, matched by the equality of a field of that table and
// a field of a table joined before, and which sides keep their rows without a partner.
struct JoinStep {
    u32 table = 0;  // 1-based FROM-list position of the added table
    smart_ptr<I_Field> field;
    u32 otherTable = 0;
    smart_ptr<I_Field> otherField;
    // Set for a step along a link: the added table's partners of a joined record are the link's,
    // found from its right records when `backward`, and the fields are unused.
    smart_ptr<I_Link> link;
    bool backward = false;
    bool keepJoined = false;  // rows joined so far stay without a partner (LEFT, FULL)
    bool keepAdded = false;   // records of the added table stay without a partner (RIGHT, FULL)
};

// How the tables of a FROM clause are joined, fixed by `Check`: the first table, the steps, and
// the conditions applied to one table's records before the join or to the joined rows after it.
struct JoinPlan {
    u32 width = 0;                             // the FROM list's size: the RecIDs of a joined row
    std::vector<smart_ptr<I_TableEx>> tables;  // per FROM-list position, index 0 unused
    u32 first = 0;
    std::vector<JoinStep> steps;
    // Per FROM-list position (index 0 unused): conditions on that table alone, applied to its
    // records before the join. Only tables that no outer join fills with NULL get them.
    std::vector<std::vector<smart_ptr<I_ENode>>> before;
    // Conditions read over the joined rows.
    std::vector<smart_ptr<I_ENode>> after;

    // Whether an outer join fills the table at `position` with NULL.
    bool IsNullSupplied(u32 position) const;
};

// The plan of an explicit join; WHERE's conditions go before or after it.
JoinPlan PlanExplicitJoin(const Node_Table_Join& join, const smart_ptr<I_ENode>& where,
                          const ArrayOfSmartPtrs<TableOrAlias>& from);
// The plan of a list of tables joined by WHERE's equalities (=, *=, =*, *=*) between two of
// them: they must connect every table (0x81514).
JoinPlan PlanListJoin(const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                      const ArrayOfSmartPtrs<TableOrAlias>& from);

// The rows of one run of the plan, one RecID per FROM-list table (0 for a missing side).
smart_ptr<AggregateRows> RunJoin(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain);

}  // namespace kor::ksql
