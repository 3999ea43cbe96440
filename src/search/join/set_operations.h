#pragma once

#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/values/value.h"

namespace kor {

// UNION, EXCEPT and INTERSECT of two query results, each in a distinct and an ALL form.
//
// Each takes the two operands, whose rows are those of their tables in record order, and an
// empty result table without columns; it gives the result table one column for each column of
// the left operand and appends the rows of the answer. Rows are multisets of values compared
// column by column: NULL equals NULL and sorts first, texts compare through the collator of
// the left operand's column (code units without one), numbers by their value, binary values
// and the data of BLOB and Picture columns byte by byte.
//
// Columns: the name is the left column's; the type is the wider of the two columns' types,
// which must be of one value category (else `xFieldError` 0x80508 with the column's number,
// counted from 1; a right operand without that column fails the same way). Text is wider than
// String and VarChar. RecID and ObjectPtr columns become ULong, OID columns LLong. Text and
// binary columns take the larger maximum length of the two, BLOB-kind columns the larger
// segment size.
//
// Every form except UNION ALL reads both operands once, orders their rows itself and merges
// them, so the operands may come in any order; the answer is in ascending row order, and a
// distinct form holds each row once. UNION ALL copies the left rows, then the right ones, each
// in its operand's order. Where the answer's row could come from either operand, UNION and
// INTERSECT write the right operand's values.
//
// An error of the tables passes to the caller; the columns and rows appended before it stay.
//
// 0x80508 says how the sides differ in its second text: their numbers of columns, or the types
// of the column.
[[noreturn]] void ThrowColumnCountsDiffer(u32 left, u32 right);
void SetUnion(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);
void SetUnionAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);
// The left rows that the right operand does not hold.
void SetExcept(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);
// Each right row takes away one equal left row.
void SetExceptAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);
void SetIntersect(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);
// A row that the left operand holds m times and the right one k times comes min(m, k) times.
void SetIntersectAll(smart_ptr<I_Table> left, smart_ptr<I_Table> right, smart_ptr<I_TableEx> result);

// The current values of `fields` against a remembered row of values, column by column: 1 when
// the row is empty; -100 as soon as either value of a column is NULL, since a NULL decides no
// order; else the first order that is not 0 (-1 or 1), or 0 when every column is equal.
int CompareRows(const FieldList& fields, const ArrayOfSmartPtrs<I_Value>& row);

}  // namespace kor
