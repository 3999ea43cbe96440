#include "sql/statements/admin/admin_factories.h"

namespace kor::ksql {

smart_ptr<I_SqlNode> CreateDiagnose(TableNames tables, smart_ptr<FieldReferences> fields, u32 verbosity,
                                    const std::string& folder) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_DiagnoseField(std::move(fields), verbosity, folder));
    if (tables) return smart_ptr<I_SqlNode>(new Node_DiagnoseTable(std::move(tables), verbosity, folder));
    return smart_ptr<I_SqlNode>(new Node_DiagnoseDatabase(verbosity, folder));
}

smart_ptr<I_SqlNode> CreateReindex(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_ReindexField(std::move(fields)));
    if (tables) return smart_ptr<I_SqlNode>(new Node_ReindexTable(std::move(tables)));
    return smart_ptr<I_SqlNode>(new Node_ReindexDatabase());
}

smart_ptr<I_SqlNode> CreateRepair(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return smart_ptr<I_SqlNode>(new Node_RepairField(std::move(fields)));
    if (tables) return smart_ptr<I_SqlNode>(new Node_RepairTable(std::move(tables)));
    return smart_ptr<I_SqlNode>(new Node_RepairDatabase());
}

}  // namespace kor::ksql
