#include "sql/statements/admin/admin_factories.h"

#include "expressions/fields/field_desc.h"

namespace kor::ksql {

smart_ptr<I_SqlNode> CreateDiagnose(TableNames tables, smart_ptr<FieldReferences> fields, u32 verbosity,
                                    const std::string& folder) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_DiagnoseField(std::move(fields), verbosity, folder));
    if (!tables.empty()) return smart_ptr<I_SqlNode>(new Node_DiagnoseTable(std::move(tables), verbosity, folder));
    return smart_ptr<I_SqlNode>(new Node_DiagnoseDatabase(verbosity, folder));
}

smart_ptr<I_SqlNode> CreateReindex(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_ReindexField(std::move(fields)));
    if (!tables.empty()) return smart_ptr<I_SqlNode>(new Node_ReindexTable(std::move(tables)));
    return smart_ptr<I_SqlNode>(new Node_ReindexDatabase());
}

smart_ptr<I_SqlNode> CreateRepair(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_RepairField(std::move(fields)));
    if (!tables.empty()) return smart_ptr<I_SqlNode>(new Node_RepairTable(std::move(tables)));
    return smart_ptr<I_SqlNode>(new Node_RepairDatabase());
}

void AddFieldReference(smart_ptr<FieldReferences>& fields, const std::string& table, const std::string& column) {
    if (!fields) fields = new FieldReferences;
    fields->AddItem(smart_ptr<I_ENode>(new ENode_Field_Desc(table, column)));
}

}  // namespace kor::ksql
