// The table level's part in a whole-database load, driven here as the database level drives
// it: the handler is readied with `PrepareRecordLoad` and given the data of a dump.

#include <gtest/gtest.h>

#include "database/copy/tmp_link_fields.h"
#include "database/dumps/dump_file.h"
#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/dumper_xml.h"
#include "exchange/xml/table_dump_support.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

// Two tables joined by one pointer, pets.owner onto owners. Tests load dump fragments and compare
// whole columns in record order, so places in the expected vectors matter.
class RecordLoad : public DumpTest {
protected:
    void SetUp() override {
        database = MakeDatabase("db");
        owners = MakeTable(database, "owners");
        AddColumn(owners, {"tag", kTypeLong});
        pets = MakeTable(database, "pets");
        AddColumn(pets, {"tag", kTypeLong});
        owner = Pointer(pets, owners, "owner");
    }

    // Loads `data` (the inside of a "BaseObjectData") into `table` after `PrepareRecordLoad`.
    smart_ptr<Dumpable_XML_Table> Load(const smart_ptr<I_TableEx>& table, const std::string& data) {
        // The Name here matches no table, and the rows still land in `table`: the handler built
        // below decides the table, not the XML.
        WriteFile(place / "data.xml",
                  "<BaseObject><BaseObjectData Name=\"x\">" + data + "</BaseObjectData></BaseObject>");
        smart_ptr<Dumpable_XML_Table> handler = make_counted<Dumpable_XML_Table>(table);
        handler->PrepareRecordLoad();
        DumpFile file(place.Location("data.xml"), DumpFile::Use::kOpen);
        make_counted<Dumper_XML_Table>(file.get_Stream(), "UTF-8")->Load(smart_ptr<I_Dumpable>(handler.get()));
        file.Finish();
        return handler;
    }

    // Reads one field over all records of its table. It walks with the table's own FirstRecord and
    // NextRecord, so the current record has moved when it returns. An empty table gives an empty
    // vector, and a null becomes kNull, which test data must not use as a real value.
    static std::vector<i64> Column(const smart_ptr<I_Field>& field) {
        std::vector<i64> values;
        const smart_ptr<I_Table> table = field->get_Table();
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
            values.push_back(field->get_IsNull() ? kNull : field->get_Value()->get_LLong());
        return values;
    }

    smart_ptr<DatabaseWithTriggers> database;
    smart_ptr<I_TableEx> owners, pets;
    smart_ptr<I_FieldEx> owner;
};

TEST_F(RecordLoad, DumpedRecIDsAndPointersLandInTheTemporaryFieldsAndZeroNamesNothing) {
    // A record the table had before the load keeps its pointer and gets no key.
    const RecID old = AddRow(owners, {{"tag", kTypeLong}}, {i64(100)});
    AddRow(pets, {{"tag", kTypeLong}, {"owner", kTypeObjectPtr}}, {i64(100), u64(old)});

    // The dumped RecIDs 5 and 9 do not become the records' own. Owners already holds one record,
    // so the rows land behind it, and the one dumped as 9 ends up as record 3.
    Load(owners,
         "<Record><f n=\"RecID\">5</f><f n=\"tag\">1</f></Record>"
         "<Record><f n=\"RecID\">9</f><f n=\"tag\">2</f></Record>");
    // The rows cover a pointer with a target, a pointer of 0 and a row without the pointer. The
    // middle one also has RecID 0, which must not count as a key.
    const smart_ptr<Dumpable_XML_Table> handler =
        Load(pets,
             "<Record><f n=\"RecID\">3</f><f n=\"tag\">11</f><f n=\"owner\">9</f></Record>"
             "<Record><f n=\"RecID\">0</f><f n=\"tag\">12</f><f n=\"owner\">0</f></Record>"
             "<Record><f n=\"RecID\">4</f><f n=\"tag\">13</f></Record>");

    const smart_ptr<I_FieldEx> ownerKey = FindTmpKeyField(smart_ptr<I_Table>(owners.get()));
    ASSERT_TRUE(ownerKey);
    EXPECT_EQ(Column(ownerKey), (std::vector<i64>{kNull, 5, 9}));
    ASSERT_TRUE(handler->get_TmpKeyField());
    EXPECT_EQ(Column(handler->get_TmpKeyField()), (std::vector<i64>{kNull, 3, kNull, 4}));
    // The dumped 9 is a number of the dump, not a RecID of owners, so it waits in the temporary
    // partner while the real pointer field stays null for all three loaded rows.
    I_FieldEx* tmpPtr = owner->get_TmpPartner().get_Field();
    ASSERT_NE(tmpPtr, nullptr);
    EXPECT_TRUE(tmpPtr->get_TempVolume());
    EXPECT_EQ(Column(smart_ptr<I_Field>(tmpPtr)), (std::vector<i64>{kNull, 9, kNull, kNull}));
    EXPECT_EQ(Column(owner), (std::vector<i64>{i64(old), kNull, kNull, kNull}));

    // What the database level then does: the pointers follow the dumped RecIDs.
    FillObjectPtrField(owner, smart_ptr<I_FieldEx>(tmpPtr));
    // The 9 is found in the third record of the owners' key column {kNull, 5, 9}, so the pointer
    // becomes 3. The old pet has no dumped pointer, and its real one stays as it was.
    EXPECT_EQ(Column(owner), (std::vector<i64>{i64(old), 3, kNull, kNull}));
}

TEST_F(RecordLoad, AForeignKeyOntoAnIdentityFieldTravelsLikeAPointer) {
    const smart_ptr<I_TableEx> people = MakeTable(database, "people");
    const smart_ptr<I_FieldEx> id = AddColumn(people, {"id", kTypeULong, 0, kFieldAutoInc});
    AddColumn(people, {"tag", kTypeLong});
    const smart_ptr<I_TableEx> orders = MakeTable(database, "orders");
    const smart_ptr<I_FieldEx> buyer = AddColumn(orders, {"buyer", kTypeULong, 0, kFieldNullable | kFieldIndexed});
    AddColumn(orders, {"tag", kTypeLong});
    ForeignKey(database, "bought", id, buyer);

    Load(people,
         "<Record><f n=\"RecID\">7</f><f n=\"tag\">1</f></Record>"
         "<Record><f n=\"RecID\">8</f><f n=\"tag\">2</f></Record>");
    Load(orders,
         "<Record><f n=\"RecID\">1</f><f n=\"buyer\">8</f><f n=\"tag\">21</f></Record>"
         "<Record><f n=\"RecID\">2</f><f n=\"buyer\">7</f><f n=\"tag\">22</f></Record>");
    I_FieldEx* tmpPtr = buyer->get_TmpPartner().get_Field();
    ASSERT_NE(tmpPtr, nullptr);
    EXPECT_EQ(Column(buyer), (std::vector<i64>{kNull, kNull}));
    // Buyer 8 is the second person loaded and buyer 7 the first, so the two orders end up with 2
    // and 1.
    FillObjectPtrField(buyer, smart_ptr<I_FieldEx>(tmpPtr));
    // The people got RecIDs 1 and 2, which their identity field holds.
    EXPECT_EQ(Column(buyer), (std::vector<i64>{2, 1}));
    EXPECT_EQ(CodeOf([&] { EndDeferredPointerChecks(orders, true); }), 0u);

    // A pointer onto a record the dump did not hold is a pointer without key.
    Load(orders, "<Record><f n=\"RecID\">3</f><f n=\"buyer\">55</f><f n=\"tag\">23</f></Record>");
    FillObjectPtrField(buyer, smart_ptr<I_FieldEx>(buyer->get_TmpPartner().get_Field()));
    // No person was dumped as 55, so the pointer has nothing to become. This check reports it
    // without settling it: ending the deferred checks right after gives the same error.
    EXPECT_EQ(CodeOf([&] { CheckTranslatedPointers(orders); }), err::kPointerWithoutKey);
    EXPECT_EQ(CodeOf([&] { EndDeferredPointerChecks(orders, true); }), err::kPointerWithoutKey);
}

// Here the key is a plain unique field whose values are data of the dump itself. They are stored
// as they come, with no FillObjectPtrField in between, and only the check for a matching key is
// put off.
TEST_F(RecordLoad, AForeignKeyTakesItsPointersBeforeItsKeysAndChecksThemAtTheEnd) {
    const smart_ptr<I_TableEx> cities = MakeTable(database, "cities");
    const smart_ptr<I_FieldEx> code = AddColumn(cities, {"code", kTypeLong, 0, kFieldUnique});
    const smart_ptr<I_TableEx> streets = MakeTable(database, "streets");
    const smart_ptr<I_FieldEx> city = AddColumn(streets, {"city", kTypeLong, 0, kFieldNullable | kFieldIndexed});
    ForeignKey(database, "in", code, city);

    // The referring records come first, as a dump of the tables in that order has them.
    Load(streets,
         "<Record><f n=\"RecID\">1</f><f n=\"city\">30</f></Record>"
         "<Record><f n=\"RecID\">2</f><f n=\"city\">31</f></Record>");
    Load(cities, "<Record><f n=\"RecID\">1</f><f n=\"code\">30</f></Record>");
    EXPECT_EQ(CodeOf([&] { EndDeferredPointerChecks(streets, true); }), err::kPointerWithoutKey);
    // The checks are back, whatever the verdict.
    EXPECT_EQ(CodeOf([&] { AddRow(streets, {{"city", kTypeLong}}, {i64(99)}); }), err::kDeletionRestricted);

    // Loading puts the checks off again: city 32 has no key yet and is taken, although a plain
    // AddRow of 99 was refused just before.
    Load(streets, "<Record><f n=\"RecID\">3</f><f n=\"city\">32</f></Record>");
    Load(cities,
         "<Record><f n=\"RecID\">2</f><f n=\"code\">31</f></Record>"
         "<Record><f n=\"RecID\">3</f><f n=\"code\">32</f></Record>");
    EXPECT_EQ(CodeOf([&] { EndDeferredPointerChecks(streets, true); }), 0u);
    // The failed check removed nothing: 30 and 31 of the first load are still there, and the
    // refused 99 is not.
    EXPECT_EQ(Column(city), (std::vector<i64>{30, 31, 32}));
}

TEST_F(RecordLoad, ATargetDescribedLaterIsSetOnceTheTablesExist) {
    const std::string dump = place / "desc.xml";
    WriteFile(dump,
              "<BaseObject><BaseObjectDesc Name=\"early\"><FieldCount>1</FieldCount>"
              "<FieldDesc Name=\"later\"><Type>ObjectPtr</Type><Indexed>1</Indexed><Unique>0</Unique>"
              "<Nullable>1</Nullable><Target>late</Target><DeletionControl>2</DeletionControl></FieldDesc>"
              "</BaseObjectDesc></BaseObject>");
    const smart_ptr<I_TableEx> early = MakeTable(database, "early");
    PendingObjectPtrTargets pending;
    {
        // `pending` is handed over by address and has to outlive the handler. The block ends the
        // handler and the file first, so the open target is carried by `pending` alone.
        DumpFile file(place.Location("desc.xml"), DumpFile::Use::kOpen);
        const smart_ptr<Dumpable_XML_Table> handler = make_counted<Dumpable_XML_Table>(early, &pending);
        make_counted<Dumper_XML_Table>(file.get_Stream(), "UTF-8")->Load(smart_ptr<I_Dumpable>(handler.get()));
    }
    const smart_ptr<I_FldObjectPtr> later = query_interface<I_FldObjectPtr>(early->get_Field(String("later")));
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->get_Target());
    EXPECT_FALSE(pending.get_IsEmpty());

    const smart_ptr<I_TableEx> late = MakeTable(database, "late");
    // Has to wait until `late` exists, since the dump gave the target only by name. It sets the
    // target and uses up the entries.
    pending.Apply(*database);
    EXPECT_EQ(later->get_Target().get(), static_cast<I_Table*>(late.get()));
    EXPECT_EQ(later->get_OnDeletion(), kOnDeletionCascade);
    EXPECT_TRUE(pending.get_IsEmpty());
}

}  // namespace
}  // namespace kor::test
