#include "sql/query/join_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

#include "expressions/node.h"
#include "expressions/node_explain.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "search/plan/query.h"
#include "search/predicates/enode_pred.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/expressions/collation_key.h"
#include "sql/query/query_expr.h"
#include "sql/query/run_binding.h"

namespace kor::ksql {

namespace {

EPredKind KindOf(const smart_ptr<I_ENode>& node) {
    auto* predicate = dynamic_cast<ENode_Pred*>(node.get());
    return predicate != nullptr ? predicate->get_PredKind() : kPredOther;
}

// The two field operands of an equality or an outer-join marker, or none.
struct FieldComparison {
    u32 kind = kJoinInner;
    u32 left = 0;
    u32 right = 0;
    smart_ptr<I_Field> leftField;
    smart_ptr<I_Field> rightField;
    // Texts compare by the collation of the first stored text column, as `=` does in WHERE.
    I_Collator* collator = nullptr;
};

std::optional<FieldComparison> AsFieldComparison(const smart_ptr<I_ENode>& node) {
    const EPredKind kind = KindOf(node);
    if (kind < kPredEqual || kind > kPredStarEqualStar || node->get_ChildCount() != 2) return std::nullopt;
    const smart_ptr<I_ENode> a = node->get_Child(1);
    const smart_ptr<I_ENode> b = node->get_Child(2);
    if (!a || !b || a->get_NodeKind() != kNodeField || b->get_NodeKind() != kNodeField) return std::nullopt;
    FieldComparison c;
    c.kind = kind == kPredEqual       ? kJoinInner
             : kind == kPredStarEqual ? kJoinLeftOuter
             : kind == kPredEqualStar ? kJoinRightOuter
                                      : kJoinFullOuter;
    c.left = a->get_JoinIndex();
    c.right = b->get_JoinIndex();
    c.leftField = a->get_Field();
    c.rightField = b->get_Field();
    if (c.left == 0 || c.right == 0 || c.left == c.right || !c.leftField || !c.rightField) return std::nullopt;
    if (a->get_DataType() == kDataString)
        c.collator = a->get_Collator();
    else if (b->get_DataType() == kDataString)
        c.collator = b->get_Collator();
    return c;
}

// The operands of a condition that all must hold: those of an AND, else the condition itself.
std::vector<smart_ptr<I_ENode>> Conjuncts(const smart_ptr<I_ENode>& where) {
    std::vector<smart_ptr<I_ENode>> operands;
    if (!where) return operands;
    if (KindOf(where) != kPredAnd) {
        operands.push_back(where);
        return operands;
    }
    for (u32 i = 1, n = where->get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> operand = where->get_Child(i)) operands.push_back(operand);
    return operands;
}

// Marks the tables that an outer join fills with NULL: those below the side that loses rows.
void MarkNullSupplied(JoinPlan& plan) {
    plan.nullSupplied.assign(plan.width + 1, false);
    for (const JoinNode& node : plan.nodes) {
        if (node.table != 0) continue;
        if (node.keepLeft)
            for (const u32 p : plan.nodes[node.right].tables) plan.nullSupplied[p] = true;
        if (node.keepRight)
            for (const u32 p : plan.nodes[node.left].tables) plan.nullSupplied[p] = true;
    }
}

// Puts WHERE's conditions before the join where they read one table that keeps all its rows,
// and after it otherwise: the result is that of joining first and filtering then.
void PlaceConditions(JoinPlan& plan, const std::vector<smart_ptr<I_ENode>>& conditions) {
    MarkNullSupplied(plan);
    for (const smart_ptr<I_ENode>& condition : conditions) {
        const u32 table = condition->get_JoinIndex();
        if (table >= 1 && table <= plan.width && !plan.IsNullSupplied(table) &&
            dynamic_cast<ENode_Pred*>(condition.get()))
            plan.before[table].push_back(condition);
        else
            plan.after.push_back(condition);
    }
}

JoinPlan EmptyPlan(const ArrayOfSmartPtrs<TableOrAlias>& from) {
    JoinPlan plan;
    plan.width = from.get_Count();
    plan.tables.resize(plan.width + 1);
    for (u32 p = 1; p <= plan.width; ++p) plan.tables[p] = query_interface<I_TableEx>(from.get_Item(p)->table.get());
    plan.before.resize(plan.width + 1);
    return plan;
}

u32 AddLeaf(JoinPlan& plan, u32 position) {
    JoinNode leaf;
    leaf.table = position;
    leaf.tables.push_back(position);
    plan.nodes.push_back(std::move(leaf));
    return static_cast<u32>(plan.nodes.size() - 1);
}

// A join of two nodes of the plan, with the sides that keep their rows for `kind`.
JoinNode JoinOf(const JoinPlan& plan, u32 left, u32 right, u32 kind) {
    JoinNode node;
    node.left = left;
    node.right = right;
    node.keepLeft = kind == kJoinLeftOuter || kind == kJoinFullOuter;
    node.keepRight = kind == kJoinRightOuter || kind == kJoinFullOuter;
    node.tables = plan.nodes[left].tables;
    node.tables.insert(node.tables.end(), plan.nodes[right].tables.begin(), plan.nodes[right].tables.end());
    return node;
}

u32 AddNode(JoinPlan& plan, JoinNode node) {
    plan.nodes.push_back(std::move(node));
    return static_cast<u32>(plan.nodes.size() - 1);
}

bool Contains(const std::vector<u32>& positions, u32 p) {
    return std::find(positions.begin(), positions.end(), p) != positions.end();
}

// Ties the two sides of `node` by the equalities of `condition`: one, or for USING one per
// column. Each must compare a field of one side with a field of the other (0x55000).
void BindEqualities(JoinNode& node, const smart_ptr<I_ENode>& condition, bool isUsing, const JoinPlan& plan) {
    const std::vector<u32>& left = plan.nodes[node.left].tables;
    const std::vector<u32>& right = plan.nodes[node.right].tables;
    const std::vector<smart_ptr<I_ENode>> equalities =
        isUsing ? Conjuncts(condition) : std::vector<smart_ptr<I_ENode>>{condition};
    for (const smart_ptr<I_ENode>& equality : equalities) {
        const std::optional<FieldComparison> c = AsFieldComparison(equality);
        if (!c) throw xKSQL_Semantic(0x55000);
        if (Contains(left, c->left) && Contains(right, c->right)) {
            node.leftKeys.push_back({c->left, c->leftField});
            node.rightKeys.push_back({c->right, c->rightField});
        } else if (Contains(left, c->right) && Contains(right, c->left)) {
            // Written with the right side first: the kind still names the written sides.
            node.leftKeys.push_back({c->right, c->rightField});
            node.rightKeys.push_back({c->left, c->leftField});
        } else {
            throw xKSQL_Semantic(0x55000);
        }
        node.collators.push_back(c->collator);
    }
}

String NamesOf(const ArrayOfSmartPtrs<TableOrAlias>& from, const std::vector<u32>& positions, const char* separator) {
    String names;
    for (const u32 p : positions) {
        if (!names.isEmpty()) names += String(separator);
        names += from.get_Item(p)->get_Name();
    }
    return names;
}

// Ties the two sides of `node` by the link named after ON: a table of the right side at one of
// its ends, a table of the left side at the other. A table at both ends of the link (joined to
// itself) takes the right end on the right side, so the link is followed from left to right.
void BindNamedLink(JoinNode& node, const std::string& linkName, SqlEnvironment& env, const JoinPlan& plan) {
    const ArrayOfSmartPtrs<TableOrAlias>& from = *env.tables;
    const std::vector<u32>& leftSide = plan.nodes[node.left].tables;
    const std::vector<u32>& rightSide = plan.nodes[node.right].tables;
    const String name = StringFromUTF8(linkName);
    smart_ptr<I_Link> link = env.database != nullptr ? env.database->get_Link(name) : nullptr;
    if (!link) throw xLinkError(0x81502, name);
    const smart_ptr<I_Table> leftTable = link->get_Table(kLeftSide);
    const smart_ptr<I_Table> rightTable = link->get_Table(kRightSide);
    if (!leftTable || !rightTable) throw xLinkError(0x81505, String("NULL"), name);
    bool atAnEnd = false;
    for (const u32 r : rightSide) {
        const I_Table* table = from.get_Item(r)->table.get();
        const I_Table* other = table == rightTable.get()  ? leftTable.get()
                               : table == leftTable.get() ? rightTable.get()
                                                          : nullptr;
        if (other == nullptr) continue;
        atAnEnd = true;
        for (const u32 l : leftSide) {
            if (from.get_Item(l)->table.get() != other) continue;
            node.link = std::move(link);
            node.linkFrom = l;
            node.linkTo = r;
            node.backward = table != rightTable.get();
            return;
        }
    }
    if (!atAnEnd) throw xLinkError(0x81505, from.get_Item(rightSide.front())->get_Name(), name);
    if (leftSide.size() == 1) throw xLinkError(0x81505, from.get_Item(leftSide.front())->get_Name(), name);
    throw xLinkError(0x81514, NamesOf(from, leftSide, " "));
}

// Ties the two sides of `node` by the only link between a table of each (0x81514, 0x81515).
void BindOnlyLink(JoinNode& node, const ArrayOfSmartPtrs<TableOrAlias>& from, const JoinPlan& plan) {
    const std::vector<u32>& leftSide = plan.nodes[node.left].tables;
    const std::vector<u32>& rightSide = plan.nodes[node.right].tables;
    u32 count = 0;
    for (const u32 r : rightSide) {
        const smart_ptr<I_Table>& added = from.get_Item(r)->table;
        for (u16 i = 1, n = added->get_LinkCount(); i <= n; ++i) {
            const smart_ptr<I_Link> link = added->get_Link(i);
            if (!link) continue;
            for (const u32 l : leftSide) {
                if (!link->IsBetween(from.get_Item(l)->table, added)) continue;
                if (++count > 1) throw xLinkError(0x81515);
                const smart_ptr<I_Table> linkRight = link->get_Table(kRightSide);
                node.link = link;
                node.linkFrom = l;
                node.linkTo = r;
                node.backward = linkRight && linkRight.get() != added.get();
            }
        }
    }
    if (!node.link) {
        std::vector<u32> all = leftSide;
        all.insert(all.end(), rightSide.begin(), rightSide.end());
        throw xLinkError(0x81514, NamesOf(from, all, ", "));
    }
}

// Builds the tree of an explicit join in written order: each leaf takes the next position,
// each join binds its specification once both of its sides are in the plan.
class ExplicitJoinBuilder {
public:
    ExplicitJoinBuilder(JoinPlan& plan, const std::vector<u32>& positions, SqlEnvironment& env,
                        std::vector<std::unique_ptr<RunBinding>>* bindings)
        : mPlan(plan), mPositions(positions), mEnv(env), mBindings(bindings) {}

    u32 Add(Node_TableRef& item) {
        if (auto* join = dynamic_cast<Node_Table_Join*>(&item)) return AddJoin(*join);
        if (Node_Table_Join* nested = AsNestedJoin(&item)) return AddJoin(*nested);
        if (mNext >= mPositions.size()) throw xInternalError(0x99513, "A join with more tables than it checked");
        return AddLeaf(mPlan, mPositions[mNext++]);
    }

private:
    u32 AddJoin(Node_Table_Join& join) {
        const u32 left = Add(*join.get_LeftItem());
        const u32 right = Add(*join.get_RightItem());
        Node_JoinSpec& spec = *join.get_Spec();
        JoinNode node = JoinOf(mPlan, left, right, spec.get_Kind());
        if (!spec.get_IsLinkJoin()) {
            smart_ptr<I_ENode> condition;
            if (mBindings != nullptr) {
                mBindings->push_back(std::make_unique<RunBinding>(spec.get_Condition(), mEnv));
                condition = mBindings->back()->get();
            } else {
                spec.Check(&mEnv);
                condition = spec.get_Condition();
            }
            BindEqualities(node, condition, spec.get_Using(), mPlan);
        } else {
            if (spec.get_Natural()) throw xFeatureError(0x0A000, String("NATURAL JOIN"));
            if (!spec.get_LinkName().empty())
                BindNamedLink(node, spec.get_LinkName(), mEnv, mPlan);
            else
                BindOnlyLink(node, *mEnv.tables, mPlan);
        }
        return AddNode(mPlan, std::move(node));
    }

    JoinPlan& mPlan;
    const std::vector<u32>& mPositions;
    SqlEnvironment& mEnv;
    std::vector<std::unique_ptr<RunBinding>>* mBindings;
    size_t mNext = 0;
};

// A join key of one row: equal values give equal keys, numbers by their value whatever their
// type, texts by the collation's sort key when there is one.
class KeyBuilder {
public:
    bool Append(const I_Value& value, I_Collator* collator) {
        if (value.get_IsNull()) return false;
        std::string part;
        switch (value.get_Category()) {
            case kCategorySigned:
            case kCategoryUnsigned:
                part = "n" + value.get_String().toUTF8();
                break;
            case kCategoryReal: {
                const double number = value.get_Double();
                if (std::nearbyint(number) == number && std::fabs(number) < 9.0e18) {
                    part = "n" + std::to_string(static_cast<long long>(number));
                } else {
                    char text[40];
                    std::snprintf(text, sizeof text, "r%.17g", number);
                    part = text;
                }
                break;
            }
            default:
                part = TextKey(value.get_String(), collator);
                break;
        }
        // Parts are length-prefixed, so that keys of several columns cannot run into each other.
        mKey += std::to_string(part.size());
        mKey += ':';
        mKey += part;
        return true;
    }
    std::string Take() { return std::move(mKey); }

private:
    static std::string TextKey(const String& text, const I_Collator* collator) {
        std::string key = collator != nullptr ? "c" : "s";
        AppendCollationKey(key, text.c_str(), text.length(), collator);
        return key;
    }

    std::string mKey;
};

// Reads the key fields of one side of a join node from the records of a row.
class KeyReader {
public:
    KeyReader(const std::vector<JoinKey>& keys, const std::vector<I_Collator*>& collators) : mCollators(collators) {
        for (const JoinKey& key : keys)
            mFields.push_back(
                {key.table, query_interface<I_FieldEx>(key.field.get()), key.field->get_Value()->Clone(false)});
    }
    std::optional<std::string> Key(const RecID* row) {
        KeyBuilder key;
        for (size_t i = 0; i < mFields.size(); ++i) {
            Field& field = mFields[i];
            const RecID rec = row[field.table - 1];
            if (rec == 0) return std::nullopt;
            field.field->ReadRecValue(rec, field.value);
            if (!key.Append(*field.value, mCollators[i])) return std::nullopt;
        }
        return key.Take();
    }

private:
    struct Field {
        u32 table;
        smart_ptr<I_FieldEx> field;
        smart_ptr<I_Value> value;
    };
    std::vector<Field> mFields;
    const std::vector<I_Collator*>& mCollators;
};

bool Holds(const smart_ptr<I_ENode>& condition, std::span<const RecID> row) {
    condition->PositionOnRow(row);
    const i32 truth = condition->get_Long(0);
    return truth != 0 && !condition->IsNull();
}

using RowBlock = std::vector<RecID>;  // rows of `width` RecIDs, one after another

// The rows of a join node from the rows of its two operands: each left row with each right
// row it matches, then the rows a kept side has without a partner. The sides read disjoint
// tables, so a joined row takes each RecID from the side that has it.
RowBlock JoinRows(const JoinPlan& plan, const JoinNode& node, const RowBlock& left, const RowBlock& right) {
    const size_t width = plan.width;
    const size_t rightRows = right.size() / width;
    std::vector<bool> matched(node.keepRight ? rightRows : 0, false);
    RowBlock rows;
    rows.reserve(std::max(left.size(), right.size()));
    auto append = [&](const RecID* a, const RecID* b) {
        const size_t at = rows.size();
        rows.resize(at + width, 0);
        for (size_t i = 0; i < width; ++i) rows[at + i] = a[i] != 0 ? a[i] : (b != nullptr ? b[i] : 0);
    };
    // The right rows, found by key or by the record the link reaches.
    std::unordered_map<std::string, std::vector<u32>> byKey;
    std::unordered_map<RecID, std::vector<u32>> byRecord;
    if (node.link) {
        for (size_t r = 0; r < rightRows; ++r)
            if (const RecID rec = right[r * width + node.linkTo - 1]; rec != 0)
                byRecord[rec].push_back(static_cast<u32>(r));
    } else {
        KeyReader reader(node.rightKeys, node.collators);
        for (size_t r = 0; r < rightRows; ++r)
            if (std::optional<std::string> key = reader.Key(right.data() + r * width))
                byKey[std::move(*key)].push_back(static_cast<u32>(r));
    }
    const smart_ptr<I_Table> fromTable(node.link ? plan.tables[node.linkFrom].get() : nullptr);
    const smart_ptr<I_Table> toTable(node.link ? plan.tables[node.linkTo].get() : nullptr);
    KeyReader leftReader(node.leftKeys, node.collators);
    for (size_t at = 0; at < left.size(); at += width) {
        const RecID* row = left.data() + at;
        bool any = false;
        auto addPartners = [&](const std::vector<u32>& partners) {
            for (const u32 r : partners) {
                any = true;
                append(row, right.data() + static_cast<size_t>(r) * width);
                if (node.keepRight) matched[r] = true;
            }
        };
        if (node.link) {
            if (const RecID rec = row[node.linkFrom - 1]; rec != 0)
                if (const smart_ptr<ArraySet> linked = node.link->FindLinked(rec, fromTable, toTable, node.backward))
                    for (u32 k = 1, n = linked->get_Count(); k <= n; ++k)
                        if (const auto found = byRecord.find(linked->get_Item(k)); found != byRecord.end())
                            addPartners(found->second);
        } else if (const std::optional<std::string> key = leftReader.Key(row)) {
            if (const auto found = byKey.find(*key); found != byKey.end()) addPartners(found->second);
        }
        if (!any && node.keepLeft) append(row, nullptr);
    }
    if (node.keepRight)
        for (size_t r = 0; r < rightRows; ++r)
            if (!matched[r]) append(right.data() + r * width, nullptr);
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The nodes

Node_JoinSpec::Node_JoinSpec(u32 kind, smart_ptr<I_ENode> condition) : mKind(kind), mCondition(std::move(condition)) {}

Node_JoinSpec::~Node_JoinSpec() = default;

void Node_JoinSpec::Dump(I_OStream& stream) {
    DumpLine(stream, "JoinSpec");
    DumpIndentGuard indent(stream);
    DumpNameNumberLine(stream, static_cast<i32>(mKind), "join type");
    DumpNodeAndRelease(stream, query_interface<I_Node>(mCondition.get()));
}

void Node_JoinSpec::Check(SqlEnvironment* env) {
    if (mNatural) throw xFeatureError(0x0A000, String("NATURAL JOIN"));
    if (!mCondition) return;  // a join along a link is bound with the sides it joins
    if (smart_ptr<I_ENode> bound = mCondition->Prepare(env)) mCondition = bound;
}

smart_ptr<Node_JoinSpec> CreateLinkJoinSpec(std::string linkName) {
    smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(kJoinInner, nullptr));
    spec->put_LinkName(std::move(linkName));
    return spec;
}

Node_Table_Join::Node_Table_Join(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> right,
                                 smart_ptr<Node_JoinSpec> spec)
    : mLeftItem(std::move(left)), mRightItem(std::move(right)), mSpec(std::move(spec)) {}

Node_Table_Join::~Node_Table_Join() = default;

void Node_Table_Join::Dump(I_OStream& stream) {
    DumpLine(stream, "Table_Join");
    DumpIndentGuard indent(stream);
    if (mSpec) mSpec->Dump(stream);
    DumpIndentGuard deeper(stream);
    if (mLeftItem) mLeftItem->Dump(stream);
    if (mRightItem) mRightItem->Dump(stream);
}

void Node_Table_Join::Check(SqlEnvironment* env) { CheckFromLeaves(*this, *env); }

Node_Table_Join* AsNestedJoin(Node_TableRef* item) {
    auto* table = dynamic_cast<Node_Table_NonJoin*>(item);
    // A named item is a table, a view or the WITH query, even when a view's query is a join.
    if (table == nullptr || !table->get_TableName().empty() || !table->get_Query()) return nullptr;
    return table->get_Query()->get_JoinTableRef().get();
}

void CollectJoinLeaves(Node_TableRef& item, std::vector<Node_Table_NonJoin*>& leaves) {
    if (auto* join = dynamic_cast<Node_Table_Join*>(&item)) {
        if (!join->get_Spec()) throw xKSQL_Semantic(0x55000);
        if (join->get_Spec()->get_Natural()) throw xFeatureError(0x0A000, String("NATURAL JOIN"));
        CollectJoinLeaves(*join->get_LeftItem(), leaves);
        CollectJoinLeaves(*join->get_RightItem(), leaves);
        return;
    }
    if (Node_Table_Join* nested = AsNestedJoin(&item)) {
        CollectJoinLeaves(*nested, leaves);
        return;
    }
    auto* table = dynamic_cast<Node_Table_NonJoin*>(&item);
    if (table == nullptr) throw xFeatureError(0x0A000, String("Such a join operand"));
    leaves.push_back(table);
}

bool CheckFromLeaves(Node_TableRef& item, SqlEnvironment& env) {
    std::vector<Node_Table_NonJoin*> leaves;
    CollectJoinLeaves(item, leaves);
    bool derived = false;
    for (Node_Table_NonJoin* leaf : leaves) {
        if (!leaf->get_TableName().empty()) {
            leaf->Check(&env);
        } else {
            // A subquery is a query of its own: its tables stay out of this FROM list.
            SqlEnvironment own(env);
            own.tables = smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>(new ArrayOfSmartPtrs<TableOrAlias>(1));
            leaf->Check(&own);
            for (I_Goods* object : own.get_Touched()) env.AddTouched(object);
        }
        derived = derived || leaf->get_IsDerived();
    }
    return derived;
}

// ---------------------------------------------------------------------------------------------
// Plans

JoinPlan PlanExplicitJoin(Node_Table_Join& join, const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                          SqlEnvironment& env, std::vector<std::unique_ptr<RunBinding>>* bindings) {
    JoinPlan plan = EmptyPlan(*env.tables);
    ExplicitJoinBuilder(plan, positions, env, bindings).Add(join);
    PlaceConditions(plan, Conjuncts(where));
    return plan;
}

JoinPlan PlanListJoin(const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                      const ArrayOfSmartPtrs<TableOrAlias>& from) {
    JoinPlan plan = EmptyPlan(from);
    struct Link {
        FieldComparison comparison;
        smart_ptr<I_ENode> condition;
        bool used = false;
    };
    std::vector<Link> links;
    std::vector<smart_ptr<I_ENode>> others;
    for (const smart_ptr<I_ENode>& condition : Conjuncts(where)) {
        if (const std::optional<FieldComparison> c = AsFieldComparison(condition))
            links.push_back({*c, condition});
        else
            others.push_back(condition);
    }
    // A chain to the left: each step joins one more table to the rows so far.
    u32 current = AddLeaf(plan, positions.front());
    std::vector<bool> joined(plan.width + 1, false);
    joined[positions.front()] = true;
    for (size_t count = 1; count < positions.size(); ++count) {
        bool found = false;
        for (Link& link : links) {
            const FieldComparison& c = link.comparison;
            if (link.used || joined[c.left] == joined[c.right]) continue;
            const bool addedIsRight = joined[c.left];
            const u32 added = addedIsRight ? c.right : c.left;
            // The kind names the written left side first.
            const bool keepWrittenLeft = c.kind == kJoinLeftOuter || c.kind == kJoinFullOuter;
            const bool keepWrittenRight = c.kind == kJoinRightOuter || c.kind == kJoinFullOuter;
            JoinNode node = JoinOf(plan, current, AddLeaf(plan, added), kJoinInner);
            node.keepLeft = addedIsRight ? keepWrittenLeft : keepWrittenRight;
            node.keepRight = addedIsRight ? keepWrittenRight : keepWrittenLeft;
            node.leftKeys.push_back(addedIsRight ? JoinKey{c.left, c.leftField} : JoinKey{c.right, c.rightField});
            node.rightKeys.push_back(addedIsRight ? JoinKey{c.right, c.rightField} : JoinKey{c.left, c.leftField});
            node.collators.push_back(c.collator);
            current = AddNode(plan, std::move(node));
            joined[added] = true;
            link.used = true;
            found = true;
            break;
        }
        // Else the table joins, as an inner join, along the first link that ties it to a table
        // joined before it; one that nothing reaches would make a cross join.
        for (size_t k = 0; k < positions.size() && !found; ++k) {
            const u32 added = positions[k];
            if (joined[added]) continue;
            const smart_ptr<I_Table>& addedTable = from.get_Item(added)->table;
            for (u16 i = 1, n = addedTable->get_LinkCount(); i <= n && !found; ++i) {
                const smart_ptr<I_Link> link = addedTable->get_Link(i);
                for (size_t j = 0; link && j < positions.size() && !found; ++j) {
                    const u32 other = positions[j];
                    if (!joined[other] || !link->IsBetween(from.get_Item(other)->table, addedTable)) continue;
                    JoinNode node = JoinOf(plan, current, AddLeaf(plan, added), kJoinInner);
                    node.link = link;
                    node.linkFrom = other;
                    node.linkTo = added;
                    const smart_ptr<I_Table> rightTable = link->get_Table(kRightSide);
                    node.backward = rightTable && rightTable.get() != addedTable.get();
                    current = AddNode(plan, std::move(node));
                    joined[added] = true;
                    found = true;
                }
            }
        }
        if (!found) throw xLinkError(0x81514, from.get_Item(positions.front())->get_Name());
    }
    // Equalities between tables joined already filter the joined rows.
    for (const Link& link : links) {
        if (link.used) continue;
        if (link.comparison.kind != kJoinInner) throw xFeatureError(0x0A000, String("Outer join closing a cycle"));
        others.push_back(link.condition);
    }
    PlaceConditions(plan, others);
    return plan;
}

// ---------------------------------------------------------------------------------------------
// One run

smart_ptr<AggregateRows> RunJoin(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain) {
    const u32 width = plan.width;
    // The rows of each node, in the plan's order; an operand's rows go once its join used them.
    std::vector<RowBlock> blocks(plan.nodes.size());
    for (size_t n = 0; n < plan.nodes.size(); ++n) {
        const JoinNode& node = plan.nodes[n];
        if (node.table == 0) {
            blocks[n] = JoinRows(plan, node, blocks[node.left], blocks[node.right]);
            RowBlock().swap(blocks[node.left]);
            RowBlock().swap(blocks[node.right]);
            continue;
        }
        const smart_ptr<I_TableEx>& table = plan.tables[node.table];
        smart_ptr<BitSet> records = table->SelectAllRecords();
        for (const smart_ptr<I_ENode>& condition : plan.before[node.table]) {
            smart_ptr<Query> query(new Query(smart_ptr<I_Table>(table.get()), condition, true));
            const smart_ptr<BitSet> found = query->Execute(explain);
            if (!found || !records) {
                records = nullptr;
                break;
            }
            records->Intersection(*found);
        }
        RowBlock& rows = blocks[n];
        if (!records) continue;
        const smart_ptr<SetIterator> it = records->get_Iterator();
        for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
            const size_t at = rows.size();
            rows.resize(at + width, 0);
            rows[at + node.table - 1] = rec;
        }
    }
    const RowBlock& rows = blocks.back();
    smart_ptr<AggregateRows> result(new AggregateRows(width));
    result->Reserve(static_cast<u32>(rows.size() / width));
    for (size_t at = 0; at < rows.size(); at += width) {
        const std::span<const RecID> row(rows.data() + at, width);
        bool keep = true;
        for (const smart_ptr<I_ENode>& condition : plan.after)
            if (!Holds(condition, row)) {
                keep = false;
                break;
            }
        if (keep) result->AppendRow(row);
    }
    return result;
}

}  // namespace kor::ksql
