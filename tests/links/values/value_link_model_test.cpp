// Links on one value pair and on two, under each pair of rules, on two tables and on one table
// linked to itself, against a model of what a foreign key means: the pointer records of a key
// record are those whose pointer tuple equals its key tuple, neither holding a NULL. Random
// inserts, key and pointer updates and deletions, with RecIDs reused, run through the tables of
// a database on disk, which is closed and opened again in between; now and then the key table
// is emptied at once.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "links/support/link_model_frame.h"

namespace kor::test {
namespace {

using Tuple = std::vector<Value>;

bool Complete(const Tuple& t) {
    return std::ranges::all_of(t, [](const Value& v) { return v.has_value(); });
}

std::string Text(const Tuple& t) {
    std::string text = "(";
    for (const Value& v : t) text += (text.size() > 1 ? "," : "") + (v ? std::to_string(*v) : std::string("NULL"));
    return text + ")";
}

struct Case {
    u32 pairs;  // 1: a foreign key, made as the SQL layer makes one; 2: a link of the kernel
    bool recursive;
    EOnDeletion onDelete;
    EOnUpdate onUpdate;
};

// One row per live record: the key tuple of a key record, the pointer tuple of a pointer
// record; a record of a recursive link has both.
struct Row {
    Tuple key;
    Tuple ptr;
};

class Model {
public:
    explicit Model(const Case& c) : c(c) {}

    std::map<RecID, Row>& keys() { return mKeys; }
    std::map<RecID, Row>& ptrs() { return c.recursive ? mKeys : mPtrs; }
    Tuple Null() const { return Tuple(c.pairs); }

    // Each key column is unique on its own, as a key field must be.
    bool Used(u32 column, i32 v) const {
        return std::ranges::any_of(mKeys, [&](const auto& row) { return row.second.key[column] == Value(v); });
    }
    std::vector<RecID> KeyRecordsOf(const Tuple& t) const {
        std::vector<RecID> found;
        if (!Complete(t)) return found;
        for (const auto& [k, row] : mKeys)
            if (row.key == t) found.push_back(k);
        return found;
    }
    // The pointer records of key record `rec`.
    std::vector<RecID> Referring(RecID rec, bool withSelf) {
        std::vector<RecID> found;
        const Tuple key = keys().at(rec).key;
        if (!Complete(key)) return found;
        for (const auto& [p, row] : ptrs())
            if (row.ptr == key && (withSelf || !c.recursive || p != rec)) found.push_back(p);
        return found;
    }
    // A pointer may be written when it is not whole or names a key; on a recursive link the
    // record's own key counts.
    bool MayPoint(const Tuple& t, const Tuple& ownKey) const {
        return !Complete(t) || !KeyRecordsOf(t).empty() || (c.recursive && t == ownKey);
    }

    bool DeleteKeyRecord(RecID rec) {
        if (c.onDelete == kOnDeletionRestrict && !Referring(rec, false).empty()) return false;
        std::set<RecID> deleting;
        Erase(rec, deleting);
        return true;
    }
    // Every key record goes at once, as each would alone; false when a pointer record refers
    // to one of them under the restrict rule. Only for a link between two tables.
    bool DeleteAllKeys() {
        if (c.onDelete == kOnDeletionRestrict &&
            std::ranges::any_of(mKeys, [&](const auto& row) { return !Referring(row.first, false).empty(); }))
            return false;
        std::set<RecID> deleting;
        while (!mKeys.empty()) Erase(mKeys.begin()->first, deleting);
        return true;
    }
    // The key of `rec` becomes `key`; false when the update rule refuses.
    bool UpdateKey(RecID rec, const Tuple& key) {
        if (keys().at(rec).key == key) return true;
        const std::vector<RecID> found = Referring(rec, true);
        if (!found.empty()) {
            if (c.onUpdate == kOnUpdateRestrict) return false;
            const bool follow = c.onUpdate == kOnUpdateCascade && Complete(key);
            for (RecID p : found) ptrs().at(p).ptr = follow ? key : Null();
        }
        keys().at(rec).key = key;
        return true;
    }

    const Case c;

private:
    void Erase(RecID rec, std::set<RecID>& deleting) {
        deleting.insert(rec);
        for (RecID p : Referring(rec, false)) {
            if ((c.recursive && deleting.contains(p)) || !ptrs().contains(p)) continue;
            if (c.onDelete == kOnDeletionCascade) {
                if (c.recursive)
                    Erase(p, deleting);
                else
                    mPtrs.erase(p);
            } else {
                // Set null, and set default with no default on the pointer fields.
                ptrs().at(p).ptr = Null();
            }
        }
        mKeys.erase(rec);
    }

    std::map<RecID, Row> mKeys;
    std::map<RecID, Row> mPtrs;
};

using Fields = std::vector<smart_ptr<I_FieldEx>>;

class ValueLinkModel : public LinkModelTest, public testing::WithParamInterface<Case> {
protected:
    static constexpr u16 kKeyFlags = kFieldIndexed | kFieldUnique | kFieldNullable;
    static constexpr u16 kPtrFlags = kFieldIndexed | kFieldNullable;
    static constexpr i32 kValues[] = {0, 24, 8};  // values are drawn from 1 to this, by pairs

    const char* KeyTableName() const { return GetParam().recursive ? "Staff" : "Persons"; }
    const char* PtrTableName() const { return GetParam().recursive ? "Staff" : "Orders"; }
    static std::vector<const char*> KeyNames(u32 pairs) {
        return pairs == 1 ? std::vector<const char*>{"id"} : std::vector<const char*>{"a", "b"};
    }
    std::vector<const char*> PtrNames() const {
        if (GetParam().pairs == 2) return {"pa", "pb"};
        return {GetParam().recursive ? "boss" : "person"};
    }

    void SetUp() override {
        const Case c = GetParam();
        CreateDatabase();
        smart_ptr<I_TableEx> keyTable = NewTable(KeyTableName());
        smart_ptr<I_TableEx> ptrTable = c.recursive ? keyTable : NewTable(PtrTableName());
        smart_ptr<FieldList> keyList = make_counted<FieldList>(), ptrList = make_counted<FieldList>();
        for (const char* name : KeyNames(c.pairs))
            keyList->AddItem(smart_ptr<I_Field>(keyTable->AddFieldEx(String(name), kTypeLong, kKeyFlags, nullptr)));
        for (const char* name : PtrNames())
            ptrList->AddItem(smart_ptr<I_Field>(ptrTable->AddFieldEx(String(name), kTypeLong, kPtrFlags, nullptr)));
        if (c.pairs == 1) {
            const smart_ptr<I_Field> key = keyList->get_Item(1);
            keyTable->CreateConstraint(String(), kConstraintUnique, false,
                                       smart_ptr<I_PropertyContainer>(With(make_counted<Prop_Unique>(key.get()))));
            ptrTable->CreateConstraint(String(kLinkName), kConstraintForeignKey, false,
                                       smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(
                                           smart_ptr<I_Unknown>(key.get()),
                                           smart_ptr<I_Unknown>(ptrList->get_Item(1).get()), c.onDelete, c.onUpdate)));
        } else {
            database->CreateLink(
                String(kLinkName), kLinkOnValues,
                smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(keyList, ptrList, c.onDelete, c.onUpdate)),
                false, true);
        }
        Bind();
    }

    static smart_ptr<PropertyContainer> With(smart_ptr<I_Property> property) {
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        properties->Add(std::move(property));
        return properties;
    }

    void Bind() override {
        keys = TableNamed(KeyTableName());
        ptrs = TableNamed(PtrTableName());
        ASSERT_TRUE(keys && ptrs);
        for (const char* name : KeyNames(GetParam().pairs)) keyFields.push_back(keys->get_FieldEx(String(name)));
        for (const char* name : PtrNames()) ptrFields.push_back(ptrs->get_FieldEx(String(name)));
        link = database->get_Link(String(kLinkName));
        ASSERT_TRUE(link) << "the link is gone";
        link2 = query_interface<I_Link2>(link);
    }
    void Unbind() override {
        link2 = nullptr;
        link = nullptr;
        keyFields.clear();
        ptrFields.clear();
        ptrs = nullptr;
        keys = nullptr;
    }

    static void Set(I_FieldEx& field, Value value) {
        if (value)
            field.get_ValueForChange(kKeepOldValue)->put_Long(*value);
        else
            field.put_IsNull(true, kKeepOldValue);
    }
    static Value Stored(I_FieldEx& field, RecID rec) {
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        field.ReadRecValue(rec, value);
        return value->get_IsNull() ? Value() : Value(value->get_Long());
    }
    static Tuple StoredTuple(const Fields& fields, RecID rec) {
        Tuple t;
        for (const auto& field : fields) t.push_back(Stored(*field, rec));
        return t;
    }

    // The values to write: a field and what it gets.
    using Writes = std::vector<std::pair<smart_ptr<I_FieldEx>, Value>>;
    static Writes Of(const Fields& fields, const Tuple& t) {
        Writes writes;
        for (size_t i = 0; i < fields.size(); ++i) writes.push_back({fields[i], t[i]});
        return writes;
    }
    static RecID Add(I_TableEx& table, const Writes& writes) {
        table.SetBlank(kKeepOldValue);
        for (const auto& [field, value] : writes) Set(*field, value);
        return table.AddRecord();
    }
    static void Update(I_TableEx& table, RecID rec, const Writes& writes) {
        table.put_RecID(rec);
        for (const auto& [field, value] : writes) Set(*field, value);
        table.UpdateRecord(rec);
    }

    // The codes of a refusal: a foreign key refuses through its constraints, a bare link
    // through the table that asks it; either through its update rule, when the only record
    // that refers to a changing key is the key record itself.
    std::vector<u32> Refusal() const {
        if (GetParam().pairs == 1) return {err::kForeignKeyViolated, err::kChangeRestricted};
        return {err::kDeletionRestricted, err::kChangeRestricted};
    }

    void ExpectAgreement(Model& model) {
        const bool recursive = GetParam().recursive;
        ASSERT_EQ(keys->get_RecordCount(), model.keys().size());
        ASSERT_EQ(ptrs->get_RecordCount(), model.ptrs().size());
        std::vector<RecID> keysLinked, ptrsLinked;
        for (const auto& [k, row] : model.keys()) {
            ASSERT_TRUE(keys->IsRecordExists(k));
            ASSERT_EQ(StoredTuple(keyFields, k), row.key) << "key record " << k;
            const std::vector<RecID> referring = model.Referring(k, true);
            EXPECT_EQ(Items(link->FindLinked(k, keys, ptrs, false)), referring) << "key record " << k;
            EXPECT_EQ(link->CountLinked(k, keys, ptrs, false), referring.size()) << "key record " << k;
            if (link2) {
                EXPECT_EQ(Items(link2->FindLinkedFromLeft(k)), referring) << "key record " << k;
                EXPECT_EQ(link2->CountLinkedFromLeft(k), referring.size());
            }
            if (!referring.empty()) keysLinked.push_back(k);
        }
        for (const auto& [p, row] : model.ptrs()) {
            ASSERT_TRUE(ptrs->IsRecordExists(p));
            ASSERT_EQ(StoredTuple(ptrFields, p), row.ptr) << "pointer record " << p;
            const std::vector<RecID> named = model.KeyRecordsOf(row.ptr);
            if (!recursive) {
                EXPECT_EQ(Items(link->FindLinked(p, ptrs, keys, false)), named) << "pointer record " << p;
            }
            if (link2) {
                EXPECT_EQ(Items(link2->FindLinkedFromRight(p)), named) << "pointer record " << p;
            }
            if (!named.empty()) {
                ptrsLinked.push_back(p);
                EXPECT_TRUE(link->IsLinked({named.front(), p}));
            }
        }
        if (!recursive) {
            EXPECT_EQ(Items(link->FindAllLinked(keys, ptrs, false)), ptrsLinked);
            EXPECT_EQ(Items(link->FindAllLinked(ptrs, keys, false)), keysLinked);
        }
        if (link2) {
            EXPECT_EQ(Items(link2->FindAllLinkedFromLeft()), ptrsLinked);
            EXPECT_EQ(Items(link2->FindAllLinkedFromRight()), keysLinked);
            EXPECT_EQ(Items(link2->FindAllLinkedToLeft()), keysLinked);
        }
        for (const Fields* fields : {&keyFields, &ptrFields})
            for (const auto& field : *fields)
                for (i32 v = 1; v <= kValues[GetParam().pairs]; ++v) {
                    const auto [indexed, scanned] = IndexAndScan(*field, v);
                    ASSERT_EQ(indexed, scanned) << field->get_Name().toUTF8() << " index under " << v;
                }
    }

    static constexpr const char* kLinkName = "Link1";
    smart_ptr<I_TableEx> keys, ptrs;
    Fields keyFields, ptrFields;
    smart_ptr<I_Link> link;
    smart_ptr<I_Link2> link2;  // a link on one pair only
};

TEST_P(ValueLinkModel, AgreesWithTheModelThroughWritesReuseAndReopening) {
    const Case c = GetParam();
    const u32 n = c.pairs;
    const i32 values = kValues[n];
    Model model(c);
    std::mt19937 random(20261228 + n * 1000 + c.recursive * 100 + c.onDelete * 10 + c.onUpdate);
    auto draw = [&](i32 count) { return static_cast<i32>(random() % static_cast<u32>(count)); };
    auto anyValue = [&]() -> Value { return draw(7) == 0 ? Value() : Value(1 + draw(values)); };
    auto freeKey = [&](u32 column) -> Value {
        for (int tries = 0; tries < 40; ++tries)
            if (const i32 v = 1 + draw(values); !model.Used(column, v)) return v;
        return std::nullopt;
    };
    auto freeTuple = [&] {
        Tuple t;
        for (u32 i = 0; i < n; ++i) t.push_back(freeKey(i));
        return t;
    };
    // Mostly a key tuple that exists, so that pointers link.
    auto anyPointer = [&]() -> Tuple {
        if (!model.keys().empty() && draw(3) != 0) {
            auto it = model.keys().begin();
            std::advance(it, draw(static_cast<i32>(model.keys().size())));
            if (draw(6) != 0) return it->second.key;
        }
        Tuple t;
        for (u32 i = 0; i < n; ++i) t.push_back(anyValue());
        return t;
    };
    auto pick = [&](std::map<RecID, Row>& rows) -> RecID {
        if (rows.empty()) return 0;
        auto it = rows.begin();
        std::advance(it, draw(static_cast<i32>(rows.size())));
        return it->first;
    };

    std::set<RecID> seen;
    u32 reused = 0;
    auto noteAdded = [&](RecID rec) { reused += seen.insert(rec).second ? 0 : 1; };

    auto step = [&](int) -> std::optional<std::string> {
        const int op = draw(20);
        std::string what;
        if (op < 5) {
            // A key record; on a recursive link it may name itself or any key at once.
            const Tuple key = freeTuple();
            const Tuple pointer = c.recursive ? (draw(3) == 0 ? key : anyPointer()) : model.Null();
            what = "add key " + Text(key) + " pointer " + Text(pointer);
            Writes writes = Of(keyFields, key);
            if (c.recursive) std::ranges::copy(Of(ptrFields, pointer), std::back_inserter(writes));
            if (!model.MayPoint(pointer, key)) {
                ExpectRefused(
                    Refusal(), [&] { Add(*keys, writes); }, what);
            } else {
                const RecID rec = Add(*keys, writes);
                noteAdded(rec);
                model.keys()[rec] = Row{key, pointer};
            }
        } else if (op < 9 && !c.recursive) {
            const Tuple pointer = anyPointer();
            what = "add pointer " + Text(pointer);
            if (!model.MayPoint(pointer, model.Null())) {
                ExpectRefused(
                    Refusal(), [&] { Add(*ptrs, Of(ptrFields, pointer)); }, what);
            } else {
                const RecID rec = Add(*ptrs, Of(ptrFields, pointer));
                noteAdded(rec);
                model.ptrs()[rec] = Row{model.Null(), pointer};
            }
        } else if (op < 12) {
            // Some key values change; the others stay as stored.
            const RecID rec = pick(model.keys());
            if (rec == 0) return std::nullopt;
            Tuple key = model.keys().at(rec).key;
            Writes writes;
            const u32 which = u32(draw(n == 1 ? 1 : 3));  // 0 and 1: that column alone; 2: both
            for (u32 i = 0; i < n; ++i) {
                if (n > 1 && which < 2 && which != i) continue;
                key[i] = draw(8) == 0 ? Value() : freeKey(i);
                writes.push_back({keyFields[i], key[i]});
            }
            what = "key of " + std::to_string(rec) + " to " + Text(key);
            if (!model.UpdateKey(rec, key))
                ExpectRefused(
                    Refusal(), [&] { Update(*keys, rec, writes); }, what);
            else
                Update(*keys, rec, writes);
        } else if (op < 14) {
            // One pointer value changes; the others are judged as stored.
            const RecID rec = pick(model.ptrs());
            if (rec == 0) return std::nullopt;
            Tuple pointer = model.ptrs().at(rec).ptr;
            const u32 column = u32(draw(i32(n)));
            pointer[column] = anyPointer()[column];
            what = "pointer of " + std::to_string(rec) + " to " + Text(pointer);
            const Writes writes{{ptrFields[column], pointer[column]}};
            if (!model.MayPoint(pointer, model.ptrs().at(rec).key)) {
                ExpectRefused(
                    Refusal(), [&] { Update(*ptrs, rec, writes); }, what);
            } else {
                Update(*ptrs, rec, writes);
                model.ptrs().at(rec).ptr = pointer;
            }
        } else if (op < 17) {
            const RecID rec = pick(model.keys());
            if (rec == 0) return std::nullopt;
            what = "delete key record " + std::to_string(rec);
            if (!model.DeleteKeyRecord(rec))
                ExpectRefused(
                    Refusal(), [&] { keys->DeleteRecord(rec); }, what);
            else
                keys->DeleteRecord(rec);
        } else if (op < 19) {
            const RecID rec = pick(model.ptrs());
            if (rec == 0) return std::nullopt;
            what = "delete pointer record " + std::to_string(rec);
            if (c.recursive && !model.DeleteKeyRecord(rec)) {
                ExpectRefused(
                    Refusal(), [&] { ptrs->DeleteRecord(rec); }, what);
            } else {
                if (!c.recursive) model.ptrs().erase(rec);
                ptrs->DeleteRecord(rec);
            }
        } else if (!c.recursive && draw(3) == 0) {
            what = "delete every key record";
            if (!model.DeleteAllKeys())
                ExpectRefused(
                    Refusal(), [&] { keys->DeleteRecords(keys->SelectAllRecords()); }, what);
            else
                keys->DeleteRecords(keys->SelectAllRecords());
        } else {
            return std::nullopt;
        }
        return what;
    };
    RunAndReopen(200, step, [&] { ExpectAgreement(model); });
    EXPECT_GT(reused, 0u) << "no RecID was reused";
    if (c.onDelete == kOnDeletionRestrict || c.onUpdate == kOnUpdateRestrict) {
        EXPECT_GT(refusals, 0u);
    }
}

std::vector<Case> EveryRule() {
    struct Rules {
        bool recursive;
        EOnDeletion onDelete;
        EOnUpdate onUpdate;
    };
    static constexpr Rules kRules[] = {
        {false, kOnDeletionCascade, kOnUpdateCascade},       {false, kOnDeletionSetNull, kOnUpdateSetNull},
        {false, kOnDeletionSetDefault, kOnUpdateSetDefault}, {false, kOnDeletionRestrict, kOnUpdateRestrict},
        {false, kOnDeletionRestrict, kOnUpdateCascade},      {false, kOnDeletionCascade, kOnUpdateRestrict},
        {true, kOnDeletionCascade, kOnUpdateCascade},        {true, kOnDeletionSetNull, kOnUpdateSetNull},
        {true, kOnDeletionSetDefault, kOnUpdateCascade},     {true, kOnDeletionRestrict, kOnUpdateRestrict},
    };
    std::vector<Case> cases;
    for (u32 pairs : {1u, 2u})
        for (const Rules& r : kRules) cases.push_back({pairs, r.recursive, r.onDelete, r.onUpdate});
    return cases;
}

std::string NameOf(const testing::TestParamInfo<Case>& info) {
    static const char* const kNames[] = {"", "SetNull", "Cascade", "Restrict", "SetDefault"};
    return std::string(info.param.pairs == 1 ? "OnePair" : "TwoPairs") +
           (info.param.recursive ? "Recursive" : "TwoTables") + kNames[info.param.onDelete] + "On" +
           kNames[info.param.onUpdate];
}

INSTANTIATE_TEST_SUITE_P(EveryRule, ValueLinkModel, testing::ValuesIn(EveryRule()), NameOf);

}  // namespace
}  // namespace kor::test
