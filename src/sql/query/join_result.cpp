#include "sql/query/join_result.h"

#include <algorithm>
#include <string>
#include <utility>

#include "expressions/environment/table_or_alias.h"
#include "expressions/node.h"
#include "index/sort/sort_order.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "search/join/join_rows.h"
#include "search/join/join_table.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/query/join_plan.h"
#include "sql/query/select_list.h"

namespace kor::ksql {

namespace {

// Copies of up to this many rows live in RAM.
constexpr u32 kRamCopyRows = 1000;

// Drops a table of this run from its database when the run leaves its scope.
class DropOnExit {
public:
    explicit DropOnExit(smart_ptr<I_TableEx> table) : mTable(std::move(table)) {}
    DropOnExit(const DropOnExit&) = delete;
    DropOnExit& operator=(const DropOnExit&) = delete;
    ~DropOnExit() {
        try {
            if (const smart_ptr<I_Database> database = mTable->get_Database())
                database->DropTable(smart_ptr<I_Table>(mTable.get()));
        } catch (...) {
            // The database drops it when it closes.
        }
    }

private:
    smart_ptr<I_TableEx> mTable;
};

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

    void Make(const JoinPlan& plan, std::vector<RecID> rows) {
        smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, plan.width));
        for (u32 p = 1; p <= plan.width; ++p) storage->AddTable(mNames.tables->get_Item(p));
        storage->PutTuples(std::move(rows));
        mTable = CreateJoinTable(*mEnv.database, storage);
        mRows = storage;
    }

    // A column under `name`; two columns of one name are told apart by the later one's FROM
    // entry, or by its place when that does not do.
    smart_ptr<I_FieldEx> AddColumn(const smart_ptr<I_FieldEx>& field, u32 joinIndex, String name) {
        if (mTable->get_Field(name)) {
            if (joinIndex >= 1 && joinIndex <= mNames.tables->get_Count())
                name = mNames.tables->get_Item(joinIndex)->get_Name() + String(".") + name;
            if (mTable->get_Field(name)) {
                name = String("No_name");
                name.addUInt(mTable->get_FieldCount() + 1u);
            }
        }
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
            std::vector<SelectList_Elem::ShownField> fields;
            element->ListFields(fields);
            for (const auto& [joinIndex, field] : fields) AddColumn(field, joinIndex, field->get_Name());
        }
    }

    // Rows in the order's sort. The keys' values are copied, row by row, into a table of this
    // run, and that table is sorted: ranking a stored field would index it, and so change the
    // stored table, for a query that only reads it.
    void Sort(const SortOrder& order) {
        const u16 visible = mTable->get_FieldCount();
        struct Key {
            smart_ptr<I_FieldEx> field;
            u32 joinIndex;
            smart_ptr<I_Value> value;
        };
        std::vector<Key> keys;
        for (const SortItem* item : order) {
            smart_ptr<I_FieldEx> field;
            u32 joinIndex = 0;
            if (item->field != nullptr) {
                field = query_interface<I_FieldEx>(item->field);
                joinIndex = static_cast<u32>(item->fieldIndex);
            } else {
                const u32 position = static_cast<u32>(item->fieldIndex);
                if (position < 1 || position > visible) {
                    String text;
                    text.addUInt(position);
                    throw xFieldError(0x8050B, text);
                }
                const smart_ptr<I_FieldEx> column = mTable->get_FieldEx(static_cast<u16>(position));
                field = column->get_StorageField();
                joinIndex = column->get_JoinColumnIndex();
            }
            if (!field || joinIndex == 0 || joinIndex > mRows->get_Width())
                throw xFeatureError(0x0A000, String("Order by not original-table field"));
            keys.push_back({field, joinIndex, field->get_Value()->Clone(false)});
        }
        const u32 count = mRows->get_RowCount();
        I_DatabaseEx& database = *mEnv.database;
        const smart_ptr<I_TableEx> copy = database.CreateTableEx(
            String(), kTableDerived, count > kRamCopyRows ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
        const DropOnExit drop(copy);
        const smart_ptr<SortOrder> bound(new SortOrder);
        u32 k = 0;
        for (const SortItem* item : order) {
            const Key& key = keys[k++];
            VALUE_TYPE type = key.field->get_Type();
            if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
            if (type == kTypeOID) type = kTypeLLong;
            smart_ptr<I_PropertyContainer> properties;
            if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary) {
                properties = new PropertyContainer;
                properties->Add(new Prop_MaxLen(std::max<u32>(key.field->get_MaxLength(), 1)));
            }
            String name("k");
            name.addUInt(k);
            const smart_ptr<I_Field> column = copy->AddField(name, type, kFieldNullable, properties);
            bound->AddItem(column.get(), 0, item->direction);
        }
        std::vector<RecID> row(mRows->get_Width());
        for (u32 r = mRows->FirstRow(); r != 0; r = mRows->NextRow()) {
            mRows->ReadRow(row.data());
            copy->SetBlank(kKeepOldValue);
            for (u16 c = 1; c <= keys.size(); ++c) {
                Key& key = keys[c - 1];
                const smart_ptr<I_Field> target = copy->get_Field(c);
                const RecID rec = row[key.joinIndex - 1];
                if (rec != 0) key.field->ReadRecValue(rec, key.value);
                if (rec == 0 || key.value->get_IsNull())
                    target->put_IsNull(true, kKeepOldValue);
                else
                    target->get_ValueForChange(kKeepOldValue)->Assign(*key.value);
            }
            copy->AddRecord();
        }
        // Record r of the copy holds the keys of row r.
        mRows->RearrangeRows(copy->Sort(nullptr, *bound));
    }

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
};

}  // namespace

bool ShowsStoredColumns(Node_SelectList& list) {
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements())
        if (!AsColumn(element) && dynamic_cast<SelectList_Elem_Expr*>(element.get()) != nullptr) return false;
    return true;
}

smart_ptr<Table_Join> MakeJoinResult(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan,
                                     std::vector<RecID> rows, Node_SelectList& list, const SortOrder* order) {
    JoinResultBuilder builder(env, names, plan);
    builder.Make(plan, std::move(rows));
    builder.AddColumns(list);
    if (!env.setOperationOperand) {
        if (order != nullptr && !order->get_IsEmpty()) builder.Sort(*order);
        if (env.rowLimit >= 0) builder.Limit(static_cast<u32>(env.rowLimit), env.rowOffset);
    }
    return builder.Take();
}

}  // namespace kor::ksql
