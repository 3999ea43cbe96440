// Random inserts, updates and deletions through the engine's tables, under each pair of rules,
// against a model of a foreign key over two columns: the pointer records of a key record are
// those whose pointer pair equals its key pair, neither side holding a NULL.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "links/values_n/multi_link_fixture.h"

namespace kor::test {
namespace {

// Runs the same random writes against the engine's tables and against a small model held in maps,
// and compares the two after each write. The model decides first whether a write is allowed: if so
// both sides carry it out, otherwise the engine must refuse it with the expected code. Record ids
// come from the engine and serve as the model's map keys, so both sides speak of the same records.
// The test is repeated for several pairs of rules, with two tables and with one that refers to
// itself.
constexpr i32 kValues = 8;  // key and pointer values are drawn from 1 to this

using Pair = std::pair<Value, Value>;

// One NULL is enough to make a pair name nothing: (3,NULL) matches no key, not even a key that is
// (3,NULL) itself.
bool Complete(const Pair& p) { return p.first && p.second; }

// One row per live record: the key pair of a key record, the pointer pair of a pointer
// record; a record of a recursive link has both.
struct Row {
    Pair key;
    Pair ptr;
};

// Holds the expected state. The test adds rows and changes pointers through the maps directly,
// while key changes and deletions go through the methods that apply the rules. The maps are
// ordered by record id, so the lists they give come out ascending.
class Model {
public:
    Model(bool recursive, EOnDeletion onDelete, EOnUpdate onUpdate)
        : mRecursive(recursive), mOnDelete(onDelete), mOnUpdate(onUpdate) {}

    std::map<RecID, Row>& keys() { return mKeys; }
    // For a recursive link both accessors give the same map and mPtrs stays empty.
    std::map<RecID, Row>& ptrs() { return mRecursive ? mKeys : mPtrs; }

    // Each key column is unique on its own, as a key field must be.
    bool Used(bool first, i32 v) {
        return std::ranges::any_of(
            mKeys, [&](const auto& row) { return (first ? row.second.key.first : row.second.key.second) == Value(v); });
    }
    // Gives one record at most as long as each key column holds distinct values, which the test
    // ensures by drawing unused ones.
    std::vector<RecID> KeyRecordsOf(const Pair& p) {
        std::vector<RecID> found;
        if (!Complete(p)) return found;
        for (const auto& [k, row] : mKeys)
            if (row.key == p) found.push_back(k);
        return found;
    }
    // Deletion leaves the record itself out, since a self-reference does not block it; a key
    // change includes it, since its own pointer must follow. With two tables an equal id means a
    // different record, so there nothing is left out.
    std::vector<RecID> Referring(RecID rec, bool withSelf) {
        std::vector<RecID> found;
        const Pair key = keys().at(rec).key;
        if (!Complete(key)) return found;
        for (const auto& [p, row] : ptrs())
            if (row.ptr == key && (withSelf || !mRecursive || p != rec)) found.push_back(p);
        return found;
    }
    // An incomplete pair needs no key. In a recursive link the pair may also equal the record's
    // own key, which is not yet in the map when the record is being added.
    bool MayPoint(const Pair& p, const Pair& ownKey) {
        return !Complete(p) || !KeyRecordsOf(p).empty() || (mRecursive && p == ownKey);
    }

    // Answers false and changes nothing when the engine is expected to refuse.
    bool DeleteKeyRecord(RecID rec) {
        if (mOnDelete == kOnDeletionRestrict && !Referring(rec, false).empty()) return false;
        std::set<RecID> deleting;
        Erase(rec, deleting);
        return true;
    }
    bool UpdateKey(RecID rec, const Pair& key) {
        if (keys().at(rec).key == key) return true;
        // The referring records must be collected while the old key is still in place, because
        // they are found by comparing with it.
        const std::vector<RecID> found = Referring(rec, true);
        if (!found.empty()) {
            if (mOnUpdate == kOnUpdateRestrict) return false;
            // A key that becomes incomplete cannot be followed: when (1,2) turns into (1,NULL),
            // pointers of (1,2) become NULL in both halves. Set default ends the same way, since
            // these fields have no default value.
            const bool follow = mOnUpdate == kOnUpdateCascade && Complete(key);
            for (RecID p : found) ptrs().at(p).ptr = follow ? key : Pair();
        }
        keys().at(rec).key = key;
        return true;
    }

private:
    void Erase(RecID rec, std::set<RecID>& deleting) {
        deleting.insert(rec);
        for (RecID p : Referring(rec, false)) {
            // The list was made before the nested deletions, so a record in it may be gone by now
            // or be further up in the same cascade. The set is asked only for a recursive link;
            // with two tables it holds ids of key records, which can equal those of pointer
            // records.
            if ((mRecursive && deleting.contains(p)) || !ptrs().contains(p)) continue;
            if (mOnDelete == kOnDeletionCascade) {
                if (mRecursive)
                    Erase(p, deleting);
                else
                    mPtrs.erase(p);
            } else {
                ptrs().at(p).ptr = Pair();
            }
        }
        // Comes last, because the search for referring records reads this row's key.
        mKeys.erase(rec);
    }

    bool mRecursive;
    EOnDeletion mOnDelete;
    EOnUpdate mOnUpdate;
    std::map<RecID, Row> mKeys;
    std::map<RecID, Row> mPtrs;
};

struct Rules {
    bool recursive;
    EOnDeletion onDelete;
    EOnUpdate onUpdate;
};

class MultiLinkModel : public MultiLinkTest, public testing::WithParamInterface<Rules> {
protected:
    void SetUp() override {
        MakeTables(GetParam().recursive);
        MakeLink(GetParam().onDelete, GetParam().onUpdate);
    }

    // A failed ASSERT leaves only this method, so the caller has to ask for failures itself.
    void ExpectAgreement(Model& model) {
        ASSERT_EQ(keys->get_RecordCount(), model.keys().size());
        ASSERT_EQ(ptrs->get_RecordCount(), model.ptrs().size());
        std::vector<RecID> keysLinked, ptrsLinked;
        for (const auto& [k, row] : model.keys()) {
            ASSERT_TRUE(keys->IsRecordExists(k));
            ASSERT_EQ(Stored(*a, k), row.key.first) << "key record " << k;
            ASSERT_EQ(Stored(*b, k), row.key.second) << "key record " << k;
            const std::vector<RecID> referring = model.Referring(k, true);
            // Compares the order too: the engine must return the records by ascending id, as the
            // model lists them.
            EXPECT_EQ(Items(link->FindLinked(k, keys, ptrs, false)), referring) << "key record " << k;
            EXPECT_EQ(link->CountLinked(k, keys, ptrs, false), referring.size());
            if (!referring.empty()) keysLinked.push_back(k);
        }
        for (const auto& [p, row] : model.ptrs()) {
            ASSERT_TRUE(ptrs->IsRecordExists(p));
            ASSERT_EQ(Pointer(p), row.ptr) << "pointer record " << p;
            const std::vector<RecID> named = model.KeyRecordsOf(row.ptr);
            // In a recursive link both table arguments are the same, so they cannot ask for the
            // direction from pointer to key.
            if (!GetParam().recursive) {
                EXPECT_EQ(Items(link->FindLinked(p, ptrs, keys, false)), named) << "pointer record " << p;
            }
            if (!named.empty()) {
                ptrsLinked.push_back(p);
                EXPECT_TRUE(link->IsLinked({named.front(), p}));
            }
        }
        if (!GetParam().recursive) {
            EXPECT_EQ(Items(link->FindAllLinked(keys, ptrs, false)), ptrsLinked);
            EXPECT_EQ(Items(link->FindAllLinked(ptrs, keys, false)), keysLinked);
        }
        // Each pointer field has its own index, so the two are checked separately, for every value
        // a pointer can hold except NULL.
        for (const auto& field : {pa, pb})
            for (i32 v = 1; v <= kValues; ++v) {
                const auto [indexed, scanned] = IndexAndScan(*field, v);
                ASSERT_EQ(indexed, scanned) << "pointer index under " << v;
            }
    }
};

TEST_P(MultiLinkModel, AgreesWithTheModelAfterRandomWrites) {
    const Rules rules = GetParam();
    Model model(rules.recursive, rules.onDelete, rules.onUpdate);
    // The seed depends only on the rules, so a failing run can be repeated step by step.
    std::mt19937 random(20261229 + rules.onDelete * 10 + rules.onUpdate);
    auto draw = [&](i32 n) { return static_cast<i32>(random() % static_cast<u32>(n)); };
    auto anyValue = [&]() -> Value { return draw(8) == 0 ? Value() : Value(1 + draw(kValues)); };
    // A column has room for only eight distinct values, so the search gives up after 30 tries and
    // returns NULL, which any number of records may hold.
    auto freeKey = [&](bool first) -> Value {
        for (int tries = 0; tries < 30; ++tries)
            if (const i32 v = 1 + draw(kValues); !model.Used(first, v)) return v;
        return std::nullopt;
    };
    // Mostly a key pair that exists, so that pointers link.
    auto anyPointer = [&]() -> Pair {
        // With key records present, two draws in three take this branch and five in six of those
        // return an existing key, about 56 percent in all. The rest are random halves that mostly
        // name no key and test the refusals.
        if (!model.keys().empty() && draw(3) != 0) {
            auto it = model.keys().begin();
            std::advance(it, draw(static_cast<i32>(model.keys().size())));
            if (draw(6) != 0) return it->second.key;
        }
        return {anyValue(), anyValue()};
    };
    // Returns 0 for an empty table, and the callers then skip the step.
    auto pick = [&](std::map<RecID, Row>& rows) -> RecID {
        if (rows.empty()) return 0;
        auto it = rows.begin();
        std::advance(it, draw(static_cast<i32>(rows.size())));
        return it->first;
    };
    // A key change can be refused by the table's check or by the update itself, and each gives its
    // own code.
    auto refused = [](u32 code) { return code == err::kDeletionRestricted || code == err::kChangeRestricted; };
    auto text = [](const Pair& p) {
        auto one = [](Value v) { return v ? std::to_string(*v) : std::string("NULL"); };
        return "(" + one(p.first) + "," + one(p.second) + ")";
    };

    std::set<RecID> seen;
    u32 reused = 0, refusals = 0;
    auto noteAdded = [&](RecID rec) { reused += seen.insert(rec).second ? 0 : 1; };
    std::string what;
    for (int step = 0; step < 400; ++step) {
        // Out of 20 draws, 5 add a key record, 4 a pointer record, 3 change a key, 2 a pointer, 3
        // delete a key record and 2 a pointer record; 19 does nothing. In a recursive link the 4
        // for pointer records go to key changes instead.
        const int op = draw(20);
        if (op < 5) {
            const Pair key{freeKey(true), freeKey(false)};
            // One new record in three names its own key, which random pairs would seldom do.
            const Pair pointer = rules.recursive ? (draw(3) == 0 ? key : anyPointer()) : Pair();
            what = "add key " + text(key) + " pointer " + text(pointer);
            Values values{{a, key.first}, {b, key.second}};
            if (rules.recursive) values.insert(values.end(), {{pa, pointer.first}, {pb, pointer.second}});
            if (!model.MayPoint(pointer, key)) {
                EXPECT_EQ(CodeOf([&] { Add(*keys, values); }), err::kDeletionRestricted) << what;
                ++refusals;
            } else {
                const RecID rec = Add(*keys, values);
                noteAdded(rec);
                // The engine chose the id, and the model takes it over.
                model.keys()[rec] = Row{key, pointer};
            }
        } else if (op < 9 && !rules.recursive) {
            const Pair pointer = anyPointer();
            what = "add pointer " + text(pointer);
            if (!model.MayPoint(pointer, Pair())) {
                EXPECT_EQ(CodeOf([&] {
                              Add(*ptrs, {{pa, pointer.first}, {pb, pointer.second}});
                          }),
                          err::kDeletionRestricted)
                    << what;
                ++refusals;
            } else {
                const RecID rec = Add(*ptrs, {{pa, pointer.first}, {pb, pointer.second}});
                noteAdded(rec);
                model.ptrs()[rec] = Row{Pair(), pointer};
            }
        } else if (op < 12) {
            // One or both key values change; a value of the other field's column stays.
            const RecID rec = pick(model.keys());
            if (rec == 0) continue;
            Pair key = model.keys().at(rec).key;
            // 0 changes the first value, 1 the second and 2 both. Only the changed fields go into
            // the update, so the engine has to take the other half from the stored record.
            const int which = draw(3);
            Values values;
            if (which != 1) {
                key.first = draw(8) == 0 ? Value() : freeKey(true);
                values.push_back({a, key.first});
            }
            if (which != 0) {
                key.second = draw(8) == 0 ? Value() : freeKey(false);
                values.push_back({b, key.second});
            }
            what = "key of " + std::to_string(rec) + " to " + text(key);
            // The model goes first, and when it answers false it has changed nothing, so both
            // sides stay equal after the refusal.
            if (!model.UpdateKey(rec, key)) {
                const u32 code = CodeOf([&] { Update(*keys, rec, values); });
                EXPECT_TRUE(refused(code)) << what << std::hex << " gave 0x" << code;
                ++refusals;
            } else {
                Update(*keys, rec, values);
            }
        } else if (op < 14) {
            // One pointer value changes; the other is judged as stored.
            const RecID rec = pick(model.ptrs());
            if (rec == 0) continue;
            Pair pointer = model.ptrs().at(rec).ptr;
            const Pair wanted = anyPointer();
            const bool first = draw(2) == 0;
            (first ? pointer.first : pointer.second) = first ? wanted.first : wanted.second;
            what = "pointer of " + std::to_string(rec) + " to " + text(pointer);
            // Only one half is written. With (1,2) stored and (3,4) drawn the result can be (3,2),
            // and it is this mixed pair that must name a key.
            const Values values{{first ? pa : pb, first ? pointer.first : pointer.second}};
            if (!model.MayPoint(pointer, model.ptrs().at(rec).key)) {
                EXPECT_EQ(CodeOf([&] { Update(*ptrs, rec, values); }), err::kDeletionRestricted) << what;
                ++refusals;
            } else {
                Update(*ptrs, rec, values);
                model.ptrs().at(rec).ptr = pointer;
            }
        } else if (op < 17) {
            const RecID rec = pick(model.keys());
            if (rec == 0) continue;
            what = "delete key record " + std::to_string(rec);
            if (!model.DeleteKeyRecord(rec)) {
                EXPECT_EQ(CodeOf([&] { keys->DeleteRecord(rec); }), err::kDeletionRestricted) << what;
                ++refusals;
            } else {
                keys->DeleteRecord(rec);
            }
        } else if (op < 19) {
            const RecID rec = pick(model.ptrs());
            if (rec == 0) continue;
            what = "delete pointer record " + std::to_string(rec);
            // In a recursive link this is the deletion of a key record too, so the model applies
            // the deletion rule; with two tables just the row is removed.
            if (rules.recursive && !model.DeleteKeyRecord(rec)) {
                EXPECT_EQ(CodeOf([&] { ptrs->DeleteRecord(rec); }), err::kDeletionRestricted) << what;
                ++refusals;
            } else {
                if (!rules.recursive) model.ptrs().erase(rec);
                ptrs->DeleteRecord(rec);
            }
        } else {
            continue;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        ExpectAgreement(model);
        // Once the two sides differ, later steps would only report the same fault again.
        if (HasFailure()) return;
    }
    EXPECT_GT(reused, 0u) << "no RecID was reused";
    if (rules.onDelete == kOnDeletionRestrict || rules.onUpdate == kOnUpdateRestrict) {
        EXPECT_GT(refusals, 0u);
    }
}

const Rules kEveryRule[] = {
    {false, kOnDeletionCascade, kOnUpdateCascade},       {false, kOnDeletionSetNull, kOnUpdateSetNull},
    {false, kOnDeletionSetDefault, kOnUpdateSetDefault}, {false, kOnDeletionRestrict, kOnUpdateRestrict},
    {false, kOnDeletionRestrict, kOnUpdateCascade},      {false, kOnDeletionCascade, kOnUpdateRestrict},
    {true, kOnDeletionCascade, kOnUpdateCascade},        {true, kOnDeletionSetNull, kOnUpdateSetNull},
    {true, kOnDeletionSetDefault, kOnUpdateCascade},     {true, kOnDeletionRestrict, kOnUpdateRestrict},
};

// The rule numbers index the names, so the order of the list must follow the enums. A recursive
// link with set default and cascade is called RecursiveSetDefaultOnCascade.
std::string NameOf(const testing::TestParamInfo<Rules>& info) {
    static const char* const kNames[] = {"", "SetNull", "Cascade", "Restrict", "SetDefault"};
    return std::string(info.param.recursive ? "Recursive" : "TwoTables") + kNames[info.param.onDelete] + "On" +
           kNames[info.param.onUpdate];
}

INSTANTIATE_TEST_SUITE_P(EveryRule, MultiLinkModel, testing::ValuesIn(kEveryRule), NameOf);

}  // namespace
}  // namespace kor::test
