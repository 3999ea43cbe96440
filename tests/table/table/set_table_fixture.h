#pragma once

// A table of three columns (a unique key, an indexed tag and a plain note) with a link that
// notes every question and cascade the table puts to it, and triggers that note the row they
// see. The record and set writes, the locks and the diagnose tests share it.

#include <functional>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/sets/array_set.h"
#include "support/code_of.h"
#include "support/doubles/schema_stubs.h"
#include "table/table/table_fixture.h"

namespace kor::test {

using Calls = std::vector<std::string>;

class CascadeLink final : public Unknown_Over<Stub_Link, I_Link, I_Storage> {
public:
    CascadeLink(const char* name, Calls* calls) : mName(name), mCalls(calls) {}

    const String& get_Name() const override { return mName; }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override {
        return smart_ptr<I_Table>(side == kLeftSide ? left : right);
    }
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("update allowed", rec);
        return rec != refuse;
    }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("deletion allowed", rec);
        return rec != refuse;
    }
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>&, bool) override { Note("update linked", rec); }
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>&, bool) override { Note("delete linked", rec); }
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>&, bool) override { Note("delete all linked", 0); }

    RecID refuse = ~0u;       // the record whose writes the link refuses
    I_Table* left = nullptr;  // borrowed, as the table holds the link
    I_Table* right = nullptr;

private:
    void Note(const char* what, RecID rec) {
        mCalls->push_back(mName.toUTF8() + " " + what + " " + std::to_string(rec));
    }

    String mName;
    Calls* mCalls;
};

// Notes "<name> <RecID> <NEW>/<OLD>" of one column of the table's current record, then runs
// `action` when there is one.
class NotingTrigger final : public Unknown_Over<Stub_Trigger, I_Trigger> {
public:
    NotingTrigger(const char* name, u16 events, ETriggerTime time, bool row)
        : mName(name), mEvents(events), mTime(time), mRow(row) {}

    String get_Name() const override { return mName; }
    u16 get_TriggeredEvents() const override { return mEvents; }
    ETriggerTime get_TriggeredTime() const override { return mTime; }
    bool get_IsForEachRow() const override { return mRow; }
    void Fire() override {
        std::string line = mName.toUTF8();
        if (table && column) {
            line += " " + std::to_string(table->get_RecID()) + " " + std::to_string(column->get_Value()->get_Long()) +
                    "/" + std::to_string(column->get_OldValueFor(0)->get_Long());
        }
        calls->push_back(line);
        if (action) action();
    }

    Calls* calls = nullptr;
    Table* table = nullptr;
    smart_ptr<I_FieldEx> column;
    std::function<void()> action;

private:
    String mName;
    u16 mEvents;
    ETriggerTime mTime;
    bool mRow;
};

// A storage whose files cannot be written; nothing else of it may be asked.
class ReadOnlyStorage final : public Unknown_Over<Stub_TableStorage, I_TableStorage, I_Storage> {
public:
    bool get_IsReadOnly() const override { return true; }
};

class SetTableTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        key = Add("key", kFieldNullable | kFieldUnique);
        tag = Add("tag", kFieldNullable | kFieldIndexed);
        note = Add("note");
    }

    RecID AddRow(i32 k, i32 t, i32 n = 0) {
        Set(*key, k);
        Set(*tag, t);
        Set(*note, n);
        return table->AddRecord();
    }
    // Records 1 to n, key r, tag r % 2, note 10 r.
    void AddRows(i32 n) {
        for (i32 r = 1; r <= n; ++r) AddRow(r, r % 2, 10 * r);
    }
    smart_ptr<CascadeLink> AddLink(const char* name) {
        smart_ptr<CascadeLink> link(new CascadeLink(name, &calls));
        link->left = link->right = table.get();
        table->AddLink(link);
        return link;
    }
    void Attach(const smart_ptr<NotingTrigger>& trigger, const smart_ptr<I_FieldEx>& column) {
        trigger->calls = &calls;
        trigger->table = table.get();
        trigger->column = column;
        table->CheckTriggerSlot(trigger);
        table->AddTrigger(trigger);
    }
    i32 Stored(const smart_ptr<I_FieldEx>& field, RecID rec) {
        smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadRecValue(rec, value);
        return value->get_Long();
    }
    static smart_ptr<ArraySet> Records(std::initializer_list<RecID> recs) {
        smart_ptr<ArraySet> set(new ArraySet);
        for (RecID rec : recs) set->Append(rec);
        return set;
    }
    static std::vector<RecID> Members(const smart_ptr<kor::Set>& set) {
        std::vector<RecID> items;
        if (!set) return items;
        smart_ptr<SetIterator> it = set->get_Iterator();
        for (RecID r = it->FirstItem(); r != 0; r = it->NextItem()) items.push_back(r);
        return items;
    }
    Calls calls;
    smart_ptr<I_FieldEx> key, tag, note;
};

}  // namespace kor::test
