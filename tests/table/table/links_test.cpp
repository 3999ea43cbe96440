/*
 * Checks what a table asks of its links and when it runs their rules. The link doubles append a
 * line per call to one shared vector, so a single comparison shows both which calls came and in
 * what order across the links. The fixture registers two links that each name the table on one
 * side; another double, both link and pointer field, covers a table that points at itself.
 * Refusals are read from the exception's code and texts.
 */
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "links/cascade_deletion.h"
#include "support/doubles/schema_stubs.h"
#include "table/table/table_fixture.h"

namespace kor::test {
namespace {

using Calls = std::vector<std::string>;

// A link that notes every question and rule the table puts to it, and refuses when told.
class NotingLink final : public Unknown_Over<Stub_Link, I_Link, I_Storage> {
public:
    NotingLink(const char* name, Calls* calls) : mName(name), mCalls(calls) {}

    const String& get_Name() const override { return mName; }
    ELinkType get_LinkType() const override { return kind; }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override {
        return smart_ptr<I_Table>(side == kLeftSide ? left : right);
    }
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("update allowed", rec);
        // The question is noted before the answer, so a link that refuses still shows in the log.
        return !refuse;
    }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("deletion allowed", rec);
        return !refuse;
    }
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>&, bool) override { Note("update linked", rec); }
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool) override {
        // The suffix records whether the deletion mark was already set on the record when the
        // cascade reached the link.
        Note(RecordDeletionScope::IsBeingDeleted(*table, rec) ? "delete linked, marked" : "delete linked", rec);
    }

    bool refuse = false;
    ELinkType kind = kLinkBinary;
    I_Table* left = nullptr;  // borrowed: the tables hold their links
    I_Table* right = nullptr;

private:
    void Note(const char* what, RecID rec) {
        mCalls->push_back(mName.toUTF8() + " " + what + " " + std::to_string(rec));
    }

    String mName;
    Calls* mCalls;
};

class TableLinks : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        a = Add("a");
        first = new NotingLink("first", &calls);
        second = new NotingLink("second", &calls);
        // Each link has the table on one side only and null on the other, which is enough for the
        // table to take it.
        first->left = second->right = table.get();
        table->AddLink(first);
        table->AddLink(second);
        table->AddLink(first);  // once only
    }

    Calls calls;
    smart_ptr<I_FieldEx> a;
    smart_ptr<NotingLink> first, second;
};

TEST_F(TableLinks, AreAskedAndRunLastRegisteredFirstWithTheDeletedRecordMarked) {
    EXPECT_EQ(table->get_LinkCount(), 2u);
    // The name is found whatever its case: the link is called second. The cast gives the I_Link
    // address to compare with, as the double has several bases.
    EXPECT_EQ(table->get_Link(String("SECOND")).get(), static_cast<I_Link*>(second.get()));
    Set(*a, 1);
    table->AddRecord();
    Set(*a, 2);
    table->UpdateRecord(0);
    table->DeleteRecord(1);
    // The add asks about record 0 and runs no rule; the update of the current record asks nothing
    // more and runs the rules under its real number, 1. The delete asks both links before the
    // first cascade starts.
    EXPECT_EQ(calls, (Calls{"second update allowed 0", "first update allowed 0", "second update linked 1",
                            "first update linked 1", "second deletion allowed 1", "first deletion allowed 1",
                            "second delete linked, marked 1", "first delete linked, marked 1"}));
    EXPECT_FALSE(RecordDeletionScope::IsBeingDeleted(*table, 1));
}

TEST_F(TableLinks, ThatRefuseLeaveTheRecordsAsTheyWere) {
    Set(*a, 1);
    table->AddRecord();
    first->refuse = true;
    Set(*a, 2);
    for (auto write : {+[](Table& t) { t.AddRecord(); }, +[](Table& t) { t.DeleteRecord(1); }}) {
        try {
            write(*table);
            ADD_FAILURE() << "the link did not refuse";
        } catch (const xException& e) {
            // An add is refused with the same code as a delete, and the text names the link that
            // said no, though second was asked before it and agreed.
            EXPECT_EQ(e.get_ErrorCode(), err::kDeletionRestricted);
            EXPECT_EQ(String(e.get_Text(1)), String("first"));
        }
    }
    EXPECT_EQ(table->get_RecordCount(), 1u);
    // Going to the record reads it again, so the pending 2 gives way to the stored 1.
    table->put_RecID(1);
    EXPECT_EQ(Get(*a), 1);
}

TEST_F(TableLinks, RefuseALinkThatJoinsOtherTablesAndAnswerNullOutsideTheList) {
    smart_ptr<NotingLink> stranger(new NotingLink("stranger", &calls));
    try {
        table->AddLink(stranger);
        ADD_FAILURE() << "a link of other tables was taken";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kTableNotInLink);
        EXPECT_EQ(String(e.get_Text(1)), String("t"));
        EXPECT_EQ(String(e.get_Text(2)), String("stranger"));
    }
    EXPECT_EQ(table->get_LinkCount(), 2u);
    // Positions run from 1 to the count, so 0 and 3 lie just outside a list of two.
    EXPECT_FALSE(table->get_Link(u16(0)));
    EXPECT_FALSE(table->get_Link(u16(3)));
}

TEST_F(TableLinks, RefuseToDeleteNoRecordUntilTheDatabaseHasDroppedThemAll) {
    ASSERT_EQ(table->get_RecID(), 0u);
    try {
        table->CheckDeletionAllowed(0);
        ADD_FAILURE() << "record 0 may be deleted";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kDeletionRestricted);
        // The table refuses by itself and names the link registered last.
        EXPECT_EQ(String(e.get_Text(1)), String("second"));
    }
    EXPECT_TRUE(calls.empty());  // no link is asked about record 0

    table->RemoveAllLinks();
    EXPECT_EQ(database->droppedLinks, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(table->get_LinkCount(), 0u);
    EXPECT_NO_THROW(table->CheckDeletionAllowed(0));
}

// The link of an ObjectPtr field of a table into the table itself.
class SelfPointerParts : public Stub_Link, public I_FldObjectPtr {
public:
    const String& get_Name() const override { return mName; }
    ELinkType get_LinkType() const override { return kLinkObjectPtr; }
    smart_ptr<I_Table> get_Table(ELinkSide) const override { return smart_ptr<I_Table>(target); }
    smart_ptr<I_Table> get_Target() const override { return smart_ptr<I_Table>(target); }
    void put_Target(const smart_ptr<I_Table>& table) override { target = table.get(); }
    // The throwing members end the test with an exception if adding or removing the link calls
    // them.
    void AttachLink() override { throw NotInDouble(); }
    EOnDeletion get_OnDeletion() const override { throw NotInDouble(); }
    void put_OnDeletion(EOnDeletion) override { throw NotInDouble(); }
    RecID get_TargetRecID() const override { throw NotInDouble(); }
    void put_TargetRecID(RecID) override { throw NotInDouble(); }
    void FillFromKeys(const smart_ptr<I_Field>&, const smart_ptr<I_Field>&) override { throw NotInDouble(); }
    bool DiagnoseLink(I_OStream*, u32) override { throw NotInDouble(); }

    I_Table* target = nullptr;  // borrowed

private:
    String mName{"parent"};
};
using SelfPointer = Unknown_Over<SelfPointerParts, I_Link, I_Storage, I_FldObjectPtr>;

TEST_F(TableTest, ClearsASelfPointerWithoutAskingTheDatabaseToDropItsLink) {
    smart_ptr<SelfPointer> pointer(new SelfPointer);
    pointer->target = table.get();
    table->AddLink(pointer);
    table->RemoveAllLinks();
    // Apart from the test itself only put_Target writes this pointer, so the null came through it.
    EXPECT_EQ(pointer->target, nullptr);
    EXPECT_EQ(table->get_LinkCount(), 0u);
    EXPECT_TRUE(database->droppedLinks.empty());
}

}  // namespace
}  // namespace kor::test
