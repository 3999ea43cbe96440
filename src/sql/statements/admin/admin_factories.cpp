/*
 * Builds the statement nodes for administration commands: backup, clone, database creation and
 * removal, DIAGNOSE, REINDEX, REPAIR and the copying of links. A factory here hands its arguments
 * to a node's constructor through `Make` and returns the node as an `I_SqlNode`; nothing is looked
 * up in a database, since that waits for the node's own `Check`. The factories at the end choose
 * among the others by which arguments are present, so a caller need not know which node class
 * serves a given target.
 */
#include "sql/statements/admin/admin_factories.h"

namespace kor::ksql {

namespace {

// The arguments are forwarded, so a smart pointer or list passed with `std::move` is moved on into
// the constructor. `T` has to be named by the caller, as nothing in the arguments tells it, while
// `Args` is deduced.
template <class T, class... Args>
smart_ptr<I_SqlNode> Make(Args&&... args) {
    return smart_ptr<I_SqlNode>(new T(std::forward<Args>(args)...));
}

}  // namespace

smart_ptr<I_SqlNode> CreateBackup(const std::string& path, bool withDiagnose) {
    return Make<Node_Backup>(path, withDiagnose);
}
smart_ptr<I_SqlNode> CreateClone(const std::string& path, bool withData) { return Make<Node_Clone>(path, withData); }
smart_ptr<I_SqlNode> CreateCompact() { return Make<Node_Compact>(); }
smart_ptr<I_SqlNode> CreateDefragment() { return Make<Node_Defragment>(); }
smart_ptr<I_SqlNode> CreateDatabaseCreateDef(const std::string& name, bool ifNotExists) {
    return Make<Node_DatabaseCreateDef>(name, ifNotExists);
}
smart_ptr<I_SqlNode> CreateDatabaseDropDef(const std::string& name, bool ifExists) {
    return Make<Node_DatabaseDropDef>(name, ifExists);
}
smart_ptr<I_SqlNode> CreateUseDB(const std::string& name) { return Make<Node_UseDB>(name); }
smart_ptr<I_SqlNode> CreateUsersShowDef() { return Make<Node_UsersShowDef>(); }
smart_ptr<I_SqlNode> CreatePrintExpr(smart_ptr<I_ENode> expression) {
    return Make<Node_PrintExpr>(std::move(expression));
}

smart_ptr<I_SqlNode> CreateDiagnoseDatabase(u32 verbosity, const std::string& folder) {
    return Make<Node_DiagnoseDatabase>(verbosity, folder);
}
smart_ptr<I_SqlNode> CreateDiagnoseTable(TableNames tables, u32 verbosity, const std::string& folder) {
    return Make<Node_DiagnoseTable>(std::move(tables), verbosity, folder);
}
smart_ptr<I_SqlNode> CreateDiagnoseField(smart_ptr<FieldReferences> fields, u32 verbosity, const std::string& folder) {
    return Make<Node_DiagnoseField>(std::move(fields), verbosity, folder);
}
smart_ptr<I_SqlNode> CreateReindexDatabase() { return Make<Node_ReindexDatabase>(); }
smart_ptr<I_SqlNode> CreateReindexTable(TableNames tables) { return Make<Node_ReindexTable>(std::move(tables)); }
smart_ptr<I_SqlNode> CreateReindexField(smart_ptr<FieldReferences> fields) {
    return Make<Node_ReindexField>(std::move(fields));
}
smart_ptr<I_SqlNode> CreateRepairDatabase() { return Make<Node_RepairDatabase>(); }
smart_ptr<I_SqlNode> CreateRepairTable(TableNames tables) { return Make<Node_RepairTable>(std::move(tables)); }
smart_ptr<I_SqlNode> CreateRepairField(smart_ptr<FieldReferences> fields) {
    return Make<Node_RepairField>(std::move(fields));
}

smart_ptr<I_SqlNode> CreateConvertLink(const std::string& source, const std::string& target) {
    return Make<Node_Convert_Link>(source, target);
}
smart_ptr<I_SqlNode> CreateConcatLinks(const std::string& first, const std::string& second, const std::string& target) {
    return Make<Node_Concat_Links>(first, second, target);
}
smart_ptr<I_SqlNode> CreateSplitLink(const std::string& source, const std::string& first, const std::string& second) {
    return Make<Node_Split_Link>(source, first, second);
}
// The three columns share one type, so the compiler would not notice a swap. The order is pointer,
// key, target, as the node's constructor takes them.
smart_ptr<I_SqlNode> CreateConvertRDBLink(smart_ptr<I_ENode> pointer, smart_ptr<I_ENode> key,
                                          smart_ptr<I_ENode> target) {
    return Make<Node_Convert_RDBLink>(std::move(pointer), std::move(key), std::move(target));
}

// Field references win over table names, and with neither the whole database is the target. The
// tests rely on an absent list being a null pointer: a list that is present but empty still
// selects the field or table node.
smart_ptr<I_SqlNode> CreateDiagnose(TableNames tables, smart_ptr<FieldReferences> fields, u32 verbosity,
                                    const std::string& folder) {
    if (fields) return CreateDiagnoseField(std::move(fields), verbosity, folder);
    if (tables) return CreateDiagnoseTable(std::move(tables), verbosity, folder);
    return CreateDiagnoseDatabase(verbosity, folder);
}

// The same precedence as in `CreateDiagnose`: fields, then tables, then the database.
smart_ptr<I_SqlNode> CreateReindex(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return CreateReindexField(std::move(fields));
    if (tables) return CreateReindexTable(std::move(tables));
    return CreateReindexDatabase();
}

smart_ptr<I_SqlNode> CreateRepair(TableNames tables, smart_ptr<FieldReferences> fields) {
    if (fields) return CreateRepairField(std::move(fields));
    if (tables) return CreateRepairTable(std::move(tables));
    return CreateRepairDatabase();
}

// An empty second name means that its side of the statement names one link. From "a" to "b" gives
// a conversion, from "a" to "b" and "c" a split, and from "a" and "b" to "c" a concatenation. Two
// names on both sides give null, which the caller has to handle.
smart_ptr<I_SqlNode> CreateCopyLinks(const std::string& from1, const std::string& from2, const std::string& to1,
                                     const std::string& to2) {
    if (from2.empty() && to2.empty()) return CreateConvertLink(from1, to1);
    if (from2.empty()) return CreateSplitLink(from1, to1, to2);
    if (to2.empty()) return CreateConcatLinks(from1, from2, to1);
    return nullptr;
}

}  // namespace kor::ksql
