/*
 * Names the failures of the engine and of its SQL layer as compile-time numbers, in the two lists
 * kor::err and kor::ksql::err. The constants hold no logic: a throw site hands one to an
 * exception, as LoadErrorMessageFile does with kFileNotFound, while the texts are kept apart in
 * two message maps, one in kor and one in kor::ksql. Both lists rise strictly by code, so keeping
 * a new entry in order shows at once whether its number is taken. Five codes stand in both lists
 * under the same name and value.
 */
#pragma once

#include "kshared/base/types.h"
#include "kshared/io/file_errors.h"
#include "kshared/values/value_errors.h"

// The error codes of the engine, named once. A code is five hexadecimal digits shaped like an
// SQLSTATE: the first two give the class, the area whose exception class throws it (70 tables:
// xTableError, 81 links: xLinkError ...; a few cross over), the last three the failure.
// Each code has an entry of the same name in the message maps and a text in the message files.

namespace kor::err {

// kFileNotFound, kFileInUse, kFileNotOpen, kFileIoFailed and kNullArgument come with the files.
inline constexpr u32 kNullLiteralComparison = 0x01501;
// The leading zero belongs to the five-digit form, not to the number: 0x0A000 prints as A000
// unless the output is padded to five digits.
inline constexpr u32 kFeatureNotSupported = 0x0A000;
inline constexpr u32 kUnknownExchangeKind = 0x0A501;
inline constexpr u32 kUnknownDumpKind = 0x0A502;
inline constexpr u32 kPointerFieldNotNullable = 0x23000;
inline constexpr u32 kDropRestricted = 0x23001;
// The two parts come apart by shift and mask: 0x23502 >> 12 is 0x23, the class, and 0x23502 &
// 0xFFF is 0x502, the failure.
inline constexpr u32 kForeignKeyViolated = 0x23502;
inline constexpr u32 kUniqueViolated = 0x23503;
inline constexpr u32 kCheckViolated = 0x23504;
// The violations are not one run of numbers: 0x23502, 0x23503, 0x23504, 0x23508 and 0x23512 lie
// among codes for refused changes and faulty definitions, so a range test would catch those too.
inline constexpr u32 kChangeRestricted = 0x23506;
inline constexpr u32 kConstraintPropertyMissing = 0x23507;
inline constexpr u32 kPrimaryKeyViolated = 0x23508;
inline constexpr u32 kPrimaryKeyExists = 0x23509;
inline constexpr u32 kConstraintNameNotUnique = 0x2350A;
inline constexpr u32 kConstraintPropertyWrongType = 0x2350D;
inline constexpr u32 kFieldAlreadyUnique = 0x2350E;
inline constexpr u32 kConstraintHasDependents = 0x2350F;
// Counting is hexadecimal in this class: 0x2350F is followed by 0x23510, not by 0x23600 or a new
// class.
inline constexpr u32 kFieldAlreadyIndexed = 0x23510;
inline constexpr u32 kNotNullFieldWithoutDefault = 0x23511;
inline constexpr u32 kNotNullViolated = 0x23512;
inline constexpr u32 kNameNotFound = 0x51500;
inline constexpr u32 kStorageWithoutLocation = 0x51501;
inline constexpr u32 kUnsupportedFileVersion = 0x51502;
inline constexpr u32 kStorageIsReadOnly = 0x51503;
inline constexpr u32 kDatabaseNotOpen = 0x51504;
inline constexpr u32 kDatabaseExists = 0x51506;
inline constexpr u32 kStorageFileNotMade = 0x53000;
inline constexpr u32 kOutOfResources = 0x53502;
inline constexpr u32 kFieldNamedTwice = 0x57502;
inline constexpr u32 kNotADatabaseFile = 0x59509;
inline constexpr u32 kEncryptedDataWithoutKey = 0x61000;
// The reverse of 0x61000: a key is there where none belongs. 0x61502 is for a key that is wanted
// but does not fit.
inline constexpr u32 kKeyNotExpected = 0x61501;
inline constexpr u32 kWrongKey = 0x61502;
inline constexpr u32 kEncryptionStateForbids = 0x61503;
inline constexpr u32 kObjectNotEncrypted = 0x61504;
inline constexpr u32 kInvalidTableName = 0x70502;
inline constexpr u32 kTableNotFound = 0x70503;
inline constexpr u32 kRecordNotFound = 0x70504;
inline constexpr u32 kRecordLocked = 0x70505;
inline constexpr u32 kTableNameNotUnique = 0x70506;
inline constexpr u32 kUnknownQualifier = 0x70507;
inline constexpr u32 kTableInUse = 0x70508;
inline constexpr u32 kFieldNameNotUnique = 0x80501;
inline constexpr u32 kInvalidFieldName = 0x80502;
inline constexpr u32 kMethodFieldNotWritable = 0x80504;
inline constexpr u32 kFieldCategoriesDiffer = 0x80508;
inline constexpr u32 kFieldTypeRefused = 0x8050A;
inline constexpr u32 kFieldNotFound = 0x8050B;
inline constexpr u32 kFieldUsedByMethod = 0x8050C;
inline constexpr u32 kIdentityFieldRefused = 0x8050D;
inline constexpr u32 kFieldValueNotKept = 0x8050E;
inline constexpr u32 kFieldPropertyMismatch = 0x8050F;
inline constexpr u32 kMaxLengthOutOfRange = 0x80511;
inline constexpr u32 kIdentityFieldNotWritable = 0x80512;
// The last three digits have no common meaning across classes: 0x81501 is a link name that is not
// unique, but 0x88501 is a view that was not found. Compare whole codes.
inline constexpr u32 kLinkNameNotUnique = 0x81501;
inline constexpr u32 kLinkNotFound = 0x81502;
inline constexpr u32 kLinkFieldsInOtherTables = 0x81503;
inline constexpr u32 kTableNotInLink = 0x81505;
inline constexpr u32 kLinkOwnerMismatch = 0x81506;
// Each of the six kinds of name that share the rule of IsValidIdentifier has its own code for an
// invalid one: 0x70502, 0x80502, 0x81507, 0x88503, 0x91503 and 0x92503.
inline constexpr u32 kInvalidLinkName = 0x81507;
inline constexpr u32 kLinkFieldKindsDiffer = 0x81508;
inline constexpr u32 kKeyFieldLargerThanPointer = 0x81509;
inline constexpr u32 kSetNullOnNotNullable = 0x81510;
inline constexpr u32 kKeyFieldNotUnique = 0x81511;
inline constexpr u32 kKeyFieldNotIndexed = 0x81512;
inline constexpr u32 kPointerFieldNotIndexed = 0x81513;
inline constexpr u32 kNoLinkBetweenTables = 0x81514;
inline constexpr u32 kSeveralLinksBetweenTables = 0x81515;
inline constexpr u32 kStoredLinkTypeMismatch = 0x81516;
inline constexpr u32 kRecordsNotLinked = 0x81517;
inline constexpr u32 kRecordsAlreadyLinked = 0x81518;
inline constexpr u32 kSecondPartnerRefused = 0x81519;
// The list goes from 0x81519 straight to 0x81520: the last digits of this class run as if decimal,
// unlike those of 0x23 and 0x90, which use A to F.
inline constexpr u32 kNullKeyValue = 0x81520;
// Separate from kDropRestricted (0x23001) and kChangeRestricted (0x23506), so a handler for one of
// the three does not catch the others.
inline constexpr u32 kDeletionRestricted = 0x81521;
inline constexpr u32 kStoredDeletionRuleMismatch = 0x81522;
inline constexpr u32 kStoredUpdateRuleMismatch = 0x81523;
inline constexpr u32 kPointerWithoutKey = 0x81524;
inline constexpr u32 kLinkConvertedIntoItself = 0x81525;
inline constexpr u32 kSourceLeftSideMany = 0x81527;
inline constexpr u32 kLinkTablesMismatch = 0x81528;
inline constexpr u32 kTargetLinkNotEmpty = 0x81529;
inline constexpr u32 kCalculatedKeyField = 0x81530;
inline constexpr u32 kCalculatedPointerField = 0x81531;
inline constexpr u32 kTargetNotManyToMany = 0x81532;
inline constexpr u32 kSplitTargetsApart = 0x81534;
inline constexpr u32 kConcatSourcesApart = 0x81535;
inline constexpr u32 kZeroRecID = 0x83000;
inline constexpr u32 kIndexCorrupted = 0x83500;
inline constexpr u32 kIndexPageOutOfFile = 0x83501;
inline constexpr u32 kRecIDNotInValueList = 0x83502;
inline constexpr u32 kRecIDNotOnPage = 0x83503;
// A duplicate in the index class. kUniqueViolated (0x23503) and kPrimaryKeyViolated (0x23508) are
// the constraint class's codes, and a test for those does not match this one.
inline constexpr u32 kDuplicateKey = 0x83504;
inline constexpr u32 kIndexStyleNameNotUnique = 0x84501;
inline constexpr u32 kXMLParseFailed = 0x87000;
inline constexpr u32 kViewNotFound = 0x88501;
inline constexpr u32 kViewNameNotUnique = 0x88502;
inline constexpr u32 kInvalidViewName = 0x88503;
inline constexpr u32 kViewColumnNamesUnused = 0x88504;
inline constexpr u32 kViewColumnNamesTooFew = 0x88505;
inline constexpr u32 kViewNotChangeable = 0x88506;
inline constexpr u32 kInOperandMissing = 0x90502;
inline constexpr u32 kInListMissing = 0x90503;
inline constexpr u32 kExpressionMissing = 0x90504;
inline constexpr u32 kSeveralLinkedRecords = 0x90509;
inline constexpr u32 kWrongArgumentKind = 0x9050B;
inline constexpr u32 kTooFewArguments = 0x9050C;
inline constexpr u32 kTooManyArguments = 0x9050D;
inline constexpr u32 kUnknownFunction = 0x9050E;
inline constexpr u32 kFieldOrLinkAmbiguous = 0x90510;
inline constexpr u32 kTriggerNotFound = 0x91501;
inline constexpr u32 kTriggerNameNotUnique = 0x91502;
inline constexpr u32 kInvalidTriggerName = 0x91503;
inline constexpr u32 kTriggerTimeRefused = 0x91504;
inline constexpr u32 kSecondInsteadOfTrigger = 0x91506;
inline constexpr u32 kTriggerReferenceRefused = 0x91507;
inline constexpr u32 kProcedureNotFound = 0x92501;
inline constexpr u32 kProcedureNameNotUnique = 0x92502;
inline constexpr u32 kInvalidProcedureName = 0x92503;
inline constexpr u32 kUserCodeOutOfRange = 0x92504;
inline constexpr u32 kVariableNameNotUnique = 0x93501;
inline constexpr u32 kInvalidParameter = 0x99000;
inline constexpr u32 kPageNotFound = 0x99503;
inline constexpr u32 kStorageStillOpen = 0x99516;
inline constexpr u32 kPageFileNotClosed = 0x99517;
inline constexpr u32 kSegmentChainTooShort = 0x99518;
inline constexpr u32 kSegmentTreeCorrupted = 0x9952A;
inline constexpr u32 kSegmentOutOfFile = 0x9952B;
inline constexpr u32 kStoredLengthTooLarge = 0x9952C;

}  // namespace kor::err

namespace kor::ksql::err {

// Within kor::ksql the name err finds this namespace and the search ends there, so the outer list
// is hidden: err::kLinkNotFound does not compile, and kor::err::kLinkNotFound must be written out.
// The codes repeated below can be used there with the short form.
inline constexpr u32 kParameterNumberInvalid = 0x07001;
inline constexpr u32 kNoBoundValues = 0x07004;
// A constant separate from kor::err::kFeatureNotSupported though equal to it, as are
// kNameNotFound, kTableNotFound, kFieldNotFound and kInvalidParameter below. A changed value must
// be changed in both lists, or a handler that compares numbers will tell the two apart.
inline constexpr u32 kFeatureNotSupported = 0x0A000;
inline constexpr u32 kSubqueryNotScalar = 0x21000;
inline constexpr u32 kNoRowFound = 0x21501;
inline constexpr u32 kRowCountMismatch = 0x21502;
inline constexpr u32 kSubqueryNotOneColumn = 0x21503;
inline constexpr u32 kJoinSpecificationsMissing = 0x21504;
inline constexpr u32 kJoinSpecificationRepeated = 0x21505;
// One of three similar names with different codes: kParameterNumberInvalid is 0x07001 and
// kInvalidParameter is 0x99000.
inline constexpr u32 kInvalidParameterValue = 0x22023;
inline constexpr u32 kBlobColumnMismatch = 0x22501;
inline constexpr u32 kSubqueryIncomplete = 0x42000;
inline constexpr u32 kAggregateMixedWithColumns = 0x42508;
inline constexpr u32 kNestedAggregate = 0x42509;
inline constexpr u32 kAggregateInHaving = 0x42510;
inline constexpr u32 kDateSummed = 0x42511;
inline constexpr u32 kNameNotFound = 0x51500;
inline constexpr u32 kStatementNotValid = 0x55000;
inline constexpr u32 kReferencesOnObjectPtr = 0x55501;
inline constexpr u32 kSignalOutsideBlock = 0x55502;
inline constexpr u32 kCursorReadOnly = 0x56500;
inline constexpr u32 kCursorAlreadyOpen = 0x56501;
inline constexpr u32 kCursorNotOpen = 0x56502;
inline constexpr u32 kCursorCannotMove = 0x56503;
inline constexpr u32 kScheduleEndsBeforeStart = 0x65500;
inline constexpr u32 kEventDatabaseNotFound = 0x65501;
inline constexpr u32 kEventNameEmpty = 0x65502;
inline constexpr u32 kEventActionEmpty = 0x65503;
inline constexpr u32 kScheduleIntervalEmpty = 0x65504;
inline constexpr u32 kEventNotFound = 0x65505;
inline constexpr u32 kBackupFolderNotFound = 0x66501;
inline constexpr u32 kBackupOfRamDatabase = 0x66502;
inline constexpr u32 kBackupDiagnoseFailed = 0x66503;
inline constexpr u32 kTableNotFound = 0x70503;
// The codes have the shape of an SQLSTATE but not always its meaning: a syntax error is 0x71000
// here, and 0x42000 is kSubqueryIncomplete.
inline constexpr u32 kSyntaxError = 0x71000;
inline constexpr u32 kFieldNotFound = 0x8050B;
inline constexpr u32 kInvalidParameter = 0x99000;

}  // namespace kor::ksql::err
