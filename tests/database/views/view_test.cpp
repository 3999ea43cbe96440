/*
 * Checks how views and stored procedures react to change without a database behind them. Objects
 * are linked with AddGoods, so that a notice from a table, a new text or a dropped query runs
 * along the chain, and the tests then look at which compiled parts are gone. A second group fills
 * a view's INSTEAD OF slots, one per event, and checks which further triggers are refused and with
 * what error texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "database/views/stored_procedure.h"
#include "database/views/view.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "support/doubles/notification_doubles.h"

namespace kor {
namespace {

using test::Producer;

// Stands in for a compiled statement. The tests ask whether such a node is still held or is the
// same one, so it needs no content.
class QueryNode final : public Unknown_Imp<I_Node> {
public:
    void Dump(I_OStream&) override {}
};

smart_ptr<I_Node> Compiled() { return make_counted<QueryNode>(); }

// Views and procedures that belong to no database: enough for what they do on their own.
smart_ptr<View> NewView(const char* name, const smart_ptr<I_Node>& query = nullptr) {
    return make_counted<View>(nullptr, 1u, String(name), String("SELECT 1"), Compiled(), query);
}
smart_ptr<StoredProcedure> NewProcedure(const char* name, const smart_ptr<I_Node>& compiled = nullptr) {
    return make_counted<StoredProcedure>(nullptr, 1u, String(name), String("BEGIN END"), compiled);
}

smart_ptr<I_Trigger> NewTrigger(const char* name, ETriggerTime time, u16 events) {
    return make_counted<test::TriggerDouble>(name, time, events, true);
}

// Returns 0 and leaves `texts` empty when the action does not throw. On a failure it appends
// exactly three entries, numbered from 1 in the exception, with an empty string for a missing one,
// so callers can index them without a null check.
u32 CodeAndTexts(const std::function<void()>& action, std::vector<String>* texts) {
    try {
        action();
    } catch (const xException& e) {
        for (int i = 1; i <= 3; ++i) {
            const UChar* text = e.get_Text(i);
            texts->push_back(text ? String(text) : String());
        }
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(SqlTextObject, AViewAndAProcedureAnswerTheirOwnInterfacesKindsAndDescriptions) {
    auto view = NewView("Sales");
    auto procedure = NewProcedure("Restock");
    for (InterfaceID iid : {I_Goods::kIID, I_Consumer::kIID, I_SchemaStorable::kIID, I_ForeignPlugin::kIID}) {
        EXPECT_NE(view->QueryInterface(iid), nullptr) << iid;
        EXPECT_NE(procedure->QueryInterface(iid), nullptr) << iid;
    }
    // The result is compared with a static_cast because an object with several interface bases has
    // a different address for each. The pointer must be that of the requested interface, not
    // merely non-null.
    EXPECT_EQ(view->QueryInterface(I_View::kIID), static_cast<I_View*>(view.get()));
    EXPECT_EQ(view->QueryInterface(I_StoredProcedure::kIID), nullptr);
    EXPECT_EQ(procedure->QueryInterface(I_StoredProcedure::kIID), static_cast<I_StoredProcedure*>(procedure.get()));
    EXPECT_EQ(procedure->QueryInterface(I_View::kIID), nullptr);

    EXPECT_EQ(view->get_ConsumerKind(), kConsumerView);
    EXPECT_EQ(view->get_Description(), String("view 'Sales'"));
    EXPECT_EQ(view->get_SchemaKind(), schema_kind::kView);
    EXPECT_EQ(procedure->get_ConsumerKind(), kConsumerStoredProcedure);
    EXPECT_EQ(procedure->get_Description(), String("stored procedure 'Restock'"));
    EXPECT_EQ(procedure->get_SchemaKind(), schema_kind::kProcedure);
}

// A table that a view reads changes: the view drops its query, and whatever was compiled
// against the view, a view over it and a procedure over that, drops its own in turn.
TEST(SqlTextObject, ANoticeFromATableTravelsThroughEveryDependantAndLeavesColumnListsAlone) {
    auto table = make_counted<Producer>();
    auto columns = Compiled();
    auto base = NewView("base", Compiled());
    base->put_ColumnList(columns);
    auto over = NewView("over", Compiled());
    auto procedure = NewProcedure("p", Compiled());
    // Each call makes the left object a consumer of the right one, so the chain is table, base,
    // over, procedure. Only base is registered with the table; the other two can learn of the
    // change only through their predecessor.
    base->AddGoods(table.get());
    over->AddGoods(base.get());
    procedure->AddGoods(over.get());

    table->NotifyConsumers();
    EXPECT_FALSE(base->get_SqlObject());
    EXPECT_FALSE(over->get_SqlObject());
    EXPECT_FALSE(procedure->get_SqlObject());
    // The same node must still be there, not an equal new one. A notice costs the query alone,
    // whereas a new text, tested further down, costs the column list too.
    EXPECT_EQ(base->get_ColumnList(), columns);
    // Each one registers again when it compiles next.
    EXPECT_EQ(table->get_ConsumerCount(), 0u);
    EXPECT_EQ(base->get_ConsumerCount(), 0u);
}

TEST(SqlTextObject, ObjectsThatConsumeEachOtherPassANoticeRoundOnlyOnce) {
    auto a = NewView("a", Compiled());
    auto b = NewView("b", Compiled());
    a->AddGoods(b.get());
    b->AddGoods(a.get());
    // Dropping a's query notifies b, which drops its own and would notify a again. The test can
    // finish only if that second visit to a ends the round.
    a->put_SqlObject(nullptr);
    EXPECT_FALSE(a->get_SqlObject());
    EXPECT_FALSE(b->get_SqlObject());
}

TEST(SqlTextObject, ANewTextDropsTheCompiledFormAndTellsDependants) {
    auto view = NewView("v", Compiled());
    // Set here so that its loss can be seen: the columns belong to the old text and may not
    // outlive it.
    view->put_ColumnList(Compiled());
    auto dependant = NewView("d", Compiled());
    dependant->AddGoods(view.get());
    view->put_ViewText(String("SELECT 2"));
    EXPECT_EQ(view->get_ViewText(), String("SELECT 2"));
    EXPECT_FALSE(view->get_SqlObject());
    EXPECT_FALSE(view->get_ColumnList());
    EXPECT_FALSE(dependant->get_SqlObject());

    auto procedure = NewProcedure("p", Compiled());
    procedure->put_ProcText(String("BEGIN SELECT 1; END"));
    EXPECT_EQ(procedure->get_ProcText(), String("BEGIN SELECT 1; END"));
    EXPECT_FALSE(procedure->get_SqlObject());
}

TEST(SqlTextObject, AnObjectThatGoesAwayLeavesWhatItConsumed) {
    auto table = make_counted<Producer>();
    {
        // The inner scope releases the last reference to the view. The count can return to 0 only
        // if being registered with the table does not keep the view alive, and if the view signs
        // off as it is destroyed.
        auto view = NewView("v");
        view->AddGoods(table.get());
        EXPECT_EQ(table->get_ConsumerCount(), 1u);
    }
    EXPECT_EQ(table->get_ConsumerCount(), 0u);
}

TEST(View, RefusesTriggersThatAreNotInsteadOfOrServeATakenEvent) {
    auto view = NewView("v");
    // Three separate triggers take all three events, so every INSTEAD OF case below meets an
    // occupied slot.
    view->AddTrigger(NewTrigger("onInsert", kTriggerInsteadOf, kTriggerOnInsert));
    auto update = NewTrigger("onUpdate", kTriggerInsteadOf, kTriggerOnUpdate);
    view->AddTrigger(update);
    auto remove = NewTrigger("onDelete", kTriggerInsteadOf, kTriggerOnDelete);
    view->AddTrigger(remove);

    struct Case {
        ETriggerTime time;
        u16 events;
        u32 code;
        // The exception's second text: the refused time, or the event and time of the slot that is
        // already taken.
        const char* second;
    };
    // All slots are taken, so the Before and After cases break both rules, and their code shows
    // that the time is judged first. With two events the text names the first taken one in the
    // order insert, update, delete: delete with update reports "UpdateInsteadOf", whatever the
    // order of the flags.
    const Case cases[] = {
        {kTriggerTimeUndefined, kTriggerOnInsert, err::kTriggerTimeRefused, "Unknown"},
        {kTriggerBefore, kTriggerOnInsert, err::kTriggerTimeRefused, "Before"},
        {kTriggerAfter, kTriggerOnDelete, err::kTriggerTimeRefused, "After"},
        {kTriggerInsteadOf, kTriggerOnInsert | kTriggerOnDelete, err::kSecondInsteadOfTrigger, "InsertInsteadOf"},
        {kTriggerInsteadOf, kTriggerOnDelete | kTriggerOnUpdate, err::kSecondInsteadOfTrigger, "UpdateInsteadOf"},
        {kTriggerInsteadOf, kTriggerOnDelete, err::kSecondInsteadOfTrigger, "DeleteInsteadOf"},
    };
    for (const Case& c : cases) {
        std::vector<String> texts;
        EXPECT_EQ(CodeAndTexts([&] { view->CheckTrigger(NewTrigger("t", c.time, c.events)); }, &texts), c.code)
            << c.second;
        // An ASSERT, because the lines below index the vector and a case that did not throw would
        // leave it empty.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], String("t"));
        EXPECT_EQ(texts[1], String(c.second));
        // The view's name is given when a slot is taken; a refused time leaves the third text
        // empty.
        EXPECT_EQ(texts[2], c.code == err::kSecondInsteadOfTrigger ? String("v") : String());
    }

    // Frees the update and delete slots while insert stays taken. A new update trigger must then
    // pass, which shows that slots are judged one by one.
    view->RemoveTrigger(update);
    view->RemoveTrigger(remove);
    std::vector<String> texts;
    EXPECT_EQ(CodeAndTexts([&] { view->CheckTrigger(NewTrigger("t", kTriggerInsteadOf, kTriggerOnUpdate)); }, &texts),
              0u);
}

TEST(View, ATriggerFillsAndEmptiesOnlyTheSlotsOfItsOwnEvents) {
    auto view = NewView("v");
    auto remove = NewTrigger("onDelete", kTriggerInsteadOf, kTriggerOnDelete);
    // One trigger for two events has to sit in both slots as the same object, next to the delete
    // trigger that was added before it.
    auto both = NewTrigger("onInsertAndUpdate", kTriggerInsteadOf, kTriggerOnInsert | kTriggerOnUpdate);
    view->AddTrigger(remove);
    view->AddTrigger(both);
    EXPECT_EQ(view->get_InsteadOfTrigger(kTriggerOnInsert), both);
    EXPECT_EQ(view->get_InsteadOfTrigger(kTriggerOnUpdate), both);
    EXPECT_EQ(view->get_InsteadOfTrigger(kTriggerOnDelete), remove);
    // Events are asked one at a time.
    EXPECT_FALSE(view->get_InsteadOfTrigger(kTriggerOnInsert | kTriggerOnDelete));
    // Zero names no event, so it finds nothing even though all three slots are filled.
    EXPECT_FALSE(view->get_InsteadOfTrigger(0));

    // One removal must clear both slots that the trigger holds, and leave the delete slot with its
    // own trigger.
    view->RemoveTrigger(both);
    EXPECT_FALSE(view->get_InsteadOfTrigger(kTriggerOnInsert));
    EXPECT_FALSE(view->get_InsteadOfTrigger(kTriggerOnUpdate));
    EXPECT_EQ(view->get_InsteadOfTrigger(kTriggerOnDelete), remove);
}

}  // namespace
}  // namespace kor
