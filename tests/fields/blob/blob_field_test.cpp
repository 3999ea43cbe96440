/*
 * Exercises a BLOB column from end to end: the value in the field's buffer, the 4-byte reference
 * kept for a record in the data file, and the chain of segments that the reference names.
 * WriteData builds a chain that only the buffer holds, and WriteRecord then makes it the record's
 * own; reading goes from the reference back to the data. A reference of 0 is NULL, while an empty
 * value still has a chain. Many tests count segments or end with Diagnose, because a chain that is
 * leaked or owned twice need not show in the data read back.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "fields/blob/blob_support.h"
#include "fields/search/search_model.h"
#include "fields/support/table_row.h"
#include "frame/error_codes.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/volume.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// With 1024-byte segments a segment carries 988 bytes.
constexpr u32 kPayload = 1024 - SegmentFile::kSegmentHeaderSize;

TEST(BlobField, KeepsNullEmptyAndLongValuesAcrossReopeningPlainAndCompressed) {
    // The lengths sit on the edges of a segment: nothing, one byte, one full segment of 988 bytes,
    // 989 bytes that need a second one, and 70000 bytes, which take 71 segments when plain because
    // 70 of them hold 69160.
    const std::vector<std::vector<u8>> values = {
        {}, {0x5A}, Bytes(kPayload), Bytes(kPayload + 1, 2), Bytes(70000, 3),
    };
    for (const u16 flags : {u16(kFieldNoFlags), u16(kFieldCompressed)}) {
        SCOPED_TRACE(flags);
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(u32(values.size()) + 1);
        // Neither round passes a nullable flag, yet StoreNull below works, since a BLOB column is
        // nullable whatever its flags say.
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, flags);
        for (size_t i = 0; i < values.size(); ++i) Store(table, field, RecID(i + 1), values[i]);
        const RecID nullRec = RecID(values.size() + 1);
        StoreNull(table, field, nullRec);
        // The fields are closed before a second table opens the same column, so the values
        // compared below come from what was stored and not from this field's buffer.
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> reopened = ReopenColumn(again, "b", kTypeBLOB, flags);
        EXPECT_EQ(Blob(reopened).get_Compressed(), flags == kFieldCompressed);
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(Load(again, reopened, RecID(i + 1)), values[i]) << i;
            EXPECT_FALSE(reopened->get_IsNull()) << "an empty value is not NULL";
        }
        Load(again, reopened, nullRec);
        EXPECT_TRUE(reopened->get_IsNull());
        EXPECT_EQ(Blob(reopened).get_DataSize(), 0u);
        // Without a selection the search covers the table's records. One NULL among six is
        // expected, so the empty value of record 1 must be counted with the five that are not
        // NULL.
        smart_ptr<BitSet> nulls = reopened->FindNulls(nullptr);
        ASSERT_TRUE(nulls);
        EXPECT_EQ(nulls->get_Count(), 1u);
        EXPECT_TRUE(nulls->Include(nullRec));
        EXPECT_EQ(reopened->FindNotNulls(nullptr)->get_Count(), values.size());
        EXPECT_TRUE(DiagnosePasses(reopened));
    }
}

// NULLs are found a word of records at a time: among live records and within a selection, over
// words that are full, partly asked for and cut at the end, as a record-by-record look finds them.
TEST(BlobField, FindsTheNullsOfLiveAndSelectedRecordsAsEachRecordTells) {
    constexpr RecID kSlots = 200;
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(kSlots);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, kFieldNullable);
    // The fixed seed gives the same mix of NULL, stored and killed records on each run, so a
    // failure can be repeated.
    std::mt19937 random(5);
    std::set<RecID> nulls, alive;
    for (RecID rec = 1; rec <= kSlots; ++rec) {
        // Records 65 to 128 all hold a value, 129 to 192 are all NULL.
        const bool isNull = rec > 128 && rec <= 192 ? true : rec > 64 && rec <= 128 ? false : random() % 3 == 0;
        if (isNull)
            StoreNull(table, field, rec);
        else
            Store(table, field, rec, {u8(rec)});
        if (random() % 8 == 0)
            table->KillRecord(rec);
        else
            alive.insert(rec);
        // A NULL in a killed record must not be reported, so it stays out of the expected set.
        if (isNull && alive.contains(rec)) nulls.insert(rec);
    }
    EXPECT_EQ(Members(field->FindNulls(nullptr)), nulls);
    smart_ptr<BitSet> selection = table->MakeEmptySelection();
    std::set<RecID> selectedNulls;
    for (const RecID rec : alive)
        if (rec % 3 != 0) {
            // Leaving out each third record puts gaps into the selection: 129 is 3 * 43 and is not
            // asked for although it is NULL, while 130 and 131 are, if they are alive.
            selection->Append(rec);
            if (nulls.contains(rec)) selectedNulls.insert(rec);
        }
    EXPECT_EQ(Members(field->FindNulls(selection)), selectedNulls);
    smart_ptr<BitSet> noNulls = table->MakeEmptySelection();
    noNulls->SetBits(65, 128);
    // Records 65 to 128 hold values, and a search that finds nothing gives a null pointer rather
    // than an empty set. A caller has to test the result before using it.
    EXPECT_EQ(field->FindNulls(noNulls), nullptr);
}

TEST(BlobField, RaisesASmallSegmentSizeTo128AndFixesItOnceTheFilesExist) {
    // Both sides of the limit are tried: 127 is raised to 128, 128 stands as given, and 0 counts
    // as a small size, not as a wish for a default.
    const std::pair<u32, u32> cases[] = {{0, 128}, {100, 128}, {127, 128}, {128, 128}, {4096, 4096}};
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        smart_ptr<TestTable> table = TestTable::Make(7);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_SegmentSize(given));
        smart_ptr<I_FieldEx> field = CreateTableField(table, String("b"), kTypeBLOB, kFieldNoFlags, properties);
        // Create makes the files and fixes the size with them. The later put of 2048 is then
        // ignored without an error.
        field->get_Storage()->Create();
        EXPECT_EQ(Blob(field).get_SegmentSize(), expected);
        EXPECT_EQ(SegmentsOf(field).get_SegmentSize(), expected);
        Blob(field).put_SegmentSize(2048);
        EXPECT_EQ(Blob(field).get_SegmentSize(), expected);
    }
}

// A cast to a reference throws std::bad_cast when the field lacks the interface, so a test stops
// there instead of going on with a null pointer.
I_SchemaStorable& Storable(const smart_ptr<I_FieldEx>& field) { return dynamic_cast<I_SchemaStorable&>(*field); }

TEST(BlobField, KeepsItsSegmentSizeAndCompressionInItsSchemaRow) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(1);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    Storable(field).put_Schema(schema);
    // The setting reaches the schema as soon as it is put, before StoreProperties is called. That
    // needs the schema to be attached first.
    Blob(field).put_Compressed(true);
    EXPECT_EQ(schema->get_Property(&Storable(field), field_property::kCompressed, nullptr), String("1"));
    Storable(field).StoreProperties();
    EXPECT_EQ(schema->get_Property(&Storable(field), field_property::kSegment, nullptr), String("1024"));

    // Loading: a size below the minimum is not taken; the segment file's header decides then.
    table->CloseFields();
    const std::pair<i32, u32> sizes[] = {{4096, 4096}, {100, 1024}};
    for (const auto& [stored, expected] : sizes) {
        SCOPED_TRACE(stored);
        smart_ptr<TestTable> other = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> loaded = CreateField(String("b"), kTypeBLOB);
        // The row is handed over by object address, so the earlier field must still be alive here.
        // Only afterwards does `field` let go of it, and the next round moves the row on from the
        // field loaded in this one.
        schema->MoveRow(&Storable(field), &Storable(loaded));
        field = loaded;
        schema->put_LongProperty(&Storable(loaded), field_property::kSegment, stored);
        smart_ptr<TableRow> owner = new TableRow(other, schema);
        // The owner row brings the table and the schema together, so it is set before Load reads
        // the properties. It is passed as a raw pointer; `owner` keeps it alive to the end of the
        // round.
        Storable(loaded).put_Owner(owner.get());
        Storable(loaded).Load();
        EXPECT_EQ(Blob(loaded).get_SegmentSize(), expected);
        EXPECT_TRUE(Blob(loaded).get_Compressed());
        other->CloseFields();
    }
}

TEST(BlobField, MovesBothItsFilesToANewID) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    Store(table, field, 1, Bytes(3000));
    // The file keys are made of the table's ID 7, the kind of file and the field's ID, so a new
    // field ID changes the key of both files. Loading the value afterwards shows that references
    // and segments still belong together.
    field->put_ID(5);
    auto keyOf = [](const smart_ptr<I_File>& file) { return dynamic_cast<I_File_Embedded&>(*file).get_Key(); };
    EXPECT_EQ(keyOf(field->get_Storage()->get_DataFile()->get_File()), EmbeddedFileKey(7, kFileData, 5));
    EXPECT_EQ(keyOf(SegmentsOf(field).get_File()), EmbeddedFileKey(7, kFileSegments, 5));
    EXPECT_EQ(Load(table, field, 1), Bytes(3000));
}

TEST(BlobField, IsAlwaysNullableAndNeverIndexedOrCalculated) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    // Flags that a BLOB column cannot honour are dropped without an error: the column is made and
    // reports itself neither indexed nor unique.
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, kFieldIndexed | kFieldUnique | kFieldByWords);
    EXPECT_TRUE(field->get_Nullable());
    EXPECT_FALSE(field->get_Indexed());
    EXPECT_FALSE(field->get_Unique());
    EXPECT_EQ(field->get_Type(), kTypeBLOB);
    EXPECT_EQ(field->get_TypeString("en_US"), String("BLOB"));
    EXPECT_FALSE(field->get_Storage()->get_NullFile()) << "NULL is a reference of 0";
}

TEST(BlobField, RewritingARecordFreesTheChainItReplacedAndTouchesNoOtherRecord) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    const std::vector<u8> other = Bytes(3000, 9);
    Store(table, field, 2, other);
    Store(table, field, 1, Bytes(5000, 1));
    // At 988 bytes a segment, record 2 takes 4 segments and record 1 takes 6, so the count starts
    // at 10. A rewrite builds the new chain while the old one still stands, hence the allowance of
    // one more chain of 6. If nothing were freed, the 20 rounds would add 120.
    const u32 segments = SegmentsOf(field).get_SegmentCount();
    for (u32 round = 2; round < 22; ++round) {
        Store(table, field, 1, Bytes(5000, round));
        ASSERT_LE(SegmentsOf(field).get_SegmentCount(), segments + 6) << "the replaced chains are free again";
    }
    EXPECT_EQ(Load(table, field, 1), Bytes(5000, 21));
    EXPECT_EQ(Load(table, field, 2), other);
    EXPECT_TRUE(DiagnosePasses(field));
}

TEST(BlobField, DropsAnUnstoredChainWhenItIsWrittenAgainClearedOrAnotherRecordIsRead) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    Store(table, field, 1, Bytes(2000));
    Store(table, field, 2, Bytes(2000, 2));
    const u32 segments = SegmentsOf(field).get_SegmentCount();
    const std::vector<u8> big = Bytes(8000, 5);
    table->get_TestRecord()->put_RecID(1);
    // A chain of 8000 bytes takes 9 segments, and none of the three is ever stored. The second
    // write, ClearData and the read of record 2 each have to free the chain in the buffer, since
    // no record refers to it. The count then returns to exactly the 6 segments of the two stored
    // values, so free segments at the end of the file are cut off too.
    Blob(field).WriteData(big.data(), u32(big.size()));
    Blob(field).WriteData(big.data(), u32(big.size()));
    Blob(field).ClearData();
    Blob(field).WriteData(big.data(), u32(big.size()));
    field->ReadRecord(2);
    EXPECT_EQ(CurrentData(field), Bytes(2000, 2));
    EXPECT_EQ(SegmentsOf(field).get_SegmentCount(), segments) << "every unstored chain is free again";
    EXPECT_TRUE(SegmentsOf(field).IsEmptyBuffer());
    EXPECT_TRUE(DiagnosePasses(field));
}

TEST(BlobField, StoringAValueReadFromAnotherRecordGivesTheRecordItsOwnChain) {
    // Size 0 matters because an empty value owns a chain as well: its reference is not 0, and two
    // records must not share it.
    for (const u32 size : {0u, 2500u}) {
        SCOPED_TRACE(size);
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(2);
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
        const std::vector<u8> data = Bytes(size);
        Store(table, field, 1, data);
        Load(table, field, 1);
        // The buffer still names the chain of record 1, so storing it in record 2 has to copy the
        // data. With a shared reference, deleting record 1 below would free the chain that record
        // 2 reads.
        field->WriteRecord(2);
        EXPECT_NE(ReferenceOf(field, 2), ReferenceOf(field, 1));
        table->get_TestRecord()->put_RecID(1);
        field->DeleteRecordValue(1);
        EXPECT_EQ(Load(table, field, 2), data);
        EXPECT_FALSE(field->get_IsNull()) << "an empty value stays empty when copied";
        EXPECT_TRUE(DiagnosePasses(field));
    }
}

TEST(BlobField, CopiesTheDataOfAnotherFieldOrValueNotItsSegmentNumber) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> source = AddColumn(table, "a", kTypeBLOB);
    // One column is plain and the other compressed, and each has its own segment file. A copied
    // segment number would name a wrong or missing chain in the target, so the bytes must be read
    // from one and written to the other.
    smart_ptr<I_FieldEx> target = AddColumn(table, "b", kTypeBLOB, kFieldCompressed);
    const std::vector<u8> data = Bytes(3000);
    Store(table, source, 1, data);
    Load(table, source, 1);
    target->CopyValueFrom(source);
    target->WriteRecord(1);
    EXPECT_EQ(Load(table, target, 1), data);

    source->put_IsNull(true, kKeepOldValue);
    target->CopyValueFrom(source);
    EXPECT_TRUE(target->get_IsNull());

    // A value of another type gives its bytes, through either route.
    smart_ptr<I_Value> bytes = internal::CreateValue(kTypeVarBinary, kValueNullable);
    bytes->put_Allocated(102);
    // The 0 among the bytes shows that the given length of 5 decides how much is stored, not a
    // terminator.
    const u8 raw[] = {1, 2, 3, 0, 5};
    static_cast<I_ValueBinary*>(bytes->QueryInterface(I_ValueBinary::kIID))->put_Data(raw, 5);
    EXPECT_EQ(target->WriteRecValue(2, bytes), 5u);
    EXPECT_EQ(Load(table, target, 2), std::vector<u8>(raw, raw + 5));
    bytes->put_IsNull(true);
    // Record 2 had a chain from the write above. Writing NULL over it must leave a reference of 0,
    // not the chain of an empty value.
    target->WriteRecValue(2, bytes);
    EXPECT_EQ(ReferenceOf(target, 2), 0u);
    smart_ptr<I_Value> back = internal::CreateValue(kTypeVarBinary, kValueNullable);
    back->put_Allocated(4002);
    // Record 1 still holds the 3000 bytes copied from the plain column, and the length seen
    // through this route is the plain one, not that of the compressed stream.
    target->ReadRecValue(1, back);
    EXPECT_EQ(back->get_ByteLength(), data.size());
    EXPECT_TRUE(DiagnosePasses(target));
}

TEST(BlobField, ReadingPastTheDataThrowsAndResizingWorksOnThePlainData) {
    for (const u16 flags : {u16(kFieldNoFlags), u16(kFieldCompressed)}) {
        SCOPED_TRACE(flags);
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(1);
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, flags);
        std::vector<u8> data = Bytes(4000);
        Store(table, field, 1, data);
        Load(table, field, 1);
        std::vector<u8> buffer(4001);
        // Asking for one byte more than the 4000 stored throws. The short read after it shows that
        // the failure leaves the value usable, in a compressed column too.
        EXPECT_EQ(CodeOf([&] { Blob(field).ReadData(buffer.data(), 4001); }), err::kSegmentChainTooShort);
        EXPECT_EQ(Blob(field).ReadData(buffer.data(), 10), 10u);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 10, buffer.begin()));

        // Growing from 4000 to 4100 fills the new 100 bytes with zeros, and cutting to 1500 drops
        // the tail. Lengths count plain bytes in both rounds, so a compressed value cannot be
        // resized by just changing the length of its stream.
        Blob(field).put_DataSize(4100);
        data.resize(4100, 0);
        EXPECT_EQ(CurrentData(field), data);
        Blob(field).put_DataSize(1500);
        data.resize(1500);
        field->WriteRecord(1);
        EXPECT_EQ(Load(table, field, 1), data);
        Blob(field).put_DataSize(0);
        EXPECT_FALSE(field->get_IsNull()) << "a length of 0 keeps the chain";
        EXPECT_EQ(Blob(field).get_DataSize(), 0u);
        field->WriteRecord(1);
        EXPECT_TRUE(DiagnosePasses(field));
    }
}

TEST(BlobField, SwitchingCompressionKeepsEveryValueAndGivesEachRecordItsRealChain) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(5);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    const std::vector<std::vector<u8>> values = {Bytes(10000, 1), {}, Bytes(1, 3), Bytes(40000, 4)};
    for (size_t i = 0; i < values.size(); ++i) Store(table, field, RecID(i + 1), values[i]);
    StoreNull(table, field, 5);
    // A pending value is rewritten too.
    table->get_TestRecord()->put_RecID(1);
    const std::vector<u8> pending = Bytes(3000, 8);
    // The buffer shows record 1, but this chain is not stored, so the record still refers to its
    // 10000 bytes. A switch has to convert both: the chain found through the reference and the one
    // that only the buffer knows.
    Blob(field).WriteData(pending.data(), u32(pending.size()));

    // Going on, off and on again also converts chains that an earlier switch wrote. The last round
    // ends compressed, which the length check further down relies on.
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        Blob(field).put_Compressed(on);
        EXPECT_EQ(Blob(field).get_Compressed(), on);
        EXPECT_EQ(CurrentData(field), pending);
        EXPECT_TRUE(DiagnosePasses(field));
    }
    field->WriteRecord(1);
    // The new chains came before the old ones went; compaction gives the room back.
    const u64 spread = SegmentsOf(field).get_Length();
    EXPECT_TRUE(Blob(field).Compact(1000));
    EXPECT_LT(SegmentsOf(field).get_Length(), spread / 2) << "compressed values take fewer segments";
    // The loop starts at 1 because record 1 now holds `pending` in place of values[0]; it is
    // checked on its own below.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_EQ(Load(table, field, RecID(i + 1)), values[i]) << i;
        EXPECT_FALSE(field->get_IsNull());
    }
    EXPECT_EQ(Load(table, field, 1), pending);
    Load(table, field, 5);
    EXPECT_TRUE(field->get_IsNull());
}

TEST(BlobField, AFailedSwitchOfCompressionLeavesEveryOtherValueReadableAsBefore) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, kFieldCompressed);
    for (RecID rec = 1; rec <= 3; ++rec) Store(table, field, rec, Bytes(6000, rec));
    // Damage the compressed stream of record 2.
    const u32 damaged = ReferenceOf(field, 2);
    const std::vector<u8> junk(200, 0xEE);
    // The first 200 bytes of the value are overwritten through the segment file, so the reference
    // stays valid and the trouble shows when the stream is inflated.
    SegmentsOf(field).WriteValuePart(junk.data(), u32(junk.size()), damaged, 0);
    const u32 segments = SegmentsOf(field).get_SegmentCount();

    // The field has one compression setting for its records, so a switch that stopped halfway
    // would leave chains to be read the wrong way. After the error, setting and references must
    // both be what they were.
    EXPECT_NE(CodeOf([&] { Blob(field).put_Compressed(false); }), 0u);
    EXPECT_TRUE(Blob(field).get_Compressed());
    // Plain, each value of 6000 bytes takes 7 segments, 21 for the three. The bound of 12 allows
    // some growth but not a full set of converted chains left in the file.
    EXPECT_EQ(SegmentsOf(field).get_SegmentCount() <= segments + 12, true);
    EXPECT_EQ(Load(table, field, 1), Bytes(6000, 1));
    EXPECT_EQ(Load(table, field, 3), Bytes(6000, 3));
    EXPECT_EQ(ReferenceOf(field, 2), damaged);
}

TEST(BlobField, AFailedDeletionClearsOnlyTheRecordWhoseChainWasFreed) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    Store(table, field, 1, Bytes(100));
    Store(table, field, 2, Bytes(100, 2));
    ASSERT_EQ(ReferenceOf(field, 1), 1u) << "segment number and RecID agree here";

    table->get_TestRecord()->put_RecID(1);
    field->ReadRecord(1);
    // The chain is freed first and the failure is reported afterwards, when the data cannot be
    // brought back. The record therefore becomes NULL, and so does the buffer, or a later write
    // could store a chain that is already free.
    field->DeleteRecordValue(1);
    field->OnDeleteRecordFailed(1);
    EXPECT_EQ(ReferenceOf(field, 1), 0u);
    EXPECT_TRUE(field->get_IsNull()) << "the buffer does not keep the freed chain";

    // Another field failed before this one freed anything: record 2 keeps its value.
    field->OnDeleteRecordFailed(2);
    EXPECT_EQ(Load(table, field, 2), Bytes(100, 2));
    EXPECT_TRUE(DiagnosePasses(field));
}

TEST(BlobField, CuttingTheRecordSlotsFreesTheChainsOfTheRecordsCutOff) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(8);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    for (RecID rec = 1; rec <= 8; ++rec) Store(table, field, rec, Bytes(1500, rec));
    const u32 segments = SegmentsOf(field).get_SegmentCount();
    // A value of 1500 bytes takes 2 segments, 16 for the eight records. Cutting to 5 slots leaves
    // 5 * 4 = 20 bytes of references and frees 3 * 2 = 6 segments.
    field->get_Storage()->put_RecordCount(5);
    EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 20u);
    EXPECT_EQ(SegmentsOf(field).get_SegmentCount(), segments - 6) << "records 6 to 8 had the last chains";
    for (RecID rec = 1; rec <= 5; ++rec) EXPECT_EQ(Load(table, field, rec), Bytes(1500, rec));
    // Slots that are added again start as NULL. An old reference coming back in slot 7 would name
    // a chain that was freed by the cut.
    field->get_Storage()->put_RecordCount(7);
    EXPECT_EQ(ReferenceOf(field, 7), 0u);
    field->get_Storage()->put_RecordCount(0);
    EXPECT_EQ(SegmentsOf(field).get_Length(), SegmentFile::kFileHeaderSize);
}

// get_String returns the end of the text it wrote, which gives the length here. The capacity
// counts a terminator: 6 digits are asked for with 7, and a capacity of 4 yields 3 characters.
std::u16string TextOf(const I_Value& value, i32 capacity) {
    std::u16string text(size_t(capacity), u'\0');
    const UChar* end = value.get_String(text.data(), capacity);
    text.resize(size_t(end - text.data()));
    return text;
}

TEST(BlobField, AValueShowsTheDataItNamesInHexadecimalUntilItsFieldGoes) {
    // Declared outside the block so that it outlives the table and the field, the case checked at
    // the end.
    smart_ptr<I_Value> copy;
    {
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(2);
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, kFieldCompressed);
        Store(table, field, 1, {0x00, 0xAB, 0x7F});
        Store(table, field, 2, {});
        Load(table, field, 1);
        // The clone takes the value along and shows two digits for each plain byte, 6 for the 3
        // bytes, although the column is compressed.
        copy = field->get_Value()->Clone(true);
        EXPECT_EQ(copy->get_StringLength(), 6u);
        EXPECT_EQ(TextOf(*copy, 7), u"00AB7F");
        EXPECT_EQ(TextOf(*copy, 4), u"00A") << "only what fits";
        // A value read for another record shows that record's data.
        smart_ptr<I_Value> other = copy->Clone(false);
        field->ReadRecValue(2, other);
        EXPECT_FALSE(other->get_IsNull());
        EXPECT_EQ(TextOf(*other, 7), u"");
        table->CloseFields();
    }
    // Its chains are gone with the field: no data to show, and nothing read.
    EXPECT_EQ(copy->get_StringLength(), 0u);
    EXPECT_EQ(TextOf(*copy, 7), u"");
}

TEST(BlobField, AValueRefusesATextAndKeepsTheChainItNames) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, 0);
    Store(table, field, 1, {0x01});
    Store(table, field, 2, {0x02});
    Load(table, field, 2);
    const smart_ptr<I_Value> value = field->get_Value();
    // Each text could be mistaken for something valid: "1" for a segment number, "01" for the data
    // of record 1 in hexadecimal, and the empty one for an empty value. The value must refuse them
    // and go on showing 02.
    for (const char16_t* text : {u"1", u"01", u""}) {
        EXPECT_EQ(CodeOf([&] { value->put_String(String(text)); }), err::kValueError) << String(text).toUTF8();
        EXPECT_EQ(TextOf(*value, 7), u"02");
    }
    table->CloseFields();
}

}  // namespace
}  // namespace kor::test
