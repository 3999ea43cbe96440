/*
 * Checks the leaves that read or assign one field in an expression. MakeTypedFieldNode picks the
 * node for the field's type; its getters then read a stored record, the table's buffer when RecID
 * is 0, or the value from before a change. The tests put a value into the buffer, write it to a
 * record where needed and compare what the getters return. IsNull describes the latest read, so a
 * getter always runs before it. Further tests cover trigger aliases, rows of a join, text lengths,
 * assignment and BLOB fields.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expressions/constants.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/memory_stream.h"
#include "fields/support/columns.h"
#include "fields/text/text_support.h"

namespace kor::test {
namespace {

// The number goes through the field's buffer and stays there after the write, so tests that care
// about the buffer load a record afterwards.
void WriteDouble(I_FieldEx& field, RecID rec, double number) {
    field.get_ValueForChange(kChangeWithoutOldValue)->put_Double(number);
    field.WriteRecord(rec);
}

void WriteText(I_FieldEx& field, RecID rec, const char* text) {
    field.get_ValueForChange(kChangeWithoutOldValue)->put_String(String(text));
    field.WriteRecord(rec);
}

// Loads a record as the table does, with the field's changes of the writes cleared.
void Load(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    field.put_IsChanged(false);
}

// Gives NULL a text of its own, so that it cannot pass for an empty string.
std::u16string TextOf(const std::optional<String>& text) { return text ? std::u16string(text->view()) : u"<null>"; }

TEST(TypedFieldLeaf, ReadsEachStoredTypeAtEveryWidth) {
    struct Case {
        VALUE_TYPE type;
        i64 stored;  // written through put_LLong, or put_Double when `real`
        double real;
        i32 asLong;
        i64 asLLong;
        double asDouble;
        ENodeDataType kind;
    };
    // The stored 0x8000000000000005 is 2^63 + 5 when read as unsigned. Doubles of that size lie
    // 2048 apart, so the nearest one is 2^63 itself.
    const double two63 = std::ldexp(1.0, 63);
    // Integers narrow by keeping their low 32 bits: 0x100000007 gives 7 and 0xFFFFFFFF gives -1.
    // Doubles are cut towards zero, -2.5 to -2, and are held at the limits of the integer type, so
    // 1e300 gives 2147483647.
    const Case cases[] = {
        {kTypeULong, 0xFFFFFFFF, 0, -1, 4294967295, 4294967295.0, kDataInteger},
        {kTypeULLong, i64(0x8000000000000005ull), 0, 5, i64(0x8000000000000005ull), two63, kDataInteger},
        {kTypeShort, -5, 0, -5, -5, -5.0, kDataInteger},
        {kTypeUShort, 65535, 0, 65535, 65535, 65535.0, kDataInteger},
        {kTypeByte, 200, 0, 200, 200, 200.0, kDataInteger},
        {kTypeBoolean, 1, 0, 1, 1, 1.0, kDataInteger},
        {kTypeLLong, 0x100000007, 0, 7, 0x100000007, 4294967303.0, kDataInteger},
        {kTypeFloat, 0, -2.5, -2, -2, -2.5, kDataDouble},
        {kTypeDouble, 0, 1e300, 2147483647, 9223372036854775807, 1e300, kDataDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        smart_ptr<TestTable> table = TestTable::Make(3);
        table->AddSlots(2);
        smart_ptr<I_FieldEx> field = AddColumn(table, "n", c.type, kFieldNullable);
        if (c.kind == kDataDouble)
            WriteDouble(*field, 1, c.real);
        else
            WriteNumber(*field, 1, c.stored);
        WriteNull(*field, 2);

        smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
        EXPECT_EQ(leaf->get_DataType(), c.kind);
        EXPECT_EQ(leaf->get_Long(1), c.asLong);
        EXPECT_FALSE(leaf->IsNull());
        EXPECT_EQ(leaf->get_LLong(1), c.asLLong);
        EXPECT_EQ(leaf->get_Double(1), c.asDouble);
        // Each getter must return 0 and report NULL by itself, so IsNull is asked again after each
        // one.
        for (int getter = 0; getter < 3; ++getter) {
            const double got = getter == 0   ? leaf->get_Long(2)
                               : getter == 1 ? double(leaf->get_LLong(2))
                                             : leaf->get_Double(2);
            EXPECT_EQ(got, 0.0);
            EXPECT_TRUE(leaf->IsNull());
        }
    }
}

// A walk forward through the records reads each one's stored value as it is at the read, over
// writes between walks and into records ahead of the walk, NULLs, jumps back and over, and
// records added past the end of the column, against a vector of the values written.
TEST(TypedFieldLeaf, AWalkReadsEachRecordAsItIsStoredAtTheRead) {
    for (const VALUE_TYPE type : {kTypeLong, kTypeULong, kTypeShort, kTypeLLong, kTypeFloat, kTypeDouble}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const bool real = type == kTypeFloat || type == kTypeDouble;
        smart_ptr<TestTable> table = TestTable::Make(3);
        // Holds the value expected in record rec at index rec - 1, with nullopt for NULL.
        std::vector<std::optional<double>> model;
        smart_ptr<I_FieldEx> field;
        // Seeded with the type, so each type gets a sequence of its own that is the same on each
        // run.
        std::mt19937 random(type);
        auto write = [&](RecID rec, std::optional<double> number) {
            if (!number)
                WriteNull(*field, rec);
            else if (real)
                WriteDouble(*field, rec, *number);
            else
                WriteNumber(*field, rec, i64(*number));
            model[rec - 1] = number;
        };
        // About one value in seven is NULL. Reals are quarters from -2500 to 2500, which a float
        // holds exactly, and integers stay below 30000, which fits a short, so the comparison can
        // ask for equality.
        auto some = [&]() -> std::optional<double> {
            if (random() % 7 == 0) return std::nullopt;
            return real ? double(i32(random() % 20001) - 10000) / 4 : double(random() % 30000);
        };
        // The model has to grow before the writes, because write stores into it. Going from 700 to
        // 1000 records, the loop starts at 1000 - 300 + 1 = 701. The column is added on the first
        // call only, after the table has its slots.
        auto grow = [&](u32 count) {
            table->AddSlots(count);
            if (!field) field = AddColumn(table, "n", type, kFieldNullable);
            model.resize(model.size() + count);
            for (RecID rec = RecID(model.size() - count + 1); rec <= model.size(); ++rec) write(rec, some());
        };
        grow(700);
        const smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
        // Reads before asking IsNull. An ASSERT in here leaves only the lambda, so the walk goes
        // on after a mismatch.
        auto expect = [&](RecID rec) {
            const double got = leaf->get_Double(rec);
            ASSERT_EQ(leaf->IsNull(), !model[rec - 1]) << "record " << rec;
            ASSERT_EQ(got, model[rec - 1].value_or(0)) << "record " << rec;
        };
        for (int pass = 0; pass < 4; ++pass) {
            // Writes between walks, and in the last walk just ahead of it and far ahead of it,
            // now and then a NULL.
            for (int i = 0; i < 40; ++i) write(RecID(1 + random() % model.size()), some());
            // The third walk takes each third record, the others take each one. With 300 records
            // added after each walk, the four cover 700, 1000, 1300 and 1600 records.
            for (RecID rec = 1; rec <= model.size(); rec += pass == 2 ? 3 : 1) {
                expect(rec);
                // Jumps back and then carries on at the next record. The walk in steps of three
                // comes by as well, since 400 = 1 + 133 * 3.
                if (rec == 400) expect(17);
                if (pass < 3) continue;
                // Changes the very next record to be read: at 97 it writes 98. A leaf that had
                // read ahead and kept the values would return the old one.
                if (rec % 97 == 0 && rec + 1 <= model.size()) write(rec + 1, some());
                // Writes far ahead of the walk: at 151 it sets record 451 to NULL, and at 302, an
                // even number, it gives record 602 a new value.
                if (rec % 151 == 0 && rec + 300 <= model.size()) write(rec + 300, rec % 2 ? std::nullopt : some());
            }
            grow(300);
        }
    }
}

TEST(TypedFieldLeaf, GivesDatesAndTimesTheirPackedNumbersAndKinds) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> date = AddColumn(table, "d", kTypeDate);
    smart_ptr<I_FieldEx> time = AddColumn(table, "t", kTypeTime);
    smart_ptr<I_FieldEx> stamp = AddColumn(table, "dt", kTypeDateTime);
    query_interface<I_ValueDate>(date->get_ValueForChange(kChangeWithoutOldValue))->put_Date(2024, 2, 29);
    query_interface<I_ValueTime>(time->get_ValueForChange(kChangeWithoutOldValue))->put_Time(23, 59, 58, 7);
    // A packed number is taken as it is, a negative year's too.
    stamp->get_ValueForChange(kChangeWithoutOldValue)
        ->put_LLong(DateTimeEncoded(DateParts{-5, 12, 31}, TimeParts{1, 2, 3, 4}));
    struct Case {
        smart_ptr<I_FieldEx> field;
        ENodeDataType kind;
    };
    for (const Case& c : {Case{date, kDataDate}, Case{time, kDataTime}, Case{stamp, kDataDateTime}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.field->get_Type());
        // The three values have only been put into the buffers so far; this stores them in record
        // 1, where the leaf reads them.
        c.field->WriteRecord(1);
        const smart_ptr<I_Value> value = c.field->get_Value();
        // Starts at zero because a four-byte value fills only half of it.
        i64 packed = 0;
        std::memcpy(&packed, value->begin(), value->get_StorageSize());
        // A four-byte date is widened with its sign, so that a packed number below zero compares
        // equal to what the leaf gives. Other four-byte values keep zeros in the upper half.
        if (value->get_StorageSize() == 4 && c.kind == kDataDate) packed = i32(u32(packed));
        // A packed number of 0 would also match a leaf that had read nothing.
        ASSERT_NE(packed, 0);

        smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(c.field, kAliasNone);
        EXPECT_EQ(leaf->get_DataType(), c.kind);
        EXPECT_EQ(leaf->get_LLong(1), packed);
        EXPECT_EQ(leaf->get_Long(1), i32(u32(u64(packed))));
        EXPECT_EQ(TextOf(leaf->get_String(1, -1)), std::u16string(value->get_String().view()));
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(StringFieldLeaf, ReadsNumbersFromTheLeadingCharacters) {
    struct Case {
        const char* text;
        i32 asLong;
        i64 asLLong;
        double asDouble;
    };
    // The three getters read text by different rules. For "0x1.8p1", get_Long stops at the x and
    // gives 0, get_LLong takes the hexadecimal 1 up to the point, and get_Double gives 1.5 * 2 =
    // 3. 99999999999 less 23 * 2^32 leaves 1215752191. Range is judged on the whole number:
    // 0.001e310 is 1e307 and fits, though 1e310 would not.
    const Case cases[] = {
        {"012", 12, 12, 12.0},  // leading zeros are decimal
        {"09", 9, 9, 9.0},
        {"0x1F", 0, 31, 31.0},  // the C library reads hexadecimal floats
        {"12abc", 12, 12, 12.0},
        {"  -7", -7, -7, -7.0},
        {"+3.5e1", 3, 3, 35.0},
        {"abc", 0, 0, 0.0},
        {"", 0, 0, 0.0},
        {"99999999999", 1215752191, 99999999999, 99999999999.0},  // atoi wraps at 32 bits
        {"0x1.8p1", 0, 1, 3.0},
        {"-inf", 0, 0, -kInf},
        {"+-5", 0, 0, 0.0},
        {"1e400", 1, 1, kInf},  // out of range: the infinity or zero of its sign
        {"-1e400", -1, -1, -kInf},
        {"1e-400", 1, 1, 0.0},
        {"1000e-310", 1000, 1000, 1e-307},
        {"0.001e310", 0, 0, 1e307},
    };
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "s", kTypeString);
    // One leaf serves all cases, so each turn also shows that it reads the record afresh after a
    // write.
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
    EXPECT_EQ(leaf->get_DataType(), kDataString);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(*field, 1, c.text);
        EXPECT_EQ(leaf->get_Long(1), c.asLong);
        EXPECT_EQ(leaf->get_LLong(1), c.asLLong);
        EXPECT_DOUBLE_EQ(leaf->get_Double(1), c.asDouble);
        // Text without a number gives 0 but is not NULL.
        EXPECT_FALSE(leaf->IsNull());
    }
}

TEST(StringFieldLeaf, ReadsAPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // scripts/deps.sh makes this locale, whose decimal point is a comma.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "s", kTypeString);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);
    // The numbers are collected first and compared only after the old locale is back, so the
    // comparison does not run under the changed one.
    std::vector<double> read;
    for (const char* text : {"2.5", "2,5", "-0.125e1", "0x1.8p1"}) {
        WriteText(*field, 1, text);
        read.push_back(leaf->get_Double(1));
    }
    std::setlocale(LC_NUMERIC, before.c_str());
    // The comma ends the number even where the locale uses it as decimal point, so "2,5" gives 2.
    EXPECT_EQ(read, (std::vector<double>{2.5, 2.0, -1.25, 3.0}));
}

// One table with n = 10 stored in record 1 and 20 in record 2.
struct TwoRecords {
    TwoRecords() {
        table->AddSlots(2);
        WriteNumber(*n, 1, 10);
        WriteNumber(*n, 2, 20);
    }
    // Must stay declared before n, whose initializer uses it. Both are ready before the
    // constructor's body writes the records.
    smart_ptr<TestTable> table = TestTable::Make(4);
    smart_ptr<I_FieldEx> n = AddColumn(table, "n", kTypeLong, kFieldNullable);
};

TEST(FieldLeaf, ReadsTheBufferForRecIDZeroAndTheStoreOtherwise) {
    TwoRecords t;
    Load(*t.n, 1);
    // Changes only the buffer: record 1 still holds 10 in the store. RecID 0 therefore gives 15
    // and RecID 1 gives 10, although record 1 is the one loaded.
    t.n->get_ValueForChange(kKeepOldValue)->put_LLong(15);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(t.n, kAliasNone);
    EXPECT_EQ(leaf->get_LLong(0), 15);
    EXPECT_EQ(leaf->get_LLong(2), 20);
    EXPECT_EQ(leaf->get_LLong(1), 10);
    EXPECT_TRUE(leaf->IsModified());

    // The values before the change: for the buffer and for every RecID.
    leaf->put_ValuesPresent(true);
    EXPECT_EQ(leaf->get_LLong(0), 10);
    EXPECT_EQ(leaf->get_LLong(1), 10);
    leaf->put_ValuesPresent(false);
    // An OLD leaf gives the earlier value without put_ValuesPresent.
    smart_ptr<ENode_Field> old = MakeTypedFieldNode(t.n, kAliasOld);
    EXPECT_EQ(old->get_LLong(0), 10);
    // Reading changed nothing in the field.
    EXPECT_EQ(t.n->get_Value()->get_LLong(), 15);
}

// NEW and OLD stand for the record being changed, also when a statement of a trigger's body
// evaluates them at records or rows of its own.
TEST(FieldLeaf, NewAndOldReadTheChangedRecordAtAnyRecordOrRow) {
    TwoRecords t;
    Load(*t.n, 1);
    t.n->get_ValueForChange(kKeepOldValue)->put_LLong(15);
    smart_ptr<ENode_Field> now = MakeTypedFieldNode(t.n, kAliasNew);
    smart_ptr<ENode_Field> before = MakeTypedFieldNode(t.n, kAliasOld);
    // Record 2 holds 20 in the store, yet both leaves ignore the RecID and stay with the changed
    // record.
    for (RecID rec : {0u, 1u, 2u}) {
        EXPECT_EQ(now->get_LLong(rec), 15) << rec;
        EXPECT_EQ(before->get_LLong(rec), 10) << rec;
    }
    const std::array<RecID, 1> row{2};
    now->PositionOnRow(row);
    before->PositionOnRow(row);
    // For a plain leaf this switches to the value before the change; NEW must go on giving 15.
    now->put_ValuesPresent(true);
    EXPECT_EQ(now->get_LLong(0), 15);
    EXPECT_EQ(before->get_LLong(0), 10);
    // A search evaluates them as values rather than reading the field's column.
    EXPECT_EQ(now->get_NodeKind(), kNodeFunction);
    EXPECT_EQ(MakeTypedFieldNode(t.n, kAliasNone)->get_NodeKind(), kNodeField);
}

TEST(FieldLeaf, EachLeafOfASelfJoinReadsItsOwnRowEntry) {
    TwoRecords t;
    Load(*t.n, 1);
    smart_ptr<ENode_Field> a = MakeTypedFieldNode(t.n, kAliasNone);
    smart_ptr<ENode_Field> b = MakeTypedFieldNode(t.n, kAliasNone);
    a->put_JoinIndex(1);
    b->put_JoinIndex(2);
    // The join index picks the row's element, counted from 1: a reads record 2, which is 20, and b
    // reads record 1, which is 10. Both share one field object, so neither may leave its position
    // in the field.
    const std::array<RecID, 2> row{2, 1};
    a->PositionOnRow(row);
    b->PositionOnRow(row);
    EXPECT_EQ(a->get_LLong(0) - b->get_LLong(0), 10);

    // A 0 within a row means that the table has no record there, as in an outer join. It reads as
    // NULL and not as the buffer, which holds 10 at this point.
    const std::array<RecID, 2> outer{1, 0};
    a->PositionOnRow(outer);
    b->PositionOnRow(outer);
    EXPECT_EQ(a->get_LLong(0), 10);
    EXPECT_EQ(b->get_LLong(0), 0);
    EXPECT_TRUE(b->IsNull());
    EXPECT_EQ(TextOf(b->get_String(0, -1)), u"<null>");
    // The NULL belongs to the leaf alone; the shared field is neither changed nor set to NULL.
    EXPECT_FALSE(t.n->get_IsChanged());
    EXPECT_FALSE(t.n->get_IsNull());
}

TEST(FieldLeaf, CopiesTextWithinTheWholeCapacityAndNothingForNull) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "s", kTypeString, kFieldNullable);
    WriteText(*field, 1, "hello");
    WriteNull(*field, 2);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(field, kAliasNone);

    // The filler makes cells that were not written visible. The size is chosen so that a capacity
    // cut to 16 bits would become 1, which leaves room for the terminator only.
    std::vector<UChar> buffer(65537, u'#');
    // A capacity above 65535 is not taken modulo 65536.
    EXPECT_EQ(leaf->CopyString(1, buffer.data(), 65537) - buffer.data(), 5);
    EXPECT_EQ(std::u16string(buffer.data()), u"hello");
    // The capacity includes the terminator, so 3 leaves room for "he". The returned pointer stands
    // on the terminator, which makes its distance from the start the length copied.
    EXPECT_EQ(leaf->CopyString(1, buffer.data(), 3) - buffer.data(), 2);
    EXPECT_EQ(std::u16string(buffer.data()), u"he");
    EXPECT_EQ(leaf->CopyString(1, buffer.data(), 1), buffer.data());
    EXPECT_EQ(buffer[0], 0);

    buffer[0] = u'#';
    EXPECT_EQ(leaf->CopyString(2, buffer.data(), 10), buffer.data());
    EXPECT_EQ(buffer[0], 0);
    // For NULL only the terminator is written: the e is left over from the "he" copied before.
    EXPECT_EQ(buffer[1], u'e');
    EXPECT_TRUE(leaf->IsNull());
    // Unlike the capacity of CopyString, this limit counts characters alone, so 3 gives "hel"; -1
    // sets no limit.
    EXPECT_EQ(TextOf(leaf->get_String(1, 3)), u"hel");
    EXPECT_EQ(TextOf(leaf->get_String(2, -1)), u"<null>");
}

TEST(FieldLeaf, AssignmentConvertsAnyExpressionIntoTheField) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> n = AddColumn(table, "n", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> s = AddColumn(table, "s", kTypeString, kFieldNullable);
    WriteNumber(*n, 1, 5);
    WriteText(*s, 1, "42");
    Load(*n, 1);
    Load(*s, 1);

    smart_ptr<ENode_Field> target = MakeTypedFieldNode(n, kAliasNone);
    // The source leaf is read from its buffer, which is why both fields were loaded first. The
    // text "42" is converted to the type of the target.
    target->AssignValue(MakeTypedFieldNode(s, kAliasNone));
    EXPECT_EQ(n->get_Value()->get_LLong(), 42);
    EXPECT_TRUE(n->get_IsChanged());
    // The old value is the stored 5, and the assignment has not written anything to the record.
    EXPECT_EQ(n->get_OldValueFor(1)->get_LLong(), 5);

    target->AssignValue(new ENode_Int(7));
    EXPECT_EQ(n->get_Value()->get_LLong(), 7);
    smart_ptr<ENode_Field> text = MakeTypedFieldNode(s, kAliasNone);
    // Copies the 7 just assigned in the buffer, not the 5 still stored in record 1.
    text->AssignValue(target);
    EXPECT_EQ(std::u16string(s->get_Value()->get_String().view()), u"7");
    target->AssignValue(new ENode_Null);
    EXPECT_TRUE(n->get_IsNull());
}

TEST(FieldLeaf, ComparesFieldObjectsNotNames) {
    TwoRecords t;
    // A second table with a field of the same name and type, so only the object can tell the two
    // fields apart.
    smart_ptr<TestTable> other = TestTable::Make(5);
    smart_ptr<I_FieldEx> sameName = AddColumn(other, "n", kTypeLong);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(t.n, kAliasNone);
    EXPECT_TRUE(leaf->RefersToField(t.n));
    EXPECT_FALSE(leaf->RefersToField(sameName));

    smart_ptr<ArrayOfSmartPtrs<I_Field>> fields = new ArrayOfSmartPtrs<I_Field>;
    // The list is still empty, so the leaf's own field is not in it. Collecting twice then adds
    // the field once.
    EXPECT_FALSE(leaf->UsesOnlyFields(fields));
    leaf->CollectFields(fields);
    leaf->CollectFields(fields);
    ASSERT_EQ(fields->get_Count(), 1u);
    EXPECT_TRUE(leaf->UsesOnlyFields(fields));
    // Replaces the collected field with its namesake from the other table, which must not count as
    // a match.
    fields->get_Item(1) = sameName;
    EXPECT_FALSE(leaf->UsesOnlyFields(fields));
    EXPECT_EQ(leaf->get_Table().get(), static_cast<I_Table*>(t.table.get()));
    EXPECT_EQ(ENode_Field::CastFrom(smart_ptr<I_ENode>(leaf)).get(), leaf.get());
    EXPECT_FALSE(ENode_Field::CastFrom(smart_ptr<I_ENode>(new ENode_Int(1))));
}

// A Text leaf's length is that of the text its getters read: the stored record's, or the
// buffer's for RecID 0, whatever its length.
TEST(FieldLeaf, ATextLeafMeasuresTheTextItReads) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> text = AddColumn(table, "t", kTypeText, kFieldNullable);
    // Longer than 65535 characters, so a length kept in 16 bits would come out wrong.
    const std::u16string longText(80000, u'7');
    StoreText(table, text, 1, u"0x1F and more");
    StoreText(table, text, 2, longText);
    table->get_TestRecord()->put_RecID(3);
    WriteNull(*text, 3);
    Load(*text, 1);
    text->get_ValueForChange(kKeepOldValue)->put_String(String("12345"));

    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(text, kAliasNone);
    EXPECT_EQ(leaf->get_DataType(), kDataString);
    // get_FieldType fills these two in, but only the returned type is checked here.
    u16 flags = 0;
    u32 length = 0;
    EXPECT_EQ(leaf->get_FieldType(flags, length), kTypeText);
    // Record 1 holds the 13 characters of "0x1F and more", while RecID 0 measures the "12345"
    // waiting in the buffer and gives 5.
    EXPECT_EQ(leaf->get_MaxLength(1), 13u);
    EXPECT_EQ(leaf->get_MaxLength(2), 80000u);
    EXPECT_EQ(leaf->get_MaxLength(0), 5u);
    EXPECT_EQ(leaf->get_MaxLength(3), 0u);
    EXPECT_TRUE(leaf->IsNull());

    // Numbers are taken from the leading characters as in a String leaf: get_LLong reads the
    // hexadecimal 0x1F as 31, and get_Long stops at the x.
    EXPECT_EQ(leaf->get_LLong(1), 31);
    EXPECT_EQ(leaf->get_Long(1), 0);
    EXPECT_EQ(leaf->get_LLong(0), 12345);
    EXPECT_EQ(leaf->get_String(2, -1)->length(), 80000);
}

TEST(FieldLeaf, ABlobFieldGetsAPlainLeafThatRefusesOld) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> blob = AddColumn(table, "b", kTypeBLOB, kFieldNullable);
    // OLD is refused when the leaf is made and not at the first read, whereas NEW gets a leaf.
    EXPECT_EQ(CodeOf([&] { MakeTypedFieldNode(blob, kAliasOld); }), 0x0A000u);
    smart_ptr<ENode_Field> leaf = MakeTypedFieldNode(blob, kAliasNew);
    EXPECT_EQ(leaf->get_DataType(), kDataUnknown);
    EXPECT_EQ(leaf->get_Long(0), 0);
    // The number read is 0 whatever the field holds; NULL is taken from the field itself.
    EXPECT_EQ(leaf->IsNull(), blob->get_IsNull());
    EXPECT_FALSE(MakeTypedFieldNode(nullptr, kAliasNone));

    // The factory returns null for a null field, but the node can be made directly without one,
    // and its dump must then cope with the missing name.
    smart_ptr<ENode_Field> none = new ENode_Field(nullptr, kAliasNone);
    EXPECT_EQ(DumpOf(*leaf), "ENode_Field( b )\n");
    EXPECT_EQ(DumpOf(*none), "ENode_Field(  )\n");
}

}  // namespace
}  // namespace kor::test
