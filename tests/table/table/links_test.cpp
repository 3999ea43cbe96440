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
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("update allowed", rec);
        return !refuse;
    }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>&, RecID rec, bool) override {
        Note("deletion allowed", rec);
        return !refuse;
    }
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>&, bool) override { Note("update linked", rec); }
    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool) override {
        Note(RecordDeletionScope::IsBeingDeleted(*table, rec) ? "delete linked, marked" : "delete linked", rec);
    }

    bool refuse = false;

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
    EXPECT_EQ(table->get_Link(String("SECOND")).get(), static_cast<I_Link*>(second.get()));
    Set(*a, 1);
    table->AddRecord();
    Set(*a, 2);
    table->UpdateRecord(0);
    table->DeleteRecord(1);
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
            EXPECT_EQ(e.get_ErrorCode(), err::kDeletionRestricted);
            EXPECT_EQ(String(e.get_Text(1)), String("first"));
        }
    }
    EXPECT_EQ(table->get_RecordCount(), 1u);
    table->put_RecID(1);
    EXPECT_EQ(Get(*a), 1);
}

}  // namespace
}  // namespace kor::test
