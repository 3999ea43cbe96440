#include "sql/query/join_result.h"

#include <algorithm>
#include <string>
#include <utility>

#include "expressions/constants.h"
#include "expressions/environment/table_or_alias.h"
#include "expressions/fields/field_node.h"
#include "expressions/function_node.h"
#include "expressions/node.h"
#include "index/maps/value_map.h"
#include "index/sort/sort_value_map.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "search/join/join_rows.h"
#include "search/join/join_table.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/query/join_plan.h"
#include "sql/query/select_list.h"

namespace kor::ksql {

namespace {

// The field an expression element shows, or null when it computes its value.
SelectList_Elem_Expr* AsColumn(const smart_ptr<SelectList_Elem>& element) {
    auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get());
    if (item == nullptr) return nullptr;
    const smart_ptr<I_ENode>& expression = item->get_Expression();
    if (!expression || expression->get_NodeKind() != kNodeField || expression->get_SpecialTag() == kTagPointedField ||
        expression->get_JoinIndex() == 0 || !expression->get_Field())
        return nullptr;
    return item;
}

// Whether the value of `expression` at a row depends on nothing but the row's stored records:
// every node is a column of one of the `width` joined tables, a literal or an operator or
// function over such nodes. Anything that belongs to the run (a subquery, a bound value, a
// variable, an outer column, the clock) keeps the value the run gave it. Walked without
// recursion: a chain of thousands of operators is one long branch.
bool FollowsTheRow(const smart_ptr<I_ENode>& expression, u32 width) {
    std::vector<I_ENode*> pending{expression.get()};
    while (!pending.empty()) {
        I_ENode* node = pending.back();
        pending.pop_back();
        if (node == nullptr || node->QueryInterface(I_SqlNode::kIID) != nullptr) return false;
        if (auto* leaf = dynamic_cast<ENode_Field*>(node)) {
            const u32 table = leaf->get_JoinIndex();
            if (table == 0 || table > width || leaf->get_TriggerAlias() != kAliasNone) return false;
            continue;
        }
        if (dynamic_cast<ENode_Const*>(node) != nullptr) {
            const ENodeKind kind = node->get_NodeKind();
            if (kind != kNodeIntConst && kind != kNodeDoubleConst && kind != kNodeStringConst &&
                dynamic_cast<ENode_Null*>(node) == nullptr)
                return false;
            continue;
        }
        // A function of no argument reads nothing of the row: the clock, for one.
        const u32 arguments = node->get_ChildCount();
        if (dynamic_cast<ENode_Func*>(node) == nullptr || arguments == 0) return false;
        for (u32 i = 1; i <= arguments; ++i) pending.push_back(node->get_Child(i).get());
    }
    return true;
}

bool HasOuterJoin(const JoinPlan& plan) {
    return std::any_of(plan.nodes.begin(), plan.nodes.end(),
                       [](const JoinNode& node) { return node.keepLeft || node.keepRight; });
}

// Builds the join table's columns and takes it back out of the database unless it is handed on.
class JoinResultBuilder {
public:
    JoinResultBuilder(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan)
        : mEnv(env),
          mNames(names),
          mWidth(plan.width),
          mNullable(HasOuterJoin(plan)),
          mLiveExpressions(&env == &names) {}
    JoinResultBuilder(const JoinResultBuilder&) = delete;
    JoinResultBuilder& operator=(const JoinResultBuilder&) = delete;
    ~JoinResultBuilder() {
        if (!mTable) return;
        try {
            if (const smart_ptr<I_Database> database = mTable->get_Database())
                database->DropTable(smart_ptr<I_Table>(mTable.get()));
        } catch (...) {
            // The run failed already; its failure is the one to report.
        }
    }

    // The rows, and with `values` one more place in each: the record of `values` that holds
    // the row's computed values, record r for row r.
    void Make(const JoinPlan& plan, std::vector<RecID> rows, const smart_ptr<I_TableEx>& values) {
        const u32 width = plan.width + (values ? 1 : 0);
        smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, width));
        for (u32 p = 1; p <= plan.width; ++p) storage->AddTable(mNames.tables->get_Item(p));
        if (values) {
            storage->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(values.get()), String())));
            const size_t count = rows.size() / std::max<u32>(plan.width, 1);
            std::vector<RecID> wider(count * width);
            for (size_t r = 0; r < count; ++r) {
                std::copy_n(rows.data() + r * plan.width, plan.width, wider.data() + r * width);
                wider[r * width + plan.width] = static_cast<RecID>(r + 1);
            }
            rows.swap(wider);
        }
        mValues = values;
        mValuesIndex = width;
        storage->PutTuples(std::move(rows));
        mTable = CreateJoinTable(*mEnv.database, storage);
        mRows = storage;
    }

    smart_ptr<I_FieldEx> AddColumn(const smart_ptr<I_FieldEx>& field, u32 joinIndex, String written) {
        const String name = JoinColumnName(*mTable, *mNames.tables, joinIndex, std::move(written));
        const smart_ptr<I_FieldEx> column = AddJoinColumn(*mTable, field, static_cast<u16>(joinIndex), mNullable);
        if (!column) throw xFeatureError(0x0A000, String("Join column of that type"));
        if (column->get_Name() != name) column->put_Name(name);
        return column;
    }

    // A column worked out from the row's records at each read; false for an expression of no
    // type, which keeps the run's value.
    bool AddComputedColumn(const smart_ptr<I_ENode>& expression, String written) {
        const String name = JoinColumnName(*mTable, *mNames.tables, expression->get_JoinIndex(), std::move(written));
        return bool(AddJoinComputedColumn(*mTable, expression, name));
    }

    void AddColumns(Node_SelectList& list) {
        for (const smart_ptr<SelectList_Elem>& element : list.get_Elements()) {
            if (SelectList_Elem_Expr* item = AsColumn(element)) {
                if (item->get_Alias().empty())
                    item->put_Alias("No_name" + std::to_string(mTable->get_FieldCount() + 1u));
                const smart_ptr<I_ENode>& expression = item->get_Expression();
                AddColumn(query_interface<I_FieldEx>(expression->get_Field()), expression->get_JoinIndex(),
                          StringFromUTF8(item->get_Alias()));
                continue;
            }
            if (auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get())) {
                const smart_ptr<I_ENode>& expression = item->get_Expression();
                if (mLiveExpressions && FollowsTheRow(expression, mWidth) &&
                    AddComputedColumn(expression, StringFromUTF8(item->get_Alias())))
                    continue;
                // The copy holds the select list's values in its order, under the result's names.
                const u16 position = static_cast<u16>(mTable->get_FieldCount() + 1u);
                const smart_ptr<I_FieldEx> value = mValues ? mValues->get_FieldEx(position) : nullptr;
                if (!value) throw xInternalError(0x99513, "A computed join column without its value");
                AddColumn(value, mValuesIndex, value->get_Name());
                continue;
            }
            std::vector<SelectList_Elem::ShownField> fields;
            element->ListFields(fields);
            for (const auto& [joinIndex, field] : fields) AddColumn(field, joinIndex, field->get_Name());
        }
    }

    // The rows at the places `order` names, in its order.
    void Arrange(const smart_ptr<ArraySet>& order) { mRows->RearrangeRows(order); }

    void Limit(u32 count, u32 offset) {
        const u32 rows = mRows->get_RowCount();
        if (count == 0 || offset >= rows) {
            mRows->KeepRowRange(0, 0);
            return;
        }
        mRows->KeepRowRange(offset + 1, offset + std::min(count, rows - offset));
    }

    smart_ptr<Table_Join> Take() {
        mTable->FirstRecord();
        return std::exchange(mTable, nullptr);
    }

private:
    SqlEnvironment& mEnv;
    SqlEnvironment& mNames;
    const u32 mWidth;
    const bool mNullable;
    // The select list's expressions stay as they are once the run ends. A run whose FROM list
    // is its own (views or subqueries among the joined items) bound them to its tables in
    // place and puts them back as written when it ends: its computed columns read the copy.
    const bool mLiveExpressions;
    smart_ptr<Table_Join> mTable;
    smart_ptr<TableStorage_Join_Array> mRows;
    smart_ptr<I_TableEx> mValues;
    u32 mValuesIndex = 0;
};

}  // namespace

String JoinColumnName(I_Table& table, const ArrayOfSmartPtrs<TableOrAlias>& from, u32 joinIndex, String name) {
    if (!table.get_Field(name)) return name;
    if (joinIndex >= 1 && joinIndex <= from.get_Count())
        name = from.get_Item(joinIndex)->get_Name() + String(".") + name;
    if (!table.get_Field(name)) return name;
    name = String("No_name");
    name.addUInt(table.get_FieldCount() + 1u);
    return name;
}

bool ShowsStoredColumns(Node_SelectList& list) {
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements())
        if (!AsColumn(element) && dynamic_cast<SelectList_Elem_Expr*>(element.get()) != nullptr) return false;
    return true;
}

bool KeepFirstOfEqualJoinRows(std::vector<RecID>& rows, u32 width, Node_SelectList& list) {
    struct Ranked {
        u32 joinIndex;
        smart_ptr<I_SM> ranks;
    };
    std::vector<Ranked> columns;
    std::vector<SelectList_Elem::ShownField> fields;
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements()) {
        if (const SelectList_Elem_Expr* item = AsColumn(element)) {
            const smart_ptr<I_ENode>& expression = item->get_Expression();
            fields.emplace_back(expression->get_JoinIndex(), query_interface<I_FieldEx>(expression->get_Field()));
        } else {
            element->ListFields(fields);
        }
    }
    for (const auto& [joinIndex, field] : fields) {
        if (!field || joinIndex < 1 || joinIndex > width) return false;
        smart_ptr<I_SM> ranks = GetSortValueMap(field.get(), true);
        if (!ranks) return false;
        columns.push_back({joinIndex, std::move(ranks)});
    }
    const size_t count = width == 0 ? 0 : rows.size() / width;
    if (columns.empty() || count < 2) return true;
    // Each row's values as one rank a column, 0 for a record the outer join left out; the
    // distinct ones are kept side by side, found through an open-addressed table of their
    // numbers that grows with them.
    const size_t arity = columns.size();
    std::vector<u64> seen;
    std::vector<u64> hashes;
    std::vector<u64> row(arity);
    std::vector<u32> table(1024, 0);
    const auto place = [&](u64 hash) {
        const size_t mask = table.size() - 1;
        size_t slot = size_t(hash) & mask;
        while (table[slot] != 0) {
            const u32 number = table[slot];
            if (hashes[number - 1] == hash &&
                std::equal(row.begin(), row.end(), seen.begin() + std::ptrdiff_t(number - 1) * std::ptrdiff_t(arity)))
                break;
            slot = (slot + 1) & mask;
        }
        return slot;
    };
    const size_t limit = std::max<size_t>(size_t(1) << 20, count / 8);
    size_t kept = 0;
    for (size_t r = 0; r < count; ++r) {
        const RecID* tuple = rows.data() + r * width;
        u64 hash = 0x9E3779B97F4A7C15ull;
        for (size_t c = 0; c < arity; ++c) {
            const RecID rec = tuple[columns[c].joinIndex - 1];
            row[c] = rec == 0 ? 0 : u64(columns[c].ranks->get_Value(rec)) + 1;
            hash = (hash ^ row[c]) * 0x100000001B3ull;
            hash ^= hash >> 29;
        }
        const size_t slot = place(hash);
        if (table[slot] != 0) continue;
        if (hashes.size() == limit) {
            // Rows that mostly differ gain little here: the rest go on as they are.
            std::copy(rows.begin() + std::ptrdiff_t(r * width), rows.begin() + std::ptrdiff_t(count * width),
                      rows.begin() + std::ptrdiff_t(kept * width));
            kept += count - r;
            break;
        }
        seen.insert(seen.end(), row.begin(), row.end());
        hashes.push_back(hash);
        table[slot] = static_cast<u32>(hashes.size());
        std::copy_n(tuple, width, rows.data() + kept * width);
        ++kept;
        if (hashes.size() * 2 > table.size()) {
            table.assign(table.size() * 2, 0);
            for (u32 n = 1; n <= hashes.size(); ++n) {
                size_t at = size_t(hashes[n - 1]) & (table.size() - 1);
                while (table[at] != 0) at = (at + 1) & (table.size() - 1);
                table[at] = n;
            }
        }
    }
    rows.resize(kept * width);
    return true;
}

smart_ptr<Table_Join> MakeJoinResult(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan,
                                     std::vector<RecID> rows, Node_SelectList& list, const smart_ptr<ArraySet>& order,
                                     const smart_ptr<I_TableEx>& values) {
    JoinResultBuilder builder(env, names, plan);
    builder.Make(plan, std::move(rows), values);
    builder.AddColumns(list);
    if (order)
        builder.Arrange(order);
    else if (!env.setOperationOperand && env.rowLimit >= 0)
        builder.Limit(static_cast<u32>(env.rowLimit), env.rowOffset);
    return builder.Take();
}

}  // namespace kor::ksql
