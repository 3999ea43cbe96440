#pragma once

#include "kor/schema.h"

// The rows of the item-kind table that the database reads and writes for itself and for the
// children it makes while its schema is read.
namespace kor::database_kind {

// Database properties.
inline constexpr SchemaKind kDateFormat = 19;
inline constexpr SchemaKind kDateSep = 20;
inline constexpr SchemaKind kTimeSep = 21;
inline constexpr SchemaKind kDateCentury1 = 22;
inline constexpr SchemaKind kDateCentury2 = 23;
inline constexpr SchemaKind kDateBound = 24;
// The names and IDs of the children.
inline constexpr SchemaKind kTableName = 49;
inline constexpr SchemaKind kTableID = 50;
inline constexpr SchemaKind kTriggerID = 132;
inline constexpr SchemaKind kTriggerName = 135;

}  // namespace kor::database_kind
