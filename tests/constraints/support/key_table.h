/*
 * Stands in for a table and its surroundings, so that a constraint can be run and its effects read
 * from plain members. A KeyTable owns KeyFields, and a KeyField owns a FakeFldStorage: flag
 * changes pass down to the storage, which alone moves the index state, while value searches scan
 * the field's map whatever that state is. A test adds fields, puts values, then adds a constraint
 * and activates it, which are two separate steps here. Links are reached through a FakeDatabase
 * that the test hangs on the table itself. What the constraint did is left behind in counters,
 * property notes and call logs.
 */
#pragma once

// A small table for the constraints to guard: fields whose stored values sit in a map, a
// flags word and an index state for each field, a constraint list kept in kind order, and
// links and a database that answer just what a foreign key asks. The index is a state, not a
// structure: it tells whether it was built, unique or plain, and how often, so that a test
// sees what a constraint did to it. Like a real bulk load, building a unique index does not
// look for duplicates.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "constraints/constraint_names.h"
#include "frame/error_codes.h"
#include "kor/method.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "support/code_of.h"
#include "support/doubles/interface_stubs.h"
#include "support/doubles/schema_stubs.h"

namespace kor::test {

class KeyTable;

// What stands now, which can differ from the flags: after ThrowOutIndex or a failed build the
// state is kNone while kFieldIndexed is still set.
enum class IndexState { kNone, kPlain, kUnique };

class FakeFldStorage final : public Unknown_Imp<Stub_FldStorage> {
public:
    u16* get_Flags() override { return &mFlags; }
    // Changes the word alone. Setting kFieldUnique this way leaves a plain index plain until
    // something builds it again.
    void SetFlags(u16 mask) override { mFlags |= mask; }
    void ClearFlags(u16 mask) override { mFlags &= static_cast<u16>(~mask); }
    void SetNullable() override { SetFlags(kFieldNullable); }
    // Without NULL bits the index goes too, as the field's own storage does it.
    void ClearNullable() override {
        // Has to look at the flag before it is cleared: a field that is already without NULL bits
        // keeps its index. kFieldIndexed stays set, so a later Reindex builds the index again.
        if (mFlags & kFieldNullable) mIndex = IndexState::kNone;
        ClearFlags(kFieldNullable);
    }
    void SetIndexed() override {
        // An index of either kind is enough, so a unique one is neither rebuilt nor counted again.
        if (mIndex != IndexState::kNone) return;
        SetFlags(kFieldIndexed);
        Build();
    }
    void ClearIndexed() override {
        // Leaves kFieldUnique as it is; if that is still set, the next SetIndexed builds a unique
        // index.
        ClearFlags(kFieldIndexed);
        mIndex = IndexState::kNone;
    }
    void SetUnique() override {
        // The flags come first because Build reads kFieldUnique to choose the kind. A plain index
        // is replaced, a unique one is kept. If the build throws, both flags stay set with no
        // index behind them.
        SetFlags(kFieldIndexed | kFieldUnique);
        if (mIndex != IndexState::kUnique) Build();
    }
    void ClearUnique() override {
        ClearFlags(kFieldUnique);
        // Turns a unique index into a plain one, which counts as one more build. With no index
        // standing, only the flag changes.
        if (mIndex == IndexState::kUnique) Build();
    }
    void Reindex() override {
        // Builds even over a standing index, so mBuilds grows by one with each call on an indexed
        // field.
        if (mFlags & kFieldIndexed) Build();
    }
    void ThrowOutIndex() override { mIndex = IndexState::kNone; }

    u16 mFlags = kFieldNullable;
    IndexState mIndex = IndexState::kNone;
    // Counts finished builds; one that throws is not counted.
    int mBuilds = 0;
    // The next build throws, as one does when its file cannot be written.
    bool mFailNextBuild = false;

private:
    void Build() {
        if (mFailNextBuild) {
            // Cleared before the throw, so just one build fails and a retry goes through. The old
            // index is gone by then, and the flags stay as the caller set them.
            mFailNextBuild = false;
            mIndex = IndexState::kNone;
            throw xIndexError(err::kIndexPageOutOfFile, "index file");
        }
        mIndex = (mFlags & kFieldUnique) ? IndexState::kUnique : IndexState::kPlain;
        ++mBuilds;
    }
};

// A field of Long values, or of texts under the locale settings it is given.
class KeyField final : public Unknown_Imp<Stub_FieldEx> {
public:
    // The model fixes the type of the field, and its clones serve as the field's NULLs. A new
    // field is nullable and has no index.
    KeyField(KeyTable* table, const char* name, u16 id, smart_ptr<I_Value> model)
        : mTable(table), mName(name), mID(id), mCurrent(std::move(model)) {}

    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_Field::kIID) return static_cast<I_Field*>(this);
        return Unknown_Imp::QueryInterface(iid);
    }

    u16 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    VALUE_TYPE get_Type() const override { return mCurrent->get_Type(); }
    smart_ptr<I_Table> get_Table() const override;
    smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
    // This and the getters below read the storage's word directly, so a flag set on the storage
    // shows here at once.
    bool get_IsMethod() const override { return (mStorage->mFlags & kFieldMethod) != 0; }
    bool get_AutoInc() const override { return (mStorage->mFlags & kFieldAutoInc) != 0; }
    bool get_Nullable() const override { return (mStorage->mFlags & kFieldNullable) != 0; }
    bool get_Indexed() const override { return (mStorage->mFlags & kFieldIndexed) != 0; }
    bool get_Unique() const override { return (mStorage->mFlags & kFieldUnique) != 0; }
    smart_ptr<I_Method> get_Method() const override { return mMethod; }
    // Hands out the field's own value object, not a copy: changing it changes what the record
    // write is about to store.
    smart_ptr<I_Value> get_Value() const override { return mCurrent; }
    bool get_IsNull() const override { return mCurrent->get_IsNull(); }

    void put_Nullable(bool nullable) override {
        nullable ? mStorage->SetNullable() : mStorage->ClearNullable();
        mStored["Nullable"] = nullable;
    }
    // Counted, and notes no property, which sets it apart from put_IndexedFlag: a test can tell by
    // mIndexedCalls and mStored which of the two was used.
    void put_Indexed(bool indexed) override {
        ++mIndexedCalls;
        indexed ? mStorage->SetIndexed() : mStorage->ClearIndexed();
    }
    void put_IndexedFlag(bool indexed) override {
        // The storage goes first, so a build that throws leaves the property unnoted.
        indexed ? mStorage->SetIndexed() : mStorage->ClearIndexed();
        mStored["Indexed"] = indexed;
    }
    void put_UniqueFlag(bool unique) override {
        if (unique) {
            mStorage->SetUnique();
            // SetUnique raises the indexed flag too, so both properties are noted. Taking
            // uniqueness away leaves the "Indexed" note alone, as the index remains.
            mStored["Indexed"] = true;
        } else {
            mStorage->ClearUnique();
        }
        mStored["Unique"] = unique;
    }

    // Fills the caller's value and leaves mCurrent untouched; a record never written gives NULL.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override {
        value->Assign(*Stored(rec));
        return value->get_ByteLength();
    }
    // Stored NULLs are skipped, so they never count as duplicates: with 5, 5 and NULL stored, a
    // search for 5 gives a count of 2. The record set and the last argument are ignored, and
    // `count` may be null.
    bool ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>&, u32* count, bool) override {
        u32 found = 0;
        for (const auto& [rec, stored] : mValues)
            if (!stored->get_IsNull() && value->Compare(*stored) == 0) ++found;
        if (count) *count = found;
        return found > 0;
    }
    // The map is ordered by RecID, so the lowest matching record is returned. 0 means no match, so
    // tests should number their records from 1.
    RecID FindFirstValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>&, bool) override {
        for (const auto& [rec, stored] : mValues)
            if (!stored->get_IsNull() && value->Compare(*stored) == 0) return rec;
        return 0;
    }

    // The stored value of a record; NULL for one never written.
    smart_ptr<I_Value> Stored(RecID rec) {
        // A written record gives the stored object itself. Otherwise the NULL is made on a clone,
        // which keeps mCurrent unchanged, and it is not entered in the map.
        auto it = mValues.find(rec);
        if (it != mValues.end()) return it->second;
        smart_ptr<I_Value> null = mCurrent->Clone(false);
        null->put_IsNull(true);
        return null;
    }
    // Keeps a clone, so the test may go on changing its value. This alone does not make the record
    // live; KeyTable::Put does both.
    void Store(RecID rec, const smart_ptr<I_Value>& value) { mValues[rec] = value->Clone(true); }
    // The value a record write is about to store.
    void SetCurrent(const smart_ptr<I_Value>& value) { mCurrent->Assign(*value); }

    // A plain pointer, since the table already holds its fields by counted ones and a counted
    // pointer back would keep both alive forever. The field must not be used after its table is
    // gone.
    KeyTable* mTable;
    String mName;
    u16 mID;
    smart_ptr<I_Value> mCurrent;
    smart_ptr<FakeFldStorage> mStorage = make_counted<FakeFldStorage>();
    std::map<RecID, smart_ptr<I_Value>> mValues;
    smart_ptr<I_Method> mMethod;
    // The schema properties the field would write.
    std::map<std::string, bool> mStored;
    int mIndexedCalls = 0;
};

// A link that answers the rule hooks from a list of refusals and writes down what it is told.
class FakeLink final : public Unknown_Imp<Stub_Link> {
public:
    explicit FakeLink(const char* name) : mName(name) {}

    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return false; }
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) override {
        // Logged before the answer, so a refused question is in the list too, for example "update?
        // people 3".
        mCalls.push_back("update? " + Name(table) + " " + std::to_string(rec));
        return !mRefuses;
    }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool) override {
        mCalls.push_back("delete? " + Name(table) + " " + std::to_string(rec));
        return !mRefuses;
    }
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) override {
        mCalls.push_back("updated " + Name(table) + " " + std::to_string(rec) + (asked ? " asked" : ""));
    }
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) override {
        mCalls.push_back("deleted " + Name(table) + " " + std::to_string(rec) + (whileDeleting ? " now" : ""));
    }

    // Copies character by character without converting, so the log reads right only for ASCII
    // table names.
    static std::string Name(const smart_ptr<I_Table>& table) {
        const String& name = table->get_Name();
        return std::string(name.begin(), name.end());
    }

    String mName;
    bool mRefuses = false;
    std::vector<std::string> mCalls;
};

// Tables and links by name, and links made on demand for foreign keys.
class FakeDatabase final : public Unknown_Imp<Stub_Database> {
public:
    // One table answers for each name listed in mTableNames, so its own name need not be the one
    // asked for.
    smart_ptr<I_Table> get_Table(const String& name) const override {
        return mTableNames.count(name) ? mAnyTable : nullptr;
    }
    smart_ptr<I_Link> get_Link(const String& name) const override {
        for (const smart_ptr<FakeLink>& link : mLinks)
            if (link->get_Name() == name) return link;
        return nullptr;
    }
    smart_ptr<I_Link> CreateLink(const String& name, ELinkType type, const smart_ptr<I_PropertyContainer>& properties,
                                 bool, bool) override {
        // Only a link on values with a "Key" property is made; anything else gets null.
        // `properties` must not be null for that link type.
        if (type != kLinkOnValues || !properties->get_Property(String("Key"))) return nullptr;
        mLinks.push_back(make_counted<FakeLink>(""));
        // Set afterwards because the constructor takes a C string and the name comes as a String.
        mLinks.back()->mName = name;
        return mLinks.back();
    }
    void DropLink(const smart_ptr<I_Link>& link) override {
        std::erase_if(mLinks, [&](const smart_ptr<FakeLink>& own) { return own.get() == link.get(); });
    }

    std::set<String> mTableNames;
    smart_ptr<I_Table> mAnyTable;
    std::vector<smart_ptr<FakeLink>> mLinks;
};

class KeyTable final : public Unknown_Imp<Stub_TableEx, I_Constrainable> {
public:
    explicit KeyTable(const char* name) : mName(name) {}

    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_Table::kIID) return static_cast<I_Table*>(this);
        return Unknown_Imp::QueryInterface(iid);
    }

    // A field of Long values, or of texts when given a text model.
    KeyField& AddKeyField(const char* name, smart_ptr<I_Value> model = nullptr) {
        if (!model) model = internal::CreateValue(kTypeLong, kValueNullable);
        // The ID is the position counted from 1, as get_Field expects. The returned reference
        // stays good when more fields are added, since the vector holds pointers.
        mFields.push_back(make_counted<KeyField>(this, name, static_cast<u16>(mFields.size() + 1), model));
        return *mFields.back();
    }
    // Record `rec` holds `value` in `field`; the record comes to life.
    void Put(KeyField& field, RecID rec, const smart_ptr<I_Value>& value) {
        mLive.insert(rec);
        field.Store(rec, value);
    }

    const String& get_Name() const override { return mName; }
    smart_ptr<I_Database> get_Database() const override { return mDatabase; }
    RecID get_RecID() const override { return mCurrentRecord; }
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    smart_ptr<I_Field> get_Field(u16 position) const override {
        // Positions run from 1: with two fields, 1 and 2 answer, while 0 and 3 give null.
        return position >= 1 && position <= mFields.size() ? mFields[position - 1] : nullptr;
    }
    smart_ptr<BitSet> SelectAllRecords() override {
        // Null stands for no records; it also keeps rbegin from being read on an empty set.
        // Otherwise the bit set is created with the highest live RecID, 5 for records 2 and 5.
        if (mLive.empty()) return nullptr;
        smart_ptr<BitSet> all = make_counted<BitSet>(*mLive.rbegin());
        for (RecID rec : mLive) all->Append(rec);
        return all;
    }

    // I_Constrainable, kept as the table keeps it: in kind order, a refused activation
    // taking the constraint out again.
    u16 get_ConstraintCount() const override { return static_cast<u16>(mConstraints.size()); }
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override {
        for (const smart_ptr<I_Constraint>& c : mConstraints)
            if (c->get_Name() == name) return c;
        return nullptr;
    }
    smart_ptr<I_Constraint> get_Constraint(u16 position) const override {
        return position >= 1 && position <= mConstraints.size() ? mConstraints[position - 1] : nullptr;
    }
    void put_IgnoreConstraints(bool ignore) override {
        mIgnoring = ignore;
        mIgnoreCalls.push_back(ignore);
    }
    void AddConstraint(const smart_ptr<I_Constraint>& constraint) override {
        // The name is settled first because the duplicate check below needs it.
        if (constraint->get_Name().isEmpty())
            constraint->put_Name(MakeUniqueConstraintName(static_cast<I_TableEx*>(this), constraint.get()));
        if (get_Constraint(constraint->get_Name()))
            throw xConstraintError(err::kConstraintNameNotUnique, constraint->get_Name());
        // While constraints are ignored, a constraint still gets its name and a duplicate still
        // throws, but it is not listed and OnAdd is not called.
        if (mIgnoring) return;
        // Finds the first constraint of a greater kind, so equal kinds stay in the order they were
        // added: a new 2 among 1, 2, 3 goes just before the 3.
        auto at = std::find_if(mConstraints.begin(), mConstraints.end(), [&](const smart_ptr<I_Constraint>& c) {
            return c->get_Kind() > constraint->get_Kind();
        });
        mConstraints.insert(at, constraint);
        constraint->OnAdd();
    }
    void ActivateConstraint(const smart_ptr<I_Constraint>& constraint) override {
        // Only an xConstraintError takes the constraint out, and without OnRemove. Another
        // exception passes through and leaves it listed.
        try {
            constraint->Enforce();
        } catch (const xConstraintError&) {
            std::erase(mConstraints, constraint);
            throw;
        }
    }
    void DropConstraint(const smart_ptr<I_Constraint>& constraint) override {
        if (std::find(mConstraints.begin(), mConstraints.end(), constraint) == mConstraints.end()) return;
        // Called while the constraint is still in the list, so a lookup made from OnRemove finds
        // it. A constraint that is not listed was turned away above.
        constraint->OnRemove();
        std::erase(mConstraints, constraint);
    }
    void DropConstraint(const String& name) override {
        // The local pointer keeps the constraint alive, and is not the list's own element, while
        // the erase shifts the list.
        if (smart_ptr<I_Constraint> c = get_Constraint(name)) DropConstraint(c);
    }
    void RebuildConstraintSets() override {}

    String mName;
    smart_ptr<FakeDatabase> mDatabase;
    RecID mCurrentRecord = 0;
    std::vector<smart_ptr<KeyField>> mFields;
    std::set<RecID> mLive;
    std::vector<smart_ptr<I_Constraint>> mConstraints;
    bool mIgnoring = false;
    std::vector<bool> mIgnoreCalls;
};

// Defined down here because the cast to I_Table needs the complete KeyTable.
inline smart_ptr<I_Table> KeyField::get_Table() const { return smart_ptr<I_Table>(static_cast<I_Table*>(mTable)); }

inline smart_ptr<I_Value> Long(i32 number) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, kValueNullable);
    value->put_Long(number);
    return value;
}

inline smart_ptr<I_Value> NullLong() {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, kValueNullable);
    value->put_IsNull(true);
    return value;
}

}  // namespace kor::test
