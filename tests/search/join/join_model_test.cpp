#include "search/join/join_fixture.h"

namespace kor::test {
namespace {

constexpr u16 kIndexed = kFieldIndexed;
constexpr u16 kPlain = kFieldNoFlags;

// How table a and table b of a test are linked, and which of their records the link ties.
struct LinkCase {
    const char* name;
    std::function<smart_ptr<I_Link>(JoinModelTest&, JoinTable& a, JoinTable& b, Linked& linked)> make;
};

class JoinTwoTables : public JoinModelTest, public testing::WithParamInterface<u32> {
public:
    static const std::vector<LinkCase>& Cases();

    // Random pairs of live records of a and b.
    std::vector<std::pair<RecID, RecID>> RandomPairs(const JoinTable& a, const JoinTable& b, u32 count) {
        std::vector<std::pair<RecID, RecID>> pairs;
        while (pairs.size() < count) {
            const RecID l = 1 + random() % a.keys.size(), r = 1 + random() % b.keys.size();
            if (!a.deleted.contains(l) && !b.deleted.contains(r)) pairs.emplace_back(l, r);
        }
        return pairs;
    }
    std::set<std::pair<RecID, RecID>> pairs;
};

smart_ptr<I_Link> BinaryCase(JoinTwoTables& t, JoinTable& a, JoinTable& b, Linked& linked, ELinkCardinality left,
                             ELinkCardinality right) {
    smart_ptr<I_Link> link = t.Binary(a, b, left, right, t.RandomPairs(a, b, 70), t.pairs);
    linked = [&t](RecID l, RecID r) { return t.pairs.contains({l, r}); };
    return link;
}

smart_ptr<I_Link> PointerCase(JoinTwoTables& t, JoinTable& a, JoinTable& b, Linked& linked, u16 flags) {
    // Records of b point to live records of a, or nowhere.
    std::vector<Key> pointers;
    for (RecID rec = 1; rec <= b.keys.size(); ++rec) {
        const RecID target = 1 + t.random() % a.keys.size();
        pointers.push_back(t.random() % 4 == 0 || a.deleted.contains(target) ? Key() : Key(i32(target)));
    }
    auto shared = std::make_shared<std::vector<Key>>(pointers);
    linked = [shared](RecID l, RecID r) { return (*shared)[r - 1] == Key(i32(l)); };
    return t.Pointer(b, a, pointers, flags);
}

const std::vector<LinkCase>& JoinTwoTables::Cases() {
    static const std::vector<LinkCase> cases = {
        {"ValuesBothIndexed",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             linked = SameKeys(a, b);
             return t.OnValues(a, b);
         }},
        {"PlainOnWithoutIndexes",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             linked = SameKeys(a, b);
             return t.OnValues(a, b, true);
         }},
        {"ObjectPtr",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             return PointerCase(static_cast<JoinTwoTables&>(t), a, b, linked, kIndexed);
         }},
        {"Binary1To1",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             return BinaryCase(static_cast<JoinTwoTables&>(t), a, b, linked, kOneRecord, kOneRecord);
         }},
        {"Binary1ToMany",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             return BinaryCase(static_cast<JoinTwoTables&>(t), a, b, linked, kOneRecord, kManyRecords);
         }},
        {"BinaryManyTo1",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             return BinaryCase(static_cast<JoinTwoTables&>(t), a, b, linked, kManyRecords, kOneRecord);
         }},
        {"BinaryManyToMany",
         [](JoinModelTest& t, JoinTable& a, JoinTable& b, Linked& linked) {
             return BinaryCase(static_cast<JoinTwoTables&>(t), a, b, linked, kManyRecords, kManyRecords);
         }},
    };
    return cases;
}

// Every kind, both orders of the pair and either side the smaller selection give the rows of
// the double loop; a preserved record whose partners are all unselected keeps one row with 0.
TEST_P(JoinTwoTables, GivesTheRowsOfADoubleLoop) {
    const LinkCase& link = Cases()[GetParam()];
    // The key indexes serve the links on values that keep them.
    const bool indexed = std::string(link.name) == "ValuesBothIndexed";
    JoinTable a = MakeTable("a", RandomKeys(40, 12), indexed ? kIndexed : kPlain);
    JoinTable b = MakeTable("b", RandomKeys(60, 12), indexed ? kIndexed : kPlain);
    Delete(a, {3, 17});
    Delete(b, {1, 30, 59});
    Linked linked;
    const smart_ptr<I_Link> made = link.make(*this, a, b, linked);
    const Linked back = [&linked](RecID l, RecID r) { return linked(r, l); };
    for (const auto& [percentA, percentB] : {std::pair{80u, 30u}, std::pair{30u, 80u}, std::pair{0u, 70u}}) {
        const smart_ptr<BitSet> selA = Select(a, percentA), selB = Select(b, percentB);
        const smart_ptr<TableOrAlias> ea = Entry(a), eb = Entry(b);
        for (const EJoinKind kind : kAllKinds) {
            SCOPED_TRACE(std::string(link.name) + " kind " + std::to_string(kind) + " selected " +
                         std::to_string(percentA) + "/" + std::to_string(percentB));
            const Rows forward = Join({new JoinPair(Operand(ea, selA), Operand(eb, selB), made, kind)});
            EXPECT_EQ(Sorted(forward), Sorted(Model(Singles(selA), 0, selB, linked, kind)));
            const Rows backward = Join({new JoinPair(Operand(eb, selB), Operand(ea, selA), made, kind)});
            EXPECT_EQ(Sorted(backward), Sorted(Model(Singles(selB), 0, selA, back, kind)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachLinkKind, JoinTwoTables, testing::Range(0u, u32(JoinTwoTables::Cases().size())),
                         [](const testing::TestParamInfo<u32>& info) {
                             return JoinTwoTables::Cases()[info.param].name;
                         });

// A side without a selection takes no part: only a preserved other side gives rows.
TEST_F(JoinModelTest, TreatsAMissingSelectionAsNoRecord) {
    JoinTable a = MakeTable("a", {1, 2});
    JoinTable b = MakeTable("b", {1, 2, 2});
    const smart_ptr<I_Link> link = OnValues(a, b, true);
    const smart_ptr<BitSet> all = b.table->SelectAllRecords();
    const auto join = [&](EJoinKind kind) {
        return Join({new JoinPair(Operand(Entry(a), nullptr), Operand(Entry(b), all), link, kind)});
    };
    EXPECT_EQ(join(kInnerJoin), Rows());
    EXPECT_EQ(join(kLeftOuterJoin), Rows());
    EXPECT_EQ(join(kRightOuterJoin), (Rows{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(join(kFullOuterJoin), (Rows{{0, 1}, {0, 2}, {0, 3}}));
}

// A record whose key is NULL is linked to nothing, also to another NULL.
TEST_F(JoinModelTest, MatchesNoNullKey) {
    for (const u16 flags : {kPlain, kIndexed}) {
        JoinTable a = MakeTable("a", {Key(), 1}, flags);
        JoinTable b = MakeTable("b", {Key(), 1, Key()}, flags);
        const smart_ptr<I_Link> link = OnValues(a, b);
        const Rows rows = Join({new JoinPair(Operand(Entry(a), a.table->SelectAllRecords()),
                                             Operand(Entry(b), b.table->SelectAllRecords()), link, kFullOuterJoin)});
        EXPECT_EQ(Sorted(rows), (Rows{{0, 1}, {0, 3}, {1, 0}, {2, 2}}));
    }
}

class SelfJoinTest : public JoinModelTest {
public:
    // A self-join of staff to their bosses over `link`, on which an employee plays
    // `employeeSide`: an employee row pairs the employee with the boss, whichever operand is
    // written first and whichever side is the smaller, for every kind.
    void ExpectSelfJoins(const JoinTable& staff, const smart_ptr<I_Link>& link, ELinkSide employeeSide,
                         const Linked& bossOf) {
        const ELinkSide bossSide = employeeSide == kLeftSide ? kRightSide : kLeftSide;
        const Linked employeeOf = [&bossOf](RecID m, RecID e) { return bossOf(e, m); };
        const smart_ptr<TableOrAlias> e = Entry(staff, "e"), m = Entry(staff, "m");
        for (const auto& [percentE, percentM] : {std::pair{90u, 40u}, std::pair{40u, 90u}}) {
            const smart_ptr<BitSet> selE = Select(staff, percentE), selM = Select(staff, percentM);
            for (const EJoinKind kind : kAllKinds) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " employees " + std::to_string(percentE));
                EXPECT_EQ(Sorted(Join({new JoinPair(Operand(e, selE), Operand(m, selM), link, kind, employeeSide)})),
                          Sorted(Model(Singles(selE), 0, selM, bossOf, kind)));
                EXPECT_EQ(Sorted(Join({new JoinPair(Operand(m, selM), Operand(e, selE), link, kind, bossSide)})),
                          Sorted(Model(Singles(selM), 0, selE, employeeOf, kind)));
            }
        }
    }
};

// Staff records point to their boss in the same table; the pointer's owner plays the link's
// right side, its target the left one.
TEST_F(SelfJoinTest, FollowsAnObjectPtrFromTheSideEachOperandPlays) {
    JoinTable staff = MakeTable("staff", RandomKeys(30, 5));
    std::vector<Key> bosses;
    for (RecID rec = 1; rec <= 30; ++rec) bosses.push_back(rec % 3 == 0 ? Key() : Key(i32(1 + (rec * 7) % 30)));
    const smart_ptr<I_Link> pointer = Pointer(staff, staff, bosses);
    ExpectSelfJoins(staff, pointer, kRightSide, [&bosses](RecID e, RecID m) { return bosses[e - 1] == Key(i32(m)); });
}

// A link on values of a table to itself: the key "k" plays the left side, the pointer "b" the
// right one.
TEST_F(SelfJoinTest, FollowsARecursiveLinkOnValuesFromTheSideEachOperandPlays) {
    JoinTable staff = MakeTable("staff", RandomKeys(30, 10));
    const smart_ptr<I_FieldEx> boss = staff.table->AddFieldEx(String("b"), kTypeLong, kFieldNullable, nullptr);
    const std::vector<Key> bosses = RandomKeys(30, 10);
    for (RecID rec = 1; rec <= 30; ++rec) {
        staff.table->put_RecID(rec);
        Put(*boss, bosses[rec - 1] ? std::optional<i64>(*bosses[rec - 1]) : std::nullopt);
        staff.table->UpdateRecord(rec);
    }
    const smart_ptr<I_Link> link =
        CreateLinkOnValues(smart_ptr<I_DatabaseEx>(database), ++lastID, String("boss"), staff.key, boss,
                           kOnDeletionSetNull, kOnUpdateCascade, true, true);
    links.push_back(link);
    ExpectSelfJoins(staff, link, kRightSide,
                    [&](RecID e, RecID m) { return bosses[e - 1] && bosses[e - 1] == staff.KeyOf(m); });
}

// Three tables, a-b on values and b-c by a binary link, every pair of kinds, given in order and
// out of order with the columns asked in the order a, b, c.
TEST_F(JoinModelTest, JoinsThreeTablesStepByStep) {
    JoinTable a = MakeTable("a", RandomKeys(25, 8));
    JoinTable b = MakeTable("b", RandomKeys(35, 8));
    JoinTable c = MakeTable("c", RandomKeys(30, 8));
    Delete(b, {4});
    const smart_ptr<I_Link> ab = OnValues(a, b, true);
    std::set<std::pair<RecID, RecID>> bcPairs;
    std::vector<std::pair<RecID, RecID>> wanted;
    for (u32 i = 0; i < 50; ++i) wanted.emplace_back(1 + random() % 35, 1 + random() % 30);
    const smart_ptr<I_Link> bc = Binary(b, c, kManyRecords, kManyRecords, wanted, bcPairs);
    const Linked linkedBC = [&](RecID l, RecID r) { return bcPairs.contains({l, r}); };
    const smart_ptr<TableOrAlias> ea = Entry(a), eb = Entry(b), ec = Entry(c);
    TableOrAliasList order;
    for (const auto& entry : {ea, eb, ec}) order.AddItem(entry);
    const smart_ptr<BitSet> selA = Select(a, 70), selB = Select(b, 60), selC = Select(c, 50);
    for (const EJoinKind first : kAllKinds)
        for (const EJoinKind second : kAllKinds) {
            SCOPED_TRACE("kinds " + std::to_string(first) + " " + std::to_string(second));
            const Rows expected =
                Sorted(Model(Model(Singles(selA), 0, selB, SameKeys(a, b), first), 1, selC, linkedBC, second));
            EXPECT_EQ(Sorted(Join({new JoinPair(Operand(ea, selA), Operand(eb, selB), ab, first),
                                   new JoinPair(Operand(eb, selB), Operand(ec, selC), bc, second)},
                                  &order)),
                      expected);
            // The second pair written the other way round, and first.
            if (first == kInnerJoin && second == kInnerJoin) {
                EXPECT_EQ(Sorted(Join({new JoinPair(Operand(ec, selC), Operand(eb, selB), bc, kInnerJoin),
                                       new JoinPair(Operand(eb, selB), Operand(ea, selA), ab, kInnerJoin)},
                                      &order)),
                          expected);
            }
            EXPECT_EQ(Sorted(Join({new JoinPair(Operand(ea, selA), Operand(eb, selB), ab, first),
                                   new JoinPair(Operand(ec, selC), Operand(eb, selB), bc, ExchangedKind(second))},
                                  &order)),
                      expected);
        }
}

// Four steps given out of order, one table twice under two aliases: every row holds, in the
// columns asked for, records that all four links tie.
TEST_F(JoinModelTest, JoinsATableTwiceUnderAliasesWhateverTheOrderOfThePairs) {
    JoinTable a = MakeTable("a", RandomKeys(20, 6));
    JoinTable b = MakeTable("b", RandomKeys(25, 6));
    JoinTable c = MakeTable("c", RandomKeys(20, 6));
    const smart_ptr<I_Link> ab = OnValues(a, b, true);
    std::set<std::pair<RecID, RecID>> bcPairs;
    std::vector<std::pair<RecID, RecID>> wanted;
    for (u32 i = 0; i < 40; ++i) wanted.emplace_back(1 + random() % 25, 1 + random() % 20);
    const smart_ptr<I_Link> bc = Binary(b, c, kManyRecords, kManyRecords, wanted, bcPairs);
    const smart_ptr<TableOrAlias> ea = Entry(a), ex = Entry(b, "x"), ec = Entry(c), ey = Entry(b, "y");
    const smart_ptr<BitSet> selA = Select(a, 80), selX = Select(b, 70), selC = Select(c, 80), selY = Select(b, 60);
    TableOrAliasList order;
    for (const auto& entry : {ea, ex, ec, ey}) order.AddItem(entry);
    Rows expected;
    const Linked linkedAB = SameKeys(a, b);
    for (const RecID ra : Members(selA))
        for (const RecID rx : Members(selX))
            for (const RecID rc : Members(selC))
                for (const RecID ry : Members(selY))
                    if (linkedAB(ra, rx) && bcPairs.contains({rx, rc}) && bcPairs.contains({ry, rc}))
                        expected.push_back({ra, rx, rc, ry});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Sorted(Join({new JoinPair(Operand(ea, selA), Operand(ex, selX), ab, kInnerJoin),
                           new JoinPair(Operand(ec, selC), Operand(ey, selY), bc, kInnerJoin),
                           new JoinPair(Operand(ex, selX), Operand(ec, selC), bc, kInnerJoin)},
                          &order)),
              Sorted(expected));
}

// A second link between two joined tables keeps the rows whose records it links too.
TEST_F(JoinModelTest, FiltersByASecondLinkBetweenJoinedTables) {
    JoinTable a = MakeTable("a", RandomKeys(30, 6));
    JoinTable b = MakeTable("b", RandomKeys(40, 6));
    const smart_ptr<I_Link> values = OnValues(a, b, true);
    std::set<std::pair<RecID, RecID>> binaryPairs;
    std::vector<std::pair<RecID, RecID>> wanted;
    for (u32 i = 0; i < 200; ++i) wanted.emplace_back(1 + random() % 30, 1 + random() % 40);
    const smart_ptr<I_Link> binary = Binary(a, b, kManyRecords, kManyRecords, wanted, binaryPairs);
    const smart_ptr<TableOrAlias> ea = Entry(a), eb = Entry(b);
    const smart_ptr<BitSet> selA = Select(a, 80), selB = Select(b, 80);
    Rows expected;
    for (const Row& row : Model(Singles(selA), 0, selB, SameKeys(a, b), kLeftOuterJoin))
        if (binaryPairs.contains({row[0], row[1]})) expected.push_back(row);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Sorted(Join({new JoinPair(Operand(ea, selA), Operand(eb, selB), values, kLeftOuterJoin),
                           new JoinPair(Operand(eb, selB), Operand(ea, selA), binary, kRightOuterJoin)})),
              Sorted(expected));
}

// Nested loops walk the driving side in ascending order and give each record's partners in
// ascending order, whether the partners come from an index or from the map of the step.
TEST_F(JoinModelTest, KeepsTheRowOrderOfTheLinkWhenItReadsTheOtherSideOnce) {
    JoinTable a = MakeTable("a", RandomKeys(20, 6), kIndexed);
    for (const u16 flags : {kPlain, kIndexed}) {
        JoinTable b = MakeTable("b", RandomKeys(50, 6), flags);
        const smart_ptr<I_Link> link = OnValues(a, b, true);
        const smart_ptr<BitSet> selA = Select(a, 60), selB = Select(b, 90);
        const smart_ptr<TableOrAlias> ea = Entry(a), eb = Entry(b);
        EXPECT_EQ(Join({new JoinPair(Operand(ea, selA), Operand(eb, selB), link, kLeftOuterJoin)}),
                  Model(Singles(selA), 0, selB, SameKeys(a, b), kLeftOuterJoin));
    }
}

String ExplainText(const smart_ptr<Node_Explain>& explain) {
    const auto* children = explain->get_Children();
    return children && children->get_Count() == 1 ? children->get_Item(1)->action : String("no single line");
}

// Both key fields indexed: a sort merge; otherwise nested loops, with the same rows. Repeated
// keys on both sides meet each other.
TEST_F(JoinModelTest, SaysWhichInnerMethodRanInItsExplainLine) {
    Rows rows[2];
    for (const u16 flags : {kIndexed, kPlain}) {
        JoinTable a = MakeTable("a", {1, 1, 2, 3, 3, Key()}, flags);
        JoinTable b = MakeTable("b", {3, 1, 3, 1, 4, Key()}, flags);
        const smart_ptr<I_Link> link = OnValues(a, b);
        const smart_ptr<Node_Explain> explain = new Node_Explain;
        rows[flags == kIndexed ? 0 : 1] =
            Sorted(Join({new JoinPair(Operand(Entry(a), a.table->SelectAllRecords()),
                                      Operand(Entry(b), b.table->SelectAllRecords()), link, kInnerJoin)},
                        nullptr, explain));
        EXPECT_EQ(ExplainText(explain).toUTF8(), flags == kIndexed ? "[a] INNER JOIN [b] ON [onvalues](Sort Merge)"
                                                                   : "[a] INNER JOIN [b] ON [onvalues](Nested Loops)");
    }
    EXPECT_EQ(rows[0], (Rows{{1, 2}, {1, 4}, {2, 2}, {2, 4}, {4, 1}, {4, 3}, {5, 1}, {5, 3}}));
    EXPECT_EQ(rows[1], rows[0]);
}

// Keys that order differently on the two sides cannot be merged; nor can the two sides of a
// one-to-one link or of a table linked to itself.
TEST_F(JoinModelTest, RunsNestedLoopsWhereTheSidesDoNotOrderAlike) {
    JoinTable a = MakeTable("a", {1, 2, 3}, kIndexed);
    JoinTable b = MakeTable("b", {1, 2, 3}, kIndexed);
    std::set<std::pair<RecID, RecID>> linked;
    const smart_ptr<I_Link> oneToOne = Binary(a, b, kOneRecord, kOneRecord, {{1, 2}, {2, 3}}, linked);
    const smart_ptr<I_Link> self = Pointer(a, a, {2, 3, Key()}, kIndexed);
    for (const auto& [link, rows] :
         {std::pair{oneToOne, Rows{{1, 2}, {2, 3}}}, std::pair{self, Rows{{1, 2}, {2, 3}}}}) {
        const bool selfJoin = link == self;
        const smart_ptr<Node_Explain> explain = new Node_Explain;
        const smart_ptr<JoinPair> pair =
            new JoinPair(Operand(Entry(a, "x"), a.table->SelectAllRecords()),
                         Operand(Entry(selfJoin ? a : b, "y"), (selfJoin ? a : b).table->SelectAllRecords()), link,
                         kInnerJoin, selfJoin ? kRightSide : kLeftSide);
        EXPECT_EQ(Sorted(Join({pair}, nullptr, explain)), rows);
        EXPECT_TRUE(ExplainText(explain).toUTF8().ends_with("(Nested Loops)"));
    }

    // Numbers against texts: 10 comes after 2, "10" before "2".
    JoinTable texts = MakeTable("texts", {}, kIndexed);
    smart_ptr<I_PropertyContainer> length = new PropertyContainer;
    length->Add(new Prop_MaxLen(8));
    const smart_ptr<I_FieldEx> text =
        texts.table->AddFieldEx(String("s"), kTypeString, u16(kIndexed | kFieldNullable), length);
    for (const char* value : {"1", "10", "2", "x"}) {
        texts.table->SetBlank(kKeepOldValue);
        text->get_ValueForChange(kKeepOldValue)->put_String(String(value));
        texts.table->AddRecord();
    }
    JoinTable numbers = MakeTable("numbers", {1, 2, 10}, kIndexed);
    const smart_ptr<I_Link> mixed =
        CreateLinkOnValues(smart_ptr<I_DatabaseEx>(database), ++lastID, String("mixed"), numbers.key, text,
                           kOnDeletionSetNull, kOnUpdateCascade, true, true);
    links.push_back(mixed);
    const smart_ptr<Node_Explain> explain = new Node_Explain;
    EXPECT_EQ(Sorted(Join({new JoinPair(Operand(Entry(numbers), numbers.table->SelectAllRecords()),
                                        Operand(Entry(texts), texts.table->SelectAllRecords()), mixed, kInnerJoin)},
                          nullptr, explain)),
              (Rows{{1, 1}, {2, 3}, {3, 2}}));
    EXPECT_TRUE(ExplainText(explain).toUTF8().ends_with("(Nested Loops)"));
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

// A step reads a side once into a map where each lookup of the link would read the whole side,
// and asks the link where an index answers it.
TEST_F(JoinModelTest, ReadsASideWithoutAnIndexOnceForTheWholeStep) {
    JoinTable a = MakeTable("a", {1, 2, 2, Key()}, kIndexed);
    JoinTable plain = MakeTable("plain", {2, 2, 1, Key()});
    JoinTable indexed = MakeTable("indexed", {2, 2, 1, Key()}, kIndexed);
    const smart_ptr<I_Link> toPlain = OnValues(a, plain, true), toIndexed = OnValues(a, indexed, true);
    const smart_ptr<I_Link> pointer = Pointer(plain, a, {2, 3, Key(), 1});
    const auto lookup = [](const JoinTable& from, const JoinTable& to, bool fromRight = false) {
        return JoinLookup{smart_ptr<I_Table>(from.table.get()), smart_ptr<I_Table>(to.table.get()), fromRight};
    };
    const auto found = [](JoinPartners& partners, RecID rec) {
        const std::span<const RecID> span = partners.Find(rec);
        return std::vector<RecID>(span.begin(), span.end());
    };
    JoinPartners onValues(toPlain, lookup(a, plain), plain.table->SelectAllRecords());
    EXPECT_TRUE(onValues.get_UsesMap());
    EXPECT_EQ(found(onValues, 2), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(found(onValues, 4), std::vector<RecID>());
    EXPECT_EQ(found(onValues, 0), std::vector<RecID>());
    EXPECT_FALSE(JoinPartners(toIndexed, lookup(a, indexed), indexed.table->SelectAllRecords()).get_UsesMap());
    // An ObjectPtr field keeps its own index.
    JoinPartners fromTarget(pointer, lookup(a, plain), Select(plain, 100));
    EXPECT_FALSE(fromTarget.get_UsesMap());
    EXPECT_EQ(found(fromTarget, 1), (std::vector<RecID>{4}));
    EXPECT_EQ(found(fromTarget, 2), (std::vector<RecID>{1}));
}

// A link on two pairs of fields without indexes: records are linked when both pairs match.
TEST_F(JoinModelTest, MapsALinkOnSeveralPairsByItsFirstPairAndSiftsByTheOthers) {
    JoinTable a = MakeTable("a", RandomKeys(30, 4));
    JoinTable b = MakeTable("b", RandomKeys(40, 4));
    std::vector<Key> secondA = RandomKeys(30, 3), secondB = RandomKeys(40, 3);
    const auto addSecond = [this](JoinTable& t, const std::vector<Key>& keys) {
        const smart_ptr<I_FieldEx> field = t.table->AddFieldEx(String("k2"), kTypeLong, kFieldNullable, nullptr);
        for (RecID rec = 1; rec <= keys.size(); ++rec) {
            t.table->put_RecID(rec);
            Put(*field, keys[rec - 1] ? std::optional<i64>(*keys[rec - 1]) : std::nullopt);
            t.table->UpdateRecord(rec);
        }
        return field;
    };
    FieldList keys, pointers;
    keys.AddItem(smart_ptr<I_Field>(a.key.get()));
    keys.AddItem(smart_ptr<I_Field>(addSecond(a, secondA).get()));
    pointers.AddItem(smart_ptr<I_Field>(b.key.get()));
    pointers.AddItem(smart_ptr<I_Field>(addSecond(b, secondB).get()));
    const smart_ptr<I_Link> link = CreateLinkOnValuesN(smart_ptr<I_DatabaseEx>(database), ++lastID, String("two"), keys,
                                                       pointers, kOnDeletionSetNull, kOnUpdateCascade, true, true);
    links.push_back(link);
    const Linked both = [&](RecID l, RecID r) {
        return SameKeys(a, b)(l, r) && secondA[l - 1] && secondA[l - 1] == secondB[r - 1];
    };
    const smart_ptr<BitSet> selA = Select(a, 80), selB = Select(b, 80);
    EXPECT_TRUE(JoinPartners(link, {smart_ptr<I_Table>(a.table.get()), smart_ptr<I_Table>(b.table.get()), false}, selB)
                    .get_UsesMap());
    for (const EJoinKind kind : kAllKinds)
        EXPECT_EQ(Sorted(Join({new JoinPair(Operand(Entry(a), selA), Operand(Entry(b), selB), link, kind)})),
                  Sorted(Model(Singles(selA), 0, selB, both, kind)));
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

// Texts of two collations, or a text and a number, find each other one way and not the other:
// "A" finds "a" in a field that ignores case and not in one that does not, 1 finds "01" as a
// number and not as a text. The rows are those of lookups from the pair's left side, however
// many records each side has selected.
TEST_F(JoinModelTest, LooksUpFromTheLeftSideWhereTheLinkAnswersDifferentlyEachWay) {
    const auto textField = [](JoinTable& t, const char* name, bool caseless) {
        smart_ptr<I_PropertyContainer> length = new PropertyContainer;
        length->Add(new Prop_MaxLen(8));
        const smart_ptr<I_FieldEx> text =
            t.table->AddFieldEx(String(name), kTypeString, u16(kFieldIndexed | kFieldNullable), length);
        constexpr i32 kStrength = 5;
        constexpr i32 kPrimary = 0;
        if (caseless)
            static_cast<I_Localizable*>(text->QueryInterface(I_Localizable::kIID))
                ->put_CollationAttribute(kStrength, kPrimary);
        return text;
    };
    const auto put = [](JoinTable& t, RecID rec, I_FieldEx& field, const char* value) {
        t.table->put_RecID(rec);
        field.get_ValueForChange(kKeepOldValue)->put_String(String(value));
        t.table->UpdateRecord(rec);
    };
    // Left: "b", "A", then four records that match nothing; right: "a", "B", "b".
    JoinTable l = MakeTable("l", {1, 2, 20, 21, 22, 23}, kIndexed);
    JoinTable r = MakeTable("r", {1, 2, 30}, kIndexed);
    const smart_ptr<I_FieldEx> caseless = textField(l, "s", true);
    const smart_ptr<I_FieldEx> exact = textField(r, "s", false);
    const smart_ptr<I_FieldEx> digits = textField(r, "d", false);
    const char* left[] = {"b", "A", "x", "y", "z", "w"};
    for (RecID rec = 1; rec <= 6; ++rec) put(l, rec, *caseless, left[rec - 1]);
    const char* right[][2] = {{"a", "01"}, {"B", "2"}, {"b", "x"}};
    for (RecID rec = 1; rec <= 3; ++rec) {
        put(r, rec, *exact, right[rec - 1][0]);
        put(r, rec, *digits, right[rec - 1][1]);
    }
    const auto link = [&](const smart_ptr<I_FieldEx>& from, const smart_ptr<I_FieldEx>& to) {
        const smart_ptr<I_Link> made = CreateLinkOnValues(smart_ptr<I_DatabaseEx>(database), ++lastID, String("t"),
                                                          from, to, kOnDeletionSetNull, kOnUpdateCascade, true, true);
        links.push_back(made);
        return made;
    };
    struct Case {
        const char* name;
        smart_ptr<I_Link> link;
        Rows inner;  // over left records 1 and 2
    };
    // "b" finds the exact "b" only, "A" nothing; the number 2 finds "2", 1 does not find "01".
    const Case cases[] = {{"collations", link(caseless, exact), {{1, 3}}},
                          {"text and number", link(l.key, digits), {{2, 2}}}};
    for (const Case& c : cases) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (all ? ", left side larger" : ", left side smaller"));
            smart_ptr<BitSet> selected = new BitSet(6);
            for (RecID rec = 1; rec <= (all ? 6u : 2u); ++rec) selected->Append(rec);
            const smart_ptr<TableOrAlias> el = Entry(l), er = Entry(r);
            EXPECT_EQ(Sorted(Join({new JoinPair(Operand(el, selected), Operand(er, r.table->SelectAllRecords()), c.link,
                                                kInnerJoin)})),
                      c.inner);
            Rows outer = c.inner;
            for (RecID rec = 1; rec <= (all ? 6u : 2u); ++rec)
                if (std::none_of(c.inner.begin(), c.inner.end(), [rec](const Row& row) { return row[0] == rec; }))
                    outer.push_back({rec, 0});
            EXPECT_EQ(Sorted(Join({new JoinPair(Operand(el, selected), Operand(er, r.table->SelectAllRecords()), c.link,
                                                kLeftOuterJoin)})),
                      Sorted(outer));
        }
    }

    // As a further step: c has the fewest records, so its step comes first, and the step of l
    // and r then adds l to rows that hold r. c's records stand for r's records 1 and 3.
    JoinTable c = MakeTable("c", {1, 30}, kIndexed);
    const smart_ptr<I_Link> toC = OnValues(r, c);
    const smart_ptr<TableOrAlias> el = Entry(l), er = Entry(r), ec = Entry(c);
    TableOrAliasList order;
    for (const smart_ptr<TableOrAlias>& entry : {el, er, ec}) order.AddItem(entry);
    EXPECT_EQ(Sorted(Join({new JoinPair(Operand(el, l.table->SelectAllRecords()),
                                        Operand(er, r.table->SelectAllRecords()), cases[0].link, kInnerJoin),
                           new JoinPair(Operand(er, r.table->SelectAllRecords()),
                                        Operand(ec, c.table->SelectAllRecords()), toC, kInnerJoin)},
                          &order)),
              (Rows{{1, 3, 2}}));
}

}  // namespace
}  // namespace kor::test
