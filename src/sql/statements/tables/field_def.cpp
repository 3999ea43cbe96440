/*
 * Turns a parsed column definition into a field of a table. Check refuses what no field can hold,
 * then AddTo builds the flags and properties, creates the field, evaluates its default and writes
 * that into records already present. CheckFormulaOn is a separate, later step, since a formula may
 * read columns that are added after its own. The REFERENCES node at the end only carries its
 * clause for the constraint that uses it.
 */
#include "sql/statements/tables/field_def.h"

#include <string>

#include "expressions/name_lists.h"
#include "expressions/variables/type_def.h"
#include "fields/calculated/formula_compiler.h"
#include "fields/string_fields.h"
#include "fields/varbinary_field.h"
#include "frame/error_codes.h"
#include "frame/identifier.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/statements/data/field_writes.h"
#include "table/record_fields.h"

namespace kor::ksql {

// ---------------------------------------------------------------- Node_FieldDef

void Node_FieldDef::put_Type(smart_ptr<ENode_TypeDef> type) { mType = std::move(type); }

// The text being non-empty is what marks the column as calculated in the rest of this class; an
// empty text leaves it a stored column.
void Node_FieldDef::put_MethodText(const std::string& text) { mMethod = StringFromUTF8(text); }

VALUE_TYPE Node_FieldDef::get_TypeCode() const noexcept { return mType ? mType->type : kTypeEmpty; }

void Node_FieldDef::Dump(I_OStream& stream) {
    DumpLine(stream, "column_definition");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    if (!mMethod.isEmpty()) DumpLine(stream, "Method");
    if (mType) mType->Dump(stream);
    if (mDefault) DumpNodeAndRelease(stream, query_interface<I_Node>(mDefault.get()));
    DumpNameNumber(stream, mNotNull, String("mNotNull"));
    DumpNameNumber(stream, mWords, String("mWords"));
    DumpNameNumber(stream, mCompressed, String("mCompressed"));
    DumpNameNumber(stream, mAutoincrement, String("mAutoincrement"));
}

// The type is tested before the lengths, so a column without a type gets that error and no later
// one.
void Node_FieldDef::Check(SqlEnvironment*) {
    if (!IsValidIdentifier(mName)) throw xFieldError(kor::err::kInvalidFieldName, mName);
    if (get_TypeCode() == kTypeEmpty) throw xFieldError(kor::err::kFieldTypeRefused, mName, "0");
    const VALUE_TYPE type = get_TypeCode();
    if (mNotNull && (type == kTypeText || type == kTypeBLOB || type == kTypePicture)) {
        // Such a column always holds NULL where it has no value: the flag would be lost.
        const std::string name = mName.toUTF8();
        const std::string what = "NOT NULL on the " + std::string(TypeCodeName(type)) + " column \"" + name +
                                 "\": a TEXT, BLOB or PICTURE column lets NULL in; write CHECK (" + name +
                                 " IS NOT NULL) to refuse records without a value";
        throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    }
    const u32 length = mType ? mType->length : 0;
    // The limit itself is allowed, and a length of 0, which stands for none declared, passes as
    // well.
    if (get_TypeCode() == kTypeVarChar && length > KVarChar::kMaxChars) {
        std::string what = "VARCHAR(" + std::to_string(length) + "), for a VARCHAR holds at most " +
                           std::to_string(KVarChar::kMaxChars) + " characters; TEXT holds texts of any length";
        throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    }
    if (get_TypeCode() == kTypeVarBinary && length > KVarBinary::kMaxLength) {
        std::string what = "VARBINARY(" + std::to_string(length) + "), for a VARBINARY holds at most " +
                           std::to_string(KVarBinary::kMaxLength) + " bytes; BLOB holds data of any length";
        throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    }
}

u16 Node_FieldDef::MakeFieldFlags() const noexcept {
    // Words, compression, autoincrement and the method flag are dropped here without an error. A
    // NOT NULL ObjectPtr gets just kFieldIndexed, any other one kFieldIndexed with kFieldNullable.
    if (get_TypeCode() == kTypeObjectPtr) return u16(kFieldIndexed | (mNotNull ? kFieldNoFlags : kFieldNullable));
    u16 flags = kFieldNoFlags;
    if (!mNotNull) flags |= kFieldNullable;
    if (mWords) flags |= kFieldByWords;
    if (mCompressed) flags |= kFieldCompressed;
    if (mAutoincrement) flags |= kFieldAutoInc;
    if (!mMethod.isEmpty()) flags |= kFieldMethod;
    return flags;
}

smart_ptr<PropertyContainer> Node_FieldDef::BuildFieldProperties() const {
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    const u32 length = mType ? mType->length : 0;
    switch (get_TypeCode()) {
        case kTypeString:
        case kTypeVarChar:
            // A string length is passed on only if one was declared: VARCHAR(40) adds Prop_MaxLen
            // of 40, and a length of 0 adds no property. The binary types below pass their length
            // on even when it is 0.
            if (length != 0) properties->Add(make_counted<Prop_MaxLen>(length));
            if (mWords) properties->Add(make_counted<Prop_ByWords>());
            break;
        case kTypeFixedBinary:
        case kTypeVarBinary:
            properties->Add(make_counted<Prop_MaxLen>(length));
            break;
        case kTypeBLOB:
        case kTypeText:
        case kTypePicture:
            properties->Add(make_counted<Prop_SegmentSize>(length));
            break;
        case kTypeFloat:
        case kTypeDouble:
            // mType needs no null test here: without a type the code is kTypeEmpty, which goes to
            // the default case.
            if (mType->precision != 0) properties->Add(make_counted<Prop_Precision>(mType->precision));
            if (mType->scale != 0) properties->Add(make_counted<Prop_Scale>(mType->scale));
            break;
        default:
            break;
    }
    // Added for every type, outside the switch, since the method text is what makes the field
    // calculated whatever it yields.
    if (!mMethod.isEmpty()) properties->Add(make_counted<Prop_MethodSql>(mMethod));
    return properties;
}

namespace {

// The records a table holds already take a new column's default, as a record added later
// would; its index, if it is to have one, is built after this.
void WriteDefaultIntoRecords(I_Table& table, const smart_ptr<I_Field>& field) {
    // The default is read back from the field, so ApplyDefault must have run before. Nothing is
    // written for a missing or NULL default, for a calculated column, which computes its values,
    // or for an empty table.
    const smart_ptr<I_Value> value = field->get_DefaultValue();
    const smart_ptr<I_FieldEx> column = query_interface<I_FieldEx>(field.get());
    if (!value || value->get_IsNull() || !column || column->get_IsMethod() || table.get_RecordCount() == 0) return;
    // Deleted records leave gaps in the numbering, so the loop runs to the physical count. With
    // slots 1 to 5 and record 3 deleted, the record count of 4 would miss record 5.
    const u32 slots = table.get_PhysicalRecordCount();
    for (RecID rec = 1; rec <= slots; ++rec) {
        if (!table.IsRecordExists(rec)) continue;
        // The value is assigned anew for each record and written straight to that record through
        // the field.
        column->get_ValueForChange(kChangeWithoutOldValue)->Assign(*value);
        column->WriteRecord(rec);
    }
    // The assignments above went through the field's change buffer; clearing the mark keeps the
    // last one from counting as a pending change.
    column->put_IsChanged(false);
}

}  // namespace

smart_ptr<I_Field> Node_FieldDef::AddTo(SqlEnvironment& env, I_Table& table) const {
    const smart_ptr<PropertyContainer> properties = BuildFieldProperties();
    // The order matters: the field must exist before the default can be evaluated into its type,
    // and the default must be set before it is copied into the records.
    smart_ptr<I_Field> field = table.AddField(mName, get_TypeCode(), MakeFieldFlags(), properties);
    ApplyDefault(env, field);
    WriteDefaultIntoRecords(table, field);
    env.changeFlags |= 1;
    return field;
}

void Node_FieldDef::CheckFormulaOn(I_Table& table) const {
    if (mMethod.isEmpty()) return;
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(table.get_Field(mName).get());
    const smart_ptr<I_Method> method = field ? field->get_Method() : nullptr;
    if (!method) return;
    // A formula that compiled may still give results the column's type cannot hold, which is
    // tested separately.
    if (method->get_IsValid()) {
        RefuseUnholdableResults(table, *field);
        return;
    }
    I_FormulaCompiler* compiler = GetFormulaCompiler();
    // The method is invalid, and this second compilation finds out why. If the formula compiles by
    // itself, what remains is that it reads its own column, as with x defined as y + 1 and y as x
    // + 1; otherwise it is reported as a syntax error.
    const bool parses = compiler != nullptr && compiler->CompileFormula(table, mMethod);
    const std::string what = "the formula '" + mMethod.toUTF8() + "' of the calculated column \"" + mName.toUTF8() +
                             (parses ? "\" reads that column, itself or through other formulas" : "\"");
    if (parses) throw xFeatureError(kor::err::kFeatureNotSupported, String(what.c_str()));
    throw xKSQLException(err::kSyntaxError, String(what.c_str()));
}

smart_ptr<I_Value> EvaluateDefault(SqlEnvironment& env, const smart_ptr<I_Field>& field,
                                   const smart_ptr<I_ENode>& expression) {
    smart_ptr<I_Value> value = field->get_Value()->Clone(true);
    // A literal of a date or a time reads its text in the database's format only once it is
    // prepared, and the clock forms take the time then.
    smart_ptr<I_ENode> node = expression;
    // Prepare may hand back another node to use in place of the expression; on null the expression
    // itself is evaluated.
    if (smart_ptr<I_ENode> prepared = node->Prepare(&env)) node = std::move(prepared);
    // The value of a BLOB or PICTURE field names where its record's data lies, so no data can
    // be its default: DEFAULT NULL is no default, any other is refused.
    if (const VALUE_TYPE type = field->get_Type(); type == kTypeBLOB || type == kTypePicture) {
        // The default is evaluated as a string only to see whether it is NULL. A null result
        // returns no value, and the field is left without a default.
        if (node->get_String(kNoRecord, kNoLengthLimit)) {
            throw xFeatureError(err::kFeatureNotSupported, String(u"a DEFAULT for the BLOB or PICTURE column \"") +
                                                               field->get_Name() +
                                                               String(u"\"; INSERT and UPDATE give its data"));
        }
        return nullptr;
    }
    EvaluateIntoValue(value, *node, kNoRecord);
    return value;
}

// The expression is evaluated once here, so a clock form gives every later record the same stored
// time, not the time of its own insertion.
void Node_FieldDef::ApplyDefault(SqlEnvironment& env, const smart_ptr<I_Field>& field) const {
    if (!mDefault) return;
    field->put_DefaultValue(EvaluateDefault(env, field, mDefault));
}

// ---------------------------------------------------------------- Fld_References_Specification

u32 Fld_References_Specification::get_ColumnCount() const noexcept {
    // A clause without a column list and one with an empty list both give 0.
    return mColumns ? mColumns->get_Names().get_Count() : 0;
}

void Fld_References_Specification::Dump(I_OStream& stream) {
    // Without a table name there is no clause to show, so not even the heading is written.
    if (mTableName.isEmpty()) return;
    DumpLine(stream, "References");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
    if (mColumns) mColumns->Dump(stream);
    DumpNameNumber(stream, mMatch, String("Match"));
    DumpNameNumber(stream, static_cast<i32>(mOnUpdate), String("OnUpdate"));
    DumpNameNumber(stream, static_cast<i32>(mOnDelete), String("OnDelete"));
}

// Makes no link and no constraint; it only marks the change.
void Fld_References_Specification::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { env->changeFlags |= 1; }

}  // namespace kor::ksql
