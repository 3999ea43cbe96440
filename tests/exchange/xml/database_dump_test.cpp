// Whole databases through their XML dump: what a load into a closed database rebuilds, what a
// load into an open one adds, and how a load that fails or stops early leaves the database.

#include <algorithm>
#include <functional>
#include <string>

#include "exchange/xml/database_dump_fixture.h"
#include "frame/error_codes.h"
#include "index/styles/index_style.h"
#include "kshared/text/text_services.h"
#include "links/values/link_on_values.h"

namespace kor::test {
namespace {

// A shop whose child tables were made before their parents, whose records have gaps in their
// RecIDs, and whose references run through every kind of link:
//   Orders.buyer   ObjectPtr into Persons (described before Persons)
//   byCode         a link on values Persons.code <- Orders.code
//   byPid          a link on values onto the identity field Persons.pid <- Notes.person
//   likes          a binary M:M link Orders - Persons, owned by Persons (its right table)
//   mentor         a binary 1:M link of Persons to itself, owned by none
// Kinds holds a field of each stored type, and a record with gaps around it. A view, a procedure and three triggers
// (one on the view, one calling the procedure) count what they see in user variables.
class ShopDump : public XmlDatabaseTest {
protected:
    ShopDump() {
        I_DatabaseEx& db = *source.db;
        db.put_DateFormat(kDMY);
        db.put_DateSep(u'.');
        db.put_TimeSep(u'-');
        const smart_ptr<I_PropertyContainer> words =
            query_interface<I_PropertyContainer>(db.CreateIndexStyle(String("words"), false));
        words->Add(new Prop_IgnoreLength(2));
        words->Add(new Prop_IgnoreWords(String("a <b> & c")));

        const smart_ptr<I_TableEx> orders = Table("Orders");
        const smart_ptr<I_TableEx> notes = Table("Notes");
        const smart_ptr<I_TableEx> persons = Table("Persons");
        const smart_ptr<I_TableEx> kinds = Table("Kinds");
        for (const auto& table : {orders, notes, persons}) Field(table, "tag", kTypeLong);
        const smart_ptr<I_FieldEx> code = Field(persons, "code", kTypeLong, kFieldUnique);
        const smart_ptr<I_FieldEx> pid = Field(persons, "pid", kTypeULong, kFieldAutoInc);
        const smart_ptr<I_FieldEx> buyer = Pointer(orders, persons, "buyer");
        const smart_ptr<I_FieldEx> orderCode = Field(orders, "code", kTypeLong, kFieldNullable | kFieldIndexed);
        const smart_ptr<I_FieldEx> person = Field(notes, "person", kTypeULong, kFieldNullable | kFieldIndexed);

        // Persons 2 and 4 go, orders 1 and 3: the survivors are renumbered by a load.
        // Each code is the tag plus one.
        for (const char* tag : {"10", "20", "30", "40", "50"}) {
            const std::string key = std::to_string(std::stoi(tag) + 1);
            Add(persons, {tag, key.c_str()});
        }
        persons->DeleteRecord(2);
        persons->DeleteRecord(4);
        Add(orders, {"0", "5", "51"});
        Add(orders, {"100", "5", "51"});
        Add(orders, {"150", "1", "11"});
        Add(orders, {"200", nullptr, "31"});
        Add(orders, {"300", "3", nullptr});
        orders->DeleteRecord(1);
        orders->DeleteRecord(3);
        Add(notes, {"7", "5"});
        Add(notes, {"8", "3"});
        Add(notes, {"9", nullptr});
        ForeignKey(*source.db, "byCode", code, orderCode);
        ForeignKey(*source.db, "byPid", pid, person);
        const smart_ptr<I_Link> likes = Binary(*source.db, "likes", orders, persons, kManyRecords, kManyRecords);
        likes->put_LinkOwner(smart_ptr<I_Table>(persons.get()));
        for (const RecIDPair& pair : {RecIDPair{2, 5}, RecIDPair{2, 3}, RecIDPair{5, 1}}) likes->LinkRecords(pair);
        const smart_ptr<I_Link> mentor = Binary(*source.db, "mentor", persons, persons, kOneRecord, kManyRecords);
        mentor->put_LinkOwner(nullptr);
        for (const RecIDPair& pair : {RecIDPair{5, 1}, RecIDPair{5, 3}}) mentor->LinkRecords(pair);

        Field(kinds, "tag", kTypeLong);
        const struct {
            const char* name;
            VALUE_TYPE type;
            u32 length;
        } columns[] = {
            {"b", kTypeBoolean, 0},      {"i8", kTypeByte, 0},       {"i16", kTypeShort, 0},
            {"u16", kTypeUShort, 0},     {"i24", kTypeMedium, 0},    {"u24", kTypeUMedium, 0},
            {"i32", kTypeLong, 0},       {"u32", kTypeULong, 0},     {"i64", kTypeLLong, 0},
            {"u64", kTypeULLong, 0},     {"f", kTypeFloat, 0},       {"d", kTypeDouble, 0},
            {"day", kTypeDate, 0},       {"clock", kTypeTime, 0},    {"moment", kTypeDateTime, 0},
            {"s", kTypeString, 20},      {"vc", kTypeVarChar, 100},  {"txt", kTypeText, 0},
            {"fb", kTypeFixedBinary, 4}, {"vb", kTypeVarBinary, 10}, {"blob", kTypeBLOB, 0},
            {"pic", kTypePicture, 0},    {"serial", kTypeOID, 0},
        };
        for (const auto& c : columns) Field(kinds, c.name, c.type, kFieldNullable, c.length);
        Add(kinds, {"1",
                    "1",
                    "200",
                    "-300",
                    "65000",
                    "-70000",
                    "70000",
                    "-2000000000",
                    "4000000000",
                    "-9000000000",
                    "18000000000000000000",
                    "1.5",
                    "-2.25",
                    "29.02.2024",
                    "13-45-30",
                    "31.12.1999 23-59-58",
                    "  padded <&> ",
                    "]]> \t tab",
                    "line\nend \"quoted\" \xF0\x9F\x98\x80",
                    "01023C26",
                    "7FFF",
                    "\x03\x04\x05",
                    nullptr});
        Add(kinds, {"2"});  // every other value NULL
        kinds->DeleteRecord(Add(kinds, {"99"}));
        Add(kinds,
            {"3",     "0",     nullptr, nullptr, nullptr, nullptr, nullptr, "0", nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, "",      "",      "",  nullptr, nullptr, "blob bytes"});

        source.Run(
            "CREATE VIEW cheap AS SELECT tag FROM Orders WHERE tag < 250; "
            "CREATE PROCEDURE note(IN v INT) BEGIN SET @noted = v; END; "
            "CREATE TRIGGER counted AFTER INSERT ON Orders FOR EACH ROW BEGIN SET @fired = @fired + 1; END; "
            "CREATE TRIGGER noting AFTER INSERT ON Notes FOR EACH ROW BEGIN CALL note(NEW.tag); END; "
            "CREATE TRIGGER viewed INSTEAD OF INSERT ON cheap FOR EACH ROW BEGIN SET @viewed = 1; END; "
            "SET @fired = 0; SET @noted = 0");
    }

    smart_ptr<I_TableEx> Table(const char* name) const {
        return source.db->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }

    // Adds an order and a note as a host would, which the triggers see.
    static void AddOrderAndNote(const SqlDb& database) {
        Add(database.Table("Orders"), {"900", nullptr, nullptr});
        Add(database.Table("Notes"), {"77", nullptr});
    }

    SqlDb source = Database("source", true);
};

TEST_F(ShopDump, LoadsIntoAClosedDatabaseWithEveryValueLinkAndObjectAndNoTriggerFired) {
    const std::vector<std::string> expected = Reading(source);
    ASSERT_EQ(Variable("@fired"), 0);
    const struct {
        const char* encoding;
        bool formatted;
    } forms[] = {{"UTF-8", true}, {"UTF-16", false}};
    u32 round = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.encoding);
        const std::string name = "target" + std::to_string(++round);
        DumpOf(source, "shop.xml", kDumpStructureAndRecords, form.formatted, form.encoding);
        SqlDb target = Database(name.c_str(), false);
        Load(target, "shop.xml", name.c_str(), form.encoding);

        EXPECT_EQ(Reading(target), expected);
        EXPECT_FALSE(HasTmpField(target));
        // The records came without a trigger firing: the counts are those of the source.
        EXPECT_EQ(Variable("@fired"), 0);
        EXPECT_EQ(Variable("@noted"), 0);
        const smart_ptr<I_PropertyContainer> words =
            query_interface<I_PropertyContainer>(target.db->get_IndexStyle(String("words")));
        ASSERT_TRUE(words);
        EXPECT_EQ(words->get_Property(String("IgnoreLength"))->get_Long(), 2);
        EXPECT_EQ(words->get_Property(String("IgnoreWords"))->get_String(), String("a <b> & c"));

        // Awake afterwards, and after the database is opened again from its files.
        AddOrderAndNote(target);
        EXPECT_EQ(Variable("@fired"), 1);
        EXPECT_EQ(Variable("@noted"), 77);
        // The view reads the loaded records, and its trigger takes the rows written to it.
        EXPECT_EQ(target.sql->SqlSelect(String("SELECT tag FROM cheap"))->get_RecordCount(), 2u);
        target.Run("INSERT INTO cheap (tag) VALUES (5)");
        EXPECT_EQ(Variable("@viewed"), 1);
        target = Reopened(target, name.c_str());
        AddOrderAndNote(target);
        EXPECT_EQ(Variable("@fired"), 2);
        SetUserVariables(nullptr);
        source.Run("SET @fired = 0; SET @noted = 0");
    }
}

TEST_F(ShopDump, TheOwnerOfABinaryLinkIsWrittenOnlyWhenItIsNotTheLeftTable) {
    DumpOf(source, "shop.xml");
    std::string text = Bytes("shop.xml");
    const auto linkDesc = [&](const std::string& name) {
        const size_t from = text.find("<LinkDesc Name=\"" + name + "\">");
        return text.substr(from, text.find("</LinkDesc>", from) - from);
    };
    EXPECT_NE(linkDesc("likes").find("<Owner>2</Owner>"), std::string::npos);
    EXPECT_NE(linkDesc("mentor").find("<Owner>0</Owner>"), std::string::npos);
    source.db->get_Link(String("mentor"))->put_LinkOwner(source.Table("Persons"));
    DumpOf(source, "shop.xml");
    text = Bytes("shop.xml");
    EXPECT_EQ(linkDesc("mentor").find("Owner"), std::string::npos) << linkDesc("mentor");
}

TEST_F(ShopDump, ALoadIntoAnOpenDatabaseAppendsRecordsAndPairsAndKeepsTheOldPointers) {
    DumpOf(source, "structure.xml", kDumpStructure);
    DumpOf(source, "shop.xml");
    // A dumped pointer of 0 names no record, not even one whose temporary key is empty.
    std::string text = Bytes("shop.xml");
    const std::string order200 = "<f n=\"tag\">200</f>";
    text.insert(text.find(order200) + order200.size(), "<f n=\"buyer\">0</f>");
    Write("shop.xml", text);

    SqlDb target = Database("target", false);
    Load(target, "structure.xml", "target");
    const smart_ptr<I_TableEx> orders = target.Table("Orders");
    const smart_ptr<I_TableEx> persons = target.Table("Persons");
    const RecID ownPerson = Add(persons, {"60", "61"});
    const RecID ownOrder = Add(orders, {"600", "1", "61"});
    target.db->get_Link(String("likes"))->LinkRecords(RecIDPair{ownOrder, ownPerson});
    target.Run("SET @fired = 0");
    Load(target, "shop.xml", "target");

    // The structure is as it was; the records of the dump follow the own ones, and point at
    // records of the dump.
    const std::vector<std::string> reading = Reading(target);
    const auto lines = [&](const std::string& from, const std::string& to) {
        const auto begin = std::find(reading.begin(), reading.end(), from);
        return std::vector<std::string>(begin + 1, std::find(begin + 1, reading.end(), to));
    };
    EXPECT_EQ(
        lines("table Orders: tag/8n buyer/30n code/8n", "table Notes: tag/8n person/9n"),
        (std::vector<std::string>{"  600 | ->60 | 61", "  100 | ->50 | 51", "  200 | - | 31", "  300 | ->30 | -"}));
    const auto likes = [](const std::vector<std::string>& of) {
        return *std::find_if(of.begin(), of.end(),
                             [](const std::string& line) { return line.rfind("link likes", 0) == 0; });
    };
    EXPECT_EQ(likes(Reading(source)), std::string(likes(reading)).replace(likes(reading).find(" 600-60"), 7, ""));
    EXPECT_NE(likes(reading).find("100-30 100-50 300-10 600-60"), std::string::npos) << likes(reading);
    EXPECT_EQ(target.db->get_TableCount(), 4u);
    EXPECT_EQ(target.db->get_LinkCount(), 5u);
    EXPECT_EQ(target.db->get_TriggerCount(), 3u);
    EXPECT_FALSE(HasTmpField(target));
    // The triggers of the open database fired for the appended records.
    EXPECT_EQ(Variable("@fired"), 3);
    EXPECT_EQ(Variable("@noted"), 9);
}

// The records of a table, or the pairs of a link, that the open database lacks would be lost
// without a word: the load fails naming it, with what it had loaded before.
TEST_F(ShopDump, ALoadIntoAnOpenDatabaseFailsAtATableOrALinkItLacks) {
    DumpOf(source, "structure.xml", kDumpStructure);
    DumpOf(source, "shop.xml");
    SqlDb target = Database("target", false);
    Load(target, "structure.xml", "target");
    target.Run("DROP TABLE Kinds");
    EXPECT_EQ(CodeOf([&] { Load(target, "shop.xml", "target"); }), err::kTableNotFound);

    SqlDb other = Database("other", false);
    Load(other, "structure.xml", "other");
    other.Run("DROP LINK mentor");
    EXPECT_EQ(CodeOf([&] { Load(other, "shop.xml", "other"); }), err::kLinkNotFound);
    // The records came before the pairs.
    EXPECT_EQ(other.Table("Kinds")->get_RecordCount(), source.Table("Kinds")->get_RecordCount());
    EXPECT_FALSE(HasTmpField(other));
}

TEST_F(ShopDump, ACutDumpFailsAndLeavesTriggersAwakeNoTemporaryFieldAndUniqueFlagsBack) {
    // A unique pointer lends its Unique flag to its temporary field while the records come.
    const smart_ptr<I_TableEx> cards = Table("Cards");
    Field(cards, "tag", kTypeLong);
    Pointer(cards, source.Table("Persons"), "holder", kFieldNullable | kFieldUnique);
    Add(cards, {"1", "1"});
    Add(cards, {"2", "5"});
    DumpOf(source, "shop.xml");
    const std::string whole = Bytes("shop.xml");
    // Cut in the records of Cards, after the table's temporary fields were made.
    const size_t cut = whole.find("<f n=\"holder\">", whole.find("<BaseObjectData Name=\"Cards\">"));
    ASSERT_NE(cut, std::string::npos);
    Write("cut.xml", whole.substr(0, cut));

    SqlDb target = Database("target", false);
    EXPECT_EQ(CodeOf([&] { Load(target, "cut.xml", "target"); }), err::kXMLParseFailed);
    EXPECT_EQ(Bytes("cut.xml"), whole.substr(0, cut));
    ASSERT_TRUE(target.db->get_IsOpen());
    EXPECT_FALSE(HasTmpField(target));
    EXPECT_TRUE(target.Table("Cards")->get_Field(String("holder"))->get_Unique());
    AddOrderAndNote(target);
    EXPECT_EQ(Variable("@fired"), 1);
}

TEST_F(ShopDump, AStructureOnlyLoadLeavesTheTriggersAwake) {
    DumpOf(source, "shop.xml", kDumpStructure);
    SqlDb target = Database("target", false);
    Load(target, "shop.xml", "target");
    EXPECT_EQ(target.Table("Orders")->get_RecordCount(), 0u);
    EXPECT_EQ(target.db->get_TriggerCount(), 3u);
    AddOrderAndNote(target);
    EXPECT_EQ(Variable("@fired"), 1);
}

TEST_F(ShopDump, AForeignKeyPointerWithoutItsKeyFailsOnlyOnceEveryRecordIsIn) {
    // Held checks let the source keep a stray pointer, as a hand-edited dump might.
    auto& byCode = dynamic_cast<Link_On_Values_Base&>(*source.db->get_Link(String("byCode")));
    byCode.put_HoldPointerChecks(true);
    Add(source.Table("Orders"), {"400", nullptr, "999"});
    byCode.put_HoldPointerChecks(false);
    DumpOf(source, "shop.xml");

    SqlDb target = Database("target", false);
    EXPECT_EQ(CodeOf([&] { Load(target, "shop.xml", "target"); }), err::kPointerWithoutKey);
    // Every record is in, and the link checks again.
    EXPECT_EQ(target.Table("Orders")->get_RecordCount(), 4u);
    EXPECT_FALSE(HasTmpField(target));
    EXPECT_EQ(CodeOf([&] { Add(target.Table("Orders"), {"500", nullptr, "998"}); }), err::kDeletionRestricted);
}

TEST_F(ShopDump, EveryCollationAttributeOfTheDatabaseComesBack) {
    // ICU's values; each differs from what a new database has.
    constexpr i32 kOn = 17, kShifted = 20, kUpperFirst = 25, kPrimary = 0;
    const i32 wanted[8] = {kOn, kShifted, kUpperFirst, kOn, kOn, kPrimary, kOn, kOn};
    const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(source.db);
    for (i32 a = 0; a < 8; ++a) locale->put_CollationAttribute(a, wanted[a]);
    DumpOf(source, "shop.xml", kDumpStructure);
    SqlDb target = Database("target", false);
    const smart_ptr<I_Localizable> loaded = query_interface<I_Localizable>(target.db);
    for (i32 a = 0; a < 8; ++a) ASSERT_NE(loaded->get_CollationAttribute(a), wanted[a]) << "attribute " << a;
    Load(target, "shop.xml", "target");
    for (i32 a = 0; a < 8; ++a) EXPECT_EQ(loaded->get_CollationAttribute(a), wanted[a]) << "attribute " << a;
}

// ---- the names of a dump

class DumpNames : public XmlDatabaseTest {
protected:
    smart_ptr<I_TableEx> Table(const SqlDb& database, const char* name) const {
        return database.db->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }

    SqlDb source = Database("source", true);
};

TEST_F(DumpNames, AGeneratedLinkNameNeverBlocksADumpedOne) {
    // A loaded database makes the links of the ObjectPtr fields of A and B first, as "Link_1"
    // and "Link_2"; the dumped names of a binary link and of a table are just those.
    const smart_ptr<I_TableEx> a = Table(source, "A");
    const smart_ptr<I_TableEx> b = Table(source, "B");
    Field(a, "tag", kTypeLong);
    Field(b, "tag", kTypeLong);
    const smart_ptr<I_Link> binary = Binary(*source.db, "Link_1", a, b, kManyRecords, kManyRecords);
    query_interface<I_Link>(Pointer(a, b, "toB"))->put_Name(String("fromA"));
    query_interface<I_Link>(Pointer(b, a, "toA"))->put_Name(String("fromB"));
    Field(Table(source, "Link_2"), "tag", kTypeLong);
    Add(a, {"1", nullptr});
    Add(b, {"2", "1"});
    Add(source.Table("Link_2"), {"3"});
    source.Table("A")->put_RecID(1);
    source.Table("A")->get_Field(String("toB"))->get_ValueForChange(kKeepOldValue)->put_ULong(1);
    source.Table("A")->UpdateRecord(1);
    binary->LinkRecords(RecIDPair{1, 1});
    const std::vector<std::string> expected = Reading(source);

    DumpOf(source, "names.xml");
    SqlDb target = Database("target", false);
    Load(target, "names.xml", "target");
    EXPECT_EQ(Reading(target), expected);
}

TEST_F(DumpNames, NamesFromTheFileOnlyNameObjects) {
    const smart_ptr<I_TableEx> orders = Table(source, "Orders");
    Field(orders, "tag", kTypeLong);
    source.Run("CREATE TRIGGER t1 AFTER INSERT ON Orders FOR EACH ROW BEGIN SET @x = 1; END");
    DumpOf(source, "names.xml", kDumpStructure);
    const std::string whole = Bytes("names.xml");

    const struct {
        const char* from;
        const char* to;
        u32 code;
    } edits[] = {
        // The trigger's table is looked up by the name; nothing else is made of it.
        {"ObjectName=\"Orders\"", "ObjectName=\"Orders; DROP TABLE Orders\"", err::kTableNotFound},
        {"ObjectName=\"Orders\"", "ObjectName=\"Elsewhere\"", err::kTableNotFound},
    };
    u32 round = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.to);
        std::string text = whole;
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(edit.from).size(), edit.to);
        Write("edited.xml", text);
        const std::string name = "target" + std::to_string(++round);
        SqlDb target = Database(name.c_str(), false);
        EXPECT_EQ(CodeOf([&] { Load(target, "edited.xml", name.c_str()); }), edit.code);
        EXPECT_TRUE(target.Table("Orders"));
        EXPECT_EQ(target.db->get_TriggerCount(), 0u);
    }
}

TEST_F(DumpNames, ADatabaseWithoutTablesIsCreatedWithItsProcedures) {
    source.Run("CREATE PROCEDURE p() BEGIN SET @ran = 1; END");
    DumpOf(source, "empty.xml", kDumpStructure);
    SqlDb target = Database("target", false);
    Load(target, "empty.xml", "target");
    ASSERT_TRUE(target.db->get_IsOpen());
    target = Reopened(target, "target");
    ASSERT_EQ(target.db->get_StoredProcedureCount(), 1u);
    target.Run("CALL p()");
    EXPECT_EQ(Variable("@ran"), 1);
}

// The values of an encrypted object stand deciphered in a dump: a dump with records says so in
// a comment before its root, which a load reads past.
TEST_F(DumpNames, ADumpOfEncryptedRecordsSaysTheyStandPlainInIt) {
    const std::string note =
        "<!-- The encrypted data is written deciphered, in plain text, and no key is written. "
        "Encrypt the database loaded from this dump to keep the data secret. -->\n";
    source.Run("CREATE TABLE plain (a LONG)");
    source.Run("CREATE TABLE items (secret VARCHAR(20))");
    source.Run("INSERT INTO items VALUES ('hidden')");
    const smart_ptr<I_TableEx> plain = source.Table("plain");
    const smart_ptr<I_TableEx> items = source.Table("items");
    auto dumpTable = [&](const smart_ptr<I_TableEx>& table, EDumpData data) {
        source.db->DumpTable(smart_ptr<I_Table>(table.get()), place.Location("table.xml"), kDumpXml, data, true,
                             kLineEndLf, "UTF-8");
        return Bytes("table.xml");
    };
    DumpOf(source, "before.xml");
    EXPECT_EQ(Bytes("before.xml").find("<!--"), std::string::npos);

    const smart_ptr<EncryptionKey> key(new EncryptionKey("field key", 9));
    query_interface<I_Encryptable>(items->get_Field(1))->Encrypt(key.get());
    struct Case {
        const char* what;
        std::function<std::string()> dump;
        bool noted;
    } cases[] = {
        {"database", [&] { return DumpOf(source, "all.xml"), Bytes("all.xml"); }, true},
        {"records", [&] { return DumpOf(source, "all.xml", kDumpRecords), Bytes("all.xml"); }, true},
        {"structure", [&] { return DumpOf(source, "all.xml", kDumpStructure), Bytes("all.xml"); }, false},
        {"encrypted table", [&] { return dumpTable(items, kDumpStructureAndRecords); }, true},
        {"plain table", [&] { return dumpTable(plain, kDumpStructureAndRecords); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.dump();
        const size_t root = text.find(text.find("<?xml") != std::string::npos ? "<Database " : "<BaseObject ");
        ASSERT_NE(root, std::string::npos);
        const size_t at = text.find(note);
        EXPECT_EQ(at != std::string::npos && at + note.size() == root, c.noted);
    }

    DumpOf(source, "all.xml");
    EXPECT_NE(Bytes("all.xml").find("hidden"), std::string::npos);
    SqlDb target = Database("target", false);
    Load(target, "all.xml", "target");
    EXPECT_EQ(RecordText(target.Table("items"), 1), "hidden");
}

}  // namespace
}  // namespace kor::test
