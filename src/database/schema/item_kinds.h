#pragma once

#include <array>

#include "kor/schema.h"
#include "kshared/base/types.h"

namespace kor {

// One row of the item-kind table, which "sysItemDescription" holds row by row: the kinds of
// schema objects (rows 0 to 16) and then the properties of each kind, grouped by kind.
// Objects and the schema's operations name a row by its number (a `SchemaKind`); the system
// tables store its code. A property is known by its code alone: names recur under several
// kinds.
struct ItemKind {
    i32 code;
    const char* name;
    VALUE_TYPE type;  // kTypeEmpty for the kinds
    // The 1-based row number of the owning kind, which is minus that kind's code; 0 for a kind.
    u8 owner;
};

inline constexpr u32 kItemKindCount = 141;
// The kinds come first, so a new description holds them at RecIDs 1 to 17, which are also
// their owner numbers.
inline constexpr u32 kObjectKindCount = 17;

inline constexpr std::array<ItemKind, kItemKindCount> kItemKinds = {{
    {-1, "Database", kTypeEmpty, 0},
    {-2, "Table", kTypeEmpty, 0},
    {-3, "BaseObject", kTypeEmpty, 0},
    {-4, "Field", kTypeEmpty, 0},
    {-5, "Link", kTypeEmpty, 0},
    {-6, "LinkBranch", kTypeEmpty, 0},
    {-7, "EnumType", kTypeEmpty, 0},
    {-8, "User", kTypeEmpty, 0},
    {-9, "Group", kTypeEmpty, 0},
    {-10, "Procedure", kTypeEmpty, 0},
    {-11, "EnumItem", kTypeEmpty, 0},
    {-12, "Index", kTypeEmpty, 0},
    {-13, "Constraint", kTypeEmpty, 0},
    {-14, "Role", kTypeEmpty, 0},
    {-15, "Trigger", kTypeEmpty, 0},
    {-16, "View", kTypeEmpty, 0},
    {-17, "IndexStyle", kTypeEmpty, 0},
    // Database
    {-100, "TimeOut", kTypeULong, 1},
    {-101, "Timer", kTypeLLong, 1},
    {-102, "DateFormat", kTypeString, 1},
    {-103, "DateSep", kTypeString, 1},
    {-104, "TimeSep", kTypeString, 1},
    {-105, "DateCentury1", kTypeLong, 1},
    {-106, "DateCentury2", kTypeLong, 1},
    {-107, "DateBound", kTypeLong, 1},
    {-108, "DscExtension", kTypeVarChar, 1},
    {-109, "DatExtension", kTypeVarChar, 1},
    {-110, "BlbExtension", kTypeVarChar, 1},
    {-111, "IndExtension", kTypeVarChar, 1},
    {-112, "MacCreator", kTypeVarChar, 1},
    {-113, "MacDscType", kTypeVarChar, 1},
    {-114, "MacDatType", kTypeVarChar, 1},
    {-115, "MacBlbType", kTypeVarChar, 1},
    {-116, "MacIndType", kTypeVarChar, 1},
    {-117, "IsEncrypted", kTypeBoolean, 1},
    {-118, "EncryptedExample", kTypeVarChar, 1},
    {-119, "IsStructureEncrypted", kTypeBoolean, 1},
    {-120, "EncStructExample", kTypeVarChar, 1},
    {-121, "LocaleName", kTypeString, 1},
    {-122, "StorageEncoding", kTypeString, 1},
    {-123, "IOEncoding", kTypeString, 1},
    {-130, "FRENCH_COLLATION", kTypeLong, 1},
    {-131, "ALTERNATE_HANDLING", kTypeLong, 1},
    {-132, "CASE_FIRST", kTypeLong, 1},
    {-133, "CASE_LEVEL", kTypeLong, 1},
    {-134, "NORMALIZATION_MODE", kTypeLong, 1},
    {-135, "STRENGTH", kTypeLong, 1},
    {-136, "HIRAGANA", kTypeLong, 1},
    {-137, "NUMERIC_COLLATION", kTypeLong, 1},
    // Table
    {-200, "Name", kTypeVarChar, 2},
    {-201, "TableID", kTypeLong, 2},
    {-202, "TableStructure", kTypeLong, 2},
    {-203, "IsEncrypted", kTypeBoolean, 2},
    {-204, "EncryptedExample", kTypeVarChar, 2},
    {-205, "LastAutoID", kTypeULong, 2},
    // BaseObject
    {-251, "Parent", kTypeVarChar, 3},
    {-252, "InheritanceType", kTypeShort, 3},
    {-253, "Abstract", kTypeBoolean, 3},
    // Field
    {-301, "Name", kTypeVarChar, 4},
    {-302, "Type", kTypeByte, 4},
    {-303, "FieldID", kTypeLong, 4},
    {-304, "Field_Index", kTypeLong, 4},
    {-305, "IndexStyleID", kTypeULong, 4},
    {-306, "Nullable", kTypeBoolean, 4},
    {-307, "Indexed", kTypeBoolean, 4},
    {-308, "Unique", kTypeBoolean, 4},
    {-309, "CaseInsensetive", kTypeBoolean, 4},
    {-310, "ByWords", kTypeBoolean, 4},
    {-311, "Compressed", kTypeBoolean, 4},
    {-312, "AutoInc", kTypeBoolean, 4},
    {-313, "IsMethod", kTypeBoolean, 4},
    {-314, "MaxLength", kTypeULong, 4},
    {-315, "Segment", kTypeULong, 4},
    {-316, "Encoding", kTypeVarChar, 4},
    {-317, "MethodText", kTypeText, 4},
    {-318, "Compression", kTypeUShort, 4},
    {-319, "Quality", kTypeUShort, 4},
    {-320, "MinValue", kTypeVarChar, 4},
    {-321, "MaxValue", kTypeVarChar, 4},
    {-322, "DefaultValue", kTypeVarChar, 4},
    {-323, "Constrain", kTypeVarChar, 4},
    {-324, "IsEncrypted", kTypeBoolean, 4},
    {-325, "EncryptedExample", kTypeVarChar, 4},
    {-326, "Precision", kTypeULong, 4},
    {-327, "Scale", kTypeULong, 4},
    // Link
    {-400, "Name", kTypeVarChar, 5},
    {-401, "LinkID", kTypeLong, 5},
    {-402, "LinkType", kTypeLong, 5},
    {-403, "LeftField", kTypeLong, 5},
    {-404, "RightField", kTypeLong, 5},
    {-405, "LeftTable", kTypeLong, 5},
    {-406, "RightTable", kTypeLong, 5},
    {-407, "LeftType", kTypeLong, 5},
    {-408, "RightType", kTypeLong, 5},
    {-409, "StorageType", kTypeLong, 5},
    {-410, "LinkOwner", kTypeLong, 5},
    {-411, "DeletionControl", kTypeLong, 5},
    {-412, "UpdateControl", kTypeLong, 5},
    // LinkBranch
    {-500, "Name", kTypeVarChar, 6},
    {-501, "ID", kTypeLong, 6},
    {-502, "RelType", kTypeLong, 6},
    {-503, "DeletionControl", kTypeLong, 6},
    {-504, "UpdateControl", kTypeLong, 6},
    // EnumType
    {-600, "ID", kTypeLong, 7},
    {-601, "Name", kTypeVarChar, 7},
    // User
    {-700, "Name", kTypeVarChar, 8},
    {-701, "UserID", kTypeLong, 8},
    {-702, "Password", kTypeVarChar, 8},
    // Group
    {-800, "Name", kTypeVarChar, 9},
    {-801, "GroupID", kTypeLong, 9},
    // Procedure
    {-900, "Name", kTypeVarChar, 10},
    {-901, "ProcID", kTypeLong, 10},
    {-902, "ProcText", kTypeText, 10},
    {-903, "ProcLanguage", kTypeVarChar, 10},
    // EnumItem
    {-1000, "EnumItemValue", kTypeVarChar, 11},
    {-1001, "EnumItemIndex", kTypeVarChar, 11},
    // Index
    {-1100, "Index_ID", kTypeULong, 12},
    {-1101, "Name", kTypeVarChar, 12},
    {-1102, "CatalogPageCount", kTypeULong, 12},
    {-1103, "BaseValue", kTypeVarChar, 12},
    // Constraint
    {-1200, "Name", kTypeVarChar, 13},
    {-1201, "Kind", kTypeLong, 13},
    {-1202, "Level", kTypeLong, 13},
    {-1203, "ConstrExpression", kTypeVarChar, 13},
    {-1204, "ConstrFieldID", kTypeLong, 13},
    // IndexStyle
    {-1301, "ID", kTypeULong, 17},
    {-1302, "Name", kTypeVarChar, 17},
    {-1303, "IgnoreLength", kTypeULong, 17},
    {-1304, "IgnoreWords", kTypeText, 17},
    // View
    {-1601, "ID", kTypeULong, 16},
    {-1602, "Name", kTypeVarChar, 16},
    {-1603, "ViewText", kTypeText, 16},
    // Trigger
    {-1501, "ID", kTypeULong, 15},
    {-1502, "IsEnable", kTypeBoolean, 15},
    {-1503, "IsForEachRow", kTypeBoolean, 15},
    {-1504, "Name", kTypeVarChar, 15},
    {-1505, "TriggeredTime", kTypeULong, 15},
    {-1506, "TriggeredEvents", kTypeULong, 15},
    {-1507, "TriggeringObjectType", kTypeULong, 15},
    {-1508, "TriggeringObject", kTypeULong, 15},
    {-1509, "TriggerText", kTypeText, 15},
}};

// The row of `kind`; a number outside the table throws `xInternalError` 0x99000.
const ItemKind& ItemKindAt(SchemaKind kind);

}  // namespace kor
