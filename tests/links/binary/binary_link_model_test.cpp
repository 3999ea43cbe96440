/*
 * Drives a real binary link and the tables it ties through random steps and puts the same steps to
 * an in-memory set of pairs. The test body draws a step, runs it on both and compares the error
 * codes, 0 standing for success; Check then compares what the link's searches find with the set.
 * The two share no state, so they must start with the same live records and get the same changes
 * in the same order. Reopen replaces the link and table objects but leaves the model alone, which
 * makes the next Check a test of what the files kept.
 */
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "frame/error_codes.h"
#include "links/binary/binary_link_fixture.h"

// Every binary link kind under every deletion rule and owner, on two tables and on one table
// linked to itself, against a model of its pairs: random links, unlinks, deletions and new
// records that take the RecIDs of deleted ones, with the tables and the link closed and made
// again over their files now and then.
namespace kor::test {
namespace {

enum class Owner { kNone, kLeft, kRight };

struct Case {
    ELinkCardinality leftType;
    ELinkCardinality rightType;
    EOnDeletion rule;
    Owner owner;
    bool self;
};

// The rule's numeric value indexes kRules, so that table must follow the enum's values, with slot
// 0 as a filler. All five fields go into the name, because gtest needs a different one for each
// case: a cascading One-Many link of a table to itself, owned by the left, is
// OneManyCascadeLeftOwnsSelf.
std::string NameOf(const Case& c) {
    static const char* const kRules[] = {"", "SetNull", "Cascade", "Restrict", "SetDefault"};
    static const char* const kOwners[] = {"NoOwner", "LeftOwns", "RightOwns"};
    return std::string(c.leftType == kOneRecord ? "One" : "Many") + (c.rightType == kOneRecord ? "One" : "Many") +
           kRules[c.rule] + kOwners[int(c.owner)] + (c.self ? "Self" : "");
}

// Three kinds with 4 rules and Many-Many with 3 make 15, each with 5 choices of owner and self: 75
// cases.
std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (ELinkCardinality leftType : {kOneRecord, kManyRecords})
        for (ELinkCardinality rightType : {kOneRecord, kManyRecords})
            for (EOnDeletion rule :
                 {kOnDeletionSetNull, kOnDeletionCascade, kOnDeletionRestrict, kOnDeletionSetDefault})
                for (Owner owner : {Owner::kNone, Owner::kLeft, Owner::kRight})
                    for (bool self : {false, true}) {
                        // CASCADE is refused on a many-to-many link; one table has one owner.
                        if (rule == kOnDeletionCascade && leftType == kManyRecords && rightType == kManyRecords)
                            continue;
                        if (self && owner == Owner::kRight) continue;
                        cases.push_back({leftType, rightType, rule, owner, self});
                    }
    return cases;
}

using Pair = std::pair<RecID, RecID>;

// What the link and its tables should hold. Side 0 is the left table, side 1 the right one;
// on a link of a table to itself both are table 0.
class Model {
public:
    explicit Model(const Case& c) : c(c) {}

    int TableOf(int side) const { return c.self ? 0 : side; }
    bool Alive(int side, RecID rec) const { return live[TableOf(side)].contains(rec); }
    // Returns a new set, so callers may erase pairs while they walk it. The side matters on a self
    // link too: with the pair 1-2, record 1 has a partner from side 0 and none from side 1.
    std::set<RecID> Partners(int side, RecID rec) const {
        std::set<RecID> found;
        for (const auto& [l, r] : pairs)
            if ((side == 0 ? l : r) == rec) found.insert(side == 0 ? r : l);
        return found;
    }
    // Whether a deletion on this side sets off CASCADE or RESTRICT. Without an owner neither side
    // does; on a self link with an owner both do.
    bool Governs(int side) const {
        return c.owner != Owner::kNone && (c.self || (c.owner == Owner::kLeft) == (side == 0));
    }

    u32 Link(RecID l, RecID r) {
        // The order of the tests decides which error comes back. On a One-Many link holding 1-2,
        // linking 1-2 again is "already linked", although 2 also has its one partner; 3-2 passes
        // that test and is refused as a second partner.
        if (!Alive(0, l) || !Alive(1, r)) return err::kRecordNotFound;
        if (pairs.contains({l, r})) return err::kRecordsAlreadyLinked;
        // The type of one side limits the records of the other: with rightType One, a left record
        // may have one right partner.
        if (c.rightType == kOneRecord && !Partners(0, l).empty()) return err::kSecondPartnerRefused;
        if (c.leftType == kOneRecord && !Partners(1, r).empty()) return err::kSecondPartnerRefused;
        pairs.insert({l, r});
        return 0;
    }
    u32 Unlink(RecID l, RecID r) { return pairs.erase({l, r}) ? 0 : err::kRecordsNotLinked; }
    u32 UnlinkAll(int side, RecID rec) {
        const std::set<RecID> partners = Partners(side, rec);
        // One-One refuses a record without partners; the other kinds accept the call and change
        // nothing.
        if (c.leftType == kOneRecord && c.rightType == kOneRecord && partners.empty()) return err::kRecordsNotLinked;
        for (RecID p : partners) pairs.erase(side == 0 ? Pair{rec, p} : Pair{p, rec});
        return 0;
    }
    // The deletion of a live record, as the table asks its link and then runs its rule.
    u32 Delete(int side, RecID rec) {
        if (c.rule == kOnDeletionRestrict && Governs(side) && !Partners(side, rec).empty())
            return err::kDeletionRestricted;
        // Without an owner these two rules refuse the deletion whether or not the record has
        // partners.
        if (c.owner == Owner::kNone && c.rule == kOnDeletionCascade) return err::kLinkOwnerMismatch;
        if (c.owner == Owner::kNone && c.rule == kOnDeletionRestrict) return err::kDeletionRestricted;
        DeleteAllowed(side, rec);
        return 0;
    }
    RecID Add(int side) {
        std::set<RecID>& records = live[TableOf(side)];
        // The lowest free RecID is taken: with 1, 2 and 4 live, the new record is 3. The table's
        // AddRecord has to return the same number.
        RecID rec = 1;
        while (records.contains(rec)) ++rec;
        records.insert(rec);
        return rec;
    }

    Case c;
    std::set<Pair> pairs;
    std::set<RecID> live[2];

private:
    // Under CASCADE between two tables the recursion ends after one step, as the other side does
    // not govern. On a self link it follows the chain: with 1-2 and 2-3, deleting 1 takes 2 and 3
    // along.
    void DeleteAllowed(int side, RecID rec) {
        const int other = c.self ? 0 : 1 - side;
        // The record stays live until its partners are done, so this set is what keeps the
        // recursion from entering it again, as with a record linked to itself (1-1) or a ring such
        // as 1-2 and 2-1.
        deleting.insert({TableOf(side), rec});
        if (c.rule == kOnDeletionCascade && Governs(side)) {
            const std::set<RecID> partners = Partners(side, rec);
            for (RecID p : partners) pairs.erase(side == 0 ? Pair{rec, p} : Pair{p, rec});
            for (RecID p : partners)
                if (Alive(other, p) && !deleting.contains({TableOf(other), p})) DeleteAllowed(other, p);
        }
        for (RecID p : Partners(side, rec)) pairs.erase(side == 0 ? Pair{rec, p} : Pair{p, rec});
        // On a self link the record may also be the right end of pairs, which the loop above does
        // not see from side 0.
        if (c.self)
            for (RecID p : Partners(1, rec)) pairs.erase({p, rec});
        live[TableOf(side)].erase(rec);
        deleting.erase({TableOf(side), rec});
    }

    std::set<std::pair<int, RecID>> deleting;
};

class BinaryLinkModel : public BinaryLinkTest, public testing::WithParamInterface<Case> {
protected:
    static constexpr u32 kRecords = 10;
    static constexpr u32 kLinkID = 9;

    void SetUp() override {
        tables[0] = MakeTable("a", 1, kRecords);
        // On a self link both entries hold the same table, so code that works by side can use
        // either.
        tables[1] = GetParam().self ? tables[0] : MakeTable("b", 2, kRecords);
        for (int t = 0; t < 2; ++t)
            for (RecID r = 1; r <= kRecords; ++r) model.live[t].insert(r);
        MakeModelLink(true);
    }

    void TearDown() override {
        link = nullptr;
        tables[0] = tables[1] = nullptr;
    }

    smart_ptr<Table>& TableOf(int side) { return tables[model.TableOf(side)]; }

    void MakeModelLink(bool create) {
        const Case& c = GetParam();
        link = CreateBinaryLink(db, kLinkID, String("ab"), tables[0], tables[1], c.leftType, c.rightType, c.rule,
                                kStorageDefault, false);
        if (create)
            link->Create();
        else
            link->Open();
        // CreateBinaryLink takes no owner, so it has to be put again after Open as well as after
        // Create; otherwise a reopened link would not follow the rule as the model does.
        link->put_LinkOwner(c.owner == Owner::kNone   ? nullptr
                            : c.owner == Owner::kLeft ? smart_ptr<I_Table>(tables[0])
                                                      : smart_ptr<I_Table>(tables[1]));
    }

    // Closes the link and the tables, forgets them and makes them again over their files.
    void Reopen() {
        // The link is closed while its tables are still open. A self link has a single table,
        // which is closed and made again once.
        link->Close();
        for (int t = 0; t < (GetParam().self ? 1 : 2); ++t) tables[t]->get_Storage()->Close();
        link = nullptr;
        tables[0] = tables[1] = nullptr;
        db->tables.clear();
        for (int t = 0; t < (GetParam().self ? 1 : 2); ++t) {
            tables[t] = Table::Make(db.get(), String(t == 0 ? "a" : "b"), t + 1, kTablePersistent, kStorageDefault,
                                    kTableStorageSeparate);
            tables[t]->get_Storage()->Open();
            db->tables.push_back(tables[t].get());
        }
        if (GetParam().self) tables[1] = tables[0];
        MakeModelLink(false);
    }

    void Check(const std::string& step) {
        SCOPED_TRACE(step);
        I_Link2& two = Two(link);
        // Adding stops at 12 live records and fills the lowest gap, so no RecID exceeds 12; 13 and
        // 14 test searches past the last record.
        const RecID last = kRecords + 4;
        for (int side = 0; side < 2; ++side) {
            std::vector<RecID> anyPartner;
            for (RecID r = 1; r <= last; ++r) {
                ASSERT_EQ(TableOf(side)->IsRecordExists(r), model.Alive(side, r)) << "side " << side << " rec " << r;
                const std::set<RecID> expected = model.Partners(side, r);
                ASSERT_EQ(side == 0 ? two.CountLinkedFromLeft(r) : two.CountLinkedFromRight(r), expected.size())
                    << "side " << side << " rec " << r;
                // One record's partners may come in any order and are sorted before comparing. The
                // FindAll results below are compared as they come, so they must be ascending and
                // without duplicates.
                std::vector<RecID> found = Items(side == 0 ? two.FindLinkedFromLeft(r) : two.FindLinkedFromRight(r));
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, std::vector<RecID>(expected.begin(), expected.end()))
                    << "side " << side << " rec " << r;
                for (RecID p : expected) anyPartner.push_back(p);
            }
            std::sort(anyPartner.begin(), anyPartner.end());
            anyPartner.erase(std::unique(anyPartner.begin(), anyPartner.end()), anyPartner.end());
            ASSERT_EQ(Items(side == 0 ? two.FindAllLinkedFromLeft() : two.FindAllLinkedFromRight()), anyPartner);
        }
        for (RecID l = 1; l <= last; ++l)
            for (RecID r = 1; r <= last; ++r)
                ASSERT_EQ(link->IsLinked({l, r}), model.pairs.contains({l, r})) << l << "-" << r;
    }

    Model model{GetParam()};
    smart_ptr<Table> tables[2];
};

TEST_P(BinaryLinkModel, AgreesWithTheModelThroughLinksUnlinksDeletionsReuseAndReopening) {
    // The seed comes from the case's name and not from a clock, so a failing case can be run again
    // with the same steps, given the same standard library.
    std::mt19937 random(std::hash<std::string>()(NameOf(GetParam())) & 0xFFFF);
    auto pick = [&](u32 n) { return RecID(std::uniform_int_distribution<u32>(1, n)(random)); };
    // Needs at least one live record: with none, pick would be asked for a number from 1 to 0. The
    // deletion step tests for this first.
    auto liveRecord = [&](int side) {
        const std::set<RecID>& records = model.live[model.TableOf(side)];
        auto it = records.begin();
        std::advance(it, pick(u32(records.size())) - 1);
        return *it;
    };

    // Of 100 rolls, 45 link, 10 unlink a pair, 5 unlink a record, 22 delete, 15 add and 3 reopen.
    // A step left by `continue` has changed nothing and needs no check.
    for (int step = 0; step < 250; ++step) {
        const u32 roll = pick(100);
        std::string what;
        if (roll <= 45) {
            // Drawn from 1 to 12, so that deleted RecIDs and ones not yet given out also come up
            // and must be refused as not found.
            const RecID l = pick(kRecords + 2), r = pick(kRecords + 2);
            what = "link " + std::to_string(l) + "-" + std::to_string(r);
            const u32 expected = model.Link(l, r);
            ASSERT_EQ(CodeOf([&] { Two(link).LinkRecords(l, r); }), expected) << what;
        } else if (roll <= 55) {
            const RecID l = pick(kRecords), r = pick(kRecords);
            what = "unlink " + std::to_string(l) + "-" + std::to_string(r);
            ASSERT_EQ(CodeOf([&] { Two(link).UnlinkRecordPair(l, r); }), model.Unlink(l, r)) << what;
        } else if (roll <= 60) {
            // A self link is asked from side 0 alone, since the table passed cannot tell its two
            // sides apart.
            const int side = model.c.self ? 0 : int(pick(2)) - 1;
            const RecID rec = pick(kRecords);
            what = "unlink all of " + std::to_string(rec) + " side " + std::to_string(side);
            ASSERT_EQ(CodeOf([&] { link->UnlinkRecords(rec, TableOf(side)); }), model.UnlinkAll(side, rec)) << what;
        } else if (roll <= 82) {
            const int side = model.c.self ? 0 : int(pick(2)) - 1;
            if (model.live[model.TableOf(side)].empty()) continue;
            const RecID rec = liveRecord(side);
            what = "delete " + std::to_string(rec) + " side " + std::to_string(side);
            ASSERT_EQ(CodeOf([&] { TableOf(side)->DeleteRecord(rec); }), model.Delete(side, rec)) << what;
        } else if (roll <= 97) {
            const int side = model.c.self ? 0 : int(pick(2)) - 1;
            if (model.live[model.TableOf(side)].size() >= kRecords + 2) continue;
            what = "add side " + std::to_string(side);
            ASSERT_EQ(TableOf(side)->AddRecord(), model.Add(side)) << what;
        } else {
            what = "reopen";
            Reopen();
        }
        Check(std::to_string(step) + ": " + what);
        // A failed ASSERT leaves Check but not this loop; without the return, later steps would
        // run on a link and a model that already differ.
        if (HasFatalFailure()) return;
    }
    // Makes sure that each case that gets this far is reopened at least once, whatever the rolls
    // were.
    Reopen();
    Check("reopened at the end");
}

INSTANTIATE_TEST_SUITE_P(EveryKindRuleAndOwner, BinaryLinkModel, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) { return NameOf(info.param); });

}  // namespace
}  // namespace kor::test
