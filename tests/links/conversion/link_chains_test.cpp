/*
 * Tests splitting a link into two links that meet in a middle table, and concatenating such a pair
 * into one link again. Each test builds its links over the tables of the fixture, calls
 * SplitToLinkPair or ConvertFromLinkPair through I_Link2 and compares the resulting record pairs.
 * A split adds the middle records itself, so it starts from an empty middle table, while a
 * concatenation needs them to be there and linked already. The rules behind both are also tried
 * directly through CheckLinksConcat and CheckLinkSplit, by error code.
 */
#include <functional>
#include <string>

#include "conversion_fixture.h"

namespace kor::test {
namespace {

// "Persons" (3 records) and "Books" (5 records) meet in "Loans", which starts empty; "Shops"
// is a table that none of the chains lead through.
class LinkChainsTest : public ConversionTest {
protected:
    LinkChainsTest()
        : persons(MakeTable("Persons", 3)),
          books(MakeTable("Books", 5)),
          loans(MakeTable("Loans", 0)),
          shops(MakeTable("Shops", 2)) {}

    // The middle table is the right, many side: a person may have many loans, but a loan has one
    // person. A concatenation takes only sources with a one-record left side, and refuses others
    // with 0x81527.
    smart_ptr<I_Link> Into(const char* name, const smart_ptr<Table>& from, const smart_ptr<Table>& middle) {
        return Binary(name, from, middle, kOneRecord, kManyRecords);
    }
    smart_ptr<I_Link> ManyToMany(const char* name, const smart_ptr<Table>& left, const smart_ptr<Table>& right) {
        return Binary(name, left, right, kManyRecords, kManyRecords);
    }

    // The (left, right) records that each middle record joins through `toLeft` and `toRight`,
    // and the number of middle records that do.
    static std::pair<std::multiset<std::pair<RecID, RecID>>, u32> Joined(const smart_ptr<I_Link>& toLeft,
                                                                         const smart_ptr<I_Link>& toRight) {
        // The middle table is read from `toLeft` alone, so both links must have the same right
        // table.
        const smart_ptr<I_Table> middle = toLeft->get_Table(kRightSide);
        // A multiset keeps repeats: if two middle records joined the same pair, it would stand
        // here twice and the comparison would fail.
        std::multiset<std::pair<RecID, RecID>> joined;
        u32 count = 0;
        // RecIDs start at 1, so the last one equals the count and the bound is inclusive.
        for (RecID rec = 1; rec <= middle->get_PhysicalRecordCount(); ++rec) {
            const smart_ptr<ArraySet> left = toLeft->FindLinked(rec, middle, toLeft->get_Table(kLeftSide), true);
            const smart_ptr<ArraySet> right = toRight->FindLinked(rec, middle, toRight->get_Table(kLeftSide), true);
            // A middle record counts only with exactly one partner on each side. One linked to a
            // person but to no book is skipped, and shows up as a count below the expected one.
            if (!left || !right || left->get_Count() != 1 || right->get_Count() != 1) continue;
            ++count;
            joined.insert({*left->begin(), *right->begin()});
        }
        return {joined, count};
    }

    // For comparing with a link declared over the same tables in the other order: {1, 5} becomes
    // {5, 1}.
    static Pairs Swapped(const Pairs& pairs) {
        Pairs swapped;
        for (const auto& [left, right] : pairs) swapped.insert({right, left});
        return swapped;
    }

    smart_ptr<Table> persons, books, loans, shops;
};

// Persons 1 and 3 have two books each and book 2 has two persons, so neither side could be a
// one-record side. Book 3 is in no pair.
const Pairs kLent{{1, 2}, {1, 5}, {2, 2}, {3, 1}, {3, 4}};

TEST_F(LinkChainsTest, SplitAndConcatenatedAgainGiveTheFirstPairs) {
    const smart_ptr<I_Link> lent = ManyToMany("lent", persons, books);
    Link(lent, kLent);
    const smart_ptr<I_Link> borrower = Into("borrower", persons, loans);
    const smart_ptr<I_Link> book = Into("book", books, loans);

    // The split is given `borrower` and `book` while both are empty; a target that holds a pair is
    // refused with 0x81529.
    query_interface<I_Link2>(lent)->SplitToLinkPair(borrower, book);
    // One middle record per pair, though pairs share persons and books.
    EXPECT_EQ(loans->get_RecordCount(), kLent.size());
    const auto [joined, count] = Joined(borrower, book);
    EXPECT_EQ(count, kLent.size());
    EXPECT_EQ(joined, (std::multiset<std::pair<RecID, RecID>>(kLent.begin(), kLent.end())));
    EXPECT_EQ(PairsOf(lent), kLent);  // the source keeps its pairs

    // Books has more records, so the walk runs over it; each pair still lands by its table,
    // in a target of either order and with the sources in either order.
    const smart_ptr<I_Link> again = ManyToMany("again", persons, books);
    // The same two sources serve three conversions in a row, so the later ones would also fail if
    // an earlier one took pairs out of them.
    query_interface<I_Link2>(again)->ConvertFromLinkPair(borrower, book);
    EXPECT_EQ(PairsOf(again), kLent);
    const smart_ptr<I_Link> reversed = ManyToMany("reversed", books, persons);
    query_interface<I_Link2>(reversed)->ConvertFromLinkPair(borrower, book);
    EXPECT_EQ(PairsOf(reversed), Swapped(kLent));
    const smart_ptr<I_Link> sourcesSwapped = ManyToMany("sourcesSwapped", persons, books);
    query_interface<I_Link2>(sourcesSwapped)->ConvertFromLinkPair(book, borrower);
    EXPECT_EQ(PairsOf(sourcesSwapped), kLent);
}

TEST_F(LinkChainsTest, SplitLinksEachRecordThroughTheTargetFromItsTable) {
    // The source is a foreign key here and the targets are ObjectPtr fields of the middle
    // table, given right table first.
    const smart_ptr<I_FieldEx> id = LongField(persons, "id", kFieldIndexed | kFieldUnique | kFieldNullable);
    Store(id, {10, 20, 30});
    const smart_ptr<I_FieldEx> owner = LongField(books, "owner", kFieldIndexed | kFieldNullable);
    // Books 1 and 4 hold 30, the id of person 3, and book 3 holds 10, the id of person 1. Book 2
    // has no value and 99 is nobody's id, so these two books give no pair and must get no middle
    // record.
    Store(owner, {30, -1, 10, 30, 99});
    const smart_ptr<I_Link> owns = OnValues("owns", id, owner);
    const Pairs owned{{1, 3}, {3, 1}, {3, 4}};
    ASSERT_EQ(PairsOf(owns), owned);
    const smart_ptr<I_Link> toBook = AsLink(Pointer(loans, books, "book"));
    const smart_ptr<I_Link> toPerson = AsLink(Pointer(loans, persons, "person"));

    query_interface<I_Link2>(owns)->SplitToLinkPair(toBook, toPerson);
    // `toPerson` goes first here, whatever the order in the split, because `owned` lists its pairs
    // as (person, book).
    const auto [joined, count] = Joined(toPerson, toBook);
    EXPECT_EQ(count, owned.size());
    EXPECT_EQ(joined, (std::multiset<std::pair<RecID, RecID>>(owned.begin(), owned.end())));
}

TEST_F(LinkChainsTest, ConcatenationLinksAPairReachedThroughTwoMiddleRecordsOnce) {
    // Loans starts empty, and the records must exist before the links can name them as 1 to 3.
    for (int i = 0; i < 3; ++i) loans->AddRecord();
    const smart_ptr<I_Link> borrower = Into("borrower", persons, loans);
    const smart_ptr<I_Link> book = Into("book", books, loans);
    // Loans 1 and 2 both join person 2 to book 4; loan 3 joins person 1 to book 4.
    Link(borrower, {{2, 1}, {2, 2}, {1, 3}});
    Link(book, {{4, 1}, {4, 2}, {4, 3}});
    const smart_ptr<I_Link> target = ManyToMany("target", persons, books);
    query_interface<I_Link2>(target)->ConvertFromLinkPair(borrower, book);
    EXPECT_EQ(PairsOf(target), (Pairs{{1, 4}, {2, 4}}));
}

TEST_F(LinkChainsTest, ChecksRefuseBeforeWritingAnything) {
    const smart_ptr<I_Link> borrower = Into("borrower", persons, loans);
    const smart_ptr<I_Link> book = Into("book", books, loans);
    const smart_ptr<I_Link> secondBorrower = Into("secondBorrower", persons, loans);
    const smart_ptr<I_Link> manyBorrowers = ManyToMany("manyBorrowers", persons, loans);
    const smart_ptr<I_Link> shopBook = Into("shopBook", books, shops);
    const smart_ptr<I_Link> lent = ManyToMany("lent", persons, books);
    // Joins the same tables as `lent`, so as a target it differs only in its one-record left side.
    const smart_ptr<I_Link> oneToMany = Binary("oneToMany", persons, books, kOneRecord, kManyRecords);
    const smart_ptr<I_Link> sold = ManyToMany("sold", persons, shops);
    const smart_ptr<I_Link> full = ManyToMany("full", persons, books);
    Link(full, {{1, 1}});

    struct Case {
        const char* what;
        std::function<void()> call;
        // 0 stands for a call that threw nothing.
        u32 code;
    };
    // Some cases break two rules and so fix the order of the checks: `lent` as both source and
    // target also has a many left side, yet the answer is 0x81525 and not 0x81527.
    const std::vector<Case> cases{
        {"concat into one-to-many", [&] { CheckLinksConcat(borrower, book, oneToMany); }, 0x81532},
        {"not many-to-many wins over the same link twice", [&] { CheckLinksConcat(oneToMany, book, oneToMany); },
         0x81532},
        {"concat of one link twice", [&] { CheckLinksConcat(borrower, borrower, lent); }, 0x81525},
        {"concat into a source", [&] { CheckLinksConcat(lent, book, lent); }, 0x81525},
        {"concat from a many left side", [&] { CheckLinksConcat(manyBorrowers, book, lent); }, 0x81527},
        {"concat of links into two tables", [&] { CheckLinksConcat(borrower, shopBook, lent); }, 0x81535},
        {"concat into other tables", [&] { CheckLinksConcat(borrower, book, sold); }, 0x81528},
        {"concat of two links from one table", [&] { CheckLinksConcat(borrower, secondBorrower, lent); }, 0x81528},
        {"concat into a full target", [&] { CheckLinksConcat(borrower, book, full); }, 0x81529},
        {"concat", [&] { CheckLinksConcat(borrower, book, lent); }, 0},
        {"split into the source", [&] { CheckLinkSplit(lent, lent, book); }, 0x81525},
        {"split into one link twice", [&] { CheckLinkSplit(lent, book, book); }, 0x81525},
        {"split into two middle tables", [&] { CheckLinkSplit(lent, borrower, shopBook); }, 0x81534},
        {"split into targets from one table", [&] { CheckLinkSplit(lent, borrower, secondBorrower); }, 0x81528},
        {"split of other tables", [&] { CheckLinkSplit(sold, borrower, book); }, 0x81528},
        {"split", [&] { CheckLinkSplit(lent, book, borrower); }, 0},
    };
    // Runs while `full` is the only link with a pair. The steps below fill `book` and `lent`,
    // after which the two passing cases would be refused.
    for (const Case& c : cases) EXPECT_EQ(CodeOf(c.call), c.code) << c.what;

    // A target holding a pair refuses, whichever of the two it is.
    for (RecID rec = 0; rec < 2; ++rec) loans->AddRecord();
    book->LinkRecords(RecIDPair{5, 2});
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(lent, borrower, book); }), 0x81529u);
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(lent, book, borrower); }), 0x81529u);

    // Through the link: nothing is written, and the error names the sources, then the target.
    Link(lent, {{1, 1}});
    // Caught by hand, since the texts of the error are needed as well as its code.
    try {
        query_interface<I_Link2>(full)->ConvertFromLinkPair(borrower, book);
        ADD_FAILURE() << "a full target was taken";
    } catch (const xLinkError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x81529u);
        EXPECT_EQ(std::u16string(e.get_Text(1)), u"borrower, book");
        EXPECT_EQ(std::u16string(e.get_Text(2)), u"full");
    }
    // `lent` holds a pair by now, so a split that went ahead would add a loan. The pair still in
    // `book` stops it, and Loans stays at the two records added above.
    EXPECT_EQ(CodeOf([&] { query_interface<I_Link2>(lent)->SplitToLinkPair(borrower, book); }), 0x81529u);
    EXPECT_EQ(loans->get_RecordCount(), 2u);
    EXPECT_EQ(PairsOf(full), (Pairs{{1, 1}}));
}

}  // namespace
}  // namespace kor::test
