#pragma once

#include <string>

#include "sql/statements/admin/database_nodes.h"
#include "sql/statements/admin/link_copy_nodes.h"
#include "sql/statements/admin/maintenance_nodes.h"
#include "sql/statements/admin/session_nodes.h"

namespace kor::ksql {

// The nodes of DIAGNOSE, REINDEX and REPAIR by their target as the walker found it: field
// references, table names, or neither for the whole database.
smart_ptr<I_SqlNode> CreateDiagnose(TableNames tables, smart_ptr<FieldReferences> fields, u32 verbosity,
                                    const std::string& folder);
smart_ptr<I_SqlNode> CreateReindex(TableNames tables, smart_ptr<FieldReferences> fields);
smart_ptr<I_SqlNode> CreateRepair(TableNames tables, smart_ptr<FieldReferences> fields);

}  // namespace kor::ksql
