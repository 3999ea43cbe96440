#include "sql/statements/tables/create_table.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "database/copy/structure_copy.h"
#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "sql/core/sql_environment.h"
#include "sql/database/sql_pools.h"

namespace kor::ksql {

namespace {

// Drops a table made by the statement unless the statement got through.
class NewTableGuard {
public:
    NewTableGuard(I_Database& database, smart_ptr<I_Table> table) : mDatabase(database), mTable(std::move(table)) {}
    ~NewTableGuard() {
        if (!mTable) return;
        try {
            mDatabase.DropTable(mTable);
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
    }
    NewTableGuard(const NewTableGuard&) = delete;
    NewTableGuard& operator=(const NewTableGuard&) = delete;

    void Keep() noexcept { mTable = nullptr; }

private:
    I_Database& mDatabase;
    smart_ptr<I_Table> mTable;
};

// The stored column that holds the values of a result column: the same type and settings,
// with no formula, identity or index of its own. Record numbers become plain numbers.
void AddStoredColumn(I_Table& target, const smart_ptr<I_Field>& source) {
    VALUE_TYPE type = source->get_Type();
    if (type == kTypeRecID) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    if (type == source->get_Type())
        if (const smart_ptr<I_PropertyContainer> given = source->get_Properties())
            for (u32 i = 1, n = given->get_Count(); i <= n; ++i)
                if (smart_ptr<I_Property> property = given->get_Property(i)) properties->Add(std::move(property));
    properties->Remove(String(Prop_MethodSql::kPropertyName));
    const u16 flags = type == kTypeObjectPtr ? (kFieldNullable | kFieldIndexed) : kFieldNullable;
    target.AddField(source->get_Name(), type, flags, properties);
}

}  // namespace

// ---------------------------------------------------------------- Node_TabledDef

Node_TabledDef::Node_TabledDef(const std::string& name, u32 location, bool onRam, bool system,
                               smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints, u32 action,
                               bool ifNotExists)
    : mName(StringFromUTF8(name)),
      mLocation(location),
      mOnRam(onRam),
      mSystem(system),
      mFields(fields ? std::move(fields) : make_counted<FieldDefList>()),
      mConstraints(constraints ? std::move(constraints) : make_counted<ConstraintList>()),
      mAction(action),
      mIfNotExists(ifNotExists) {}

ETableKind Node_TabledDef::get_TableKind() const noexcept {
    if (mSystem) return kTableSystem;
    return mLocation != kOrdinary ? kTableTemporary : kTablePersistent;
}

void Node_TabledDef::Dump(I_OStream& stream) {
    DumpLine(stream, "CREATE TABLE");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpNameNumber(stream, static_cast<i32>(mLocation), String("Location"));
    DumpNameNumber(stream, mOnRam, String("OnRam"));
    DumpFieldDefs(stream, *mFields);
    DumpTblConstraints(stream, *mConstraints);
    DumpNameNumber(stream, static_cast<i32>(mAction), String("Action"));
    DumpNameNumber(stream, mIfNotExists, String("IfNotExists"));
}

void Node_TabledDef::Check(SqlEnvironment* env) {
    std::unordered_set<std::u16string> names;
    for (u32 i = 1; i <= mFields->get_Count(); ++i) {
        const smart_ptr<Node_FieldDef>& field = mFields->get_Item(i);
        field->Check(env);
        if (!names.emplace(field->get_Name().c_str(), field->get_Name().length()).second)
            throw xFieldError(kor::err::kFieldNameNotUnique, field->get_Name());
    }
    // No table exists yet: the constraints check what they can without one.
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->CheckOn(*env, nullptr, mName);
    ClearPlanPool(*env);
}

void Node_TabledDef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    I_DatabaseEx& database = *env->database;
    if (mIfNotExists && database.FindTable(mName)) return;
    const smart_ptr<I_Table> table =
        database.CreateTable(mName, get_TableKind(), mOnRam ? kStorageRAM : kStorageDefault, kTableStorageSeparate);
    NewTableGuard guard(database, table);
    for (u32 i = 1; i <= mFields->get_Count(); ++i) mFields->get_Item(i)->AddTo(*env, *table);
    for (u32 i = 1; i <= mFields->get_Count(); ++i) mFields->get_Item(i)->CheckFormulaOn(*table);
    const smart_ptr<I_TableEx> tableEx = query_interface<I_TableEx>(table.get());
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->ExecuteOn(*env, *tableEx);
    guard.Keep();
    env->changeFlags |= 1;
}

// ---------------------------------------------------------------- Node_TabledDef_FromSelect

Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(const std::string& name, u32 location, bool onRam,
                                                     bool ifNotExists, smart_ptr<I_SqlNode> query)
    : mName(StringFromUTF8(name)),
      mLocation(location),
      mOnRam(onRam),
      mIfNotExists(ifNotExists),
      mQuery(std::move(query)) {}

void Node_TabledDef_FromSelect::Dump(I_OStream& stream) {
    DumpLine(stream, "CREATE TABLE FROM select-statement");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpNameNumber(stream, static_cast<i32>(mLocation), String("Location"));
    DumpNameNumber(stream, mOnRam, String("OnRam"));
    DumpNameNumber(stream, mIfNotExists, String("IfNotExists"));
    if (mQuery) DumpNodeAndRelease(stream, query_interface<I_Node>(mQuery.get()));
}

void Node_TabledDef_FromSelect::Check(SqlEnvironment* env) {
    mQuery->Check(env);
    ClearPlanPool(*env);
}

void Node_TabledDef_FromSelect::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    I_DatabaseEx& database = *env->database;
    if (mIfNotExists && database.FindTable(mName)) return;
    mQuery->Execute(env, nullptr);
    // The rows are copied and the query's cursor goes: the statement answers no cursor.
    const smart_ptr<I_Cursor> cursor = std::move(env->resultCursor);
    env->resultCursor = nullptr;
    struct CursorCloser {
        smart_ptr<I_Cursor> cursor;
        ~CursorCloser() {
            if (cursor) cursor->Close();
        }
    } closer{cursor};
    if (!cursor) throw xFeatureError(kor::err::kFeatureNotSupported, "query without result");

    const ETableKind kind = mLocation != Node_TabledDef::kOrdinary ? kTableTemporary : kTablePersistent;
    const smart_ptr<I_Table> target =
        database.CreateTable(mName, kind, mOnRam ? kStorageRAM : kStorageDefault, kTableStorageSeparate);
    NewTableGuard guard(database, target);
    const u16 columns = cursor->get_FieldCount();
    for (u16 i = 1; i <= columns; ++i) AddStoredColumn(*target, cursor->get_Field(i));
    const smart_ptr<I_TableEx> targetEx = query_interface<I_TableEx>(target.get());
    std::vector<smart_ptr<I_FieldEx>> fields;
    for (u16 i = 1; i <= columns; ++i) fields.push_back(targetEx->get_FieldEx(i));
    for (bool row = cursor->First(); row; row = cursor->Next()) {
        target->SetBlank(kKeepOldValue);
        for (u16 i = 1; i <= columns; ++i) CopyFieldValue(cursor->get_Field(i), fields[i - 1]);
        target->AddRecord();
    }
    guard.Keep();
    env->changeFlags |= 1;
}

}  // namespace kor::ksql
