/*
 * Runs the six set operations over small temporary tables in a RAM database and compares what they
 * write with expected rows. The broad tests draw or list rows as optionals, load them through
 * Operand, call each entry of kOperations and hold RowsOf of the result against Model, which
 * computes the same answer from counts of equal rows. The later tests spell out their expected
 * values, because they turn on collation, BLOB data, NaN, column types or refused operands. A
 * result table starts without columns and gets them from the operation. SetOperationRows checks
 * CompareRows alone, on fields whose values are put directly.
 */
#include "search/join/set_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "database/object/database_imp.h"
#include "database/storage/storage_place.h"
#include "expressions/constants.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/exceptions.h"
#include "kor/storages.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value_factory.h"
#include "support/doubles/fake_schema.h"
#include "table/values/value_table.h"

namespace kor {
namespace {

using test::FakeSchema;
using test::StoragePlace;

// A row of the model: a number and a text, either of them NULL. Tuples of optionals order NULL
// first, then by value, as the set operations order their rows.
using Row = std::tuple<std::optional<i32>, std::optional<std::string>>;
using Rows = std::vector<Row>;

// A maxLength of 0 means that NewTable attaches no length property, which is how the numeric,
// date, Text and BLOB columns are declared.
struct ColumnSpec {
    const char* name;
    VALUE_TYPE type;
    u32 maxLength = 0;
};

// Each test gets its own database, so temporary tables of one test are never seen by another.
// TearDown runs after a failed ASSERT too, so the database is closed on that path as well.
class SetOperations : public testing::Test {
protected:
    void SetUp() override {
        database = make_counted<Database>(kStorageRAM);
        database->put_Schema(smart_ptr<I_Schema>(make_counted<FakeSchema>().get()));
        database->put_Location(place.Location("mem"));
        database->Create();
    }
    void TearDown() override { database->Close(); }

    // Columns are numbered from 1 in the order of the list, and the tests read them back by that
    // number. All are nullable, since most tests put NULL somewhere.
    smart_ptr<I_TableEx> NewTable(const std::vector<ColumnSpec>& columns) {
        smart_ptr<I_TableEx> table =
            database->CreateTableEx(String(), kTableTemporary, kStorageRAM, kTableStorageSeparate);
        for (const ColumnSpec& column : columns) {
            smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
            if (column.maxLength != 0) properties->Add(new Prop_MaxLen(column.maxLength));
            table->AddField(String(column.name), column.type, kFieldNullable, properties);
        }
        return table;
    }
    // The table has no columns on purpose: the operation under test must add them, and several
    // tests check their count, type and name afterwards.
    smart_ptr<I_TableEx> Result() { return NewTable({}); }

    // A table of a Long column n and a String column s holding the rows in their order.
    smart_ptr<I_TableEx> Operand(const Rows& rows) {
        // Add and RowsOf rely on this layout, n as field 1 and s as field 2. The length of 8
        // leaves room for the short texts used in the model rows.
        smart_ptr<I_TableEx> table = NewTable({{"n", kTypeLong}, {"s", kTypeString, 8}});
        for (const Row& row : rows) Add(*table, row);
        return table;
    }
    // SetBlank begins the new record, the two fields are filled, and AddRecord stores it. An empty
    // optional becomes NULL, while an optional holding an empty string stays a text, so the two
    // remain distinct rows.
    static void Add(I_TableEx& table, const Row& row) {
        table.SetBlank(kKeepOldValue);
        const auto& [n, s] = row;
        if (n)
            table.get_Field(1)->get_ValueForChange(kKeepOldValue)->put_LLong(*n);
        else
            table.get_Field(1)->put_IsNull(true, kKeepOldValue);
        if (s)
            table.get_Field(2)->get_ValueForChange(kKeepOldValue)->put_String(String(s->c_str()));
        else
            table.get_Field(2)->put_IsNull(true, kKeepOldValue);
        table.AddRecord();
    }
    // The result's rows in record order.
    static Rows RowsOf(I_Table& table) {
        Rows rows;
        for (bool on = table.FirstRecord(); on; on = table.NextRecord()) {
            const smart_ptr<I_Value> n = table.get_Field(1)->get_Value();
            const smart_ptr<I_Value> s = table.get_Field(2)->get_Value();
            rows.emplace_back(n->get_IsNull() ? std::nullopt : std::optional<i32>(n->get_Long()),
                              s->get_IsNull() ? std::nullopt : std::optional<std::string>(s->get_String().toUTF8()));
            // Ends the walk if NextRecord goes on past the last record, so a broken cursor fails
            // the test instead of hanging it. The test comes after the append: with 3 records the
            // walk stops at a fourth row, and that surplus row makes the comparison fail.
            if (rows.size() > table.get_RecordCount()) break;
        }
        return rows;
    }
    // Gives 0 when the action ends normally, so comparing with an error code also fails if nothing
    // was thrown. Only xException is caught; another exception goes on to the test framework. The
    // first text of the exception is copied to `text` when both exist, otherwise `text` keeps its
    // content.
    static u32 CodeOf(const std::function<void()>& action, std::string* text = nullptr) {
        try {
            action();
        } catch (const xException& e) {
            if (text && e.get_Text(1)) *text = String(e.get_Text(1)).toUTF8();
            return e.get_ErrorCode();
        }
        return 0;
    }

    // Declared before the database, so it is destroyed after it: members go in reverse order, and
    // the place outlives the database reference that was given its location.
    StoragePlace place;
    smart_ptr<Database> database;
};

using SetOperation = void (*)(smart_ptr<I_Table>, smart_ptr<I_Table>, smart_ptr<I_TableEx>);

// The multiset rules, on counts of equal rows; every form but UNION ALL answers in row order.
Rows Model(const std::string& operation, const Rows& left, const Rows& right) {
    // The one form that neither sorts nor counts: all left rows in their order, then all right
    // rows in theirs.
    if (operation == "UNION ALL") {
        Rows all = left;
        all.insert(all.end(), right.begin(), right.end());
        return all;
    }
    // One count per distinct row for each operand, and the union of the distinct rows. The ordered
    // set later supplies the row order of the answer, NULL before values and numbers before texts.
    std::map<Row, int> m, k;
    std::set<Row> rows;
    for (const Row& row : left) ++m[row], rows.insert(row);
    for (const Row& row : right) ++k[row], rows.insert(row);
    Rows out;
    for (const Row& row : rows) {
        // A row that an operand lacks is inserted here with the count 0, which the formulas below
        // rely on.
        const int a = m[row];
        const int b = k[row];
        int times = 0;
        if (operation == "UNION") times = 1;
        if (operation == "EXCEPT") times = a > 0 && b == 0 ? 1 : 0;
        // Take a row that comes 3 times on the left and once on the right: EXCEPT ALL writes it 2
        // times and INTERSECT ALL once, UNION and INTERSECT once, EXCEPT not at all. With the
        // counts exchanged, 1 - 3 is held at 0.
        if (operation == "EXCEPT ALL") times = std::max(0, a - b);
        if (operation == "INTERSECT") times = a > 0 && b > 0 ? 1 : 0;
        if (operation == "INTERSECT ALL") times = std::min(a, b);
        out.insert(out.end(), static_cast<size_t>(times), row);
    }
    return out;
}

// The names are also the keys that Model compares with, so they must match its strings letter for
// letter. A name Model does not know leaves `times` at 0 and gives an empty expectation.
const std::vector<std::pair<std::string, SetOperation>> kOperations = {
    {"UNION", &SetUnion},          {"UNION ALL", &SetUnionAll},  {"EXCEPT", &SetExcept},
    {"EXCEPT ALL", &SetExceptAll}, {"INTERSECT", &SetIntersect}, {"INTERSECT ALL", &SetIntersectAll},
};

// Rows from a few numbers and texts, a tenth of each NULL, so that most rows come many times.
Rows Generated(std::mt19937& random, u32 count, int numbers) {
    // Both bounds are inclusive and -1 stands for NULL. With `numbers` 9 there are 10 equally
    // likely draws, one of them NULL; the text has 5 draws, one of them NULL.
    std::uniform_int_distribution<int> number(-1, numbers - 1);
    std::uniform_int_distribution<int> text(-1, 3);
    Rows rows;
    for (u32 i = 0; i < count; ++i) {
        // The two draws are separate statements because the order in which function arguments are
        // evaluated is not fixed, and the sequence of rows would then depend on the compiler.
        const int n = number(random);
        const int s = text(random);
        // Spreads the numbers over both signs: 0 gives -20, 2 gives -6, 3 gives 1, 8 gives 36.
        rows.emplace_back(n < 0 ? std::nullopt : std::optional<i32>(n * 7 - 20),
                          s < 0 ? std::nullopt : std::optional<std::string>("t" + std::to_string(s)));
    }
    return rows;
}

TEST_F(SetOperations, AllSixFollowTheMultisetRulesOnRowsWithRepeatsAndNulls) {
    // A fixed seed makes a failure repeatable. The left operand can hold at most 10 * 5 = 50
    // distinct rows, so 1500 rows repeat heavily. The right one draws from 12 numbers, so 43, 50
    // and 57 occur only there and rows found on just one side are covered too.
    std::mt19937 random(8);
    const Rows left = Generated(random, 1500, 9);
    const Rows right = Generated(random, 1200, 12);
    for (const auto& [name, operation] : kOperations) {
        smart_ptr<I_TableEx> result = Result();
        operation(Operand(left), Operand(right), result);
        const Rows expected = Model(name, left, right);
        EXPECT_EQ(result->get_RecordCount(), expected.size()) << name;
        EXPECT_EQ(RowsOf(*result), expected) << name;
    }
}

TEST_F(SetOperations, OperandsWithoutRowsOrWithoutTheirDeletedRecordsCount) {
    const Rows some = {{1, "b"}, {1, "b"}, {std::nullopt, "a"}, {1, std::nullopt}, {1, std::nullopt}};
    struct Case {
        Rows left, right;
    };
    // Both empty, each side empty in turn, and a table against equal rows. In the last case the
    // EXCEPT forms must give nothing, although the rows repeat and contain NULLs.
    for (const Case& c : {Case{{}, {}}, Case{{}, some}, Case{some, {}}, Case{some, some}}) {
        for (const auto& [name, operation] : kOperations) {
            smart_ptr<I_TableEx> result = Result();
            operation(Operand(c.left), Operand(c.right), result);
            // The columns come from the operands' columns and not from their rows, so they must be
            // there even when both operands are empty.
            EXPECT_EQ(result->get_FieldCount(), 2) << name;
            EXPECT_EQ(RowsOf(*result), Model(name, c.left, c.right))
                << name << " " << c.left.size() << "/" << c.right.size();
        }
    }

    // Deleted records are no rows of their table.
    smart_ptr<I_TableEx> left = Operand({{1, "x"}, {2, "y"}, {3, "z"}});
    // Removes the row {2, "y"}. If the operation still counted it, EXCEPT would write it beside
    // {1, "x"}, since the right operand holds only 3.
    left->DeleteRecord(2);
    smart_ptr<I_TableEx> result = Result();
    SetExcept(left, Operand({{3, "z"}}), result);
    EXPECT_EQ(RowsOf(*result), (Rows{{1, "x"}}));
}

// A cursor presents its rows as a table that moves from row to row; a row list of a VALUES
// statement is one.
TEST_F(SetOperations, ReadTheRowsOfACursorInItsOwnOrder) {
    const std::vector<ValueRow> values = {
        {new ENode_Int(3), new ENode_Str(String("c"))},
        {new ENode_Int(1), new ENode_Str(String("a"))},
        {new ENode_Int(3), new ENode_Str(String("c"))},
        {new ENode_Null, new ENode_Str(String("n"))},
    };
    // The same rows as `values`, to be changed together with them. They are out of order on
    // purpose: UNION ALL must keep 3, 1, 3, NULL, while the other forms must sort them.
    const Rows left = {{3, "c"}, {1, "a"}, {3, "c"}, {std::nullopt, "n"}};
    const Rows right = {{1, "a"}, {2, "b"}};
    for (const auto& [name, operation] : kOperations) {
        smart_ptr<I_TableEx> result = Result();
        // The cursor is made anew for each operation, so none starts from the position where the
        // one before it stopped.
        operation(TableOnValues::Make(database.get(), &values, String(), {}), Operand(right), result);
        EXPECT_EQ(RowsOf(*result), Model(name, left, right)) << name;
    }
}

TEST_F(SetOperations, UnionAndIntersectWriteTheRightRowOfEqualRows) {
    // The left column compares letters whatever their case, so "abc" equals "ABC"; the right
    // operand's column compares by the default collation, which tells them apart.
    constexpr i32 kStrength = 5;
    constexpr i32 kPrimary = 0;
    smart_ptr<I_TableEx> caseless = NewTable({{"s", kTypeString, 8}});
    static_cast<I_Localizable*>(caseless->get_Field(1)->QueryInterface(I_Localizable::kIID))
        ->put_CollationAttribute(kStrength, kPrimary);
    smart_ptr<I_TableEx> plain = NewTable({{"s", kTypeString, 8}});
    auto put = [](I_TableEx& table, const char* text) {
        table.SetBlank(kKeepOldValue);
        table.get_Field(1)->get_ValueForChange(kKeepOldValue)->put_String(String(text));
        table.AddRecord();
    };
    put(*caseless, "abc");
    put(*caseless, "b");
    put(*plain, "ABC");
    auto texts = [](I_Table& table) {
        std::vector<std::string> out;
        for (bool on = table.FirstRecord(); on && out.size() < table.get_RecordCount(); on = table.NextRecord())
            out.push_back(table.get_Field(1)->get_Value()->get_String().toUTF8());
        return out;
    };

    smart_ptr<I_TableEx> united = Result();
    // The left column's collation makes "abc" and "ABC" one row, and the text written for it is
    // the right operand's. "b" has no partner and comes from the left.
    SetUnion(caseless, plain, united);
    EXPECT_EQ(texts(*united), (std::vector<std::string>{"ABC", "b"}));
    smart_ptr<I_TableEx> common = Result();
    SetIntersect(caseless, plain, common);
    EXPECT_EQ(texts(*common), (std::vector<std::string>{"ABC"}));
    smart_ptr<I_TableEx> rest = Result();
    // EXCEPT drops "abc" because its equal "ABC" is on the right, so only "b" remains.
    SetExcept(caseless, plain, rest);
    EXPECT_EQ(texts(*rest), (std::vector<std::string>{"b"}));

    // With the operands exchanged the left column's collation tells the two apart.
    smart_ptr<I_TableEx> apart = Result();
    SetIntersect(plain, caseless, apart);
    EXPECT_EQ(apart->get_RecordCount(), 0u);
}

// Every kind of column orders its values by their value, NULL first and equal to NULL.
TEST_F(SetOperations, ColumnsOfEveryKindOrderTheirValuesAndCountNullAsOneValue) {
    // Puts the i-th of three ascending values, i from 1 to 3, or NULL for 0.
    using Put = std::function<void(I_Value&, int)>;
    struct Case {
        ColumnSpec column;
        Put put;
    };
    // The values are picked to expose wrong comparisons. Read as signed, the ULLong values 2^63
    // and 2^64 - 1 would sort before 1. Cut to integers, -0.5 and 0.25 would be equal. A
    // difference of the LLong extremes would overflow. The dates run through the years -1000, 0
    // and 1000, and the first VarChar is an empty text, which must not count as NULL.
    const Case cases[] = {
        {{"c", kTypeLLong}, [](I_Value& v, int i) { v.put_LLong(i == 1   ? INT64_MIN
                                                                : i == 2 ? 0
                                                                         : INT64_MAX); }},
        {{"c", kTypeULLong}, [](I_Value& v, int i) { v.put_ULLong(i == 1   ? 1
                                                                  : i == 2 ? u64{1} << 63
                                                                           : ~u64{0}); }},
        {{"c", kTypeDouble}, [](I_Value& v, int i) { v.put_Double(i == 1   ? -1e300
                                                                  : i == 2 ? -0.5
                                                                           : 0.25); }},
        {{"c", kTypeDate}, [](I_Value& v, int i) { v.put_LLong(DateEncoded((i - 2) * 1000, 1, 1)); }},
        {{"c", kTypeTime}, [](I_Value& v, int i) { v.put_ULLong(TimeEncoded(i * 7, 0, 0, 0)); }},
        {{"c", kTypeDateTime},
         [](I_Value& v, int i) {
             // The date is the same for all three, so only the time part can order them.
             v.put_LLong(DateTimeEncoded(DateEncoded(1999, 12, 31), TimeEncoded(i * 7, 0, 0, 0)));
         }},
        {{"c", kTypeVarChar, 4}, [](I_Value& v, int i) { v.put_String(String(i == 1   ? ""
                                                                             : i == 2 ? "a"
                                                                                      : "ab")); }},
        {{"c", kTypeVarBinary, 4},
         [](I_Value& v, int i) {
             // The three values are {01}, {01 00} and {80}. A prefix must come before the longer
             // value, the zero byte must count as data, and 80 must compare as unsigned, or it
             // would sort first.
             const u8 bytes[] = {0x01, 0x00, 0x80};
             auto* binary = static_cast<I_ValueBinary*>(v.QueryInterface(I_ValueBinary::kIID));
             binary->put_Data(i == 3 ? bytes + 2 : bytes, i == 1 ? 1 : i == 2 ? 2 : 1);
         }},
    };
    // Builds a one-column table from a list of indexes, where 0 puts NULL and 1 to 3 go through
    // the case's own `put`.
    const auto table = [&](const Case& c, std::initializer_list<int> values) {
        smart_ptr<I_TableEx> t = NewTable({c.column});
        for (int i : values) {
            t->SetBlank(kKeepOldValue);
            if (i == 0)
                t->get_Field(1)->put_IsNull(true, kKeepOldValue);
            else
                c.put(*t->get_Field(1)->get_ValueForChange(kKeepOldValue), i);
            t->AddRecord();
        }
        return t;
    };
    for (const Case& c : cases) {
        // Adds the column type to each failure message, as the expectations below are the same
        // lines for all cases.
        SCOPED_TRACE(c.column.type);
        // The text of each value as its own column shows it, "NULL" for NULL.
        const smart_ptr<I_TableEx> made = table(c, {0, 1, 2, 3});
        // Reading the texts back from a column of the same type spares the test from knowing how
        // dates, times or binaries are written out.
        std::vector<std::string> texts;
        for (bool on = made->FirstRecord(); on && texts.size() < 4; on = made->NextRecord()) {
            const smart_ptr<I_Value> value = made->get_Field(1)->get_Value();
            texts.push_back(value->get_IsNull() ? "NULL" : value->get_String().toUTF8());
        }
        ASSERT_EQ(texts.size(), 4u);
        const auto answer = [&](SetOperation operation) {
            smart_ptr<I_TableEx> result = Result();
            // Counts on the left: NULL 2, first value 1, third 2. On the right: NULL 1, second
            // value 2, third 1. INTERSECT ALL therefore gives NULL and the third value once each,
            // and EXCEPT ALL gives NULL, the first and the third once each.
            operation(table(c, {3, 0, 1, 3, 0}), table(c, {2, 0, 3, 2}), result);
            std::vector<std::string> out;
            // The operands have 5 + 4 = 9 rows together, so no correct answer is cut by this
            // bound, while a cursor that never ends is.
            for (bool on = result->FirstRecord(); on && out.size() < 9; on = result->NextRecord()) {
                const smart_ptr<I_Value> value = result->get_Field(1)->get_Value();
                out.push_back(value->get_IsNull() ? "NULL" : value->get_String().toUTF8());
            }
            return out;
        };
        const std::string null = texts[0], one = texts[1], two = texts[2], three = texts[3];
        EXPECT_EQ(answer(&SetUnion), (std::vector<std::string>{null, one, two, three}));
        EXPECT_EQ(answer(&SetIntersect), (std::vector<std::string>{null, three}));
        EXPECT_EQ(answer(&SetIntersectAll), (std::vector<std::string>{null, three}));
        EXPECT_EQ(answer(&SetExcept), (std::vector<std::string>{one}));
        EXPECT_EQ(answer(&SetExceptAll), (std::vector<std::string>{null, one, three}));
    }
}

// A BLOB's value names a chain of its own field's segment file: the result gets the data.
TEST_F(SetOperations, BlobColumnsCompareAndCopyTheirData) {
    const auto table = [&](std::initializer_list<const char*> rows) {
        smart_ptr<I_TableEx> t = NewTable({{"b", kTypeBLOB}});
        for (const char* row : rows) {
            t->SetBlank(kKeepOldValue);
            // A null pointer makes the field NULL, while "" writes zero bytes and gives an empty
            // value. The two must stay different rows.
            if (row == nullptr)
                t->get_Field(1)->put_IsNull(true, kKeepOldValue);
            else
                query_interface<I_FldBlob>(t->get_Field(1))->WriteData(row, u32(std::strlen(row)));
            t->AddRecord();
        }
        return t;
    };
    const auto data = [](I_Table& t) {
        std::vector<std::string> out;
        for (bool on = t.FirstRecord(); on && out.size() < t.get_RecordCount(); on = t.NextRecord()) {
            const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(t.get_Field(1));
            std::string bytes(blob->get_DataSize(), '\0');
            // An empty BLOB has no bytes to fetch, so the read is left out and the empty string
            // stands.
            if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
            out.push_back(t.get_Field(1)->get_IsNull() ? "NULL" : bytes);
        }
        return out;
    };
    // The chains of the right operand's values are made in another order than the left's.
    const smart_ptr<I_TableEx> left = table({"xyz", nullptr, "ab", "xyz"});
    // "ab" is written third in both tables, but after data of other lengths, so equal rows can be
    // found only by comparing the data itself. Both operands are built once and used by all four
    // calls, so an operation must leave their rows as they were.
    const smart_ptr<I_TableEx> right = table({"q", "", "ab"});
    const auto answer = [&](SetOperation operation) {
        smart_ptr<I_TableEx> result = Result();
        operation(left, right, result);
        EXPECT_EQ(result->get_Field(1)->get_Type(), kTypeBLOB);
        return data(*result);
    };
    EXPECT_EQ(answer(&SetUnionAll), (std::vector<std::string>{"xyz", "NULL", "ab", "xyz", "q", "", "ab"}));
    EXPECT_EQ(answer(&SetUnion), (std::vector<std::string>{"NULL", "", "ab", "q", "xyz"}));
    EXPECT_EQ(answer(&SetIntersect), (std::vector<std::string>{"ab"}));
    // The right operand has neither NULL nor "xyz", so both copies of "xyz" stay, while "ab" is
    // cancelled 1 against 1.
    EXPECT_EQ(answer(&SetExceptAll), (std::vector<std::string>{"NULL", "xyz", "xyz"}));
}

// NaN, which compares with no number, comes after every number and repeats itself; -0 is 0.
TEST_F(SetOperations, NaNIsOneValueAfterEveryNumberAndMinusZeroIsZero) {
    smart_ptr<I_TableEx> left = NewTable({{"d", kTypeDouble}});
    smart_ptr<I_TableEx> right = NewTable({{"d", kTypeDouble}});
    const double nan = std::nan("");
    const std::pair<smart_ptr<I_TableEx>, double> rows[] = {{left, nan},  {left, 2.0},  {left, nan}, {left, -0.0},
                                                            {right, nan}, {right, 1.0}, {right, 0.0}};
    for (const auto& [table, number] : rows) {
        table->SetBlank(kKeepOldValue);
        // A column takes no NaN through a write of a number: its bytes put it there, as a file
        // written elsewhere may.
        const smart_ptr<I_Value> value = table->get_Field(1)->get_ValueForChange(kKeepOldValue);
        value->put_Double(0);
        // Overwrites the zero just put with the raw bytes of the number, past the conversion in
        // put_Double. The same path carries -0.0 with its sign bit intact.
        std::memcpy(value->begin(), &number, sizeof number);
        table->AddRecord();
    }
    const auto answer = [&](SetOperation operation) {
        smart_ptr<I_TableEx> result = Result();
        operation(left, right, result);
        std::vector<std::string> out;
        for (bool on = result->FirstRecord(); on && out.size() < 9; on = result->NextRecord()) {
            const double number = result->get_Field(1)->get_Value()->get_Double();
            // The NaN test must come first, because converting NaN to int is undefined. The
            // conversion prints -0.0 and 0.0 both as "0", so the test does not depend on which
            // zero is written.
            out.push_back(std::isnan(number) ? "NaN" : std::to_string(int(number)));
        }
        return out;
    };
    EXPECT_EQ(answer(&SetUnion), (std::vector<std::string>{"0", "1", "2", "NaN"}));
    EXPECT_EQ(answer(&SetIntersect), (std::vector<std::string>{"0", "NaN"}));
    // NaN comes twice on the left and once on the right, so one remains. The left -0 is cancelled
    // by the right 0, which shows that the two count as equal.
    EXPECT_EQ(answer(&SetExceptAll), (std::vector<std::string>{"2", "NaN"}));
}

TEST_F(SetOperations, AResultColumnTakesTheWiderTypeOfItsCategory) {
    struct Case {
        ColumnSpec left, right;
        VALUE_TYPE type;
        u32 maxLength;  // 0: not looked at
    };
    // For strings the longer column decides the type along with the length: VarChar 50 with String
    // 10 gives VarChar 50, but VarChar 10 with String 3000 gives String 3000. Text wins over both.
    // An OID column yields LLong even when both sides are OID.
    const Case cases[] = {
        {{"a", kTypeShort}, {"b", kTypeLLong}, kTypeLLong, 0},
        {{"a", kTypeLLong}, {"b", kTypeByte}, kTypeLLong, 0},
        {{"a", kTypeByte}, {"b", kTypeShort}, kTypeShort, 0},
        {{"a", kTypeUShort}, {"b", kTypeULLong}, kTypeULLong, 0},
        {{"a", kTypeFloat}, {"b", kTypeDouble}, kTypeDouble, 0},
        {{"a", kTypeObjectPtr}, {"b", kTypeULong}, kTypeULong, 0},
        {{"a", kTypeString, 5}, {"b", kTypeString, 40}, kTypeString, 40},
        {{"a", kTypeVarChar, 50}, {"b", kTypeString, 10}, kTypeVarChar, 50},
        {{"a", kTypeVarChar, 10}, {"b", kTypeString, 3000}, kTypeString, 3000},
        {{"a", kTypeString, 10}, {"b", kTypeText}, kTypeText, 0},
        {{"a", kTypeText}, {"b", kTypeVarChar, 10}, kTypeText, 0},
        {{"a", kTypeDate}, {"b", kTypeDate}, kTypeDate, 0},
        {{"a", kTypeRecID}, {"b", kTypeULong}, kTypeULong, 0},
        {{"a", kTypeOID}, {"b", kTypeOID}, kTypeLLong, 0},
        {{"a", kTypeLong}, {"b", kTypeOID}, kTypeLLong, 0},
    };
    for (const Case& c : cases) {
        smart_ptr<I_TableEx> result = Result();
        SetUnionAll(NewTable({c.left}), NewTable({c.right}), result);
        // Stops the test here if the count is wrong, as the checks below need a column number 1.
        ASSERT_EQ(result->get_FieldCount(), 1);
        const smart_ptr<I_Field> column = result->get_Field(1);
        EXPECT_EQ(column->get_Type(), c.type) << c.left.type << " " << c.right.type;
        // The operands' columns are named differently, so this shows that the name is taken from
        // the left.
        EXPECT_EQ(column->get_Name(), String("a"));
        EXPECT_TRUE(column->get_Nullable());
        if (c.maxLength != 0) {
            EXPECT_EQ(column->get_MaxLength(), c.maxLength) << c.left.type << " " << c.right.type;
        }
    }
}

TEST_F(SetOperations, WiderRightValuesReachTheResultWhole) {
    smart_ptr<I_TableEx> left = NewTable({{"n", kTypeShort}, {"s", kTypeString, 3}});
    smart_ptr<I_TableEx> right = NewTable({{"n", kTypeLLong}, {"s", kTypeText}});
    right->SetBlank(kKeepOldValue);
    // 2^40 fits neither a Short nor 32 bits, and the text exceeds the left column's length of 3.
    // As the left operand has no rows, the wider types can only come from looking at both
    // operands' columns.
    right->get_Field(1)->get_ValueForChange(kKeepOldValue)->put_LLong(i64{1} << 40);
    right->get_Field(2)->get_ValueForChange(kKeepOldValue)->put_String(String("a text longer than three"));
    right->AddRecord();
    for (SetOperation operation : {&SetUnion, &SetUnionAll}) {
        smart_ptr<I_TableEx> result = Result();
        operation(left, right, result);
        ASSERT_TRUE(result->FirstRecord());
        EXPECT_EQ(result->get_Field(1)->get_Value()->get_LLong(), i64{1} << 40);
        EXPECT_EQ(result->get_Field(2)->get_Value()->get_String(), String("a text longer than three"));
    }
}

// A RecID column reads the RecIDs of its records; the result's column is a ULong marked as
// holding copied RecIDs, and does not take the result's own RecIDs.
TEST_F(SetOperations, ARecIDColumnBecomesANumberColumnHoldingTheRecIDs) {
    smart_ptr<I_TableEx> left = NewTable({{"id", kTypeRecID}});
    smart_ptr<I_TableEx> right = NewTable({{"n", kTypeULong}});
    // The zeros written are not what is read back: the column answers with the RecIDs 1 and 2 of
    // its two records.
    for (u32 number : {0u, 0u}) {
        left->SetBlank(kKeepOldValue);
        left->get_Field(1)->get_ValueForChange(kKeepOldValue)->put_ULong(number);
        left->AddRecord();
    }
    for (u32 number : {5u, 2u}) {
        right->SetBlank(kKeepOldValue);
        right->get_Field(1)->get_ValueForChange(kKeepOldValue)->put_ULong(number);
        right->AddRecord();
    }
    smart_ptr<I_TableEx> result = Result();
    SetUnion(left, right, result);
    EXPECT_EQ(result->get_Field(1)->get_Type(), kTypeULong);
    EXPECT_EQ(result->get_Field(1)->get_Name(), String("id"));
    // The mask leaves other flag bits out of the check, so only these two are required to be set.
    const u16 flags = *query_interface<I_FieldEx>(result->get_Field(1))->get_Storage()->get_Flags();
    EXPECT_EQ(flags & (kFieldNullable | kFieldRecIDMirror), kFieldNullable | kFieldRecIDMirror);
    std::vector<u32> numbers;
    for (bool on = result->FirstRecord(); on && numbers.size() < 9; on = result->NextRecord())
        numbers.push_back(result->get_Field(1)->get_Value()->get_ULong());
    // Left gives 1 and 2, right gives 5 and 2, and the shared 2 is written once. Had the column
    // taken the result's own RecIDs, the third row would read 3 and not 5.
    EXPECT_EQ(numbers, (std::vector<u32>{1, 2, 5}));
}

TEST_F(SetOperations, ColumnsOfDifferentCategoriesOrAMissingRightColumnAreRefused) {
    struct Case {
        std::vector<ColumnSpec> left, right;
        std::string column;
    };
    // The last entry of each case is the number, counted from 1, of the first column that does not
    // match, as the exception's first text reports it. In the last case the right operand ends
    // after column 1, so column 2 is named and not 3.
    const Case cases[] = {
        {{{"a", kTypeLong}, {"b", kTypeLong}}, {{"a", kTypeLong}, {"b", kTypeString, 5}}, "2"},
        {{{"a", kTypeLong}}, {{"a", kTypeULong}}, "1"},  // signed against unsigned
        {{{"a", kTypeDate}}, {{"a", kTypeDateTime}}, "1"},
        {{{"a", kTypeLong}, {"b", kTypeLong}, {"c", kTypeLong}}, {{"a", kTypeLong}}, "2"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, operation] : kOperations) {
            std::string column;
            // The tables have no rows, so the refusal must come from the columns alone, and UNION
            // ALL must check them as the sorting forms do.
            EXPECT_EQ(CodeOf([&] { operation(NewTable(c.left), NewTable(c.right), Result()); }, &column),
                      err::kFieldCategoriesDiffer)
                << name;
            EXPECT_EQ(column, c.column) << name;
        }
    }
    // Columns of the right operand beyond the left's are left out.
    smart_ptr<I_TableEx> result = Result();
    SetUnion(NewTable({{"a", kTypeLong}}), NewTable({{"a", kTypeLong}, {"b", kTypeString, 5}}), result);
    EXPECT_EQ(result->get_FieldCount(), 1);
}

TEST(SetOperationRows, CompareRowsAnswersNoOrderForANullAndOneForNoRow) {
    auto number = [](std::optional<i64> n) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, kValueNullable);
        if (n)
            value->put_LLong(*n);
        else
            value->put_IsNull(true);
        return value;
    };
    // The fields are the columns of a table.
    auto database = make_counted<Database>(kStorageRAM);
    StoragePlace place;
    database->put_Schema(smart_ptr<I_Schema>(make_counted<FakeSchema>().get()));
    database->put_Location(place.Location("mem"));
    database->Create();
    smart_ptr<I_TableEx> table = database->CreateTableEx(String(), kTableTemporary, kStorageRAM, kTableStorageSeparate);
    FieldList fields;
    fields.AddItem(table->AddField(String("a"), kTypeLLong, kFieldNullable, nullptr));
    fields.AddItem(table->AddField(String("b"), kTypeLLong, kFieldNullable, nullptr));
    // The values are put straight into the fields and no record is added: CompareRows reads what
    // the fields hold at the moment.
    fields.get_Item(1)->put_Value(number(5));
    fields.get_Item(2)->put_Value(number(7));

    auto row = [&](std::optional<i64> a, std::optional<i64> b) {
        ArrayOfSmartPtrs<I_Value> values;
        values.AddItem(number(a));
        values.AddItem(number(b));
        return values;
    };
    // An empty list stands for no row yet, and the answer 1 places the fields after it.
    EXPECT_EQ(CompareRows(fields, ArrayOfSmartPtrs<I_Value>()), 1);
    EXPECT_EQ(CompareRows(fields, row(5, 7)), 0);
    EXPECT_EQ(CompareRows(fields, row(5, 9)), -1);
    // 5 against 4 settles the order in the first column, so 7 against 9 in the second no longer
    // matters.
    EXPECT_EQ(CompareRows(fields, row(4, 9)), 1);
    // The first columns are equal, so the comparison reaches the NULL and answers -100, a value
    // apart from -1, 0 and 1. Callers must not take it for a plain "less".
    EXPECT_EQ(CompareRows(fields, row(5, std::nullopt)), -100);
    EXPECT_EQ(CompareRows(fields, row(4, std::nullopt)), 1) << "the first column decides first";
    // Now the NULL is on the side of the fields, and the answer is the same -100.
    fields.get_Item(1)->put_IsNull(true, kKeepOldValue);
    EXPECT_EQ(CompareRows(fields, row(5, 7)), -100);
    // This test does not use the fixture, so no TearDown closes the database for it.
    database->Close();
}

}  // namespace
}  // namespace kor
