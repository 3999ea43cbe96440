/*
 * Feeds small hand-made pair lists to Join_Planer and compares the resulting order with short
 * strings such as "A-B". Plan() leaves its planner in the fixture, so Tables() and direct
 * get_Pair() calls describe the latest Plan() and need one to have run. Pairs that name the same
 * alias share one entry object within a test. The last two tests use no planner and check how
 * JoinPair describes and turns itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/join/join_planer.h"

namespace kor {
namespace {

// FROM-list entries named by their aliases, with `count` selected records on each operand
// unless a pair says otherwise. The planner never reads a table or a link.
class JoinPlanerTest : public testing::Test {
protected:
    // Creates the entry on first use and returns the same object afterwards, so the "B" of two
    // pairs is one table entry and not two that merely share a name.
    smart_ptr<TableOrAlias> Entry(const char* name) {
        smart_ptr<TableOrAlias>& entry = entries[name];
        if (!entry) entry = new TableOrAlias(nullptr, String(name));
        return entry;
    }

    // A count of 0 skips SetBits and yields an empty set, which is still a selection, unlike a
    // null pointer. The count must fit the set's maximum of 100.
    static smart_ptr<BitSet> Selected(u32 count) {
        smart_ptr<BitSet> set = new BitSet(100);
        if (count) set->SetBits(1, count);
        return set;
    }

    smart_ptr<JoinPair> Pair(const char* left, const char* right, EJoinKind kind = kInnerJoin, u32 leftCount = 5,
                             u32 rightCount = 5) {
        return new JoinPair(new JoinOperand(Entry(left), Selected(leftCount)),
                            new JoinOperand(Entry(right), Selected(rightCount)), nullptr, kind);
    }

    // "A-B" for an inner pair, "A>B" left outer, "A<B" right outer, "A=B" full outer, "A~B" filter.
    static std::string Shape(const JoinPair& pair) {
        // Indexed by the numeric value of the kind, so the marks must stay in the order of
        // EJoinKind, and only kinds 0 to 4 may be passed in.
        static const char kMarks[] = {'>', '<', '=', '-', '~'};
        return pair.get_Left()->get_Name().toUTF8() + kMarks[pair.get_Kind()] + pair.get_Right()->get_Name().toUTF8();
    }

    // Replaces the fixture's planner and returns its pairs in planned order. The planner numbers
    // its pairs from 1, hence the loop bounds.
    std::vector<std::string> Plan(std::initializer_list<smart_ptr<JoinPair>> given) {
        JoinPairList pairs;
        for (const auto& pair : given) pairs.AddItem(pair);
        planer = new Join_Planer(pairs);
        planer->Plan();
        std::vector<std::string> order;
        for (u32 i = 1; i <= planer->get_Count(); ++i) order.push_back(Shape(*planer->get_Pair(i)));
        return order;
    }

    std::string Tables() const {
        std::string names;
        for (const auto& entry : planer->get_Tables()) names += entry->get_Name().toUTF8();
        return names;
    }

    std::map<std::string, smart_ptr<TableOrAlias>> entries;
    smart_ptr<Join_Planer> planer;
};

TEST_F(JoinPlanerTest, PlacesEachPairOnceItMeetsATableJoinedAlready) {
    // All selections tie, so A-B starts. C-D touches neither A nor B and has to wait until B-C has
    // brought in C.
    EXPECT_EQ(Plan({Pair("A", "B"), Pair("C", "D"), Pair("B", "C")}), (std::vector<std::string>{"A-B", "B-C", "C-D"}));
    EXPECT_EQ(Tables(), "ABCD");
}

TEST_F(JoinPlanerTest, TurnsAPairRoundWithItsOuterDirection) {
    // B is already joined when "C>B" is placed, so B moves to the left and the direction flips to
    // "B<C", which still keeps every C. "D<C" becomes "C>D" in the same way.
    EXPECT_EQ(Plan({Pair("A", "B", kLeftOuterJoin), Pair("C", "B", kLeftOuterJoin), Pair("D", "C", kRightOuterJoin)}),
              (std::vector<std::string>{"A>B", "B<C", "C>D"}));
    EXPECT_EQ(Tables(), "ABCD");
}

TEST_F(JoinPlanerTest, MakesAPairOfTwoJoinedTablesAFilterWhateverItsKind) {
    // C and A are both joined by then, so the pair adds no table. It keeps its operand order and
    // loses its full outer kind.
    EXPECT_EQ(Plan({Pair("A", "B", kLeftOuterJoin), Pair("B", "C", kLeftOuterJoin), Pair("C", "A", kFullOuterJoin)}),
              (std::vector<std::string>{"A>B", "B>C", "C~A"}));
    EXPECT_EQ(Tables(), "ABC");
}

TEST_F(JoinPlanerTest, StartsInnerJoinsAtTheSmallestSelectionAndOuterJoinsAtTheFirstPair) {
    // The smallest single operand decides, not the sum: B-C and C-D both contain a 3, and the
    // earlier one wins. A-B then follows, turned round because B is the joined side.
    EXPECT_EQ(
        Plan({Pair("A", "B", kInnerJoin, 9, 8), Pair("B", "C", kInnerJoin, 8, 3), Pair("C", "D", kInnerJoin, 3, 3)}),
        (std::vector<std::string>{"B-C", "B-A", "C-D"}));
    EXPECT_EQ(Tables(), "BCAD");
    // A tie keeps the earlier pair, and an operand without a selection counts as none.
    EXPECT_EQ(Plan({Pair("A", "B", kInnerJoin, 4, 4), Pair("B", "C", kInnerJoin, 4, 4)}),
              (std::vector<std::string>{"A-B", "B-C"}));
    // The inner pair has the smaller selections, but one outer join in the list is enough to make
    // the first pair the start.
    EXPECT_EQ(Plan({Pair("A", "B", kLeftOuterJoin, 9, 9), Pair("B", "C", kInnerJoin, 1, 1)}),
              (std::vector<std::string>{"A>B", "B-C"}));
}

TEST_F(JoinPlanerTest, ChangesTheCallersPairsOnlyInTheirPlacedFlags) {
    const smart_ptr<JoinPair> first = Pair("A", "B");
    const smart_ptr<JoinPair> second = Pair("C", "B", kLeftOuterJoin);
    Plan({first, second});
    EXPECT_TRUE(second->get_Placed());
    // The starting pair is not flagged; only the pair attached to it is.
    EXPECT_FALSE(first->get_Placed());
    // The plan holds this pair turned round, as a copy, while the caller's object keeps its own
    // direction.
    EXPECT_EQ(Shape(*second), "C>B");
    // The ordered copy shares the caller's operands.
    EXPECT_EQ(planer->get_Pair(2)->get_Left(), second->get_Right());
}

// A statement that runs again plans the same pairs again: the flags of the first plan place
// nothing the second time.
TEST_F(JoinPlanerTest, PlansTheSamePairsAgainAsTheFirstTime) {
    // Holding the list in a variable hands the very same JoinPair objects, flags included, to both
    // plans.
    const std::initializer_list<smart_ptr<JoinPair>> pairs = {Pair("A", "B", kInnerJoin, 9, 9),
                                                              Pair("B", "C", kInnerJoin, 9, 2), Pair("C", "D")};
    const std::vector<std::string> first = Plan(pairs);
    EXPECT_EQ(first, (std::vector<std::string>{"B-C", "B-A", "C-D"}));
    EXPECT_EQ(Plan(pairs), first);
    EXPECT_EQ(Tables(), "BCAD");
}

TEST_F(JoinPlanerTest, RefusesPairsThatNeverMeetTheRestOfTheJoin) {
    // Starts at 0 so that a plan that does not throw also fails the comparison below.
    u32 code = 0;
    try {
        // C-D and D-E meet each other, but neither ever reaches A or B.
        Plan({Pair("A", "B"), Pair("C", "D"), Pair("D", "E")});
    } catch (const xException& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, err::kNoLinkBetweenTables);
}

TEST(JoinPair, DescribesItselfByAliasesKindAndLink) {
    const smart_ptr<TableOrAlias> person = new TableOrAlias(nullptr, String("Person"));
    const smart_ptr<TableOrAlias> phone = new TableOrAlias(nullptr, String("Phone"));
    const smart_ptr<JoinPair> pair =
        new JoinPair(new JoinOperand(person, nullptr), new JoinOperand(phone, nullptr), nullptr, kInnerJoin);
    EXPECT_EQ(pair->Describe().toUTF8(), "[Person] INNER JOIN [Phone] ON []");
    // Passing false swaps the operands. A kind outside the known ones prints no join words, which
    // leaves the two spaces between the names.
    const smart_ptr<JoinPair> odd = new JoinPair(*pair, false, EJoinKind(7));
    EXPECT_EQ(odd->Describe().toUTF8(), "[Phone]  [Person] ON []");
}

TEST(JoinPair, KnowsWhichSideOfItsLinkEachOperandPlaysAlsoWhenTurnedRound) {
    const smart_ptr<TableOrAlias> boss = new TableOrAlias(nullptr, String("boss"));
    const smart_ptr<TableOrAlias> staff = new TableOrAlias(nullptr, String("staff"));
    // The last argument says that the left operand, staff, plays the right side of the link. Going
    // left to right therefore starts from the link's right side, and turning the pair puts boss,
    // on the left side, first.
    const smart_ptr<JoinPair> pair =
        new JoinPair(new JoinOperand(staff, nullptr), new JoinOperand(boss, nullptr), nullptr, kInnerJoin, kRightSide);
    EXPECT_TRUE(pair->LeftToRight().fromRight);
    EXPECT_FALSE(pair->RightToLeft().fromRight);
    const smart_ptr<JoinPair> turned = new JoinPair(*pair, false, kInnerJoin);
    EXPECT_EQ(turned->get_LeftSide(), kLeftSide);
    EXPECT_FALSE(turned->LeftToRight().fromRight);
}

}  // namespace
}  // namespace kor
