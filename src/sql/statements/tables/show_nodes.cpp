/*
 * Answers the SHOW statements by building each result as a real table. An Execute creates a
 * ShowResult, which makes a derived RAM table in the statement's database, walks the schema
 * objects by 1-based position and writes a row for those that pass ShowPatternMatches. A row is
 * StartRow, then writes by column number, then EndRow. Answer comes last and leaves a cursor over
 * the table in the environment's resultCursor; if an exception leaves Execute earlier, the
 * destructor of ShowResult drops the table.
 */
#include "sql/statements/tables/show_nodes.h"

#include <unicode/uchar.h>

#include <utility>
#include <vector>

#include "expressions/name_lists.h"
#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/fld_string.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/registry/database_manager.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/cursor/cursor.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/table_ref.h"
#include "sql/query/view_definition.h"

namespace kor::ksql {

namespace {

constexpr u32 kNameLength = 1022;
constexpr u32 kTextLength = 128;

// Whether SHOW TABLES lists `table`: not one made for a while (a temporary table, a query's
// result). Its kind tells, not its ID: in a RAM database every table has a temporary ID, the
// tables its users made among them.
bool IsListedTable(I_Table& table) {
    // A table that offers no I_TableEx, or has no storage, has no kind to ask for, so its own
    // temporary flag decides instead.
    const smart_ptr<I_TableEx> tableEx = query_interface<I_TableEx>(&table);
    const smart_ptr<I_TableStorage> storage = tableEx ? tableEx->get_Storage() : nullptr;
    if (!storage) return !table.get_IsTemporary();
    const u32 kind = storage->get_TableKind();
    // kTableDerived is also the kind ShowResult gives its own table. SHOW TABLES creates that
    // table before it walks the database, so without this test the answer could list itself.
    return kind != kTableTemporary && kind != kTableDerived;
}

// The columns of one SHOW result, in order.
struct ShowColumn {
    const char* name;
    VALUE_TYPE type;
};

// The temporary table of one SHOW run and the values its columns are written through. The
// table is dropped unless a cursor took it over.
class ShowResult {
public:
    ShowResult(SqlEnvironment& env, std::initializer_list<ShowColumn> columns) : mEnv(env) {
        I_DatabaseEx& database = *env.database;
        // A derived table: the cursor drops it when it closes, and no list of tables shows it.
        mTable = database.CreateTableEx(String(), kTableDerived, kStorageRAM, kTableStorageSeparate);
        for (const ShowColumn& column : columns) {
            smart_ptr<PropertyContainer> properties;
            if (column.type == kTypeVarChar || column.type == kTypeString) {
                properties = make_counted<PropertyContainer>();
                properties->Add(make_counted<Prop_MaxLen>(column.type == kTypeVarChar ? kNameLength : kTextLength));
            }
            mFields.push_back(mTable->AddField(String(column.name), column.type, kFieldNoFlags, properties));
        }
    }
    // mTable is still set only when Answer did not finish, as when an exception passes through
    // Execute. The drop has its own catch because a second exception leaving a destructor during
    // unwinding would end the process.
    ~ShowResult() {
        if (!mTable) return;
        try {
            mEnv.database->DropTable(smart_ptr<I_Table>(mTable.get()));
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
    }
    ShowResult(const ShowResult&) = delete;
    ShowResult& operator=(const ShowResult&) = delete;

    // Blanks the record before its values are set, so a column that a row leaves out does not
    // carry over what the row before it wrote.
    void StartRow() { mTable->SetBlank(kKeepOldValue); }
    // `column` counts from 1, so column 1 is mFields[0]; it must lie between 1 and the number of
    // columns given to the constructor.
    smart_ptr<I_Value> At(u32 column) { return mFields[column - 1]->get_ValueForChange(kChangeWithoutOldValue); }
    void Text(u32 column, const String& text) { At(column)->put_String(text.c_str(), text.c_str() + text.length()); }
    void Text(u32 column, const char* text) {
        const std::string bytes = text != nullptr ? text : "";
        At(column)->put_String(bytes.data(), bytes.data() + bytes.size());
    }
    void Number(u32 column, u32 number) { At(column)->put_ULong(number); }
    void Flag(u32 column, bool flag) { At(column)->put_Boolean(flag); }
    void EndRow() { mTable->AddRecord(); }

    // The statement's cursor over the rows; it drops the table when it closes.
    void Answer() {
        mEnv.resultCursor = smart_ptr<I_Cursor>(new Cursor(mEnv.get_SqlDatabase(), mTable, mEnv.firstCursorOption,
                                                           mEnv.cursorLockOption, mEnv.thirdCursorOption));
        // Tells the destructor that the cursor now has the table. Cleared only after the cursor
        // exists, so a throw while making it still leads to the drop. No row can be added
        // afterwards.
        mTable = nullptr;
    }

private:
    SqlEnvironment& mEnv;
    smart_ptr<I_TableEx> mTable;
    std::vector<smart_ptr<I_Field>> mFields;
};

// The database a SHOW names, or the statement's own.
smart_ptr<I_DatabaseEx> ChooseDatabase(SqlEnvironment& env, const String& name) {
    if (name.isEmpty()) return smart_ptr<I_DatabaseEx>(env.database);
    // Null when no registered database has the name. That and a database without I_DatabaseEx end
    // in the same error.
    I_RegisteredDatabase* found = DatabaseManager::get_DatabaseManager()->get_Database(name);
    const smart_ptr<I_DatabaseEx> database = found ? query_interface<I_DatabaseEx>(found) : nullptr;
    if (!database) throw xDBError(kor::err::kDatabaseNotOpen, name);
    return database;
}

// Simple case folding, one UTF-16 unit to one, so the matcher can step both strings a unit at a
// time.
UChar32 Fold(UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }

// The rows of the view `name` of the statement's database, as a query through it reads them.
smart_ptr<I_Cursor> RunView(SqlEnvironment& env, const String& name) {
    I_Table* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, name, &table, &view);
    auto* query = view != nullptr ? dynamic_cast<Node_QueryExpr*>(view->get_SqlObject().get()) : nullptr;
    if (query == nullptr) throw xTableError(kor::err::kTableNotFound, name);
    // The query runs in its own environment if it has one. The cursor arrives in the environment
    // it ran in, so the naming and the pick-up below must use the same `runIn`.
    SqlEnvironment* runIn = query->get_OwnEnvironment() != nullptr ? query->get_OwnEnvironment() : &env;
    query->Execute(runIn, nullptr);
    NameViewColumns(*runIn);
    // Moves the cursor out and leaves null behind. When `runIn` is the statement's own
    // environment, that slot is free again for the cursor Answer puts there.
    return std::exchange(runIn->resultCursor, nullptr);
}

// The columns of a view's rows: its declared names, else its query's select list, a star
// counted as the columns it stands for. Only a view of the statement's own database is compiled
// here; one that no longer compiles has no columns to count, and is listed all the same.
u32 ViewColumnCount(SqlEnvironment& env, const I_DatabaseEx& database, const I_View& view) {
    const smart_ptr<I_Node> columns = view.get_ColumnList();
    if (const auto* names = dynamic_cast<const Name_List*>(columns.get())) return names->get_Names().get_Count();
    if (&database != env.database) return 0;
    try {
        I_Table* table = nullptr;
        I_View* compiled = nullptr;
        GetTableOrView(env, view.get_Name(), &table, &compiled);
        auto* query = compiled != nullptr ? dynamic_cast<Node_QueryExpr*>(compiled->get_SqlObject().get()) : nullptr;
        const smart_ptr<Node_SelectList> select = query != nullptr ? query->get_Select() : nullptr;
        // The select list is asked first; a query without one answers with its own column count.
        // No query at all gives 0, as a failed compile does.
        return select ? select->get_ColumnCount() : (query != nullptr ? query->get_ColumnCount() : 0);
    } catch (const xException&) {
        return 0;
    }
}

}  // namespace

// On a mismatch the search goes back to the last "%" only. For "a%c" and "abcc": "a" matches and
// "%" starts with an empty run at "b"; "b" is not "c", so the run grows to "b"; "c" matches, but
// the pattern ends with one "c" left, so the run grows to "bc"; the last "c" then matches and both
// strings end.
bool ShowPatternMatches(const String& pattern, const String& name) {
    const UChar* p = pattern.c_str();
    const UChar* const pEnd = p + pattern.length();
    const UChar* s = name.c_str();
    const UChar* const sEnd = s + name.length();
    // The last "%" seen and the name position it stands at: on a mismatch the "%" takes one
    // character more, so the match never backtracks further than that.
    const UChar* starP = nullptr;
    const UChar* starS = nullptr;
    while (s < sEnd) {
        // An escaped "%" is not seen here, because `p` then stands on its backslash. No name
        // character is used up yet, so "%" can stand for nothing.
        if (p < pEnd && *p == u'%') {
            starP = ++p;
            starS = s;
            continue;
        }
        if (p < pEnd && *p != u'%') {
            UChar literal = *p;
            bool escaped = false;
            // A backslash at the very end of the pattern has no character to escape and is
            // compared as itself.
            if (literal == u'\\' && p + 1 < pEnd) {
                literal = p[1];
                escaped = true;
            }
            // An escaped "_" matches only an underscore: "my\_t%" accepts "MY_Table" and refuses
            // "myXtable". An escape takes two pattern characters for one of the name.
            if ((!escaped && literal == u'_') || Fold(literal) == Fold(*s)) {
                p += escaped ? 2 : 1;
                ++s;
                continue;
            }
        }
        // With no "%" behind, nothing can absorb the mismatch. Otherwise the name is tried again
        // one character later than last time; starS only moves forward, so the loop ends.
        if (starP == nullptr) return false;
        p = starP;
        s = ++starS;
    }
    while (p < pEnd && *p == u'%') ++p;
    // The name is used up, so what was left of the pattern must have been "%" alone: for the name
    // "ab", "ab%" matches and "ab_" does not.
    return p == pEnd;
}

// ---------------------------------------------------------------- SHOW COLUMNS

Node_Show_Columns::Node_Show_Columns(const String& table, const String& database, const String& pattern)
    : mTable(table), mDatabase(database), mPattern(pattern) {}

void Node_Show_Columns::Dump(I_OStream& stream) {
    DumpLine(stream, "Show columns");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTable);
}

// A view's columns are those of the rows its query answers: a view of the statement's own
// database, where its query is compiled, is run for them.
void Node_Show_Columns::Check(SqlEnvironment* env) {
    const smart_ptr<I_DatabaseEx> database = ChooseDatabase(*env, mDatabase);
    if (database->FindTable(mTable)) return;
    if (!database->get_View(mTable)) throw xTableError(kor::err::kTableNotFound, mTable);
    if (database.get() != env->database)
        throw xFeatureError(kor::err::kFeatureNotSupported,
                            String("SHOW COLUMNS of a view of another database; USE DATABASE first"));
}

void Node_Show_Columns::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const smart_ptr<I_DatabaseEx> database = ChooseDatabase(*env, mDatabase);
    smart_ptr<I_Table> table(database->FindTable(mTable).get());
    smart_ptr<I_Cursor> viewRows;
    if (!table && database.get() == env->database && database->get_View(mTable)) {
        viewRows = RunView(*env, mTable);
        // The cursor serves as a table here: its fields describe the view's columns, and the loop
        // below reads them as it would a stored table's. Its rows are not read.
        table = smart_ptr<I_Table>(viewRows.get());
    }
    if (!table) throw xTableError(kor::err::kTableNotFound, mTable);
    // The numbers in the loop follow the order of this list, 1 for "name" to 10 for "method_text";
    // a column inserted in the middle shifts those after it.
    ShowResult result(*env, {{"name", kTypeVarChar},
                             {"type", kTypeString},
                             {"id", kTypeULong},
                             {"nullable", kTypeBoolean},
                             {"indexed", kTypeBoolean},
                             {"index_by_words", kTypeBoolean},
                             {"is_method", kTypeBoolean},
                             {"unique", kTypeBoolean},
                             {"identity", kTypeBoolean},
                             {"method_text", kTypeVarChar}});
    for (u16 i = 1, n = table->get_FieldCount(); i <= n; ++i) {
        const smart_ptr<I_Field> field = table->get_Field(i);
        if (!field || !ShowPatternMatches(mPattern, field->get_Name())) continue;
        const smart_ptr<I_FldString> text = query_interface<I_FldString>(field.get());
        result.StartRow();
        result.Text(1, field->get_Name());
        result.Text(2, field->get_TypeString("en_US"));
        result.Number(3, field->get_ID());
        result.Flag(4, field->get_Nullable());
        // An index the engine made for itself is shown as no index. This agrees with INDEX, whose
        // check accepts such a column and whose execution drops that index first.
        result.Flag(5, field->get_Indexed() && !HasOnlyEngineIndex(*field));
        result.Flag(6, text && text->get_IndexByWords());
        result.Flag(7, field->get_IsMethod());
        result.Flag(8, field->get_Unique());
        result.Flag(9, field->get_AutoInc());
        result.Text(10, field->get_MethodText());
        result.EndRow();
    }
    result.Answer();
}

// ---------------------------------------------------------------- SHOW DATABASES

Node_Show_Databases::Node_Show_Databases(const String& pattern) : mPattern(pattern) {}

void Node_Show_Databases::Dump(I_OStream& stream) { DumpLine(stream, "Show databases"); }

void Node_Show_Databases::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    ShowResult result(*env, {{"name", kTypeVarChar},
                             {"locale", kTypeString},
                             {"encoding", kTypeString},
                             {"table_count", kTypeULong},
                             {"link_count", kTypeULong}});
    const DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    for (u32 i = 1, n = manager.get_DatabaseCount(); i <= n; ++i) {
        const smart_ptr<I_Database> database = query_interface<I_Database>(manager.get_Database(i));
        if (!database || !ShowPatternMatches(mPattern, database->get_Name())) continue;
        const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(database.get());
        result.StartRow();
        result.Text(1, database->get_Name());
        result.Text(2, locale ? locale->get_LocaleName() : "");
        result.Text(3, locale ? locale->get_StorageEncoding() : String());
        // The database's own count, without the IsListedTable test, so it can be higher than the
        // number of TABLE rows that SHOW TABLES gives.
        result.Number(4, database->get_TableCount());
        result.Number(5, database->get_LinkCount());
        result.EndRow();
    }
    result.Answer();
}

// ---------------------------------------------------------------- SHOW TABLES

Node_Show_Tables::Node_Show_Tables(const String& database, const String& pattern)
    : mDatabase(database), mPattern(pattern) {}

void Node_Show_Tables::Dump(I_OStream& stream) {
    DumpLine(stream, "Show tables");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mDatabase);
}

void Node_Show_Tables::Check(SqlEnvironment* env) { ChooseDatabase(*env, mDatabase); }

void Node_Show_Tables::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const smart_ptr<I_DatabaseEx> database = ChooseDatabase(*env, mDatabase);
    ShowResult result(*env, {{"type", kTypeString},
                             {"name", kTypeVarChar},
                             {"id", kTypeULong},
                             {"locale", kTypeString},
                             {"encoding", kTypeString},
                             {"field_count", kTypeULong},
                             {"link_count", kTypeULong},
                             {"record_count", kTypeULong}});
    for (u32 i = 1, n = database->get_TableCount(); i <= n; ++i) {
        const smart_ptr<I_Table> table = database->get_TableAt(i);
        if (!table || !IsListedTable(*table) || !ShowPatternMatches(mPattern, table->get_Name())) continue;
        const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(table.get());
        result.StartRow();
        result.Text(1, "TABLE");
        result.Text(2, table->get_Name());
        result.Number(3, static_cast<u32>(table->get_ID()));
        result.Text(4, locale ? locale->get_LocaleName() : "");
        result.Text(5, locale ? locale->get_StorageEncoding() : String());
        result.Number(6, table->get_FieldCount());
        result.Number(7, table->get_LinkCount());
        result.Number(8, table->get_PhysicalRecordCount());
        result.EndRow();
    }
    for (u32 i = 1, n = database->get_ViewCount(); i <= n; ++i) {
        const smart_ptr<I_View> view = database->get_ViewAt(i);
        if (!view || !ShowPatternMatches(mPattern, view->get_Name())) continue;
        // Columns 4, 5, 7 and 8 are not written for a view and keep what StartRow left in them.
        result.StartRow();
        result.Text(1, "VIEW");
        result.Text(2, view->get_Name());
        result.Number(3, view->get_ID());
        // 0 here can also mean that the columns could not be counted, as for a view of another
        // database that declares no names.
        result.Number(6, ViewColumnCount(*env, *database, *view));
        result.EndRow();
    }
    result.Answer();
}

smart_ptr<I_SqlNode> CreateShowColumns(const std::string& table, const std::string& database,
                                       const std::string& pattern) {
    // The node's destructor is private, so it lives on the heap and is released through its
    // smart_ptr. To list every name, `pattern` has to be "%", not empty.
    return smart_ptr<I_SqlNode>(
        new Node_Show_Columns(StringFromUTF8(table), StringFromUTF8(database), StringFromUTF8(pattern)));
}

smart_ptr<I_SqlNode> CreateShowDatabases(const std::string& pattern) {
    return smart_ptr<I_SqlNode>(new Node_Show_Databases(StringFromUTF8(pattern)));
}

smart_ptr<I_SqlNode> CreateShowTables(const std::string& database, const std::string& pattern) {
    return smart_ptr<I_SqlNode>(new Node_Show_Tables(StringFromUTF8(database), StringFromUTF8(pattern)));
}

}  // namespace kor::ksql
