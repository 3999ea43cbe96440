#include "sql/statements/tables/alter_table.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "expressions/fields/field_desc.h"
#include "frame/error_codes.h"
#include "frame/identifier.h"
#include "frame/names/name_checks.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/goods.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/database/sql_pools.h"
#include "sql/statements/tables/stored_readers.h"
#include "sql/triggers/sql_trigger.h"

namespace kor::ksql {

namespace {

void CheckColumnNameIsFree(const I_TableEx& table, const String& name) {
    if (table.get_Field(name)) throw xFieldError(kor::err::kFieldNameNotUnique, name);
}

// ALTER TABLE, and CREATE INDEX and DROP INDEX, which it carries.
constexpr const char* kAlterOfView =
    "changing the columns, keys or indexes of %s, which is a view; CREATE OR REPLACE VIEW %n gives it another query, "
    "and indexes go on the tables it reads";

// Views, triggers and stored statements compiled against the table compile again.
void NotifyConsumers(I_TableEx& table) {
    if (const smart_ptr<I_Goods> goods = query_interface<I_Goods>(&table)) goods->NotifyConsumers();
}

enum class ColumnAction { kAdd, kDropOrChange };

// A column goes, takes a new field or is added while a trigger fires: the statement that fired
// it still reads and writes the table's fields as it was checked, and would go on over the freed
// one, or write the record it is making with a new field it never set.
//
// A column goes or takes a new field while a cursor reads the table, such as a cursor of a
// procedure that is open: the cursor's rows would read the freed field.
void RefuseWhileInUse(const I_TableEx& table, const String& column, ColumnAction action) {
    const char* what = action == ColumnAction::kAdd ? "adding" : "dropping or changing";
    const std::string text =
        std::string(what) + " column \"" + column.toUTF8() + "\" of \"" + table.get_Name().toUTF8() + "\"";
    if (IsTriggerFiring())
        throw xFeatureError(kor::err::kFeatureNotSupported, (text + " while a trigger fires").c_str());
    if (action == ColumnAction::kDropOrChange && table.get_IsBusy())
        throw xFeatureError(kor::err::kFeatureNotSupported,
                            (text + " while a cursor reads the table; CLOSE the cursor first").c_str());
}

// A rename or a drop that the text of a view, procedure or trigger would no longer compile
// over: it would fail at its next use, or read another column that takes the name later.
[[noreturn]] void RefuseForReader(const BrokenReader& reader, const std::string& what) {
    std::string kind = reader.kind;
    std::string statement = kind;
    std::transform(statement.begin(), statement.end(), statement.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string text = what + " is read by " + kind + " \"" + reader.name.toUTF8() +
                             "\", which would no longer compile; CREATE OR REPLACE " + statement + " or DROP " +
                             statement + " it first";
    throw xConstraintError(kor::err::kChangeRestricted, StringFromUTF8(text));
}

std::string ColumnWords(const String& column, const I_TableEx& table) {
    return "column \"" + column.toUTF8() + "\" of \"" + table.get_Name().toUTF8() + "\"";
}

// A name that no column of the table has, for a column to wear while the views are asked
// whether they can do without it.
String FreeColumnName(const I_TableEx& table) {
    for (u32 n = 1;; ++n) {
        const String name(("gone_column_" + std::to_string(n)).c_str());
        if (!table.get_Field(name)) return name;
    }
}

// DROP COLUMN ... RESTRICT keeps a column that a CHECK constraint reads beside other columns:
// the drop would take the constraint with it, and with it what it said of the others. One that
// reads the column alone goes with it, as the column's keys and indexes do.
void RefuseChecksOverOtherColumns(I_TableEx& table, const smart_ptr<I_Field>& column) {
    const smart_ptr<I_Constrainable> holder = query_interface<I_Constrainable>(&table);
    for (u16 i = 1, n = holder ? holder->get_ConstraintCount() : 0; i <= n; ++i) {
        const smart_ptr<I_Constraint> check = holder->get_Constraint(i);
        if (!check || check->get_Kind() != kConstraintCheck || !check->RefersToField(column)) continue;
        for (u16 f = 1, fields = table.get_FieldCount(); f <= fields; ++f) {
            const smart_ptr<I_Field> other(table.get_Field(f).get());
            if (!other || other.get() == column.get() || !check->RefersToField(other)) continue;
            const std::string text = ColumnWords(column->get_Name(), table) + " is read by the check constraint \"" +
                                     check->get_Name().toUTF8() + "\" beside column \"" + other->get_Name().toUTF8() +
                                     "\"; DROP CONSTRAINT it first, or drop the column with CASCADE";
            throw xConstraintError(kor::err::kChangeRestricted, StringFromUTF8(text));
        }
    }
}

// What an action made counts as done only once the database has stored it; until then the
// guard that derives from this takes it back as it goes.
class StoredOrTakenBack {
public:
    StoredOrTakenBack() = default;
    StoredOrTakenBack(const StoredOrTakenBack&) = delete;
    StoredOrTakenBack& operator=(const StoredOrTakenBack&) = delete;

    void Keep(SqlEnvironment& env) {
        env.database->Flush();
        mKept = true;
    }

protected:
    ~StoredOrTakenBack() = default;
    bool mKept = false;
};

// Takes back what a failed action made, the constraints the table did not have, the indexes
// they built on the fields it had and the NULLs a key took from them, and then the columns beyond those, so that the
// table is left as the action found it. New fields go to the end of the list; a primary key goes to its front. The
// action is kept only once the database has stored it: a failed flush takes it back as well.
class AddedColumnsGuard : public StoredOrTakenBack {
public:
    explicit AddedColumnsGuard(I_TableEx& table)
        : mTable(table), mHolder(query_interface<I_Constrainable>(&table)), mFields(table.get_FieldCount()) {
        mIndexed.reserve(mFields);
        mNullable.reserve(mFields);
        for (u16 i = 1; i <= mFields; ++i) {
            mIndexed.push_back(table.get_Field(i)->get_Indexed());
            mNullable.push_back(table.get_Field(i)->get_Nullable());
        }
        if (mHolder)
            for (u16 i = 1, n = mHolder->get_ConstraintCount(); i <= n; ++i)
                mConstraints.push_back(mHolder->get_Constraint(i));
    }
    ~AddedColumnsGuard() {
        if (mKept) return;
        try {
            for (u16 i = mHolder ? mHolder->get_ConstraintCount() : 0; i >= 1; --i) {
                const smart_ptr<I_Constraint> constraint = mHolder->get_Constraint(i);
                if (std::find(mConstraints.begin(), mConstraints.end(), constraint) == mConstraints.end())
                    mHolder->DropConstraint(constraint);
            }
            for (u16 i = 1; i <= mFields; ++i) {
                const smart_ptr<I_Field> field = mTable.get_Field(i);
                if (!mIndexed[i - 1] && field->get_Indexed()) field->put_Indexed(false);
                if (mNullable[i - 1] && !field->get_Nullable()) field->put_Nullable(true);
            }
            while (mTable.get_FieldCount() > mFields) mTable.DropField(mTable.get_Field(mTable.get_FieldCount()));
            if (const smart_ptr<I_Database> database = mTable.get_Database()) database->Flush();
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
    }

private:
    I_TableEx& mTable;
    const smart_ptr<I_Constrainable> mHolder;
    const u16 mFields;
    std::vector<bool> mIndexed;
    std::vector<bool> mNullable;
    std::vector<smart_ptr<I_Constraint>> mConstraints;
};

// A column that becomes NOT NULL has no value to give the records that hold NULL in it: each
// would get its type's empty value unasked, and a unique column a run of equal ones.
void RefuseStoredNulls(I_Field& column) {
    if (!column.get_Nullable()) return;
    const smart_ptr<BitSet> nulls = column.FindNulls(nullptr);
    if (!nulls || nulls->get_Count() == 0) return;
    const std::string text = "column \"" + column.get_Name().toUTF8() + "\" holds NULL in " +
                             std::to_string(nulls->get_Count()) +
                             " records; give them values before making it NOT NULL";
    throw xConstraintError(kor::err::kChangeRestricted, StringFromUTF8(text));
}

bool IsKeyKind(EConstraintKind kind) noexcept {
    return kind == kConstraintPrimaryKey || kind == kConstraintUnique || kind == kConstraintIndex ||
           kind == kConstraintForeignKey;
}

// The fields a constraint keeps indexed, taken before the constraint goes.
std::vector<smart_ptr<I_Field>> IndexedFieldsOf(const I_Constraint& constraint) {
    std::vector<smart_ptr<I_Field>> fields;
    if (!IsKeyKind(constraint.get_Kind())) return fields;
    for (u16 i = 1, n = constraint.get_FieldCount(); i <= n; ++i)
        if (smart_ptr<I_Field> field = constraint.get_Field(i)) fields.push_back(std::move(field));
    return fields;
}

// A dropped index or key takes the field's index with it, unless another constraint of the
// table still needs it; a unique index otherwise stays behind as a plain one.
void DropIndexesNoLongerNeeded(I_Constrainable& holder, const std::vector<smart_ptr<I_Field>>& fields) {
    for (const smart_ptr<I_Field>& field : fields) {
        if (!field->get_Indexed() || field->get_Type() == kTypeObjectPtr) continue;
        bool needed = false;
        for (u16 i = 1, n = holder.get_ConstraintCount(); i <= n && !needed; ++i) {
            const smart_ptr<I_Constraint> other = holder.get_Constraint(i);
            needed = other && IsKeyKind(other->get_Kind()) && other->RefersToField(field);
        }
        if (!needed) field->put_Indexed(false);
    }
}

// Puts back a key or an index of one field whose drop failed part way, or whose store failed:
// the same kind under the same name over the same field, which builds its index again. The drop
// is kept only once the database has stored it.
class DroppedKeyGuard : public StoredOrTakenBack {
public:
    DroppedKeyGuard(I_TableEx& table, I_Constrainable& holder, const I_Constraint& key)
        : mTable(table), mHolder(holder), mName(key.get_Name()), mKind(key.get_Kind()), mLevel(key.get_Level()) {
        if (mKind != kConstraintForeignKey && IsKeyKind(mKind) && key.get_FieldCount() == 1) mField = key.get_Field(1);
    }
    ~DroppedKeyGuard() {
        if (mKept || !mField) return;
        try {
            if (const smart_ptr<I_Constraint> left = mHolder.get_Constraint(mName)) mHolder.DropConstraint(left);
            const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
            const smart_ptr<I_Unknown> field(mField.get());
            if (mKind == kConstraintPrimaryKey)
                properties->Add(make_counted<Prop_PrimaryKey>(field));
            else if (mKind == kConstraintUnique)
                properties->Add(make_counted<Prop_Unique>(field));
            else
                properties->Add(make_counted<Prop_Indexed>(field));
            mHolder.ActivateConstraint(CreateConstraint(smart_ptr<I_Table>(&mTable), mName, mKind, mLevel,
                                                        mTable.get_IsTemporary(), properties));
            if (const smart_ptr<I_Database> database = mTable.get_Database()) database->Flush();
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
    }

private:
    I_TableEx& mTable;
    I_Constrainable& mHolder;
    const String mName;
    const EConstraintKind mKind;
    const EConstraintLevel mLevel;
    smart_ptr<I_Field> mField;
};

// Drops a constraint of the table and then the indexes that only it needed, and stores that.
void DropConstraintAndIndexes(SqlEnvironment& env, I_TableEx& table, I_Constrainable& holder,
                              const smart_ptr<I_Constraint>& constraint) {
    DroppedKeyGuard guard(table, holder, *constraint);
    const std::vector<smart_ptr<I_Field>> fields = IndexedFieldsOf(*constraint);
    holder.DropConstraint(constraint);
    DropIndexesNoLongerNeeded(holder, fields);
    guard.Keep(env);
}

}  // namespace

void DumpAlterActions(I_OStream& stream, const AlterActionList& actions) {
    for (u32 i = 1; i <= actions.get_Count(); ++i)
        if (const smart_ptr<Node_AlterAction>& action = actions.get_Item(i)) action->Dump(stream);
}

// ---------------------------------------------------------------- Node_AlterTable

Node_AlterTable::Node_AlterTable(const String& name, smart_ptr<AlterActionList> actions)
    : mName(name), mActions(actions ? std::move(actions) : make_counted<AlterActionList>()) {}

void Node_AlterTable::Dump(I_OStream& stream) {
    DumpLine(stream, "Alter_Table");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpAlterActions(stream, *mActions);
}

void Node_AlterTable::Check(SqlEnvironment* env) {
    ClearPlanPool(*env);
    const smart_ptr<I_TableEx> table = FindStoredTable(*env->database, mName, kAlterOfView);
    for (u32 i = 1; i <= mActions->get_Count(); ++i) mActions->get_Item(i)->CheckOn(*env, *table);
}

void Node_AlterTable::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const smart_ptr<I_TableEx> table = FindStoredTable(*env->database, mName, kAlterOfView);
    for (u32 i = 1; i <= mActions->get_Count(); ++i) {
        const smart_ptr<Node_AlterAction>& action = mActions->get_Item(i);
        action->ExecuteOn(*env, *table);
        if (!action->get_StoresItself()) env->database->Flush();
    }
    env->changeFlags |= 1;
}

// ---------------------------------------------------------------- ADD

Node_Alter_AddColumns::Node_Alter_AddColumns(smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints)
    : mFields(fields ? std::move(fields) : make_counted<FieldDefList>()),
      mConstraints(constraints ? std::move(constraints) : make_counted<ConstraintList>()) {}

void Node_Alter_AddColumns::Dump(I_OStream& stream) {
    DumpLine(stream, "AddColumn");
    DumpIndentGuard indent(stream);
    DumpFieldDefs(stream, *mFields);
    DumpTblConstraints(stream, *mConstraints);
}

void Node_Alter_AddColumns::CheckOn(SqlEnvironment& env, I_TableEx& table) {
    for (u32 i = 1; i <= mFields->get_Count(); ++i) {
        const smart_ptr<Node_FieldDef>& field = mFields->get_Item(i);
        CheckColumnNameIsFree(table, field->get_Name());
        field->Check(&env);
        if (table.get_RecordCount() != 0 && field->get_NotNull() && !field->get_Default())
            throw xConstraintError(kor::err::kNotNullFieldWithoutDefault, field->get_Name(), table.get_Name());
    }
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->CheckForNewColumn(env, &table);
}

void Node_Alter_AddColumns::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    if (mFields->get_Count() != 0) RefuseWhileInUse(table, mFields->get_Item(1)->get_Name(), ColumnAction::kAdd);
    AddedColumnsGuard guard(table);
    for (u32 i = 1; i <= mFields->get_Count(); ++i) mFields->get_Item(i)->AddTo(env, table);
    for (u32 i = 1; i <= mFields->get_Count(); ++i) mFields->get_Item(i)->CheckFormulaOn(table);
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->ExecuteOn(env, table);
    guard.Keep(env);
    NotifyConsumers(table);
    env.affectedCount = table.get_RecordCount();
    env.changeFlags |= 1;
}

Node_Alter_AddConstraints::Node_Alter_AddConstraints(smart_ptr<ConstraintList> constraints)
    : mConstraints(constraints ? std::move(constraints) : make_counted<ConstraintList>()) {}

void Node_Alter_AddConstraints::Dump(I_OStream& stream) {
    DumpLine(stream, "AddConstraints");
    DumpIndentGuard indent(stream);
    DumpTblConstraints(stream, *mConstraints);
}

void Node_Alter_AddConstraints::CheckOn(SqlEnvironment& env, I_TableEx& table) {
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->CheckOn(env, &table, String());
}

void Node_Alter_AddConstraints::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    AddedColumnsGuard guard(table);
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->ExecuteOn(env, table);
    guard.Keep(env);
    env.changeFlags |= 1;
}

// ---------------------------------------------------------------- CHANGE and MODIFY

Node_Alter_Change_Modify::Node_Alter_Change_Modify(const String& column, smart_ptr<Node_FieldDef> definition,
                                                   smart_ptr<ConstraintList> constraints)
    : mColumn(column),
      mDefinition(std::move(definition)),
      mConstraints(constraints ? std::move(constraints) : make_counted<ConstraintList>()) {}

void Node_Alter_Change_Modify::Dump(I_OStream& stream) {
    DumpLine(stream, "Alter_Change_Or_Modify");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mColumn);
    mDefinition->Dump(stream);
    DumpTblConstraints(stream, *mConstraints);
}

void Node_Alter_Change_Modify::CheckOn(SqlEnvironment& env, I_TableEx& table) {
    if (!table.get_Field(mColumn)) throw xFieldError(kor::err::kFieldNotFound, mColumn);
    if (mDefinition->get_Name().caseCompare(mColumn) != 0) CheckColumnNameIsFree(table, mDefinition->get_Name());
    mDefinition->Check(&env);
    if (!mDefinition->get_Method().isEmpty()) {
        const std::string what = "CHANGE or MODIFY of the column \"" + mColumn.toUTF8() +
                                 "\" into a calculated column; drop the column and ADD it with its METHOD";
        throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    }
    for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->CheckForNewColumn(env, &table);
}

void Node_Alter_Change_Modify::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    const smart_ptr<I_Field> old = table.get_Field(mColumn);
    if (!old) throw xFieldError(kor::err::kFieldNotFound, mColumn);
    RefuseWhileInUse(table, mColumn, ColumnAction::kDropOrChange);
    const u16 flags = mDefinition->MakeFieldFlags();
    if ((flags & kFieldNullable) == 0) RefuseStoredNulls(*old);
    // The column takes its new name first, so that the table makes and stores the new field
    // under it; a change that fails gives the old name back.
    const String oldName = old->get_Name();
    if (oldName != mDefinition->get_Name()) {
        const BrokenReader broken = FirstReaderBrokenBy(env, table, [&] { old->put_Name(mDefinition->get_Name()); });
        if (broken) {
            old->put_Name(oldName);
            NotifyConsumers(table);
            RefuseForReader(broken, ColumnWords(oldName, table));
        }
    }
    // The new field takes its default, NOT NULL and constraints before the table stores it: a
    // refused one, or a failed store, takes the whole change back.
    const auto finish = [&](const smart_ptr<I_Field>& changed) {
        // The table reads flags 0 as "keep the old ones"; a definition whose only option is NOT
        // NULL asks for exactly that word.
        if (flags == kFieldNoFlags && changed->get_Nullable()) changed->put_Nullable(false);
        mDefinition->ApplyDefault(env, changed);
        for (u32 i = 1; i <= mConstraints->get_Count(); ++i) mConstraints->get_Item(i)->ExecuteOn(env, table);
    };
    try {
        table.ChangeFieldTypeThen(old, mDefinition->get_TypeCode(), flags, mDefinition->BuildFieldProperties(), finish);
    } catch (const xException&) {
        try {
            if (old->get_Name() != oldName) {
                old->put_Name(oldName);
                env.database->Flush();
            }
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
        NotifyConsumers(table);
        throw;
    }
    NotifyConsumers(table);
    env.affectedCount = table.get_RecordCount();
    env.changeFlags |= 1;
}

// ---------------------------------------------------------------- actions on one column

Node_Alter_ColumnAction::Node_Alter_ColumnAction(smart_ptr<I_ENode> column) : mColumn(std::move(column)) {}

String Node_Alter_ColumnAction::get_ColumnName() const {
    const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(mColumn);
    return desc ? StringFromUTF8(desc->get_FieldNameText()) : String();
}

template <class Failure>
smart_ptr<I_Field> Node_Alter_ColumnAction::FindColumn(const I_TableEx& table, u32 code) const {
    const String name = get_ColumnName();
    smart_ptr<I_Field> field = table.get_Field(name);
    if (!field) throw Failure(code, name);
    return field;
}

Node_Alter_SetDefault::Node_Alter_SetDefault(smart_ptr<I_ENode> column, smart_ptr<I_ENode> value)
    : Node_Alter_ColumnAction(std::move(column)), mValue(std::move(value)) {}

void Node_Alter_SetDefault::Dump(I_OStream& stream) {
    DumpLine(stream, "SetDefault");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mColumn.get()));
    if (mValue) DumpNodeAndRelease(stream, query_interface<I_Node>(mValue.get()));
}

void Node_Alter_SetDefault::CheckOn(SqlEnvironment&, I_TableEx& table) {
    FindColumn<xKSQLException>(table, kor::err::kFieldNotFound);
}

void Node_Alter_SetDefault::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    const smart_ptr<I_Field> field = FindColumn<xKSQLException>(table, kor::err::kFieldNotFound);
    field->put_DefaultValue(EvaluateDefault(env, field, mValue));
    env.changeFlags |= 1;
}

Node_Alter_DropDefault::Node_Alter_DropDefault(smart_ptr<I_ENode> column)
    : Node_Alter_ColumnAction(std::move(column)) {}

void Node_Alter_DropDefault::Dump(I_OStream& stream) {
    DumpLine(stream, "DropDefault");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mColumn.get()));
}

void Node_Alter_DropDefault::CheckOn(SqlEnvironment&, I_TableEx& table) {
    FindColumn<xKSQLException>(table, kor::err::kFieldNotFound);
}

// A column without a default is left as it is: it has none, as asked.
void Node_Alter_DropDefault::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    const smart_ptr<I_Field> field = FindColumn<xKSQLException>(table, kor::err::kFieldNotFound);
    if (!field->get_DefaultValue()) return;
    field->put_DefaultValue(nullptr);
    env.changeFlags |= 1;
}

Node_Alter_DropColumn::Node_Alter_DropColumn(smart_ptr<I_ENode> column, u32 behavior)
    : Node_Alter_ColumnAction(std::move(column)), mBehavior(behavior) {}

void Node_Alter_DropColumn::Dump(I_OStream& stream) {
    DumpLine(stream, "DropColumn");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mColumn.get()));
    DumpNameValueLine(stream, static_cast<i32>(mBehavior), String("Cascade or Restrict"));
}

void Node_Alter_DropColumn::CheckOn(SqlEnvironment&, I_TableEx& table) {
    FindColumn<xFieldError>(table, kor::err::kFieldNotFound);
}

void Node_Alter_DropColumn::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    const smart_ptr<I_Field> column = FindColumn<xFieldError>(table, kor::err::kFieldNotFound);
    RefuseWhileInUse(table, column->get_Name(), ColumnAction::kDropOrChange);
    // A table's records live in its columns: without one the rows would be lost unasked.
    if (table.get_FieldCount() == 1) {
        const std::string what = "DROP COLUMN of \"" + column->get_Name().toUTF8() +
                                 "\", the last column of its table; ADD another column first, or DROP TABLE";
        throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    }
    if (mBehavior == kRestrict) RefuseChecksOverOtherColumns(table, column);
    // The column wears a free name while the views are asked; one that its own constraints or
    // formulas refuse is left to the drop, which refuses it for them.
    const String name = column->get_Name();
    BrokenReader broken;
    try {
        broken = FirstReaderBrokenBy(env, table, [&] { column->put_Name(FreeColumnName(table)); });
    } catch (const xException&) {
        // The rename was refused and nothing changed: the drop below refuses for the same reason.
    }
    if (column->get_Name() != name) column->put_Name(name);
    if (broken) {
        NotifyConsumers(table);
        RefuseForReader(broken, ColumnWords(name, table));
    }
    table.DropField(column);
    try {
        env.database->Flush();
    } catch (const xException&) {
        // The column is gone, values and all, and cannot come back; what this flush did not
        // store goes out with the next flush or the close.
    }
    NotifyConsumers(table);
    env.affectedCount = table.get_RecordCount();
    env.changeFlags |= 1;
}

// ---------------------------------------------------------------- DROP INDEX, constraint, PRIMARY KEY

namespace {

const char* KindWords(EConstraintKind kind) noexcept {
    switch (kind) {
        case kConstraintPrimaryKey:
            return "the primary key";
        case kConstraintUnique:
            return "a unique constraint";
        case kConstraintCheck:
            return "a check constraint";
        case kConstraintForeignKey:
            return "a foreign key";
        case kConstraintIndex:
            return "an index";
    }
    return "a constraint";
}

[[noreturn]] void RefuseDropOfNothing(const std::string& text) {
    throw xConstraintError(kor::err::kChangeRestricted, StringFromUTF8(text));
}

std::string Quoted(const String& name) { return "\"" + name.toUTF8() + "\""; }

// The constraint a DROP names, which must be there: a drop of nothing would report a change it
// never made.
smart_ptr<I_Constraint> ConstraintToDrop(I_TableEx& table, const String& name) {
    const smart_ptr<I_Constrainable> holder = query_interface<I_Constrainable>(&table);
    smart_ptr<I_Constraint> constraint = holder ? holder->get_Constraint(name) : nullptr;
    if (!constraint)
        RefuseDropOfNothing("Table " + Quoted(table.get_Name()) + " has no constraint or index named " + Quoted(name) +
                            ".");
    return constraint;
}

// DROP INDEX takes an index or a unique constraint; any other constraint of the name is told
// apart with the statement that drops it.
smart_ptr<I_Constraint> IndexToDrop(I_TableEx& table, const String& name) {
    const smart_ptr<I_Constrainable> holder = query_interface<I_Constrainable>(&table);
    smart_ptr<I_Constraint> index = holder ? holder->get_Constraint(name) : nullptr;
    if (!index) RefuseDropOfNothing("Table " + Quoted(table.get_Name()) + " has no index named " + Quoted(name) + ".");
    const EConstraintKind kind = index->get_Kind();
    if (kind == kConstraintIndex || kind == kConstraintUnique) return index;
    const std::string statement =
        kind == kConstraintPrimaryKey
            ? "ALTER TABLE " + table.get_Name().toUTF8() + " DROP PRIMARY KEY"
            : "ALTER TABLE " + table.get_Name().toUTF8() + " DROP CONSTRAINT " + name.toUTF8();
    RefuseDropOfNothing(Quoted(name) + " of table " + Quoted(table.get_Name()) + " is " + KindWords(kind) +
                        ", not an index; " + statement + " drops it.");
}

smart_ptr<I_Constraint> PrimaryKeyToDrop(const I_TableEx& table) {
    smart_ptr<I_Constraint> key = table.get_PrimaryKey();
    if (!key) RefuseDropOfNothing("Table " + Quoted(table.get_Name()) + " has no primary key.");
    return key;
}

}  // namespace

Node_Alter_DropIndex::Node_Alter_DropIndex(const String& name) : mName(name) {}

void Node_Alter_DropIndex::Dump(I_OStream& stream) {
    DumpLine(stream, "Drop Index");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
}

void Node_Alter_DropIndex::CheckOn(SqlEnvironment&, I_TableEx& table) { IndexToDrop(table, mName); }

void Node_Alter_DropIndex::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    DropConstraintAndIndexes(env, table, *query_interface<I_Constrainable>(&table), IndexToDrop(table, mName));
    env.changeFlags |= 1;
}

Node_Alter_DropConstraint::Node_Alter_DropConstraint(const String& name) : mName(name) {}

void Node_Alter_DropConstraint::Dump(I_OStream& stream) {
    DumpLine(stream, "Drop Constraint");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
}

void Node_Alter_DropConstraint::CheckOn(SqlEnvironment&, I_TableEx& table) { ConstraintToDrop(table, mName); }

void Node_Alter_DropConstraint::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    DropConstraintAndIndexes(env, table, *query_interface<I_Constrainable>(&table), ConstraintToDrop(table, mName));
    env.changeFlags |= 1;
}

void Node_Alter_DropPrimary::Dump(I_OStream& stream) { DumpLine(stream, "drop primary key"); }

void Node_Alter_DropPrimary::CheckOn(SqlEnvironment&, I_TableEx& table) { PrimaryKeyToDrop(table); }

void Node_Alter_DropPrimary::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    DropConstraintAndIndexes(env, table, *query_interface<I_Constrainable>(&table), PrimaryKeyToDrop(table));
    env.changeFlags |= 1;
}

// ---------------------------------------------------------------- RENAME

Node_Alter_Rename::Node_Alter_Rename(const String& name) : mName(name) {}

void Node_Alter_Rename::Dump(I_OStream& stream) {
    DumpLine(stream, "Rename");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
}

void Node_Alter_Rename::CheckOn(SqlEnvironment& env, I_TableEx&) {
    // The names CREATE TABLE takes, no others.
    if (!IsValidIdentifier(mName)) throw xTableError(kor::err::kInvalidTableName, mName);
    CheckTableNameIsUnique(*env.database, mName);
}

// The new name is kept only once the database has stored it; a failed store gives the table its
// old name back.
void Node_Alter_Rename::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    CheckTableNameIsUnique(*env.database, mName);
    const String oldName = table.get_Name();
    if (const BrokenReader broken = FirstReaderBrokenBy(env, table, [&] { table.put_Name(mName); })) {
        table.put_Name(oldName);
        NotifyConsumers(table);
        RefuseForReader(broken, "table \"" + oldName.toUTF8() + "\"");
    }
    try {
        env.database->Flush();
    } catch (const xException&) {
        try {
            table.put_Name(oldName);
            env.database->Flush();
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
        NotifyConsumers(table);
        throw;
    }
    NotifyConsumers(table);
    env.changeFlags |= 1;
}

}  // namespace kor::ksql
