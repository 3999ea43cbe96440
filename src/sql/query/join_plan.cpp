#include "sql/query/join_plan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "expressions/node.h"
#include "expressions/node_explain.h"
#include "fields/number_column.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "search/join/join_builders.h"
#include "search/plan/explain_line.h"
#include "search/plan/query.h"
#include "search/predicates/enode_pred.h"
#include "search/predicates/logical_predicates.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_places.h"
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

    // Exchanges the two operands, so that the other table is the left one.
    void SwapSides() noexcept {
        std::swap(left, right);
        std::swap(leftField, rightField);
    }
};

// Turns `c` round when its right operand is a table that `isFirst` says the join step reads as
// its left side, and answers whether it did. With `exchangeKinds` the kind goes with the tables
// (LEFT becomes RIGHT and RIGHT LEFT), so that the same table keeps its unmatched rows.
template <class IsFirst>
bool NormalizeSides(FieldComparison& c, IsFirst isFirst, bool exchangeKinds) {
    if (isFirst(c.left) || !isFirst(c.right)) return false;
    c.SwapSides();
    if (exchangeKinds && c.kind == kJoinLeftOuter)
        c.kind = kJoinRightOuter;
    else if (exchangeKinds && c.kind == kJoinRightOuter)
        c.kind = kJoinLeftOuter;
    return true;
}

// The join specification a predicate of WHERE or ON makes: an equality or an outer-join marker
// between fields of two different FROM entries, with the join kind its operator gives.
std::optional<FieldComparison> MakeJoinSpec(const smart_ptr<I_ENode>& node) {
    const EPredKind kind = KindOf(node);
    if (kind < kPredEqual || kind > kPredStarEqualStar || node->get_ChildCount() != 2) return std::nullopt;
    const smart_ptr<I_ENode> a = node->get_Child(1);
    const smart_ptr<I_ENode> b = node->get_Child(2);
    if (!a || !b || a->get_NodeKind() != kNodeField || b->get_NodeKind() != kNodeField) return std::nullopt;
    // A pointed field's field belongs to the target table, not to the FROM entry it is read for.
    if (a->get_SpecialTag() == kTagPointedField || b->get_SpecialTag() == kTagPointedField) return std::nullopt;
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
    // Join keys meet by their stored kind: a text key would never meet a number key.
    const auto isNumber = [](ENodeDataType type) { return type == kDataInteger || type == kDataDouble; };
    if ((a->get_DataType() == kDataString && isNumber(b->get_DataType())) ||
        (b->get_DataType() == kDataString && isNumber(a->get_DataType())))
        throw xFeatureError(0x0A000, String("Join of a text column with a number column (join on columns of one "
                                            "kind: a comparison of the two, or of CAST(text AS DOUBLE) with the "
                                            "number, can stand in WHERE beside such a join)"));
    if (a->get_DataType() == kDataString)
        c.collator = a->get_Collator();
    else if (b->get_DataType() == kDataString)
        c.collator = b->get_Collator();
    return c;
}

// The operands of a condition that all must hold: those of an AND, and of an AND among them,
// else the condition itself.
void AddConjuncts(const smart_ptr<I_ENode>& condition, std::vector<smart_ptr<I_ENode>>& operands, u32 depth) {
    if (KindOf(condition) != kPredAnd || depth > 10000) {
        operands.push_back(condition);
        return;
    }
    for (u32 i = 1, n = condition->get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> operand = condition->get_Child(i)) AddConjuncts(operand, operands, depth + 1);
}

std::vector<smart_ptr<I_ENode>> Conjuncts(const smart_ptr<I_ENode>& where) {
    std::vector<smart_ptr<I_ENode>> operands;
    if (where) AddConjuncts(where, operands, 0);
    return operands;
}

// A join condition of a list of tables stands only under AND: below an OR, a NOT or a function
// it would be lifted out of the meaning it has there.
void RefuseJoinConditionsIn(const smart_ptr<I_ENode>& node, u32 depth) {
    if (depth > 10000) return;
    for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (!child) continue;
        if (MakeJoinSpec(child))
            throw xFeatureError(0x0A000, String("Not AND-type join (in a list of tables, a = comparison of two tables' "
                                                "columns joins them, and stands only under AND; join with "
                                                "JOIN ... ON a.x = b.y and write the OR or NOT in WHERE)"));
        RefuseJoinConditionsIn(child, depth + 1);
    }
}

// Whether two join specifications tie the same two fields of the same two FROM entries, in
// either order.
bool IsDuplicateJoinSpec(const FieldComparison& a, const FieldComparison& b) {
    const bool same =
        a.left == b.left && a.right == b.right && a.leftField == b.leftField && a.rightField == b.rightField;
    const bool crossed =
        a.left == b.right && a.right == b.left && a.leftField == b.rightField && a.rightField == b.leftField;
    return same || crossed;
}

// A join specification taken out of WHERE, with the condition it was written as.
struct ListJoinSpec {
    FieldComparison comparison;
    bool used = false;
};

// Splits WHERE's conjuncts into the join specifications of a list of tables and the conditions
// that stay. The same specification written twice is refused (0x21505).
void SplitJoinConditions(const smart_ptr<I_ENode>& where, std::vector<ListJoinSpec>& specs,
                         std::vector<smart_ptr<I_ENode>>& others) {
    for (const smart_ptr<I_ENode>& condition : Conjuncts(where)) {
        if (const std::optional<FieldComparison> c = MakeJoinSpec(condition)) {
            for (const ListJoinSpec& spec : specs)
                if (IsDuplicateJoinSpec(spec.comparison, *c)) throw xCardinalitySQLError(0x21505);
            specs.push_back({*c});
        } else {
            RefuseJoinConditionsIn(condition, 0);
            others.push_back(condition);
        }
    }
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
    plan.names.resize(plan.width + 1);
    for (u32 p = 1; p <= plan.width; ++p) {
        plan.tables[p] = query_interface<I_TableEx>(from.get_Item(p)->table.get());
        plan.names[p] = from.get_Item(p)->get_Name();
    }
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

constexpr const char* kJoinConditionForm =
    "A join condition is one comparison of a column of one side with a column of the other "
    "(ON a.x = b.y); write any other condition, such as a second comparison or ALL, ANY or IN "
    "with a subquery, in WHERE.";

constexpr const char* kAggregateInOn =
    "ON pairs the rows of the two sides before any grouping: aggregate in the select list "
    "(SELECT p.g, SUM(q.g) FROM p JOIN q ON p.g = q.g GROUP BY p.g), or join a subquery that "
    "aggregates and compare its named result (JOIN (SELECT SUM(g) AS s FROM q) AS m ON p.g = m.s).";

constexpr const char* kJoinWithoutOnForm =
    "A join without ON follows the link between two tables, and a side that is a join or a subquery "
    "names no one table: write the join condition (ON a.x = b.y).";

// Ties the two sides of `node` by the equality `condition`, which must compare a field of one
// side with a field of the other (0x55000).
void ApplyCondition(JoinNode& node, const smart_ptr<I_ENode>& condition, const JoinPlan& plan) {
    const std::vector<u32>& left = plan.nodes[node.left].tables;
    const std::vector<u32>& right = plan.nodes[node.right].tables;
    RefuseAggregate(condition, kAggregateInOn);
    std::optional<FieldComparison> c = MakeJoinSpec(condition);
    if (!c) throw xKSQL_Semantic(0x55000, kJoinConditionForm);
    // Written with the right side first: the written kind still names the written sides.
    NormalizeSides(
        *c, [&](u32 p) { return Contains(left, p); }, false);
    if (!Contains(left, c->left) || !Contains(right, c->right)) throw xKSQL_Semantic(0x55000, kJoinConditionForm);
    node.leftKeys.push_back({c->left, c->leftField});
    node.rightKeys.push_back({c->right, c->rightField});
    node.collators.push_back(c->collator);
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
void BindNamedLink(JoinNode& node, Node_Table_JoinOnUsingLink& on, SqlEnvironment& env, const JoinPlan& plan) {
    const ArrayOfSmartPtrs<TableOrAlias>& from = *env.tables;
    const std::vector<u32>& leftSide = plan.nodes[node.left].tables;
    const std::vector<u32>& rightSide = plan.nodes[node.right].tables;
    const String name = StringFromUTF8(on.get_LinkName());
    // Found again at each plan: the schema may have changed since the check.
    on.Prepare(&env);
    smart_ptr<I_Link> link = on.get_Link();
    const smart_ptr<I_Table> leftTable = link->get_Table(kLeftSide);
    const smart_ptr<I_Table> rightTable = link->get_Table(kRightSide);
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
    // No table of the left side is the link's other end: the text names those searched.
    String searched;
    for (const u32 l : leftSide) searched += from.get_Item(l)->table->get_Name() + String(" ");
    throw xLinkError(0x81514, searched);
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
            ApplyCondition(node, condition, mPlan);
        } else {
            ApplyLinkJoin(node, spec);
        }
        return AddNode(mPlan, std::move(node));
    }

    // Ties the two sides of `node` along a link: the one named after ON, else the only one
    // between its two tables.
    void ApplyLinkJoin(JoinNode& node, Node_JoinSpec& spec) {
        if (spec.get_Natural()) throw xFeatureError(0x0A000, String("NATURAL JOIN"));
        if (Node_Table_JoinOnUsingLink* on = spec.get_OnLink())
            BindNamedLink(node, *on, mEnv, mPlan);
        else if (mPlan.nodes[node.left].tables.size() > 1 || mPlan.nodes[node.right].tables.size() > 1)
            // A side that is a join of its own names no one table.
            throw xKSQL_Semantic(0x55000, kJoinWithoutOnForm);
        else
            BindOnlyLink(node, *mEnv.tables, mPlan);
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
                part = 'n';
                part += value.get_String().toUTF8();
                break;
            case kCategoryReal: {
                const double number = value.get_Double();
                if (std::nearbyint(number) == number && std::fabs(number) < 9.0e18) {
                    part = "n" + std::to_string(static_cast<long long>(number));
                } else {
                    char text[40] = {'r'};
                    part.assign(text, std::to_chars(text + 1, text + sizeof text, number).ptr);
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

constexpr u32 kNoRow = 0xFFFFFFFFu;

// The RecIDs of table `table` (a FROM-list position) in each row of a block.
std::vector<RecID> ColumnOf(const RowBlock& rows, size_t width, u32 table) {
    std::vector<RecID> recs(rows.size() / width);
    for (size_t r = 0, at = table - 1; r < recs.size(); ++r, at += width) recs[r] = rows[at];
    return recs;
}

// The rows of a block by the RecID they hold of one table: a chain for each record, in row
// order, through `next`.
class RowsByRecord {
public:
    explicit RowsByRecord(const std::vector<RecID>& recs) : mNext(recs.size(), kNoRow) {
        RecID highest = 0;
        for (const RecID rec : recs) highest = std::max(highest, rec);
        mHead.assign(size_t{highest} + 1, kNoRow);
        // Linked from the last row back, so that each chain runs in row order.
        for (size_t r = recs.size(); r-- > 0;)
            if (const RecID rec = recs[r]; rec != 0) {
                mNext[r] = mHead[rec];
                mHead[rec] = static_cast<u32>(r);
            }
    }
    u32 First(RecID rec) const noexcept { return rec < mHead.size() ? mHead[rec] : kNoRow; }
    u32 Next(u32 row) const noexcept { return mNext[row]; }

private:
    std::vector<u32> mHead;
    std::vector<u32> mNext;
};

struct WideIntHash {
    size_t operator()(WideInt n) const noexcept {
        const auto low = static_cast<u64>(n);
        const auto high = static_cast<u64>(n >> 64);
        return std::hash<u64>()(low ^ (high * 0x9E3779B97F4A7C15ull));
    }
};

// The rows of a block by one whole-number key: a chain for each value, in row order.
class RowsByNumber {
public:
    RowsByNumber(const std::vector<WideInt>& keys, const std::vector<bool>& isNull) : mNext(keys.size(), kNoRow) {
        mHead.reserve(keys.size());
        for (size_t r = keys.size(); r-- > 0;) {
            if (isNull[r]) continue;
            auto [at, added] = mHead.try_emplace(keys[r], static_cast<u32>(r));
            if (!added) {
                mNext[r] = at->second;
                at->second = static_cast<u32>(r);
            }
        }
    }
    u32 First(WideInt key) const {
        const auto found = mHead.find(key);
        return found != mHead.end() ? found->second : kNoRow;
    }
    u32 Next(u32 row) const noexcept { return mNext[row]; }

private:
    std::unordered_map<WideInt, u32, WideIntHash> mHead;
    std::vector<u32> mNext;
};

// The rows of a block by a whole-number key of one kind on both sides, as 64 bits that order as
// the numbers do: a chain for each value, in row order. Keys that span few values index a table
// of chains directly; others find theirs in an open-addressed table of the distinct keys.
class RowsByKey {
public:
    RowsByKey(const std::vector<u64>& keys, const std::vector<u8>& isNull) : mNext(keys.size(), kNoRow) {
        u64 low = ~u64(0), high = 0;
        for (size_t r = 0; r < keys.size(); ++r)
            if (isNull[r] == 0) {
                low = std::min(low, keys[r]);
                high = std::max(high, keys[r]);
            }
        if (low > high) return;
        mDirect = high - low < std::max<u64>(2 * u64(keys.size()), 1024);
        if (mDirect) {
            mLow = low;
            mHeads.assign(static_cast<size_t>(high - low) + 1, kNoRow);
        } else {
            const size_t room = std::bit_ceil(std::max<size_t>(2 * keys.size(), 16));
            mShift = 64 - std::countr_zero(room);
            mKeys.resize(room);
            mHeads.assign(room, kNoRow);
        }
        // Linked from the last row back, so that each chain runs in row order.
        for (size_t r = keys.size(); r-- > 0;) {
            if (isNull[r] != 0) continue;
            u32& head = mHeads[mDirect ? static_cast<size_t>(keys[r] - mLow) : SlotOf(keys[r])];
            mNext[r] = head;
            head = static_cast<u32>(r);
        }
    }
    u32 First(u64 key) const noexcept {
        const size_t place = PlaceOf(key);
        return place == kNoPlace ? kNoRow : mHeads[place];
    }
    u32 Next(u32 row) const noexcept { return mNext[row]; }

    // The chain of `key` among `get_PlaceCount` places, or kNoPlace when no row holds it; a
    // direct table may also answer the place of a key that no row holds, whose chain is empty.
    static constexpr size_t kNoPlace = ~size_t(0);
    size_t PlaceOf(u64 key) const noexcept {
        if (mDirect) return key - mLow < mHeads.size() ? static_cast<size_t>(key - mLow) : kNoPlace;
        if (mHeads.empty()) return kNoPlace;
        for (size_t slot = Hash(key);; slot = (slot + 1) & (mHeads.size() - 1)) {
            if (mHeads[slot] == kNoRow) return kNoPlace;
            if (mKeys[slot] == key) return slot;
        }
    }
    size_t get_PlaceCount() const noexcept { return mHeads.size(); }

private:
    size_t Hash(u64 key) const noexcept { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> mShift); }
    // The slot of `key`: its own, or the first free one on its probe.
    size_t SlotOf(u64 key) noexcept {
        size_t slot = Hash(key);
        while (mHeads[slot] != kNoRow && mKeys[slot] != key) slot = (slot + 1) & (mHeads.size() - 1);
        mKeys[slot] = key;
        return slot;
    }

    bool mDirect = true;
    u64 mLow = 0;
    int mShift = 0;
    std::vector<u64> mKeys;
    std::vector<u32> mHeads;
    std::vector<u32> mNext;
};

// A signed key's bits with the sign flipped, so that keys order as unsigned numbers.
void OrderAsUnsigned(std::vector<u64>& keys) {
    for (u64& key : keys) key ^= u64(1) << 63;
}

// The stored whole-number column of a single join key, or none: a key of texts, reals or
// several columns is compared through its values.
std::optional<NumberColumn> WholeKeyColumn(const std::vector<JoinKey>& keys) {
    if (keys.size() != 1) return std::nullopt;
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(keys.front().field.get());
    if (!field) return std::nullopt;
    // A column that shows another field's values reads that field's storage.
    smart_ptr<I_FieldEx> stored = field->get_StorageField();
    if (!stored) stored = field;
    if (stored->get_Type() != field->get_Type()) return std::nullopt;
    std::optional<NumberColumn> column = NumberColumn::Of(*stored);
    if (column && column->get_Kind() == NumberColumn::EKind::kReal) return std::nullopt;
    return column;
}

// The pointer column of an ObjectPtr link followed from the records that hold the pointers,
// the link's right side: the partner of each record is the record its pointer names.
std::optional<NumberColumn> PointerColumn(const JoinNode& node, const JoinPlan& plan) {
    if (!node.link || !node.backward || node.link->get_LinkType() != kLinkObjectPtr) return std::nullopt;
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(node.link.get());
    if (!field || field->get_Table().get() != static_cast<I_Table*>(plan.tables[node.linkFrom].get()))
        return std::nullopt;
    return NumberColumn::OfPointers(*field);
}

// Builds the rows of one join node, every row in one pass into one array. A join that makes
// more rows than memory holds, or than a join table numbers, is refused as it comes to them.
class RowWriter {
public:
    RowWriter(size_t width, size_t expected) : mWidth(width) { Grow(std::max<size_t>(expected, 1) * width); }

    // A row taking each RecID from the side that has it: the sides read disjoint tables.
    void Append(const RecID* a, const RecID* b) {
        const size_t at = mUsed;
        // The array grows by doubling, and is cut to the rows written when it is taken.
        if (at + mWidth > mRoom) Grow(std::max(mRoom * 2, at + mWidth));
        mUsed += mWidth;
        RecID* row = mRows.data() + at;
        if (b == nullptr) {
            std::copy_n(a, mWidth, row);
        } else if (mWidth == 2) {
            // Two tables, the join's most common row, without a loop.
            row[0] = a[0] != 0 ? a[0] : b[0];
            row[1] = a[1] != 0 ? a[1] : b[1];
        } else {
            for (size_t i = 0; i < mWidth; ++i) row[i] = a[i] != 0 ? a[i] : b[i];
        }
    }
    RowBlock Take() {
        mRows.resize(mUsed);
        return std::move(mRows);
    }

private:
    // The most rows a join table numbers: its rows are numbered as records are, below the
    // number that marks no row.
    static constexpr size_t kMostRows = std::numeric_limits<u32>::max() - 1;

    void Grow(size_t room) {
        const size_t rows = mUsed / mWidth;
        if (rows >= kMostRows) Refuse(rows, "more rows than a join table holds, " + std::to_string(kMostRows));
        try {
            mRows.resize(std::min(room, kMostRows * mWidth));
        } catch (const std::bad_alloc&) {
            Refuse(rows, "more rows than memory holds");
        }
        mRoom = mRows.size();
    }
    [[noreturn]] static void Refuse(size_t rows, const std::string& what) {
        const std::string message = "A join makes " + what + ": it stood at " + std::to_string(rows) +
                                    " rows. Narrow the rows it joins by conditions on one table, or join on a key "
                                    "that fewer rows share.";
        throw xInsufficientError(kor::err::kOutOfResources, message.c_str());
    }

    size_t mWidth;
    size_t mUsed = 0;
    size_t mRoom = 0;  // the size of mRows, kept beside it for the check of every row
    RowBlock mRows;
};

// The rows of a join node from the rows of its two operands: each left row with each right
// row it matches, then the rows a kept side has without a partner. The left rows' keys or
// pointers are read for all of them at once, and the right rows are found through an index
// made for the step.
RowBlock JoinRows(const JoinPlan& plan, const JoinNode& node, const RowBlock& left, const RowBlock& right) {
    const size_t width = plan.width;
    const size_t leftRows = left.size() / width;
    const size_t rightRows = right.size() / width;
    std::vector<bool> matched(node.keepRight ? rightRows : 0, false);
    RowWriter out(width, std::max(leftRows, rightRows));
    // For each left row, the first of its right partners, and how to go on to the next one.
    auto joinLeftRows = [&](auto first, auto next) {
        for (size_t l = 0; l < leftRows; ++l) {
            const RecID* row = left.data() + l * width;
            bool any = false;
            for (u32 r = first(l); r != kNoRow; r = next(l, r)) {
                any = true;
                out.Append(row, right.data() + size_t{r} * width);
                if (node.keepRight) matched[r] = true;
            }
            if (!any && node.keepLeft) out.Append(row, nullptr);
        }
    };
    if (node.link) {
        const RowsByRecord byRecord(ColumnOf(right, width, node.linkTo));
        const std::vector<RecID> from = ColumnOf(left, width, node.linkFrom);
        if (const std::optional<NumberColumn> pointers = PointerColumn(node, plan)) {
            std::vector<WideInt> targets;
            std::vector<bool> none;
            pointers->Read(from, targets, none);
            joinLeftRows([&](size_t l) { return none[l] ? kNoRow : byRecord.First(static_cast<RecID>(targets[l])); },
                         [&](size_t, u32 r) { return byRecord.Next(r); });
        } else {
            const smart_ptr<I_Table> fromTable(plan.tables[node.linkFrom].get());
            const smart_ptr<I_Table> toTable(plan.tables[node.linkTo].get());
            // The records the link ties to the current left row, and the place among them.
            smart_ptr<ArraySet> linked;
            u32 place = 0;
            auto scan = [&](u32 r) {
                if (r != kNoRow) return r;
                while (linked && ++place <= linked->get_Count())
                    if (const u32 found = byRecord.First(linked->get_Item(place)); found != kNoRow) return found;
                return kNoRow;
            };
            joinLeftRows(
                [&](size_t l) {
                    place = 0;
                    linked = from[l] != 0 ? node.link->FindLinked(from[l], fromTable, toTable, node.backward) : nullptr;
                    return scan(kNoRow);
                },
                [&](size_t, u32 r) { return scan(byRecord.Next(r)); });
        }
    } else if (const std::optional<NumberColumn> rightKeys = WholeKeyColumn(node.rightKeys),
               leftKeys = WholeKeyColumn(node.leftKeys);
               rightKeys && leftKeys) {
        if (rightKeys->get_Kind() == leftKeys->get_Kind()) {
            // Keys of one kind compare as their 64 bits.
            const bool isSigned = rightKeys->get_Kind() == NumberColumn::EKind::kSigned;
            std::vector<u64> keys;
            std::vector<u8> isNull;
            rightKeys->Read(ColumnOf(right, width, node.rightKeys.front().table), keys, isNull);
            if (isSigned) OrderAsUnsigned(keys);
            const RowsByKey byKey(keys, isNull);
            // The left rows' keys are read a block at a time, as the rows come to them.
            constexpr size_t kKeyBlock = 4096;
            const size_t place = node.leftKeys.front().table - 1;
            std::vector<RecID> recs;
            size_t blockStart = 0;
            const auto keyOf = [&](size_t l) {
                if (l == 0 || l - blockStart >= recs.size()) {
                    blockStart = l;
                    recs.resize(std::min(kKeyBlock, leftRows - l));
                    for (size_t i = 0; i < recs.size(); ++i) recs[i] = left[(l + i) * width + place];
                    leftKeys->Read(std::span<const RecID>(recs), keys, isNull);
                    if (isSigned) OrderAsUnsigned(keys);
                }
                return l - blockStart;
            };
            joinLeftRows(
                [&](size_t l) {
                    const size_t i = keyOf(l);
                    return isNull[i] != 0 ? kNoRow : byKey.First(keys[i]);
                },
                [&](size_t, u32 r) { return byKey.Next(r); });
        } else {
            // A signed key beside an unsigned one: both widened, so that -1 meets no large number.
            std::vector<WideInt> keys;
            std::vector<bool> isNull;
            rightKeys->Read(ColumnOf(right, width, node.rightKeys.front().table), keys, isNull);
            const RowsByNumber byKey(keys, isNull);
            leftKeys->Read(ColumnOf(left, width, node.leftKeys.front().table), keys, isNull);
            joinLeftRows([&](size_t l) { return isNull[l] ? kNoRow : byKey.First(keys[l]); },
                         [&](size_t, u32 r) { return byKey.Next(r); });
        }
    } else {
        std::unordered_map<std::string, u32> byKey;
        std::vector<u32> chain(rightRows, kNoRow);
        KeyReader reader(node.rightKeys, node.collators);
        for (size_t r = rightRows; r-- > 0;)
            if (std::optional<std::string> key = reader.Key(right.data() + r * width)) {
                auto [at, added] = byKey.try_emplace(std::move(*key), static_cast<u32>(r));
                if (!added) {
                    chain[r] = at->second;
                    at->second = static_cast<u32>(r);
                }
            }
        KeyReader leftReader(node.leftKeys, node.collators);
        joinLeftRows(
            [&](size_t l) {
                const std::optional<std::string> key = leftReader.Key(left.data() + l * width);
                if (!key) return kNoRow;
                const auto found = byKey.find(*key);
                return found != byKey.end() ? found->second : kNoRow;
            },
            [&](size_t, u32 r) { return chain[r]; });
    }
    if (node.keepRight)
        for (size_t r = 0; r < rightRows; ++r)
            if (!matched[r]) out.Append(right.data() + r * width, nullptr);
    return out.Take();
}

// "[people] LEFT OUTER JOIN [pets] ON [people.id = pets.holder]": the explain text of a step,
// named by the two tables its link or its first key ties; a step on values names its keys
// where a link would stand.
String DescribeStep(const JoinPlan& plan, const JoinNode& node) {
    const kor::EJoinKind kind = node.keepLeft && node.keepRight ? kFullOuterJoin
                                : node.keepLeft                 ? kLeftOuterJoin
                                : node.keepRight                ? kRightOuterJoin
                                                                : kInnerJoin;
    const u32 left = node.link ? node.linkFrom : node.leftKeys.empty() ? 0 : node.leftKeys.front().table;
    const u32 right = node.link ? node.linkTo : node.rightKeys.empty() ? 0 : node.rightKeys.front().table;
    String text("[");
    if (left != 0) text += plan.names[left];
    text += String("] ");
    text += String(JoinKindText(kind));
    text += String(" [");
    if (right != 0) text += plan.names[right];
    text += String("] ON [");
    if (node.link) {
        text += node.link->get_Name();
    } else {
        for (size_t k = 0; k < node.leftKeys.size(); ++k) {
            if (k > 0) text += String(" AND ");
            text += plan.names[node.leftKeys[k].table] + String(".") + node.leftKeys[k].field->get_Name();
            text += String(" = ");
            text += plan.names[node.rightKeys[k].table] + String(".") + node.rightKeys[k].field->get_Name();
        }
    }
    text += String("]");
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The nodes

Node_JoinSpec::Node_JoinSpec(u32 kind, smart_ptr<I_ENode> condition) : mKind(kind), mCondition(std::move(condition)) {}

Node_JoinSpec::~Node_JoinSpec() = default;

void Node_JoinSpec::Dump(I_OStream& stream) {
    DumpLine(stream, "Node_JoinSpec");
    DumpIndentGuard indent(stream);
    DumpNameNumberLine(stream, static_cast<i32>(mKind), "mType");
    DumpNodeAndRelease(stream, query_interface<I_Node>(mCondition.get()));
}

void Node_JoinSpec::Check(SqlEnvironment* env) {
    if (mNatural) throw xFeatureError(0x0A000, String("NATURAL JOIN"));
    if (!mCondition) return;  // a join along a link is bound with the sides it joins
    if (smart_ptr<I_ENode> bound = mCondition->Prepare(env)) mCondition = bound;
}

smart_ptr<Node_JoinSpec> CreateJoinOnLink(std::string linkName) {
    return smart_ptr<Node_JoinSpec>(
        new Node_JoinSpec(kJoinInner, smart_ptr<I_ENode>(new Node_Table_JoinOnUsingLink(std::move(linkName)))));
}

Node_Table_JoinOnUsingLink::Node_Table_JoinOnUsingLink(std::string linkName) : mLinkName(std::move(linkName)) {
    put_Name("Node_Table_JoinOnUsingLink");
    put_Limits(1, 1);
}

Node_Table_JoinOnUsingLink::~Node_Table_JoinOnUsingLink() = default;

smart_ptr<I_ENode> Node_Table_JoinOnUsingLink::Prepare(Environment* environment) {
    const String name = StringFromUTF8(mLinkName);
    I_DatabaseEx* database = environment != nullptr ? environment->database : nullptr;
    smart_ptr<I_Link> link = database != nullptr ? database->get_Link(name) : nullptr;
    if (!link) throw xLinkError(0x81502, name);
    if (!link->get_Table(kLeftSide) || !link->get_Table(kRightSide)) throw xLinkError(0x81505, String("NULL"), name);
    mLink = std::move(link);
    return nullptr;
}

void Node_Table_JoinOnUsingLink::Dump(I_OStream& stream) {
    DumpLine(stream, "Node_Table_JoinOnUsingLink");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, StringFromUTF8(mLinkName));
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
        // Without ON the join follows the link of its left table: a subquery or a join on the
        // left names no table of the schema to find it from.
        const auto* left = dynamic_cast<const Node_Table_NonJoin*>(join->get_LeftItem().get());
        if (!join->get_Spec()->get_Condition() && left != nullptr && left->get_TableName().empty())
            throw xKSQL_Semantic(0x55000, kJoinWithoutOnForm);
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

namespace {

// Whether a link of the schema ties the tables at two FROM positions.
bool AnyLinkBetween(const ArrayOfSmartPtrs<TableOrAlias>& from, u32 a, u32 b) {
    const smart_ptr<I_Table>& first = from.get_Item(a)->table;
    const smart_ptr<I_Table>& second = from.get_Item(b)->table;
    for (u16 i = 1, n = first->get_LinkCount(); i <= n; ++i)
        if (const smart_ptr<I_Link> link = first->get_Link(i); link && link->IsBetween(first, second)) return true;
    return false;
}

// The failure of a list whose specifications and links leave a table out (0x81514): the
// tables' own names, those that no specification and no link touches, " and ", then the others.
// When every table falls in one group, the names are one list whose last two " and " joins.
[[noreturn]] void ThrowNotConnected(const ArrayOfSmartPtrs<TableOrAlias>& from, const std::vector<u32>& positions,
                                    const std::vector<ListJoinSpec>& specs) {
    std::vector<bool> touched(from.get_Count() + 1, false);
    for (const ListJoinSpec& spec : specs) touched[spec.comparison.left] = touched[spec.comparison.right] = true;
    for (size_t i = 0; i < positions.size(); ++i)
        for (size_t k = i + 1; k < positions.size(); ++k)
            if (AnyLinkBetween(from, positions[i], positions[k])) touched[positions[i]] = touched[positions[k]] = true;
    String loose;
    String tied;
    for (const u32 p : positions) {
        String& names = touched[p] ? tied : loose;
        if (!names.isEmpty()) names += String(", ");
        names += from.get_Item(p)->table->get_Name();
    }
    if (!loose.isEmpty() && !tied.isEmpty()) throw xLinkError(0x81514, loose + String(" and ") + tied);
    String names;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) names += String(i + 1 == positions.size() ? " and " : ", ");
        names += from.get_Item(positions[i])->table->get_Name();
    }
    throw xLinkError(0x81514, names);
}

}  // namespace

JoinPlan PlanListJoin(const std::vector<u32>& positions, const smart_ptr<I_ENode>& where,
                      const ArrayOfSmartPtrs<TableOrAlias>& from) {
    JoinPlan plan = EmptyPlan(from);
    std::vector<ListJoinSpec> specs;
    std::vector<smart_ptr<I_ENode>> others;
    SplitJoinConditions(where, specs, others);
    // n tables need n - 1 join steps: one more specification would join a pair twice.
    if (specs.size() >= positions.size())
        throw xKSQL_Semantic(0x55000,
                             "A list of n tables takes n - 1 comparisons of columns of two tables in WHERE, one for "
                             "each table it joins; join with JOIN ... ON a.x = b.y and write the other comparisons "
                             "in WHERE.");
    const bool linksNeeded = specs.size() + 1 < positions.size();
    // A chain to the left: each step joins one more table to the rows so far.
    u32 current = AddLeaf(plan, positions.front());
    std::vector<bool> joined(plan.width + 1, false);
    joined[positions.front()] = true;
    for (size_t count = 1; count < positions.size(); ++count) {
        bool found = false;
        for (ListJoinSpec& spec : specs) {
            FieldComparison c = spec.comparison;
            if (spec.used || joined[c.left] == joined[c.right]) continue;
            // The rows so far are the step's left side; the kind keeps preserving the table it
            // named.
            NormalizeSides(
                c, [&](u32 p) { return joined[p]; }, true);
            JoinNode node = JoinOf(plan, current, AddLeaf(plan, c.right), c.kind);
            node.leftKeys.push_back({c.left, c.leftField});
            node.rightKeys.push_back({c.right, c.rightField});
            node.collators.push_back(c.collator);
            current = AddNode(plan, std::move(node));
            joined[c.right] = true;
            spec.used = true;
            found = true;
            break;
        }
        // Else the next table that a link ties to a table joined before it joins along that
        // link, as an inner join; two such links leave the join undecided (0x81515), and a table
        // that nothing reaches would make a cross join.
        for (size_t k = 0; k < positions.size() && !found && linksNeeded; ++k) {
            const u32 added = positions[k];
            if (joined[added]) continue;
            const smart_ptr<I_Table>& addedTable = from.get_Item(added)->table;
            smart_ptr<I_Link> along;
            u32 linkedTo = 0;
            for (u16 i = 1, n = addedTable->get_LinkCount(); i <= n; ++i) {
                const smart_ptr<I_Link> link = addedTable->get_Link(i);
                for (size_t j = 0; link && j < positions.size(); ++j) {
                    const u32 other = positions[j];
                    if (!joined[other] || !link->IsBetween(from.get_Item(other)->table, addedTable)) continue;
                    if (along) throw xLinkError(0x81515);
                    along = link;
                    linkedTo = other;
                }
            }
            if (!along) continue;
            JoinNode node = JoinOf(plan, current, AddLeaf(plan, added), kJoinInner);
            const smart_ptr<I_Table> rightTable = along->get_Table(kRightSide);
            node.backward = rightTable && rightTable.get() != addedTable.get();
            node.link = std::move(along);
            node.linkFrom = linkedTo;
            node.linkTo = added;
            current = AddNode(plan, std::move(node));
            joined[added] = true;
            found = true;
        }
        if (!found) ThrowNotConnected(from, positions, specs);
    }
    // A specification between tables joined already ties one pair twice while links tie the
    // others: the tables are not joined one way only.
    for (const ListJoinSpec& spec : specs)
        if (!spec.used) throw xLinkError(0x81515);
    PlaceConditions(plan, others);
    return plan;
}

// ---------------------------------------------------------------------------------------------
// One run

namespace {

// The plan of one run in which an outer join no longer keeps the rows that a condition on one
// table of its NULL-filled side rejects anyway: such a row has no record of that table, and the
// condition is asked for that row before the join runs. The condition then goes to its table's
// records before the join when no other outer join fills that table. None when nothing narrows.
// A run decides it, since a condition may read bound values or variables.
std::optional<JoinPlan> SimplifyOuterJoins(const JoinPlan& plan) {
    std::optional<JoinPlan> run;
    const std::vector<RecID> missing(plan.width, 0);
    for (const smart_ptr<I_ENode>& condition : plan.after) {
        const u32 table = condition->get_JoinIndex();
        if (table < 1 || table > plan.width || !plan.IsNullSupplied(table) ||
            dynamic_cast<ENode_Pred*>(condition.get()) == nullptr || Holds(condition, missing))
            continue;
        if (!run) run = plan;
        for (JoinNode& node : run->nodes) {
            if (node.table != 0) continue;
            if (node.keepLeft && Contains(run->nodes[node.right].tables, table)) node.keepLeft = false;
            if (node.keepRight && Contains(run->nodes[node.left].tables, table)) node.keepRight = false;
        }
    }
    if (run) {
        std::vector<smart_ptr<I_ENode>> after;
        after.swap(run->after);
        PlaceConditions(*run, after);
    }
    return run;
}

// The records of each joined table (by FROM-list position) that its own conditions select,
// through the planner before the join; all records of a table without any. With `explain` a
// line for the whole step holds the searches' lines, and a line for each table that is read
// whole.
std::vector<smart_ptr<BitSet>> PushDownConditions(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain) {
    std::vector<smart_ptr<BitSet>> selections(plan.width + 1);
    smart_ptr<Node_Explain> line;
    if (explain) {
        line = explain->AddChild();
        line->startTicks = GetTickCount();
    }
    u32 tables = 0;
    for (const JoinNode& node : plan.nodes) {
        if (node.table == 0) continue;
        ++tables;
        const smart_ptr<I_TableEx>& table = plan.tables[node.table];
        const std::vector<smart_ptr<I_ENode>>& conditions = plan.before[node.table];
        smart_ptr<BitSet>& records = selections[node.table];
        if (conditions.empty()) {
            records = table->SelectAllRecords();
            if (line) {
                const smart_ptr<Node_Explain> all = line->AddChild();
                all->what = String("Table");
                all->name = table->get_Name();
                all->action = String("SelectAllRecords");
                all->rows = records ? records->get_Count() : 0;
                all->rowsKnown = true;
                all->startTicks = all->endTicks = GetTickCount();
            }
            continue;
        }
        // The conditions of one table go to the planner as one AND, which answers the indexed
        // ones first and reads the others only on the records those leave.
        smart_ptr<I_ENode> condition = conditions.front();
        if (conditions.size() > 1) {
            smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands(
                new ArrayOfSmartPtrs<I_ENode>(static_cast<u32>(conditions.size())));
            for (const smart_ptr<I_ENode>& operand : conditions) operands->AddItem(operand);
            condition = smart_ptr<I_ENode>(new ENode_Pred_And(std::move(operands)));
        }
        smart_ptr<Query> query(new Query(smart_ptr<I_Table>(table.get()), condition, true));
        records = query->Execute(line);
    }
    if (line) {
        line->action = String("For each Table from ") + String(std::to_string(tables).c_str()) +
                       String(" resolve its WHERE conditions that we can do before Joins");
        line->endTicks = GetTickCount();
    }
    return selections;
}

// `counts` zeroed for every RecID that `records` can hold.
std::vector<u32>& CountsFor(std::vector<u32>& counts, const BitSet& records) {
    counts.assign(size_t{records.get_MaxValue()} + 1, 0);
    return counts;
}

}  // namespace

std::optional<JoinCounts> CountJoin(const JoinPlan& written, const std::vector<bool>& wanted) {
    const std::optional<JoinPlan> simplified = SimplifyOuterJoins(written);
    const JoinPlan& plan = simplified ? *simplified : written;
    if (plan.nodes.size() != 3 || !plan.after.empty()) return std::nullopt;
    const JoinNode& node = plan.nodes.back();
    if (node.table != 0 || node.link || node.keepLeft || node.keepRight) return std::nullopt;
    const u32 leftTable = plan.nodes[node.left].table, rightTable = plan.nodes[node.right].table;
    if (leftTable == 0 || rightTable == 0 || node.leftKeys.size() != 1 || node.rightKeys.size() != 1 ||
        node.leftKeys.front().table != leftTable || node.rightKeys.front().table != rightTable)
        return std::nullopt;
    const std::optional<NumberColumn> rightKeys = WholeKeyColumn(node.rightKeys);
    const std::optional<NumberColumn> leftKeys = WholeKeyColumn(node.leftKeys);
    if (!rightKeys || !leftKeys || rightKeys->get_Kind() != leftKeys->get_Kind()) return std::nullopt;
    const bool isSigned = rightKeys->get_Kind() == NumberColumn::EKind::kSigned;

    const std::vector<smart_ptr<BitSet>> selections = PushDownConditions(plan, nullptr);
    JoinCounts counts;
    counts.perRecord.resize(plan.width + 1);
    const smart_ptr<BitSet>& leftRecords = selections[leftTable];
    const smart_ptr<BitSet>& rightRecords = selections[rightTable];
    if (!leftRecords || !rightRecords) return counts;
    const auto wants = [&](u32 table) { return table < wanted.size() && wanted[table]; };
    u32* leftCounts = wants(leftTable) ? CountsFor(counts.perRecord[leftTable], *leftRecords).data() : nullptr;
    u32* rightCounts = wants(rightTable) ? CountsFor(counts.perRecord[rightTable], *rightRecords).data() : nullptr;

    // The right records by key, as a join step finds them; the left records then only count
    // the rows of each key's chain, a column of keys read in runs.
    std::vector<RecID> right;
    right.reserve(rightRecords->get_Count());
    rightRecords->ForEach_1_Bit([&right](RecID rec) { right.push_back(rec); });
    std::vector<u64> keys;
    std::vector<u8> isNull;
    rightKeys->Read(std::span<const RecID>(right), keys, isNull);
    if (isSigned) OrderAsUnsigned(keys);
    const RowsByKey byKey(keys, isNull);
    std::vector<u32> chainRows(byKey.get_PlaceCount(), 0);
    for (size_t r = 0; r < right.size(); ++r)
        if (isNull[r] == 0) ++chainRows[byKey.PlaceOf(keys[r])];
    std::vector<u32> leftRows(rightCounts != nullptr ? chainRows.size() : 0, 0);
    u64 rows = 0;
    const auto countLeft = [&](RecID rec, u64 key) {
        const size_t place = byKey.PlaceOf(key);
        if (place == RowsByKey::kNoPlace) return;
        const u32 partners = chainRows[place];
        rows += partners;
        if (leftCounts != nullptr) leftCounts[rec] = partners;
        if (rightCounts != nullptr) ++leftRows[place];
    };
    if (isSigned)
        leftKeys->ForEachRecord<i64>(*leftRecords,
                                     [&](RecID rec, i64 key) { countLeft(rec, u64(key) ^ (u64(1) << 63)); });
    else
        leftKeys->ForEachRecord<u64>(*leftRecords, countLeft);
    if (rightCounts != nullptr)
        for (size_t r = 0; r < right.size(); ++r)
            if (isNull[r] == 0) rightCounts[right[r]] = leftRows[byKey.PlaceOf(keys[r])];
    counts.rows = rows;
    return counts;
}

std::vector<RecID> RunJoin(const JoinPlan& written, const smart_ptr<Node_Explain>& explain) {
    const std::optional<JoinPlan> simplified = SimplifyOuterJoins(written);
    const JoinPlan& plan = simplified ? *simplified : written;
    const u32 width = plan.width;
    const std::vector<smart_ptr<BitSet>> selections = PushDownConditions(plan, explain);
    smart_ptr<Node_Explain> line;
    if (explain) {
        line = explain->AddChild();
        line->startTicks = GetTickCount();
    }
    // The rows of each node, in the plan's order; an operand's rows go once its join used them.
    std::vector<RowBlock> blocks(plan.nodes.size());
    for (size_t n = 0; n < plan.nodes.size(); ++n) {
        const JoinNode& node = plan.nodes[n];
        if (node.table == 0) {
            JoinStepLine step(line);
            blocks[n] = JoinRows(plan, node, blocks[node.left], blocks[node.right]);
            step.Close(DescribeStep(plan, node), static_cast<u32>(blocks[n].size() / width));
            RowBlock().swap(blocks[node.left]);
            RowBlock().swap(blocks[node.right]);
            continue;
        }
        const smart_ptr<BitSet>& records = selections[node.table];
        RowBlock& rows = blocks[n];
        if (!records) continue;
        rows.assign(static_cast<size_t>(records->get_Count()) * width, 0);
        size_t at = node.table - 1;
        records->ForEach_1_Bit([&](RecID rec) {
            rows[at] = rec;
            at += width;
        });
    }
    RowBlock rows = std::move(blocks.back());
    if (line) {
        line->action = String("Joins");
        line->rows = static_cast<u32>(rows.size() / width);
        line->rowsKnown = true;
        line->endTicks = GetTickCount();
    }
    if (plan.after.empty()) return rows;
    // The joined rows that every condition of the joined rows holds for, kept in place.
    const smart_ptr<Node_Explain> scan = OpenExplainLine(explain, "EXPR", String());
    size_t kept = 0;
    for (size_t at = 0; at < rows.size(); at += width) {
        const std::span<const RecID> row(rows.data() + at, width);
        bool keep = true;
        for (const smart_ptr<I_ENode>& condition : plan.after)
            if (!Holds(condition, row)) {
                keep = false;
                break;
            }
        if (!keep) continue;
        if (kept != at) std::copy_n(rows.data() + at, width, rows.data() + kept);
        kept += width;
    }
    rows.resize(kept);
    if (scan) {
        scan->action = String("Scan of Join Table on condition(s) which could not be resolved before join");
        scan->rows = static_cast<u32>(kept / width);
        scan->rowsKnown = true;
        scan->endTicks = GetTickCount();
    }
    return rows;
}

}  // namespace kor::ksql
