/*
 * Makes calculated columns from formula text and reads their values as numbers; a test needs a
 * formula compiler installed before such a text can bind.
 */
#pragma once

// Columns with formulas, over the compiler double.

#include "fields/support/columns.h"
#include "kshared/props/named_properties.h"
#include "support/doubles/formula_compiler_double.h"

namespace kor::test {

inline smart_ptr<I_PropertyContainer> FormulaProperties(const char* text) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MethodSql(String(text)));
    return properties;
}

inline smart_ptr<I_FieldEx> AddFormula(const smart_ptr<TestTable>& table, const char* name, const char* text,
                                       VALUE_TYPE type = kTypeLLong, u16 flags = kFieldNoFlags) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String(name), type, flags, FormulaProperties(text));
    field->get_Storage()->Create();
    return field;
}

// The field's value for `rec`, or nullopt for NULL.
inline std::optional<i64> ValueOf(I_FieldEx& field, RecID rec) {
    // Reading into a clone leaves the field's current value, and any unsaved change in it, as it
    // was. NULL is tested first, as it has no number to return.
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadRecValue(rec, value);
    if (value->get_IsNull()) return std::nullopt;
    return value->get_LLong();
}

}  // namespace kor::test
