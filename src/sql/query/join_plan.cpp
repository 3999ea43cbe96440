#include "sql/query/join_plan.h"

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

// Puts WHERE's conditions before the join where they read one table that keeps all its rows,
// and after it otherwise: the result is that of joining first and filtering then.
void PlaceConditions(JoinPlan& plan, const std::vector<smart_ptr<I_ENode>>& conditions) {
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

// The step that adds `table` by the comparison `c`, one side of which is `table`.
JoinStep StepOf(const FieldComparison& c, u32 table) {
    JoinStep step;
    const bool addedIsRight = c.right == table;
    step.table = table;
    step.field = addedIsRight ? c.rightField : c.leftField;
    step.otherTable = addedIsRight ? c.left : c.right;
    step.otherField = addedIsRight ? c.leftField : c.rightField;
    // The kind names the written left side first.
    const bool keepLeft = c.kind == kJoinLeftOuter || c.kind == kJoinFullOuter;
    const bool keepRight = c.kind == kJoinRightOuter || c.kind == kJoinFullOuter;
    step.keepJoined = addedIsRight ? keepLeft : keepRight;
    step.keepAdded = addedIsRight ? keepRight : keepLeft;
    return step;
}

// A join key: equal values give equal keys, numbers by their value whatever their type.
std::optional<std::string> KeyOf(const I_Value& value) {
    if (value.get_IsNull()) return std::nullopt;
    switch (value.get_Category()) {
        case kCategorySigned:
        case kCategoryUnsigned:
            return "n" + value.get_String().toUTF8();
        case kCategoryReal: {
            const double number = value.get_Double();
            if (std::nearbyint(number) == number && std::fabs(number) < 9.0e18)
                return "n" + std::to_string(static_cast<long long>(number));
            char text[40];
            std::snprintf(text, sizeof text, "r%.17g", number);
            return std::string(text);
        }
        default:
            return "s" + value.get_String().toUTF8();
    }
}

// Reads one field of its table's records into a value of its own.
class FieldReader {
public:
    explicit FieldReader(const smart_ptr<I_Field>& field)
        : mField(query_interface<I_FieldEx>(field.get())), mValue(field->get_Value()->Clone(false)) {}
    std::optional<std::string> Key(RecID rec) {
        if (rec == 0) return std::nullopt;
        mField->ReadRecValue(rec, mValue);
        return KeyOf(*mValue);
    }

private:
    smart_ptr<I_FieldEx> mField;
    smart_ptr<I_Value> mValue;
};

bool Holds(const smart_ptr<I_ENode>& condition, std::span<const RecID> row) {
    condition->PositionOnRow(row);
    const i32 truth = condition->get_Long(0);
    return truth != 0 && !condition->IsNull();
}

}  // namespace

bool JoinPlan::IsNullSupplied(u32 position) const {
    bool joined = position == first;
    for (const JoinStep& step : steps) {
        if (step.table == position) {
            if (step.keepJoined) return true;
            joined = true;
        } else if (joined && step.keepAdded) {
            return true;
        }
    }
    return false;
}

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
    if (!mCondition) return;  // a join along a link is bound by `CheckLink`
    if (smart_ptr<I_ENode> bound = mCondition->Prepare(env)) mCondition = bound;
    const std::optional<FieldComparison> c = AsFieldComparison(mCondition);
    if (!c) throw xKSQL_Semantic(0x55000);
    mLeft = c->left;
    mRight = c->right;
    mLeftField = c->leftField;
    mRightField = c->rightField;
}

void Node_JoinSpec::CheckLink(SqlEnvironment* env, const std::vector<u32>& joined, u32 added) {
    const ArrayOfSmartPtrs<TableOrAlias>& from = *env->tables;
    const smart_ptr<I_Table>& addedTable = from.get_Item(added)->table;
    mLink = nullptr;
    mLeft = 0;
    mRight = added;
    if (!mLinkName.empty()) {
        const String name = StringFromUTF8(mLinkName);
        smart_ptr<I_Link> link = env->database != nullptr ? env->database->get_Link(name) : nullptr;
        if (!link) throw xLinkError(0x81502, name);
        const smart_ptr<I_Table> leftTable = link->get_Table(kLeftSide);
        const smart_ptr<I_Table> rightTable = link->get_Table(kRightSide);
        if (!leftTable || !rightTable) throw xLinkError(0x81505, String("NULL"), name);
        // The added table takes the link's right side when it can, so that a table joined to
        // itself follows the link from left to right.
        smart_ptr<I_Table> other;
        if (addedTable.get() == rightTable.get())
            other = leftTable;
        else if (addedTable.get() == leftTable.get())
            other = rightTable;
        else
            throw xLinkError(0x81505, from.get_Item(added)->get_Name(), name);
        mBackward = addedTable.get() != rightTable.get();
        if (joined.size() == 1) {
            if (from.get_Item(joined.front())->table.get() != other.get())
                throw xLinkError(0x81505, from.get_Item(joined.front())->get_Name(), name);
            mLeft = joined.front();
        } else {
            String visited;
            for (const u32 p : joined) {
                if (from.get_Item(p)->table.get() == other.get()) {
                    mLeft = p;
                    break;
                }
                visited += from.get_Item(p)->get_Name();
                visited += String(" ");
            }
            if (mLeft == 0) throw xLinkError(0x81514, visited);
        }
        mLink = std::move(link);
        return;
    }
    // Without ON: the only link between the added table and a table joined before it.
    u32 count = 0;
    for (u16 i = 1, n = addedTable->get_LinkCount(); i <= n; ++i) {
        const smart_ptr<I_Link> link = addedTable->get_Link(i);
        if (!link) continue;
        for (const u32 p : joined) {
            if (!link->IsBetween(from.get_Item(p)->table, addedTable)) continue;
            if (++count > 1) throw xLinkError(0x81515);
            mLink = link;
            mLeft = p;
        }
    }
    if (!mLink) {
        String names;
        for (const u32 p : joined) {
            names += from.get_Item(p)->get_Name();
            names += String(", ");
        }
        names += from.get_Item(added)->get_Name();
        throw xLinkError(0x81514, names);
    }
    const smart_ptr<I_Table> rightTable = mLink->get_Table(kRightSide);
    mBackward = rightTable && rightTable.get() != addedTable.get();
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

void Node_Table_Join::Check(SqlEnvironment* env) {
    mPositions.clear();
    mSpecs.clear();
    // A view or a subquery has no table a link could reach.
    auto refuse = [this](const Node_Table_NonJoin* item, const char* what) {
        if (mSpec && !mSpec->get_LinkName().empty() && item != nullptr)
            throw xLinkError(0x81505,
                             StringFromUTF8(item->get_Alias().empty() ? item->get_TableName() : item->get_Alias()),
                             StringFromUTF8(mSpec->get_LinkName()));
        throw xFeatureError(0x0A000, String(what));
    };
    if (auto* nested = dynamic_cast<Node_Table_Join*>(mLeftItem.get())) {
        nested->Check(env);
        mPositions = nested->get_Positions();
        mSpecs = nested->get_Specs();
    } else {
        auto* table = dynamic_cast<Node_Table_NonJoin*>(mLeftItem.get());
        if (table == nullptr || table->get_IsDerived()) refuse(table, "Derived table in a join");
        table->Check(env);
        if (table->get_IsDerived()) refuse(table, "View in a join");
        mPositions.push_back(table->get_Position());
    }
    auto* right = dynamic_cast<Node_Table_NonJoin*>(mRightItem.get());
    if (right == nullptr || right->get_IsDerived()) refuse(right, "Such nesting of joins");
    right->Check(env);
    if (right->get_IsDerived()) refuse(right, "View in a join");
    mPositions.push_back(right->get_Position());
    if (!mSpec) throw xKSQL_Semantic(0x55000);
    mSpec->Check(env);
    if (mSpec->get_IsLinkJoin()) {
        const std::vector<u32> joined(mPositions.begin(), mPositions.end() - 1);
        mSpec->CheckLink(env, joined, mPositions.back());
        mSpecs.push_back(mSpec);
        return;
    }
    // The condition must tie the added table to one joined before it.
    const u32 added = mPositions.back();
    const u32 other = mSpec->get_Left() == added ? mSpec->get_Right() : mSpec->get_Left();
    const bool known = std::find(mPositions.begin(), mPositions.end() - 1, other) != mPositions.end() - 1;
    if ((mSpec->get_Left() != added && mSpec->get_Right() != added) || !known) throw xKSQL_Semantic(0x55000);
    mSpecs.push_back(mSpec);
}

// ---------------------------------------------------------------------------------------------
// Plans

JoinPlan PlanExplicitJoin(const Node_Table_Join& join, const smart_ptr<I_ENode>& where,
                          const ArrayOfSmartPtrs<TableOrAlias>& from) {
    JoinPlan plan = EmptyPlan(from);
    const std::vector<u32>& positions = join.get_Positions();
    plan.first = positions.front();
    for (size_t i = 1; i < positions.size(); ++i) {
        const Node_JoinSpec& spec = *join.get_Specs()[i - 1];
        FieldComparison c;
        // The written kind names the joined tables as the left side, the added one as the right.
        const bool addedIsRight = spec.get_Right() == positions[i];
        c.kind = spec.get_Kind();
        c.left = addedIsRight ? spec.get_Left() : spec.get_Right();
        c.right = positions[i];
        c.leftField = addedIsRight ? spec.get_LeftField() : spec.get_RightField();
        c.rightField = addedIsRight ? spec.get_RightField() : spec.get_LeftField();
        JoinStep step = StepOf(c, positions[i]);
        step.link = spec.get_Link();
        step.backward = spec.get_Backward();
        plan.steps.push_back(std::move(step));
    }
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
    plan.first = positions.front();
    std::vector<bool> joined(plan.width + 1, false);
    joined[plan.first] = true;
    for (size_t count = 1; count < positions.size(); ++count) {
        bool found = false;
        for (Link& link : links) {
            const FieldComparison& c = link.comparison;
            if (link.used || joined[c.left] == joined[c.right]) continue;
            const u32 added = joined[c.left] ? c.right : c.left;
            plan.steps.push_back(StepOf(c, added));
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
                    JoinStep step;
                    step.table = added;
                    step.otherTable = other;
                    step.link = link;
                    const smart_ptr<I_Table> rightTable = link->get_Table(kRightSide);
                    step.backward = rightTable && rightTable.get() != addedTable.get();
                    plan.steps.push_back(std::move(step));
                    joined[added] = true;
                    found = true;
                }
            }
        }
        if (!found) throw xLinkError(0x81514, from.get_Item(plan.first)->get_Name());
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
    std::vector<smart_ptr<BitSet>> selections(width + 1);
    for (u32 p = 1; p <= width; ++p) {
        const smart_ptr<I_TableEx>& table = plan.tables[p];
        if (!table) continue;
        smart_ptr<BitSet> records = table->SelectAllRecords();
        for (const smart_ptr<I_ENode>& condition : plan.before[p]) {
            smart_ptr<Query> query(new Query(smart_ptr<I_Table>(table.get()), condition, true));
            const smart_ptr<BitSet> found = query->Execute(explain);
            if (!found) {
                records = smart_ptr<BitSet>(new BitSet(0));
                break;
            }
            if (records) records->Intersection(*found);
        }
        selections[p] = records ? records : smart_ptr<BitSet>(new BitSet(0));
    }

    std::vector<RecID> rows;
    auto forEach = [](const BitSet& set, auto&& action) {
        smart_ptr<SetIterator> it = set.get_Iterator();
        for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) action(rec);
    };
    forEach(*selections[plan.first], [&](RecID rec) {
        const size_t at = rows.size();
        rows.resize(at + width, 0);
        rows[at + plan.first - 1] = rec;
    });

    for (const JoinStep& step : plan.steps) {
        std::vector<RecID> next;
        next.reserve(rows.size());
        BitSet matched(plan.tables[step.table]->get_PhysicalRecordCount());
        // Appends the joined row at `at` once for each partner, or alone when it has none and
        // keeps its rows.
        auto extend = [&](size_t at, auto&& forEachPartner) {
            bool any = false;
            forEachPartner([&](RecID rec) {
                any = true;
                const size_t row = next.size();
                next.insert(next.end(), rows.begin() + at, rows.begin() + at + width);
                next[row + step.table - 1] = rec;
                if (step.keepAdded) matched.Append(rec);
            });
            if (!any && step.keepJoined) next.insert(next.end(), rows.begin() + at, rows.begin() + at + width);
        };
        if (step.link) {
            const smart_ptr<I_Table> joinedTable(plan.tables[step.otherTable].get());
            const smart_ptr<I_Table> addedTable(plan.tables[step.table].get());
            const BitSet& selected = *selections[step.table];
            for (size_t at = 0; at < rows.size(); at += width)
                extend(at, [&](auto&& add) {
                    const RecID joinedRec = rows[at + step.otherTable - 1];
                    if (joinedRec == 0) return;
                    const smart_ptr<ArraySet> partners =
                        step.link->FindLinked(joinedRec, joinedTable, addedTable, step.backward);
                    if (!partners) return;
                    for (u32 k = 1, n = partners->get_Count(); k <= n; ++k)
                        if (const RecID rec = partners->get_Item(k); selected.Include(rec)) add(rec);
                });
        } else {
            // One key map of the added table's records for the step.
            std::unordered_map<std::string, std::vector<RecID>> partners;
            FieldReader added(step.field);
            forEach(*selections[step.table], [&](RecID rec) {
                if (std::optional<std::string> key = added.Key(rec)) partners[*key].push_back(rec);
            });
            FieldReader joinedSide(step.otherField);
            for (size_t at = 0; at < rows.size(); at += width)
                extend(at, [&](auto&& add) {
                    const std::optional<std::string> key = joinedSide.Key(rows[at + step.otherTable - 1]);
                    const auto found = key ? partners.find(*key) : partners.end();
                    if (found == partners.end()) return;
                    for (const RecID rec : found->second) add(rec);
                });
        }
        if (step.keepAdded)
            forEach(*selections[step.table], [&](RecID rec) {
                if (matched.Include(rec)) return;
                const size_t row = next.size();
                next.resize(row + width, 0);
                next[row + step.table - 1] = rec;
            });
        rows = std::move(next);
    }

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
