/*
 * Builds old column files byte by byte, converts them by ConvertOnOpen and compares the records
 * that come out with the values that went in. SlotFile makes the old VarBinary layout and
 * PagedFile the old VarChar layout. WriteOldFile must put the bytes in the table's storage before
 * OpenOldColumn opens a field over them. The tests cover both byte orders, files shorter or longer
 * than the table, damaged files that are refused and kept, and encryption of the new file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fields/field_imp.h"
#include "fields/fld_storage_varchar.h"
#include "fields/string_fields.h"
#include "fields/support/columns.h"
#include "fields/varbinary_field.h"
#include "frame/error_codes.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/props/named_properties.h"
#include "storage/pages/varchar_file.h"
#include "storage/volume/file_embedded.h"

namespace kor::test {
namespace {

using Bytes = std::vector<u8>;

// Numbers of the old layouts, written in the byte order of the file's volume.
void Put16(Bytes& bytes, size_t at, u16 number, bool bigEndian) {
    bytes[at + (bigEndian ? 1 : 0)] = u8(number);
    bytes[at + (bigEndian ? 0 : 1)] = u8(number >> 8);
}

void Put32(Bytes& bytes, size_t at, u32 number, bool bigEndian) {
    for (size_t k = 0; k < 4; ++k) bytes[at + (bigEndian ? 3 - k : k)] = u8(number >> (8 * k));
}

// Text values are stored as the host's UTF-16 units in either byte order.
Bytes Units(const std::u16string& text) {
    Bytes bytes(text.size() * 2);
    // An empty vector may answer a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

// An old VarBinary data file: one slot of a length word and `maxLength` bytes per record.
Bytes SlotFile(u32 maxLength, const std::vector<Bytes>& values, bool bigEndian = false) {
    Bytes bytes;
    for (const Bytes& value : values) {
        const size_t at = bytes.size();
        // The added bytes are zero, so a value shorter than maxLength is padded to the full slot.
        // With maxLength 5 a slot takes 7 bytes and record 3 starts at byte 14.
        bytes.resize(at + 2 + maxLength);
        Put16(bytes, at, u16(value.size()), bigEndian);
        std::copy(value.begin(), value.end(), bytes.begin() + long(at + 2));
    }
    return bytes;
}

// An old VarChar file: a 4096-byte header, then pages of 8192 bytes, physical page 1 holding
// the map of logical to physical pages.
class PagedFile {
public:
    static constexpr size_t kHeader = 4096, kPage = 8192;

    // The file starts out as the header and an all-zero map page, so no logical page is mapped
    // until Map is called.
    explicit PagedFile(bool bigEndian = false) : mBigEndian(bigEndian), mBytes(kHeader + kPage) {}

    // Logical pages count from 1: page 1 has its entry at byte 4096, page 2 at 4100.
    void Map(u32 logical, u32 physical) { Put32(mBytes, kHeader + 4 * (logical - 1), physical, mBigEndian); }
    void Page(u32 physical, const std::vector<Bytes>& values) {
        // PageAt may enlarge mBytes, so it must run before any iterator into the file is taken.
        const size_t base = PageAt(physical);
        size_t offset = 0;
        // The 16-bit offsets grow downward from the page's end: the start of the first value at
        // 8188, then the end of each value below it. Values of 4, 0 and 10 bytes give the ends 4,
        // 4 and 14 at 8186, 8184 and 8182.
        Put16(mBytes, base + 8188, 0, mBigEndian);
        for (size_t k = 0; k < values.size(); ++k) {
            std::copy(values[k].begin(), values[k].end(), mBytes.begin() + long(base + offset));
            offset += values[k].size();
            Put16(mBytes, base + 8188 - 2 * (k + 1), u16(offset), mBigEndian);
        }
        Put16(mBytes, base + 8190, u16(values.size()), mBigEndian);
    }
    // Byte `at` of physical page `physical`, for damaging a page by hand.
    void Put16At(u32 physical, size_t at, u16 number) { Put16(mBytes, PageAt(physical) + at, number, mBigEndian); }
    const Bytes& get_Bytes() const { return mBytes; }
    Bytes& get_Bytes() { return mBytes; }

private:
    size_t PageAt(u32 physical) {
        // Physical pages count from 1 as well, so page 2 starts at 4096 + 8192 = 12288. Pages
        // skipped over while the file grows are left as zeros.
        const size_t base = kHeader + (physical - 1) * kPage;
        if (mBytes.size() < base + kPage) mBytes.resize(base + kPage);
        return base;
    }

    bool mBigEndian;
    Bytes mBytes;
};

smart_ptr<I_PropertyContainer> MaxLen(u32 length) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(length));
    return properties;
}

// The data file of the table's first field, as an older database left it.
void WriteOldFile(TestTable& table, const Bytes& bytes) {
    smart_ptr<I_File> file = table.get_TestStorage()->MakeFile(kFileData, 1, kStorageDefault, false, false);
    file->Create();
    if (!bytes.empty()) file->Write(bytes.data(), 0, u32(bytes.size()));
    file->Close();
}

// The column over its old data file, which is all an older database has of it.
smart_ptr<I_FieldEx> OpenOldColumn(const smart_ptr<TestTable>& table, VALUE_TYPE type, u32 maxLen) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("c"), type, kFieldNoFlags, MaxLen(maxLen));
    // Only the data file is opened, not the whole storage as in ReopenNewColumn; the test starts
    // the conversion itself.
    field->get_Storage()->get_DataFile()->Open();
    return field;
}

smart_ptr<I_FieldEx> ReopenNewColumn(const smart_ptr<TestTable>& table, VALUE_TYPE type, u32 maxLen) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("c"), type, kFieldNoFlags, MaxLen(maxLen));
    field->get_Storage()->Open();
    return field;
}

void ConvertOnOpen(const smart_ptr<I_FieldEx>& field) {
    // A type other than kTypeVarBinary is taken for a KVarChar; a field of neither class makes the
    // reference cast throw std::bad_cast.
    if (field->get_Type() == kTypeVarBinary)
        dynamic_cast<KVarBinary&>(*field).ConvertOnOpen();
    else
        dynamic_cast<KVarChar&>(*field).ConvertOnOpen();
}

// A record's stored bytes, as the field reads them.
Bytes ReadRecordBytes(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    // An empty stored value must come back as an empty value and not as null.
    EXPECT_FALSE(field.get_IsNull()) << rec;
    const smart_ptr<I_Value> value = field.get_Value();
    return Bytes(value->begin(), value->begin() + value->get_ByteLength());
}

RecID NewFileRecords(const smart_ptr<I_FieldEx>& field) {
    return dynamic_cast<VarCharStorage&>(*field->get_Storage()).get_VarCharFile()->get_RecordCount();
}

bool ConversionFilesLeft(TestTable& table) {
    for (EFileKind kind : {kFileData, kFileVarChar})
        if (table.get_TestStorage()->MakeFile(kind, kDetachedFieldID, kStorageDefault, false, false)->get_Exists())
            return true;
    return false;
}

TEST(VarBinaryUpgrade, MovesEachSlotToItsRecordInEitherByteOrderAndKeepsThemAfterReopening) {
    for (const bool bigEndian : {false, true}) {
        smart_ptr<TestTable> table = TestTable::Make(40, bigEndian);
        table->AddSlots(5);
        const std::vector<Bytes> values = {{1, 2}, {}, {0, 0xFF, 0, 7, 9}};
        Bytes old = SlotFile(5, values, bigEndian);
        // Record 4 is a last slot of nothing but its length; record 5 lies past the file.
        old.resize(old.size() + 2);
        WriteOldFile(*table, old);
        smart_ptr<I_FieldEx> field = OpenOldColumn(table, kTypeVarBinary, 5);
        ConvertOnOpen(field);

        // Three slots of 7 bytes and a bare length make 23 bytes. Record 4 reads the zero length
        // and record 5 finds no slot, and both become empty values.
        const std::vector<Bytes> expected = {values[0], values[1], values[2], {}, {}};
        EXPECT_EQ(NewFileRecords(field), 5u);
        for (RecID rec = 1; rec <= 5; ++rec) EXPECT_EQ(ReadRecordBytes(*field, rec), expected[rec - 1]) << rec;
        EXPECT_FALSE(ConversionFilesLeft(*table));
        // The fields are closed before the second table is made, which opens the column by the
        // storage's Open and must find the same records without the test converting again.
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> column = ReopenNewColumn(again, kTypeVarBinary, 5);
        for (RecID rec = 1; rec <= 5; ++rec) EXPECT_EQ(ReadRecordBytes(*column, rec), expected[rec - 1]) << rec;
    }
}

TEST(VarCharUpgrade, MovesThePagesInTheOrderOfTheMapInEitherByteOrderAndKeepsThemAfterReopening) {
    for (const bool bigEndian : {false, true}) {
        smart_ptr<TestTable> table = TestTable::Make(41, bigEndian);
        table->AddSlots(5);
        PagedFile old(bigEndian);
        // Logical page 1 is physical page 3, so its three values become records 1 to 3 and the
        // value of physical page 2 becomes record 4. Following the physical order would put Q
        // first. The third map entry stays 0, which ends the pages.
        old.Map(1, 3);
        old.Map(2, 2);
        old.Page(3, {Units(u"ab"), Units(u""), Units(u"h\u00E9llo")});
        old.Page(2, {Units(u"Q")});
        WriteOldFile(*table, old.get_Bytes());
        smart_ptr<I_FieldEx> field = OpenOldColumn(table, kTypeVarChar, 1500);
        ConvertOnOpen(field);

        const std::vector<Bytes> expected = {Units(u"ab"), {}, Units(u"h\u00E9llo"), Units(u"Q"), {}};
        EXPECT_EQ(NewFileRecords(field), 5u);
        for (RecID rec = 1; rec <= 5; ++rec) EXPECT_EQ(ReadRecordBytes(*field, rec), expected[rec - 1]) << rec;
        EXPECT_FALSE(ConversionFilesLeft(*table));
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> column = ReopenNewColumn(again, kTypeVarChar, 1500);
        for (RecID rec = 1; rec <= 5; ++rec) EXPECT_EQ(ReadRecordBytes(*column, rec), expected[rec - 1]) << rec;
    }
}

// The new file has one record for each slot of the table, whatever the old one held.
TEST(ColumnUpgrade, GivesTheNewFileTheTablesSlotsWhenTheOldOneHoldsFewerOrMore) {
    // The first keeps its zero map page; the second is cut at byte 4096 and has no map at all.
    PagedFile unmapped;
    PagedFile headerOnly;
    headerOnly.get_Bytes().resize(PagedFile::kHeader);
    struct Case {
        const char* what;
        VALUE_TYPE type;
        Bytes old;
        u32 slots;
        std::vector<Bytes> expected;
    };
    // The first file ends right after a length of 3 and is expected to give empty records, not an
    // error. The second holds three slots for a table of two, so its third value is dropped.
    const Case cases[] = {
        {"slot file of two bytes", kTypeVarBinary, {3, 0}, 3, {{}, {}, {}}},
        {"slot file of more records", kTypeVarBinary, SlotFile(10, {{7}, {8, 9}, {1}}), 2, {{7}, {8, 9}}},
        {"map that starts with 0", kTypeVarChar, unmapped.get_Bytes(), 3, {{}, {}, {}}},
        {"file of only its header", kTypeVarChar, headerOnly.get_Bytes(), 2, {{}, {}}},
    };
    i32 id = 50;
    for (const Case& c : cases) {
        smart_ptr<TestTable> table = TestTable::Make(id++);
        table->AddSlots(c.slots);
        WriteOldFile(*table, c.old);
        // The maximum of 10 must agree with the one given to SlotFile above, because it sets the
        // distance between slots, here 12 bytes.
        smart_ptr<I_FieldEx> field = OpenOldColumn(table, c.type, 10);
        ConvertOnOpen(field);
        EXPECT_EQ(NewFileRecords(field), c.slots) << c.what;
        for (RecID rec = 1; rec <= c.slots; ++rec)
            EXPECT_EQ(ReadRecordBytes(*field, rec), c.expected[rec - 1]) << c.what << " " << rec;
    }
}

TEST(ColumnUpgrade, RefusesADamagedOldFileAndKeepsIt) {
    struct Case {
        const char* what;
        VALUE_TYPE type;
        Bytes old;
    };
    std::vector<Case> cases;
    {
        Bytes tooLong = SlotFile(4, {{1}, {2}});
        // Slots of maximum 4 are 6 bytes wide, so byte 6 starts the second slot's length, and 5 is
        // one too many.
        Put16(tooLong, 6, 5, false);
        cases.push_back({"length above the maximum", kTypeVarBinary, tooLong});
        Bytes negative = SlotFile(4, {{1}});
        Put16(negative, 0, 0xFFFF, false);
        cases.push_back({"negative length", kTypeVarBinary, negative});
        Bytes cut = SlotFile(4, {{1}, {1, 2, 3, 4}});
        // The second value needs bytes 8 to 11, and the file now ends after byte 9.
        cut.resize(cut.size() - 2);
        cases.push_back({"value cut by the file's end", kTypeVarBinary, cut});
    }
    {
        PagedFile count;
        count.Map(1, 2);
        count.Page(2, {Units(u"a")});
        // 5000 values would need 10000 bytes of offsets, more than the 8192 of a page.
        count.Put16At(2, 8190, 5000);
        cases.push_back({"count beyond the page", kTypeVarChar, count.get_Bytes()});
        PagedFile backwards;
        backwards.Map(1, 2);
        backwards.Page(2, {Units(u"ab"), Units(u"c")});
        // The second value starts at 4, where the first ends; an end of 2 makes its length -2.
        backwards.Put16At(2, 8184, 2);
        cases.push_back({"negative value length", kTypeVarChar, backwards.get_Bytes()});
        PagedFile overlap;
        overlap.Map(1, 2);
        overlap.Page(2, {Units(u"a")});
        // The value would run from 0 to 8188 and so cover its own end offset at 8186.
        overlap.Put16At(2, 8186, 8188);
        cases.push_back({"value over the offset table", kTypeVarChar, overlap.get_Bytes()});
        PagedFile self;
        // Physical page 1 is the map, so it cannot be a page of values too.
        self.Map(1, 1);
        cases.push_back({"map naming itself", kTypeVarChar, self.get_Bytes()});
        PagedFile shortPage;
        shortPage.Map(1, 2);
        shortPage.Page(2, {Units(u"a")});
        shortPage.get_Bytes().resize(shortPage.get_Bytes().size() - 100);
        cases.push_back({"page cut short", kTypeVarChar, shortPage.get_Bytes()});
    }
    i32 id = 60;
    for (const Case& c : cases) {
        smart_ptr<TestTable> table = TestTable::Make(id++);
        table->AddSlots(3);
        WriteOldFile(*table, c.old);
        smart_ptr<I_FieldEx> field = OpenOldColumn(table, c.type, 4);
        // Taken before the conversion to compare afterwards: a refusal must leave the storage with
        // the same file object, the same bytes and no conversion files.
        const smart_ptr<I_LogicalFile> old = field->get_Storage()->get_DataFile();
        EXPECT_EQ(CodeOf([&] { ConvertOnOpen(field); }), err::kStoredLengthTooLarge) << c.what;
        EXPECT_EQ(field->get_Storage()->get_DataFile().get(), old.get()) << c.what;
        EXPECT_EQ(BytesOf(old), c.old) << c.what;
        EXPECT_FALSE(ConversionFilesLeft(*table)) << c.what;
    }
}

TEST(ColumnUpgrade, WritesTheNewFileUnderTheFieldsCiphers) {
    // Twelve bytes, an even number, so they also pass as six UTF-16 units in a VarChar column.
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't', '-', 'v', 'a', 'l', 'u', 'e'};
    for (const VALUE_TYPE type : {kTypeVarBinary, kTypeVarChar}) {
        smart_ptr<TestTable> table = TestTable::Make(70);
        table->AddSlots(2);
        if (type == kTypeVarBinary) {
            WriteOldFile(*table, SlotFile(20, {secret, secret}));
        } else {
            PagedFile old;
            old.Map(1, 2);
            old.Page(2, {secret, secret});
            WriteOldFile(*table, old.get_Bytes());
        }
        smart_ptr<I_FieldEx> field = OpenOldColumn(table, type, 20);
        const u8 keyBytes[] = {'k', 'e', 'y'};
        smart_ptr<EncryptionKey> key = new EncryptionKey(keyBytes, sizeof keyBytes);
        // The old file was written plain. The ciphers must be set before the conversion, so that
        // the new file takes them.
        dynamic_cast<Field_Imp&>(*field).CreateEncryptorFor(key.get());
        ConvertOnOpen(field);

        smart_ptr<I_File> file = field->get_Storage()->get_DataFile()->get_File();
        auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
        ASSERT_NE(embedded, nullptr);
        EXPECT_TRUE(embedded->get_IsEncrypted());
        EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kEncrypt), nullptr);
        EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kDecrypt), nullptr);
        EXPECT_EQ(ReadRecordBytes(*field, 2), secret);
    }
}

}  // namespace
}  // namespace kor::test
