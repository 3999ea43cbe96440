#pragma once

#include <string>
#include <utility>
#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "kor/field.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "sql/core/sql_node.h"

namespace kor {
class I_Table;
class Table_Indirect;
}  // namespace kor

namespace kor::ksql {

// The refusal of a star in the select list of a grouped query.
inline constexpr const char16_t* kGroupedStar =
    u"A grouped query shows its grouping keys and aggregates, and a star of its select list is neither: name the "
    u"columns, or aggregate them.";

// The most columns a query's rows hold: its result is a table, whose fields take the 16-bit IDs
// below the detached field's.
inline constexpr u32 kMaxQueryColumns = 65534;

// Refuses (0x0A000) `what`, a select list or a VALUES row, that holds `count` columns.
[[noreturn]] void ThrowTooManyColumns(const char* what, u32 count);

// One element of a select list: an expression with its alias, or one of the star forms. A star
// (* and t.*) shows a table's user fields without calculated ones; a double star (** and t.**)
// shows every field of the record, RecID and OID first, calculated fields included.
class SelectList_Elem : public SqlNode {
public:
    virtual bool IsAggregate() { return false; }
    // Adds the element's columns to a result table.
    virtual void AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) = 0;
    // Creates the element's field on the result table of a grouping.
    virtual void AddFieldTo(I_Table&) {}
    // 0x42508 unless the element is fit for a query grouped by `groupBy`.
    virtual void CheckAgainstGroupBy(const ArrayOfSmartPtrs<I_ENode>& groupBy);
    // The 1-based position of the named column among the element's columns, or 0 after adding
    // the element's column count to `offset`. An empty qualifier is none.
    virtual u32 FindColumn(const std::string& qualifier, const std::string& name, u32& offset) = 0;
    virtual u32 get_JoinIndex() { return 0; }
    // How many columns the element adds; valid after `Check`.
    virtual u32 get_ColumnCount() = 0;
    // The fields a star form shows, each with its table's FROM-list position; nothing for an
    // expression.
    using ShownField = std::pair<u32, smart_ptr<I_FieldEx>>;
    virtual void ListFields(std::vector<ShownField>&) {}

protected:
    ~SelectList_Elem() override = default;
};

// An expression with an optional alias. The alias is kept as written (UTF-8); checking or
// adding the column fills an empty one, and the filled name stays.
class SelectList_Elem_Expr final : public SelectList_Elem {
public:
    SelectList_Elem_Expr(smart_ptr<I_ENode> expression, std::string alias);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    bool IsAggregate() override;
    void AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) override;
    void AddFieldTo(I_Table& table) override;
    void CheckAgainstGroupBy(const ArrayOfSmartPtrs<I_ENode>& groupBy) override;
    u32 FindColumn(const std::string& qualifier, const std::string& name, u32& offset) override;
    u32 get_JoinIndex() override;
    u32 get_ColumnCount() override { return 1; }

    const smart_ptr<I_ENode>& get_Expression() const noexcept { return mExpression; }
    const std::string& get_Alias() const noexcept { return mAlias; }
    void put_Alias(std::string alias) { mAlias = std::move(alias); }
    // Puts back the expression as written, for a run that binds it anew.
    void put_Expression(smart_ptr<I_ENode> expression) {
        mExpression = std::move(expression);
        mWritten = nullptr;
    }

private:
    ~SelectList_Elem_Expr() override = default;

    smart_ptr<I_ENode> mExpression;
    // The column reference as written, kept when preparing replaced it: ORDER BY finds the
    // column by the written name.
    smart_ptr<I_ENode> mWritten;
    std::string mAlias;
    // The alias as the column's name, made again only when the alias changed since.
    std::string mNamedAlias;
    String mColumnName;
};

// * and **: the fields of every FROM table, in FROM order.
class SelectList_Elem_Star : public SelectList_Elem {
public:
    SelectList_Elem_Star() : mTables(10) {}

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) override;
    u32 FindColumn(const std::string& qualifier, const std::string& name, u32& offset) override;
    u32 get_ColumnCount() override;
    void ListFields(std::vector<ShownField>& fields) override;

protected:
    ~SelectList_Elem_Star() override = default;
    virtual bool get_AllFields() const { return false; }

    ArrayOfSmartPtrs<I_Table> mTables;
};

class SelectList_Elem_DoubleStar final : public SelectList_Elem_Star {
public:
    void Dump(I_OStream& stream) override;

private:
    ~SelectList_Elem_DoubleStar() override = default;
    bool get_AllFields() const override { return true; }
};

// t.* and t.**: the fields of one FROM table, named by its alias or its name.
class SelectList_Elem_TableStar : public SelectList_Elem {
public:
    explicit SelectList_Elem_TableStar(std::string tableName) : mTableName(std::move(tableName)) {}

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void AddColumnsTo(Table_Indirect& table, SqlEnvironment& env) override;
    u32 FindColumn(const std::string& qualifier, const std::string& name, u32& offset) override;
    u32 get_JoinIndex() override { return mJoinIndex; }
    u32 get_ColumnCount() override;
    void ListFields(std::vector<ShownField>& fields) override;

protected:
    ~SelectList_Elem_TableStar() override = default;
    virtual bool get_AllFields() const { return false; }

    std::string mTableName;
    I_Table* mTable = nullptr;  // borrowed: the FROM list and the database keep it
    u32 mJoinIndex = 0;
};

class SelectList_Elem_TableDoubleStar final : public SelectList_Elem_TableStar {
public:
    using SelectList_Elem_TableStar::SelectList_Elem_TableStar;

    void Dump(I_OStream& stream) override;

private:
    ~SelectList_Elem_TableDoubleStar() override = default;
    bool get_AllFields() const override { return true; }
};

// The select list of a simple SELECT.
class Node_SelectList final : public SqlNode {
public:
    explicit Node_SelectList(const smart_ptr<ArrayOfSmartPtrs<SelectList_Elem>>& elements);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void AddColumnsTo(Table_Indirect& table, SqlEnvironment& env);
    void AddFieldsTo(I_Table& table);
    // The 1-based position of the named column among all columns of the list, or 0.
    u32 FindColumn(const std::string& qualifier, const std::string& name);
    // The number of columns the list adds; valid after `Check`.
    u32 get_ColumnCount();

    const ArrayOfSmartPtrs<SelectList_Elem>& get_Elements() const noexcept { return mElements; }
    // Appends an element (PIVOT adds its columns so) and updates the two flags.
    void AddElement(smart_ptr<SelectList_Elem> element);
    bool get_HasPlain() const noexcept { return mHasPlain != 0; }
    bool get_HasAggregate() const noexcept { return mHasAggregate != 0; }
    // Reads the two flags again from the elements.
    void RecomputeFlags();
    // Puts `element` at `position` (from 1); PIVOT replaces its value columns so.
    void put_Element(u32 position, smart_ptr<SelectList_Elem> element) {
        mElements.put_Item(position, std::move(element));
        RecomputeFlags();
    }

private:
    ~Node_SelectList() override = default;

    ArrayOfSmartPtrs<SelectList_Elem> mElements;
    u8 mHasPlain = 0;
    u8 mHasAggregate = 0;
};

// The columns of a table that a star form shows: user fields without calculated ones, or
// every field of the record.
u32 StarColumnCount(const I_Table& table, bool allFields);

}  // namespace kor::ksql
