#include "sql/dump/dumper_sql.h"

#include <cmath>
#include <cstring>

#include "constraints/check_constraint.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/constraint.h"
#include "kor/storages.h"
#include "kor/stored_procedure.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/collation_names.h"
#include "kshared/text/sql_escape.h"
#include "kshared/text/text_services.h"
#include "kshared/values/date_time.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value.h"
#include "sql/dump/dump_text_io.h"
#include "sql/dump/sql_script_splitter.h"
#include "text/crypto/plain_copy.h"

namespace kor::ksql {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kSeparator = "----------------------------------------------------\r\n";

// The collation attributes in the collator's numbering, 0 to 7, with the names the dump and
// SET PROPERTY give them.
constexpr const char* kCollationNames[] = {
    "CollationFrenchCollation",
    "CollationAlternateHandling",
    "CollationCaseFirst",
    "CollationCaseLevel",
    "CollationNormalizationMode",
    "CollationStrength",
    "CollationHiraganaQuaternaryMode",
    "CollationNumericCollation",
};
constexpr i32 kCollationAttributeCount = 8;

String AttributeText(i32 value) {
    const char* text = ColAttribValue2String(value);
    return String(text != nullptr ? text : "");
}

bool IsIdentity(const I_Field& field) { return field.get_AutoInc(); }

// The constraint of `kind` over the field alone that the field's table holds, or null.
smart_ptr<I_Constraint> OwnConstraint(const I_Field& field, EConstraintKind kind) {
    const smart_ptr<I_Constrainable> list = query_interface<I_Constrainable>(field.get_Table().get());
    for (u16 i = 1; list && i <= list->get_ConstraintCount(); ++i) {
        const smart_ptr<I_Constraint> constraint = list->get_Constraint(i);
        if (constraint->get_Kind() == kind && constraint->get_FieldCount() == 1 &&
            constraint->get_Field(1).get() == &field)
            return constraint;
    }
    return nullptr;
}

bool HasOwnConstraint(const I_Field& field, EConstraintKind kind) { return bool(OwnConstraint(field, kind)); }

// Whether `name` is the one a constraint of `prefix` over the field alone gets when it is not
// named: a load gives it again without being told.
bool IsGeneratedName(const String& name, const char* prefix, const I_Field& field) {
    String generated(prefix);
    generated += field.get_Table()->get_Name();
    generated += "_";
    generated += field.get_Name();
    return name == generated;
}

// The words between CREATE and TABLE that make a table of the same kind again: a temporary table,
// and a table in memory in a database that is not, are never stored.
const char* TableKindWords(const I_Table& table) {
    const smart_ptr<I_TableEx> ex = query_interface<I_TableEx>(const_cast<I_Table*>(&table));
    const smart_ptr<I_TableStorage> storage = ex ? ex->get_Storage() : nullptr;
    if (!storage) return "";
    const bool temporary = storage->get_TableKind() == kTableTemporary;
    bool ram = false;
    if (storage->get_StorageType() == kStorageRAM) {
        const smart_ptr<I_DatabaseEx> database = query_interface<I_DatabaseEx>(table.get_Database().get());
        const smart_ptr<I_DatabaseStorage> own = database ? database->get_Storage() : nullptr;
        ram = !own || own->get_StorageType() != kStorageRAM;
    }
    if (temporary) return ram ? "TEMPORARY RAM " : "TEMPORARY ";
    return ram ? "RAM " : "";
}

// A name in double quotes, each double quote in it doubled.
void QuoteInto(std::u16string& text, const String& name) {
    text += u'"';
    for (const char16_t c : name.view()) {
        text += c;
        if (c == u'"') text += c;
    }
    text += u'"';
}

}  // namespace

Dumper_SQL::Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_SqlDatabase>& database, u32 contentMode,
                       const String& encoding)
    : mLocation(location),
      mSqlDatabase(database),
      mDatabase(query_interface<I_Database>(database.get())),
      mContentMode(contentMode),
      mEncoding(encoding),
      mOutput(std::make_unique<DumpTextOutput>(location, encoding)) {}

Dumper_SQL::Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_Table>& table, u32 contentMode,
                       const String& encoding)
    : mLocation(location),
      mTable(table),
      mContentMode(contentMode),
      mEncoding(encoding),
      mOutput(std::make_unique<DumpTextOutput>(location, encoding)) {}

Dumper_SQL::~Dumper_SQL() = default;

// SQL makes a foreign key of one column only: a link on the values of several pairs of fields,
// which the kernel makes, would be missing from the loaded database.
void Dumper_SQL::RefuseKeysOfSeveralColumns() const {
    for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = mDatabase->get_LinkAt(i);
        const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(link.get());
        if (!values || values->get_FieldCount() <= 1) continue;
        std::u16string text = u"an SQL dump of the foreign key ";
        QuoteInto(text, link->get_Name());
        text += u" of ";
        QuoteInto(text, link->get_Table(kRightSide)->get_Name());
        text +=
            u", which pairs several columns; SQL gives a foreign key one column, and an XML dump writes "
            u"the link with all its pairs";
        throw xFeatureError(err::kFeatureNotSupported, String(std::u16string_view(text)));
    }
}

u32 Dumper_SQL::DoDump() {
    if (!mTable && mContentMode != kDumpRecords) RefuseKeysOfSeveralColumns();
    mOutput->Create();
    mOutput->Append("-- Kestrolan 2 SQL dump --");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    if (mTable ? HoldsEncryptedData(*mTable) : HoldsEncryptedData(*mDatabase)) {
        for (const char* line : kPlainCopyNote) {
            mOutput->Append("-- ");
            mOutput->Append(line);
            mOutput->Append(kLineEnd);
        }
        mOutput->Append(kLineEnd);
    }
    mOutput->Flush();

    const bool wholeDatabase = !mTable;
    const bool structure = mContentMode != kDumpRecords;
    const bool records = mContentMode != kDumpStructure;
    if (!wholeDatabase || !structure) DumpDateSettings();
    if (structure) DumpStructure();
    if (records) DumpRecords();
    if (wholeDatabase && structure) DumpObjects();
    if (wholeDatabase && records) DumpLinksData();

    mOutput->Close();
    return 0;
}

// ---------------------------------------------------------------- pieces of text

void Dumper_SQL::Separator() { mOutput->Append(kSeparator); }

// A name inside a comment line: a line break in it would end the comment.
void Dumper_SQL::CommentName(const String& name) {
    for (const char16_t c : name.view()) mOutput->Append(c == u'\r' || c == u'\n' ? u' ' : c);
}

void Dumper_SQL::Quoted(const String& name) {
    mQuoted.clear();
    QuoteInto(mQuoted, name);
    mOutput->Append(std::u16string_view(mQuoted));
}

// The body of a text in apostrophes, which the scanner reads back as `text`.
void Dumper_SQL::QuotedText(const String& text) {
    UChar* escaped = EscapeStringU(text.c_str(), false, text.length());
    try {
        mOutput->Append(std::u16string_view(escaped));
    } catch (...) {
        FreeStringU(escaped);
        throw;
    }
    FreeStringU(escaped);
}

// ---------------------------------------------------------------- structure

void Dumper_SQL::DumpStructure() {
    if (mTable) {
        DumpTableStructure(mTable);
        return;
    }
    DumpDatabaseProperties();
    for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i) DumpTableStructure(mDatabase->get_TableAt(i));
}

void Dumper_SQL::DumpDatabaseProperties() {
    static constexpr const char* kNames[] = {"SchemaVersion", "DateTimeFormat", "DateSep",
                                             "TimeSep",       "LocaleName",     "StorageEncoding"};
    mOutput->Append("-- Database properties");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    mOutput->Append("SET PROPERTY ");
    mOutput->Append(kLineEnd);
    for (const char* name : kNames) {
        mOutput->Append("\t");
        mOutput->Append(name);
        mOutput->Append(", ");
        mOutput->Append(kLineEnd);
    }
    for (i32 a = 0; a < kCollationAttributeCount; ++a) {
        mOutput->Append("\t");
        mOutput->Append(kCollationNames[a]);
        mOutput->Append(a + 1 < kCollationAttributeCount ? ", " : " ");
        mOutput->Append(kLineEnd);
    }
    mOutput->Append("of DATABASE  TO ");
    mOutput->Append(kLineEnd);

    const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(mDatabase.get());
    std::vector<String> values;
    const char* format = DateFormat2String(mDatabase->get_DateFormat());
    values.emplace_back(format != nullptr ? format : "");
    values.emplace_back(std::u16string(1, mDatabase->get_DateSep()));
    values.emplace_back(std::u16string(1, mDatabase->get_TimeSep()));
    values.emplace_back(locale ? locale->get_LocaleName() : "");
    values.push_back(locale ? locale->get_StorageEncoding() : String());
    for (i32 a = 0; a < kCollationAttributeCount; ++a)
        values.push_back(locale ? AttributeText(locale->get_CollationAttribute(a)) : String());

    mOutput->Append("\t");
    mOutput->AppendNumber(mDatabase->get_SchemaVersion());
    for (const String& value : values) {
        mOutput->Append(", ");
        mOutput->Append(kLineEnd);
        mOutput->Append("\t'");
        QuotedText(value);
        mOutput->Append("'");
    }
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
    mOutput->Append(kLineEnd);
}

// Dates and times are written in their database's settings, which a script without the
// database's properties sets before them, so that they read the same in a database of other
// settings.
void Dumper_SQL::DumpDateSettings() {
    const smart_ptr<I_Database> database = mTable ? mTable->get_Database() : mDatabase;
    if (!database) return;
    mOutput->Append("-- Date and time settings of the values below");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    // A separator of 0, which only a database file written before it was refused holds, is no
    // character a script can hold.
    const UChar dateSep = database->get_DateSep();
    const UChar timeSep = database->get_TimeSep();
    mOutput->Append("SET PROPERTY DateTimeFormat");
    if (dateSep != 0) mOutput->Append(", DateSep");
    if (timeSep != 0) mOutput->Append(", TimeSep");
    mOutput->Append(" OF DATABASE TO '");
    const char* format = DateFormat2String(database->get_DateFormat());
    mOutput->Append(format != nullptr ? format : "");
    for (const UChar separator : {dateSep, timeSep}) {
        if (separator == 0) continue;
        mOutput->Append("', '");
        QuotedText(String(std::u16string(1, separator)));
    }
    mOutput->Append("';");
    mOutput->Append(kLineEnd);
}

void Dumper_SQL::DumpTableStructure(const smart_ptr<I_Table>& table) {
    mOutput->Append(kLineEnd);
    mOutput->Append("-- Dump for '");
    CommentName(table->get_Name());
    mOutput->Append("' table");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    mOutput->Append("CREATE ");
    mOutput->Append(TableKindWords(*table));
    mOutput->Append("TABLE ");
    Quoted(table->get_Name());
    mOutput->Append(" (");
    mOutput->Append(kLineEnd);

    // Only a key over one field can be written on its column; a wider key is left out, so that
    // every row loads.
    smart_ptr<I_Field> keyField;
    if (const smart_ptr<I_TableEx> ex = query_interface<I_TableEx>(table.get()))
        if (const smart_ptr<I_Constraint> key = ex->get_PrimaryKey())
            if (key->get_FieldCount() == 1) keyField = key->get_Field(1);

    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        const smart_ptr<I_Field> field = table->get_Field(i);
        const bool isKey = keyField && field.get() == keyField.get();
        DumpFieldDefinition(field, isKey);
        if (isKey) {
            ConstraintName(OwnConstraint(*field, kConstraintPrimaryKey), "PK_", *field);
            mOutput->Append(" PRIMARY KEY ");
        }
        if (i < count) {
            mOutput->Append(",");
            mOutput->Append(kLineEnd);
        }
    }
    if (count == 0) mOutput->Append(" \"dumb\" boolean NOT NULL");
    mOutput->Append(");");
    mOutput->Append(kLineEnd);
    if (count == 0) {
        mOutput->Append(kLineEnd);
        mOutput->Append("ALTER TABLE ");
        Quoted(table->get_Name());
        mOutput->Append(" DROP \"dumb\";");
        mOutput->Append(kLineEnd);
    }
    DumpTableProperties(table);
    // A whole database has them after its links, since MODIFY turns no column that a CHECK reads
    // into an ObjectPtr.
    if (mTable) DumpChecks(table);
}

// Each CHECK constraint by its name and condition, after the settings its texts compare under.
void Dumper_SQL::DumpChecks(const smart_ptr<I_Table>& table) {
    const smart_ptr<I_Constrainable> list = query_interface<I_Constrainable>(table.get());
    for (u16 i = 1, n = list ? list->get_ConstraintCount() : 0; i <= n; ++i) {
        const smart_ptr<I_Constraint> constraint = list->get_Constraint(i);
        if (constraint->get_Kind() != kConstraintCheck) continue;
        const String condition = CheckConditionText(*constraint);
        if (condition.isEmpty()) continue;
        mOutput->Append(kLineEnd);
        mOutput->Append("ALTER TABLE ");
        Quoted(table->get_Name());
        mOutput->Append(" ADD CONSTRAINT ");
        Quoted(constraint->get_Name());
        mOutput->Append(" CHECK (");
        mOutput->Append(condition.view());
        // A condition that ends in a line comment would swallow the closing parenthesis.
        if (SqlScriptSplitter::EndsInLineComment(condition.view())) mOutput->Append(kLineEnd);
        mOutput->Append(");");
        mOutput->Append(kLineEnd);
    }
}

void Dumper_SQL::DumpFieldDefinition(const smart_ptr<I_Field>& field, bool isKey) {
    mOutput->Append("\t");
    Quoted(field->get_Name());
    mOutput->Append(" ");
    const VALUE_TYPE type = field->get_Type();
    const char* typeName = type == kTypeObjectPtr ? "ULONG" : GetInternalTypeCodeString(type);
    mOutput->Append(typeName != nullptr ? typeName : "");
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeFixedBinary:
        case kTypeVarBinary:
            mOutput->Append(" (");
            mOutput->AppendNumber(field->get_MaxLength());
            mOutput->Append(")");
            break;
        case kTypeBLOB:
        case kTypeText:
        case kTypePicture:
            if (const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(field.get())) {
                mOutput->Append(" (");
                mOutput->AppendNumber(blob->get_SegmentSize());
                mOutput->Append(")");
                if (blob->get_Compressed()) mOutput->Append(" COMPRESSED");
            }
            break;
        default:
            break;
    }
    // An identity field is calculated from its record's id; IDENTITY alone makes it again.
    if (field->get_IsMethod() && !IsIdentity(*field)) {
        mOutput->Append(" METHOD ('");
        QuotedText(field->get_MethodText());
        mOutput->Append("')");
    }
    mOutput->Append(" ");
    DumpFieldFlags(field, isKey);
}

// A key's column and a UNIQUE column get their flags from their constraint, which makes its own
// index: UNIQUE or INDEXED beside them stands only for a constraint of its own, else it would
// load as a second one.
void Dumper_SQL::DumpFieldFlags(const smart_ptr<I_Field>& field, bool isKey, FlagsScope scope) {
    if (!field->get_Nullable()) mOutput->Append(" NOT NULL");
    const bool keys = scope == FlagsScope::kAll;
    const bool unique = keys && field->get_Unique() && (!isKey || HasOwnConstraint(*field, kConstraintUnique));
    if (unique) {
        ConstraintName(OwnConstraint(*field, kConstraintUnique), "U_", *field);
        mOutput->Append(" UNIQUE");
    }
    const bool indexedByConstraint = isKey || unique;
    if (keys && field->get_Indexed() && !HasOnlyEngineIndex(*field) &&
        (!indexedByConstraint || HasOwnConstraint(*field, kConstraintIndex))) {
        ConstraintName(OwnConstraint(*field, kConstraintIndex), "I_", *field);
        mOutput->Append(" INDEXED");
    }
    if (const smart_ptr<I_Value> value = field->get_DefaultValue()) {
        mOutput->Append(" DEFAULT ");
        DumpValue(value, field->get_Type(), ValuePlace{field->get_Table()->get_Name(), field->get_Name(), 0});
    }
    if (IsIdentity(*field)) mOutput->Append("  IDENTITY");
}

// A name that a statement gave the constraint, so that a statement that names it finds it after
// a load; a generated name comes again by itself.
void Dumper_SQL::ConstraintName(const smart_ptr<I_Constraint>& constraint, const char* prefix, const I_Field& field) {
    if (!constraint || IsGeneratedName(constraint->get_Name(), prefix, field)) return;
    mOutput->Append(" CONSTRAINT ");
    Quoted(constraint->get_Name());
}

void Dumper_SQL::DumpTableProperties(const smart_ptr<I_Table>& table) {
    std::vector<const char*> names;
    std::vector<String> values;
    const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(table.get());
    if (locale && LocaleItems(*locale, names, values)) {
        mOutput->Append("-- Table properties --");
        mOutput->Append(kLineEnd);
        Separator();
        mOutput->Append(kLineEnd);
        mOutput->Append("SET PROPERTY ");
        mOutput->Append(kLineEnd);
        DumpLocaleNames(names);
        mOutput->Append(" of TABLE ");
        Quoted(table->get_Name());
        mOutput->Append(" TO ");
        DumpLocaleValues(values);
        mOutput->Append(";");
        mOutput->Append(kLineEnd);
        mOutput->Append(kLineEnd);
    }
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        DumpFieldProperties(table->get_Field(i));
        if (i < count) mOutput->Append(kLineEnd);
    }
}

void Dumper_SQL::DumpFieldProperties(const smart_ptr<I_Field>& field) {
    const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(field.get());
    std::vector<const char*> names;
    std::vector<String> values;
    if (!locale || !LocaleItems(*locale, names, values)) return;
    mOutput->Append("-- Field properties");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    mOutput->Append("SET PROPERTY ");
    mOutput->Append(kLineEnd);
    DumpLocaleNames(names);
    mOutput->Append(kLineEnd);
    mOutput->Append(" of FIELD ");
    Quoted(field->get_Table()->get_Name());
    mOutput->Append(".");
    Quoted(field->get_Name());
    mOutput->Append(" TO ");
    DumpLocaleValues(values);
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
    mOutput->Append(kLineEnd);
}

bool Dumper_SQL::LocaleItems(I_Localizable& object, std::vector<const char*>& names,
                             std::vector<String>& values) const {
    if (!object.get_HasOwnSettings()) return false;
    if (object.get_HasOwnLocale()) {
        names.push_back("LocaleName");
        values.emplace_back(object.get_LocaleName());
    }
    if (object.get_HasOwnStorageEncoding()) {
        names.push_back("StorageEncoding");
        values.push_back(object.get_StorageEncoding());
    }
    const smart_ptr<I_Localizable> parent = object.get_Parent();
    for (i32 a = 0; a < kCollationAttributeCount; ++a) {
        const i32 value = object.get_CollationAttribute(a);
        if (parent && parent->get_CollationAttribute(a) == value) continue;
        names.push_back(kCollationNames[a]);
        values.push_back(AttributeText(value));
    }
    return !names.empty();
}

void Dumper_SQL::DumpLocaleNames(const std::vector<const char*>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            mOutput->Append(",");
            mOutput->Append(kLineEnd);
        }
        mOutput->Append("\t");
        mOutput->Append(names[i]);
    }
}

void Dumper_SQL::DumpLocaleValues(const std::vector<String>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            mOutput->Append(",");
            mOutput->Append(kLineEnd);
        }
        mOutput->Append("\t'");
        QuotedText(values[i]);
        mOutput->Append("'");
    }
}

// ---------------------------------------------------------------- records

void Dumper_SQL::DumpRecords() {
    if (mTable) {
        DumpTableData(mTable);
        return;
    }
    for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i) DumpTableData(mDatabase->get_TableAt(i));
}

void Dumper_SQL::DumpTableData(const smart_ptr<I_Table>& table) {
    mOutput->Append(kLineEnd);
    mOutput->Append(kLineEnd);
    mOutput->Append("-- Dump for '");
    CommentName(table->get_Name());
    mOutput->Append("' table data");
    mOutput->Append(kLineEnd);
    Separator();
    const u16 count = table->get_FieldCount();
    if (count == 0 || !table->FirstRecord()) return;

    // What each record needs, collected once: the field, its current value, and the table whose
    // records its values name, if they do.
    struct Column {
        smart_ptr<I_Field> field;
        smart_ptr<I_Value> value;
        VALUE_TYPE type;
        smart_ptr<I_Table> records;
        smart_ptr<I_FldBlob> blob;  // for a BLOB or PICTURE field
    };
    // A calculated field, an identity field among them, computes its value again when the
    // record is loaded, and takes no value of its own.
    std::vector<Column> columns;
    columns.reserve(count);
    for (u16 i = 1; i <= count; ++i) {
        const smart_ptr<I_Field> field = table->get_Field(i);
        if (field->get_IsMethod()) continue;
        const VALUE_TYPE type = field->get_Type();
        smart_ptr<I_FldBlob> blob =
            type == kTypeBLOB || type == kTypePicture ? query_interface<I_FldBlob>(field.get()) : nullptr;
        columns.push_back({field, field->get_Value(), type, RecordTableOf(field), std::move(blob)});
    }
    const u16 written = u16(columns.size());
    if (written == 0) return;

    mOutput->Flush();
    std::u16string head = u"\r\nINSERT INTO ";
    QuoteInto(head, table->get_Name());
    head += u" (";
    for (u16 i = 0; i < written; ++i) {
        if (i > 0) head += u", ";
        QuoteInto(head, columns[i].field->get_Name());
    }
    head += u") VALUES (";
    DumpTextOutput& out = *mOutput;
    do {
        out.Append(std::u16string_view(head));
        for (u16 i = 0; i < written; ++i) {
            const Column& column = columns[i];
            if (i > 0) out.Append(", ");
            if (column.records && !column.value->get_IsNull()) {
                const u64 id = column.value->get_ULLong();
                const u32 rank = id == 0 || id > 0xFFFFFFFFu ? 0 : RankOf(column.records, static_cast<RecID>(id));
                if (id == 0)
                    out.Append("0");
                else if (rank == 0)
                    out.Append("NULL");  // a record that is gone: nothing to point at after a reload
                else
                    out.AppendNumber(rank);
            } else if (column.blob && !column.value->get_IsNull()) {
                DumpBlob(*column.blob, ValuePlace{table->get_Name(), column.field->get_Name(), table->get_RecID()});
            } else {
                DumpValue(column.value, column.type,
                          ValuePlace{table->get_Name(), column.field->get_Name(), table->get_RecID()});
            }
        }
        out.Append(");");
    } while (table->NextRecord());
}

void Dumper_SQL::DumpValue(const smart_ptr<I_Value>& value, VALUE_TYPE type, const ValuePlace& place) {
    if (!value || value->get_IsNull()) {
        mOutput->Append("NULL");
        return;
    }
    switch (type) {
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
            // A separator may be an apostrophe, which the literal doubles.
            mOutput->Append("'");
            QuotedText(value->get_String());
            mOutput->Append("'");
            return;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            DumpText(value->get_String(), place);
            return;
        case kTypeFloat:
        case kTypeDouble:
            DumpApproximate(*value, type, place);
            return;
        case kTypeFixedBinary:
        case kTypeVarBinary:
            // A binary column reads a text as the hexadecimal digits of its bytes, the text its
            // value gives.
            mOutput->Append("'");
            mOutput->Append(value->get_String().view());
            mOutput->Append("'");
            return;
        case kTypeBLOB:
        case kTypePicture:
            mOutput->Append("NULL");
            return;
        default:
            mOutput->Append(value->get_String().view());
            return;
    }
}

// A literal reads every finite number back but the negative zero, which a minus sign before
// 0.0 turns into 0.0: a product keeps the sign. A DEFAULT takes a literal only, where a signed
// -0.0 stays negative. No column takes NaN or an infinity from a statement.
void Dumper_SQL::DumpApproximate(I_Value& value, VALUE_TYPE, const ValuePlace& place) {
    const double number = value.get_Double();
    const bool isDefault = place.record == 0;
    if (std::isnan(number)) RefuseValue("NaN", place);
    if (std::isinf(number)) RefuseValue("infinite number", place);
    if (number == 0 && std::signbit(number)) {
        mOutput->Append(isDefault ? "-0.0" : "0.0 * -1");
    } else {
        mOutput->Append(value.get_String().view());
    }
}

// A text in apostrophes. The scanner takes no character 0 and no lone surrogate in a string:
// a record's character 0 is written as chr(0) joined to the pieces around it, and a lone
// surrogate, which no statement can write, is refused.
void Dumper_SQL::DumpText(const String& text, const ValuePlace& place) {
    const std::u16string_view units = text.view();
    size_t start = 0;
    mOutput->Append("'");
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == 0) {
            if (place.record == 0) RefuseValue("text holding the character 0", place);
            QuotedText(String(units.substr(start, i - start)));
            mOutput->Append("' || chr(0) || '");
            start = i + 1;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            const bool paired =
                unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            if (!paired) RefuseValue("text holding a lone surrogate", place);
            ++i;
        }
    }
    QuotedText(start == 0 ? text : String(units.substr(start)));
    mOutput->Append("'");
}

// A BLOB or PICTURE column stores a text as its UTF-16 code units, low byte first: data of an
// even number of bytes that are such units is written as the text they make, which loads back
// as the same bytes. Other data, which only a host writes, is refused as a lone surrogate in a
// text is.
void Dumper_SQL::DumpBlob(I_FldBlob& blob, const ValuePlace& place) {
    const u32 size = blob.get_DataSize();
    if (size % 2 != 0) RefuseValue("BLOB of an odd number of bytes", place);
    mBlobBytes.resize(size);
    if (size != 0 && blob.ReadData(mBlobBytes.data(), size) != size)
        RefuseValue("BLOB whose data did not read whole", place);
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(mBlobBytes[2 * i] | (mBlobBytes[2 * i + 1] << 8));
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0xD800 || unit > 0xDFFF) continue;
        const bool paired = unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (!paired) RefuseValue("BLOB whose bytes are no UTF-16 text", place);
        ++i;
    }
    DumpText(String(std::u16string_view(units)), place);
}

void Dumper_SQL::RefuseValue(const char* what, const ValuePlace& place) const {
    std::u16string text = u"an SQL dump of a ";
    text.append(what, what + std::strlen(what));
    text += place.record == 0 ? u" as the default of " : u" in ";
    QuoteInto(text, place.table);
    text += u'.';
    QuoteInto(text, place.field);
    if (place.record != 0) {
        text += u", record ";
        const std::string rec = std::to_string(place.record);
        text.append(rec.begin(), rec.end());
        text += u"; an XML dump in UTF-16 carries it";
    }
    throw xFeatureError(err::kFeatureNotSupported, String(std::u16string_view(text)));
}

u32 Dumper_SQL::RankOf(const smart_ptr<I_Table>& table, RecID rec) {
    auto found = mRanks.find(table.get());
    if (found == mRanks.end()) {
        std::vector<u32> ranks(table->get_PhysicalRecordCount() + 1, 0);
        const smart_ptr<BitSet> live = table->SelectAllRecords();
        u32 rank = 0;
        if (live) {
            BitSetIterator it(live);
            for (RecID r = it.FirstItem(); r != 0; r = it.NextItem())
                if (r < ranks.size()) ranks[r] = ++rank;
        }
        found = mRanks.emplace(table.get(), std::move(ranks)).first;
    }
    return rec < found->second.size() ? found->second[rec] : 0;
}

smart_ptr<I_Table> Dumper_SQL::RecordTableOf(const smart_ptr<I_Field>& field) const {
    if (field->get_Type() == kTypeObjectPtr) {
        const smart_ptr<I_Link> link = query_interface<I_Link>(field.get());
        return link ? link->get_Table(kLeftSide) : nullptr;
    }
    if (IsIdentity(*field)) return field->get_Table();
    // A foreign key onto an identity field holds record ids of the key table.
    const smart_ptr<I_Table> table = field->get_Table();
    for (u16 i = 1; i <= table->get_LinkCount(); ++i) {
        const smart_ptr<I_Link> link = table->get_Link(i);
        if (!link || link->get_LinkType() != kLinkOnValues) continue;
        const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(link.get());
        if (!values || values->get_FieldCount() != 1) continue;
        if (values->get_PtrField(1).get() != field.get()) continue;
        const smart_ptr<I_Field> key = values->get_KeyField(1);
        if (key && IsIdentity(*key)) return link->get_Table(kLeftSide);
    }
    return nullptr;
}

// ---------------------------------------------------------------- schema objects

void Dumper_SQL::DumpObjects() {
    for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i) DumpLink(mDatabase->get_LinkAt(i));
    for (u32 i = 1; i <= mDatabase->get_TableCount(); ++i) DumpChecks(mDatabase->get_TableAt(i));
    for (u32 i = 1; i <= mDatabase->get_ViewCount(); ++i) {
        const smart_ptr<I_View> view = mDatabase->get_ViewAt(i);
        DumpStoredText("' view", view->get_Name(), view->get_ViewText());
    }
    for (u32 i = 1; i <= mDatabase->get_StoredProcedureCount(); ++i) {
        const smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedureAt(i);
        DumpStoredText("' stored procedure", procedure->get_Name(), procedure->get_ProcText());
    }
    for (u32 i = 1; i <= mDatabase->get_TriggerCount(); ++i) {
        const smart_ptr<I_Trigger> trigger = mDatabase->get_TriggerAt(i);
        DumpStoredText("' trigger", trigger->get_Name(), trigger->get_Text());
        // The stored text makes the trigger enabled; one that was switched off is so again.
        if (!trigger->get_IsEnabled()) {
            mOutput->Append("ALTER TRIGGER ");
            Quoted(trigger->get_Name());
            mOutput->Append(" DISABLE;");
            mOutput->Append(kLineEnd);
        }
    }
}

void Dumper_SQL::DumpLink(const smart_ptr<I_Link>& link) {
    mOutput->Append(kLineEnd);
    mOutput->Append("-- Dump for '");
    CommentName(link->get_Name());
    mOutput->Append("' link");
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    switch (link->get_LinkType()) {
        case kLinkObjectPtr:
            DumpObjectPtrLink(link);
            break;
        case kLinkBinary:
            DumpBinaryLink(link);
            break;
        case kLinkOnValues: {
            const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(link.get());
            if (values && values->get_FieldCount() == 1) DumpForeignKey(link);
            break;
        }
        default:
            break;
    }
    mOutput->Append(kLineEnd);
}

// The referential action of a link's delete or update control, after its clause.
void Dumper_SQL::DumpAction(const char* clause, u32 action) {
    static constexpr const char* kActions[] = {"NO ACTION", "SET NULL", "CASCADE", "RESTRICT", "SET DEFAULT"};
    mOutput->Append(clause);
    mOutput->Append(kActions[action <= 4 ? action : 0]);
}

void Dumper_SQL::DumpOnDelete(u32 action) { DumpAction(" ON DELETE ", action); }

void Dumper_SQL::DumpOnUpdate(u32 action) { DumpAction(" ON UPDATE ", action); }

void Dumper_SQL::DumpObjectPtrLink(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Table> target = link->get_Table(kLeftSide);
    const smart_ptr<I_Field> field = query_interface<I_Field>(link.get());
    if (!target || !field) return;
    mOutput->Append("ALTER TABLE ");
    Quoted(link->get_Table(kRightSide)->get_Name());
    mOutput->Append(" MODIFY ");
    Quoted(field->get_Name());
    mOutput->Append(" OBJECTPTR CONSTRAINT ");
    Quoted(link->get_Name());
    mOutput->Append(" REFERENCES ");
    Quoted(target->get_Name());
    DumpOnDelete(link->get_OnDelete());
    // The number column that CREATE TABLE made has the field's keys and indexes already, and
    // MODIFY keeps them: written again, they would load as second ones.
    DumpFieldFlags(field, false, FlagsScope::kBesideKeys);
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
}

void Dumper_SQL::DumpBinaryLink(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link2> sides = query_interface<I_Link2>(link.get());
    mOutput->Append("CREATE BINARY LINK ");
    Quoted(link->get_Name());
    mOutput->Append(" ON TABLES (");
    Quoted(link->get_Table(kLeftSide)->get_Name());
    mOutput->Append(", ");
    Quoted(link->get_Table(kRightSide)->get_Name());
    mOutput->Append(") AS ");
    mOutput->AppendNumber(sides ? sides->get_LeftType() : 0);
    mOutput->Append(" TO ");
    mOutput->AppendNumber(sides ? sides->get_RightType() : 0);
    DumpOnDelete(link->get_OnDelete());
    // A host may make the right table the owner; OWNER gives the loaded link that owner, on its
    // left, with each cardinality still beside its table.
    const smart_ptr<I_Table> owner = link->get_LinkOwner();
    if (owner && owner.get() != link->get_Table(kLeftSide).get()) {
        mOutput->Append(" OWNER ");
        Quoted(owner->get_Name());
    }
    mOutput->Append(";");
}

void Dumper_SQL::DumpForeignKey(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_LinkOnValues> values = query_interface<I_LinkOnValues>(link.get());
    mOutput->Append("ALTER TABLE ");
    Quoted(link->get_Table(kRightSide)->get_Name());
    mOutput->Append(" ADD CONSTRAINT ");
    Quoted(link->get_Name());
    mOutput->Append(" FOREIGN KEY (");
    Quoted(values->get_PtrField(1)->get_Name());
    mOutput->Append(") REFERENCES ");
    Quoted(link->get_Table(kLeftSide)->get_Name());
    mOutput->Append("(");
    Quoted(values->get_KeyField(1)->get_Name());
    mOutput->Append(") ");
    DumpOnDelete(link->get_OnDelete());
    DumpOnUpdate(link->get_OnUpdate());
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
}

// The leading ";" ends the comment lines as a statement of their own, so that the stored text
// is read and run alone. A stored text that ends in a line comment gets a line end, or the
// comment would swallow its closing ";".
void Dumper_SQL::DumpStoredText(const char* kind, const String& name, const String& text) {
    mOutput->Append(kLineEnd);
    mOutput->Append("-- Dump for '");
    CommentName(name);
    mOutput->Append(kind);
    mOutput->Append(kLineEnd);
    Separator();
    mOutput->Append(kLineEnd);
    mOutput->Append(";");
    mOutput->Append(text.view());
    if (SqlScriptSplitter::EndsInLineComment(text.view())) mOutput->Append(kLineEnd);
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
}

// ---------------------------------------------------------------- link data

void Dumper_SQL::DumpLinksData() {
    for (u32 i = 1; i <= mDatabase->get_LinkCount(); ++i) DumpLinkData(mDatabase->get_LinkAt(i));
}

void Dumper_SQL::DumpLinkData(const smart_ptr<I_Link>& link) {
    if (link->get_LinkType() == kLinkBinary) {
        mOutput->Append(kLineEnd);
        mOutput->Append(kLineEnd);
        mOutput->Append("-- Dump for '");
        CommentName(link->get_Name());
        mOutput->Append("' link data");
        mOutput->Append(kLineEnd);
        Separator();
        DumpLinkRecords(link);
    }
    mOutput->Append(kLineEnd);
}

void Dumper_SQL::DumpLinkRecords(const smart_ptr<I_Link>& link) {
    const smart_ptr<I_Link2> sides = query_interface<I_Link2>(link.get());
    if (!sides) return;
    const smart_ptr<BitSet> lefts = sides->FindAllLinkedFromRight();
    if (!lefts || lefts->get_IsEmpty()) return;
    const smart_ptr<I_Table> first = link->get_Table(kLeftSide);
    const smart_ptr<I_Table> second = link->get_Table(kRightSide);

    // The right ids go into a text of their own, to follow the left ones in the same pair order.
    std::u16string rights;
    auto appendNumber = [](std::u16string& text, u32 number) {
        char16_t digits[12];
        char16_t* p = digits + 12;
        do {
            *--p = static_cast<char16_t>(u'0' + number % 10);
            number /= 10;
        } while (number != 0);
        text.append(p, digits + 12);
    };
    mOutput->Append("LINK RECORDS(");
    bool firstPair = true;
    BitSetIterator it(lefts);
    for (RecID left = it.FirstItem(); left != 0; left = it.NextItem()) {
        const smart_ptr<ArraySet> partners = sides->FindLinkedFromLeft(left);
        if (!partners) continue;
        const u32 leftRank = RankOf(first, left);
        for (const RecID right : *partners) {
            if (!firstPair) {
                mOutput->Append(", ");
                rights += u", ";
            }
            firstPair = false;
            mOutput->AppendNumber(leftRank);
            appendNumber(rights, RankOf(second, right));
        }
    }
    mOutput->Append(") OF ");
    Quoted(first->get_Name());
    mOutput->Append(" WITH RECORDS(");
    mOutput->Append(rights);
    mOutput->Append(") OF ");
    Quoted(second->get_Name());
    mOutput->Append(" USING ");
    Quoted(link->get_Name());
    mOutput->Append(";");
    mOutput->Append(kLineEnd);
}

}  // namespace kor::ksql
