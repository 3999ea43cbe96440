// An ObjectPtr field as a link, under each deletion rule, unique or not, into another table and
// into its own, against a model of its pairs: owner record R is linked to target record T
// exactly when R points to T. Random links, unlinks, pointer writes through the table,
// deletions, now and then of a whole target table, and new records that take the RecIDs of
// deleted ones run in a database on disk, which is closed and opened again in between.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "frame/error_codes.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "links/support/link_model_frame.h"

namespace kor::test {
namespace {

struct Case {
    EOnDeletion rule;
    bool unique;
    bool self;  // the field points into its own table
};

// The rule's numeric value picks the word, so the array must follow the order of EOnDeletion, with
// index 0 left empty. The result is both the suffix of the test name, which may hold no spaces or
// punctuation, and the seed of the case's random sequence.
std::string NameOf(const Case& c) {
    static const char* const kRules[] = {"", "SetNull", "Cascade", "Restrict", "SetDefault"};
    return std::string(kRules[c.rule]) + (c.unique ? "Unique" : "Shared") + (c.self ? "IntoItsOwnTable" : "");
}

// The live records of both tables and the pointer of each owner record, 0 for none. Side 0 is
// the target, side 1 the owner; into its own table both are the owner's records.
class Model {
public:
    explicit Model(const Case& c) : c(c) {}

    // Into its own table both accessors return the same set, so a record inserted or erased
    // through one is at once seen through the other.
    std::set<RecID>& targets() { return c.self ? mOwners : mTargets; }
    std::set<RecID>& owners() { return mOwners; }

    // The map is ordered by owner RecID, so the result is ascending. `Check` relies on that when
    // it compares it item by item with what the link finds.
    std::vector<RecID> PointingTo(RecID target) const {
        std::vector<RecID> found;
        for (const auto& [r, p] : pointer)
            if (p == target) found.push_back(r);
        return found;
    }
    bool MayPoint(RecID target) { return target == 0 || targets().contains(target); }
    // A unique field refuses a second owner record for one target.
    bool Taken(RecID owner, RecID target) const {
        // Any number of records may point nowhere, even in a unique field.
        if (!c.unique || target == 0) return false;
        const std::vector<RecID> found = PointingTo(target);
        // The owner's present pointer does not count against it, so writing the same target again
        // is allowed. For a record still to be added the caller passes owner 0, which is no RecID,
        // and then every pointer to the target counts.
        return std::ranges::any_of(found, [&](RecID r) { return r != owner; });
    }

    // A target record goes by the rule; false when the rule refuses. Only a pointer of another
    // record holds a record back: one that points to itself goes with it.
    bool DeleteTarget(RecID target) {
        // With pointers 1 to 1 and 2 to 1 in one table, record 1 is held back by record 2. Once 2
        // is gone, only its own pointer is left and 1 may go. Between two tables equal numbers
        // mean different records, hence the test of `self`.
        if (c.rule == kOnDeletionRestrict &&
            std::ranges::any_of(PointingTo(target), [&](RecID r) { return !c.self || r != target; }))
            return false;
        std::set<RecID> deleting;
        Erase(target, deleting);
        return true;
    }
    // Every target record goes at once, as each would alone; false when any record points to
    // one under the restrict rule. Only into another table.
    bool DeleteAllTargets() {
        if (c.rule == kOnDeletionRestrict &&
            std::ranges::any_of(pointer, [](const auto& entry) { return entry.second != 0; }))
            return false;
        // Each round erases at least the first target from the set, so the loop ends.
        std::set<RecID> deleting;
        while (!mTargets.empty()) Erase(*mTargets.begin(), deleting);
        return true;
    }
    void DeleteOwner(RecID owner) {
        if (c.self) {
            DeleteTarget(owner);
            return;
        }
        mOwners.erase(owner);
        pointer.erase(owner);
    }

    const Case c;
    std::map<RecID, RecID> pointer;  // of each live owner record

private:
    // Removes one target and settles the records that pointed to it. `deleting` holds the records
    // whose removal has begun and keeps a cascade in a ring from running forever. With 1 pointing
    // to 2 and 2 to 1, Erase(1) calls Erase(2), which finds 1 already in the set and only sets its
    // pointer to 0; then 2 and last 1 are erased.
    void Erase(RecID target, std::set<RecID>& deleting) {
        deleting.insert(target);
        // `PointingTo` returns a copy, so the map may change while the loop runs.
        for (RecID r : PointingTo(target)) {
            // RecIDs of the two tables are only comparable when they are one table.
            if (c.rule == kOnDeletionCascade && !(c.self && deleting.contains(r))) {
                if (c.self) {
                    Erase(r, deleting);
                } else {
                    // Nothing points to the owner's records when the target is another table, so
                    // the cascade ends here without recursion.
                    mOwners.erase(r);
                    pointer.erase(r);
                }
            } else if (pointer.contains(r)) {
                // Indexing the map would create an entry for an owner that is not there, which is
                // why its presence is tested first.
                pointer[r] = 0;
            }
        }
        // The record leaves the sets only after its pointing records were handled, as those are
        // found by its RecID.
        targets().erase(target);
        if (c.self) pointer.erase(target);
    }

    std::set<RecID> mTargets;
    std::set<RecID> mOwners;
};

class ObjectPtrLinkModel : public LinkModelTest, public testing::WithParamInterface<Case> {
protected:
    static constexpr u32 kRecords = 12;  // neither table grows past this
    static constexpr const char* kLinkName = "ptrlink";

    // Into its own table the target has no table of its own, and `targets` and `owners` both name
    // "owners".
    const char* TargetName() const { return GetParam().self ? "owners" : "targets"; }

    // Makes the tables and the pointer field, binds to them, and starts with six records per
    // table, all owners pointing nowhere. The model gets each RecID the table hands out, so both
    // sides agree before the first step.
    void SetUp() override {
        const Case c = GetParam();
        CreateDatabase();
        smart_ptr<I_TableEx> owner = NewTable("owners");
        smart_ptr<I_TableEx> target = c.self ? owner : NewTable("targets");
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_LinkName(String(kLinkName)));
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
        properties->Add(new Prop_OnDeletion(c.rule));
        owner->AddFieldEx(String("ptr"), kTypeObjectPtr, kFieldNullable | (c.unique ? kFieldUnique : 0), properties);
        Bind();
        for (u32 i = 0; i < kRecords / 2; ++i) {
            if (!c.self) model.targets().insert(targets->AddRecord());
            const RecID r = AddOwner(0);
            model.owners().insert(r);
            model.pointer[r] = 0;
        }
    }

    // Fetches all pointers into the open database afresh, by name only, so that it also works
    // after reopening. The checks on the link's name, sides, rule and right type then show whether
    // its definition came back from disk. The target is the left side and the owner the right one;
    // the right side is kManyRecords unless the field is unique.
    void Bind() override {
        owners = TableNamed("owners");
        targets = TableNamed(TargetName());
        ASSERT_TRUE(owners && targets);
        field = owners->get_FieldEx(String("ptr"));
        ASSERT_TRUE(field);
        link = query_interface<I_Link>(field);
        link2 = query_interface<I_Link2>(field);
        ASSERT_TRUE(link && link2);
        EXPECT_EQ(database->get_Link(String(kLinkName)), link) << "the database lost the link";
        EXPECT_EQ(link->get_Table(kLeftSide).get(), static_cast<I_Table*>(targets.get()));
        EXPECT_EQ(link->get_Table(kRightSide).get(), static_cast<I_Table*>(owners.get()));
        EXPECT_EQ(link->get_OnDelete(), GetParam().rule);
        EXPECT_EQ(link2->get_RightType(), GetParam().unique ? kOneRecord : kManyRecords);
    }
    // Lets go of every object taken in `Bind`, the link first and the tables last, so the fixture
    // holds none of them while the database is closed. The model stays and is what the reopened
    // data is compared with.
    void Unbind() override {
        link2 = nullptr;
        link = nullptr;
        field = nullptr;
        targets = nullptr;
        owners = nullptr;
    }

    // Sets the field's pending value only; `AddOwner` or `UpdateOwner` must store it afterwards.
    // Target 0 is written as NULL, not as the number 0.
    void Point(RecID target) {
        if (target == 0)
            field->put_IsNull(true, kKeepOldValue);
        else
            field->get_ValueForChange(kKeepOldValue)->put_Long(i32(target));
    }
    RecID AddOwner(RecID target) {
        // Starts from blank values, so nothing of the record handled before gets into the new one.
        owners->SetBlank(kKeepOldValue);
        Point(target);
        return owners->AddRecord();
    }
    void UpdateOwner(RecID owner, RecID target) {
        // The record is made current before the pointer changes, so that the old value kept beside
        // the new one is this record's own.
        owners->put_RecID(owner);
        Point(target);
        owners->UpdateRecord(owner);
    }
    // Reads into a clone, which leaves the field's current value alone. NULL comes back as 0, so a
    // stored 0 and a NULL count as the same here, as they do in the model.
    RecID StoredPointer(RecID owner) {
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadRecValue(owner, value);
        return value->get_IsNull() ? 0 : RecID(value->get_ULong());
    }

    // Compares the whole database with the model: which records live, each stored pointer, the
    // partners found from either side, and the index against a scan. The steps only change things;
    // differences are found here.
    void Check() {
        ASSERT_EQ(owners->get_RecordCount(), model.owners().size());
        ASSERT_EQ(targets->get_RecordCount(), model.targets().size());
        // Two past the limit of 12, so RecIDs 1 to 14 are looked at. That is also the range from
        // which the steps draw records that may not exist.
        const RecID last = kRecords + 2;
        std::vector<RecID> pointing, pointedAt;
        for (RecID r = 1; r <= last; ++r) {
            ASSERT_EQ(owners->IsRecordExists(r), model.owners().contains(r)) << "owner " << r;
            ASSERT_EQ(targets->IsRecordExists(r), model.targets().contains(r)) << "target " << r;
            if (model.owners().contains(r)) {
                const RecID p = model.pointer.at(r);
                ASSERT_EQ(StoredPointer(r), p) << "owner " << r;
                // An owner has one partner or none, so the expected list holds its pointer or is
                // empty.
                EXPECT_EQ(Items(link2->FindLinkedFromRight(r)), p ? std::vector<RecID>{p} : std::vector<RecID>())
                    << "owner " << r;
                EXPECT_EQ(link2->CountLinkedFromRight(r), p ? 1u : 0u) << "owner " << r;
                if (p) {
                    EXPECT_TRUE(link->IsLinked({p, r})) << p << "-" << r;
                    pointing.push_back(r);
                }
            }
            if (model.targets().contains(r)) {
                const std::vector<RecID> expected = model.PointingTo(r);
                EXPECT_EQ(Items(link2->FindLinkedFromLeft(r)), expected) << "target " << r;
                EXPECT_EQ(link2->CountLinkedFromLeft(r), expected.size()) << "target " << r;
                if (!expected.empty()) pointedAt.push_back(r);
            } else {
                // An index entry left under a deleted RecID would pass unnoticed until a new
                // record took that RecID and inherited the partners. Asking for the count of a
                // missing target shows it earlier.
                EXPECT_EQ(link2->CountLinkedFromLeft(r), 0u) << "a gone target " << r << " keeps partners";
            }
        }
        EXPECT_EQ(Items(link2->FindAllLinkedFromLeft()), pointing);
        EXPECT_EQ(Items(link2->FindAllLinkedFromRight()), pointedAt);
        // Looks up each possible pointer value by index and by reading the records. An entry under
        // an old value, or one that is missing, makes the two lists differ.
        for (i32 v = 1; v <= i32(last); ++v) {
            const auto [indexed, scanned] = IndexAndScan(*field, v);
            ASSERT_EQ(indexed, scanned) << "index under " << v;
        }
    }

    // The test framework sets the parameter before it constructs the fixture, so the initializer
    // can already read it.
    Model model{GetParam()};
    smart_ptr<I_TableEx> owners, targets;
    smart_ptr<I_FieldEx> field;
    smart_ptr<I_Link> link;
    smart_ptr<I_Link2> link2;
};

TEST_P(ObjectPtrLinkModel, AgreesWithTheModelThroughLinksWritesDeletionsReuseAndReopening) {
    const Case c = GetParam();
    // The seed comes from the case's name, so each case has its own sequence and repeats it on
    // every run with the same standard library.
    std::mt19937 random(std::hash<std::string>()(NameOf(c)) & 0xFFFF);
    auto draw = [&](u32 n) { return u32(random() % n); };
    auto any = [&](const std::set<RecID>& records) -> RecID {
        if (records.empty()) return 0;
        // The set is ordered, so the record picked depends on its content and the draw alone, not
        // on the order of insertion.
        auto it = records.begin();
        std::advance(it, draw(u32(records.size())));
        return *it;
    };
    // Mostly a live target, now and then none or one that is not there.
    auto anyTarget = [&]() -> RecID {
        const u32 roll = draw(10);
        if (roll == 0) return 0;
        // Gives 1 to 14, which may be a live record, a deleted one or one that never was.
        if (roll == 1) return 1 + draw(kRecords + 2);
        return any(model.targets());
    };
    std::set<RecID> gone;
    u32 reused = 0;
    // Notes a RecID the table gave out: it must not be in use, and it counts as reused when a
    // record that had it was deleted before.
    auto added = [&](RecID rec, std::set<RecID>& records) {
        EXPECT_FALSE(records.contains(rec)) << "a live RecID " << rec << " was given out again";
        reused += gone.contains(rec) ? 1 : 0;
        records.insert(rec);
    };

    // Does one random operation on both the database and the model and returns its description, or
    // nothing when there was no record or no room for it. The model says beforehand whether the
    // database must refuse; a refused operation leaves the model as it was. Of 20 rolls, 5 link, 2
    // unlink a pair, 1 unlinks a target and 3 write a pointer; the others add or delete.
    auto step = [&](int) -> std::optional<std::string> {
        const u32 op = draw(20);
        if (op < 5) {
            const RecID t = anyTarget(), r = draw(8) == 0 ? 1 + draw(kRecords + 2) : any(model.owners());
            if (r == 0) return std::nullopt;
            const std::string what = "link " + std::to_string(t) + "-" + std::to_string(r);
            // Several reasons can hold at once, and the order of the tests says which code is
            // expected. A missing record comes first, so target 0 gives kRecordNotFound even for
            // an owner whose pointer is 0.
            u32 expected = 0;
            if (!model.targets().contains(t) || !model.owners().contains(r))
                expected = err::kRecordNotFound;
            else if (model.pointer.at(r) == t)
                expected = err::kRecordsAlreadyLinked;
            else if (model.Taken(r, t))
                expected = err::kUniqueViolated;
            if (expected != 0) {
                ExpectRefused(
                    {expected}, [&] { link2->LinkRecords(t, r); }, what);
            } else {
                link2->LinkRecords(t, r);
                model.pointer[r] = t;
            }
            return what;
        }
        if (op < 7) {
            const RecID r = any(model.owners());
            if (r == 0) return std::nullopt;
            // Two times in three this is the real partner, else any number from 1 to 12. A real
            // partner of 0 means the owner points nowhere, and unlinking it from 0 must be refused
            // too.
            const RecID t = draw(3) == 0 ? 1 + draw(kRecords) : model.pointer.at(r);
            const std::string what = "unlink " + std::to_string(t) + "-" + std::to_string(r);
            if (t == 0 || model.pointer.at(r) != t) {
                ExpectRefused(
                    {err::kRecordsNotLinked}, [&] { link2->UnlinkRecordPair(t, r); }, what);
            } else {
                link2->UnlinkRecordPair(t, r);
                model.pointer[r] = 0;
            }
            return what;
        }
        if (op < 8) {
            const RecID t = any(model.targets());
            if (t == 0) return std::nullopt;
            // Unlinking is no deletion: the pointers are cleared under each rule, restrict
            // included.
            link->UnlinkRecords(t, targets);
            for (RecID r : model.PointingTo(t)) model.pointer[r] = 0;
            return "unlink all of target " + std::to_string(t);
        }
        if (op < 11) {
            // A pointer written through the table, as an UPDATE writes it.
            const RecID r = any(model.owners());
            if (r == 0) return std::nullopt;
            const RecID t = anyTarget();
            const std::string what = "point " + std::to_string(r) + " at " + std::to_string(t);
            // A pointer to a missing record is refused with kDeletionRestricted under every rule,
            // not under the restrict rule alone. Target 0 passes.
            if (!model.MayPoint(t))
                ExpectRefused(
                    {err::kDeletionRestricted}, [&] { UpdateOwner(r, t); }, what);
            else if (model.Taken(r, t))
                ExpectRefused(
                    {err::kUniqueViolated}, [&] { UpdateOwner(r, t); }, what);
            else {
                UpdateOwner(r, t);
                model.pointer[r] = t;
            }
            return what;
        }
        if (op < 13) {
            if (model.owners().size() >= kRecords) return std::nullopt;
            // Into its own table only a live record or 0 is drawn, so the refusal below is met
            // only with two tables.
            const RecID t = c.self ? any(model.targets()) : anyTarget();
            const std::string what = "add an owner pointing at " + std::to_string(t);
            if (!model.MayPoint(t)) {
                ExpectRefused(
                    {err::kDeletionRestricted}, [&] { AddOwner(t); }, what);
            } else if (model.Taken(0, t)) {
                ExpectRefused(
                    {err::kUniqueViolated}, [&] { AddOwner(t); }, what);
            } else {
                const RecID r = AddOwner(t);
                added(r, model.owners());
                model.pointer[r] = t;
            }
            return what;
        }
        // Into its own table roll 13 passes this by and becomes one more deletion of a target.
        if (op < 14 && !c.self) {
            if (model.targets().size() >= kRecords) return std::nullopt;
            added(targets->AddRecord(), model.targets());
            return "add a target";
        }
        if (op < 17) {
            const RecID t = any(model.targets());
            if (t == 0) return std::nullopt;
            const std::string what = "delete target " + std::to_string(t);
            // A cascade may take owners along. Comparing with the list from before shows which
            // ones, so that their RecIDs count as gone as well.
            const std::set<RecID> before = model.owners();
            if (!model.DeleteTarget(t)) {
                ExpectRefused(
                    {err::kDeletionRestricted}, [&] { targets->DeleteRecord(t); }, what);
            } else {
                targets->DeleteRecord(t);
                gone.insert(t);
                for (RecID r : before)
                    if (!model.owners().contains(r)) gone.insert(r);
            }
            return what;
        }
        if (op < 19) {
            const RecID r = any(model.owners());
            if (r == 0) return std::nullopt;
            const std::string what = "delete owner " + std::to_string(r);
            const std::set<RecID> before = model.owners();
            // Into its own table the rule applies to an owner as to any target, and this condition
            // already carries out the deletion in the model. That is why `DeleteOwner` is called
            // only for two tables.
            if (c.self && !model.DeleteTarget(r)) {
                ExpectRefused(
                    {err::kDeletionRestricted}, [&] { owners->DeleteRecord(r); }, what);
            } else {
                if (!c.self) model.DeleteOwner(r);
                owners->DeleteRecord(r);
                for (RecID d : before)
                    if (!model.owners().contains(d)) gone.insert(d);
            }
            return what;
        }
        // Reached on roll 19 and then one time in three, so about once in 60 steps.
        if (!c.self && draw(3) == 0) {
            const std::string what = "delete every target";
            // Here `owners` is a set of RecIDs that hides the fixture's table of that name until
            // the end of the block.
            const std::set<RecID> before = model.targets(), owners = model.owners();
            if (!model.DeleteAllTargets()) {
                ExpectRefused(
                    {err::kDeletionRestricted}, [&] { targets->DeleteRecords(targets->SelectAllRecords()); }, what);
            } else {
                targets->DeleteRecords(targets->SelectAllRecords());
                gone.insert(before.begin(), before.end());
                for (RecID r : owners)
                    if (!model.owners().contains(r)) gone.insert(r);
            }
            return what;
        }
        return std::nullopt;
    };
    RunAndReopen(150, step, [&] { Check(); });
    // A run in which no RecID came back would say nothing about entries left behind by deleted
    // records, so that counts as a failure.
    EXPECT_GT(reused, 0u) << "no RecID was reused";
    if (c.rule == kOnDeletionRestrict) {
        EXPECT_GT(refusals, 0u);
    }
}

// Four rules, each shared and unique, each into another table and its own: 16 cases.
std::vector<Case> EveryCase() {
    std::vector<Case> cases;
    for (EOnDeletion rule : {kOnDeletionSetNull, kOnDeletionCascade, kOnDeletionRestrict, kOnDeletionSetDefault})
        for (bool unique : {false, true})
            for (bool self : {false, true}) cases.push_back({rule, unique, self});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRule, ObjectPtrLinkModel, testing::ValuesIn(EveryCase()),
                         [](const testing::TestParamInfo<Case>& info) { return NameOf(info.param); });

}  // namespace
}  // namespace kor::test
