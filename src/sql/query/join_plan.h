#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "kor/enode.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "search/predicates/enode_pred.h"
#include "sql/core/sql_node.h"
#include "sql/query/table_ref.h"

namespace kor::ksql {

// Join kinds, as the join machinery numbers them.
enum EJoinKind : u32 {
    kJoinLeftOuter = 0,
    kJoinRightOuter = 1,
    kJoinFullOuter = 2,
    kJoinInner = 3,
};

class RunBinding;
class SqlEnvironment;

// ON followed by a link name: the condition of a join that runs along the named link. It takes
// the place of an ON condition, so that every specification has one shape; nothing evaluates
// it, since the join follows the link.
class Node_Table_JoinOnUsingLink final : public ENode_Pred {
public:
    explicit Node_Table_JoinOnUsingLink(std::string linkName);

    // Finds the link of the name: none is 0x81502, a link that lacks one of its tables 0x81505.
    // Answers no replacement: the node stays in place.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;

    const std::string& get_LinkName() const noexcept { return mLinkName; }
    // Null before `Prepare`.
    const smart_ptr<I_Link>& get_Link() const noexcept { return mLink; }

private:
    ~Node_Table_JoinOnUsingLink() override;

    std::string mLinkName;
    smart_ptr<I_Link> mLink;
};

// The condition of one join: the written kind and either equalities between fields of the two
// sides, or a link.
class Node_JoinSpec final : public Node_TableRef {
public:
    // `condition` is null for a join without ON, which follows the only link between its two
    // tables; a `Node_Table_JoinOnUsingLink` for ON followed by a link name.
    Node_JoinSpec(u32 kind, smart_ptr<I_ENode> condition);

    void Dump(I_OStream& stream) override;
    // Binds the condition to the FROM list; refuses NATURAL.
    void Check(SqlEnvironment* env) override;

    u32 get_Kind() const noexcept { return mKind; }
    void put_Kind(u32 kind) noexcept { mKind = kind; }
    void put_Natural() noexcept { mNatural = true; }
    bool get_Natural() const noexcept { return mNatural; }
    // The condition of ON followed by a link name, or null.
    Node_Table_JoinOnUsingLink* get_OnLink() const noexcept {
        return dynamic_cast<Node_Table_JoinOnUsingLink*>(mCondition.get());
    }
    bool get_IsLinkJoin() const noexcept { return !mCondition || get_OnLink() != nullptr; }
    const smart_ptr<I_ENode>& get_Condition() const noexcept { return mCondition; }

private:
    ~Node_JoinSpec() override;

    u32 mKind;
    smart_ptr<I_ENode> mCondition;
    bool mNatural = false;
};

// The specification of ON followed by a link name.
smart_ptr<Node_JoinSpec> CreateJoinOnLink(std::string linkName);

// left [kind] JOIN right ON ...: each side a table, a view, a subquery or a join of its own,
// joined as the text nests them.
class Node_Table_Join final : public Node_TableRef {
public:
    Node_Table_Join(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> right, smart_ptr<Node_JoinSpec> spec);

    void Dump(I_OStream& stream) override;
    // Enters every joined table into the FROM list, in written order; subqueries are checked
    // in environments of their own.
    void Check(SqlEnvironment* env) override;

    const smart_ptr<Node_TableRef>& get_LeftItem() const noexcept { return mLeftItem; }
    const smart_ptr<Node_TableRef>& get_RightItem() const noexcept { return mRightItem; }
    const smart_ptr<Node_JoinSpec>& get_Spec() const noexcept { return mSpec; }

private:
    ~Node_Table_Join() override;

    smart_ptr<Node_TableRef> mLeftItem;
    smart_ptr<Node_TableRef> mRightItem;
    smart_ptr<Node_JoinSpec> mSpec;
};

// The join behind a FROM item written as a parenthesised join, or null.
Node_Table_Join* AsNestedJoin(Node_TableRef* item);
// The tables, views and subqueries of a join, in written order.
void CollectJoinLeaves(Node_TableRef& item, std::vector<Node_Table_NonJoin*>& leaves);
// Checks the leaves of `item` in written order (a subquery in an environment of its own);
// true when one of them is a query, whose rows exist only once it runs.
bool CheckFromLeaves(Node_TableRef& item, SqlEnvironment& env);

// A field of one FROM table that a join matches on.
struct JoinKey {
    u32 table = 0;  // 1-based FROM-list position
    smart_ptr<I_Field> field;
};

// A node of a join tree: a FROM table, or the join of two nodes made before it.
struct JoinNode {
    u32 table = 0;  // a leaf: the FROM-list position of its table; 0 for a join
    u32 left = 0;   // a join: indexes of its two operands in the plan's nodes
    u32 right = 0;
    // Rows match when every left key equals its right key (texts by `collators`, one per pair,
    // null for code units), or when the link ties the left row's record of `linkFrom` to the
    // right row's record of `linkTo`, followed from its right records when `backward`.
    std::vector<JoinKey> leftKeys;
    std::vector<JoinKey> rightKeys;
    std::vector<I_Collator*> collators;
    smart_ptr<I_Link> link;
    u32 linkFrom = 0;
    u32 linkTo = 0;
    bool backward = false;
    bool keepLeft = false;    // left rows stay without a partner (LEFT, FULL)
    bool keepRight = false;   // right rows stay without a partner (RIGHT, FULL)
    std::vector<u32> tables;  // the FROM-list positions below the node
};

// How the tables of a FROM clause are joined: a tree whose nodes come after their operands,
// and the conditions applied to one table's records before the join or to the joined rows
// after it.
struct JoinPlan {
    u32 width = 0;                             // the FROM list's size: the RecIDs of a joined row
    std::vector<smart_ptr<I_TableEx>> tables;  // per FROM-list position, index 0 unused
    std::vector<String> names;                 // per FROM-list position: the alias, else the name
    std::vector<JoinNode> nodes;               // the last one is the root
    // Per FROM-list position (index 0 unused): conditions on that table alone, applied to its
    // records before the join. Only tables that no outer join fills with NULL get them.
    std::vector<std::vector<smart_ptr<I_ENode>>> before;
    // Conditions read over the joined rows.
    std::vector<smart_ptr<I_ENode>> after;
    std::vector<bool> nullSupplied;  // per FROM-list position

    // Whether an outer join fills the table at `position` with NULL.
    bool IsNullSupplied(u32 position) const { return position < nullSupplied.size() && nullSupplied[position]; }
};

// The plan of an explicit join whose leaves stand at `positions` of the environment's FROM
// list, in written order; WHERE's conditions go before or after it. Without `bindings` the
// join conditions are bound for good (a check); with it each is bound for one run, and the
// binding kept there puts it back afterwards.
JoinPlan PlanExplicitJoin(Node_Table_Join& join, const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                          SqlEnvironment& env, std::vector<std::unique_ptr<RunBinding>>* bindings);
// The plan of a list of tables joined by WHERE's equalities (=, *=, =*, *=*) between two of
// them: they must connect every table (0x81514).
JoinPlan PlanListJoin(const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                      const ArrayOfSmartPtrs<TableOrAlias>& from);

// The rows of one run of the plan, one after another, each of `width` RecIDs: one per
// FROM-list table, 0 for a missing side. With `explain` a "Joins" line with the rows the join
// gives, and under it a line for each step with its rows, record the work; the conditions
// applied to one table before the join add their own lines.
std::vector<RecID> RunJoin(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain);

// How often each record of the joined tables stands in the rows of one run of a join, counted
// without making the rows: what SUM, AVG and COUNT over every row need of them.
struct JoinCounts {
    u64 rows = 0;
    // Per FROM-list position (index 0 unused): the rows that hold each RecID, indexed by it, for
    // the positions asked for; empty for the others.
    std::vector<std::vector<u32>> perRecord;
};

// The counts of one run of `plan` for the FROM-list positions flagged in `wanted` (index 0
// unused), when the plan joins two tables by an inner join on one whole-number key of one kind
// on both sides, with no condition left for the joined rows; none for any other plan, which
// `RunJoin` then runs. The counts are those of the rows that `RunJoin` gives.
std::optional<JoinCounts> CountJoin(const JoinPlan& plan, const std::vector<bool>& wanted);

}  // namespace kor::ksql
