// The field searches in the cases the random model does not reach: search values of other
// types, counts within a selection, NULL search values, patterns over numbers, the lists a
// caller hands over, and distinct values. Each case runs on the index and record by record.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fields/search/search_model.h"
#include "fields/support/columns.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

// The value is an LLong whatever the column's type, so a search of a Long or Byte column has to
// bring it to the field's type first.
smart_ptr<I_Value> LLong(i64 n) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong);
    value->put_LLong(n);
    return value;
}

smart_ptr<I_Value> Real(double d) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeDouble);
    value->put_Double(d);
    return value;
}

smart_ptr<I_Value> Text(const char* text) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeString, kValueFlagsNone, 40);
    value->put_String(String(text));
    return value;
}

// The value is created nullable, since it must be able to take the NULL set on the next line.
smart_ptr<I_Value> Null() {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, kValueNullable);
    value->put_IsNull(true);
    return value;
}

// Range takes its arguments as left inclusive, left bound, right bound, right inclusive. A null
// bound leaves that end open, and the flag beside it is given as false.
smart_ptr<Range> Below(const smart_ptr<I_Value>& bound, bool inclusive) {
    return make_counted<Range>(false, nullptr, bound, inclusive);
}

smart_ptr<Range> Above(const smart_ptr<I_Value>& bound, bool inclusive) {
    return make_counted<Range>(inclusive, bound, nullptr, false);
}

// An indexed column of the given values; nullopt is NULL.
struct Column {
    // The index is switched on after all the writes, so it is built from stored records, NULLs
    // among them. Record 1 takes values[0].
    Column(VALUE_TYPE type, std::vector<std::optional<i64>> values) : table(TestTable::Make(9)) {
        table->AddSlots(u32(values.size()));
        field = AddColumn(table, "n", type, kFieldNullable);
        for (RecID rec = 1; rec <= values.size(); ++rec) {
            if (values[rec - 1])
                WriteNumber(*field, rec, *values[rec - 1]);
            else
                WriteNull(*field, rec);
        }
        field->put_Indexed(true);
    }
    // The records may be named in any order; the set only keeps which of them are in.
    smart_ptr<BitSet> Selection(std::initializer_list<RecID> records) const {
        smart_ptr<BitSet> set = table->MakeEmptySelection();
        for (RecID rec : records) set->Append(rec);
        return set;
    }

    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
};

using Search = std::function<smart_ptr<BitSet>(I_FieldEx&, bool noIndex)>;

// The search gets the noIndex flag from the runner, so one case serves both roads. An empty
// expected set also demands a null pointer as the answer.
struct Case {
    const char* what;
    Search search;
    std::set<RecID> expected;
};

void ExpectOnRoads(I_FieldEx& field, const Case& c, std::initializer_list<bool> roads) {
    // Without an index the two roads would not differ and the comparison would prove nothing, so
    // the case stops here.
    ASSERT_TRUE(field.get_Storage()->get_Index(false)) << c.what;
    for (bool noIndex : roads) {
        const smart_ptr<BitSet> found = c.search(field, noIndex);
        EXPECT_EQ(Members(found), c.expected) << c.what << (noIndex ? ", records" : ", index");
        // Comparing members alone cannot tell an empty set from no set; this line demands a null
        // pointer exactly when nothing is expected.
        EXPECT_EQ(found == nullptr, c.expected.empty()) << c.what << (noIndex ? ", records" : ", index");
    }
}

void ExpectOnBothRoads(I_FieldEx& field, const Case& c) { ExpectOnRoads(field, c, {true, false}); }

TEST(FieldSearch, TakesAnIntegerColumnByTheTrueValueOfWhatIsSearchedFor) {
    Column longs(kTypeLong, {1, 2, 3, std::nullopt});
    // A bound or value that no Long equals must not be rounded: "< 2.5" finds 1 and 2, while "=
    // 2.5" finds nothing. 2^32 + 2 cut to its low 32 bits would be 2 and would find record 2, so
    // that case expects none. Record 4 is NULL and appears in no answer, not even for "<>".
    const Case longCases[] = {
        {"= 2.5", [](I_FieldEx& f, bool n) { return f.FindValue(Real(2.5), nullptr, n); }, {}},
        {"= 2.0", [](I_FieldEx& f, bool n) { return f.FindValue(Real(2.0), nullptr, n); }, {2}},
        {"= '2'", [](I_FieldEx& f, bool n) { return f.FindValue(Text("2"), nullptr, n); }, {2}},
        {"< 2.5", [](I_FieldEx& f, bool n) { return f.FindRange(Below(Real(2.5), false), nullptr, n); }, {1, 2}},
        {"<= 2.0", [](I_FieldEx& f, bool n) { return f.FindRange(Below(Real(2.0), true), nullptr, n); }, {1, 2}},
        {"< 2.0", [](I_FieldEx& f, bool n) { return f.FindRange(Below(Real(2.0), false), nullptr, n); }, {1}},
        {"> 2.5", [](I_FieldEx& f, bool n) { return f.FindRange(Above(Real(2.5), false), nullptr, n); }, {3}},
        {"<> 2.5", [](I_FieldEx& f, bool n) { return f.FindNotValue(Real(2.5), nullptr, n); }, {1, 2, 3}},
        {"<> 2", [](I_FieldEx& f, bool n) { return f.FindNotValue(LLong(2), nullptr, n); }, {1, 3}},
        {"> 2^40", [](I_FieldEx& f, bool n) { return f.FindRange(Above(LLong(i64(1) << 40), true), nullptr, n); }, {}},
        {"< 2^40",
         [](I_FieldEx& f, bool n) { return f.FindRange(Below(LLong(i64(1) << 40), true), nullptr, n); },
         {1, 2, 3}},
        {"= 2^32 + 2", [](I_FieldEx& f, bool n) { return f.FindValue(LLong((i64(1) << 32) + 2), nullptr, n); }, {}},
    };
    for (const Case& c : longCases) ExpectOnBothRoads(*longs.field, c);

    // The stored values are chosen to expose narrowing: 300 modulo 256 is 44, so a cut search
    // value would find record 1. Read as a signed byte, 200 would be -56, found by "< 0" and
    // missed by "> -1".
    Column bytes(kTypeByte, {44, 200, std::nullopt});
    const Case byteCases[] = {
        {"= 300", [](I_FieldEx& f, bool n) { return f.FindValue(LLong(300), nullptr, n); }, {}},
        {"= 44", [](I_FieldEx& f, bool n) { return f.FindValue(LLong(44), nullptr, n); }, {1}},
        {"< 300", [](I_FieldEx& f, bool n) { return f.FindRange(Below(LLong(300), false), nullptr, n); }, {1, 2}},
        {"> -1", [](I_FieldEx& f, bool n) { return f.FindRange(Above(LLong(-1), false), nullptr, n); }, {1, 2}},
        {"< 0", [](I_FieldEx& f, bool n) { return f.FindRange(Below(LLong(0), false), nullptr, n); }, {}},
        {"<> 300", [](I_FieldEx& f, bool n) { return f.FindNotValue(LLong(300), nullptr, n); }, {1, 2}},
    };
    for (const Case& c : byteCases) ExpectOnBothRoads(*bytes.field, c);
    // Numbers are never refused by the room of the value that carries them.
    for (bool noIndex : {true, false}) {
        // FindFirstValue answers with a record number, and 0 means that none was found.
        EXPECT_EQ(bytes.field->FindFirstValue(LLong(200), nullptr, noIndex), 2u);
        EXPECT_EQ(bytes.field->FindFirstValue(LLong(300), nullptr, noIndex), 0u);
    }
}

TEST(FieldSearch, FindsAndCountsAValueWithinTheSelectionOnly) {
    // Records 1 to 3 hold 7 and record 4 holds 8, so the selection {1, 4} counts one match and {4}
    // none, although the column has three.
    Column column(kTypeLong, {7, 7, 7, 8});
    struct CountCase {
        std::initializer_list<RecID> selection;
        u32 count;
    };
    for (const CountCase& c : {CountCase{{1, 4}, 1}, CountCase{{4}, 0}, CountCase{{1, 2, 3}, 3}}) {
        for (bool noIndex : {true, false}) {
            const smart_ptr<BitSet> selection = column.Selection(c.selection);
            // The start value 99 shows that the search writes the count itself, also when it is 0.
            u32 count = 99;
            EXPECT_EQ(column.field->ValueExists(LLong(7), selection, &count, noIndex), c.count > 0);
            EXPECT_EQ(count, c.count) << noIndex;
            // The count is optional: with a null pointer the answer must be the same.
            EXPECT_EQ(column.field->ValueExists(LLong(7), selection, nullptr, noIndex), c.count > 0);
            // Each selection with a match begins with its lowest record holding 7, so its first
            // element is the expected record.
            EXPECT_EQ(column.field->FindFirstValue(LLong(7), selection, noIndex),
                      c.count > 0 ? *c.selection.begin() : 0);
        }
    }
}

TEST(FieldSearch, NeverMatchesANullSearchValue) {
    Column column(kTypeLong, {std::nullopt, 5, std::nullopt});
    // "<> NULL" must not find even record 2, which holds 5. In the IN list the NULL item matches
    // nothing, not the NULL records 1 and 3 either, while 5 still finds record 2.
    const Case cases[] = {
        {"= NULL", [](I_FieldEx& f, bool n) { return f.FindValue(Null(), nullptr, n); }, {}},
        {"<> NULL", [](I_FieldEx& f, bool n) { return f.FindNotValue(Null(), nullptr, n); }, {}},
        {"< NULL", [](I_FieldEx& f, bool n) { return f.FindRange(Below(Null(), true), nullptr, n); }, {}},
        {"IN (NULL, 5)",
         [](I_FieldEx& f, bool n) {
             // The list is built anew on each call because a search may convert the items of the
             // list it is given.
             auto list = make_counted<ValueList>();
             list->AddItem(Null());
             list->AddItem(LLong(5));
             return f.FindValues(list, nullptr, n);
         },
         {2}},
    };
    for (const Case& c : cases) ExpectOnBothRoads(*column.field, c);
    for (bool noIndex : {true, false}) {
        u32 count = 99;
        EXPECT_FALSE(column.field->ValueExists(Null(), nullptr, &count, noIndex));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(column.field->FindFirstValue(Null(), nullptr, noIndex), 0u);
    }
}

TEST(FieldSearch, MatchesPatternsAgainstTheTextOfNumbersAndKeepsTheCallersPattern) {
    Column column(kTypeLong, {4, 44, 14, std::nullopt, -4});
    // This one value serves both roads of the first case, so a pattern altered by the first search
    // would spoil the second.
    const smart_ptr<I_Value> prefix = Text("4%");
    // The pattern meets the number's decimal text, sign included: "_4" needs exactly two
    // characters and so finds 44, 14 and -4 but not 4. "%" finds every number but not the NULL in
    // record 4. With '!' as the escape, "!-4" stands for the plain text "-4".
    const Case cases[] = {
        {"LIKE 4%", [&](I_FieldEx& f, bool n) { return f.FindLike(prefix, 0, nullptr, n); }, {1, 2}},
        {"LIKE %4", [](I_FieldEx& f, bool n) { return f.FindLike(Text("%4"), 0, nullptr, n); }, {1, 2, 3, 5}},
        {"LIKE _4", [](I_FieldEx& f, bool n) { return f.FindLike(Text("_4"), 0, nullptr, n); }, {2, 3, 5}},
        {"LIKE %", [](I_FieldEx& f, bool n) { return f.FindLike(Text("%"), 0, nullptr, n); }, {1, 2, 3, 5}},
        {"LIKE !-4 escaped", [](I_FieldEx& f, bool n) { return f.FindLike(Text("!-4"), u'!', nullptr, n); }, {5}},
        {"REGEX ^1", [](I_FieldEx& f, bool n) { return f.FindRegEx(Text("^1"), nullptr, n); }, {3}},
        {"REGEX 4$ within",
         [&](I_FieldEx& f, bool n) {
             // Record 4 is selected but NULL, and records 1, 3 and 5 match but are not selected,
             // which leaves record 2.
             return f.FindRegEx(Text("4$"), column.Selection({2, 4}), n);
         },
         {2}},
    };
    for (const Case& c : cases) ExpectOnBothRoads(*column.field, c);
    // The length is still that of "4%", so the searches did not change the caller's value.
    EXPECT_EQ(prefix->get_StringLength(), 2u);
}

TEST(FieldSearch, LeavesTheItemsOfTheCallersListsInTheFieldsType) {
    Column column(kTypeLong, {1, 2, 3});
    auto values = make_counted<ValueList>();
    values->AddItem(Real(2.0));
    values->AddItem(Real(2.5));
    values->AddItem(LLong(3));
    auto ranges = make_counted<RangeList>();
    ranges->AddItem(Below(Real(1.5), true));
    // The value 2.0 finds record 2, 3 finds record 3 and the range up to 1.5 finds record 1; 2.5
    // adds nothing.
    EXPECT_EQ(Members(column.field->FindValuesAndRanges(values, ranges, nullptr, false)), (std::set<RecID>{1, 2, 3}));
    // The conversion is done in the caller's own list: the item put in as Double 2.0 is now a Long
    // 2.
    EXPECT_EQ(values->get_Item(1)->get_Type(), kTypeLong);
    EXPECT_EQ(values->get_Item(1)->get_LLong(), 2);
    // 2.5 has no Long that equals it: it stays as it was given.
    EXPECT_EQ(values->get_Item(2)->get_Type(), kTypeDouble);
    EXPECT_EQ(values->get_Item(3)->get_Type(), kTypeLong);
    EXPECT_EQ(ranges->get_Item(1)->get_RightValue()->get_Type(), kTypeLong);
    // The bound 1.5 has become 1. For whole numbers "<= 1.5" and "<= 1" hold the same values, so
    // the answer does not change.
    EXPECT_EQ(ranges->get_Item(1)->get_RightValue()->get_LLong(), 1);
}

TEST(FieldSearch, AnswersNullsWithinTheSelectionAndEveryRecordWithoutNulls) {
    Column column(kTypeLong, {1, std::nullopt, 3, std::nullopt});
    // Record 4 was NULL as well; once deleted it must be missing from the NULLs found.
    column.table->KillRecord(4);
    EXPECT_EQ(Members(column.field->FindNulls(nullptr)), std::set<RecID>{2});
    // With NULLs in the column, an answer without records is a null pointer, here and for
    // FindNotNulls over {2}.
    EXPECT_EQ(column.field->FindNulls(column.Selection({1, 3})), nullptr);
    EXPECT_EQ(Members(column.field->FindNotNulls(column.Selection({1, 2}))), std::set<RecID>{1});
    EXPECT_EQ(column.field->FindNotNulls(column.Selection({2})), nullptr);

    Column full(kTypeLong, {5, 6, 7});
    // A column without NULLs must still leave deleted records out of the answer.
    full.table->KillRecord(2);
    EXPECT_EQ(Members(full.field->FindNotNulls(nullptr)), (std::set<RecID>{1, 3}));
    // Without NULLs the answer is a set, also an empty one.
    const smart_ptr<BitSet> none = full.field->FindNotNulls(full.Selection({}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get_IsEmpty());
}

TEST(FieldSearch, KeepsTheLowestRecordOfEachDistinctValue) {
    Column column(kTypeLong, {5, 9, 2, 9, 5, 2, 2, 8});
    // 5 is first held by record 1, 9 by record 2, 2 by record 3 and 8 by record 8.
    EXPECT_EQ(Members(column.field->FindDistinct(nullptr)), (std::set<RecID>{1, 2, 3, 8}));
    // The lowest record is sought within the selection: 9 is in records 2 and 4, which keeps 2; 5
    // is left with record 5 and 2 with record 7, though lower records outside hold them.
    EXPECT_EQ(Members(column.field->FindDistinct(column.Selection({7, 4, 2, 5}))), (std::set<RecID>{2, 5, 7}));
    EXPECT_EQ(Members(column.field->FindDistinct(column.Selection({6, 7}))), std::set<RecID>{6});
    EXPECT_EQ(column.field->FindDistinct(column.Selection({})), nullptr);

    // A column without records gives a null pointer too, just like the empty selection above.
    Column empty(kTypeLong, {});
    EXPECT_EQ(empty.field->FindDistinct(nullptr), nullptr);
}

}  // namespace
}  // namespace kor::test
