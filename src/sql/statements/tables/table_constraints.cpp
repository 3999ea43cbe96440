/*
 * Turns UNIQUE, PRIMARY KEY, INDEX, CHECK and FOREIGN KEY clauses into constraints of a table.
 * CheckOn, or CheckForNewColumn for a column not yet added, throws on what it refuses; ExecuteOn
 * comes after it and relies on it, for instance on there being exactly one column. In the checks a
 * null table is one that does not exist yet, so tests against its fields and names are skipped.
 * Keyed and CHECK constraints pass a property container to CreateOnTable, which creates and
 * activates the constraint; a foreign key does this itself, or only sets the target of a pointer
 * column.
 */
#include "sql/statements/tables/table_constraints.h"

#include <vector>

#include "expressions/fields/field_desc.h"
#include "expressions/name_lists.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/database/sql_pools.h"
#include "sql/expressions/sql_compilers.h"

namespace kor::ksql {

namespace {

constexpr const char* kMultipleFieldConstraint =
    "an index or constraint over several columns; each covers one column (INDEX (a), UNIQUE (a))";

// A count of 0 is refused as well; callers pass 0 when there is no column list at all.
void CheckOneColumn(u32 count) {
    if (count != 1) throw xFeatureError(kor::err::kFeatureNotSupported, kMultipleFieldConstraint);
}

// The table a REFERENCES clause names: an existing table, or the one being given the key when
// the clause names it (a table may reference itself; the name matches in any letter case).
smart_ptr<I_Table> FindReferencedTable(SqlEnvironment& env, const String& name, const String& ownName) {
    if (smart_ptr<I_Table> table = env.database->get_Table(name)) return table;
    // Null stands for the table being given the key, and ExecuteOn puts its own table in its
    // place. While a new table is only being checked, the database cannot find its name yet, so
    // this comparison is what lets a self-reference through.
    if (!ownName.isEmpty() && name.caseCompare(ownName) == 0) return nullptr;
    return FindStoredTable(*env.database, name,
                           "a foreign key to %s, which is a view; a foreign key refers to a key of a table");
}

// The column that REFERENCES without a column list refers to: the primary key of the table.
smart_ptr<I_Field> PrimaryKeyOf(I_Table& target) {
    // A table without I_Constrainable is treated as one without a primary key. A primary key over
    // two columns is passed over too, since a foreign key here refers to one column.
    if (const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(&target))
        for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
            const smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
            if (c && c->get_Kind() == kConstraintPrimaryKey && c->get_FieldCount() == 1) return c->get_Field(1);
        }
    throw xKSQL_Semantic(err::kStatementNotValid,
                         String(u"REFERENCES \"") + target.get_Name() +
                             u"\" names no column, and the table has no primary key of one column; give it one, "
                             u"or name a unique column of it: REFERENCES " +
                             target.get_Name() + u" (column).");
}

}  // namespace

// ---------------------------------------------------------------- Tbl_Constraint

Tbl_Constraint::Tbl_Constraint(const std::string& name, EConstraintLevel level)
    : mName(StringFromUTF8(name)), mLevel(level) {}

void Tbl_Constraint::Dump(I_OStream& stream) {
    DumpLine(stream, "Table_Constraint");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpKind(stream);
}

void Tbl_Constraint::CheckNameIsFree(const I_TableEx* table) const {
    if (table != nullptr && !mName.isEmpty() && !table->IsConstraintNameFree(mName))
        throw xConstraintError(kor::err::kConstraintNameNotUnique, mName);
}

void Tbl_Constraint::CreateOnTable(SqlEnvironment& env, I_TableEx& table, EConstraintKind kind,
                                   const smart_ptr<const I_PropertyContainer>& properties) const {
    const smart_ptr<I_Table> owner(&table);
    const smart_ptr<I_Constraint> constraint =
        CreateConstraint(owner, mName, kind, mLevel, table.get_IsTemporary(), properties);
    // A null constraint is taken to mean that this kind is not made; it must be caught before
    // activation.
    if (!constraint) throw xFeatureError(kor::err::kFeatureNotSupported, "constraint kind");
    query_interface<I_Constrainable>(&table)->ActivateConstraint(constraint);
    // Set only after activation, so a throw on the way leaves the flag as it was.
    env.changeFlags |= 1;
}

// ---------------------------------------------------------------- UNIQUE, PRIMARY KEY, INDEX

Tbl_Constraint_Keyed::Tbl_Constraint_Keyed(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                           EConstraintLevel level, EConstraintKind kind)
    : Tbl_Constraint(name, level), mColumns(std::move(columns)), mKind(kind) {}

void Tbl_Constraint_Keyed::DumpColumns(I_OStream& stream, const char* label) {
    DumpLine(stream, label);
    DumpIndentGuard indent(stream);
    if (mColumns) mColumns->Dump(stream);
}

void Tbl_Constraint_Keyed::CheckOn(SqlEnvironment& env, I_TableEx* table, const String&) {
    // Must come first: the UNIQUE and INDEX versions of CheckAgainstTable read column 1 without
    // asking whether there is one.
    CheckOneColumn(mColumns ? mColumns->get_Names().get_Count() : 0);
    if (table != nullptr) {
        CheckAgainstTable(*table);
        CheckNameIsFree(table);
    }
    // Reached only when nothing above threw, so a refused constraint does not clear the pool.
    ClearPlanPool(env);
}

void Tbl_Constraint_Keyed::CheckForNewColumn(SqlEnvironment& env, I_TableEx*) {
    CheckOneColumn(mColumns ? mColumns->get_Names().get_Count() : 0);
    ClearPlanPool(env);
}

// Wraps the fields in the property that fits mKind and lets CreateOnTable do the rest. mColumns is
// used without a null test because the check has refused a missing list.
void Tbl_Constraint_Keyed::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    const Array<String>& names = mColumns->get_Names();
    const smart_ptr<ArrayOfSmartPtrs<I_Field>> fields = make_counted<ArrayOfSmartPtrs<I_Field>>();
    for (u32 i = 1; i <= names.get_Count(); ++i) {
        smart_ptr<I_Field> field = table.get_Field(names.get_Item(i));
        if (!field) throw xFieldError(kor::err::kFieldNotFound, names.get_Item(i));
        // An index the engine made for itself gives way to the one asked for here.
        DropEngineIndex(*field);
        // Moves the field away, so the engine index has to be dropped before this line, while
        // `field` is still set.
        fields->AddItem(std::move(field));
    }
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    const smart_ptr<I_Unknown> held(fields.get());
    // The kind is told twice, by the property's type here and by mKind in CreateOnTable; the two
    // must agree. INDEX takes the default branch.
    switch (mKind) {
        case kConstraintUnique:
            properties->Add(make_counted<Prop_Unique>(held));
            break;
        case kConstraintPrimaryKey:
            properties->Add(make_counted<Prop_PrimaryKey>(held));
            break;
        default:
            properties->Add(make_counted<Prop_Indexed>(held));
            break;
    }
    CreateOnTable(env, table, mKind, properties);
}

Tbl_Constraint_Unique::Tbl_Constraint_Unique(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                             EConstraintLevel level)
    : Tbl_Constraint_Keyed(name, std::move(columns), level, kConstraintUnique) {}

void Tbl_Constraint_Unique::CheckAgainstTable(const I_TableEx& table) const {
    // Only UNIQUE written on a column is refused for being there already; at other levels the test
    // is skipped. A column that does not exist passes here and is reported by ExecuteOn.
    if (mLevel != kConstraintOfField) return;
    const String& column = mColumns->get_Names().get_Item(1);
    if (const smart_ptr<I_Field> field = table.get_Field(column); field && field->get_Unique())
        throw xConstraintError(kor::err::kFieldAlreadyUnique, column);
}

Tbl_Constraint_Primary::Tbl_Constraint_Primary(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                               EConstraintLevel level)
    : Tbl_Constraint_Keyed(name, std::move(columns), level, kConstraintPrimaryKey) {}

void Tbl_Constraint_Primary::CheckAgainstTable(const I_TableEx& table) const {
    // Applies at every level, unlike the UNIQUE and INDEX tests, as a table has one primary key at
    // most. The error shows the requested name, or a placeholder for an unnamed key, beside the
    // existing key's name.
    if (const smart_ptr<I_Constraint> existing = table.get_PrimaryKey())
        throw xConstraintError(kor::err::kPrimaryKeyExists, table.get_Name(),
                               mName.isEmpty() ? String("[AUTO GENERATED]") : mName, existing->get_Name());
}

Tbl_Constraint_Index::Tbl_Constraint_Index(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                           EConstraintLevel level)
    : Tbl_Constraint_Keyed(name, std::move(columns), level, kConstraintIndex) {}

void Tbl_Constraint_Index::CheckAgainstTable(const I_TableEx& table) const {
    if (mLevel != kConstraintOfField) return;
    const String& column = mColumns->get_Names().get_Item(1);
    // A column whose only index is the engine's counts as not indexed: ExecuteOn drops that index
    // and makes the requested one.
    if (const smart_ptr<I_Field> field = table.get_Field(column);
        field && field->get_Indexed() && !HasOnlyEngineIndex(*field))
        throw xConstraintError(kor::err::kFieldAlreadyIndexed, column);
}

void Tbl_Constraint_Index::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    // The change flag is set as if an index had been made, but none is, and the table stays as it
    // is.
    if (mCheckOnly) {
        env.changeFlags |= 1;
        return;
    }
    Tbl_Constraint_Keyed::ExecuteOn(env, table);
}

// ---------------------------------------------------------------- CHECK

Tbl_Constraint_Check::Tbl_Constraint_Check(const std::string& name, smart_ptr<I_ENode> condition,
                                           EConstraintLevel level)
    : Tbl_Constraint(name, level), mCondition(std::move(condition)) {}

void Tbl_Constraint_Check::DumpKind(I_OStream& stream) {
    DumpLine(stream, "Check_Constraint");
    DumpIndentGuard indent(stream);
    if (mCondition) DumpNodeAndRelease(stream, query_interface<I_Node>(mCondition.get()));
}

// A CHECK written on a column may read one column only. CHECK (a > 0 AND a < 10) meets `a` twice,
// keeps one entry in `used` and passes; CHECK (a < b) finds `b` beside `a` and throws. Conditions
// at other levels are not limited.
void Tbl_Constraint_Check::CheckFieldCount(SqlEnvironment&, const I_TableEx* table) const {
    if (mLevel != kConstraintOfField || table == nullptr || !mCondition) return;
    // The names the condition reads, walked without recursion: a condition may be deep.
    std::vector<smart_ptr<I_ENode>> pending{mCondition};
    std::vector<smart_ptr<I_Field>> used;
    while (!pending.empty()) {
        const smart_ptr<I_ENode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        if (const smart_ptr<ENode_Field_Desc> column = ENode_Field_Desc::CastFrom(node)) {
            const smart_ptr<I_Field> field = table->get_Field(StringFromUTF8(column->get_FieldNameText()));
            if (!field) continue;
            bool known = false;
            // Fields are compared by object rather than by name text, so two spellings that
            // get_Field resolves to the same field count once.
            for (const smart_ptr<I_Field>& seen : used) known = known || seen.get() == field.get();
            if (!known) used.push_back(field);
            if (used.size() > 1) throw xKSQLException(err::kInvalidParameter);
            continue;
        }
        for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) pending.push_back(node->get_Child(i));
    }
}

void Tbl_Constraint_Check::CheckOn(SqlEnvironment& env, I_TableEx* table, const String&) {
    RefuseSubquery(mCondition, ERecordOnly::kCheck);
    CheckNameIsFree(table);
    CheckFieldCount(env, table);
    ClearPlanPool(env);
}

void Tbl_Constraint_Check::CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) { CheckOn(env, table, String()); }

void Tbl_Constraint_Check::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    // The table compiles the condition from its text against its own fields, as it does again
    // when its schema is read; the checked tree stays as the walker built it, so that the
    // statement can run again. Only a condition without a text goes as a tree.
    const smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    if (!mText.isEmpty())
        properties->Add(make_counted<Prop_CheckSql>(mText));
    else if (mCondition)
        properties->Add(make_counted<Prop_Check>(smart_ptr<I_Unknown>(mCondition.get())));
    CreateOnTable(env, table, kConstraintCheck, properties);
}

// ---------------------------------------------------------------- FOREIGN KEY

u32 Tbl_References_Specification::get_ColumnCount() const noexcept {
    return mColumns ? mColumns->get_Names().get_Count() : 0;
}

// Needs a column list; call it only once CheckOn has found one column.
const String& Tbl_References_Specification::get_Column() const { return mColumns->get_Names().get_Item(1); }

void Tbl_References_Specification::Dump(I_OStream& stream) {
    DumpLine(stream, "Foreign_Key");
    DumpIndentGuard indent(stream);
    if (mColumns) mColumns->Dump(stream);
    if (mReferences) mReferences->Dump(stream);
}

void Tbl_References_Specification::CheckOn(SqlEnvironment& env, const I_TableEx* table, const String& newTableName,
                                           bool newColumn) const {
    CheckOneColumn(get_ColumnCount());
    u32 referenced = mReferences ? mReferences->get_ColumnCount() : 0;
    // A column being added is not among the table's fields yet, and a table being created has none
    // to ask, so both skip the lookup; ExecuteOn makes it again when the field has to be there.
    if (table != nullptr && !newColumn) {
        const String& column = get_Column();
        const smart_ptr<I_Field> field = table->get_Field(column);
        if (!field) throw xFieldError(kor::err::kFieldNotFound, column);
        // A pointer column is linked to a whole table, so a named key column is refused.
        // `referenced` must still be the raw count here: further down 0 becomes 1 and the two
        // cases can no longer be told apart.
        if (field->get_Type() == kTypeObjectPtr && referenced != 0)
            throw xKSQL_Semantic(err::kReferencesOnObjectPtr, column);
    }
    // Without a column list the key refers to the other table's primary key.
    if (referenced == 0) referenced = 1;
    // REFERENCES t counts 0, becomes 1 and passes; REFERENCES t (a, b) counts 2 and is refused.
    if (referenced != 1)
        throw xKSQL_Semantic(err::kStatementNotValid,
                             "A foreign key refers to one column of the other table: REFERENCES t (column).");
    // Without mReferences, `referenced` was 0 and then 1, so the test above let it through; it
    // must be caught before mReferences is used.
    if (!mReferences) throw xKSQL_Semantic(err::kStatementNotValid);
    const String& ownName = table != nullptr ? table->get_Name() : newTableName;
    // Called for its exceptions; the table is not kept. Whether the named column exists, or a
    // primary key can stand in for it, is found out only in ExecuteOn.
    FindReferencedTable(env, mReferences->get_TableName(), ownName);
}

void Tbl_References_Specification::ExecuteOn(SqlEnvironment& env, I_TableEx& table, const String& name,
                                             EConstraintLevel level) const {
    const String& column = get_Column();
    const smart_ptr<I_Field> field = table.get_Field(column);
    if (!field) throw xFieldError(kor::err::kFieldNotFound, column);
    smart_ptr<I_Table> target = FindReferencedTable(env, mReferences->get_TableName(), table.get_Name());
    // A null target is a self-reference, as when table `t` has a column with REFERENCES t and
    // cannot be found by name yet.
    if (!target) target = smart_ptr<I_Table>(&table);

    if (field->get_Type() == kTypeObjectPtr) {
        // A pointer column needs no key: its link is pointed at the table instead.
        const smart_ptr<I_FldObjectPtr> pointer = query_interface<I_FldObjectPtr>(field.get());
        pointer->put_OnDeletion(static_cast<EOnDeletion>(mReferences->get_OnDelete()));
        pointer->put_Target(target);
        // No constraint object is made in this branch, so the clause's name goes to the link; an
        // empty one leaves the link's name alone. ON UPDATE is not used here either.
        if (!name.isEmpty())
            if (const smart_ptr<I_Link> link = query_interface<I_Link>(field.get())) link->put_Name(name);
        env.changeFlags |= 1;
        return;
    }
    smart_ptr<I_Field> key;
    // REFERENCES t takes the one-column primary key of `t`; REFERENCES t (id) takes its field
    // `id`. Both ways throw when there is no such column.
    if (mReferences->get_ColumnCount() == 0) {
        key = PrimaryKeyOf(*target);
    } else {
        const String& keyName = mReferences->get_Columns()->get_Names().get_Item(1);
        key = target->get_Field(keyName);
        if (!key) throw xFieldError(kor::err::kFieldNotFound, keyName);
    }
    // The link reads the pointer column through its index; the constraint factory's own index
    // of the column would stay out of the table's list and so never come into force.
    if (!field->get_Indexed()) field->put_Indexed(true);
    // The referenced field comes first and the referring one second; both are passed as I_Unknown,
    // so the compiler would not notice them swapped.
    const smart_ptr<PropertyContainer> properties = Create_ForeignKey_Properties(
        smart_ptr<I_Unknown>(key.get()), smart_ptr<I_Unknown>(field.get()),
        static_cast<EOnDeletion>(mReferences->get_OnDelete()), static_cast<EOnUpdate>(mReferences->get_OnUpdate()));
    const smart_ptr<I_Table> owner(&table);
    const smart_ptr<I_Constraint> constraint =
        CreateConstraint(owner, name, kConstraintForeignKey, level, table.get_IsTemporary(), properties);
    query_interface<I_Constrainable>(&table)->ActivateConstraint(constraint);
    env.changeFlags |= 1;
}

Tbl_Constraint_Reference::Tbl_Constraint_Reference(const std::string& name,
                                                   smart_ptr<Tbl_References_Specification> references,
                                                   EConstraintLevel level)
    : Tbl_Constraint(name, level), mReferences(std::move(references)) {}

void Tbl_Constraint_Reference::DumpKind(I_OStream& stream) {
    DumpLine(stream, "TableReference_Constraint");
    DumpIndentGuard indent(stream);
    if (mReferences) mReferences->Dump(stream);
}

void Tbl_Constraint_Reference::CheckOn(SqlEnvironment& env, I_TableEx* table, const String& newTableName) {
    CheckNameIsFree(table);
    mReferences->CheckOn(env, table, newTableName, false);
    ClearPlanPool(env);
}

void Tbl_Constraint_Reference::CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) {
    CheckNameIsFree(table);
    // `true` marks a column the table does not have yet, so CheckOn neither looks for it nor
    // applies the pointer column test. The empty name is used only for a null table.
    mReferences->CheckOn(env, table, String(), true);
    ClearPlanPool(env);
}

void Tbl_Constraint_Reference::ExecuteOn(SqlEnvironment& env, I_TableEx& table) {
    // Name and level live in the constraint, not in the specification, so they are handed over
    // with the call.
    mReferences->ExecuteOn(env, table, mName, mLevel);
}

void DumpFieldDefs(I_OStream& stream, const FieldDefList& fields) {
    for (u32 i = 1; i <= fields.get_Count(); ++i)
        if (const smart_ptr<Node_FieldDef>& field = fields.get_Item(i)) field->Dump(stream);
}

void DumpTblConstraints(I_OStream& stream, const ConstraintList& constraints) {
    for (u32 i = 1; i <= constraints.get_Count(); ++i)
        if (const smart_ptr<Tbl_Constraint>& constraint = constraints.get_Item(i)) constraint->Dump(stream);
}

}  // namespace kor::ksql
