#include "sql/procedures/compiled_fields.h"

#include <algorithm>
#include <string>

#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/goods.h"
#include "kor/table.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "sql/core/sql_environment.h"
#include "sql/query/query_expr.h"
#include "table/field_layout_changes.h"

namespace kor::ksql {

void CompiledFields::Record(const SqlEnvironment& env) {
    mTables.clear();
    mDatabase = env.database;
    mSeen = get_FieldLayoutChanges();
    std::vector<const SqlEnvironment*> seen;
    RecordTables(env.get_OwnTouched(), seen);
}

void CompiledFields::RecordTables(const ArrayOfPtrs<I_Goods>& touched, std::vector<const SqlEnvironment*>& seen) {
    for (u32 i = 1; i <= touched.get_Count(); ++i) {
        I_Goods* object = touched.get_Item(i);
        // A view's compiled query keeps the environment it was checked in, with the tables
        // whose fields the statement's tree reaches through the view.
        if (const smart_ptr<I_View> view = query_interface<I_View>(object)) {
            const smart_ptr<I_Node> compiled = view->get_SqlObject();
            const auto* query = dynamic_cast<const Node_QueryExpr*>(compiled.get());
            const SqlEnvironment* inner = query != nullptr ? query->get_OwnEnvironment() : nullptr;
            if (inner != nullptr && std::find(seen.begin(), seen.end(), inner) == seen.end()) {
                seen.push_back(inner);
                RecordTables(inner->get_Touched(), seen);
            }
            continue;
        }
        const smart_ptr<I_Table> table = query_interface<I_Table>(object);
        if (!table) continue;
        bool known = false;
        for (const TableMark& mark : mTables) known = known || mark.table == table.get();
        if (known) continue;
        TableMark mark{table.get(), table->get_ID(), table->get_Name(), {}};
        const u16 count = table->get_FieldCount();
        mark.fields.reserve(count);
        for (u16 p = 1; p <= count; ++p)
            if (const smart_ptr<I_Field> field = table->get_Field(p))
                mark.fields.push_back({field.get(), field->get_ID(), field->get_Type()});
        mTables.push_back(std::move(mark));
    }
}

void CompiledFields::Verify() {
    const u64 now = get_FieldLayoutChanges();
    if (now == mSeen || mTables.empty()) return;
    for (const TableMark& mark : mTables) {
        // The table is found among the database's own, so that a table gone meanwhile is never
        // followed; its fields are compared the same way.
        smart_ptr<I_Table> table;
        if (mDatabase != nullptr)
            for (u32 i = 1, count = mDatabase->get_TableCount(); i <= count && !table; ++i)
                if (smart_ptr<I_Table> candidate = mDatabase->get_TableAt(i);
                    candidate.get() == mark.table && candidate->get_ID() == mark.id)
                    table = std::move(candidate);
        bool whole = bool(table);
        for (size_t f = 0; whole && f < mark.fields.size(); ++f) {
            const FieldMark& wanted = mark.fields[f];
            bool found = false;
            for (u16 p = 1, count = table->get_FieldCount(); p <= count && !found; ++p) {
                const smart_ptr<I_Field> field = table->get_Field(p);
                found = field.get() == wanted.field && field->get_ID() == wanted.id && field->get_Type() == wanted.type;
            }
            whole = found;
        }
        if (!whole) {
            const std::string text = "a statement checked before a column of \"" + mark.name.toUTF8() +
                                     "\" was dropped or changed in the same run";
            throw xFeatureError(kor::err::kFeatureNotSupported, text.c_str());
        }
    }
    mSeen = now;
}

}  // namespace kor::ksql
