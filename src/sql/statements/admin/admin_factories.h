#pragma once

#include <string>

#include "sql/statements/admin/database_nodes.h"
#include "sql/statements/admin/link_copy_nodes.h"
#include "sql/statements/admin/maintenance_nodes.h"
#include "sql/statements/admin/session_nodes.h"

namespace kor::ksql {

// The factories of the administrative statement nodes, one for each node; texts arrive as the
// walker's UTF-8.
smart_ptr<I_SqlNode> CreateBackup(const std::string& path, bool withDiagnose);
smart_ptr<I_SqlNode> CreateClone(const std::string& path, bool withData);
smart_ptr<I_SqlNode> CreateCompact();
smart_ptr<I_SqlNode> CreateDefragment();
smart_ptr<I_SqlNode> CreateDatabaseCreateDef(const std::string& name, bool ifNotExists);
smart_ptr<I_SqlNode> CreateDatabaseDropDef(const std::string& name, bool ifExists);
smart_ptr<I_SqlNode> CreateUseDB(const std::string& name);
smart_ptr<I_SqlNode> CreateUsersShowDef();
smart_ptr<I_SqlNode> CreatePrintExpr(smart_ptr<I_ENode> expression);
smart_ptr<I_SqlNode> CreateDiagnoseDatabase(u32 verbosity, const std::string& folder);
smart_ptr<I_SqlNode> CreateDiagnoseTable(TableNames tables, u32 verbosity, const std::string& folder);
smart_ptr<I_SqlNode> CreateDiagnoseField(smart_ptr<FieldReferences> fields, u32 verbosity, const std::string& folder);
smart_ptr<I_SqlNode> CreateReindexDatabase();
smart_ptr<I_SqlNode> CreateReindexTable(TableNames tables);
smart_ptr<I_SqlNode> CreateReindexField(smart_ptr<FieldReferences> fields);
smart_ptr<I_SqlNode> CreateRepairDatabase();
smart_ptr<I_SqlNode> CreateRepairTable(TableNames tables);
smart_ptr<I_SqlNode> CreateRepairField(smart_ptr<FieldReferences> fields);
smart_ptr<I_SqlNode> CreateConvertLink(const std::string& source, const std::string& target);
smart_ptr<I_SqlNode> CreateConcatLinks(const std::string& first, const std::string& second, const std::string& target);
smart_ptr<I_SqlNode> CreateSplitLink(const std::string& source, const std::string& first, const std::string& second);
// The columns in the order written: pointer column, key column, target column.
smart_ptr<I_SqlNode> CreateConvertRDBLink(smart_ptr<I_ENode> pointer, smart_ptr<I_ENode> key,
                                          smart_ptr<I_ENode> target);

// The nodes of DIAGNOSE, REINDEX and REPAIR by their target as the walker found it: field
// references, table names, or neither for the whole database.
smart_ptr<I_SqlNode> CreateDiagnose(TableNames tables, smart_ptr<FieldReferences> fields, u32 verbosity,
                                    const std::string& folder);
smart_ptr<I_SqlNode> CreateReindex(TableNames tables, smart_ptr<FieldReferences> fields);
smart_ptr<I_SqlNode> CreateRepair(TableNames tables, smart_ptr<FieldReferences> fields);
// COPY LINKS by the links present (an empty name is absent): none for two links on each side,
// which no node serves.
smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& from1, const std::string& from2, const std::string& to1,
                                     const std::string& to2);

}  // namespace kor::ksql
