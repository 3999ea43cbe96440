// The field's row in the schema: what is written when the field is saved, and how a field is
// set up again, or checked, from its row when the database opens.

#include "fields/field_imp.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/method.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/dtformat.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

// Stored defaults keep dates as year-month-day and times as hour:minute:second, whatever the
// database's format is at the moment, so that a later change of the format cannot alter them.
const DTFormat kStoredDateForm{};

// Points a date, time or date-time value at the stored form for as long as it lives, then
// back at the format it had; other values are left alone.
class StoredDateForm {
public:
    explicit StoredDateForm(I_Value& value) {
        if ((mDate = As<I_ValueDate>(&value)) != nullptr) {
            mSaved = mDate->get_DTFormat();
            mDate->put_DTFormat(&kStoredDateForm);
        } else if ((mTime = As<I_ValueTime>(&value)) != nullptr) {
            mSaved = mTime->get_DTFormat();
            mTime->put_DTFormat(&kStoredDateForm);
        } else if ((mDateTime = As<I_ValueDateTime>(&value)) != nullptr) {
            mSaved = mDateTime->get_DTFormat();
            mDateTime->put_DTFormat(&kStoredDateForm);
        }
    }
    ~StoredDateForm() {
        if (mDate != nullptr) mDate->put_DTFormat(mSaved);
        if (mTime != nullptr) mTime->put_DTFormat(mSaved);
        if (mDateTime != nullptr) mDateTime->put_DTFormat(mSaved);
    }
    StoredDateForm(const StoredDateForm&) = delete;
    StoredDateForm& operator=(const StoredDateForm&) = delete;

private:
    I_ValueDate* mDate = nullptr;
    I_ValueTime* mTime = nullptr;
    I_ValueDateTime* mDateTime = nullptr;
    const DTFormat* mSaved = nullptr;
};

// The whole text of a value: a default has no length limit.
String TextOf(const I_Value& value) {
    String text;
    const i32 units = i32(value.get_StringLength());
    value.get_String(text.getBuffer(units + 1), units + 1);
    text.releaseBuffer(units);
    return text;
}

[[noreturn]] void ThrowMismatch(const String& fieldName, const char* property) {
    throw xFieldError(err::kFieldPropertyMismatch, fieldName, String(property));
}

// Whether a value of the category has an empty text form (texts, binaries, large objects).
bool MayBeEmptyText(VALUE_CATEGORY category) {
    switch (category) {
        case kCategorySigned:
        case kCategoryUnsigned:
        case kCategoryReal:
        case kCategoryDate:
        case kCategoryTime:
        case kCategoryDateTime:
            return false;
        default:
            return true;
    }
}

}  // namespace

// Reading and writing single properties.

void Field_Imp::WriteSchemaTextByLength(I_Schema& schema, SchemaKind kind, const String& text) {
    const UChar* none = nullptr;
    if (text.length() < kLongSchemaTextLength) {
        schema.put_Property(this, kind, text);
        schema.put_TextProperty(this, kind, none);
    } else {
        schema.put_TextProperty(this, kind, text);
        schema.put_Property(this, kind, none);
    }
}

String Field_Imp::ReadSchemaText(I_Schema& schema, SchemaKind kind, bool* found) {
    bool inShort = false;
    String text = schema.get_Property(this, kind, &inShort);
    bool inLong = false;
    // A property found nowhere was looked for in both columns already.
    if (text.isEmpty() && inShort) {
        String longText = schema.get_TextProperty(this, kind, &inLong);
        if (inLong) text = longText;
    }
    if (found != nullptr) *found = inShort || inLong;
    return text;
}

bool Field_Imp::ReadSchemaFlag(I_Schema& schema, SchemaKind kind) {
    return schema.get_LongProperty(this, kind, nullptr) != 0;
}

void Field_Imp::StoreMaxLengthItem() { WriteSchemaLong(field_property::kMaxLength, i32(get_MaxLength())); }

void Field_Imp::LoadMaxLengthItem(const smart_ptr<I_PropertyContainer>& properties) {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || !properties) return;
    bool found = false;
    const i32 length = schema->get_LongProperty(this, field_property::kMaxLength, &found);
    if (found) properties->Add(new Prop_MaxLen(length < 0 ? 0u : u32(length)));
}

void Field_Imp::CheckMaxLengthItem() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const i32 length = schema->get_LongProperty(this, field_property::kMaxLength, &found);
    if (found && u32(length) != get_MaxLength()) ThrowMismatch(mName, "MaxLength");
}

// The default value.

void Field_Imp::StoreDefaultValue(I_Schema& schema) {
    if (!mDefaultValue || mDefaultValue->get_IsNull()) {
        const UChar* none = nullptr;
        schema.put_Property(this, field_property::kDefaultValue, none);
        schema.put_TextProperty(this, field_property::kDefaultValue, none);
        return;
    }
    StoredDateForm form(*mDefaultValue);
    WriteSchemaTextByLength(schema, field_property::kDefaultValue, TextOf(*mDefaultValue));
}

void Field_Imp::LoadDefaultValue(I_Schema& schema) {
    bool found = false;
    const String text = ReadSchemaText(schema, field_property::kDefaultValue, &found);
    // No text is no default. An empty text is the empty default of a text or binary field; a
    // number, date or time has no empty form.
    if (!found || (text.isEmpty() && !MayBeEmptyText(get_Value()->get_Category()))) return;
    smart_ptr<I_Value> value = mDefaultValue ? mDefaultValue : get_Value()->Clone(false);
    {
        StoredDateForm form(*value);
        value->put_String(text.c_str(), text.c_str() + text.length());
    }
    mDefaultValue = value;
}

void Field_Imp::put_DefaultValue(const smart_ptr<I_Value>& value) {
    RequireInOpenDatabase();
    // A default that a real field cannot hold would be refused by every record it is given to.
    if (value && mValue->get_Category() == kCategoryReal) RequireHeldReal(*mValue, *value);
    mDefaultValue = value ? value->Clone(true) : nullptr;
    if (get_CanWriteSchema()) StoreDefaultValue(*get_Schema());
}

// The record.

void Field_Imp::StoreSchemaRecord() {
    if (!get_CanWriteSchema()) return;
    I_Schema& schema = *get_Schema();
    schema.put_Property(this, field_property::kName, mName);
    schema.put_LongProperty(this, field_property::kType, i32(get_Type()));
    schema.put_LongProperty(this, field_property::kFieldID, mID);
    schema.put_LongProperty(this, field_property::kFieldIndex, mPosition);
    schema.put_LongProperty(this, field_property::kIsMethod, get_IsMethod() ? 1 : 0);
    if (smart_ptr<I_Method> method = get_Method())
        WriteSchemaTextByLength(schema, field_property::kMethodText, method->get_Text());
    StoreFlags();
    StoreDefaultValue(schema);
    SaveEncryptionState();
}

void Field_Imp::StoreFlags() {
    if (!get_CanWriteSchema()) return;
    I_Schema& schema = *get_Schema();
    schema.put_LongProperty(this, field_property::kNullable, get_Nullable() ? 1 : 0);
    schema.put_LongProperty(this, field_property::kIndexed, get_Indexed() ? 1 : 0);
    schema.put_LongProperty(this, field_property::kUnique, get_Unique() ? 1 : 0);
    schema.put_LongProperty(this, field_property::kAutoInc, get_AutoInc() ? 1 : 0);
}

void Field_Imp::LoadSchemaRecord() {
    smart_ptr<I_Schema> held = get_Schema();
    if (!held) return;
    I_Schema& schema = *held;
    const auto storedType = VALUE_TYPE(schema.get_LongProperty(this, field_property::kType, nullptr));
    mID = u16(schema.get_LongProperty(this, field_property::kFieldID, nullptr));
    mPosition = u16(schema.get_LongProperty(this, field_property::kFieldIndex, nullptr));
    // Before the files are made: a field encrypted under a key not given yet refuses its pages.
    if (ReadSchemaFlag(schema, field_property::kIsEncrypted)) put_EncryptionState(kEncrypted);

    if (mValue) {
        // Set up already: a field defined in code is held against its record; its files and
        // index follow its own definition, except that a stored index is kept.
        if (get_IsStatic()) {
            if (storedType != get_Type()) throw xFieldError(err::kFieldTypeRefused, mName, get_TypeString("en_US"));
            if (mStorage && ReadSchemaFlag(schema, field_property::kIndexed)) mStorage->SetFlags(kFieldIndexed);
            CheckProperties();
        }
    } else {
        smart_ptr<I_Table> table = get_Table();
        if (!table) {
            if (I_SchemaStorable* owner = get_Owner()) table = As<I_Table>(owner);
        }
        if (!table) throw xInternalError(err::kInvalidParameter, "Field_Imp::LoadSchemaRecord() without a table");
        u16 flags = 0;
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        LoadProperties(flags, properties);
        // The ID is set, so the field keeps its stored ID and position.
        InitNew(table, storedType, flags, properties);
    }

    LoadDefaultValue(schema);
}

void Field_Imp::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    smart_ptr<I_Schema> held = get_Schema();
    if (!held) return;
    I_Schema& schema = *held;
    if (ReadSchemaFlag(schema, field_property::kIsMethod) && properties)
        properties->Add(new Prop_MethodSql(ReadSchemaText(schema, field_property::kMethodText)));
    if (ReadSchemaFlag(schema, field_property::kNullable)) flags |= kFieldNullable;
    if (ReadSchemaFlag(schema, field_property::kIndexed)) flags |= kFieldIndexed;
    if (ReadSchemaFlag(schema, field_property::kUnique)) flags |= kFieldUnique;
    if (ReadSchemaFlag(schema, field_property::kAutoInc)) flags |= kFieldAutoInc;
}

void Field_Imp::CheckProperties() {
    smart_ptr<I_Schema> held = get_Schema();
    if (!held) return;
    I_Schema& schema = *held;
    const bool isMethod = ReadSchemaFlag(schema, field_property::kIsMethod);
    if (isMethod != get_IsMethod()) ThrowMismatch(mName, "IsMethod");
    if (isMethod && ReadSchemaText(schema, field_property::kMethodText) != get_MethodText())
        ThrowMismatch(mName, "MethodText");
    if (ReadSchemaFlag(schema, field_property::kNullable) != get_Nullable()) ThrowMismatch(mName, "Nullable");
    if (ReadSchemaFlag(schema, field_property::kUnique) != get_Unique()) ThrowMismatch(mName, "Unique");
    if (ReadSchemaFlag(schema, field_property::kAutoInc) != get_AutoInc()) ThrowMismatch(mName, "Identity");
}

}  // namespace kor
