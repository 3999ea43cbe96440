/*
 * Checks the functions that count, sum, average or pick the least or greatest value of the records
 * tied to one record by a link. Each test puts tables into the environment's FROM list, builds
 * functions by name, prepares them and asks their getters for given records. Expected numbers are
 * worked out from the constant arrays of LinkedTablesTest or written beside the checks. Getters
 * run before IsNull, which takes no RecID and so can speak only for the latest evaluation. Some
 * tests change stored values after preparation, so the functions have to read the records at each
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "expressions/functions/links/link_functions.h"
#include "expressions/registry/function_registry.h"
#include "expressions/support/linked_tables.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

class LinkAggregates : public LinkedTablesTest {
protected:
    // MakeFuncByName finds a name only once it is registered. Registering again leaves the
    // existing entries alone, so this can run before each test.
    void SetUp() override { RegisterBuiltinFunctions(); }

    // The function `fn` over `arguments`, prepared in the environment.
    smart_ptr<ENode_Func> Prepared(const char* fn, std::initializer_list<smart_ptr<I_ENode>> arguments) {
        smart_ptr<ENode_Func> node = MakeFuncByName(fn, Args(arguments));
        // A null result means the node stays in place. Had Prepare handed back a replacement,
        // returning `node` would give the caller the wrong one.
        EXPECT_FALSE(node->Prepare(environment.get()));
        return node;
    }
};

// What the aggregates must give for one parent, worked out from the child rows.
struct Expected {
    // Includes children whose v is NULL: parent 1 has 3 children but just two values, 10 and 30.
    i32 count = 0;
    std::vector<i64> values;  // non-NULL v of the children, in RecID order
    std::vector<double> reals;
    std::vector<std::u16string> texts;
};

// Walks the five child rows and keeps those of parentRec, skipping NULLs column by column. Parent
// 1 gets count 3, values {10, 30}, reals {1.5, 2.0, 0.25} and texts {b, a, c}; parent 2 gets count
// 1 and the value 20, with no real and no text; parent 3 stays empty.
Expected ModelOf(RecID parentRec) {
    Expected e;
    for (size_t i = 0; i < 5; ++i) {
        if (LinkedTablesTest::kParentOf[i] != parentRec) continue;
        ++e.count;
        if (LinkedTablesTest::kV[i] != LinkedTablesTest::kNull) e.values.push_back(LinkedTablesTest::kV[i]);
        // kD marks NULL with -1, so a negative real put into that array would be dropped here.
        if (LinkedTablesTest::kD[i] >= 0) e.reals.push_back(LinkedTablesTest::kD[i]);
        // Widens char by char, which is right for ASCII texts only.
        if (const char* t = LinkedTablesTest::kS[i]) e.texts.push_back(std::u16string(t, t + std::strlen(t)));
    }
    return e;
}

// The parameter is the name of the link to follow.
class EveryLinkKind : public LinkAggregates, public testing::WithParamInterface<const char*> {};

TEST_P(EveryLinkKind, CountsAndAggregatesAgreeWithTheChildRows) {
    // With parent alone in the list, the RecIDs passed to the getters are parent records.
    From({{parent, nullptr}});
    const char* link = GetParam();
    const auto count = Prepared("count_linked", {Desc("parent"), Desc(link)});
    const auto sum = Prepared("SUM_LINKED", {Desc("parent"), Desc(link), Desc("v")});
    const auto avg = Prepared("avg_linked", {Desc("parent"), Desc(link), Desc("v")});
    const auto min = Prepared("min_linked", {Desc("parent"), Desc(link), Desc("v")});
    const auto max = Prepared("max_linked", {Desc("parent"), Desc(link), Desc("v")});
    const auto sumD = Prepared("sum_linked", {Desc("parent"), Desc(link), Desc("child", "d")});
    const auto minS = Prepared("min_linked", {Desc("parent"), Desc(link), Desc("s")});
    const auto maxS = Prepared("max_linked", {Desc("parent"), Desc(link), Desc("s")});
    // The result type follows the aggregated field: Long gives an integer, Double a double, String
    // a string.
    EXPECT_EQ(sum->get_DataType(), kDataInteger);
    EXPECT_EQ(sumD->get_DataType(), kDataDouble);
    EXPECT_EQ(minS->get_DataType(), kDataString);

    // The three parents cover several children with a NULL v among them, a single child whose d
    // and s are NULL, and no child at all.
    for (RecID rec = 1; rec <= 3; ++rec) {
        SCOPED_TRACE(testing::Message() << "parent " << rec);
        const Expected e = ModelOf(rec);
        EXPECT_EQ(count->get_Long(rec), e.count);
        // A count is a number even without children: parent 3 gives 0, not NULL.
        EXPECT_FALSE(count->IsNull());
        // Builds a one-digit text, which is enough while counts stay below 10.
        EXPECT_EQ(Text(count->get_String(rec, kNoLengthLimit)), std::u16string(1, u'0' + e.count));
        EXPECT_FALSE(count->IsNull());

        // Without a value the aggregate is NULL although its numeric getter returns 0; a NULL
        // among other values is merely skipped.
        const bool none = e.values.empty();
        i64 total = 0;
        for (i64 x : e.values) total += x;
        EXPECT_EQ(sum->get_LLong(rec), total);
        EXPECT_EQ(sum->IsNull(), none);
        // The size is cast to i64 to keep the division signed. Parent 1 gives 40 / 2 = 20, not 40
        // / 3, as its NULL is left out of the divisor.
        EXPECT_EQ(avg->get_Long(rec), none ? 0 : total / i64(e.values.size()));
        EXPECT_EQ(avg->IsNull(), none);
        EXPECT_EQ(min->get_LLong(rec), none ? 0 : *std::min_element(e.values.begin(), e.values.end()));
        EXPECT_EQ(max->get_Double(rec), none ? 0 : double(*std::max_element(e.values.begin(), e.values.end())));
        EXPECT_EQ(max->IsNull(), none);

        double real = 0;
        for (double x : e.reals) real += x;
        // Exact comparison holds because these reals are exact in binary: 1.5 + 2.0 + 0.25 = 3.75.
        EXPECT_EQ(sumD->get_Double(rec), real);

        // Text returns this marker for a missing string, so one comparison covers both outcomes.
        std::u16string low = u"<null>", high = u"<null>";
        if (!e.texts.empty()) {
            low = *std::min_element(e.texts.begin(), e.texts.end());
            high = *std::max_element(e.texts.begin(), e.texts.end());
        }
        EXPECT_EQ(Text(minS->get_String(rec, kNoLengthLimit)), low);
        EXPECT_EQ(Text(maxS->get_String(rec, kNoLengthLimit)), high);
        UChar buffer[8];
        // The returned pointer marks the end of the copied text. For NULL the range is empty, and
        // IsNull is what tells it from an empty string.
        const UChar* end = maxS->CopyString(rec, buffer, 8);
        EXPECT_EQ(std::u16string(static_cast<const UChar*>(buffer), end), e.texts.empty() ? u"" : high);
        EXPECT_EQ(maxS->IsNull(), e.texts.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(ObjectPtrForeignKeyAndBinary, EveryLinkKind, testing::Values("ptrlink", "fk", "bl"));

// Both ends are the same table, so its name can't settle the direction. Without a word the link is
// followed to the children. The word comes after the link in a count and after the field in a sum,
// and its letter case doesn't matter.
TEST_F(LinkAggregates, FollowASelfLinkEitherWayByTheDirectionWord) {
    // Node 1 is the parent of 2 and 3, node 2 of 4.
    From({{node, nullptr}});
    for (const char* link : {"uplink", "nb"}) {
        SCOPED_TRACE(link);
        const auto children = Prepared("count_linked", {Desc("node"), Desc(link)});
        const auto parents = Prepared("count_linked", {Desc("node"), Desc(link), Desc("ToParent")});
        const auto childSum = Prepared("sum_linked", {Desc("node"), Desc(link), Desc("w"), Desc("tochild")});
        const auto parentSum = Prepared("sum_linked", {Desc("node"), Desc(link), Desc("w"), Desc("TOPARENT")});
        const i32 childCounts[] = {2, 1, 0, 0};
        const i32 parentCounts[] = {0, 1, 1, 1};
        // w is 100 times the RecID: node 1 adds nodes 2 and 3 to 200 + 300 = 500, and node 2 gets
        // 400 from node 4.
        const i64 childSums[] = {500, 400, 0, 0};
        // Nodes 2 and 3 read the 100 of node 1, node 4 reads the 200 of node 2, and node 1 has no
        // parent.
        const i64 parentSums[] = {0, 100, 100, 200};
        for (RecID rec = 1; rec <= 4; ++rec) {
            EXPECT_EQ(children->get_Long(rec), childCounts[rec - 1]) << rec;
            EXPECT_EQ(parents->get_Long(rec), parentCounts[rec - 1]) << rec;
            EXPECT_EQ(childSum->get_LLong(rec), childSums[rec - 1]) << rec;
            EXPECT_EQ(parentSum->get_LLong(rec), parentSums[rec - 1]) << rec;
        }
    }
}

TEST_F(LinkAggregates, NarrowSumsToTheGetterWidthAndAverageOnlyValues) {
    // Parent 1's children are 1, 2 and 5; parent 2's child is 3.
    From({{parent, nullptr}});
    const auto sum = Prepared("sum_linked", {Desc("parent"), Desc("bl"), Desc("v")});
    const auto avg = Prepared("avg_linked", {Desc("parent"), Desc("bl"), Desc("v")});
    Put(v, 1, 2000000000);
    Put(v, 5, 2000000000);
    // The sum is kept in 64 bits and get_Long returns its low 32: 4000000000 - 4294967296 =
    // -294967296.
    EXPECT_EQ(sum->get_Long(1), i32(u32(4000000000u)));
    EXPECT_EQ(sum->get_LLong(1), 4000000000);
    EXPECT_EQ(avg->get_LLong(1), 2000000000);  // the NULL of child 2 counts neither way

    // Put takes -1 as kNull and stores NULL for it, so values tried here must avoid -1.
    Put(v, 1, -10);
    Put(v, 5, -20);
    EXPECT_EQ(avg->get_Long(1), -15);
    Put(v, 1, 1);
    Put(v, 5, 2);
    // The average 3 / 2 is cut to 1 as an integer but keeps its half as a double and as text.
    EXPECT_EQ(avg->get_Long(1), 1);
    EXPECT_EQ(avg->get_Double(1), 1.5);
    EXPECT_EQ(Text(avg->get_String(1, kNoLengthLimit)), u"1.5");

    // No value at all: NULL through every getter, and no text.
    Put(v, 3, kNull);
    EXPECT_EQ(sum->get_Double(2), 0.0);
    EXPECT_TRUE(sum->IsNull());
    EXPECT_EQ(Text(sum->get_String(2, kNoLengthLimit)), u"<null>");
    UChar buffer[4] = {u'x', u'x', u'x', u'x'};
    // Parent 3 has no child, while parent 2 above has one without a value; both count as NULL. The
    // end equals the start, and the terminator replaces the first x.
    EXPECT_EQ(avg->CopyString(3, buffer, 4), buffer);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(LinkAggregates, CompareTextsAsTextsAndKeepTheFirstOfEqualValues) {
    From({{parent, nullptr}});
    const auto maxOfNumbers = Prepared("max_linked", {Desc("parent"), Desc("fk"), Desc("v")});
    Put(v, 1, 9);
    Put(v, 5, 10);
    // The getter decides how values are compared: as numbers 10 beats 9, as texts "9" beats "10"
    // because '9' sorts after '1'.
    EXPECT_EQ(maxOfNumbers->get_Long(1), 10);
    EXPECT_EQ(Text(maxOfNumbers->get_String(1, kNoLengthLimit)), u"9");
    // Only the caller's limit cuts a text.
    PutText(s, 2, "aaaaaaaaa");
    const auto minText = Prepared("min_linked", {Desc("parent"), Desc("fk"), Desc("s")});
    EXPECT_EQ(Text(minText->get_String(1, kNoLengthLimit)), u"aaaaaaaaa");
    EXPECT_EQ(Text(minText->get_String(1, 3)), u"aaa");
    UChar buffer[3];
    // The capacity of 3 includes the terminator, which leaves two characters and an end at buffer
    // + 2.
    EXPECT_EQ(minText->CopyString(1, buffer, 3), buffer + 2);
    EXPECT_EQ(std::u16string(buffer), u"aa");
}

TEST_F(LinkAggregates, ReadTheRowsRecordOrTheCurrentRecordForRecIDZero) {
    From({{child, "c"}, {parent, "p1"}, {parent, "p2"}});
    const auto count = Prepared("count_linked", {Desc("parent"), Desc("bl")});
    const auto sum = Prepared("sum_linked", {Desc("parent"), Desc("bl"), Desc("v")});
    EXPECT_EQ(count->get_JoinIndex(), 3u);  // the later of the two entries
    // Before any PositionOnRow, RecID 0 reads the table's current record: parent 2 has one child,
    // whose v is 20.
    parent->put_RecID(2);
    EXPECT_EQ(count->get_Long(0), 1);
    EXPECT_EQ(sum->get_Long(0), 20);
    // A row holds one RecID per FROM entry, so join index 3 reads row[2]. The row takes precedence
    // over the current record: parent 1 gives 3 children and 10 + 30 = 40.
    const RecID row[] = {4, 1, 1};
    count->PositionOnRow(row);
    sum->PositionOnRow(row);
    EXPECT_EQ(count->get_Long(0), 3);
    EXPECT_EQ(sum->get_Long(0), 40);
    // p1 still has record 1, so a node reading the wrong entry would give 40. A 0 in the node's
    // own entry means no record, with no fallback to the current one.
    const RecID empty[] = {4, 1, 0};
    sum->PositionOnRow(empty);
    EXPECT_EQ(sum->get_Long(0), 0);
    EXPECT_TRUE(sum->IsNull());
}

TEST_F(LinkAggregates, TakeTheFieldFromTheLinkedTableOnly) {
    // child is not in the FROM list: child.v comes in through an entry of a copy of the list,
    // which the statement's list never sees.
    From({{parent, nullptr}});
    const auto qualified = Prepared("sum_linked", {Desc("parent"), Desc("fk"), Desc("child", "v")});
    // The rows remain those of parent, although the field belongs to child.
    EXPECT_EQ(qualified->get_JoinIndex(), 1u);
    EXPECT_EQ(qualified->get_LLong(1), 40);
    EXPECT_EQ(environment->tables->get_Count(), 1u);

    // A bare w is node's, but the field is looked for in child alone.
    environment->tables->MakeEmpty();
    From({{parent, nullptr}, {node, nullptr}});
    // Built without Prepared, because the Prepare call itself must throw and be caught.
    const smart_ptr<ENode_Func> bare = MakeFuncByName("sum_linked", Args({Desc("parent"), Desc("fk"), Desc("w")}));
    EXPECT_EQ(CaughtFrom([&] { bare->Prepare(environment.get()); }).get_ErrorCode(), err::kNameNotFound);
}

TEST_F(LinkAggregates, OverRowsOfTheOtherTableCountTheRecordsOfTheTableNamed) {
    // The rows are child records: each has its parent, or none, in the table named.
    From({{node, nullptr}, {child, nullptr}});
    for (const char* link : {"ptrlink", "fk", "bl"}) {
        SCOPED_TRACE(link);
        const auto parents = Prepared("count_linked", {Desc("parent"), Desc(link)});
        // parent isn't in the list, so the rows come from the other side of the link: child, the
        // second entry.
        EXPECT_EQ(parents->get_JoinIndex(), 2u);
        // A parent's id is its RecID.
        const auto ids = Prepared("sum_linked", {Desc("parent"), Desc(link), Desc("id")});
        for (RecID rec = 1; rec <= 5; ++rec) {
            // Child 3 gives count 1 and sum 2, the id of its parent; child 4 has no parent, so its
            // count is 0 and its sum NULL.
            EXPECT_EQ(parents->get_Long(rec), kParentOf[rec - 1] != 0 ? 1 : 0) << rec;
            EXPECT_EQ(ids->get_LLong(rec), i64(kParentOf[rec - 1])) << rec;
            EXPECT_EQ(ids->IsNull(), kParentOf[rec - 1] == 0) << rec;
        }
    }
}

TEST_F(LinkAggregates, RefuseArgumentsThatNameNoTableLinkFieldOrDirection) {
    // The alias matters: c is refused below both as the table argument and as the qualifier of a
    // field.
    From({{child, "c"}, {parent, nullptr}});
    struct Case {
        const char* fn;
        std::vector<smart_ptr<I_ENode>> arguments;
        u32 code;
        // For a wrong argument kind these are the function's name and the argument's position,
        // counted from 1. An empty text2 is not compared, an empty text1 is.
        std::u16string text1, text2;
    };
    const Case cases[] = {
        {"count_linked", {Desc("c"), Desc("bl")}, err::kTableNotFound, u"c", u""},
        {"count_linked", {Int(1), Desc("bl")}, err::kWrongArgumentKind, u"Count_Linked", u"1"},
        {"count_linked", {Desc("parent"), Desc("bl"), Desc("up")}, err::kWrongArgumentKind, u"Count_Linked", u"3"},
        {"sum_linked",
         {Desc("parent"), Desc("bl"), Desc("v"), Desc("up")},
         err::kWrongArgumentKind,
         u"Sum_Linked",
         u"4"},
        {"sum_linked", {Desc("parent"), Desc("bl"), Int(3)}, err::kWrongArgumentKind, u"Sum_Linked", u"3"},
        {"count_linked", {Desc("parent"), Desc("v")}, err::kWrongArgumentKind, u"Count_Linked", u"2"},
        {"count_linked", {Desc("node"), Desc("bl")}, err::kTableNotInLink, u"node", u"bl"},
        {"sum_linked", {Desc("parent"), Desc("bl"), Desc("c", "v")}, err::kTableNotFound, u"c", u""},
        {"sum_linked", {Desc("parent"), Desc("bl"), Desc("node", "w")}, err::kTableNotInLink, u"node", u"bl"},
        {"min_linked", {Desc("parent"), Desc("bl"), Desc("nothing")}, err::kNameNotFound, u"nothing", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fn << " " << c.arguments.size() << " " << c.code);
        // Args takes an initializer list, which a vector can't supply, so the list is filled by
        // hand.
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
        for (const auto& argument : c.arguments) list->AddItem(argument);
        // Made outside CaughtFrom, so that the exception examined can come from Prepare alone.
        const smart_ptr<ENode_Func> fn = MakeFuncByName(c.fn, list);
        const xException e = CaughtFrom([&] { fn->Prepare(environment.get()); });
        EXPECT_EQ(e.get_ErrorCode(), c.code);
        // A null text is turned into an empty one, since a string can't be built from a null
        // pointer.
        EXPECT_EQ(std::u16string(e.get_Text(1) ? e.get_Text(1) : u""), c.text1);
        if (!c.text2.empty()) {
            EXPECT_EQ(std::u16string(e.get_Text(2) ? e.get_Text(2) : u""), c.text2);
        }
    }
    // A link's own name has no arguments to prepare.
    const smart_ptr<I_ENode> plain = Desc("bl")->Prepare(environment.get());
    const xException e = CaughtFrom([&] { plain->Prepare(environment.get()); });
    EXPECT_EQ(e.get_ErrorCode(), err::kTooFewArguments);
    EXPECT_EQ(std::u16string(e.get_Text(1)), u"LINK");
    EXPECT_EQ(std::u16string(e.get_Text(2)), u"1");
}

}  // namespace
}  // namespace kor::test
