/*
 * Runs the SET, GET and SHOW PROPERTY statements over a scope: global, server, connection,
 * database, table or column. Check resolves the owner to a localizable target and turns each
 * property name into a numeric code; Execute then works from those codes and does not look at the
 * names again. SET keeps a second list of converted values in step with the codes, while texts are
 * read again from the value expressions when they are applied. Names, values and codes go together
 * by position, with names and values counted from 1 and the code vectors from 0. The factories at
 * the end create a node first and fill in its names and values afterwards.
 */
#include "sql/statements/properties/property_nodes.h"

#include <optional>
#include <string>

#include "database/object/stored_date_texts.h"
#include "expressions/constants.h"
#include "expressions/fields/field_desc.h"
#include "expressions/node.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kor/view.h"
#include "kshared/io/stream.h"
#include "kshared/text/collation_names.h"
#include "kshared/values/date_time.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/statements/properties/property_results.h"
#include "text/locale_icu.h"

namespace kor::ksql {

namespace {

// The change flag that every statement changing the database's structure raises.
constexpr u16 kSchemaChanged = 1;

// One spelling of a property and the code it stands for. The SET and GET tables spell some
// properties differently but share the codes, so what is written as CollationStrength is read back
// as Strength, both 8. A code changed in one table must change in the other.
struct NamedCode {
    const char* name;
    i32 code;
};

// The locale names of SET, compared exactly.
constexpr NamedCode kSetLocaleNames[] = {
    {"LocaleName", kPropLocaleName},   {"StorageEncoding", kPropStorageEncoding},
    {"IOEncoding", kPropIOEncoding},   {"CollationFrenchCollation", 3},
    {"CollationAlternateHandling", 4}, {"CollationCaseFirst", 5},
    {"CollationCaseLevel", 6},         {"CollationNormalizationMode", 7},
    {"CollationStrength", 8},          {"CollationHiraganaQuaternaryMode", 9},
    {"CollationNumericCollation", 10},
};
// The database names of SET, in any letter case.
constexpr NamedCode kSetDatabaseNames[] = {
    {"Mode", kPropMode},
    {"SegmentSize", kPropSegmentSize},
    {"DateTimeFormat", kPropDateFormat},
    {"DateSep", kPropDateSep},
    {"TimeSep", kPropTimeSep},
    {"CenturyBound", kPropCenturyBound},
    {"SchemaVersion", kPropSchemaVersion},
};
// The locale names of GET, in any letter case; some differ from SET's.
constexpr NamedCode kGetLocaleNames[] = {
    {"LocaleName", kPropLocaleName},
    {"StorageEncoding", kPropStorageEncoding},
    {"IOEncoding", kPropIOEncoding},
    {"kFrenchCollation", 3},
    {"kAlternateHandling", 4},
    {"CaseFirst", 5},
    {"CaseLevel", 6},
    {"kNormalizationMode", 7},
    {"Strength", 8},
    {"kHiraganaQuaternaryMode", 9},
    {"kNumericCollation", 10},
};
// The database names of GET, compared exactly.
constexpr NamedCode kGetDatabaseNames[] = {
    {"DateFormat", kPropDateFormat},     {"DateSeparator", kPropDateSep},       {"TimeSeparator", kPropTimeSep},
    {"CenturyBound", kPropCenturyBound}, {"SchemaVersion", kPropSchemaVersion},
};

// Returns the code of the first entry that matches, or -1 when there is none, so no property may
// have a negative code. The array reference lets the compiler supply the length, and a table can
// grow without a count to maintain.
template <size_t N>
i32 Find(const NamedCode (&table)[N], const String& name, bool anyCase) {
    for (const NamedCode& entry : table)
        if (anyCase ? name.caseCompare(entry.name) == 0 : name == String(entry.name)) return entry.code;
    return -1;
}

// A name that the owner has no property of.
[[noreturn]] void UnknownProperty(const String& name) {
    String text("There is no property named \"");
    text += name;
    text +=
        "\" of what the statement names; the SQL reference lists the names that SET PROPERTY and GET "
        "PROPERTY take.";
    throw xDataSQLError(err::kInvalidParameterValue, text);
}

// A stored setting that has no text to show.
[[noreturn]] void UnknownProperty() { throw xDataSQLError(err::kInvalidParameterValue); }

// A view keeps no settings of its own: its texts compare as those of the tables it reads.
[[noreturn]] void RefuseViewProperties() {
    throw xFeatureError(err::kFeatureNotSupported,
                        String("properties of a view; a view's texts take the settings of the tables it reads, "
                               "so set them OF TABLE on those"));
}

// This is a plain range test. It holds only while the locale name, the two encodings and the
// collation attributes form one run of codes with no database property inside it; Execute uses it
// to choose between the target and the database.
bool IsLocaleCode(i32 code) { return code >= kPropLocaleName && code <= kPropLastCollation; }

// A statement without a name list is treated as one with no names. The empty list is static
// because a reference to it is returned and must outlive the call.
const Array<String>& NamesOf(const smart_ptr<PropertyName_List>& names) {
    static const Array<String> kNone;
    return names ? names->get_Names() : kNone;
}

}  // namespace

// ---------------------------------------------------------------- owner

void PropertyOwner::Resolve(SqlEnvironment& env) {
    // A scope with settings either leaves a target behind or throws; the remaining scopes get a
    // null target. Callers must therefore look at the scope before they dereference get_Target.
    switch (mScope) {
        case PropertyScope::kDatabase:
            mTarget = query_interface<I_Localizable>(env.database);
            return;
        case PropertyScope::kTable:
            mTable = env.database->get_Table(mName);
            // The view is looked up only after the table was not found, so that a view gets the
            // message on where its settings live instead of a plain "not found".
            if (!mTable && env.database->get_View(mName)) RefuseViewProperties();
            if (!mTable) throw xTableError(err::kTableNotFound, mName);
            mTarget = query_interface<I_Localizable>(mTable.get());
            return;
        case PropertyScope::kField: {
            // The statement has no FROM list: the qualifier names the table in the database.
            const smart_ptr<ENode_Field_Desc> column = ENode_Field_Desc::CastFrom(mColumn);
            // The column as it was written, with its qualifier if it has one, for use in the error
            // messages. It is built before the tests because they already need it, and it stays
            // empty when the expression is not a column at all.
            const String text = column ? String((column->get_QualifierText().empty()
                                                     ? column->get_FieldNameText()
                                                     : column->get_QualifierText() + "." + column->get_FieldNameText())
                                                    .c_str())
                                       : String();
            // Only the form table.column passes. A bare column names no table to search, and a
            // name that goes on through a pointer would lead to a column of some other table.
            if (!column || column->get_QualifierText().empty() || !column->get_PointedNameText().empty())
                throw xFieldError(err::kFieldNotFound, text);
            mTable = env.database->get_Table(String(column->get_QualifierText().c_str()));
            if (!mTable && env.database->get_View(String(column->get_QualifierText().c_str()))) RefuseViewProperties();
            if (!mTable) throw xTableError(err::kTableNotFound, String(column->get_QualifierText().c_str()));
            mField = mTable->get_Field(String(column->get_FieldNameText().c_str()));
            if (!mField) throw xFieldError(err::kFieldNotFound, text);
            mTarget = query_interface<I_Localizable>(mField.get());
            // Only the string fields carry locale settings.
            if (!mTarget) {
                String message("Column \"");
                message += text;
                message += "\" holds no text: only text columns have a locale and collation settings.";
                throw xDataSQLError(err::kInvalidParameterValue, message);
            }
            return;
        }
        default:
            mTarget = nullptr;
            return;
    }
}

void PropertyOwner::DumpScope(I_OStream& stream, bool withName) const {
    // Indexed by the numeric value of the scope, so the words must stand in the order of the
    // PropertyScope enumerators.
    static constexpr const char* kWords[] = {"Global", "Server", "Connection", "Database", "Table", "Field"};
    DumpLine(stream, kWords[static_cast<u8>(mScope)]);
    // Only databases and tables are known by mName; a column is held as an expression, and its
    // dump shows the scope word alone.
    if (withName && (mScope == PropertyScope::kDatabase || mScope == PropertyScope::kTable))
        DumpStringLine(stream, mName);
}

// ---------------------------------------------------------------- SET PROPERTY

void Node_SetProperty::CheckCounts() const {
    // A missing value list counts as 0 values. Three names with two values raise kNoRowFound, two
    // names with three values kRowCountMismatch. mNameCount must be set before the call. Once this
    // passes, a statement with at least one name has a value list, which the loops over the names
    // rely on when they use mValues without a null test.
    const u32 values = mValues ? mValues->get_Count() : 0;
    if (mNameCount > values) throw xCardinalitySQLError(err::kNoRowFound);
    if (values > mNameCount) throw xCardinalitySQLError(err::kRowCountMismatch);
}

// Looks at the data type of the expression and not at its value, so a number is refused even
// though it could be turned into text. The name and example only fill the message: "LocaleName
// takes a text, as in 'en_US'."
void Node_SetProperty::RequireText(u32 index, const char* name, const char* example) const {
    if (mValues->get_Item(index)->get_DataType() == kDataString) return;
    throw xDataSQLError(err::kInvalidParameterValue,
                        String((std::string(name) + " takes a text, as in " + example + ".").c_str()));
}

// An expression that yields no text gives an empty string, so callers cannot tell the two apart.
// The value is evaluated at each call: Check reads it to validate, and Execute reads it again to
// apply it.
String Node_SetProperty::ValueText(u32 index, SqlEnvironment&) const {
    const std::optional<String> text = mValues->get_Item(index)->get_String(0, -1);
    return text ? *text : String();
}

// Adds exactly one entry to both vectors, which keeps position `index` of the statement at element
// index - 1 in each.
void Node_SetProperty::AddLocaleCode(i32 code, u32 index, SqlEnvironment& env) {
    // Refused before anything of the statement is applied.
    if (code == kPropLocaleName) {
        RequireText(index, "LocaleName", "'en_US'");
        const String name = ValueText(index, env);
        // An empty name skips the check and is handed to the target as it is.
        if (!name.isEmpty()) CheckLocaleName(name.getBufferA());
    }
    mCodes.push_back(code);
    // Only collation attributes have a numeric form to keep. For the locale name and the encodings
    // the 0 merely holds the place, since ApplyLocaleCode reads their text again.
    mConverted.push_back(code >= kPropFirstCollation && code <= kPropLastCollation
                             ? String2ColAttribValue(ValueText(index, env).view())
                             : 0);
}

// Validates the whole statement and fills the code lists without changing a setting. Everything
// Execute needs apart from the texts is settled here, so a name that is not known stops the
// statement before its first assignment takes effect.
void Node_SetProperty::Check(SqlEnvironment* env) {
    const Array<String>& names = NamesOf(mNames);
    mNameCount = names.get_Count();
    // Check may run more than once on a node; codes left over from an earlier run would shift
    // every position.
    mCodes.clear();
    mConverted.clear();
    const PropertyScope scope = mOwner.get_Scope();
    if (scope == PropertyScope::kConnection) return;  // its count is checked when it runs
    // Tables and columns are resolved ahead of the counts, so a missing table is reported before a
    // wrong number of values. The database is resolved further down.
    if (scope == PropertyScope::kTable || scope == PropertyScope::kField) mOwner.Resolve(*env);
    CheckCounts();
    // Prepare may hand back a different node to use in place of the old one. It has to be stored,
    // because Execute reads the values from this list.
    if (mValues)
        for (u32 i = 1; i <= mValues->get_Count(); ++i)
            if (smart_ptr<I_ENode> prepared = mValues->get_Item(i)->Prepare(env)) mValues->put_Item(i, prepared);

    switch (scope) {
        case PropertyScope::kGlobal:
            for (u32 i = 1; i <= mNameCount; ++i) {
                // Any number other than 0 means on. The on or off state goes into the code itself,
                // so mConverted stays empty for this scope and Execute needs no value.
                const bool on = mValues->get_Item(i)->get_Long(0) != 0;
                if (names.get_Item(i) == String("WarningMode"))
                    mCodes.push_back(on ? kPropWarningsOn : kPropWarningsOff);
                else if (names.get_Item(i) == String("OnChangeTypeZeroPtr"))
                    mCodes.push_back(on ? kPropZeroPtrOn : kPropZeroPtrOff);
                else
                    UnknownProperty(names.get_Item(i));
            }
            return;
        case PropertyScope::kDatabase:
            mOwner.Resolve(*env);
            for (u32 i = 1; i <= mNameCount; ++i) {
                const String& name = names.get_Item(i);
                // Locale names are tried first and must match exactly; the database names are then
                // tried in any letter case. "datesep" is therefore accepted, while "localename"
                // fails in both tables and is refused.
                const i32 locale = Find(kSetLocaleNames, name, false);
                if (locale >= 0) {
                    AddLocaleCode(locale, i, *env);
                    continue;
                }
                const i32 code = Find(kSetDatabaseNames, name, true);
                // Stays 0 for the properties that have no number to keep. The separators are among
                // them: Execute reads their text again.
                i32 converted = 0;
                switch (code) {
                    case kPropDateFormat:
                        converted = String2DateFormat(ValueText(i, *env).view());
                        break;
                    case kPropCenturyBound:
                    case kPropSchemaVersion: {
                        // Both are whole numbers stored in 16 bits: a number outside them would be
                        // kept cut, and a text that spells none would be kept as 0.
                        const String text = ValueText(i, *env);
                        // "70" is stored as 70. "70.5" is refused because it is not whole, and
                        // "70000" because it is above 65535. The range test also makes the later
                        // casts to u16 lossless.
                        const std::optional<SpelledNumber> number = ReadSpelledNumber(text.begin(), text.end());
                        if (!number || !number->isWhole || number->integer < 0 || number->integer > 0xFFFF)
                            throw xDataSQLError(err::kInvalidParameterValue,
                                                String(code == kPropCenturyBound
                                                           ? "CenturyBound takes a whole number from 0 to 65535."
                                                           : "SchemaVersion takes a whole number from 0 to 65535."));
                        converted = static_cast<i32>(number->integer);
                        break;
                    }
                    case kPropDateSep:
                    case kPropTimeSep: {
                        const bool date = code == kPropDateSep;
                        RequireText(i, date ? "DateSep" : "TimeSep", date ? "'-'" : "':'");
                        const String text = ValueText(i, *env);
                        // Only the first character is looked at. An empty text has none, so it
                        // passes here and is refused by Execute before anything is applied.
                        if (!text.isEmpty())
                            CheckDateTimeSeparator(text.c_str()[0], date ? EDateTimePart::kDate : EDateTimePart::kTime);
                        break;
                    }
                    case -1:
                        // Does not return, so control cannot run on into the default case.
                        UnknownProperty(name);
                    default:
                        break;
                }
                // Both lists grow together, once for each name; the locale branch above has
                // already done so in AddLocaleCode before it continues.
                mCodes.push_back(code);
                mConverted.push_back(converted);
            }
            return;
        case PropertyScope::kTable:
        case PropertyScope::kField:
            for (u32 i = 1; i <= mNameCount; ++i) {
                // Tables and columns have locale settings only, so a database property such as
                // DateSep is an unknown name here.
                const i32 code = Find(kSetLocaleNames, names.get_Item(i), false);
                if (code < 0) UnknownProperty(names.get_Item(i));
                AddLocaleCode(code, i, *env);
            }
            return;
        default:
            return;
    }
}

// Applies one locale setting to the target that Check resolved. `index` counts from 1 and selects
// the value expression directly, but the converted number at index - 1.
void Node_SetProperty::ApplyLocaleCode(i32 code, u32 index, SqlEnvironment& env) const {
    I_Localizable& target = *mOwner.get_Target();
    switch (code) {
        case kPropLocaleName:
            target.put_LocaleName(ValueText(index, env));
            break;
        case kPropStorageEncoding:
            target.put_StorageEncoding(ValueText(index, env));
            break;
        case kPropIOEncoding:
            target.put_IOEncoding(ValueText(index, env));
            break;
        default:
            // The target numbers its collation attributes from 0, hence the subtraction. The value
            // was converted in Check, so the text is not parsed again.
            target.put_CollationAttribute(code - kPropFirstCollation, mConverted[index - 1]);
            break;
    }
}

// Works out the date format the database would have after the whole statement and tests the stored
// texts against that. Changing the format and a separator together is thus judged as one step, not
// by the mixture that would exist between the two assignments.
void Node_SetProperty::RequireDateSettingsKeepTexts(SqlEnvironment& env) const {
    I_Database& database = *env.database;
    // A copy, so trying out the new settings leaves the format of the database alone.
    DTFormat next = *database.get_DTFormat();
    for (u32 i = 1; i <= mCodes.size(); ++i) {
        switch (mCodes[i - 1]) {
            case kPropDateFormat:
                next.mDateFormat = static_cast<EDateFormat>(mConverted[i - 1]);
                break;
            case kPropDateSep:
                // Taking the first character relies on Execute having refused empty separators
                // before this method is called.
                next.mDateSep = ValueText(i, env).c_str()[0];
                break;
            case kPropTimeSep:
                next.mTimeSep = ValueText(i, env).c_str()[0];
                break;
            case kPropCenturyBound:
                next.mCenturyBound = static_cast<u16>(mConverted[i - 1]);
                break;
            default:
                break;
        }
    }
    // Has to come ahead of the first put: a refusal after some settings were stored would leave
    // the database with half of the statement.
    RequireStoredTextsReadAlike(database, next);
}

// Applies the codes in the order they were written. When a name is given twice, both assignments
// run and the later one stays.
void Node_SetProperty::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    switch (mOwner.get_Scope()) {
        case PropertyScope::kGlobal:
            // These settings are global variables, so they reach beyond the database of the
            // statement. Check produces four codes for this scope; the two that are not about
            // warnings concern the zeroed pointer, which is why a plain else is enough.
            for (const i32 code : mCodes) {
                if (code == kPropWarningsOn || code == kPropWarningsOff)
                    gWarningsMode = code == kPropWarningsOn ? kWarningsOn : kWarningsOff;
                else
                    gOnChangeTypeZeroedObjectPtr = code == kPropZeroPtrOn;
            }
            break;
        case PropertyScope::kConnection:
            // Check returned early for this scope, before comparing the counts, so that is done
            // here. The names are not looked up and no value is applied.
            mNameCount = NamesOf(mNames).get_Count();
            CheckCounts();
            break;
        case PropertyScope::kDatabase:
        case PropertyScope::kTable:
        case PropertyScope::kField:
            // A separator of no character would end every date or time text where it stands.
            for (u32 i = 1; i <= mCodes.size(); ++i)
                if ((mCodes[i - 1] == kPropDateSep || mCodes[i - 1] == kPropTimeSep) && ValueText(i, *env).isEmpty())
                    throw xDataSQLError(
                        err::kInvalidParameterValue,
                        String(mCodes[i - 1] == kPropDateSep
                                   ? "DateSep takes one character, as in '-'; an empty text ends every date."
                                   : "TimeSep takes one character, as in ':'; an empty text ends every time."));
            // Sits between the test for empty separators, which it depends on, and the loop that
            // starts to change settings. Tables and columns have no date settings, so they skip
            // it.
            if (mOwner.get_Scope() == PropertyScope::kDatabase) RequireDateSettingsKeepTexts(*env);
            for (u32 i = 1; i <= mCodes.size(); ++i) {
                const i32 code = mCodes[i - 1];
                // Locale settings go to the resolved target, which may be a table or column. All
                // other codes are database properties and come only from the database scope.
                if (IsLocaleCode(code)) {
                    ApplyLocaleCode(code, i, *env);
                    continue;
                }
                I_Database& database = *env->database;
                switch (code) {
                    case kPropDateFormat:
                        // The cast restores the enumerator that String2DateFormat gave in Check.
                        database.put_DateFormat(static_cast<EDateFormat>(mConverted[i - 1]));
                        break;
                    case kPropDateSep:
                    case kPropTimeSep: {
                        const UChar separator = ValueText(i, *env).c_str()[0];
                        if (code == kPropDateSep)
                            database.put_DateSep(separator);
                        else
                            database.put_TimeSep(separator);
                        break;
                    }
                    case kPropCenturyBound:
                        database.put_DateBound(static_cast<u16>(mConverted[i - 1]));
                        break;
                    case kPropSchemaVersion:
                        database.put_SchemaVersion(static_cast<u16>(mConverted[i - 1]));
                        break;
                    default:  // the mode and the segment size of an open database stay
                        break;
                }
            }
            break;
        default:
            break;
    }
    // Reached only when nothing above threw.
    env->changeFlags |= kSchemaChanged;
}

void Node_SetProperty::Dump(I_OStream& stream) {
    DumpLine(stream, "Set_Property");
    DumpIndentGuard indent(stream);
    mOwner.DumpScope(stream, true);
    if (mNames) mNames->Dump(stream);
    DumpLine(stream, "=");
    if (mValues)
        for (const smart_ptr<I_ENode>& value : *mValues) DumpNodeAndRelease(stream, query_interface<I_Node>(value));
}

// ---------------------------------------------------------------- GET PROPERTY

void Node_GetProperty::Check(SqlEnvironment* env) {
    // The same steps as for SET, but with GET's own tables and no values to validate or convert.
    const Array<String>& names = NamesOf(mNames);
    mNameCount = names.get_Count();
    mCodes.clear();
    const PropertyScope scope = mOwner.get_Scope();
    // For the other scopes the code list stays empty and the owner unresolved. Execute repeats
    // this test and returns before it would use the target.
    if (scope != PropertyScope::kDatabase && scope != PropertyScope::kTable && scope != PropertyScope::kField) return;
    mOwner.Resolve(*env);
    for (u32 i = 1; i <= mNameCount; ++i) {
        const String& name = names.get_Item(i);
        // The letter-case rules are the reverse of SET's: "localename" is found here, while the
        // database names must match exactly, so "dateseparator" is refused. Database names count
        // only in the database scope.
        i32 code = Find(kGetLocaleNames, name, true);
        if (code < 0 && scope == PropertyScope::kDatabase) code = Find(kGetDatabaseNames, name, false);
        if (code < 0) UnknownProperty(name);
        mCodes.push_back(code);
    }
}

void Node_GetProperty::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const PropertyScope scope = mOwner.get_Scope();
    if (scope != PropertyScope::kDatabase && scope != PropertyScope::kTable && scope != PropertyScope::kField) return;
    // Check has resolved the target for the three scopes that get this far. The date settings and
    // the schema version are read from the database itself, not from the target.
    const I_Localizable& target = *mOwner.get_Target();
    const I_Database& database = *env->database;
    // The result is a single row with one column for each name, in the order of the statement.
    ValueRow row;
    row.reserve(mCodes.size());
    for (const i32 code : mCodes) {
        switch (code) {
            case kPropLocaleName:
                row.push_back(make_counted<ENode_Str>(String(target.get_LocaleName())));
                break;
            case kPropStorageEncoding:
                row.push_back(make_counted<ENode_Str>(target.get_StorageEncoding()));
                break;
            case kPropIOEncoding:
                row.push_back(make_counted<ENode_Str>(target.get_IOEncoding()));
                break;
            case kPropDateFormat: {
                const char* text = DateFormat2String(database.get_DateFormat());
                // A stored value without a text ends the statement with an error; a String must
                // not be built from a null pointer.
                if (text == nullptr) UnknownProperty();
                row.push_back(make_counted<ENode_Str>(String(text)));
                break;
            }
            case kPropDateSep:
            case kPropTimeSep: {
                const UChar separator = code == kPropDateSep ? database.get_DateSep() : database.get_TimeSep();
                // The separator is a lone character without a terminator, so its length is passed
                // along.
                row.push_back(make_counted<ENode_Str>(&separator, 1));
                break;
            }
            case kPropCenturyBound:
                row.push_back(make_counted<ENode_Int>(database.get_DateBound()));
                break;
            case kPropSchemaVersion:
                row.push_back(make_counted<ENode_Int>(database.get_SchemaVersion()));
                break;
            // Both GET tables together contain only the codes handled above and the collation
            // attributes, so whatever arrives here is one of the latter. A database property added
            // to the table needs a case of its own, or it would be read as a collation attribute.
            default: {
                // Every collation attribute answers, by the text of its value.
                const char* text = ColAttribValue2String(target.get_CollationAttribute(code - kPropFirstCollation));
                if (text == nullptr) UnknownProperty();
                row.push_back(make_counted<ENode_Str>(String(text)));
                break;
            }
        }
    }
    std::vector<ValueRow> rows;
    rows.push_back(std::move(row));
    // The rows are moved into the cursor, which the caller finds in the environment; `rows` is not
    // to be used after this.
    env->resultCursor = MakePropertyCursor(*env, std::move(rows));
}

void Node_GetProperty::Dump(I_OStream& stream) {
    DumpLine(stream, "Get_Property");
    DumpIndentGuard indent(stream);
    mOwner.DumpScope(stream, true);
    if (mNames) mNames->Dump(stream);
}

// ---------------------------------------------------------------- SHOW PROPERTIES

void Node_ShowProperty::Dump(I_OStream& stream) {
    DumpLine(stream, "Show_Property");
    DumpIndentGuard indent(stream);
    // SHOW prints the scope word without the name of the database or table, unlike SET and GET.
    mOwner.DumpScope(stream, false);
}

// ---------------------------------------------------------------- factories

namespace {

// Creates a node of a concrete scope class and returns it as its Base, so the factories below can
// share one return type for each statement. The class has to offer a Base type, and the arguments
// are forwarded to its constructor.
template <class Node, class... Args>
smart_ptr<typename Node::Base> Make(Args&&... args) {
    return smart_ptr<typename Node::Base>(new Node(std::forward<Args>(args)...));
}

String NameOf(const std::string& utf8) { return StringFromUTF8(utf8); }

}  // namespace

// Each factory fixes the scope and, where there is one, the owner. The node is still without names
// and values, which FinishSetProperty or FinishGetProperty adds.
smart_ptr<Node_SetProperty> CreateSetPropertyGlobal() { return Make<Node_SetProperty_Global>(); }
smart_ptr<Node_SetProperty> CreateSetPropertyServer() { return Make<Node_SetProperty_Server>(); }
smart_ptr<Node_SetProperty> CreateSetPropertyConnection() { return Make<Node_SetProperty_Connection>(); }
smart_ptr<Node_SetProperty> CreateSetPropertyDatabase(const std::string& name) {
    return Make<Node_SetProperty_Database>(NameOf(name));
}
smart_ptr<Node_SetProperty> CreateSetPropertyTable(const std::string& name) {
    return Make<Node_SetProperty_Table>(NameOf(name));
}
// The column arrives as an expression and is taken apart only in PropertyOwner::Resolve, so a
// wrong form is reported by Check and not here.
smart_ptr<Node_SetProperty> CreateSetPropertyField(smart_ptr<I_ENode> column) {
    return Make<Node_SetProperty_Field>(std::move(column));
}
smart_ptr<Node_GetProperty> CreateGetPropertyGlobal() { return Make<Node_GetProperty_Global>(); }
smart_ptr<Node_GetProperty> CreateGetPropertyServer() { return Make<Node_GetProperty_Server>(); }
smart_ptr<Node_GetProperty> CreateGetPropertyConnection() { return Make<Node_GetProperty_Connection>(); }
smart_ptr<Node_GetProperty> CreateGetPropertyDatabase(const std::string& name) {
    return Make<Node_GetProperty_Database>(NameOf(name));
}
smart_ptr<Node_GetProperty> CreateGetPropertyTable(const std::string& name) {
    return Make<Node_GetProperty_Table>(NameOf(name));
}
smart_ptr<Node_GetProperty> CreateGetPropertyField(smart_ptr<I_ENode> column) {
    return Make<Node_GetProperty_Field>(std::move(column));
}
smart_ptr<Node_ShowProperty> CreateShowPropertyGlobal() { return Make<Node_ShowProperty_Global>(); }
smart_ptr<Node_ShowProperty> CreateShowPropertyServer() { return Make<Node_ShowProperty_Server>(); }
smart_ptr<Node_ShowProperty> CreateShowPropertyConnection() { return Make<Node_ShowProperty_Connection>(); }
smart_ptr<Node_ShowProperty> CreateShowPropertyDatabase(const std::string& name) {
    return Make<Node_ShowProperty_Database>(NameOf(name));
}
smart_ptr<Node_ShowProperty> CreateShowPropertyTable(const std::string& name) {
    return Make<Node_ShowProperty_Table>(NameOf(name));
}
smart_ptr<Node_ShowProperty> CreateShowPropertyField(smart_ptr<I_ENode> column) {
    return Make<Node_ShowProperty_Field>(std::move(column));
}

smart_ptr<PropertyValues> MakePropertyValues() { return make_counted<PropertyValues>(10); }

// Completes the node and returns that same node under the general statement type. It must run
// before Check, which reads both lists. Either list may be null: missing names count as none, and
// missing values as 0.
smart_ptr<I_SqlNode> FinishSetProperty(const smart_ptr<Node_SetProperty>& node, smart_ptr<PropertyName_List> names,
                                       smart_ptr<PropertyValues> values) {
    node->put_Names(std::move(names));
    node->put_Values(std::move(values));
    return node;
}

// GET takes no values, so the names alone complete the node; a null list yields no codes.
smart_ptr<I_SqlNode> FinishGetProperty(const smart_ptr<Node_GetProperty>& node, smart_ptr<PropertyName_List> names) {
    node->put_Names(std::move(names));
    return node;
}

}  // namespace kor::ksql
