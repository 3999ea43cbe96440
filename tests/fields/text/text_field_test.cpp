#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fields/text/text_support.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kshared/io/disk_location.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

constexpr u32 kPayload = 1024 - SegmentFile::kSegmentHeaderSize;

std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
    std::vector<RecID> recs;
    if (set) set->ForEach_1_Bit([&](RecID rec) { recs.push_back(rec); });
    return recs;
}

TEST(TextField, IsAStringLikeColumnOfType24) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    struct Case {
        u16 flags;
        u16 stored;
        EIndexKind kind;
    };
    const Case cases[] = {
        {kFieldNoFlags, kFieldNullable, EIndexKind::kString},
        {kFieldUnique, kFieldNullable | kFieldIndexed | kFieldUnique, EIndexKind::kStringUnique},
        {kFieldIndexed | kFieldByWords, kFieldNullable | kFieldIndexed | kFieldByWords, EIndexKind::kString},
        // AutoInc is refused by the fixed-off mask.
        {kFieldAutoInc, kFieldNullable, EIndexKind::kString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        smart_ptr<I_FieldEx> field = CreateField(String("t"), kTypeText);
        field->InitNew(smart_ptr<I_Table>(table.get()), kTypeText, c.flags, nullptr);
        EXPECT_EQ(field->get_Type(), kTypeText);
        EXPECT_EQ(*field->get_Storage()->get_Flags(), c.stored);
        EXPECT_EQ(field->get_IndexKind(), c.kind);
        EXPECT_EQ(field->get_Value()->get_Type(), kTypeText);
        EXPECT_TRUE(field->get_IsNull());
        for (const char* locale : {"en_US", "de_DE", "ja_JP"}) EXPECT_EQ(field->get_TypeString(locale), String("Text"));
        EXPECT_NE(field->QueryInterface(I_FldString::kIID), nullptr);
        EXPECT_NE(field->QueryInterface(I_Localizable::kIID), nullptr);
        EXPECT_NE(field->QueryInterface(I_FldBlob::kIID), nullptr);
        table->get_TestRecord()->RemoveField(field);
    }
}

TEST(TextField, TakesADetachedMaxLenAsItsSegmentSize) {
    for (const auto& [maxLen, segment] : {std::pair<u32, u32>{100, 128}, {4000, 4000}}) {
        smart_ptr<TestTable> table = TestTable::Make(4);
        smart_ptr<I_FieldEx> field = CreateField(String("t"), kTypeText);
        field->InitDetached(smart_ptr<I_Table>(table.get()), kTypeText, kFieldNoFlags,
                            Properties(new Prop_MaxLen(maxLen)));
        field->get_Storage()->Create();
        EXPECT_EQ(Blob(field).get_SegmentSize(), segment);
        EXPECT_EQ(SegmentsOf(field).get_SegmentSize(), segment);
    }
}

// The chain holds the text's bytes alone: UTF-16 code units without a converter, the bytes of
// the storage encoding with one; NULL is no chain, the empty text a chain of length 0.
TEST(TextField, KeepsNullEmptyAndLongTextsAcrossReopeningInEveryStoredForm) {
    const std::u16string texts[] = {
        u"",
        u"abc",
        u"gr\u00FC\u00DFe \U0001F600",
        std::u16string(kPayload, u'x') + u"\u00E9",  // past one segment, and past an index key
        std::u16string(40000, u'\u00E9'),
    };
    struct Form {
        u16 flags;
        const char* encoding;
        u32 abcBytes;
    };
    const Form forms[] = {
        {kFieldNoFlags, nullptr, 6},
        {kFieldCompressed, nullptr, 6},
        {kFieldNoFlags, "UTF-8", 3},
        {kFieldCompressed, "UTF-8", 3},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(testing::Message() << form.flags << " " << (form.encoding ? form.encoding : "UTF-16"));
        const RecID nullRec = RecID(std::size(texts) + 1);
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(nullRec);
        smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText, form.flags);
        if (form.encoding) Settings(field).put_StorageEncoding(form.encoding);
        for (RecID rec = 1; rec < nullRec; ++rec) StoreText(table, field, rec, texts[rec - 1]);
        table->get_TestRecord()->put_RecID(nullRec);
        field->put_IsNull(true, kKeepOldValue);
        field->WriteRecord(nullRec);

        LoadText(table, field, 2);
        EXPECT_EQ(Blob(field).get_DataSize(), form.abcBytes);
        smart_ptr<I_Value> first = internal::CreateValue(kTypeULong, kValueFlagsNone);
        field->ReadRecValue(2, first);
        EXPECT_EQ(first->get_ULLong(), ReferenceOf(field, 2));
        EXPECT_EQ(ReferenceOf(field, nullRec), 0u);
        EXPECT_EQ(field->ReadRecValue(nullRec, field->get_Value()->Clone(false)), 0u);
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> reopened = CreateTableField(again, String("t"), kTypeText, form.flags, nullptr);
        if (form.encoding) {
            // As the schema load gives the encoding back: nothing is rewritten.
            auto* row = static_cast<I_SchemaStorable*>(reopened->QueryInterface(I_SchemaStorable::kIID));
            row->put_IsLoading(true);
            Settings(reopened).put_StorageEncoding(form.encoding);
            row->put_IsLoading(false);
        }
        reopened->get_Storage()->Open();
        // Before any record is read the current text holds nothing: a long one is still found.
        EXPECT_EQ(Members(reopened->FindValue(TextValue(texts[4]), nullptr, true)), std::vector<RecID>{5});
        for (RecID rec = 1; rec < nullRec; ++rec) {
            EXPECT_EQ(LoadText(again, reopened, rec), texts[rec - 1]) << rec;
            smart_ptr<I_Value> read = reopened->get_Value()->Clone(false);
            reopened->ReadRecValue(rec, read);
            EXPECT_FALSE(read->get_IsNull()) << rec;
            EXPECT_EQ(read->get_StringLength(), texts[rec - 1].size()) << rec;
        }
        EXPECT_EQ(LoadText(again, reopened, nullRec), u"<NULL>");
        EXPECT_EQ(Members(reopened->FindNulls(nullptr)), std::vector<RecID>{nullRec});
        EXPECT_TRUE(DiagnosePasses(reopened));
    }
}

// "UTF-16" in a volume of the other byte order keeps the texts big-endian.
TEST(TextField, StoresUtf16BigEndianInAVolumeOfTheOtherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        smart_ptr<TestTable> table = TestTable::Make(15, bigEndian);
        table->AddSlots(1);
        smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText);
        Settings(field).put_StorageEncoding("UTF-16");
        EXPECT_EQ(Settings(field).get_StorageConverter() != nullptr, bigEndian);
        StoreText(table, field, 1, u"A\u00E9");
        EXPECT_EQ(LoadText(table, field, 1), u"A\u00E9");
        std::vector<u8> bytes(4);
        SegmentsOf(field).ReadValue(bytes.data(), 4, ReferenceOf(field, 1));
        const std::vector<u8> expected =
            bigEndian ? std::vector<u8>{0x00, 0x41, 0x00, 0xE9} : std::vector<u8>{0x41, 0x00, 0xE9, 0x00};
        EXPECT_EQ(bytes, expected);
    }
}

TEST(TextField, ReadsAndWritesItsTextAsCodeUnitsThroughTheBlobInterface) {
    smart_ptr<TestTable> table = TestTable::Make(8);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText);
    const std::u16string six = u"abcdef";
    Blob(field).WriteData(six.data(), u32(2 * six.size()));
    EXPECT_FALSE(field->get_IsNull());
    field->WriteRecord(1);
    EXPECT_EQ(LoadText(table, field, 1), six);

    char16_t small[5] = {};
    EXPECT_EQ(Blob(field).ReadData(small, 10), 10u);
    EXPECT_EQ(std::u16string(small, 5), u"abcde");
    char16_t large[50];
    std::fill(std::begin(large), std::end(large), u'#');
    EXPECT_EQ(Blob(field).ReadData(large, 100), 14u);
    EXPECT_EQ(std::u16string(large, 7), std::u16string(u"abcdef\0", 7));

    Blob(field).ClearData();
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_EQ(Blob(field).ReadData(large, 100), 0u);
    field->WriteRecord(1);
    EXPECT_EQ(ReferenceOf(field, 1), 0u);
}

TEST(TextField, TurnsNullOnlyByNullAndTakesItsDefaultOnlyOnReset) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText);
    field->put_DefaultValue(TextValue(u"fallback"));
    field->AssignDefault();
    EXPECT_TRUE(field->get_IsNull());
    field->put_IsNull(false, kKeepOldValue);
    EXPECT_TRUE(field->get_IsNull());
    field->ResetValue(kKeepOldValue);
    EXPECT_EQ(field->get_Value()->get_String(), String("fallback"));

    // A text being edited keeps its content when it is told it is not NULL.
    field->get_ValueForChange(kKeepOldValue)->put_String(String("typed"));
    field->put_IsNull(false, kKeepOldValue);
    field->WriteRecord(1);
    EXPECT_EQ(LoadText(table, field, 1), u"typed");
    field->put_Value(TextValue(u"put"));
    EXPECT_TRUE(field->get_IsValueChanged());
    field->WriteRecord(1);
    field->put_IsChanged(false);
    EXPECT_EQ(LoadText(table, field, 1), u"put");
    EXPECT_FALSE(field->get_IsValueChanged());
}

// Every write of a text takes a new chain and frees the one it replaces; a NULL text stores 0,
// whatever chain the buffer showed before, so no two records ever share a chain.
TEST(TextField, FreesReplacedChainsAndNeverSharesOne) {
    smart_ptr<TestTable> table = TestTable::Make(10);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText);
    const std::u16string longText(3 * kPayload, u'L');
    StoreText(table, field, 1, longText);
    const u32 segments = SegmentsOf(field).get_SegmentCount();
    for (int i = 0; i < 100; ++i) StoreText(table, field, 1, longText + char16_t(u'0' + i % 10));
    // At most the old chain and the new one at a time.
    EXPECT_LE(SegmentsOf(field).get_SegmentCount(), 2 * segments + 2);

    StoreText(table, field, 2, u"second");
    // A bulk SET t = NULL: the buffer shows record 1's chain while record 2 is written.
    LoadText(table, field, 1);
    field->put_IsNull(true, kKeepOldValue);
    field->WriteRecord(2);
    EXPECT_EQ(ReferenceOf(field, 2), 0u);
    // The same for a write of record 3 with record 1's text in the buffer.
    LoadText(table, field, 1);
    field->WriteRecord(3);
    EXPECT_NE(ReferenceOf(field, 3), ReferenceOf(field, 1));
    EXPECT_EQ(LoadText(table, field, 1), longText + u"9");
    EXPECT_EQ(LoadText(table, field, 3), longText + u"9");
    EXPECT_TRUE(DiagnosePasses(field));

    field->DeleteRecordValue(3);
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_EQ(ReferenceOf(field, 3), 0u);
    EXPECT_TRUE(DiagnosePasses(field));
}

// An update takes the record's stored text out of the index, read back from its chain, and
// enters the new one; searches agree with and without the index, also for texts whose keys
// are cut.
TEST(TextField, KeepsItsIndexInStepWithUpdatesOfLongTexts) {
    const std::u16string prefix(300, u'p');
    smart_ptr<TestTable> table = TestTable::Make(11);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText, kFieldIndexed | kFieldUnique);
    table->AddSlots(4);
    const std::u16string texts[] = {prefix + u"one", prefix + u"two", u"short", prefix + u"one"};
    for (RecID rec = 1; rec <= 3; ++rec) {
        StoreText(table, field, rec, texts[rec - 1]);
        field->AddToIndex(rec);
    }
    // Distinct texts under one cut key are no duplicates; equal ones are.
    StoreText(table, field, 4, texts[3]);
    EXPECT_NE(CodeOf([&] { field->AddToIndex(4); }), 0u);
    table->KillRecord(4);

    // Record 1 becomes "three", as an update does it: out of the index, stored, back in.
    table->get_TestRecord()->put_RecID(1);
    field->ReadRecord(1);
    field->get_ValueForChange(kKeepOldValue)->put_String(String("three"));
    field->RemoveFromIndex(1, true);
    field->WriteRecord(1);
    field->AddToIndex(1);
    field->put_IsChanged(false);

    struct Case {
        std::u16string text;
        std::vector<RecID> found;
    };
    const Case cases[] = {{texts[0], {}}, {u"three", {1}}, {texts[1], {2}}, {u"short", {3}}, {prefix, {}}};
    for (const Case& c : cases) {
        for (const bool noIndex : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text.size() << (noIndex ? " scanned" : " indexed"));
            EXPECT_EQ(Members(field->FindValue(TextValue(c.text), nullptr, noIndex)), c.found);
        }
    }
    smart_ptr<I_Index> index = field->get_Storage()->get_Index(false);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->get_RecordCount(), 3u);
    EXPECT_EQ(Members(Strings(field).FindStartsWith(TextValue(prefix), nullptr, 0)), std::vector<RecID>{2});
    EXPECT_EQ(Members(Strings(field).FindStartsWith(TextValue(prefix), nullptr, 1)), std::vector<RecID>{2});
}

// A change of the storage encoding rewrites every stored text into a new chain in the new
// encoding; the index is built again.
TEST(TextField, RewritesItsStoredTextsWhenTheStorageEncodingChanges) {
    const std::u16string texts[] = {u"gr\u00FC\u00DFe", u"", std::u16string(2 * kPayload, u'\u00E9')};
    smart_ptr<TestTable> table = TestTable::Make(12);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText, kFieldIndexed);
    for (RecID rec = 1; rec <= 3; ++rec) {
        StoreText(table, field, rec, texts[rec - 1]);
        field->AddToIndex(rec);
    }
    for (const char* encoding : {"ISO-8859-1", "UTF-8", "UTF-16"}) {
        SCOPED_TRACE(encoding);
        Settings(field).put_StorageEncoding(encoding);
        const bool utf8 = std::string(encoding) == "UTF-8";
        const u32 expected[] = {utf8                                ? 7u
                                : std::string(encoding) == "UTF-16" ? 10u
                                                                    : 5u,
                                0u, u32(texts[2].size()) * (utf8 || std::string(encoding) == "UTF-16" ? 2u : 1u)};
        for (RecID rec = 1; rec <= 3; ++rec) {
            EXPECT_EQ(LoadText(table, field, rec), texts[rec - 1]) << rec;
            EXPECT_EQ(Blob(field).get_DataSize(), expected[rec - 1]) << rec;
        }
        EXPECT_EQ(LoadText(table, field, 4), u"<NULL>");
        EXPECT_EQ(Members(field->FindValue(TextValue(texts[0]), nullptr, false)), std::vector<RecID>{1});
        EXPECT_EQ(field->get_Storage()->get_Index(false)->get_RecordCount(), 4u);
        EXPECT_TRUE(DiagnosePasses(field));
    }
}

// An imported file is a text in the storage encoding; it becomes the current text, which the
// next write stores. A file that cannot be read leaves the text alone.
TEST(TextField, ImportsAFileAsTheCurrentTextInItsStorageEncoding) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("text_import_" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "caf\xC3\xA9";
    }
    smart_ptr<TestTable> table = TestTable::Make(13);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText);
    Settings(field).put_StorageEncoding("UTF-8");
    table->get_TestRecord()->put_RecID(1);
    Blob(field).ImportFromFile(smart_ptr<I_Location>(CreateDiskLocation(path.string()).get()));
    EXPECT_EQ(field->get_Value()->get_String(), String(u"caf\u00E9"));
    field->WriteRecord(1);
    EXPECT_EQ(LoadText(table, field, 1), u"caf\u00E9");
    EXPECT_EQ(Blob(field).get_DataSize(), 5u);

    const fs::path missing = path.string() + "_missing";
    EXPECT_NE(
        CodeOf([&] { Blob(field).ImportFromFile(smart_ptr<I_Location>(CreateDiskLocation(missing.string()).get())); }),
        0u);
    EXPECT_EQ(field->get_Value()->get_String(), String(u"caf\u00E9"));
    fs::remove(path);
}

TEST(TextField, CopiesTheBytesOfABlobSourceAndTheTextOfAnyOther) {
    smart_ptr<TestTable> table = TestTable::Make(14);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> text = AddColumn(table, "t", kTypeText);
    smart_ptr<I_FieldEx> blob = AddColumn(table, "b", kTypeBLOB);
    smart_ptr<I_FieldEx> string = AddColumn(table, "s", kTypeString);
    const std::u16string units = u"bytes";
    Blob(blob).WriteData(units.data(), u32(2 * units.size()));
    text->CopyValueFrom(blob);
    EXPECT_EQ(text->get_Value()->get_String(), String("bytes"));
    string->get_ValueForChange(kKeepOldValue)->put_String(String("plain"));
    text->CopyValueFrom(string);
    EXPECT_EQ(text->get_Value()->get_String(), String("plain"));
    string->put_IsNull(true, kKeepOldValue);
    text->CopyValueFrom(string);
    EXPECT_TRUE(text->get_IsNull());
}

}  // namespace
}  // namespace kor::test
