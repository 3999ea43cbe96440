// The searches and selections a host makes on a table of every column kind, held against a
// plain model: each column draws its values from a short list written in ascending order, so
// that a record's value is its place in that list (or NULL), and every search is answered by
// comparing places. Records die before and after the indexes are built, others are added and
// changed after, and the same records live in a table without indexes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/sort/sort_order.h"
#include "kor/fld_string.h"
#include "kor/kor.h"
#include "kor/link.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"
#include "kshared/values/value_string.h"
#include "support/sql_database_test.h"

namespace kor::test {
namespace {

// Name and type are pasted as they stand into CREATE TABLE, and the pool's texts are what gets
// written to the field and searched for. Since a record's value is kept as its place in the pool,
// the pool's order has to be the order in which the database compares the column's values, or the
// range and sort checks would fail.
struct Column {
    const char* name;
    const char* type;
    // Ascending, no two equal.
    std::vector<std::u16string> pool;
    // Turns on the LIKE and substring checks, which need a field that answers to I_FldString.
    bool text = false;
    // A calculated column that reads the column at this place in the list; -1 for a stored one.
    int copyOf = -1;
};

// Texts order by the collation: letter case after the letter, an accent after the case.
const std::vector<std::u16string> kTexts = {u"", u"a", u"A", u"ab", u"aB", u"Ab", u"b", u"e", u"E", u"é", u"éa", u"f"};

// Positions count here: copyOf names a column by its index (4 is i, 10 is dt, 14 is v), and tests
// below use index 0 for b and index 4 for i. A column put in the middle shifts them all. A
// calculated column must come after the one it reads and have the same pool, because the place is
// carried over unchanged.
const std::vector<Column> kColumns = {
    {"b", "BOOLEAN", {u"0", u"1"}},
    {"y", "TINYINT", {u"0", u"1", u"42", u"255"}},
    {"s", "SMALLINT", {u"-32768", u"-1", u"0", u"7", u"32767"}},
    {"us", "SMALLINT UNSIGNED", {u"0", u"9", u"65535"}},
    {"i", "INT", {u"-2147483648", u"-5", u"0", u"3", u"2147483647"}},
    {"ui", "INT UNSIGNED", {u"0", u"1", u"4000000000", u"4294967295"}},
    {"ll", "BIGINT", {u"-9223372036854775808", u"-1", u"0", u"9007199254740993", u"9223372036854775807"}},
    {"ull", "BIGINT UNSIGNED", {u"0", u"9223372036854775808", u"18446744073709551615"}},
    {"f", "FLOAT", {u"-3.5", u"-0.25", u"0", u"0.5", u"10000000000"}},
    {"d", "DOUBLE", {u"-1e300", u"-2.5", u"0", u"1e-300", u"0.1", u"1e300"}},
    {"dt", "DATE", {u"1969-12-31", u"2000-01-31", u"2000-02-01", u"2024-02-29"}},
    {"tm", "TIME", {u"00:00:00", u"09:30:00", u"12:00:01", u"23:59:59"}},
    {"ts",
     "DATETIME",
     {u"1999-12-31 23:59:59", u"2000-01-01 00:00:00", u"2000-01-01 00:00:01", u"2024-02-29 12:00:00"}},
    {"c", "STRING(4)", kTexts, true},
    {"v", "VARCHAR(4)", kTexts, true},
    {"tx", "TEXT", kTexts, true},
    {"mi", "INT METHOD('i')", {u"-2147483648", u"-5", u"0", u"3", u"2147483647"}, false, 4},
    {"mv", "VARCHAR(4) METHOD('v')", kTexts, true, 14},
    {"mdt", "DATE METHOD('dt')", {u"1969-12-31", u"2000-01-31", u"2000-02-01", u"2024-02-29"}, false, 10},
};

// Being below every place, -1 also gives NULL its rank when ExpectSorted compares places as plain
// integers. It must never be used to index a pool, so tests for kNull come before any pool lookup.
constexpr int kNull = -1;

// The records of one table: the place of each column's value, or kNull, by RecID from 1.
struct TableModel {
    // The map iterates in ascending RecID, and the results built from it are compared with ordered
    // answers such as record walks and limited searches.
    std::map<RecID, std::vector<int>> live;

    // A null selection stands for all live records, while an empty one lets nothing through. The
    // test is handed the places of the whole record, so the caller picks the column itself.
    template <class Test>
    std::set<RecID> Where(const std::set<RecID>* selection, Test test) const {
        std::set<RecID> found;
        for (const auto& [rec, places] : live)
            if ((!selection || selection->contains(rec)) && test(places)) found.insert(rec);
        return found;
    }
};

// A null result counts as no records, so a search may answer with either null or an empty set.
// Order is lost here; Ordered is for the answers in which it matters.
std::set<RecID> Members(const smart_ptr<BitSet>& set) {
    std::set<RecID> members;
    if (set) set->ForEach_1_Bit([&](RecID rec) { members.insert(rec); });
    return members;
}

// Keeps the sequence and any repeated RecID as delivered, so that a wrong order or a record given
// twice shows up in the comparison.
std::vector<RecID> Ordered(const smart_ptr<ArraySet>& set) {
    return set ? std::vector<RecID>(set->begin(), set->end()) : std::vector<RecID>();
}

// Every change goes to both tables and to the model in one step through Add, Update and Delete; a
// test that writes to the tables directly has to bring the model along itself. The Expect methods
// then ask both tables the same questions. GoogleTest builds a new fixture for each test, so no
// records carry over.
class HostSearchModel : public SqlDatabaseTest {
protected:
    // Both tables start with the same columns and without indexes; "ix" gets its own later through
    // put_Indexed, so that a test can decide whether records exist before they are built.
    HostSearchModel() {
        std::string columns;
        for (const Column& column : kColumns)
            columns += std::string(columns.empty() ? "" : ", ") + column.name + " " + column.type;
        for (const char* name : {"ix", "plain"}) Run(std::string("CREATE TABLE ") + name + " (" + columns + ")");
        indexed = db->get_Table(String("ix"));
        plain = db->get_Table(String("plain"));
    }

    // Cloning the field's own value gives one of the column's type, which then reads the pool's
    // text. The place must be a real one: kNull would index the pool at -1.
    smart_ptr<I_Value> ValueFor(const smart_ptr<I_Table>& table, size_t column, int place) {
        smart_ptr<I_Value> value = table->get_Field(String(kColumns[column].name))->get_Value()->Clone(false);
        value->put_String(String(std::u16string_view(kColumns[column].pool[place])));
        return value;
    }

    // About one stored value in six is NULL; the rest are spread over the pool. A calculated
    // column draws nothing and repeats the place already pushed for its source, NULL included,
    // which is why the source has to come earlier in the list.
    std::vector<int> RandomPlaces() {
        std::vector<int> places;
        for (const Column& column : kColumns)
            places.push_back(column.copyOf >= 0  ? places[column.copyOf]
                             : random() % 6 == 0 ? kNull
                                                 : int(random() % column.pool.size()));
        return places;
    }

    // Fills the table's current record only. The caller first chooses it with SetBlank or
    // put_RecID and afterwards stores it with AddRecord, UpdateRecord or UpdateRecords. Calculated
    // columns are passed over, as their values come from their formula.
    void Put(const smart_ptr<I_Table>& table, const std::vector<int>& places) {
        for (size_t c = 0; c < kColumns.size(); ++c) {
            if (kColumns[c].copyOf >= 0) continue;
            const smart_ptr<I_Field> field = table->get_Field(String(kColumns[c].name));
            if (places[c] == kNull)
                field->put_IsNull(true, kKeepOldValue);
            else
                field->get_ValueForChange(kKeepOldValue)
                    ->put_String(String(std::u16string_view(kColumns[c].pool[places[c]])));
        }
    }

    // The same record into both tables.
    void Add() {
        // Drawn once, ahead of the loop, so that both tables receive the same record.
        const std::vector<int> places = RandomPlaces();
        RecID rec = 0;
        for (const smart_ptr<I_Table>& table : {indexed, plain}) {
            table->SetBlank(kKeepOldValue);
            Put(table, places);
            // The number from the last table is the one kept. The model has a single RecID per
            // record, so this relies on both tables numbering alike, which they can do because
            // they go through the same additions and deletions in the same order.
            rec = table->AddRecord();
        }
        ASSERT_EQ(indexed->get_RecordCount(), plain->get_RecordCount());
        model.live[rec] = places;
        dead.erase(rec);  // a slot freed by a deletion may take the new record
    }
    void Update(RecID rec) {
        const std::vector<int> places = RandomPlaces();
        for (const smart_ptr<I_Table>& table : {indexed, plain}) {
            // Makes the record current before Put writes to its fields; without this the values
            // would land in whatever record the table stood on.
            table->put_RecID(rec);
            Put(table, places);
            table->UpdateRecord(rec);
        }
        model.live[rec] = places;
    }
    void Delete(RecID rec) {
        for (const smart_ptr<I_Table>& table : {indexed, plain}) table->DeleteRecord(rec);
        model.live.erase(rec);
        // Remembered so that RandomSelection can offer RecIDs whose record is gone.
        dead.insert(rec);
    }
    // Some live records at random.
    std::vector<RecID> Some(u32 oneIn) {
        // The picks are gathered into a vector of their own, so a caller can pass them to Delete
        // while looping; Delete erases from model.live, which would invalidate a loop over the map
        // itself.
        std::vector<RecID> picked;
        for (const auto& [rec, places] : model.live)
            if (random() % oneIn == 0) picked.push_back(rec);
        return picked;
    }

    // Records added, some dead, then indexes, then more added, changed and dead.
    void Fill() {
        for (int i = 0; i < 160; ++i) Add();
        // About one record in six goes before any index exists, so building the indexes meets
        // slots without a live record.
        for (RecID rec : Some(6)) Delete(rec);
        for (const Column& column : kColumns)
            if (column.copyOf < 0) indexed->get_Field(String(column.name))->put_Indexed(true);
        // These additions, and the changes and deletions after them, reach indexes that already
        // exist, so their upkeep is tested as well as their construction.
        for (int i = 0; i < 80; ++i) Add();
        for (RecID rec : Some(8)) Update(rec);
        for (RecID rec : Some(9)) Delete(rec);
    }

    // A selection of live records at random, with records that died after it was made and
    // slots the table does not have.
    std::pair<smart_ptr<BitSet>, std::set<RecID>> RandomSelection(const smart_ptr<I_Table>& table) {
        const u32 slots = table->get_PhysicalRecordCount();
        // The set has room for 70 numbers past the last slot, and four of them are put in: with
        // 200 slots these are 201, 224, 247 and 270.
        smart_ptr<BitSet> selection = make_counted<BitSet>(slots + 70);
        for (u32 beyond = slots + 1; beyond <= slots + 70; beyond += 23) selection->Append(beyond);
        // The part of the selection that a search may answer with. Dead and surplus numbers go
        // into the bit set but not in here, so any of them turning up in a result fails the
        // comparison. The pair holds for the moment it is made: after further writes a new one is
        // needed.
        std::set<RecID> within;
        for (const auto& [rec, places] : model.live)
            if (random() % 2) {
                selection->Append(rec);
                within.insert(rec);
            }
        for (RecID rec : dead)
            if (random() % 2) selection->Append(rec);
        return {selection, within};
    }

    // For each column, asks every kind of search with and without the selection, and where the
    // call takes noIndex, both ways. The plain table has no index to use, so its two rounds must
    // agree; in the indexed one they set the index against a pass over the records.
    void ExpectSearchesAsTheModel() {
        for (const smart_ptr<I_Table>& table : {indexed, plain}) {
            auto [selection, within] = RandomSelection(table);
            for (size_t c = 0; c < kColumns.size(); ++c) {
                const smart_ptr<I_Field> field = table->get_Field(String(kColumns[c].name));
                const int size = int(kColumns[c].pool.size());
                for (const bool selected : {false, true}) {
                    const smart_ptr<BitSet> sel = selected ? selection : nullptr;
                    const std::set<RecID>* in = selected ? &within : nullptr;
                    for (const bool noIndex : {true, false}) {
                        SCOPED_TRACE(testing::Message() << table->get_Name().toUTF8() << "." << kColumns[c].name
                                                        << (selected ? " within a selection" : "")
                                                        << (noIndex ? " record by record" : ""));
                        for (int x = 0; x < size; ++x) {
                            // NULL never equals a place, since x starts at 0, so no separate test
                            // for it is needed here.
                            const std::set<RecID> equal = model.Where(in, [&](auto& p) { return p[c] == x; });
                            EXPECT_EQ(Members(field->FindValue(ValueFor(table, c, x), sel, noIndex)), equal)
                                << "= " << x;
                            // The value as a text, which the field reads in its own type.
                            smart_ptr<I_Value> spelled = CreateValue_String(kValueFlagsNone, 40);
                            spelled->put_String(String(std::u16string_view(kColumns[c].pool[x])));
                            EXPECT_EQ(Members(field->FindValue(spelled, sel, noIndex)), equal) << "= '" << x << "'";
                            // NULL belongs neither to the equal records nor to the unequal ones.
                            // For b with x = 1 the answer is the records holding 0, not all those
                            // that fail to hold 1.
                            EXPECT_EQ(Members(field->FindNotValue(ValueFor(table, c, x), sel, noIndex)),
                                      model.Where(in, [&](auto& p) { return p[c] != kNull && p[c] != x; }))
                                << "<> " << x;
                            // Starts at a number far above any count these tables reach, so a call
                            // that leaves the variable untouched is noticed even when nothing
                            // matches.
                            u32 count = 0xDEAD;
                            field->ValueExists(ValueFor(table, c, x), sel, &count, noIndex);
                            EXPECT_EQ(count, equal.size()) << "count of " << x;
                            // RecIDs begin at 1, which leaves 0 to say that nothing was found.
                            // Otherwise the lowest matching RecID is expected, the first of the
                            // ordered set.
                            EXPECT_EQ(field->FindFirstValue(ValueFor(table, c, x), sel, noIndex),
                                      equal.empty() ? 0 : *equal.begin())
                                << "first " << x;
                        }
                        for (int round = 0; round < 6; ++round) {
                            // Each bound is a place or -1 for no bound: with four values, random()
                            // % 5 - 1 gives -1 to 3. Nothing keeps low at or below high, so
                            // reversed ranges, which must find nothing, are tried too.
                            const int low = int(random() % (size + 1)) - 1, high = int(random() % (size + 1)) - 1;
                            const bool lowIn = random() % 2, highIn = random() % 2;
                            // The flags at the two ends say whether the bound itself belongs to
                            // the range. For a missing bound the flag is held at false.
                            const smart_ptr<Range> range = make_counted<Range>(
                                lowIn && low >= 0, low >= 0 ? ValueFor(table, c, low) : nullptr,
                                high >= 0 ? ValueFor(table, c, high) : nullptr, highIn && high >= 0);
                            // With low = 1 excluded and high = 3 included, places 2 and 3 pass.
                            // NULL is turned away first: as -1 it would otherwise slip under the
                            // upper bound of a range without a lower one. With both bounds
                            // missing, every record that is not NULL is expected.
                            const std::set<RecID> inRange = model.Where(in, [&](auto& p) {
                                if (p[c] == kNull) return false;
                                if (low >= 0 && (lowIn ? p[c] < low : p[c] <= low)) return false;
                                if (high >= 0 && (highIn ? p[c] > high : p[c] >= high)) return false;
                                return true;
                            });
                            EXPECT_EQ(Members(field->FindRange(range, sel, noIndex)), inRange)
                                << range->get_String().toUTF8();
                            // Runs from 0 to 4, and 0 is taken literally: the expected list is
                            // then empty, not unlimited.
                            const u32 limit = random() % 5;
                            std::vector<RecID> firsts(inRange.begin(), inRange.end());
                            // Cuts the ascending list down to the lowest RecIDs; the min keeps
                            // resize from padding a shorter list with zeros.
                            firsts.resize(std::min<size_t>(firsts.size(), limit));
                            EXPECT_EQ(Ordered(field->FindRangeAsArraySet(range, sel, limit, noIndex)), firsts)
                                << range->get_String().toUTF8() << " limit " << limit;

                            // The range with two values, one of them perhaps in it, and a second range.
                            const int y = int(random() % size), z = int(random() % size);
                            // The second range is (from, to], which covers the single place after
                            // from. With four values, from = 1 gives place 2, while from = 3 gives
                            // to = 3 and so a range that holds nothing.
                            const int from = int(random() % size), to = std::min(size - 1, from + 1);
                            auto values = make_counted<ArrayOfSmartPtrs<I_Value>>();
                            values->AddItem(ValueFor(table, c, y));
                            values->AddItem(ValueFor(table, c, z));
                            auto ranges = make_counted<RangeList>();
                            ranges->AddItem(range);
                            ranges->AddItem(
                                make_counted<Range>(false, ValueFor(table, c, from), ValueFor(table, c, to), true));
                            // The values and the second range are joined here and the first range
                            // is merged in below. The parts often overlap, and y may equal z, yet
                            // a record belongs to the union once.
                            std::set<RecID> either = model.Where(in, [&](auto& p) {
                                return p[c] != kNull && (p[c] == y || p[c] == z || (p[c] > from && p[c] <= to));
                            });
                            either.insert(inRange.begin(), inRange.end());
                            EXPECT_EQ(Members(field->FindValuesAndRanges(values, ranges, sel, noIndex)), either)
                                << y << ", " << z << ", " << range->get_String().toUTF8() << ", (" << from << ", " << to
                                << "]";
                            // The same limit applied to a single value: the lowest RecIDs holding
                            // y, in ascending order.
                            const std::set<RecID> ys = model.Where(in, [&](auto& p) { return p[c] == y; });
                            std::vector<RecID> firstYs(ys.begin(), ys.end());
                            firstYs.resize(std::min<size_t>(firstYs.size(), limit));
                            EXPECT_EQ(Ordered(field->FindValueAsArraySet(ValueFor(table, c, y), sel, limit, noIndex)),
                                      firstYs)
                                << y << " limit " << limit;
                        }
                    }
                    // Stands outside the noIndex loop because the text checks go through both ways
                    // themselves.
                    if (kColumns[c].text) ExpectTextSearchesAsTheModel(table, c, sel, in);
                    EXPECT_EQ(Members(field->FindNulls(sel)), model.Where(in, [&](auto& p) { return p[c] == kNull; }));
                    EXPECT_EQ(Members(field->FindNotNulls(sel)),
                              model.Where(in, [&](auto& p) { return p[c] != kNull; }));
                    if (selected) {
                        // FindNotNullsInTable is held to the opposite of the selection: live
                        // records outside it whose value is not NULL. FindNotNulls just above
                        // answers from inside it.
                        std::set<RecID> outside;
                        for (const auto& [rec, places] : model.live)
                            if (!within.contains(rec) && places[c] != kNull) outside.insert(rec);
                        EXPECT_EQ(Members(field->FindNotNullsInTable(sel)), outside);
                    }
                    // One record stands for each different value, the one with the lowest RecID,
                    // and NULL counts as a value of its own. Places 2, NULL, 2 in records 1, 2, 3
                    // give records 1 and 2.
                    std::set<RecID> firsts;
                    std::set<int> seen;
                    for (RecID rec : model.Where(in, [](auto&) { return true; }))
                        if (seen.insert(model.live.at(rec)[c]).second) firsts.insert(rec);
                    EXPECT_EQ(Members(field->FindDistinct(sel)), firsts);
                }
            }
        }
    }

    // LIKE tells letter case and accents apart, as = does; so do the three substring searches.
    void ExpectTextSearchesAsTheModel(const smart_ptr<I_Table>& table, size_t c, const smart_ptr<BitSet>& sel,
                                      const std::set<RecID>* in) {
        const smart_ptr<I_Field> field = table->get_Field(String(kColumns[c].name));
        const smart_ptr<I_FldString> text = query_interface<I_FldString>(field.get());
        // ASSERT_TRUE leaves this method at once, so the searches below are not called through a
        // null pointer; the caller goes on with its other checks.
        ASSERT_TRUE(text);
        // Answers a text search from the pool's own texts with a plain function. The NULL test
        // must stay first in the condition, as the pool lookup after it needs a real place.
        auto holds = [&](const std::u16string& pattern, auto test) {
            return model.Where(in, [&](auto& p) { return p[c] != kNull && test(kColumns[c].pool[p[c]], pattern); });
        };
        // Does for any text what ValueFor does for a place, since most patterns are not in a pool.
        auto value = [&](const std::u16string& t) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            v->put_String(String(std::u16string_view(t)));
            return v;
        };
        // The pool decides what these prove. "%" takes every text that is not NULL, the empty one
        // included, and "" takes the empty one alone. "_B" finds "aB" but not "ab" or "Ab". "e_"
        // finds nothing, because "éa" starts with another letter.
        for (const std::u16string pattern :
             {u"%", u"_", u"a%", u"A%", u"%b", u"_B", u"%a%", u"é%", u"e_", u"", u"ab"}) {
            for (const bool noIndex : {true, false})
                EXPECT_EQ(Members(field->FindLike(value(pattern), u'\\', sel, noIndex)), holds(pattern, Like))
                    << "LIKE " << String(std::u16string_view(pattern)).toUTF8() << (noIndex ? " record by record" : "");
        }
        for (const std::u16string part : {u"a", u"A", u"b", u"é", u"ab", u"aB"}) {
            // The three comparisons go by exact characters, so "a" is not found in "A" and "é" is
            // not found in "e".
            const auto starts = [](const std::u16string& t, const std::u16string& x) { return t.starts_with(x); };
            const auto ends = [](const std::u16string& t, const std::u16string& x) { return t.ends_with(x); };
            const auto contains = [](const std::u16string& t, const std::u16string& x) {
                return t.find(x) != std::u16string::npos;
            };
            const std::string shown = String(std::u16string_view(part)).toUTF8();
            for (const u32 noIndex : {1u, 0u}) {
                EXPECT_EQ(Members(text->FindStartsWith(value(part), sel, noIndex)), holds(part, starts)) << shown;
                EXPECT_EQ(Members(text->FindEndsWith(value(part), sel, noIndex)), holds(part, ends)) << shown;
                EXPECT_EQ(Members(text->FindContains(value(part), sel, noIndex)), holds(part, contains)) << shown;
            }
        }
    }

    // "%" any run of characters, "_" one character.
    static bool Like(const std::u16string& t, const std::u16string& p) {
        // Ends the recursion: a used-up pattern fits when the text is used up as well.
        if (p.empty()) return t.empty();
        if (p[0] == u'%') {
            // Lets "%" swallow 0, 1, 2 and more characters up to the whole text, hence the <=. For
            // "aB" and "%B", taking nothing leaves "aB" against "B", which fails, and taking one
            // leaves "B" against "B", which fits.
            for (size_t i = 0; i <= t.size(); ++i)
                if (Like(t.substr(i), p.substr(1))) return true;
            return false;
        }
        // The emptiness test has to come first: substr(1) on an empty text throws. A backslash has
        // no special meaning here, so the patterns compared through this function must do without
        // one.
        return !t.empty() && (p[0] == u'_' || p[0] == t[0]) && Like(t.substr(1), p.substr(1));
    }

    void ExpectSelectionsAsTheModel() {
        // Every live record, in ascending order; the walks, the sorts and the complement below are
        // all measured against it.
        const std::set<RecID> all = model.Where(nullptr, [](auto&) { return true; });
        for (const smart_ptr<I_Table>& table : {indexed, plain}) {
            SCOPED_TRACE(table->get_Name().toUTF8());
            EXPECT_EQ(table->get_RecordCount(), all.size());
            EXPECT_EQ(Members(table->SelectAllRecords()), all);
            auto [selection, within] = RandomSelection(table);
            std::set<RecID> others;
            // set_difference needs both inputs sorted, which std::set provides. The dead and
            // surplus numbers in the bit set must make no difference to the complement.
            std::set_difference(all.begin(), all.end(), within.begin(), within.end(),
                                std::inserter(others, others.begin()));
            EXPECT_EQ(Members(table->SelectAllRecordsExcept(selection)), others);

            std::vector<RecID> walked;
            // The walk is expected to visit live records in ascending RecID and to step over
            // deleted ones; the second walk has to give the exact reverse. In a table without
            // records the first call already returns false.
            for (bool on = table->FirstRecord(); on; on = table->NextRecord()) walked.push_back(table->get_RecID());
            EXPECT_EQ(walked, std::vector<RecID>(all.begin(), all.end()));
            walked.clear();
            for (bool on = table->LastRecord(); on; on = table->PrevRecord()) walked.push_back(table->get_RecID());
            EXPECT_EQ(walked, std::vector<RecID>(all.rbegin(), all.rend()));

            for (size_t c = 0; c < kColumns.size(); ++c) {
                const smart_ptr<I_Field> field = table->get_Field(String(kColumns[c].name));
                for (const bool ascending : {true, false}) {
                    for (const bool selected : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << "sort by " << kColumns[c].name << (ascending ? "" : " descending")
                                     << (selected ? " of a selection" : ""));
                        // An empty set pointer asks for the whole table, so all live records are
                        // expected back. The selection, with its dead and surplus numbers, must
                        // give just its live ones.
                        const std::vector<RecID> sorted = Ordered(
                            table->Sort(selected ? smart_ptr<Set>(selection) : smart_ptr<Set>(), field, ascending));
                        ExpectSorted(sorted, selected ? within : all, {{c, ascending}});
                    }
                }
                // With a second key and a third.
                const size_t second = (c + 5) % kColumns.size(), third = (c + 11) % kColumns.size();
                SortOrder order;
                // The last argument is the direction, 1 for ascending and 0 for descending, and
                // has to match the key list given to ExpectSorted below.
                order.AddItem(field.get(), 0, 1);
                order.AddItem(table->get_Field(String(kColumns[second].name)).get(), 0, 0);
                order.AddItem(table->get_Field(String(kColumns[third].name)).get(), 0, 1);
                SCOPED_TRACE(testing::Message() << "sort by " << kColumns[c].name << ", " << kColumns[second].name
                                                << " descending, " << kColumns[third].name);
                ExpectSorted(Ordered(table->Sort(smart_ptr<Set>(selection), order)), within,
                             {{c, true}, {second, false}, {third, true}});
            }
        }
    }

    // Each record once, in the order of the keys; NULL below every value.
    void ExpectSorted(const std::vector<RecID>& sorted, const std::set<RecID>& records,
                      const std::vector<std::pair<size_t, bool>>& keys) {
        // The set comparison shows missing or foreign records but hides repeated ones; the size
        // comparison after it catches those.
        EXPECT_EQ(std::set<RecID>(sorted.begin(), sorted.end()), records);
        EXPECT_EQ(sorted.size(), records.size());
        // The first key whose places differ decides, and later keys count only on a tie. Under a
        // descending key NULL comes last, as the lowest value. Records equal in every key are not
        // before one another, so their mutual order is left open.
        auto before = [&](RecID a, RecID b) {
            for (auto [c, ascending] : keys) {
                const int x = model.live.at(a)[c], y = model.live.at(b)[c];
                if (x != y) return ascending ? x < y : x > y;
            }
            return false;
        };
        // Checking neighbours is enough, since an order without a step backwards between
        // neighbours has none anywhere. Starting at 1 also copes with empty and one-record
        // results. The contains test guards the at() calls in before; an unknown RecID has already
        // failed the set comparison.
        for (size_t i = 1; i < sorted.size(); ++i)
            if (model.live.contains(sorted[i - 1]) && model.live.contains(sorted[i])) {
                EXPECT_FALSE(before(sorted[i], sorted[i - 1])) << sorted[i] << " after " << sorted[i - 1];
            }
    }

    // The fixed seed makes every run draw the same records and questions, so a failure can be
    // repeated. An extra draw anywhere changes everything drawn after it.
    std::mt19937 random{39};
    // Held for the whole test, so they have to be let go before the database is reopened and
    // fetched again afterwards.
    smart_ptr<I_Table> indexed, plain;
    TableModel model;
    // RecIDs whose record was deleted and whose slot has not been taken again.
    std::set<RecID> dead;
};

TEST_F(HostSearchModel, SearchesOfEveryColumnKindAnswerAsTheModel) {
    // The searches run once on tables with a mixed past: records that died before the indexes
    // came, and others added, changed or deleted after.
    Fill();
    ExpectSearchesAsTheModel();
}

TEST_F(HostSearchModel, SelectionsAndSortsAnswerAsTheModel) {
    Fill();
    ExpectSelectionsAsTheModel();
}

TEST_F(HostSearchModel, CompactionAndReopeningChangeNoAnswer) {
    Fill();
    // The model is left as it is, so compaction has to keep every live record under its RecID.
    for (const smart_ptr<I_Table>& table : {indexed, plain}) table->Compact();
    ExpectSearchesAsTheModel();
    // Both pointers come from the database that Reopen replaces, so they are dropped first and
    // asked for again from the new db. Searching before and after tells a fault of compaction from
    // one of storing and loading.
    indexed = plain = nullptr;
    Reopen();
    indexed = db->get_Table(String("ix"));
    plain = db->get_Table(String("plain"));
    ExpectSearchesAsTheModel();
    ExpectSelectionsAsTheModel();
}

// Writes while the indexes are let go, and a rebuild of them, leave the indexes in step.
TEST_F(HostSearchModel, IndexesTakenUpAgainAnswerAsTheModel) {
    Fill();
    // Only the indexed table is switched, but the writes that follow still go to both, so the
    // plain table and the model stay comparable.
    indexed->put_IndexMaintenance(false);
    for (int i = 0; i < 40; ++i) Add();
    for (RecID rec : Some(7)) Update(rec);
    for (RecID rec : Some(7)) Delete(rec);
    // A sort while they are let go ranks the records' own values.
    const smart_ptr<I_Field> first = indexed->get_Field(String(kColumns[4].name));
    const std::vector<RecID> byIndexed =
        Ordered(indexed->Sort(smart_ptr<Set>(indexed->SelectAllRecords()), first, true));
    const std::vector<RecID> byPlain = Ordered(
        plain->Sort(smart_ptr<Set>(plain->SelectAllRecords()), plain->get_Field(String(kColumns[4].name)), true));
    // Compared as lists, not through ExpectSorted, so records with equal values must also come out
    // in the same order from both tables.
    EXPECT_EQ(byIndexed, byPlain);
    // The searches come straight after this call, before Reindex, so switching upkeep back on must
    // by itself account for the writes made in between. Reindex is then checked separately and may
    // not change an answer.
    indexed->put_IndexMaintenance(true);
    ExpectSearchesAsTheModel();
    indexed->Reindex();
    ExpectSearchesAsTheModel();
}

// The set writes pass over the RecIDs of their selection that hold no record.
TEST_F(HostSearchModel, SetWritesPassOverSlotsWithoutARecord) {
    Fill();
    // One selection serves both tables, which works because they number their records alike. The
    // first part goes to the tables with its dead and surplus numbers, the second tells which
    // records the model has to change.
    const auto [changed, toChange] = RandomSelection(plain);
    const std::vector<int> places = RandomPlaces();
    for (const smart_ptr<I_Table>& table : {indexed, plain}) {
        // The new values are put into one live record, made current here, and UpdateRecords then
        // gives them to the whole selection. Taking begin() needs at least one live record in it,
        // which the records left by Fill provide.
        table->put_RecID(*toChange.begin());
        Put(table, places);
        table->UpdateRecords(changed);
    }
    // Every selected live record now holds the same places, so the searches that follow meet long
    // runs of equal values.
    for (RecID rec : toChange) model.live[rec] = places;
    ExpectSearchesAsTheModel();
    // Drawn anew from the records as they stand after the update, and independent of the first
    // selection, so changed and unchanged records are both among those deleted.
    const auto [selection, within] = RandomSelection(plain);
    for (const smart_ptr<I_Table>& table : {indexed, plain}) table->DeleteRecords(selection);
    for (RecID rec : within) model.live.erase(rec);
    ExpectSearchesAsTheModel();
    ExpectSelectionsAsTheModel();
}

TEST_F(HostSearchModel, TablesWithoutLiveRecordsFindNothing) {
    // Here the indexes are built on a table that has never held a record, and are searched while
    // still empty.
    for (const Column& column : kColumns)
        if (column.copyOf < 0) indexed->get_Field(String(column.name))->put_Indexed(true);
    ExpectSearchesAsTheModel();
    ExpectSelectionsAsTheModel();
    for (int i = 0; i < 20; ++i) Add();
    // A null selection means every record. This leaves a table that has had records but has no
    // live ones, a different state from the new table checked above.
    for (const smart_ptr<I_Table>& table : {indexed, plain}) table->DeleteRecords(nullptr);
    // The RecIDs are copied to dead before the model is cleared, as they could not be read from it
    // afterwards. Later selections then consist of dead and surplus numbers alone, and nothing may
    // be found in them.
    for (const auto& [rec, places] : model.live) dead.insert(rec);
    model.live.clear();
    ExpectSearchesAsTheModel();
    ExpectSelectionsAsTheModel();
}

// The RecID and OID pseudo-fields hold each record's own number.
TEST_F(HostSearchModel, PseudoFieldsFindTheLiveRecordsTheyName) {
    Fill();
    for (const smart_ptr<I_Table>& table : {indexed, plain}) {
        for (const char* name : {"RecID", "OID"}) {
            SCOPED_TRACE(name);
            const smart_ptr<I_Field> field = table->get_Field(String(name));
            ASSERT_TRUE(field);
            auto [selection, within] = RandomSelection(table);
            // An OID carries the table's ID in its upper 32 bits and the RecID in its lower ones:
            // table 3 and record 5 give 3 * 4294967296 + 5 = 12884901893.
            const u64 high = u64(table->get_ID()) << 32;
            // Runs from 0, which no record has, to two numbers past the last slot, so dead and
            // nonexistent numbers are searched for along with the live ones.
            for (RecID rec = 0; rec <= table->get_PhysicalRecordCount() + 2; ++rec) {
                smart_ptr<I_Value> number = field->get_Value()->Clone(false);
                number->put_ULLong(name[0] == 'R' ? rec : high + rec);
                std::set<RecID> expected;
                if (model.live.contains(rec)) expected.insert(rec);
                std::set<RecID> selected;
                if (within.contains(rec)) selected.insert(rec);
                for (bool noIndex : {true, false}) {
                    EXPECT_EQ(Members(field->FindValue(number, nullptr, noIndex)), expected) << rec;
                    EXPECT_EQ(Members(field->FindValue(number, selection, noIndex)), selected) << rec;
                    // At most one record can match, so a leftover 9 shows a call that did not set
                    // the count.
                    u32 count = 9;
                    field->ValueExists(number, nullptr, &count, noIndex);
                    EXPECT_EQ(count, expected.size()) << rec;
                    // The range has an included lower bound and no upper one. It must also work
                    // when no record has the number itself: for 0 it gives all live records, and
                    // past the last slot none.
                    const smart_ptr<Range> range = make_counted<Range>(true, number, nullptr, false);
                    std::set<RecID> above;
                    for (auto& [r, p] : model.live)
                        if (r >= rec) above.insert(r);
                    EXPECT_EQ(Members(field->FindRange(range, nullptr, noIndex)), above) << rec;
                    // When the number belongs to no live record nothing is left out, and all live
                    // records are expected.
                    std::set<RecID> others;
                    for (auto& [r, p] : model.live)
                        if (r != rec) others.insert(r);
                    EXPECT_EQ(Members(field->FindNotValue(number, nullptr, noIndex)), others) << rec;
                }
            }
            EXPECT_EQ(Members(field->FindNulls(nullptr)), std::set<RecID>());
            // The field's values rise with the RecID, so the descending sort must be the
            // selection's live records backwards.
            const std::vector<RecID> down = Ordered(table->Sort(smart_ptr<Set>(selection), field, false));
            EXPECT_EQ(down, std::vector<RecID>(within.rbegin(), within.rend()));
        }
    }
}

// A calculated Boolean's values and NULLs are its formula's, whatever its bit files hold, after
// records came and went.
TEST_F(HostSearchModel, ACalculatedBooleanSearchesItsFormulasValues) {
    // The new column is not in kColumns, so Put does not touch it and the model has no place for
    // it. Its expected values are read from b, which is p[0].
    Run("ALTER TABLE plain ADD mb BOOLEAN METHOD('b')");
    // Add and Delete serve both tables as elsewhere, though only plain has the calculated column.
    // Fill is not used, as no indexes are wanted here.
    for (int i = 0; i < 160; ++i) Add();
    for (RecID rec : Some(6)) Delete(rec);
    const smart_ptr<I_Field> mb = plain->get_Field(String("mb"));
    auto [selection, within] = RandomSelection(plain);
    for (const bool selected : {false, true}) {
        const std::set<RecID>* in = selected ? &within : nullptr;
        for (const int x : {0, 1}) {
            smart_ptr<I_Value> value = mb->get_Value()->Clone(false);
            value->put_Boolean(x == 1);
            const std::set<RecID> equal = model.Where(in, [&](auto& p) { return p[0] == x; });
            for (const bool noIndex : {true, false})
                EXPECT_EQ(Members(mb->FindValue(value, selected ? selection : nullptr, noIndex)), equal) << x;
            u32 count = 0;
            mb->ValueExists(value, selected ? selection : nullptr, &count, false);
            EXPECT_EQ(count, equal.size()) << x;
        }
    }
    // A sort by it ranks its formula's values, no index holding them: NULLs, then false, then
    // true, each in RecID order.
    std::vector<RecID> ascending;
    // Builds the expected order value by value, lowest first. Where gives each group in ascending
    // RecID, so records with equal values have a fixed order here, unlike in ExpectSorted.
    for (const int x : {kNull, 0, 1})
        for (const RecID rec : model.Where(nullptr, [&](auto& p) { return p[0] == x; })) ascending.push_back(rec);
    EXPECT_EQ(Ordered(plain->Sort(smart_ptr<Set>(plain->SelectAllRecords()), mb, true)), ascending);
}

// Texts of a few words in columns indexed by their words: every search answers by the whole
// texts, on the index road as record by record.
TEST_F(HostSearchModel, ColumnsIndexedByWordsAnswerByTheWholeTexts) {
    Run("CREATE TABLE w (s VARCHAR(40) INDEXED WORDS, t TEXT INDEXED WORDS)");
    const smart_ptr<I_Table> w = db->get_Table(String("w"));
    const std::vector<std::u16string> words = {u"cat", u"Cat", u"dog", u"dóg", u"a", u"cat,", u"x-ray"};
    std::map<RecID, std::u16string> texts;
    for (int i = 0; i < 120; ++i) {
        std::u16string text;
        // Joins up to three words with single spaces. No words give an empty text, which is a
        // value that searches can find and not a NULL.
        for (int k = 0, n = int(random() % 4); k < n; ++k) text += (k ? u" " : u"") + words[random() % words.size()];
        const bool null = random() % 9 == 0;
        w->SetBlank(kKeepOldValue);
        // Both columns get the same text or both are NULL, so one map of texts serves for the two.
        for (const char* name : {"s", "t"}) {
            const smart_ptr<I_Field> field = w->get_Field(String(name));
            if (null)
                field->put_IsNull(true, kKeepOldValue);
            else
                field->get_ValueForChange(kKeepOldValue)->put_String(String(std::u16string_view(text)));
        }
        const RecID rec = w->AddRecord();
        // Records with NULL are left out of the map, which keeps them out of every expected
        // answer, the unequal ones included.
        if (!null) texts[rec] = text;
    }
    // Some of these may hold NULL and so be absent from the map; erasing a missing key does
    // nothing.
    for (RecID rec : {5, 6, 50}) {
        w->DeleteRecord(rec);
        texts.erase(rec);
    }
    auto where = [&](auto test) {
        std::set<RecID> found;
        for (const auto& [rec, text] : texts)
            if (test(text)) found.insert(rec);
        return found;
    };
    for (const char* name : {"s", "t"}) {
        const smart_ptr<I_Field> field = w->get_Field(String(name));
        const smart_ptr<I_FldString> text = query_interface<I_FldString>(field.get());
        auto value = [&](const std::u16string& t) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            v->put_String(String(std::u16string_view(t)));
            return v;
        };
        // Several of these do not fall on word borders: "cat dog" spans two words, "ray" is the
        // end of one, and "t d" reaches from one into the next. An answer from whole words alone
        // would be wrong for them.
        for (const std::u16string x : {u"cat", u"Cat", u"dog", u"cat dog", u"a", u"cat,", u"x-ray", u"ray", u"t d"}) {
            for (const bool noIndex : {false, true}) {
                SCOPED_TRACE(std::string(name) + " '" + String(std::u16string_view(x)).toUTF8() + "'" +
                             (noIndex ? " record by record" : ""));
                // The whole text has to be equal: "cat dog" contains the word "cat" but is not
                // among the records for "cat".
                const std::set<RecID> equal = where([&](auto& t) { return t == x; });
                EXPECT_EQ(Members(field->FindValue(value(x), nullptr, noIndex)), equal);
                EXPECT_EQ(Members(field->FindNotValue(value(x), nullptr, noIndex)),
                          where([&](auto& t) { return t != x; }));
                u32 count = 0;
                field->ValueExists(value(x), nullptr, &count, noIndex);
                EXPECT_EQ(count, equal.size());
                // The three patterns ask for the same as the starts-with, ends-with and contains
                // searches below, so both roads are checked against the text. This works because
                // no search text has a "%" or "_" of its own.
                for (const std::u16string& pattern : {x + u"%", u"%" + x, u"%" + x + u"%"})
                    EXPECT_EQ(Members(field->FindLike(value(pattern), u'\\', nullptr, noIndex)),
                              where([&](auto& t) { return Like(t, pattern); }))
                        << String(std::u16string_view(pattern)).toUTF8();
                EXPECT_EQ(Members(text->FindStartsWith(value(x), nullptr, noIndex)),
                          where([&](auto& t) { return t.starts_with(x); }));
                EXPECT_EQ(Members(text->FindEndsWith(value(x), nullptr, noIndex)),
                          where([&](auto& t) { return t.ends_with(x); }));
                EXPECT_EQ(Members(text->FindContains(value(x), nullptr, noIndex)),
                          where([&](auto& t) { return t.find(x) != std::u16string::npos; }));
            }
        }
    }
}

// What a link finds from a set of records, against pairs kept in a model: the pointers of
// kids (an ObjectPtr) and the pairs of a binary link, with kids and owners deleted.
class LinkSearchModel : public SqlDatabaseTest {
protected:
    // Record numbers are taken to follow the order of insertion: the i-th kid is RecID i and the
    // j-th owner RecID j. The pointers and pairs in the model, and the numbers in the SQL, rest on
    // this.
    LinkSearchModel() {
        Run("CREATE TABLE pa (n INT); CREATE TABLE kid (n INT, o OBJECTPTR REFERENCES pa ON DELETE SET NULL); "
            "CREATE BINARY LINK likes ON TABLES (kid, pa) AS MANY TO MANY ON DELETE SET NULL");
        for (int i = 1; i <= 12; ++i) Run("INSERT INTO pa (n) VALUES (" + std::to_string(i) + ")");
        for (int i = 1; i <= 40; ++i) {
            // Of the 13 outcomes, 1 to 12 name an owner and 0 becomes NULL, which leaves no entry
            // in pointers.
            const int target = int(random() % 13);  // 0: none
            Run("INSERT INTO kid (n, o) VALUES (" + std::to_string(i) + ", " +
                (target ? std::to_string(target) : std::string("NULL")) + ")");
            if (target) pointers[i] = target;
            for (int j = 1; j <= 12; ++j)
                if (random() % 6 == 0) {
                    Run("LINK RECORDS (" + std::to_string(i) + ") OF kid WITH (" + std::to_string(j) +
                        ") OF pa USING likes");
                    likes.insert({RecID(i), RecID(j)});
                }
        }
        owners = db->get_Table(String("pa"));
        kids = db->get_Table(String("kid"));
    }
    // The kid is the key in pointers and the first of a pair in likes, so its deletion takes out
    // both kinds of link.
    void DeleteKid(RecID rec) {
        kids->DeleteRecord(rec);
        pointers.erase(rec);
        std::erase_if(likes, [&](const RecIDPair& p) { return p[0] == rec; });
    }
    void DeleteOwner(RecID rec) {
        owners->DeleteRecord(rec);
        // The kids that pointed at this owner stay alive and lose only the pointer, as ON DELETE
        // SET NULL says, so only their entries go from the model.
        std::erase_if(pointers, [&](const auto& p) { return p.second == rec; });
        std::erase_if(likes, [&](const RecIDPair& p) { return p[1] == rec; });
    }
    // The records of the other side linked to any of `records` of one side.
    std::set<RecID> Linked(const std::set<RecID>& records, bool fromKids, bool byPointer) const {
        // A set, because several of the given records may be linked to the same one: two kids with
        // the same owner give that owner once.
        std::set<RecID> found;
        auto add = [&](RecID kid, RecID owner) {
            if (fromKids && records.contains(kid)) found.insert(owner);
            if (!fromKids && records.contains(owner)) found.insert(kid);
        };
        if (byPointer)
            for (const auto& [kid, owner] : pointers) add(kid, owner);
        else
            for (const RecIDPair& pair : likes) add(pair[0], pair[1]);
        return found;
    }

    void ExpectLinksAsTheModel() {
        // The live records are read from the tables, and the links from the model. The sets are
        // taken anew at each call, so the method can be used again after deletions.
        const std::set<RecID> allKids = Members(kids->SelectAllRecords());
        const std::set<RecID> allOwners = Members(owners->SelectAllRecords());
        for (const bool byPointer : {true, false}) {
            smart_ptr<I_Link> link = kids->get_Link(String("likes"));
            // The pointer field is asked for the same interface as the binary link, so all the
            // checks below run unchanged on both kinds.
            if (byPointer) link = query_interface<I_Link>(kids->get_Field(String("o")).get());
            ASSERT_TRUE(link);
            SCOPED_TRACE(byPointer ? "the pointers" : "the binary link");
            EXPECT_EQ(Members(link->FindAllLinked(kids, owners, false)), Linked(allKids, true, byPointer));
            EXPECT_EQ(Members(link->FindAllLinked(owners, kids, false)), Linked(allOwners, false, byPointer));
            // Each record, the deleted ones and some beyond the table's slots among them.
            for (const bool fromKids : {true, false}) {
                const smart_ptr<I_Table> first = fromKids ? kids : owners, second = fromKids ? owners : kids;
                const std::set<RecID>& live = fromKids ? allKids : allOwners;
                for (RecID rec = 1; rec <= first->get_PhysicalRecordCount() + 3; ++rec) {
                    // A record that is not live must have no links, whatever its number once had.
                    const std::set<RecID> expected =
                        live.contains(rec) ? Linked({rec}, fromKids, byPointer) : std::set<RecID>();
                    const smart_ptr<ArraySet> found = link->FindLinked(rec, first, second, false);
                    // A null result is accepted as no linked records, as Members does for bit
                    // sets.
                    EXPECT_EQ(found ? std::set<RecID>(found->begin(), found->end()) : std::set<RecID>(), expected)
                        << first->get_Name().toUTF8() << " " << rec;
                    EXPECT_EQ(link->CountLinked(rec, first, second, false), expected.size())
                        << first->get_Name().toUTF8() << " " << rec;
                }
            }
            // Sets that hold deleted records and slots beyond the table's.
            smart_ptr<BitSet> someKids = make_counted<BitSet>(60), someOwners = make_counted<BitSet>(30);
            std::set<RecID> liveKids, liveOwners;
            // Takes the odd numbers up to 59, while there were 40 kids, so 41 and up lie beyond
            // them. After the deletions 3, 17 and 31 are dead numbers in the set; liveKids keeps
            // what may count.
            for (RecID rec = 1; rec <= 60; rec += 2) {
                someKids->Append(rec);
                if (allKids.contains(rec)) liveKids.insert(rec);
            }
            for (RecID rec = 1; rec <= 30; rec += 3) {
                someOwners->Append(rec);
                if (allOwners.contains(rec)) liveOwners.insert(rec);
            }
            EXPECT_EQ(Members(link->FindLinkedForSet(someKids, kids, owners, false)),
                      Linked(liveKids, true, byPointer));
            EXPECT_EQ(Members(link->FindLinkedForSet(someOwners, owners, kids, false)),
                      Linked(liveOwners, false, byPointer));
        }
    }

    // A fixed seed of its own, so the pointers and pairs are the same in every run.
    std::mt19937 random{3939};
    // From kid to owner. A kid has one pointer at most, so a map is enough; a kid without an entry
    // has NULL.
    std::map<RecID, RecID> pointers;
    // Pairs of kid and owner in that order. Either may occur in many pairs, but the same pair
    // occurs once.
    std::set<RecIDPair> likes;
    smart_ptr<I_Table> owners, kids;
};

TEST_F(LinkSearchModel, LinkedRecordsOfSetsAndOfTablesAnswerAsTheModel) {
    // The links are checked whole first, then again after the deletions, so a failure shows
    // whether the deletions brought it about. Kids and owners are both deleted, as each side cuts
    // links in its own way.
    ExpectLinksAsTheModel();
    for (RecID rec : {3, 4, 17, 30, 31}) DeleteKid(rec);
    for (RecID rec : {2, 9}) DeleteOwner(rec);
    ExpectLinksAsTheModel();
}

}  // namespace
}  // namespace kor::test
