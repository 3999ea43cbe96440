#pragma once

#include <type_traits>
#include <vector>

#include "kshared/base/arrays.h"
#include "kshared/text/text_services.h"
#include "sql/core/sql_node.h"
#include "sql/expressions/sql_names.h"

namespace kor::ksql {

// The settings SET PROPERTY, GET PROPERTY and SHOW PROPERTIES name, as `Check` turns the names
// into codes; `Execute` works from the codes alone.
enum PropertyCode : i32 {
    kPropLocaleName = 0,
    kPropStorageEncoding = 1,
    kPropIOEncoding = 2,
    kPropFirstCollation = 3,  // 3 to 10: the collator's attributes 0 to 7
    kPropLastCollation = 10,
    kPropMode = 11,
    kPropSegmentSize = 12,
    kPropDateFormat = 13,
    kPropDateSep = 14,
    kPropTimeSep = 15,
    kPropCenturyBound = 16,
    kPropSchemaVersion = 17,
    kPropWarningsOn = 18,
    kPropWarningsOff = 19,
    kPropZeroPtrOn = 20,
    kPropZeroPtrOff = 21,
};

// Whose settings a property statement reads or writes: the process (no OF), the server, the
// connection, the current database, a table or a field.
enum class PropertyScope : u8 { kGlobal, kServer, kConnection, kDatabase, kTable, kField };

// The OF part of a property statement and what `Check` resolved it to. The name after DATABASE
// selects nothing: the statements work on the environment's current database.
class PropertyOwner {
public:
    PropertyOwner(PropertyScope scope, String name, smart_ptr<I_ENode> column)
        : mScope(scope), mName(std::move(name)), mColumn(std::move(column)) {}

    PropertyScope get_Scope() const noexcept { return mScope; }
    // The table of TABLE, the field of FIELD, or the current database: its locale settings.
    // A field without them fails with 0x22023.
    void Resolve(SqlEnvironment& env);
    const smart_ptr<I_Localizable>& get_Target() const noexcept { return mTarget; }
    // "Global", "Server", "Connection", "Field", or "Table" and "Database" with their names
    // on a line of their own when they have one.
    void DumpScope(I_OStream& stream, bool withName) const;

private:
    PropertyScope mScope;
    String mName;
    smart_ptr<I_ENode> mColumn;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_Field> mField;
    smart_ptr<I_Localizable> mTarget;
};

using PropertyValues = ArrayOfSmartPtrs<I_ENode>;

// SET PROPERTY name, ... [OF owner] TO value, ...: the values pair with the names by position.
// The global settings, the collation values, the date format, the century bound and the schema
// version are read from the values at `Check`; the locale name, the encodings and the
// separators at `Execute`. A failure in `Check` changes nothing; every run raises change flag 1.
class Node_SetProperty : public SqlNode {
public:
    void put_Names(smart_ptr<PropertyName_List> names) { mNames = std::move(names); }
    void put_Values(smart_ptr<PropertyValues> values) { mValues = std::move(values); }

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

protected:
    explicit Node_SetProperty(PropertyOwner owner) : mOwner(std::move(owner)) {}
    ~Node_SetProperty() override = default;

private:
    // The names outnumbering the values is 0x21501, the reverse 0x21502.
    void CheckCounts() const;
    void AddLocaleCode(i32 code, u32 index, SqlEnvironment& env);
    void ApplyLocaleCode(i32 code, u32 index, SqlEnvironment& env) const;
    // Refuses, before anything is set, date settings under which a stored SQL text would read
    // differently.
    void RequireDateSettingsKeepTexts(SqlEnvironment& env) const;
    String ValueText(u32 index, SqlEnvironment& env) const;
    // Value `index` must be a text: a number or a truth value is refused with 0x22023.
    void RequireText(u32 index, const char* name, const char* example) const;

    PropertyOwner mOwner;
    u32 mNameCount = 0;
    std::vector<i32> mCodes;
    std::vector<i32> mConverted;  // entry i belongs to name i
    smart_ptr<PropertyName_List> mNames;
    smart_ptr<PropertyValues> mValues;
};

// GET PROPERTY name, ... [OF owner]: one row of the current values, a column for each name in
// the order written, as the environment's result cursor. At the global, server and connection
// scopes it answers nothing.
class Node_GetProperty : public SqlNode {
public:
    void put_Names(smart_ptr<PropertyName_List> names) { mNames = std::move(names); }

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

protected:
    explicit Node_GetProperty(PropertyOwner owner) : mOwner(std::move(owner)) {}
    ~Node_GetProperty() override = default;

private:
    PropertyOwner mOwner;
    u32 mNameCount = 0;
    std::vector<i32> mCodes;
    smart_ptr<PropertyName_List> mNames;
};

// SHOW PROPERTIES [OF owner] is accepted at every scope and changes and answers nothing.
class Node_ShowProperty : public SqlNode {
public:
    void Dump(I_OStream& stream) override;

protected:
    explicit Node_ShowProperty(PropertyOwner owner) : mOwner(std::move(owner)) {}
    ~Node_ShowProperty() override = default;

private:
    PropertyOwner mOwner;
};

// One class for each statement and scope. SHOW keeps neither the name nor the column.
template <class Statement, PropertyScope kScope>
class PropertyNodeOf final : public Statement {
public:
    using Base = Statement;

    PropertyNodeOf() : Statement(PropertyOwner(kScope, String(), nullptr)) {}
    explicit PropertyNodeOf(const String& name) : Statement(PropertyOwner(kScope, Kept(name), nullptr)) {}
    explicit PropertyNodeOf(smart_ptr<I_ENode> column)
        : Statement(PropertyOwner(kScope, String(), Kept(std::move(column)))) {}

private:
    template <class T>
    static T Kept(T item) {
        if constexpr (std::is_same_v<Statement, Node_ShowProperty>) return T();
        return item;
    }
};

using Node_SetProperty_Global = PropertyNodeOf<Node_SetProperty, PropertyScope::kGlobal>;
using Node_SetProperty_Server = PropertyNodeOf<Node_SetProperty, PropertyScope::kServer>;
using Node_SetProperty_Connection = PropertyNodeOf<Node_SetProperty, PropertyScope::kConnection>;
using Node_SetProperty_Database = PropertyNodeOf<Node_SetProperty, PropertyScope::kDatabase>;
using Node_SetProperty_Table = PropertyNodeOf<Node_SetProperty, PropertyScope::kTable>;
using Node_SetProperty_Field = PropertyNodeOf<Node_SetProperty, PropertyScope::kField>;
using Node_GetProperty_Global = PropertyNodeOf<Node_GetProperty, PropertyScope::kGlobal>;
using Node_GetProperty_Server = PropertyNodeOf<Node_GetProperty, PropertyScope::kServer>;
using Node_GetProperty_Connection = PropertyNodeOf<Node_GetProperty, PropertyScope::kConnection>;
using Node_GetProperty_Database = PropertyNodeOf<Node_GetProperty, PropertyScope::kDatabase>;
using Node_GetProperty_Table = PropertyNodeOf<Node_GetProperty, PropertyScope::kTable>;
using Node_GetProperty_Field = PropertyNodeOf<Node_GetProperty, PropertyScope::kField>;
using Node_ShowProperty_Global = PropertyNodeOf<Node_ShowProperty, PropertyScope::kGlobal>;
using Node_ShowProperty_Server = PropertyNodeOf<Node_ShowProperty, PropertyScope::kServer>;
using Node_ShowProperty_Connection = PropertyNodeOf<Node_ShowProperty, PropertyScope::kConnection>;
using Node_ShowProperty_Database = PropertyNodeOf<Node_ShowProperty, PropertyScope::kDatabase>;
using Node_ShowProperty_Table = PropertyNodeOf<Node_ShowProperty, PropertyScope::kTable>;
using Node_ShowProperty_Field = PropertyNodeOf<Node_ShowProperty, PropertyScope::kField>;

// The walker's factories, in the order none, SERVER, CONNECTION, DATABASE, TABLE, FIELD.
smart_ptr<Node_SetProperty> CreateSetPropertyGlobal();
smart_ptr<Node_SetProperty> CreateSetPropertyServer();
smart_ptr<Node_SetProperty> CreateSetPropertyConnection();
smart_ptr<Node_SetProperty> CreateSetPropertyDatabase(const std::string& name);
smart_ptr<Node_SetProperty> CreateSetPropertyTable(const std::string& name);
smart_ptr<Node_SetProperty> CreateSetPropertyField(smart_ptr<I_ENode> column);
smart_ptr<Node_GetProperty> CreateGetPropertyGlobal();
smart_ptr<Node_GetProperty> CreateGetPropertyServer();
smart_ptr<Node_GetProperty> CreateGetPropertyConnection();
smart_ptr<Node_GetProperty> CreateGetPropertyDatabase(const std::string& name);
smart_ptr<Node_GetProperty> CreateGetPropertyTable(const std::string& name);
smart_ptr<Node_GetProperty> CreateGetPropertyField(smart_ptr<I_ENode> column);
smart_ptr<Node_ShowProperty> CreateShowPropertyGlobal();
smart_ptr<Node_ShowProperty> CreateShowPropertyServer();
smart_ptr<Node_ShowProperty> CreateShowPropertyConnection();
smart_ptr<Node_ShowProperty> CreateShowPropertyDatabase(const std::string& name);
smart_ptr<Node_ShowProperty> CreateShowPropertyTable(const std::string& name);
smart_ptr<Node_ShowProperty> CreateShowPropertyField(smart_ptr<I_ENode> column);

// A new list of property values for the walker to fill.
smart_ptr<PropertyValues> MakePropertyValues();
// Gives a walked node its names (and values) and answers it as the statement.
smart_ptr<I_SqlNode> FinishSetProperty(const smart_ptr<Node_SetProperty>& node, smart_ptr<PropertyName_List> names,
                                       smart_ptr<PropertyValues> values);
smart_ptr<I_SqlNode> FinishGetProperty(const smart_ptr<Node_GetProperty>& node, smart_ptr<PropertyName_List> names);

}  // namespace kor::ksql
