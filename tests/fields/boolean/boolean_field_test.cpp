/*
 * Tests a column that packs one Boolean into each bit, with NULLs kept in a second bit file. Most
 * tests write values through `WriteBool`, then compare the raw bytes of both files, the values
 * read back and the record sets that searches return. Searches get the most attention, because
 * free slots, NULLs and padding have data bits that look like real values. A second group covers
 * columns worked out by a method, which have no data file, and the conversion of files that held
 * one byte per record.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "fields/boolean_field.h"
#include "fields/fld_storage.h"
#include "fields/support/columns.h"
#include "kor/method.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/file_embedded.h"

namespace kor::test {
namespace {

// A record's Boolean, or NULL.
using Bool = std::optional<bool>;
constexpr Bool kNull = std::nullopt;

// The value is first changed in the field's own buffer, and reaches the files only with
// `WriteRecord`. NULL goes through the field and not through its value object.
void WriteBool(I_FieldEx& field, RecID rec, Bool value) {
    if (value) {
        field.get_ValueForChange(kChangeWithoutOldValue)->put_Boolean(*value);
    } else {
        field.put_IsNull(true, kChangeWithoutOldValue);
    }
    field.WriteRecord(rec);
}

Bool ReadBool(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    // NULL has to be asked for before the value, since the data bit of a NULL record reads as an
    // ordinary false.
    if (field.get_IsNull()) return kNull;
    return field.get_Value()->get_Boolean();
}

smart_ptr<I_Value> BoolValue(Bool value) {
    // Made nullable so that `kNull` can serve as a search key too.
    smart_ptr<I_Value> v = internal::CreateValue(kTypeBoolean, kValueNullable);
    if (value)
        v->put_Boolean(*value);
    else
        v->put_IsNull(true);
    return v;
}

std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
    std::vector<RecID> members;
    // A missing set and an empty one both give an empty list. Tests that care about the difference
    // check the pointer themselves.
    if (set) set->ForEach_1_Bit([&](RecID rec) { members.push_back(rec); });
    return members;
}

smart_ptr<BitSet> SetOf(u32 max, std::initializer_list<RecID> members) {
    // `max` is the highest record the set can hold, so it has to cover the members; the callers
    // pass the slot count of their table.
    smart_ptr<BitSet> set = new BitSet(max);
    for (RecID rec : members) set->Append(rec);
    return set;
}

std::vector<u8> DataBytes(const smart_ptr<I_FieldEx>& field) { return BytesOf(field->get_Storage()->get_DataFile()); }

std::vector<u8> NullBytes(const smart_ptr<I_FieldEx>& field) {
    return BytesOf(smart_ptr<I_LogicalFile>(field->get_Storage()->get_NullFile().get()));
}

TEST(BooleanField, KeepsOneBitPerRecordAndItsNullsAfterReopening) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(10);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean, kFieldNullable);
    WriteBool(*field, 1, true);
    WriteBool(*field, 2, false);
    WriteBool(*field, 3, kNull);
    // NULL writes the value's Boolean, false, over the data bit.
    WriteBool(*field, 4, true);
    WriteBool(*field, 4, kNull);
    WriteBool(*field, 9, true);
    // Records 5 to 8 and 10 were never written: new slots of a nullable column are NULL.

    // One byte per slot, of which the first two hold the bits of records 1-8 and 9-10.
    EXPECT_EQ(DataBytes(field), (std::vector<u8>{0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A set bit marks a NULL, lowest bit first. 0xFC has bits 2 to 7 set, which are records 3 to
    // 8, and 0x02 in the second byte is record 10. Records 1, 2 and 9 hold values and stay clear.
    EXPECT_EQ(NullBytes(field), (std::vector<u8>{0xFC, 0x02}));
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = ReopenColumn(again, "b", kTypeBoolean, kFieldNullable);
    const Bool expected[] = {true, false, kNull, kNull, kNull, kNull, kNull, kNull, true, kNull};
    for (RecID rec = 1; rec <= 10; ++rec) EXPECT_EQ(ReadBool(*column, rec), expected[rec - 1]) << rec;
}

TEST(BooleanField, ReadsARecordPastItsFileAsFalseAndGrowsTheFileToWriteIt) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean);
    // These slots come after the column was created, so its file is too short for record 32.
    // Reading it must give false without an error.
    table->AddSlots(30);
    EXPECT_EQ(ReadBool(*field, 32), Bool(false));
    WriteBool(*field, 32, true);
    // Record 32 is bit 31 counted from 0: byte 31 / 8 = 3, bit 31 % 8 = 7, hence 0x80 in the
    // fourth byte. The write fills the bytes before it with zeros.
    EXPECT_EQ(DataBytes(field), (std::vector<u8>{0, 0, 0, 0x80}));
    EXPECT_EQ(ReadBool(*field, 32), Bool(true));
    EXPECT_EQ(ReadBool(*field, 31), Bool(false));
}

TEST(BooleanField, NeverMakesAnIndexEvenWhenAskedToBeIndexed) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean, kFieldIndexed);
    WriteBool(*field, 2, true);
    EXPECT_FALSE(field->get_Storage()->get_Index(true));
    // Not only is no index handed out, no index file was ever made in the storage either. The
    // search below must still answer, from the bits alone.
    for (const auto& made : table->get_TestStorage()->get_Made()) EXPECT_NE(made.kind, kFileIndex);
    EXPECT_EQ(Members(field->FindValue(BoolValue(true), nullptr, false)), std::vector<RecID>{2});
}

// Ten slots: record 4 is free, 3 and 7 are NULL. The data bits of all three are 0, so a
// search for false that trusted them would find them.
class BooleanSearch : public testing::Test {
protected:
    void SetUp() override {
        table->AddSlots(10);
        field = AddColumn(table, "b", kTypeBoolean, kFieldNullable);
        const Bool values[] = {true, false, kNull, false, true, false, kNull, true, false, false};
        // Record 4 is given a value while it is live and is killed only afterwards, so its slot
        // had a false written to it.
        for (RecID rec = 1; rec <= 10; ++rec) WriteBool(*field, rec, values[rec - 1]);
        table->KillRecord(4);
    }

    smart_ptr<TestTable> table = TestTable::Make(5);
    smart_ptr<I_FieldEx> field;
};

TEST_F(BooleanSearch, FindsEachValueAmongLiveRecordsThatAreNotNull) {
    using List = std::vector<RecID>;
    // The selection deliberately names record 3, which is NULL, and record 4, which is free.
    // Neither may appear in a result just because the caller selected it.
    smart_ptr<BitSet> firstSix = SetOf(10, {1, 2, 3, 4, 5, 6});
    struct Case {
        const char* what;
        smart_ptr<BitSet> found;
        List expected;
    };
    // With NULLs left out on both sides, "not true" has the same members as "false", and "not
    // false" the same as "true". NULL as a key matches nothing, and its negation gives all live
    // records that hold a value.
    const Case cases[] = {
        {"true", field->FindValue(BoolValue(true), nullptr, false), {1, 5, 8}},
        {"false", field->FindValue(BoolValue(false), nullptr, true), {2, 6, 9, 10}},
        {"not true", field->FindNotValue(BoolValue(true), nullptr, false), {2, 6, 9, 10}},
        {"not false", field->FindNotValue(BoolValue(false), nullptr, false), {1, 5, 8}},
        {"true in 1-6", field->FindValue(BoolValue(true), firstSix, false), {1, 5}},
        {"false in 1-6", field->FindValue(BoolValue(false), firstSix, false), {2, 6}},
        {"NULL", field->FindValue(BoolValue(kNull), nullptr, false), {}},
        {"not NULL", field->FindNotValue(BoolValue(kNull), nullptr, false), {1, 2, 5, 6, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        // Even the search for NULL must return a set, though an empty one. `Members` would hide a
        // null pointer here.
        ASSERT_TRUE(c.found) << c.what;
        // A result spans all ten slots, whatever its highest member or the selection it was
        // limited to.
        EXPECT_EQ(c.found->get_MaxValue(), 10u) << c.what;
        EXPECT_EQ(Members(c.found), c.expected) << c.what;
    }

    // The third argument limits the result: of the matches 2, 6, 9 and 10, the lowest two are
    // kept. Items of an `ArraySet` count from 1.
    smart_ptr<ArraySet> firstTwo = field->FindValueAsArraySet(BoolValue(false), nullptr, 2, false);
    ASSERT_TRUE(firstTwo);
    ASSERT_EQ(firstTwo->get_Count(), 2u);
    EXPECT_EQ(firstTwo->get_Item(1), 2u);
    EXPECT_EQ(firstTwo->get_Item(2), 6u);
}

TEST_F(BooleanSearch, CountsTheSameRecordsWithAndWithoutASelection) {
    u32 count = 0;
    EXPECT_TRUE(field->ValueExists(BoolValue(false), nullptr, &count, false));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(field->ValueExists(BoolValue(true), SetOf(10, {3, 4, 5}), &count, false));
    EXPECT_EQ(count, 1u);
    // Records 3 and 7 are NULL and 4 is free, so nothing in the selection counts. The count is
    // written as 0 along with the false answer and does not keep the 1 of the call before.
    EXPECT_FALSE(field->ValueExists(BoolValue(true), SetOf(10, {3, 4, 7}), &count, false));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(field->ValueExists(BoolValue(true), nullptr, nullptr, false));
    EXPECT_TRUE(field->ValueExists(BoolValue(false), nullptr, nullptr, false));
}

TEST(BooleanField, AnswersTheQuickExistenceTestExactly) {
    // Each table holds no record of the Boolean sought, though its file has bytes that a
    // byte-wise look would take for one: a free slot, a NULL, padding after the last slot.
    struct Case {
        const char* what;
        u32 slots;
        std::vector<Bool> values;
        std::vector<RecID> free;
        bool sought;
    };
    // A set bit is not enough in the first case, as record 2 is free, and a clear one is not
    // enough in the others. The 70 records fill eight bytes and six bits of a ninth, so the two
    // clear bits behind record 70 must not pass for false values.
    const Case cases[] = {
        {"true only in a free slot", 4, {false, true, false, false}, {2}, true},
        {"false only in NULL records", 3, {true, kNull, kNull}, {}, false},
        {"false only in free slots", 3, {true, false, true}, {2}, false},
        {"every record true, padding clear", 3, {true, true, true}, {}, false},
        {"every record true over whole words", 70, std::vector<Bool>(70, true), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<TestTable> table = TestTable::Make(6);
        table->AddSlots(c.slots);
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean, kFieldNullable);
        for (RecID rec = 1; rec <= c.slots; ++rec) WriteBool(*field, rec, c.values[rec - 1]);
        // Killing comes after all writes, so the freed slot was last written with the very value
        // that the case looks for.
        for (RecID rec : c.free) table->KillRecord(rec);
        EXPECT_FALSE(field->ValueExists(BoolValue(c.sought), nullptr, nullptr, false));
        // The opposite value exists in each case. Without this check, a test that answered false
        // for everything would pass.
        EXPECT_TRUE(field->ValueExists(BoolValue(!c.sought), nullptr, nullptr, false));
    }
}

TEST(BooleanField, AnswersNoneForATableWithoutRecordSlots) {
    smart_ptr<TestTable> table = TestTable::Make(6);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean);
    // With no slots there is no range for a set to cover, so the searches answer with a null
    // pointer, unlike the empty set that a Boolean search without matches gives in a table with
    // slots.
    EXPECT_FALSE(field->FindValue(BoolValue(false), nullptr, false));
    EXPECT_FALSE(field->FindNotValue(BoolValue(kNull), nullptr, false));
    EXPECT_FALSE(field->FindValueAsArraySet(BoolValue(true), nullptr, 5, false));
    EXPECT_FALSE(field->ValueExists(BoolValue(false), nullptr, nullptr, false));
}

// A formula that is true for even records, false for odd ones and NULL for record 3.
class EvenRecords final : public Unknown_Imp<I_Method> {
public:
    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const UChar*) override {}
    bool get_IsValid() override { return true; }
    EMethodKind get_Kind() const override { return kMethodSql; }
    void put_Kind(EMethodKind) override {}
    bool Compile() override { return true; }
    void CalculateValue(RecID rec, const smart_ptr<I_Value>& value) override {
        ++calculated;
        if (rec == 3) return value->put_IsNull(true);
        // The caller's value object may still be NULL from an earlier record such as 3, so the
        // mark is cleared before the Boolean is put.
        value->put_IsNull(false);
        value->put_Boolean(rec % 2 == 0);
    }
    bool get_IsChanged() const override { return false; }
    bool RefersToField(const smart_ptr<I_Field>&) const override { return false; }
    void put_Field(const smart_ptr<I_Field>&) override {}
    void put_ValuesPresent(bool) override {}

    u32 calculated = 0;

private:
    String mText{"even"};
};

TEST(BooleanField, CalculatedWorksOutEveryLiveRecordToSearch) {
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(6);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBoolean, kFieldMethod | kFieldNullable);
    smart_ptr<EvenRecords> method = new EvenRecords;
    // The method goes straight to the storage, with no formula text and no compiler involved. The
    // column was created with `kFieldMethod`, which is why it has no data file for the searches to
    // read.
    dynamic_cast<FldStorage&>(*field->get_Storage()).put_Method(method);
    table->KillRecord(4);

    EXPECT_FALSE(field->get_Storage()->get_DataFile());
    EXPECT_EQ(ReadBool(*field, 2), Bool(true));
    EXPECT_EQ(ReadBool(*field, 3), kNull);
    // Records 2, 4 and 6 are even, but 4 is free. Among the odd ones, 3 is NULL, which leaves 1
    // and 5 for false.
    EXPECT_EQ(Members(field->FindValue(BoolValue(true), nullptr, false)), (std::vector<RecID>{2, 6}));
    EXPECT_EQ(Members(field->FindValue(BoolValue(false), nullptr, false)), (std::vector<RecID>{1, 5}));
    EXPECT_EQ(Members(field->FindNotValue(BoolValue(kNull), SetOf(6, {1, 2, 3}), false)), (std::vector<RecID>{1, 2}));
    u32 count = 0;
    EXPECT_TRUE(field->ValueExists(BoolValue(false), nullptr, &count, false));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(field->ValueExists(BoolValue(true), nullptr, nullptr, false));
    // Writing a calculated record stores nothing.
    WriteBool(*field, 1, true);
    // Record 1 is odd, so the method still gives false after true was "written" to it.
    EXPECT_EQ(ReadBool(*field, 1), Bool(false));
}

// The data file of an older database: one byte per record, written here by hand.
void WriteOldByteFile(TestTable& table, u16 fieldID, const std::vector<u8>& bytes) {
    // `fieldID` must be the ID that the reopened column gets, as this is how the column finds the
    // file. The file is closed again so that the column can open it itself.
    smart_ptr<I_File> file = table.get_TestStorage()->MakeFile(kFileData, fieldID, kStorageDefault, false, false);
    file->Create();
    file->Write(bytes.data(), 0, u32(bytes.size()));
    file->Close();
}

TEST(BooleanField, UpgradesAFileOfOneBytePerRecordToBits) {
    smart_ptr<TestTable> table = TestTable::Make(8);
    table->AddSlots(10);
    // Any byte other than 0 counts as true, not just 1: the 7, the 1, the 0xFF and the last 1
    // stand for records 2, 3, 8 and 10.
    WriteOldByteFile(*table, 1, {0, 7, 1, 0, 0, 0, 0, 0xFF, 0, 1});
    smart_ptr<I_FieldEx> field = ReopenColumn(table, "b", kTypeBoolean);
    // Opening alone leaves the bytes as they are; the conversion is a separate call and has to run
    // before the first read, or the bytes would be taken for bits.
    dynamic_cast<KBoolean&>(*field).ConvertOnOpen();

    // Records 2, 3 and 8 are bits 1, 2 and 7, so 0x02 + 0x04 + 0x80 = 0x86, and record 10 is bit 1
    // of the second byte. The file keeps its ten bytes, of which eight are now spare.
    EXPECT_EQ(DataBytes(field), (std::vector<u8>{0x86, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}));
    const bool expected[] = {false, true, true, false, false, false, false, true, false, true};
    for (RecID rec = 1; rec <= 10; ++rec) EXPECT_EQ(ReadBool(*field, rec), Bool(expected[rec - 1])) << rec;
    EXPECT_EQ(Members(field->FindValue(BoolValue(true), nullptr, false)), (std::vector<RecID>{2, 3, 8, 10}));
    // The new file has taken the field's identity; the temporary one is gone.
    smart_ptr<I_File> temporary =
        table->get_TestStorage()->MakeFile(kFileData, kDetachedFieldID, kStorageDefault, false, false);
    EXPECT_FALSE(temporary->get_Exists());
    table->CloseFields();

    // This time no conversion is asked for: the file on the storage must already hold bits.
    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = ReopenColumn(again, "b", kTypeBoolean);
    for (RecID rec = 1; rec <= 10; ++rec) EXPECT_EQ(ReadBool(*column, rec), Bool(expected[rec - 1])) << rec;
}

TEST(BooleanField, WritesTheUpgradedBitsUnderTheFieldsCiphers) {
    smart_ptr<TestTable> table = TestTable::Make(8);
    table->AddSlots(3);
    WriteOldByteFile(*table, 1, {0, 7, 1});
    smart_ptr<I_FieldEx> field = ReopenColumn(table, "b", kTypeBoolean);
    const u8 keyBytes[] = {'s', 'e', 'c', 'r', 'e', 't'};
    smart_ptr<EncryptionKey> key = new EncryptionKey(keyBytes, sizeof keyBytes);
    // The encryptors have to exist before the conversion, because it creates a new file that must
    // take them over from the field.
    dynamic_cast<Field_Imp&>(*field).CreateEncryptorFor(key.get());
    dynamic_cast<KBoolean&>(*field).ConvertOnOpen();

    smart_ptr<I_File> file = field->get_Storage()->get_DataFile()->get_File();
    auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
    ASSERT_NE(embedded, nullptr);
    // Both directions are checked, since a file with only one of them could be written but not
    // read back, or the reverse.
    EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kEncrypt), nullptr);
    EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kDecrypt), nullptr);
    EXPECT_TRUE(embedded->get_IsEncrypted());
    // The old bytes 0, 7 and 1 must come back as false, true and true through the ciphers, which
    // shows that the bits were written and read under the same key.
    EXPECT_EQ(ReadBool(*field, 1), Bool(false));
    EXPECT_EQ(ReadBool(*field, 2), Bool(true));
    EXPECT_EQ(ReadBool(*field, 3), Bool(true));
}

}  // namespace
}  // namespace kor::test
