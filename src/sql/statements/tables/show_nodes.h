#pragma once

#include "kshared/base/string.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// SHOW COLUMNS, SHOW DATABASES and SHOW TABLES: the schema as rows of a temporary table of the
// current database, answered as a cursor that drops the table when it closes. The columns
// are not nullable. A LIKE pattern lists only the rows whose name matches it, in any letter
// case; "%" stands for any run of characters, "_" for one, and a backslash takes the next
// character as it is.
class Node_Show_Columns final : public SqlNode {
public:
    Node_Show_Columns(const String& table, const String& database, const String& pattern);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_Show_Columns() override = default;

    String mTable;
    String mDatabase;
    String mPattern;
};

class Node_Show_Databases final : public SqlNode {
public:
    explicit Node_Show_Databases(const String& pattern);

    void Dump(I_OStream& stream) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_Show_Databases() override = default;

    String mPattern;
};

// A row for each stored table, then one for each view; a view's row leaves the table-only
// columns empty or 0.
class Node_Show_Tables final : public SqlNode {
public:
    Node_Show_Tables(const String& database, const String& pattern);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_Show_Tables() override = default;

    String mDatabase;
    String mPattern;
};

// Whether `name` matches the LIKE pattern of SHOW, as above; an empty pattern matches only an
// empty name.
bool ShowPatternMatches(const String& pattern, const String& name);

smart_ptr<I_SqlNode> CreateShowColumns(const std::string& table, const std::string& database,
                                       const std::string& pattern);
smart_ptr<I_SqlNode> CreateShowDatabases(const std::string& pattern);
smart_ptr<I_SqlNode> CreateShowTables(const std::string& database, const std::string& pattern);

}  // namespace kor::ksql
