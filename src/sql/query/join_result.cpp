#include "sql/query/join_result.h"

#include <algorithm>
#include <string>
#include <utility>

#include "expressions/environment/table_or_alias.h"
#include "expressions/node.h"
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
    if (!expression || expression->get_NodeKind() != kNodeField || expression->get_JoinIndex() == 0 ||
        !expression->get_Field())
        return nullptr;
    return item;
}

bool HasOuterJoin(const JoinPlan& plan) {
    return std::any_of(plan.nodes.begin(), plan.nodes.end(),
                       [](const JoinNode& node) { return node.keepLeft || node.keepRight; });
}

// Builds the join table's columns and takes it back out of the database unless it is handed on.
class JoinResultBuilder {
public:
    JoinResultBuilder(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan)
        : mEnv(env), mNames(names), mNullable(HasOuterJoin(plan)) {}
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
            if (dynamic_cast<SelectList_Elem_Expr*>(element.get()) != nullptr) {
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
    const bool mNullable;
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
