/*
 * Turns the written elements of a select list into result columns and answers questions about
 * them: how many there are, where a named one stands, whether a grouped query may show it.
 * Checking comes first, since it binds expressions and gives the star forms their tables; finding,
 * counting and adding columns then work from that state. Expressions hand over a field or a
 * computed value, while the stars expand through one shared field listing, which keeps positions
 * and added columns in the same order. Declared view column names are drawn from the environment
 * one per column across the whole list.
 */
#include "sql/query/select_list.h"

#include <vector>

#include "expressions/fields/field_desc.h"
#include "expressions/node.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "table/indirect/table_indirect.h"

namespace kor::ksql {

namespace {

bool EqualsNoCase(const String& a, const String& b) { return a.caseCompare(b) == 0; }

}  // namespace

// `what` opens the message, so it is a noun phrase with its article: "a select list" and 70000
// give "a select list of 70000 columns; a query gives at most 65534, so split it into several".
void ThrowTooManyColumns(const char* what, u32 count) {
    const std::string text = std::string(what) + " of " + std::to_string(count) + " columns; a query gives at most " +
                             std::to_string(kMaxQueryColumns) + ", so split it into several";
    throw xFeatureError(err::kFeatureNotSupported, String(text.c_str()));
}

namespace {

// Whether the query defines a view or a WITH query that names its columns.
bool HasViewNames(const SqlEnvironment& env) { return env.viewColumnNames && env.viewColumnNames->HasColumnNames(); }

// The fields a star form shows of `table`, in their order, read in one pass.
std::vector<smart_ptr<I_FieldEx>> StarFields(const I_Table& table, bool allFields) {
    std::vector<smart_ptr<I_FieldEx>> fields;
    if (allFields) {
        const smart_ptr<I_TableEx> ex = query_interface<I_TableEx>(const_cast<I_Table*>(&table));
        const smart_ptr<I_Record> record = ex->get_Record();
        fields.reserve(record->get_FieldCount());
        for (u16 p = 1, n = record->get_FieldCount(); p <= n; ++p) fields.push_back(record->get_Field(p));
        return fields;
    }
    fields.reserve(table.get_FieldCount());
    for (u16 p = 1, n = table.get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_Field> field = table.get_Field(p);
        if (!field->get_IsMethod()) fields.push_back(query_interface<I_FieldEx>(field));
    }
    return fields;
}

// Adds the columns a star form shows of `table`, each under the next declared view column
// name when the environment holds some.
void AddStarColumns(Table_Indirect& result, SqlEnvironment& env, const I_Table& table, bool allFields, u32 joinIndex) {
    for (const smart_ptr<I_FieldEx>& field : StarFields(table, allFields)) {
        const String* name = HasViewNames(env) ? env.viewColumnNames->NextColumnName() : nullptr;
        result.AddColumns(field, name != nullptr ? *name : String(), static_cast<u16>(joinIndex));
    }
}

// The position among the star columns of `table` of the field named `name`, or 0.
u32 FindStarColumn(const I_Table& table, bool allFields, const String& name) {
    // The first match wins and case is ignored: among id, name and city, NAME is found at j = 1
    // and gives 2.
    const std::vector<smart_ptr<I_FieldEx>> fields = StarFields(table, allFields);
    for (u32 j = 0; j < fields.size(); ++j)
        if (EqualsNoCase(fields[j]->get_Name(), name)) return j + 1;
    return 0;
}

}  // namespace

// Counts without building the field list, but must follow the same rule as StarFields: FindColumn
// adds these counts to positions found there, so a difference would shift the columns that come
// after the star.
u32 StarColumnCount(const I_Table& table, bool allFields) {
    if (allFields) return query_interface<I_TableEx>(const_cast<I_Table*>(&table))->get_Record()->get_FieldCount();
    u32 count = 0;
    for (u16 p = 1, n = table.get_FieldCount(); p <= n; ++p)
        if (!table.get_Field(p)->get_IsMethod()) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// The element base

void SelectList_Elem::CheckAgainstGroupBy(const ArrayOfSmartPtrs<I_ENode>&) {
    throw xWordedError(0x42508, kGroupedStar);
}

// ---------------------------------------------------------------------------------------------
// An expression

SelectList_Elem_Expr::SelectList_Elem_Expr(smart_ptr<I_ENode> expression, std::string alias)
    : mExpression(std::move(expression)), mAlias(std::move(alias)) {}

void SelectList_Elem_Expr::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList_Elem_Expr");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mExpression.get()));
    DumpLine(stream, mAlias.c_str());
}

void SelectList_Elem_Expr::Check(SqlEnvironment* env) {
    if (!mExpression) throw xMethodError(0x90504, "<empty>");
    smart_ptr<I_ENode> replacement = mExpression->Prepare(env);
    if (!replacement) return;
    if (const smart_ptr<ENode_Field_Desc> written = ENode_Field_Desc::CastFrom(mExpression)) {
        // Kept before mExpression is overwritten below. The alias is taken only when the reference
        // became a field node; bound to another kind of node, it stays empty here and gets its
        // name in AddColumnsTo.
        mWritten = mExpression;
        if (mAlias.empty() && replacement->get_NodeKind() == kNodeField) mAlias = written->get_FieldNameText();
    }
    mExpression = std::move(replacement);
}

bool SelectList_Elem_Expr::IsAggregate() { return mExpression && mExpression->IsAggregate(); }

u32 SelectList_Elem_Expr::get_JoinIndex() { return mExpression ? mExpression->get_JoinIndex() : 0; }

void SelectList_Elem_Expr::AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) {
    // A declared view column name replaces even an alias written with AS. NextColumnName advances
    // a shared list, so it must be called just once for each column.
    if (HasViewNames(env))
        if (const String* name = env.viewColumnNames->NextColumnName()) mAlias = name->toUTF8();
    // The number counts the fields already in the table, not the elements: after a star that gave
    // three columns, the next unnamed expression is No_name4.
    if (mAlias.empty()) mAlias = "No_name" + std::to_string(table.get_FieldCount() + 1);
    if (mColumnName.isEmpty() || mNamedAlias != mAlias) {
        mColumnName = StringFromUTF8(mAlias);
        mNamedAlias = mAlias;
    }
    const String& alias = mColumnName;
    // A pointed field names the target's field, but its values belong to the source's records.
    if (mExpression->get_NodeKind() == kNodeField && mExpression->get_SpecialTag() != kTagPointedField)
        if (const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(mExpression->get_Field())) {
            // A real field is added together with the join index of the table it comes from. A
            // field node without I_FieldEx falls through and is added as a computed column.
            table.AddColumns(field, alias, static_cast<u16>(mExpression->get_JoinIndex()));
            return;
        }
    table.AddComputedColumn(mExpression, alias);
}

void SelectList_Elem_Expr::AddFieldTo(I_Table& table) {
    u16 flags = 0;
    u32 length = 0;
    VALUE_TYPE type = mExpression->get_FieldType(flags, length);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer);
    if (type == kTypeString || type == kTypeVarChar) properties->Add(new Prop_MaxLen(length));
    // The result table holds record IDs, object pointers and OIDs as plain numbers, so its own
    // fields do not take over those special types.
    if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    table.AddField(StringFromUTF8(mAlias), type, flags, properties);
}

void SelectList_Elem_Expr::CheckAgainstGroupBy(const ArrayOfSmartPtrs<I_ENode>& groupBy) {
    smart_ptr<ArrayOfSmartPtrs<I_Field>> fields(new ArrayOfSmartPtrs<I_Field>(groupBy.get_Count()));
    // A column of a statement around a subquery is a key that lets no inner column pass.
    bool keyed = false;
    for (const smart_ptr<I_ENode>& item : groupBy) {
        if (item && item->get_NodeKind() == kNodeField)
            if (smart_ptr<I_Field> field = item->get_Field()) fields->AddItem(field);
        if (item && item->get_SpecialTag() == kTagOuterColumn) keyed = true;
    }
    // With no field key and no outer column, for example GROUP BY a + b alone, there is nothing to
    // test against and the element passes.
    if (fields->get_IsEmpty() && !keyed) return;
    if (IsAggregate() || mExpression->UsesOnlyFields(fields)) return;
    // An expression without AS has a made-up name, which the user never wrote.
    const bool named = !mAlias.empty() && mAlias.rfind("No_name", 0) != 0;
    // An alias total gives column "total" and the hint MAX(total); without a written alias the
    // message says "a computed column" and uses MAX(a) as a sample.
    const std::u16string name = named ? StringFromUTF8(mAlias).toU16() : u"a";
    const std::u16string column = named ? u"column \"" + name + u"\"" : u"a computed column";
    throw xWordedError(0x42508, u"A grouped query shows its grouping keys and aggregates, and " + column +
                                    u" of its select list is neither: name it in GROUP BY, or aggregate it (MAX(" +
                                    name + u")).");
}

u32 SelectList_Elem_Expr::FindColumn(const std::string& qualifier, const std::string& name, u32& offset) {
    // An alias belongs to no table, so a qualified name such as t.total does not match it; the
    // comparison is exact, including case.
    if (!mAlias.empty() && qualifier.empty() && name == mAlias) return 1;
    // After Check the expression may be a bound field, so the saved reference is preferred. When
    // there is one without a pointed name, its text alone decides; otherwise the name and table of
    // the bound field are compared, ignoring case.
    const smart_ptr<ENode_Field_Desc> written = ENode_Field_Desc::CastFrom(mWritten ? mWritten : mExpression);
    if (written && written->get_PointedNameText().empty()) {
        if (written->get_FieldNameText() == name && (qualifier.empty() || written->get_QualifierText() == qualifier))
            return 1;
    } else if (mExpression && mExpression->get_NodeKind() == kNodeField) {
        if (const smart_ptr<I_Field> field = mExpression->get_Field()) {
            const bool named = EqualsNoCase(field->get_Name(), StringFromUTF8(name));
            const smart_ptr<I_Table> table = mExpression->get_Table();
            if (named && (qualifier.empty() || (table && EqualsNoCase(table->get_Name(), StringFromUTF8(qualifier)))))
                return 1;
        }
    }
    ++offset;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// * and **

void SelectList_Elem_Star::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList_Elem_Star");
    DumpIndentGuard indent(stream);
    DumpLine(stream, "Fields from table (*)");
}

void SelectList_Elem_DoubleStar::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList_Elem_DoubleStar");
    DumpIndentGuard indent(stream);
    DumpLine(stream, "Fields from tables (**)");
}

void SelectList_Elem_Star::Check(SqlEnvironment* env) {
    // An element can be checked again for a later run; without emptying, each run would append its
    // tables and repeat the columns. The index in mTables equals the FROM position, which
    // AddColumnsTo passes on as the join index.
    mTables.MakeEmpty();
    for (const smart_ptr<TableOrAlias>& entry : *env->tables) mTables.AddItem(entry->table);
}

void SelectList_Elem_Star::AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) {
    for (u32 i = 1; i <= mTables.get_Count(); ++i) AddStarColumns(table, env, *mTables.get_Item(i), get_AllFields(), i);
}

void SelectList_Elem_Star::ListFields(std::vector<ShownField>& fields) {
    for (u32 i = 1; i <= mTables.get_Count(); ++i) {
        for (const smart_ptr<I_FieldEx>& field : StarFields(*mTables.get_Item(i), get_AllFields()))
            fields.emplace_back(i, field);
    }
}

u32 SelectList_Elem_Star::get_ColumnCount() {
    u32 count = 0;
    for (const smart_ptr<I_Table>& table : mTables) count += StarColumnCount(*table, get_AllFields());
    return count;
}

u32 SelectList_Elem_Star::FindColumn(const std::string& qualifier, const std::string& name, u32& offset) {
    const String wanted = StringFromUTF8(name);
    const String table = StringFromUTF8(qualifier);
    // `before` counts the columns of the tables already passed, including those the qualifier
    // ruled out. With a first table of 3 columns and a match at 2 in the second, the result is 5;
    // `offset` changes only when nothing matches.
    u32 before = 0;
    for (const smart_ptr<I_Table>& item : mTables) {
        if (qualifier.empty() || EqualsNoCase(item->get_Name(), table))
            if (const u32 found = FindStarColumn(*item, get_AllFields(), wanted)) return before + found;
        before += StarColumnCount(*item, get_AllFields());
    }
    offset += before;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// t.* and t.**

void SelectList_Elem_TableStar::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList_Elem_TableStar");
    DumpIndentGuard indent(stream);
    DumpLine(stream, "Fields from table");
}

void SelectList_Elem_TableDoubleStar::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList_Elem_TableDoubleStar");
    DumpIndentGuard indent(stream);
    DumpLine(stream, "Fields from table");
}

void SelectList_Elem_TableStar::Check(SqlEnvironment* env) {
    const String name = StringFromUTF8(mTableName);
    const FoundTableRef found = FindTableRefByName(*env->tables, name);
    if (!found.table) throw xTableError(0x70503, name);
    mTable = found.table.get();
    mJoinIndex = found.position;
}

void SelectList_Elem_TableStar::AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) {
    // Needs a successful Check, because mTable is dereferenced here; listing, counting and finding
    // instead treat an unchecked element as one without columns.
    AddStarColumns(table, env, *mTable, get_AllFields(), mJoinIndex);
}

void SelectList_Elem_TableStar::ListFields(std::vector<ShownField>& fields) {
    if (mTable == nullptr) return;
    for (const smart_ptr<I_FieldEx>& field : StarFields(*mTable, get_AllFields()))
        fields.emplace_back(mJoinIndex, field);
}

u32 SelectList_Elem_TableStar::get_ColumnCount() { return mTable ? StarColumnCount(*mTable, get_AllFields()) : 0; }

u32 SelectList_Elem_TableStar::FindColumn(const std::string& qualifier, const std::string& name, u32& offset) {
    if (mTable == nullptr) return 0;
    if (qualifier.empty() || EqualsNoCase(mTable->get_Name(), StringFromUTF8(qualifier)))
        if (const u32 found = FindStarColumn(*mTable, get_AllFields(), StringFromUTF8(name))) return found;
    offset += get_ColumnCount();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The list

Node_SelectList::Node_SelectList(const smart_ptr<ArrayOfSmartPtrs<SelectList_Elem>>& elements)
    : mElements(elements ? std::max<u32>(elements->get_Count(), 1) : 1) {
    if (elements)
        for (const smart_ptr<SelectList_Elem>& element : *elements) mElements.AddItem(element);
    RecomputeFlags();
}

// SELECT a, MAX(b) sets both flags, and an empty list sets neither. Stars count as plain. The
// flags only go from 0 to 1 within the loop, so it can stop once both are set.
void Node_SelectList::RecomputeFlags() {
    mHasPlain = 0;
    mHasAggregate = 0;
    for (const smart_ptr<SelectList_Elem>& element : mElements) {
        if (element->IsAggregate())
            mHasAggregate = 1;
        else
            mHasPlain = 1;
        if (mHasAggregate && mHasPlain) break;
    }
}

void Node_SelectList::AddElement(smart_ptr<SelectList_Elem> element) {
    mElements.AddItem(std::move(element));
    RecomputeFlags();
}

void Node_SelectList::Dump(I_OStream& stream) {
    DumpLine(stream, "SelectList");
    DumpIndentGuard indent(stream);
    for (const smart_ptr<SelectList_Elem>& element : mElements) element->Dump(stream);
}

void Node_SelectList::Check(SqlEnvironment* env) {
    for (u32 i = 1; i <= mElements.get_Count(); ++i) {
        // Positions start at 1 and are set before the element is checked, so that preparing sees
        // the number of the element it is working on.
        env->selectListPosition = i;
        mElements.get_Item(i)->Check(env);
    }
    // Preparing may have shown aggregates that the written tree did not.
    RecomputeFlags();
    // Counted only now, because the stars have no tables before their Check; 65534 columns pass
    // and 65535 are refused.
    if (const u32 count = get_ColumnCount(); count > kMaxQueryColumns) ThrowTooManyColumns("a select list", count);
}

void Node_SelectList::AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) {
    // Each pass over the list begins with the first declared name; otherwise a second pass would
    // go on after the last name used.
    if (HasViewNames(env)) env.viewColumnNames->RestartColumnNames();
    for (const smart_ptr<SelectList_Elem>& element : mElements) element->AddColumnsTo(table, env);
}

void Node_SelectList::AddFieldsTo(I_Table& table) {
    for (const smart_ptr<SelectList_Elem>& element : mElements) element->AddFieldTo(table);
}

// An element that does not match adds its column count to `offset`, and the one that matches
// returns its position within itself. For a, t.*, b with three columns in t, none of them named b,
// finding b leaves `offset` at 1 + 3 = 4 and returns 1 + 4 = 5. With duplicate names the leftmost
// column wins.
u32 Node_SelectList::FindColumn(const std::string& qualifier, const std::string& name) {
    u32 offset = 0;
    for (const smart_ptr<SelectList_Elem>& element : mElements)
        if (const u32 position = element->FindColumn(qualifier, name, offset)) return position + offset;
    return 0;
}

u32 Node_SelectList::get_ColumnCount() {
    u32 count = 0;
    for (const smart_ptr<SelectList_Elem>& element : mElements) count += element->get_ColumnCount();
    return count;
}

}  // namespace kor::ksql
