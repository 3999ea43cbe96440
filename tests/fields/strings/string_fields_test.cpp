/*
 * Runs text fields of the String, VarChar and Text types through creation, writing, reopening,
 * length and encoding changes, indexing and mirroring. AddText makes a column and creates or opens
 * its storage; WriteText and ReadText then pass a text through the field's current value to or
 * from one record, so a read replaces what the field held before. Settings reaches the storage
 * encoding. Tests that reopen close the fields of the first table before a second one is made over
 * it. Several tests also look below the field, at the stored bytes or the index, to see what was
 * really kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "fields/field_factory.h"
#include "fields/fld_storage_varchar.h"
#include "fields/string_fields.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/fld_string.h"
#include "kor/schema.h"
#include "kshared/props/named_properties.h"
#include "storage/pages/varchar_file.h"

namespace kor::test {
namespace {

smart_ptr<I_PropertyContainer> MaxLen(u32 length) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(length));
    return properties;
}

// With reopen the storage is opened instead of created, which keeps the records an earlier table
// stored. The callers then pass the same type and length as at the creation.
smart_ptr<I_FieldEx> AddText(const smart_ptr<TestTable>& table, VALUE_TYPE type, u32 maxLen, u16 flags,
                             bool reopen = false) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("t"), type, flags, MaxLen(maxLen));
    if (reopen)
        field->get_Storage()->Open();
    else
        field->get_Storage()->Create();
    return field;
}

I_Localizable& Settings(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_Localizable*>(field->QueryInterface(I_Localizable::kIID));
}

// put_String takes the begin and the end of the text, so an empty text is an empty range and not a
// null. The change reaches the record with WriteRecord; until then it is just the field's current
// value.
void WriteText(I_FieldEx& field, RecID rec, const std::u16string& text) {
    field.get_ValueForChange(kChangeWithoutOldValue)->put_String(text.data(), text.data() + text.size());
    field.WriteRecord(rec);
}

// Null is asked for before the text is fetched, and it gets a marker of its own because a null and
// an empty text would otherwise both come back as u"". After the call the field still stands on
// rec, so get_IsNull can be asked about that record.
std::u16string ReadText(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    if (field.get_IsNull()) return u"<NULL>";
    const String text = field.get_Value()->get_String();
    return std::u16string(text.c_str(), size_t(text.length()));
}

TEST(StringField, TakesItsKindAndLengthFromFlagsAndCreationProperties) {
    struct Case {
        VALUE_TYPE type;
        u16 flags;
        smart_ptr<I_PropertyContainer> properties;
        u32 maxLength;
        EIndexKind kind;
    };
    // Without properties the length is 20. A String takes 5000 as given, while a VarChar created
    // with 5000 is silently cut to 2044; the unique flag changes the index kind and nothing else
    // that is checked here.
    const Case cases[] = {
        {kTypeString, kFieldNoFlags, nullptr, 20, EIndexKind::kString},
        {kTypeString, kFieldUnique, MaxLen(5000), 5000, EIndexKind::kStringUnique},
        {kTypeVarChar, kFieldNoFlags, MaxLen(5000), 2044, EIndexKind::kString},
        {kTypeVarChar, kFieldUnique, MaxLen(7), 7, EIndexKind::kStringUnique},
    };
    for (const Case& c : cases) {
        smart_ptr<TestTable> table = TestTable::Make(3);
        smart_ptr<I_FieldEx> field = CreateTableField(table, String("s"), c.type, c.flags, c.properties);
        EXPECT_EQ(field->get_Type(), c.type);
        EXPECT_EQ(field->get_MaxLength(), c.maxLength);
        EXPECT_EQ(field->get_IndexKind(), c.kind);
        // The value object is a kTypeString one for a VarChar too; the two types differ in the
        // field and its storage, not in the value handed out.
        EXPECT_EQ(field->get_Value()->get_Type(), kTypeString);
        EXPECT_NE(field->QueryInterface(I_FldString::kIID), nullptr);
    }
    smart_ptr<TestTable> table = TestTable::Make(3);
    EXPECT_EQ(CreateTableField(table, String("v"), kTypeVarChar, 0, nullptr)->get_TypeString("de_DE"),
              String("VarChar"));
}

class TextFieldInBothByteOrders : public testing::TestWithParam<std::tuple<VALUE_TYPE, bool>> {};

TEST_P(TextFieldInBothByteOrders, KeepsTextsEmptyTextsAndNullAfterReopening) {
    const auto [type, bigEndian] = GetParam();
    // Twelve characters fill the column exactly, so record 4, written with three more, must come
    // back cut to these twelve. The text of record 1 is 8 UTF-16 units, as the emoji is a
    // surrogate pair.
    const std::u16string full(12, u'\u00E9');
    smart_ptr<TestTable> table = TestTable::Make(5, bigEndian);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = AddText(table, type, 12, kFieldNullable);
    WriteText(*field, 1, u"h\u00E9llo \U0001F600");
    WriteText(*field, 2, u"");
    WriteNull(*field, 3);
    WriteText(*field, 4, full + u"cut");
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = AddText(again, type, 12, kFieldNullable, true);
    EXPECT_EQ(ReadText(*column, 1), u"h\u00E9llo \U0001F600");
    EXPECT_EQ(ReadText(*column, 2), u"");
    // Asks about record 2, which the line above has just read, and so must stay ahead of the read
    // of record 3.
    EXPECT_FALSE(column->get_IsNull());
    EXPECT_EQ(ReadText(*column, 3), u"<NULL>");
    EXPECT_EQ(ReadText(*column, 4), full);
}

INSTANTIATE_TEST_SUITE_P(, TextFieldInBothByteOrders,
                         testing::Combine(testing::Values(kTypeString, kTypeVarChar), testing::Bool()));

// A change of the storage encoding rewrites what is stored; a field made again reads it by
// the encoding its schema row gives back.
class StorageEncodingChange : public testing::TestWithParam<std::tuple<VALUE_TYPE, const char*>> {};

TEST_P(StorageEncodingChange, RewritesTheStoredTextsAndReadsThemBackAfterReopening) {
    const auto [type, encoding] = GetParam();
    const std::u16string texts[] = {u"gr\u00FC\u00DFe", u"", u"abc"};
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = AddText(table, type, 8, kFieldNullable | kFieldIndexed);
    for (RecID rec = 1; rec <= 3; ++rec) {
        WriteText(*field, rec, texts[rec - 1]);
        field->AddToIndex(rec);
    }
    // The null record is written but not added to the index by hand; it still counts among the
    // four entries expected after the rebuild.
    WriteNull(*field, 4);

    // The storage is open and filled at this point, so the call has to convert the records as well
    // as note the new encoding. A converter exists afterwards because neither encoding is the
    // UTF-16 form the texts were written in.
    Settings(field).put_StorageEncoding(encoding);
    ASSERT_NE(Settings(field).get_StorageConverter(), nullptr);
    for (RecID rec = 1; rec <= 3; ++rec) EXPECT_EQ(ReadText(*field, rec), texts[rec - 1]) << rec;
    EXPECT_EQ(ReadText(*field, 4), u"<NULL>");
    // The index was built again from the stored values: one entry for each live record
    // (before, the creation's fill and the three additions made seven).
    EXPECT_EQ(field->get_Storage()->get_Index(false)->get_RecordCount(), 4u);

    // The bytes on disk are those of the encoding: "grüße" is 5 bytes in Latin-1, 7 in UTF-8.
    std::string stored(16, '\0');
    u32 length = 0;
    // The two types keep the length differently. A VarChar read returns the number of bytes; a
    // String slot has none to return, so the text ends at its first zero byte within the 17 bytes
    // (2 * 8 + 1) it may take.
    if (type == kTypeVarChar) {
        auto* storage = dynamic_cast<VarCharStorage*>(field->get_Storage().get());
        length = storage->ReadValue(1, stored.data(), 16);
    } else {
        const std::vector<u8> bytes = BytesOf(field->get_Storage()->get_DataFile());
        stored.assign(bytes.begin(), bytes.begin() + 17);
        length = u32(stored.find('\0'));
    }
    EXPECT_EQ(length, std::string(encoding) == "UTF-8" ? 7u : 5u);
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = CreateTableField(again, String("t"), type, kFieldNullable, MaxLen(8));
    // What the schema load does: the stored encoding comes back without rewriting anything.
    auto* schemaPart = static_cast<I_SchemaStorable*>(column->QueryInterface(I_SchemaStorable::kIID));
    // The loading flag surrounds this one call, and the call comes before Open. The encoding must
    // be known before the first read, or the stored bytes would be taken for UTF-16.
    schemaPart->put_IsLoading(true);
    Settings(column).put_StorageEncoding(encoding);
    schemaPart->put_IsLoading(false);
    column->get_Storage()->Open();
    for (RecID rec = 1; rec <= 3; ++rec) EXPECT_EQ(ReadText(*column, rec), texts[rec - 1]) << rec;
    EXPECT_EQ(ReadText(*column, 4), u"<NULL>");
}

INSTANTIATE_TEST_SUITE_P(, StorageEncodingChange,
                         testing::Combine(testing::Values(kTypeString, kTypeVarChar),
                                          testing::Values("ISO-8859-1", "UTF-8")));

TEST(StorageEncoding, GivesAMultiByteEncodingTheFieldsWholeLengthAndRefusesWhatExceedsIt) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(2);
    // VarChar: 2044 characters of two bytes each are 4088 bytes, the most a value takes.
    smart_ptr<I_FieldEx> varchar = AddText(table, kTypeVarChar, 2044, kFieldNoFlags);
    Settings(varchar).put_StorageEncoding("UTF-8");
    const std::u16string longest(2044, u'\u00E9');
    WriteText(*varchar, 1, longest);
    EXPECT_EQ(ReadText(*varchar, 1), longest);
    // The euro sign takes three bytes in UTF-8: 2044 of them make 6132 bytes against the 4088
    // allowed, although the number of characters is within the column's length. Record 1 must not
    // suffer from the refused write.
    EXPECT_EQ(CodeOf([&] { WriteText(*varchar, 2, std::u16string(2044, u'\u20AC')); }), err::kMaxLengthOutOfRange);
    EXPECT_EQ(ReadText(*varchar, 1), longest);

    // String: the slot keeps its size, 2n + 1 bytes of text.
    smart_ptr<TestTable> other = TestTable::Make(8);
    other->AddSlots(2);
    smart_ptr<I_FieldEx> string = AddText(other, kTypeString, 3, kFieldNoFlags);
    Settings(string).put_StorageEncoding("UTF-8");
    // With a length of 3 there are 7 bytes for text. Two euro signs take 6 and fit, three take 9
    // and are refused.
    WriteText(*string, 1, u"\u20AC\u20AC");
    EXPECT_EQ(ReadText(*string, 1), u"\u20AC\u20AC");
    EXPECT_EQ(CodeOf([&] { WriteText(*string, 2, u"\u20AC\u20AC\u20AC"); }), err::kMaxLengthOutOfRange);
}

TEST(StorageEncoding, RefusesAChangeThatCannotHoldAStoredTextAndKeepsTheOldOne) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddText(table, kTypeString, 3, kFieldNoFlags);
    WriteText(*field, 1, u"ab");
    // Record 1 would fit in UTF-8, but this one needs 9 bytes where the slot has 7. Having the
    // misfit come second checks that a change failing part of the way leaves the earlier record
    // readable too.
    WriteText(*field, 2, u"\u20AC\u20AC\u20AC");
    EXPECT_EQ(CodeOf([&] { Settings(field).put_StorageEncoding("UTF-8"); }), err::kMaxLengthOutOfRange);
    // No converter means that the field is back at the plain UTF-16 it was created with, which is
    // also how the two texts are then read.
    EXPECT_EQ(Settings(field).get_StorageConverter(), nullptr);
    EXPECT_EQ(ReadText(*field, 1), u"ab");
    EXPECT_EQ(ReadText(*field, 2), u"\u20AC\u20AC\u20AC");
}

// A record's slot is 2n + 2 bytes: a length whose slot 32 bits cannot measure is refused at
// creation and by a change, and the field keeps its values; a VarChar is cut to 2044 as before.
TEST(StringField, RefusesALengthWhoseSlotDoesNotFit32Bits) {
    smart_ptr<TestTable> table = TestTable::Make(10);
    table->AddSlots(1);
    // Both lengths sit where 32-bit arithmetic would wrap to 0: 2 * 2147483647 + 2 is 2 to the
    // 32nd, and 2 * 4294967295 + 2 is 2 to the 33rd. Computed in 32 bits, either would pass for a
    // tiny slot.
    for (const u32 length : {2147483647u, 4294967295u})
        EXPECT_EQ(CodeOf([&] { CreateTableField(table, String("big"), kTypeString, kFieldNoFlags, MaxLen(length)); }),
                  err::kMaxLengthOutOfRange)
            << length;
    EXPECT_EQ(CreateTableField(table, String("v"), kTypeVarChar, kFieldNoFlags, MaxLen(4294967295u))->get_MaxLength(),
              2044u);

    smart_ptr<I_FieldEx> field = AddText(table, kTypeString, 6, kFieldNoFlags);
    WriteText(*field, 1, u"abc");
    EXPECT_EQ(CodeOf([&] { field->put_MaxLength(2147483647u); }), err::kMaxLengthOutOfRange);
    EXPECT_EQ(field->get_MaxLength(), 6u);
    EXPECT_EQ(ReadText(*field, 1), u"abc");
}

TEST(VarCharField, LimitsPutMaxLengthTo2044AndKeepsValuesThroughAChange) {
    smart_ptr<TestTable> table = TestTable::Make(10);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddText(table, kTypeVarChar, 10, kFieldNullable);
    Settings(field).put_StorageEncoding("UTF-8");
    WriteText(*field, 1, u"\u00E9t\u00E9");
    WriteNull(*field, 2);
    EXPECT_TRUE(field->put_MaxLength(10));
    // Unlike the creation, which cuts a larger length to 2044, a change to 2045 is refused and the
    // old length stays. Setting the length the field already has, as above, counts as success.
    EXPECT_EQ(CodeOf([&] { field->put_MaxLength(2045); }), err::kMaxLengthOutOfRange);
    EXPECT_EQ(field->get_MaxLength(), 10u);
    EXPECT_TRUE(field->put_MaxLength(2044));
    EXPECT_EQ(field->get_MaxLength(), 2044u);
    EXPECT_EQ(ReadText(*field, 1), u"\u00E9t\u00E9");
    EXPECT_EQ(ReadText(*field, 2), u"<NULL>");
    // Shrinking cuts the stored text by characters and not by bytes: two characters remain of the
    // three, though in UTF-8 those two take 3 bytes.
    EXPECT_TRUE(field->put_MaxLength(2));
    EXPECT_EQ(ReadText(*field, 1), u"\u00E9t");
}

TEST(VarCharField, StoresOnlyTheBytesOfEachValueAndANullForADeletedRecord) {
    smart_ptr<TestTable> table = TestTable::Make(11);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddText(table, kTypeVarChar, 100, kFieldNullable);
    WriteText(*field, 1, u"abc");
    // A record written past the file's end gets the empty records before it.
    table->AddSlots(2);
    WriteText(*field, 5, u"xy");
    auto* storage = dynamic_cast<VarCharStorage*>(field->get_Storage().get());
    char bytes[16] = {};
    // No encoding is set, so a character takes two bytes: 6 for "abc", 4 for "xy". Nothing is
    // padded to the column's 100 characters.
    EXPECT_EQ(storage->ReadValue(1, bytes, 16), 6u);
    EXPECT_EQ(storage->ReadValue(5, bytes, 16), 4u);
    EXPECT_EQ(storage->get_VarCharFile()->get_RecordCount(), 5u);
    // The record filled in before record 5 reads as an empty text and not as null, even though the
    // column is nullable.
    EXPECT_EQ(ReadText(*field, 4), u"");
    EXPECT_TRUE(field->Diagnose(nullptr, 0));

    field->DeleteRecordValue(1);
    EXPECT_TRUE(field->get_IsNull());
    // No bytes are left for the deleted record, yet it reads as null where record 4 reads as
    // empty, so the byte count alone does not tell the two apart.
    EXPECT_EQ(storage->ReadValue(1, bytes, 16), 0u);
    EXPECT_EQ(ReadText(*field, 1), u"<NULL>");
}

// A run of texts read a page at a time must be what a read of each record gives: over many
// pages, with NULLs, empty texts, damaged values and records past the last one the file holds.
TEST(VarCharField, ReadsARunOfTextsAsItReadsEachRecord) {
    smart_ptr<TestTable> table = TestTable::Make(12);
    constexpr RecID kWritten = 3000, kRecords = kWritten + 7;
    table->AddSlots(kWritten);
    smart_ptr<I_FieldEx> field = AddText(table, kTypeVarChar, 300, kFieldNullable);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same texts on
    // every run, so a failure can be repeated.
    u32 seed = 7;
    for (RecID rec = 1; rec <= kWritten; ++rec) {
        seed = seed * 1103515245u + 12345u;
        const u32 length = (seed >> 8) % 301;
        // Lengths run from 0 to 300. Multiples of 11, 0 among them, become null; of the others,
        // multiples of 7 become empty texts. Record 1 draws 169, which is neither, and so holds
        // 169 times the letter b.
        if (length % 11 == 0)
            WriteNull(*field, rec);
        else
            WriteText(*field, rec, std::u16string(length % 7 == 0 ? 0 : length, char16_t(u'a' + rec % 26)));
    }
    // These seven slots are added after the last write, so the file holds no record for them when
    // the runs reach past 3000.
    table->AddSlots(kRecords - kWritten);
    ASSERT_TRUE(field->put_MaxLength(120));
    // Damaged values: one of an odd number of bytes, one longer than the column.
    auto* storage = dynamic_cast<VarCharStorage*>(field->get_Storage().get());
    // Written through the storage, since the field would cut the text to its length. This has to
    // follow put_MaxLength, which itself works on the stored values and makes 130 characters too
    // long for the column.
    storage->WriteValue(1501, "abcde", 5);
    const std::u16string tooLong(130, u'z');
    storage->WriteValue(1503, tooLong.data(), u32(2 * tooLong.size()));
    auto* column = dynamic_cast<KVarChar*>(field.get());
    ASSERT_NE(column, nullptr);
    EXPECT_GT(storage->get_VarCharFile()->get_DataPageCount(), 20u);
    // The first run takes in everything, the second starts and ends amid the pages and holds both
    // damaged records, and the third goes from two written records over into the seven that were
    // never written.
    for (const auto& [first, last] : {std::pair<RecID, RecID>{1, kRecords}, {1234, 2345}, {kWritten - 1, kRecords}}) {
        KVarChar::UnitsRun run;
        ASSERT_TRUE(column->ReadUnitsRun(first, last, run));
        // There is one offset more than there are records, so that the text of record i of the run
        // lies between start[i] and start[i + 1], the last one included. The run from 2999 to 3007
        // has 9 records and 10 offsets.
        ASSERT_EQ(run.start.size(), size_t(last - first) + 2);
        for (RecID rec = first; rec <= last; ++rec) {
            // The set of nulls may be missing, so it is tested before it is asked. A null record
            // is told by that set, not by an empty range of units, which stands for an empty text.
            const std::u16string read = run.nulls && run.nulls->Include(rec)
                                            ? u"<NULL>"
                                            : std::u16string(run.units.data() + run.start[rec - first],
                                                             run.units.data() + run.start[rec - first + 1]);
            ASSERT_EQ(read, ReadText(*field, rec)) << "record " << rec << " of the run from " << first;
        }
    }
}

TEST(IndexByWords, SwitchesTheFieldsOwnTemporaryStyleAndItsIndex) {
    smart_ptr<TestTable> table = TestTable::Make(12);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddText(table, kTypeVarChar, 40, kFieldIndexed);
    auto* strings = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
    WriteText(*field, 1, u"red green");
    field->AddToIndex(1);
    WriteText(*field, 2, u"blue");
    field->AddToIndex(2);
    // While the index is not by words there are no indexed words to give, and the answer is an
    // empty string.
    EXPECT_EQ(strings->GetIndexedWords(String("one two")), String());

    smart_ptr<I_IndexStyle> style = field->get_IndexStyle();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->get_Name(), String("_tmp_12_1"));
    EXPECT_TRUE(style->get_IsTemporary());
    // This points into the style object, which the local style variable keeps alive. Since the
    // same pointer shows the property change below, the switch must alter the field's own style in
    // place and not hand the field a new one.
    auto* options = static_cast<I_PropertyContainer*>(style->QueryInterface(I_PropertyContainer::kIID));
    EXPECT_FALSE(options->get_Property(String("bywords")));

    strings->put_IndexByWords(true);
    EXPECT_TRUE(strings->get_IndexByWords());
    EXPECT_TRUE(options->get_Property(String("bywords")));
    // The index is fetched from the storage again after each switch; a pointer kept from before
    // might no longer be the field's index.
    EXPECT_TRUE(field->get_Storage()->get_Index(false)->get_IsByWords());
    // The words do not come back in the order of the text: "two one" gives "one two".
    EXPECT_EQ(strings->GetIndexedWords(String("two one")), String("one two"));
    strings->put_IndexByWords(false);
    EXPECT_FALSE(strings->get_IndexByWords());
    EXPECT_FALSE(options->get_Property(String("bywords")));
    EXPECT_FALSE(field->get_Storage()->get_Index(false)->get_IsByWords());
}

TEST(StorageEncoding, KeepsUtf16BigEndianInAVolumeOfTheOtherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        smart_ptr<TestTable> table = TestTable::Make(13, bigEndian);
        table->AddSlots(1);
        smart_ptr<I_FieldEx> field = AddText(table, kTypeString, 4, kFieldNoFlags);
        Settings(field).put_StorageEncoding("UTF-16");
        // In the little-endian volume the texts already lie in the wanted form and no converter is
        // needed. In the big-endian one there is a converter, and the letter A is stored as 00 41.
        EXPECT_EQ(Settings(field).get_StorageConverter() != nullptr, bigEndian);
        WriteText(*field, 1, u"A\u00E9");
        EXPECT_EQ(ReadText(*field, 1), u"A\u00E9");
        const std::vector<u8> bytes = BytesOf(field->get_Storage()->get_DataFile());
        // Has to stop the test on a short file, as the range of four bytes taken below would
        // otherwise run past the end of the vector.
        ASSERT_GE(bytes.size(), 4u);
        const std::vector<u8> expected =
            bigEndian ? std::vector<u8>{0x00, 0x41, 0x00, 0xE9} : std::vector<u8>{0x41, 0x00, 0xE9, 0x00};
        EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 4), expected);
    }
}

// A unique index keeps cut keys of long texts; whether two records hold the same text is
// decided on the stored texts.
TEST(StringIndex, TellsLongTextsApartBeyondTheirCutKeys) {
    for (const VALUE_TYPE type : {kTypeString, kTypeVarChar}) {
        smart_ptr<TestTable> table = TestTable::Make(14);
        smart_ptr<I_FieldEx> field = AddText(table, type, 400, kFieldIndexed | kFieldUnique);
        table->AddSlots(3);
        // The texts differ from character 301 on. Record 2 must be accepted beside record 1, while
        // record 3 repeats record 1 in full and must be refused, which a comparison of equal cut
        // keys could not decide.
        const std::u16string prefix(300, u'p');
        WriteText(*field, 1, prefix + u"one");
        field->AddToIndex(1);
        WriteText(*field, 2, prefix + u"two");
        EXPECT_EQ(CodeOf([&] { field->AddToIndex(2); }), 0u) << type;
        WriteText(*field, 3, prefix + u"one");
        EXPECT_NE(CodeOf([&] { field->AddToIndex(3); }), 0u) << type;
    }
}

// A mirror shares its source's files, so it reads their bytes by the source's storage encoding
// whatever the settings of the table it is a column of.
TEST(StorageEncoding, AMirrorReadsTheStoredTextsByTheEncodingOfItsSource) {
    // The euro sign is why the single-byte encoding here is ISO-8859-15: ISO-8859-1 has no such
    // character. In UTF-8 the text takes 11 bytes.
    const std::u16string text = u"gr\u00FC\u00DFe \u20AC";
    for (VALUE_TYPE type : {kTypeString, kTypeVarChar, kTypeText}) {
        for (const char* encoding : {"UTF-8", "ISO-8859-15"}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " in " << encoding);
            smart_ptr<TestTable> table = TestTable::Make(8);
            table->AddSlots(2);
            smart_ptr<I_FieldEx> field = AddText(table, type, 12, kFieldNullable);
            Settings(field).put_StorageEncoding(encoding);
            WriteText(*field, 1, text);
            WriteNull(*field, 2);

            // No encoding is set for this table or for the mirror, so a correct text can come only
            // from the encoding of the source field.
            smart_ptr<TestTable> result = TestTable::Make(-3);
            smart_ptr<I_FieldEx> mirror = CreateFieldLike(field, result);
            EXPECT_EQ(ReadText(*mirror, 1), text);
            EXPECT_EQ(ReadText(*mirror, 2), u"<NULL>");
            // Reading the source once more shows that the mirror's reads have not disturbed the
            // field whose files it shares.
            EXPECT_EQ(ReadText(*field, 1), text);
        }
    }
}

}  // namespace
}  // namespace kor::test
