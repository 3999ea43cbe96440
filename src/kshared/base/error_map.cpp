/*
 * Holds two fixed tables of error codes, the kernel's in kor and the SQL layer's in kor::ksql, and
 * finds their entries by code or by name. Both pairs of FindErrorEntry go through the same private
 * helpers, which get the table and its length as arguments. The result points into the table
 * itself, so a text stored through it is seen by later lookups of that entry; callers never free
 * an entry. Five codes, such as 0x70503, stand in both tables as separate entries, each with its
 * own text pointer.
 */
#include "kshared/base/error_map.h"

#include <algorithm>
#include <iterator>

namespace kor {

namespace {

// Both maps are ordered by code, so a code is found by binary search.
ErrorEntry* FindByCode(ErrorEntry* first, u32 count, u32 code) noexcept {
    // One past the last entry: a bound for the search and its "not found" result, never to be
    // read. With a count of 0 it equals first, and the lookup gives null.
    ErrorEntry* last = first + count;
    // Finds the first entry whose code is not below the wanted one, halving the range at each
    // step. This works only while the rows ascend by code, so a new row must go in at its place;
    // one added out of order could make its own code, or others, impossible to find.
    ErrorEntry* it = std::lower_bound(first, last, code, [](const ErrorEntry& e, u32 c) { return e.code < c; });
    // The search stops at a neighbour when the code is absent: 0x23505 in the kernel's map lands
    // on 0x23506, and the comparison turns that into null. A code above the last row gives last,
    // so the bound must be tested before the entry is read.
    return it != last && it->code == code ? it : nullptr;
}

// Compares two zero-terminated names, taking ASCII capitals and small letters as equal. Neither
// pointer may be null; FindByName tests the caller's name before it gets here, and every row of
// the tables has one.
bool SameName(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        // Folds by hand so that the result does not depend on the locale, as tolower would: 'T' is
        // 84, and 84 - 65 + 97 gives 116, which is 't'. Digits and bytes outside ASCII pass
        // unchanged and must match exactly.
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        // This test must come before the one for the end. If one name is a prefix of the other, as
        // "TableNot" is of "TableNotFound", the terminator meets 'f' here and the loop ends before
        // either pointer runs past its string.
        if (x != y) return false;
        // Both characters are equal at this point, so a zero in one means that both names end
        // together.
        if (x == 0) return true;
    }
}

// Walks the table from the front, since its order by code is of no help for names. The cost grows
// with the table, unlike the search by code. Should two rows share a name, the one with the lower
// code would win.
ErrorEntry* FindByName(ErrorEntry* first, u32 count, const char* name) noexcept {
    // Without this a null name would be dereferenced by SameName at the first entry.
    if (name == nullptr) return nullptr;
    ErrorEntry* last = first + count;
    // SameName rather than == on the pointers, which would compare addresses and not characters.
    ErrorEntry* it = std::find_if(first, last, [name](const ErrorEntry& e) { return SameName(e.name, name); });
    return it != last ? it : nullptr;
}

}  // namespace

// Every code the kernel throws. The names are plain identifiers that no SQL keyword takes
// and that cannot be read as hexadecimal digits, so a handler may name a code either way.
ErrorEntry gErrorMap[] = {
    {0x01501, "NullLiteralComparison", nullptr},
    {0x0A000, "FeatureNotSupported", nullptr},
    {0x0A501, "UnknownExchangeKind", nullptr},
    {0x0A502, "UnknownDumpKind", nullptr},
    {0x23000, "PointerFieldNotNullable", nullptr},
    {0x23001, "DropRestricted", nullptr},
    {0x23502, "ForeignKeyViolated", nullptr},
    {0x23503, "UniqueViolated", nullptr},
    {0x23504, "CheckViolated", nullptr},
    {0x23506, "ChangeRestricted", nullptr},
    {0x23507, "ConstraintPropertyMissing", nullptr},
    {0x23508, "PrimaryKeyViolated", nullptr},
    {0x23509, "PrimaryKeyExists", nullptr},
    {0x2350A, "ConstraintNameNotUnique", nullptr},
    {0x2350D, "ConstraintPropertyWrongType", nullptr},
    {0x2350E, "FieldAlreadyUnique", nullptr},
    {0x2350F, "ConstraintHasDependents", nullptr},
    {0x23510, "FieldAlreadyIndexed", nullptr},
    {0x23511, "NotNullFieldWithoutDefault", nullptr},
    {0x23512, "NotNullViolated", nullptr},
    {0x51500, "NameNotFound", nullptr},
    {0x51501, "StorageWithoutLocation", nullptr},
    {0x51502, "UnsupportedFileVersion", nullptr},
    {0x51503, "StorageIsReadOnly", nullptr},
    {0x51504, "DatabaseNotOpen", nullptr},
    {0x51506, "DatabaseExists", nullptr},
    {0x53000, "StorageFileNotMade", nullptr},
    {0x53502, "OutOfResources", nullptr},
    {0x57502, "FieldNamedTwice", nullptr},
    {0x59502, "FileNotFound", nullptr},
    {0x59504, "FileInUse", nullptr},
    {0x59505, "FileNotOpen", nullptr},
    {0x59506, "FileIoFailed", nullptr},
    {0x59509, "NotADatabaseFile", nullptr},
    {0x61000, "EncryptedDataWithoutKey", nullptr},
    {0x61501, "KeyNotExpected", nullptr},
    {0x61502, "WrongKey", nullptr},
    {0x61503, "EncryptionStateForbids", nullptr},
    {0x61504, "ObjectNotEncrypted", nullptr},
    {0x62507, "UnreadableText", nullptr},
    {0x70502, "InvalidTableName", nullptr},
    {0x70503, "TableNotFound", nullptr},
    {0x70504, "RecordNotFound", nullptr},
    {0x70505, "RecordLocked", nullptr},
    {0x70506, "TableNameNotUnique", nullptr},
    {0x70507, "UnknownQualifier", nullptr},
    {0x70508, "TableInUse", nullptr},
    {0x80501, "FieldNameNotUnique", nullptr},
    {0x80502, "InvalidFieldName", nullptr},
    {0x80504, "MethodFieldNotWritable", nullptr},
    {0x80508, "FieldCategoriesDiffer", nullptr},
    {0x8050A, "FieldTypeRefused", nullptr},
    {0x8050B, "FieldNotFound", nullptr},
    {0x8050C, "FieldUsedByMethod", nullptr},
    {0x8050D, "IdentityFieldRefused", nullptr},
    {0x8050E, "FieldValueNotKept", nullptr},
    {0x8050F, "FieldPropertyMismatch", nullptr},
    {0x80511, "MaxLengthOutOfRange", nullptr},
    {0x80512, "IdentityFieldNotWritable", nullptr},
    {0x81501, "LinkNameNotUnique", nullptr},
    {0x81502, "LinkNotFound", nullptr},
    {0x81503, "LinkFieldsInOtherTables", nullptr},
    {0x81505, "TableNotInLink", nullptr},
    {0x81506, "LinkOwnerMismatch", nullptr},
    {0x81507, "InvalidLinkName", nullptr},
    {0x81508, "LinkFieldKindsDiffer", nullptr},
    {0x81509, "KeyFieldLargerThanPointer", nullptr},
    {0x81510, "SetNullOnNotNullable", nullptr},
    {0x81511, "KeyFieldNotUnique", nullptr},
    {0x81512, "KeyFieldNotIndexed", nullptr},
    {0x81513, "PointerFieldNotIndexed", nullptr},
    {0x81514, "NoLinkBetweenTables", nullptr},
    {0x81515, "SeveralLinksBetweenTables", nullptr},
    {0x81516, "StoredLinkTypeMismatch", nullptr},
    {0x81517, "RecordsNotLinked", nullptr},
    {0x81518, "RecordsAlreadyLinked", nullptr},
    {0x81519, "SecondPartnerRefused", nullptr},
    {0x81520, "NullKeyValue", nullptr},
    {0x81521, "DeletionRestricted", nullptr},
    {0x81522, "StoredDeletionRuleMismatch", nullptr},
    {0x81523, "StoredUpdateRuleMismatch", nullptr},
    {0x81524, "PointerWithoutKey", nullptr},
    {0x81525, "LinkConvertedIntoItself", nullptr},
    {0x81527, "SourceLeftSideMany", nullptr},
    {0x81528, "LinkTablesMismatch", nullptr},
    {0x81529, "TargetLinkNotEmpty", nullptr},
    {0x81530, "CalculatedKeyField", nullptr},
    {0x81531, "CalculatedPointerField", nullptr},
    {0x81532, "TargetNotManyToMany", nullptr},
    {0x81534, "SplitTargetsApart", nullptr},
    {0x81535, "ConcatSourcesApart", nullptr},
    {0x83000, "ZeroRecID", nullptr},
    {0x83500, "IndexCorrupted", nullptr},
    {0x83501, "IndexPageOutOfFile", nullptr},
    {0x83502, "RecIDNotInValueList", nullptr},
    {0x83503, "RecIDNotOnPage", nullptr},
    {0x83504, "DuplicateKey", nullptr},
    {0x84501, "IndexStyleNameNotUnique", nullptr},
    {0x87000, "XMLParseFailed", nullptr},
    {0x88501, "ViewNotFound", nullptr},
    {0x88502, "ViewNameNotUnique", nullptr},
    {0x88503, "InvalidViewName", nullptr},
    {0x88504, "ViewColumnNamesUnused", nullptr},
    {0x88505, "ViewColumnNamesTooFew", nullptr},
    {0x88506, "ViewNotChangeable", nullptr},
    {0x90502, "InOperandMissing", nullptr},
    {0x90503, "InListMissing", nullptr},
    {0x90504, "ExpressionMissing", nullptr},
    {0x90509, "SeveralLinkedRecords", nullptr},
    {0x9050B, "WrongArgumentKind", nullptr},
    {0x9050C, "TooFewArguments", nullptr},
    {0x9050D, "TooManyArguments", nullptr},
    {0x9050E, "UnknownFunction", nullptr},
    {0x90510, "FieldOrLinkAmbiguous", nullptr},
    {0x91501, "TriggerNotFound", nullptr},
    {0x91502, "TriggerNameNotUnique", nullptr},
    {0x91503, "InvalidTriggerName", nullptr},
    {0x91504, "TriggerTimeRefused", nullptr},
    {0x91506, "SecondInsteadOfTrigger", nullptr},
    {0x91507, "TriggerReferenceRefused", nullptr},
    {0x92501, "ProcedureNotFound", nullptr},
    {0x92502, "ProcedureNameNotUnique", nullptr},
    {0x92503, "InvalidProcedureName", nullptr},
    {0x92504, "UserCodeOutOfRange", nullptr},
    {0x93501, "VariableNameNotUnique", nullptr},
    {0x99000, "InvalidParameter", nullptr},
    {0x99503, "PageNotFound", nullptr},
    {0x99513, "NullArgument", nullptr},
    {0x99516, "StorageStillOpen", nullptr},
    {0x99517, "PageFileNotClosed", nullptr},
    {0x99518, "SegmentChainTooShort", nullptr},
    {0x9952A, "SegmentTreeCorrupted", nullptr},
    {0x9952B, "SegmentOutOfFile", nullptr},
    {0x9952C, "StoredLengthTooLarge", nullptr},
};
// Counted from the array, so a new row needs no second change. The header declares the array
// without a bound, which leaves this constant as the way for other sources to learn its length.
const u32 gErrorMapSize = static_cast<u32>(std::size(gErrorMap));

// For example, 0x23503 gives the "UniqueViolated" entry, while codes from gUserErrorRangeStart to
// gUserErrorRangeEnd have no row and give null.
ErrorEntry* FindErrorEntry(u32 code) noexcept { return FindByCode(gErrorMap, gErrorMapSize, code); }
// "uniqueviolated" finds the same entry as "UniqueViolated". The argument's type picks the
// overload: a nullptr comes here and gives null. Digits spelled as text are not read as a code;
// they are only compared with the names.
ErrorEntry* FindErrorEntry(const char* name) noexcept { return FindByName(gErrorMap, gErrorMapSize, name); }

namespace ksql {

// Every code the SQL layer throws, its own and the kernel's that it raises as SQL errors.
ErrorEntry gErrorMap[] = {
    {0x07001, "ParameterNumberInvalid", nullptr},
    {0x07004, "NoBoundValues", nullptr},
    {0x0A000, "FeatureNotSupported", nullptr},
    {0x21000, "SubqueryNotScalar", nullptr},
    {0x21501, "NoRowFound", nullptr},
    {0x21502, "RowCountMismatch", nullptr},
    {0x21503, "SubqueryNotOneColumn", nullptr},
    {0x21504, "JoinSpecificationsMissing", nullptr},
    {0x21505, "JoinSpecificationRepeated", nullptr},
    {0x22023, "InvalidParameterValue", nullptr},
    {0x22501, "BlobColumnMismatch", nullptr},
    {0x42000, "SubqueryIncomplete", nullptr},
    {0x42508, "AggregateMixedWithColumns", nullptr},
    {0x42509, "NestedAggregate", nullptr},
    {0x42510, "AggregateInHaving", nullptr},
    {0x42511, "DateSummed", nullptr},
    {0x51500, "NameNotFound", nullptr},
    {0x55000, "StatementNotValid", nullptr},
    {0x55501, "ReferencesOnObjectPtr", nullptr},
    {0x55502, "SignalOutsideBlock", nullptr},
    {0x56500, "CursorReadOnly", nullptr},
    {0x56501, "CursorAlreadyOpen", nullptr},
    {0x56502, "CursorNotOpen", nullptr},
    {0x56503, "CursorCannotMove", nullptr},
    {0x65500, "ScheduleEndsBeforeStart", nullptr},
    {0x65501, "EventDatabaseNotFound", nullptr},
    {0x65502, "EventNameEmpty", nullptr},
    {0x65503, "EventActionEmpty", nullptr},
    {0x65504, "ScheduleIntervalEmpty", nullptr},
    {0x65505, "EventNotFound", nullptr},
    {0x66501, "BackupFolderNotFound", nullptr},
    {0x66502, "BackupOfRamDatabase", nullptr},
    {0x66503, "BackupDiagnoseFailed", nullptr},
    {0x70503, "TableNotFound", nullptr},
    {0x71000, "SyntaxError", nullptr},
    {0x8050B, "FieldNotFound", nullptr},
    {0x99000, "InvalidParameter", nullptr},
};
// Inside ksql the unqualified gErrorMap is this namespace's table, which hides the kernel's of the
// same name. Moving this line out of the namespace would silently count the other table.
const u32 gErrorMapSize = static_cast<u32>(std::size(gErrorMap));

// Searches the SQL layer's rows alone, with no fallback to the kernel's: 0x23503 gives null here,
// though kor::FindErrorEntry knows it.
ErrorEntry* FindErrorEntry(u32 code) noexcept { return FindByCode(gErrorMap, gErrorMapSize, code); }
// A name found in both maps, such as "TableNotFound", gives this map's own entry, not the
// kernel's. A caller that accepts names of either layer has to ask both functions.
ErrorEntry* FindErrorEntry(const char* name) noexcept { return FindByName(gErrorMap, gErrorMapSize, name); }

}  // namespace ksql

}  // namespace kor
