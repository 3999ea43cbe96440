#pragma once

#include <string>

#include "expressions/name_lists.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/string.h"
#include "kshared/props/property_container.h"
#include "sql/core/sql_node.h"

namespace kor {
class ENode_TypeDef;
}  // namespace kor

namespace kor::ksql {

class SqlEnvironment;

// One column of CREATE TABLE, or of ALTER TABLE ADD, CHANGE and MODIFY: its name, its declared
// type, its options and its default. The constraints written on the column are not kept here;
// the walker appends them to the statement's constraint list.
class Node_FieldDef final : public SqlNode {
public:
    void put_Name(const String& name) { mName = name; }
    void put_Type(smart_ptr<ENode_TypeDef> type);
    void put_Default(smart_ptr<I_ENode> value) { mDefault = std::move(value); }
    // The SQL expression of a calculated column, as the literal after METHOD holds it.
    void put_MethodText(const std::string& text);
    void put_NotNull() noexcept { mNotNull = true; }
    void put_Words() noexcept { mWords = true; }
    void put_Compressed() noexcept { mCompressed = true; }
    void put_Autoincrement() noexcept { mAutoincrement = true; }

    const String& get_Name() const noexcept { return mName; }
    const smart_ptr<ENode_TypeDef>& get_Type() const noexcept { return mType; }
    const smart_ptr<I_ENode>& get_Default() const noexcept { return mDefault; }
    const String& get_Method() const noexcept { return mMethod; }
    bool get_NotNull() const noexcept { return mNotNull; }
    bool get_Words() const noexcept { return mWords; }
    bool get_Compressed() const noexcept { return mCompressed; }
    bool get_Autoincrement() const noexcept { return mAutoincrement; }
    // The declared type code; kTypeEmpty when no type was given.
    VALUE_TYPE get_TypeCode() const noexcept;

    void Dump(I_OStream& stream) override;
    // A valid column name (0x80502) and a type (0x8050A).
    void Check(SqlEnvironment* env) override;

    // The flags word of the field: an ObjectPtr is always indexed and takes only NOT NULL of
    // the options; other types follow them all.
    u16 MakeFieldFlags() const noexcept;
    // Lengths, precision and scale of the declared type, and the method text.
    smart_ptr<PropertyContainer> BuildFieldProperties() const;
    // Adds the field to `table` and gives it the default.
    smart_ptr<I_Field> AddTo(SqlEnvironment& env, I_Table& table) const;
    // Refuses a formula that does not compile over `table`, which holds every column of the
    // statement by now, or that reads its own column: such a column would be NULL in every
    // record. An unknown name fails with the compiler's own error.
    void CheckFormulaOn(I_Table& table) const;
    // Evaluates the default, once, into a value of the field's type and makes it the field's
    // default. Literals are read in the database's formats and the clock forms give the time of
    // this call. Nothing without a default.
    void ApplyDefault(SqlEnvironment& env, const smart_ptr<I_Field>& field) const;

private:
    ~Node_FieldDef() override = default;

    String mName;
    smart_ptr<ENode_TypeDef> mType;
    smart_ptr<I_ENode> mDefault;
    bool mNotNull = false;
    bool mWords = false;
    bool mAutoincrement = false;
    bool mCompressed = false;
    String mMethod;
};

// Evaluates `expression` once, without a current record, into a copy of a value of `field`'s
// type: the value a default clause stands for.
smart_ptr<I_Value> EvaluateDefault(SqlEnvironment& env, const smart_ptr<I_Field>& field,
                                   const smart_ptr<I_ENode>& expression);

// The REFERENCES part of a foreign key: the referenced table and columns, the match kind and
// the two referential actions. The constraint that holds it does the work.
class Fld_References_Specification final : public SqlNode {
public:
    // The action codes, also the kernel's `EOnDeletion` and `EOnUpdate` values.
    enum Action : u32 { kSetNull = 1, kCascade = 2, kRestrict = 3, kSetDefault = 4 };

    void put_TableName(const String& name) { mTableName = name; }
    void put_Columns(smart_ptr<Name_List> columns) { mColumns = std::move(columns); }
    void put_Match(bool full) noexcept { mMatch = full; }
    void put_OnUpdate(u32 action) noexcept { mOnUpdate = action; }
    void put_OnDelete(u32 action) noexcept { mOnDelete = action; }

    const String& get_TableName() const noexcept { return mTableName; }
    const smart_ptr<Name_List>& get_Columns() const noexcept { return mColumns; }
    // The number of referenced columns; 0 when the clause names none.
    u32 get_ColumnCount() const noexcept;
    bool get_Match() const noexcept { return mMatch; }
    u32 get_OnUpdate() const noexcept { return mOnUpdate; }
    u32 get_OnDelete() const noexcept { return mOnDelete; }

    void Dump(I_OStream& stream) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Fld_References_Specification() override = default;

    String mTableName;
    smart_ptr<Name_List> mColumns;
    bool mMatch = true;  // FULL; PARTIAL is kept and changes nothing
    u32 mOnUpdate = kRestrict;
    u32 mOnDelete = kRestrict;
};

}  // namespace kor::ksql
