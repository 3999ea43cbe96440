// Random inserts, updates and deletions through the engine's tables, under each pair of rules,
// against a model of what a foreign key means: the pointer records of a key record are those
// whose pointer equals its key.

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "links/values/value_link_fixture.h"

namespace kor::test {
namespace {

constexpr i32 kValues = 24;  // keys and pointers are drawn from 1 to this

// One row per live record: the key of a key record, the pointer of a pointer record; a
// record of a recursive link has both.
struct Row {
    Value key;
    Value ptr;
};

class Model {
public:
    Model(bool recursive, EOnDeletion onDelete, EOnUpdate onUpdate)
        : mRecursive(recursive), mOnDelete(onDelete), mOnUpdate(onUpdate) {}

    std::map<RecID, Row>& keys() { return mKeys; }
    std::map<RecID, Row>& ptrs() { return mRecursive ? mKeys : mPtrs; }

    bool KeyExists(Value v) {
        return v && std::ranges::any_of(mKeys, [&](const auto& row) { return row.second.key == v; });
    }
    bool KeyUsed(i32 v) { return KeyExists(v); }

    // The pointer records of key record `rec`.
    std::vector<RecID> Referring(RecID rec, bool withSelf) {
        std::vector<RecID> found;
        const Value key = keys().at(rec).key;
        if (!key) return found;
        for (const auto& [p, row] : ptrs())
            if (row.ptr == key && (withSelf || !mRecursive || p != rec)) found.push_back(p);
        return found;
    }
    std::vector<RecID> KeyRecordsOf(Value v) {
        std::vector<RecID> found;
        if (!v) return found;
        for (const auto& [k, row] : mKeys)
            if (row.key == v) found.push_back(k);
        return found;
    }

    // A pointer may be written when it is NULL or names a key; on a recursive link the
    // record's own key counts.
    bool MayPoint(Value v, Value ownKey) { return !v || KeyExists(v) || (mRecursive && v == ownKey); }

    bool DeleteKeyRecord(RecID rec) {
        if (mOnDelete == kOnDeletionRestrict && !Referring(rec, false).empty()) return false;
        std::set<RecID> deleting;
        Erase(rec, deleting);
        return true;
    }
    void DeletePtrRecord(RecID rec) {
        if (mRecursive) {
            std::set<RecID> deleting;
            Erase(rec, deleting);
        } else {
            mPtrs.erase(rec);
        }
    }

    // The key of `rec` becomes `v`; false when the update rule refuses.
    bool UpdateKey(RecID rec, Value v) {
        if (keys().at(rec).key == v) return true;
        const std::vector<RecID> found = Referring(rec, true);
        if (!found.empty()) {
            if (mOnUpdate == kOnUpdateRestrict) return false;
            for (RecID p : found) ptrs().at(p).ptr = mOnUpdate == kOnUpdateCascade ? v : Value();
        }
        keys().at(rec).key = v;
        return true;
    }

private:
    void Erase(RecID rec, std::set<RecID>& deleting) {
        deleting.insert(rec);
        for (RecID p : Referring(rec, false)) {
            if ((mRecursive && deleting.contains(p)) || !ptrs().contains(p)) continue;
            if (mOnDelete == kOnDeletionCascade) {
                if (mRecursive)
                    Erase(p, deleting);
                else
                    mPtrs.erase(p);
            } else if (mOnDelete == kOnDeletionSetNull || mOnDelete == kOnDeletionSetDefault) {
                ptrs().at(p).ptr = std::nullopt;
            }
        }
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

class ValueLinkModel : public ValueLinkTest, public testing::WithParamInterface<Rules> {
protected:
    void SetUp() override {
        MakeTables(GetParam().recursive);
        MakeLink(GetParam().onDelete, GetParam().onUpdate);
    }

    void ExpectAgreement(Model& model, const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(keys->get_RecordCount(), model.keys().size());
        ASSERT_EQ(ptrs->get_RecordCount(), model.ptrs().size());
        std::vector<RecID> keysLinked, ptrsLinked;
        for (const auto& [k, row] : model.keys()) {
            ASSERT_TRUE(keys->IsRecordExists(k));
            ASSERT_EQ(Stored(*id, k), row.key) << "key record " << k;
            const std::vector<RecID> referring = model.Referring(k, true);
            EXPECT_EQ(Items(link2->FindLinkedFromLeft(k)), referring) << "key record " << k;
            EXPECT_EQ(link2->CountLinkedFromLeft(k), referring.size());
            if (!referring.empty()) keysLinked.push_back(k);
        }
        for (const auto& [p, row] : model.ptrs()) {
            ASSERT_TRUE(ptrs->IsRecordExists(p));
            ASSERT_EQ(Stored(*ptr, p), row.ptr) << "pointer record " << p;
            const std::vector<RecID> named = model.KeyRecordsOf(row.ptr);
            EXPECT_EQ(Items(link2->FindLinkedFromRight(p)), named) << "pointer record " << p;
            if (!named.empty()) {
                ptrsLinked.push_back(p);
                EXPECT_TRUE(link->IsLinked({named.front(), p}));
            }
        }
        EXPECT_EQ(Items(link2->FindAllLinkedFromLeft()), ptrsLinked);
        EXPECT_EQ(Items(link2->FindAllLinkedFromRight()), keysLinked);
        EXPECT_EQ(Items(link2->FindAllLinkedToLeft()), keysLinked);
        for (i32 v = 1; v <= kValues; ++v) {
            const auto [indexed, scanned] = IndexAndScan(*ptr, v);
            ASSERT_EQ(indexed, scanned) << "pointer index under " << v;
            const auto [keyIndexed, keyScanned] = IndexAndScan(*id, v);
            ASSERT_EQ(keyIndexed, keyScanned) << "key index under " << v;
        }
    }
};

TEST_P(ValueLinkModel, AgreesWithTheModelAfterRandomWrites) {
    const Rules rules = GetParam();
    Model model(rules.recursive, rules.onDelete, rules.onUpdate);
    std::mt19937 random(20261228 + rules.onDelete * 10 + rules.onUpdate);
    auto draw = [&](i32 n) { return static_cast<i32>(random() % static_cast<u32>(n)); };
    auto anyValue = [&]() -> Value { return draw(6) == 0 ? Value() : Value(1 + draw(kValues)); };
    auto freeKey = [&]() -> Value {
        for (int tries = 0; tries < 50; ++tries)
            if (const i32 v = 1 + draw(kValues); !model.KeyUsed(v)) return v;
        return std::nullopt;
    };
    auto pick = [&](std::map<RecID, Row>& rows) -> RecID {
        if (rows.empty()) return 0;
        auto it = rows.begin();
        std::advance(it, draw(static_cast<i32>(rows.size())));
        return it->first;
    };
    auto refused = [](u32 code) { return code == err::kDeletionRestricted || code == err::kChangeRestricted; };

    std::set<RecID> seen;
    u32 reused = 0, refusals = 0;
    auto noteAdded = [&](RecID rec) { reused += seen.insert(rec).second ? 0 : 1; };

    auto text = [](Value v) { return v ? std::to_string(*v) : std::string("NULL"); };
    std::string what;
    for (int step = 0; step < 500; ++step) {
        const int op = draw(10);
        what.clear();
        if (op < 3) {
            // A key record; on a recursive link it may name itself or any key at once.
            const Value key = freeKey();
            if (!key) continue;
            const Value pointer = rules.recursive ? (draw(3) == 0 ? key : anyValue()) : Value();
            what = "add key " + text(key) + " pointer " + text(pointer);
            Values values{{id, key}};
            if (rules.recursive) values.push_back({ptr, pointer});
            if (!model.MayPoint(pointer, key)) {
                EXPECT_EQ(CodeOf([&] { Add(*keys, values); }), err::kDeletionRestricted);
                ++refusals;
            } else {
                const RecID rec = Add(*keys, values);
                noteAdded(rec);
                model.keys()[rec] = Row{key, pointer};
            }
        } else if (op < 5 && !rules.recursive) {
            const Value pointer = anyValue();
            what = "add pointer " + text(pointer);
            if (!model.MayPoint(pointer, std::nullopt)) {
                EXPECT_EQ(CodeOf([&] { Add(*ptrs, {{ptr, pointer}}); }), err::kDeletionRestricted);
                ++refusals;
            } else {
                const RecID rec = Add(*ptrs, {{ptr, pointer}});
                noteAdded(rec);
                model.ptrs()[rec] = Row{std::nullopt, pointer};
            }
        } else if (op < 6) {
            const RecID rec = pick(model.keys());
            const Value key = draw(8) == 0 ? Value() : freeKey();
            if (rec == 0 || (key && model.KeyUsed(*key))) continue;
            what = "key of " + std::to_string(rec) + " to " + text(key);
            if (!model.UpdateKey(rec, key)) {
                const u32 code = CodeOf([&] { Update(*keys, rec, {{id, key}}); });
                EXPECT_TRUE(refused(code)) << std::hex << code;
                ++refusals;
            } else {
                Update(*keys, rec, {{id, key}});
            }
        } else if (op < 7) {
            // A pointer changes; the table asks its links whether the value may stand.
            const RecID rec = pick(model.ptrs());
            if (rec == 0) continue;
            const Value pointer = anyValue();
            what = "pointer of " + std::to_string(rec) + " to " + text(pointer);
            ptrs->put_RecID(rec);
            Set(*ptr, pointer);
            const bool allowed = link->IsUpdateAllowedFor(ptrs, rec, false);
            EXPECT_EQ(allowed, model.MayPoint(pointer, model.ptrs().at(rec).key));
            if (allowed) {
                ptrs->UpdateRecord(rec);
                model.ptrs().at(rec).ptr = pointer;
            } else {
                ++refusals;
            }
        } else if (op < 9) {
            const RecID rec = pick(model.keys());
            if (rec == 0) continue;
            what = "delete key record " + std::to_string(rec);
            if (!model.DeleteKeyRecord(rec)) {
                EXPECT_EQ(CodeOf([&] { keys->DeleteRecord(rec); }), err::kDeletionRestricted);
                ++refusals;
            } else {
                keys->DeleteRecord(rec);
            }
        } else {
            const RecID rec = pick(model.ptrs());
            if (rec == 0) continue;
            what = "delete pointer record " + std::to_string(rec);
            if (rules.recursive && !model.DeleteKeyRecord(rec)) {
                EXPECT_EQ(CodeOf([&] { ptrs->DeleteRecord(rec); }), err::kDeletionRestricted);
                ++refusals;
            } else {
                if (!rules.recursive) model.DeletePtrRecord(rec);
                ptrs->DeleteRecord(rec);
            }
        }
        ExpectAgreement(model, ("step " + std::to_string(step) + ": " + what).c_str());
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

std::string NameOf(const testing::TestParamInfo<Rules>& info) {
    static const char* const kNames[] = {"", "SetNull", "Cascade", "Restrict", "SetDefault"};
    return std::string(info.param.recursive ? "Recursive" : "TwoTables") + kNames[info.param.onDelete] + "On" +
           kNames[info.param.onUpdate];
}

INSTANTIATE_TEST_SUITE_P(EveryRule, ValueLinkModel, testing::ValuesIn(kEveryRule), NameOf);

}  // namespace
}  // namespace kor::test
