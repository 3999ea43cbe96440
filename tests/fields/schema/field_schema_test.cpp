/*
 * Checks that what a field saves to its schema record is what a later field loads from it, and
 * that a field defined in code is held against that record. The usual path is to build a column on
 * a TestTable, give it a FakeSchema, Save, and inspect the stored texts through Lookup. A second
 * table made with Reopened and a new field object then stand for the next opening of the database:
 * MoveRow hands the record to the new object before Load reads it. A field marked with
 * put_IsStatic is compared with the record on Load, and a difference in its definition is raised
 * as an error.
 */
#include <gtest/gtest.h>

#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "fields/support/columns.h"
#include "fields/support/table_row.h"
#include "frame/error_codes.h"
#include "kor/fld_approximate.h"
#include "kor/method.h"
#include "kshared/props/named_properties.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value_factory.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// Besides giving access to Save and Load, the address of this reference is the key under which
// FakeSchema keeps a field's texts, so lookups and MoveRow must go through the same cast. A field
// without the interface makes the cast throw std::bad_cast.
I_SchemaStorable& Row(I_FieldEx& field) { return dynamic_cast<I_SchemaStorable&>(field); }
Field_Imp& Imp(I_FieldEx& field) { return dynamic_cast<Field_Imp&>(field); }

// A formula that is only its text.
class TextMethod final : public Unknown_Imp<I_Method> {
public:
    explicit TextMethod(String text) : mText(std::move(text)) {}
    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override { mText = text; }
    // A null pointer becomes the empty text, so mText can be read at any time.
    void put_Text(const UChar* text) override { mText = text ? String(text) : String(); }
    bool get_IsValid() override { return true; }
    EMethodKind get_Kind() const override { return kMethodSql; }
    void put_Kind(EMethodKind) override {}
    bool Compile() override { return true; }
    void CalculateValue(RecID, const smart_ptr<I_Value>&) override {}
    bool get_IsChanged() const override { return false; }
    bool RefersToField(const smart_ptr<I_Field>&) const override { return false; }
    void put_Field(const smart_ptr<I_Field>&) override {}
    void put_ValuesPresent(bool) override {}

private:
    String mText;
};

// A column of the field base itself, for the types whose own classes come elsewhere.
smart_ptr<I_FieldEx> BaseColumn(const smart_ptr<TestTable>& table, const char* name, VALUE_TYPE type,
                                u16 flags = kFieldNoFlags) {
    // Construction gives the field only its name; InitNew then ties it to the table and sets type
    // and flags, so it has to run before the field is handed out.
    smart_ptr<I_FieldEx> field = new FieldObject<Field_Imp>(String(name));
    field->InitNew(table, type, flags, nullptr);
    return field;
}

// A column of the field base whose dates and times follow `format`, as those of a database
// follow its date format.
class DatedColumn : public Field_Imp {
public:
    // The format is kept as a pointer, not copied: a caller can change it later and the column
    // sees the change, but it must outlive the column.
    DatedColumn(const String& name, const DTFormat* format) : Field_Imp(name), mFormat(format) {}
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>&) override {
        // The value is built with this column's own format. Of the flags only kFieldNullable
        // matters here, and it decides whether the value may hold NULL.
        mValue = internal::CreateValue(type, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, mFormat);
        // The old value is cloned from the new one, so both share type, nullability and format.
        mOldValue = mValue->Clone(false);
    }

private:
    const DTFormat* mFormat;
};

smart_ptr<I_FieldEx> DatedBaseColumn(const smart_ptr<TestTable>& table, VALUE_TYPE type, const DTFormat* format) {
    smart_ptr<I_FieldEx> field = new FieldObject<DatedColumn>(String("due"), format);
    field->InitNew(table, type, kFieldNoFlags, nullptr);
    return field;
}

String Repeated(char c, i32 count) {
    // A count of 0 gives an empty text, which the cases without characters rely on. A negative
    // count would turn into a huge size_t and make the string constructor throw.
    std::string text(size_t(count), c);
    return String(text.c_str());
}

// Tells a text that is absent from one that is present but empty: in both cases text is empty, and
// only the two flags show the difference.
struct Stored {
    bool inShort, inLong;
    String text;
};

// Searches both maps with find, so that looking never creates an entry. If a property were present
// in both, text would hold the long one, which is why tests that care about the column check the
// flags as well.
Stored Lookup(FakeSchema& schema, I_FieldEx& field, SchemaKind kind) {
    auto shortText = schema.mTexts.find({&Row(field), kind});
    auto longText = schema.mLongTexts.find({&Row(field), kind});
    Stored stored{shortText != schema.mTexts.end(), longText != schema.mLongTexts.end(), String()};
    if (stored.inShort) stored.text = shortText->second;
    if (stored.inLong) stored.text = longText->second;
    return stored;
}

TEST(FieldSchemaRecord, SetsUpAFieldAgainWithItsStoredIDPositionFlagsAndDefault) {
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(3);
    // Takes the first place, so that "amount" gets ID 2 and position 2. With a single column, a
    // field that ignored its stored position could still pass.
    AddColumn(table, "first", kTypeByte);
    smart_ptr<I_FieldEx> amount = AddColumn(table, "amount", kTypeLong, kFieldNullable | kFieldIndexed);
    WriteNumber(*amount, 1, -5);
    WriteNull(*amount, 2);
    WriteNumber(*amount, 3, 70000);
    // The default is made by cloning the field's own value, which gives it the right type; 42 is
    // then expected in the record as the text "42".
    smart_ptr<I_Value> fallback = amount->get_Value()->Clone(false);
    fallback->put_LLong(42);
    amount->put_DefaultValue(fallback);
    Row(*amount).put_Schema(schema);
    Row(*amount).Save(false);
    const std::pair<SchemaKind, const char*> expected[] = {
        {field_property::kName, "amount"},     {field_property::kType, "8"},        {field_property::kFieldID, "2"},
        {field_property::kFieldIndex, "2"},    {field_property::kIsMethod, "0"},    {field_property::kNullable, "1"},
        {field_property::kIndexed, "1"},       {field_property::kUnique, "0"},      {field_property::kAutoInc, "0"},
        {field_property::kDefaultValue, "42"}, {field_property::kIsEncrypted, "0"},
    };
    // The expected type is written as the literal "8" in the table above. Should the constant
    // change, this stops the test here instead of reporting a puzzling text mismatch.
    ASSERT_EQ(kTypeLong, 8u);
    for (const auto& [kind, text] : expected) EXPECT_EQ(Lookup(*schema, *amount, kind).text, String(text)) << kind;
    // A plain column leaves no method text at all, not an empty one.
    EXPECT_FALSE(Lookup(*schema, *amount, field_property::kMethodText).inShort);
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    AddColumn(again, "first", kTypeByte);
    smart_ptr<I_FieldEx> loaded = CreateField(String("amount"), kTypeLong);
    // Records are keyed by the field object, and this one is new, so without the move Load would
    // find nothing under its key.
    schema->MoveRow(&Row(*amount), &Row(*loaded));
    smart_ptr<TableRow> owner = new TableRow(again, schema);
    Row(*loaded).put_Owner(owner.get());
    Row(*loaded).Load();
    // Load restores the definition; the storage is opened after it, before the first ReadRecord
    // below.
    loaded->get_Storage()->Open();

    EXPECT_EQ(loaded->get_Type(), kTypeLong);
    EXPECT_EQ(loaded->get_ID(), 2);
    EXPECT_EQ(loaded->get_Position(), 2);
    EXPECT_TRUE(loaded->get_Nullable());
    EXPECT_TRUE(loaded->get_Indexed());
    EXPECT_FALSE(loaded->get_Unique());
    // The test never adds this field to the reopened table itself. Finding the same object there
    // by name shows that setting the owner and loading registered it.
    EXPECT_EQ(again->get_Field(String("amount")).get(), static_cast<I_Field*>(loaded.get()));
    ASSERT_TRUE(loaded->get_DefaultValue());
    EXPECT_EQ(loaded->get_DefaultValue()->get_LLong(), 42);
    // The three records cover a negative number, a NULL and a number too large for 16 bits, so a
    // wrong width, sign or null flag would show.
    loaded->ReadRecord(1);
    EXPECT_EQ(loaded->get_Value()->get_LLong(), -5);
    loaded->ReadRecord(2);
    EXPECT_TRUE(loaded->get_IsNull());
    loaded->ReadRecord(3);
    EXPECT_EQ(loaded->get_Value()->get_LLong(), 70000);
}

// A class that keeps settings of its own writes, reads and checks them beside the base's flags.
TEST(FieldSchemaRecord, OfATypedColumnCarriesTheBaseFlagsBesideItsOwnSettings) {
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<TestTable> table = TestTable::Make(3);
    smart_ptr<I_FieldEx> ratio = AddColumn(table, "ratio", kTypeDouble, kFieldNullable | kFieldIndexed);
    // Set before Save, so that the scale has to travel through the record: the field made again
    // below is never given it by hand.
    dynamic_cast<I_FldApproximate&>(*ratio).put_Scale(3);
    Row(*ratio).put_Schema(schema);
    Row(*ratio).Save(false);
    EXPECT_EQ(Lookup(*schema, *ratio, field_property::kNullable).text, String("1"));
    EXPECT_EQ(Lookup(*schema, *ratio, field_property::kIndexed).text, String("1"));
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> loaded = CreateField(String("ratio"), kTypeDouble);
    schema->MoveRow(&Row(*ratio), &Row(*loaded));
    smart_ptr<TableRow> owner = new TableRow(again, schema);
    Row(*loaded).put_Owner(owner.get());
    Row(*loaded).Load();
    EXPECT_TRUE(loaded->get_Nullable());
    EXPECT_TRUE(loaded->get_Indexed());
    EXPECT_EQ(dynamic_cast<I_FldApproximate&>(*loaded).get_Scale(), 3);

    // Held against a record that says otherwise, it names the first difference.
    Row(*loaded).put_IsStatic(true);
    // The loaded field is nullable, so a stored "0" contradicts it and Load has to throw rather
    // than take over the stored value.
    schema->put_Property(&Row(*loaded), field_property::kNullable, String("0"));
    EXPECT_EQ(CodeOf([&] { Row(*loaded).Load(); }), err::kFieldPropertyMismatch);
}

// Columns whose values have a maximum length keep it in their record: the field made again
// has it, and a field of the code with another length is refused.
TEST(FieldSchemaRecord, KeepsTheMaximumLengthOfTheColumnsThatHaveOne) {
    struct Case {
        VALUE_TYPE type;
        u32 length;
    };
    const Case cases[] = {{kTypeString, 100}, {kTypeVarChar, 300}, {kTypeFixedBinary, 7}, {kTypeVarBinary, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(c.length));
        smart_ptr<I_FieldEx> stored = CreateTableField(table, String("code"), c.type, kFieldNoFlags, properties);
        ASSERT_EQ(stored->get_MaxLength(), c.length);
        Row(*stored).put_Schema(schema);
        Row(*stored).Save(false);
        // The length is stored as decimal text, for example "100" for the kTypeString case.
        EXPECT_EQ(Lookup(*schema, *stored, field_property::kMaxLength).text, String().setInt(i32(c.length)));
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> loaded = CreateField(String("code"), c.type);
        schema->MoveRow(&Row(*stored), &Row(*loaded));
        smart_ptr<TableRow> owner = new TableRow(again, schema);
        Row(*loaded).put_Owner(owner.get());
        Row(*loaded).Load();
        EXPECT_EQ(loaded->get_MaxLength(), c.length);
        // Loading a second time must accept the length the first Load set, since the record has
        // not changed.
        EXPECT_NO_THROW(Row(*loaded).Load());

        Row(*loaded).put_IsStatic(true);
        // Now the record is one short of the field, for example 99 against 100. Being off by one
        // is enough to be refused.
        schema->put_LongProperty(&Row(*loaded), field_property::kMaxLength, i32(c.length - 1));
        try {
            Row(*loaded).Load();
            // Reached only if Load returns normally. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "a field of another length was taken";
        } catch (const xFieldError& e) {
            // The second text of the error names the property that differs, so a mismatch found in
            // some other property would not pass.
            EXPECT_EQ(e.get_ErrorCode(), err::kFieldPropertyMismatch);
            EXPECT_EQ(String(e.get_Text(2)), String("MaxLength"));
        }
    }
}

// A field defined in code before its database opened is held against its stored record; one
// stored property at a time differs from it.
TEST(FieldSchemaRecord, RefusesAFieldDefinedInCodeThatDiffersFromItsRecord) {
    // A code of 0 means that Load must accept the record; a null property means that the name in
    // the error is not checked.
    struct Case {
        SchemaKind kind;
        const char* stored;
        u32 code;
        const char* property;
    };
    const Case cases[] = {
        {field_property::kType, "3", err::kFieldTypeRefused, nullptr},
        {field_property::kIsMethod, "1", err::kFieldPropertyMismatch, "IsMethod"},
        {field_property::kNullable, "1", err::kFieldPropertyMismatch, "Nullable"},
        {field_property::kUnique, "1", err::kFieldPropertyMismatch, "Unique"},
        {field_property::kAutoInc, "1", err::kFieldPropertyMismatch, "Identity"},
        // An index is not part of the definition: the stored one is kept.
        {field_property::kIndexed, "1", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_FieldEx> defined = AddColumn(table, "count", kTypeULong);
        Row(*defined).put_Schema(schema);
        Row(*defined).Save(false);
        // The change is made after Save, so the record agrees with the field in everything but
        // this one property, and the error can have no other cause.
        schema->put_Property(&Row(*defined), c.kind, String(c.stored));
        Row(*defined).put_IsStatic(true);

        // Stays 0 when Load does not throw, which is what the index case expects.
        u32 code = 0;
        String property;
        try {
            Row(*defined).Load();
        } catch (const xException& e) {
            code = e.get_ErrorCode();
            // Error texts may be null, so each is tested before a String is made from it. Where
            // present, the first is the field's name.
            if (e.get_Text(1) != nullptr) {
                EXPECT_EQ(String(e.get_Text(1)), String("count"));
            }
            if (e.get_Text(2) != nullptr) property = String(e.get_Text(2));
        }
        EXPECT_EQ(code, c.code);
        if (c.property != nullptr) {
            EXPECT_EQ(property, String(c.property));
        }
        if (c.code == 0) {
            // The column was added without an index, so the flag can only have come from the
            // stored "1".
            EXPECT_TRUE(defined->get_Indexed());
        }
    }
}

// The default's text goes to the column its length calls for; no default and a NULL default
// leave no text, so that neither comes back as an empty text.
TEST(FieldSchemaRecord, StoresEachKindOfDefaultSoThatItReadsBackTheSame) {
    // kNone sets no default object, kNull sets one that is NULL, and kEmpty sets one holding a
    // text of no characters. All three have length 0, so the length alone could not tell them
    // apart.
    enum Kind { kNone, kNull, kEmpty, kShort, kLong };
    struct Case {
        Kind kind;
        i32 length;
        bool inShort, inLong;
    };
    // The two lengths around kLongSchemaTextLength pin the border: one character less still goes
    // to the short column, exactly that many already goes to the long one.
    const Case cases[] = {
        {kNone, 0, false, false},
        {kNull, 0, false, false},
        {kEmpty, 0, true, false},
        {kShort, kLongSchemaTextLength - 1, true, false},
        {kLong, kLongSchemaTextLength, false, true},
        {kLong, 900, false, true},
    };
    for (const Case& c : cases) {
        // Joins kind and length into one number, for example 40900 for kLong with 900. The lengths
        // stay below 10000, so no two cases share a trace.
        SCOPED_TRACE(int(c.kind) * 10000 + c.length);
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_FieldEx> column = BaseColumn(table, "note", kTypeString, kFieldNullable);
        column->get_Value()->put_Allocated(4000);
        // The schema is set before the first default, so that a write made by put_DefaultValue
        // itself would land in the same record that Save fills later.
        Row(*column).put_Schema(schema);
        // An earlier default of the other length must not survive in the other column.
        smart_ptr<I_Value> earlier = internal::CreateValue(kTypeString, kValueNullable, 1000);
        // Picks the opposite side of the border from the case: a new text of 900 follows an
        // earlier one of 3, and an empty one follows 700.
        const String before = Repeated('x', c.length < kLongSchemaTextLength ? 700 : 3);
        earlier->put_String(before.c_str(), before.c_str() + before.length());
        column->put_DefaultValue(earlier);

        smart_ptr<I_Value> fallback = internal::CreateValue(kTypeString, kValueNullable, 1000);
        const String text = Repeated('d', c.length);
        if (c.kind == kNull) fallback->put_IsNull(true);
        // For kEmpty the range is empty, which still sets a text, so the value is not NULL. For
        // kNone the value is filled too but not passed on below.
        if (c.kind != kNull) fallback->put_String(text.c_str(), text.c_str() + text.length());
        column->put_DefaultValue(c.kind == kNone ? nullptr : fallback);
        Row(*column).Save(false);

        const Stored stored = Lookup(*schema, *column, field_property::kDefaultValue);
        // An empty default must have an entry in the short column, while none and NULL have no
        // entry in either. That entry is what lets Load tell them apart.
        EXPECT_EQ(stored.inShort, c.inShort);
        EXPECT_EQ(stored.inLong, c.inLong);

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> defined = BaseColumn(again, "note", kTypeString, kFieldNullable);
        defined->get_Value()->put_Allocated(4000);
        schema->MoveRow(&Row(*column), &Row(*defined));
        Row(*defined).put_Schema(schema);
        // This field is defined in code and was given no default, so the one found after Load must
        // come from the record.
        Row(*defined).put_IsStatic(true);
        Row(*defined).Load();
        smart_ptr<I_Value> back = defined->get_DefaultValue();
        if (c.kind == kNone || c.kind == kNull) {
            // A NULL default is not kept as such: it comes back as no default object, the same as
            // none.
            EXPECT_FALSE(back);
            continue;
        }
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->get_IsNull());
        String read;
        const i32 units = i32(back->get_StringLength());
        // The buffer has one unit more than the text for the terminator, and releaseBuffer then
        // sets the length without it. An empty text needs a buffer of 1.
        back->get_String(read.getBuffer(units + 1), units + 1);
        read.releaseBuffer(units);
        EXPECT_EQ(read.length(), text.length());
        EXPECT_EQ(read, text);
    }
}

// A default date or time keeps its moment when the database's date order and separators
// change before it is read back.
TEST(FieldSchemaRecord, KeepsADateOrTimeDefaultAcrossAChangeOfTheDateFormat) {
    struct Case {
        VALUE_TYPE type;
        i64 moment;
        const char* stored;
    };
    // The expected texts run year, month, day with fixed separators and milliseconds, whatever
    // format the column has.
    const Case cases[] = {
        {kTypeDate, DateEncoded(2024, 3, 5), "2024-03-05"},
        {kTypeTime, i64(TimeEncoded(13, 45, 30, 250)), "13:45:30.250"},
        {kTypeDateTime, DateTimeEncoded(DateParts{1999, 12, 31}, TimeParts{23, 59, 58, 0}), "1999-12-31 23:59:58.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DTFormat format;
        // 5 March suits this test because both of its numbers can be a month: a text written month
        // first and read back day first would silently become 3 May.
        format.mDateFormat = kMDY;
        format.mDateSep = u'/';
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_FieldEx> column = DatedBaseColumn(table, c.type, &format);
        Row(*column).put_Schema(schema);
        smart_ptr<I_Value> fallback = internal::CreateValue(c.type, kValueFlagsNone, &format);
        fallback->put_LLong(c.moment);
        column->put_DefaultValue(fallback);
        Row(*column).Save(false);
        EXPECT_EQ(Lookup(*schema, *column, field_property::kDefaultValue).text, String(c.stored));

        // The same object is changed in place, so the values made earlier see the new format too.
        // The new time separator is the very character that the stored dates use, and the stored
        // times keep their colons, so reading must not follow the format.
        format.mDateFormat = kDMY;
        format.mDateSep = u'.';
        format.mTimeSep = u'-';
        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> defined = DatedBaseColumn(again, c.type, &format);
        schema->MoveRow(&Row(*column), &Row(*defined));
        Row(*defined).put_Schema(schema);
        Row(*defined).put_IsStatic(true);
        Row(*defined).Load();
        ASSERT_TRUE(defined->get_DefaultValue());
        // Compares the encoded number instead of a text, so the result does not depend on how
        // either format would print it.
        EXPECT_EQ(defined->get_DefaultValue()->get_LLong(), c.moment);
    }
}

TEST(FieldSchemaRecord, PutsAMethodTextOfFiveHundredAndFourCharactersIntoTheLongTextColumn) {
    // The two lengths lie on either side of the border, so the same test shows a method text in
    // the short column and one in the long column.
    for (i32 length : {kLongSchemaTextLength - 1, kLongSchemaTextLength}) {
        SCOPED_TRACE(length);
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_FieldEx> column = AddColumn(table, "total", kTypeLong);
        const String text = Repeated('m', length);
        dynamic_cast<FldStorage&>(*column->get_Storage()).put_Method(new TextMethod(text));
        Row(*column).put_Schema(schema);
        Row(*column).Save(false);
        const Stored stored = Lookup(*schema, *column, field_property::kMethodText);
        EXPECT_EQ(stored.inShort, length < kLongSchemaTextLength);
        EXPECT_EQ(stored.inLong, length >= kLongSchemaTextLength);

        // Marks the record as a method by hand, so that LoadProperties looks for the method text.
        schema->put_LongProperty(&Row(*column), field_property::kIsMethod, 1);
        u16 flags = 0;
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        // Called directly instead of through Load, to see the flags and properties gathered from
        // the record before a field is set up from them. The text must come back whole from
        // whichever column holds it.
        Imp(*column).LoadProperties(flags, properties);
        smart_ptr<I_Property> method = properties->get_Property(String(Prop_MethodSql::kPropertyName));
        ASSERT_TRUE(method);
        EXPECT_EQ(method->get_String(), text);
        // The column has no flags, and being a method shows up as a property, not as a flag.
        EXPECT_EQ(flags, 0);
    }
}

TEST(FieldSchemaRecord, OfATemporaryTableIsNeverWritten) {
    smart_ptr<FakeSchema> schema = new FakeSchema;
    // The number passed here is what makes the table temporary; the other tests pass 3 for a
    // persistent one.
    smart_ptr<TestTable> table = TestTable::Make(-4);
    smart_ptr<I_FieldEx> column = AddColumn(table, "scratch", kTypeLong, kFieldNullable);
    Row(*column).put_Schema(schema);
    Row(*column).Save(false);
    smart_ptr<I_Value> fallback = column->get_Value()->Clone(false);
    fallback->put_LLong(1);
    // Set after Save, so both ways to the record are tried: an explicit Save and a change of the
    // default while a schema is attached.
    column->put_DefaultValue(fallback);
    // The write counter is checked beside the maps, because a write that was removed again would
    // leave them empty.
    EXPECT_EQ(schema->mWrites, 0);
    EXPECT_TRUE(schema->mTexts.empty());
    EXPECT_TRUE(schema->mLongTexts.empty());
}

}  // namespace
}  // namespace kor::test
