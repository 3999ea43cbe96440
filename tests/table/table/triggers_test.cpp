/*
 * Exercises how a table keeps, checks and fires its triggers, with doubles that log their names to
 * a shared list as they fire. The fixture checks a slot before it adds a trigger, and holds a
 * reference to each double it makes so that teardown can take them off the table. A slot is chosen
 * by event, time and row or statement granularity, and the tests read slots back after adding,
 * refusing and removing. The last tests follow the goods and consumer links that tie a table to
 * its triggers and to a view.
 */
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "support/doubles/notification_doubles.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

using Fired = std::vector<std::string>;

class TableTriggers : public TableTest {
protected:
    // The double gets the address of the shared log. The reference pushed here keeps it alive
    // until the fixture goes, even when the caller drops the one returned.
    smart_ptr<TriggerDouble> Make(const char* name, ETriggerTime time, u16 events, bool forEachRow) {
        smart_ptr<TriggerDouble> trigger(new TriggerDouble(name, time, events, forEachRow, &fired));
        triggers.push_back(trigger);
        return trigger;
    }
    smart_ptr<TriggerDouble> Attach(const char* name, ETriggerTime time, u16 events, bool forEachRow) {
        smart_ptr<TriggerDouble> trigger = Make(name, time, events, forEachRow);
        // The check throws when it refuses, so a refused trigger never reaches AddTrigger.
        table->CheckTriggerSlot(trigger);
        table->AddTrigger(trigger);
        return trigger;
    }
    void TearDown() override {
        // The database keeps triggers alive and each detaches itself before it goes.
        for (const smart_ptr<TriggerDouble>& trigger : triggers) table->RemoveTrigger(trigger);
    }

    // Declared before the triggers, so it is destroyed after them: the doubles are given its
    // address.
    Fired fired;
    std::vector<smart_ptr<TriggerDouble>> triggers;
};

TEST_F(TableTriggers, TakeOneSlotForEachEventTimeAndGranularity) {
    // Two event bits make one trigger fill two slots, insert/before/row and update/before/row. The
    // same events with another time or granularity stay empty.
    smart_ptr<TriggerDouble> both = Attach("both", kTriggerBefore, kTriggerOnInsert | kTriggerOnUpdate, true);
    EXPECT_EQ(table->get_Trigger(kTriggerOnInsert, kTriggerBefore, true).get(), static_cast<I_Trigger*>(both.get()));
    EXPECT_EQ(table->get_Trigger(kTriggerOnUpdate, kTriggerBefore, true).get(), static_cast<I_Trigger*>(both.get()));
    EXPECT_FALSE(table->get_Trigger(kTriggerOnDelete, kTriggerBefore, true));
    EXPECT_FALSE(table->get_Trigger(kTriggerOnInsert, kTriggerBefore, false));
    EXPECT_FALSE(table->get_Trigger(kTriggerOnInsert, kTriggerAfter, true));
    EXPECT_FALSE(table->get_Trigger(ETriggerEvent(3), kTriggerBefore, true));
    EXPECT_FALSE(table->get_Trigger(kTriggerOnInsert, kTriggerInsteadOf, true));

    // A statement trigger shares event and time with a row trigger.
    smart_ptr<TriggerDouble> statement = Attach("statement", kTriggerBefore, kTriggerOnInsert, false);
    EXPECT_EQ(table->get_Trigger(kTriggerOnInsert, kTriggerBefore, false).get(),
              static_cast<I_Trigger*>(statement.get()));
    // A time beyond those known is let through and served nowhere.
    Attach("later", ETriggerTime(4), kTriggerOnInsert | kTriggerOnUpdate | kTriggerOnDelete, true);
    // The trigger with the unknown time has the delete bit set, yet neither known time shows it.
    // Its insert and update bits did not clash with the row trigger above either.
    EXPECT_FALSE(table->get_Trigger(kTriggerOnDelete, kTriggerBefore, true));
    EXPECT_FALSE(table->get_Trigger(kTriggerOnDelete, kTriggerAfter, true));
}

TEST_F(TableTriggers, RefuseTimesATableCannotServeAndSlotsThatAreTaken) {
    Attach("rows", kTriggerBefore, kTriggerOnInsert | kTriggerOnUpdate, true);
    Attach("gone", kTriggerAfter, kTriggerOnDelete, false);
    // The first two rows fail on the time alone, and their text names that time. The others meet a
    // taken slot, and their text names event and time. In the fourth, delete before row is free
    // but insert before row belongs to "rows", so one taken slot out of two is enough to refuse.
    const struct {
        ETriggerTime time;
        u16 events;
        bool forEachRow;
        u32 code;
        const char* text;
    } cases[] = {
        {kTriggerTimeUndefined, kTriggerOnInsert, true, err::kTriggerTimeRefused, "Unknown"},
        {kTriggerInsteadOf, kTriggerOnInsert, true, err::kTriggerTimeRefused, "InsteadOf"},
        {kTriggerBefore, kTriggerOnUpdate, true, err::kSecondInsteadOfTrigger, "UpdateBefore"},
        {kTriggerBefore, kTriggerOnDelete | kTriggerOnInsert, true, err::kSecondInsteadOfTrigger, "InsertBefore"},
        {kTriggerAfter, kTriggerOnDelete, false, err::kSecondInsteadOfTrigger, "DeleteAfter"},
    };
    for (const auto& c : cases) {
        // Made but not attached, since the check is expected to throw. Teardown still passes it to
        // RemoveTrigger.
        smart_ptr<TriggerDouble> trigger = Make("late", c.time, c.events, c.forEachRow);
        try {
            table->CheckTriggerSlot(trigger);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code) << c.text;
            // The error carries the trigger's name first, then the time or slot, and for a taken
            // slot the table's name third.
            EXPECT_EQ(String(e.get_Text(1)), String("late")) << c.text;
            EXPECT_EQ(String(e.get_Text(2)), String(c.text));
            if (c.code == err::kSecondInsteadOfTrigger) {
                EXPECT_EQ(String(e.get_Text(3)), String("t")) << c.text;
            }
        }
    }
    // The refusals must leave the earlier owner in its slot.
    EXPECT_EQ(table->get_Trigger(kTriggerOnDelete, kTriggerAfter, false)->get_Name(), String("gone"));
}

TEST_F(TableTriggers, AreDetachedFromEverySlotTheirCodesSelect) {
    Attach("first", kTriggerAfter, kTriggerOnUpdate, true);
    // Removing another trigger of the same codes empties the slot all the same.
    smart_ptr<TriggerDouble> other = Make("other", kTriggerAfter, kTriggerOnUpdate | kTriggerOnDelete, true);
    // This trigger was never added. Its update bit selects the slot that "first" holds, its delete
    // bit one that is empty.
    table->RemoveTrigger(other);
    EXPECT_FALSE(table->get_Trigger(kTriggerOnUpdate, kTriggerAfter, true));
}

TEST_F(TableTriggers, FireAroundEachWriteStatementOutsideRow) {
    const char* events[] = {"insert", "delete", "update"};
    for (u16 bit : {kTriggerOnInsert, kTriggerOnUpdate, kTriggerOnDelete}) {
        const std::string event = events[bit == kTriggerOnInsert ? 0 : bit == kTriggerOnDelete ? 1 : 2];
        // Three events, two times and two granularities give twelve triggers, each in a slot of
        // its own. The row trigger is attached before the statement trigger, so the order expected
        // below cannot come from the order of attaching.
        for (ETriggerTime time : {kTriggerBefore, kTriggerAfter})
            for (bool row : {true, false}) {
                static std::vector<std::string> names;
                names.push_back(event + (time == kTriggerBefore ? " before " : " after ") +
                                (row ? "row" : "statement"));
                Attach(names.back().c_str(), time, bit, row);
            }
    }
    smart_ptr<I_FieldEx> a = Add("a");
    Set(*a, 1);
    table->AddRecord();
    Set(*a, 2);
    table->UpdateRecord(1);
    table->DeleteRecord(1);
    // Each write nests the same way: the statement triggers are outermost and the row triggers sit
    // next to the change.
    EXPECT_EQ(fired,
              (Fired{"insert before statement", "insert before row", "insert after row", "insert after statement",
                     "update before statement", "update before row", "update after row", "update after statement",
                     "delete before statement", "delete before row", "delete after row", "delete after statement"}));
}

TEST_F(TableTriggers, AreConsumedByTheirTableUntilEitherGoes) {
    smart_ptr<TriggerDouble> trigger = Attach("watch", kTriggerBefore, kTriggerOnInsert, true);
    EXPECT_EQ(table->get_GoodsCount(), 1u);
    EXPECT_EQ(trigger->get_ConsumerCount(), 1u);
    // Consumers are counted from 1.
    EXPECT_EQ(trigger->get_Consumer(1)->get_Description(), String("table 't'"));
    table->RemoveTrigger(trigger);
    EXPECT_EQ(table->get_GoodsCount(), 0u);
    EXPECT_EQ(trigger->get_ConsumerCount(), 0u);

    table->AddTrigger(trigger);
    table = nullptr;  // the table leaves the trigger's consumers as it goes
    EXPECT_EQ(trigger->get_ConsumerCount(), 0u);
    // Teardown calls RemoveTrigger through the table, which is null by now, so its loop must find
    // nothing to remove.
    triggers.clear();
}

TEST_F(TableTriggers, GoneLeaveTheirTableKnowingIt) {
    {
        // Built directly and not with Make, because a reference in the fixture's list would keep
        // it alive past this block.
        smart_ptr<TriggerDouble> trigger(new TriggerDouble("short", kTriggerAfter, kTriggerOnDelete, true));
        table->AddTrigger(trigger);
        table->RemoveTrigger(trigger);
        // With the slot emptied, the trigger is tied to the table as goods only. It then goes at
        // the end of the block, and the table must drop the link and remember the loss.
        table->AddGoods(trigger.get());
    }
    EXPECT_TRUE(table->get_LostGoods());
    EXPECT_EQ(table->get_GoodsCount(), 0u);
}

TEST_F(TableTest, TellsWhatDependsOnItWhenAFieldGoes) {
    smart_ptr<I_FieldEx> a = Add("a");
    Add("b");
    smart_ptr<ViewConsumer> view(new ViewConsumer);
    view->AddGoods(table.get());
    // The view is told of the drop once, and the link is cut on both sides, although the table
    // itself lives on with its other field.
    table->DropField(a);
    EXPECT_EQ(view->drops, 1u);
    EXPECT_EQ(table->get_ConsumerCount(), 0u);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
}

}  // namespace
}  // namespace kor::test
