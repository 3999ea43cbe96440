// Links in a whole-database XML dump: their descriptions, the pairs of binary links, and what
// a load makes of hand-edited ones.

#include <string>

#include "exchange/xml/database_dump_fixture.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

// Left records 1 to 3 and right records 1 to 4, each with a "tag" of ten times its RecID
// (left) or a hundred times (right); right records 2 and 4 go before the link is made, so the
// right RecIDs of a load differ from the dumped ones.
class LinkDump : public XmlDatabaseTest {
protected:
    // The fixture is built anew for each test, so changes a test makes to the source do not reach
    // the next one.
    LinkDump() {
        left = Table("Lefts");
        right = Table("Rights");
        Field(left, "tag", kTypeLong);
        Field(right, "tag", kTypeLong);
        for (const char* tag : {"10", "20", "30"}) Add(left, {tag});
        for (const char* tag : {"100", "200", "300", "400", "500"}) Add(right, {tag});
        // Leaves right records 1, 3 and 5 with the tags 100, 300 and 500. Tests that link right
        // records use these three, and 4 serves as a RecID without a record.
        right->DeleteRecord(2);
        right->DeleteRecord(4);
    }
    smart_ptr<I_TableEx> Table(const char* name) const {
        return source.db->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    // The dump with `from` replaced by `to` at each place.
    std::string Edited(const std::string& from, const std::string& to) const {
        // Works on the last dump, so `DumpOf` to links.xml must have run. The search goes on
        // behind each replacement, so a `to` that contains `from` does not loop; `from` must not
        // be empty. Text that is not found leaves the dump unchanged.
        std::string text = Bytes("links.xml");
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
    // Loads `text` into a new database and answers the code it fails with, 0 when it loads.
    u32 LoadText(const std::string& text, SqlDb& target) {
        Write("edited.xml", text);
        // A new name for each call lets one test load several times into the same `target`
        // variable, without meeting the files of an earlier load.
        const std::string name = "target" + std::to_string(++mTargets);
        target = Database(name.c_str(), false);
        // `target` stays usable after a failed load, so a test can look at what was left in it.
        return CodeOf([&] { Load(target, "edited.xml", name.c_str()); });
    }

    // Declared ahead of the table pointers: it is ready when the constructor body creates the
    // tables, and it is destroyed after them.
    SqlDb source = Database("source", true);
    smart_ptr<I_TableEx> left, right;

private:
    u32 mTargets = 0;
};

TEST_F(LinkDump, PairsStandOneALineLeftFirstAndOnlyForALinkThatHasThem) {
    const smart_ptr<I_Link> pairs = Binary(*source.db, "pairs", left, right, kManyRecords, kManyRecords);
    Binary(*source.db, "unused", left, right, kManyRecords, kManyRecords);
    // Linked in the order 5, 1, 3 so that the ascending order expected in the dump cannot come
    // from the order of the calls.
    for (const RecID r : {5, 1, 3}) pairs->LinkRecords(RecIDPair{2, r});
    pairs->LinkRecords(RecIDPair{3, 1});
    DumpOf(source, "links.xml");
    const std::string text = Bytes("links.xml");

    // The link names appear in the descriptions too, so the search for the pairs starts at the
    // data part.
    const size_t data = text.find("\t<DatabaseData>\n");
    ASSERT_NE(data, std::string::npos);
    // The pairs carry the RecIDs of the source, gaps included, not the numbers the records get in
    // a load. The text is matched as one piece, so it also fixes the order and the lack of other
    // lines between.
    const std::string expected =
        "\t\t<BinaryLinkData Name=\"pairs\">\n"
        "\t\t\t<pair l=\"2\" r=\"1\"/>\n"
        "\t\t\t<pair l=\"2\" r=\"3\"/>\n"
        "\t\t\t<pair l=\"2\" r=\"5\"/>\n"
        "\t\t\t<pair l=\"3\" r=\"1\"/>\n"
        "\t\t</BinaryLinkData>\n";
    EXPECT_NE(text.find(expected, data), std::string::npos) << text.substr(data);
    EXPECT_NE(text.find("<LinkDesc Name=\"unused\">"), std::string::npos);
    EXPECT_EQ(text.find("<BinaryLinkData Name=\"unused\">"), std::string::npos);

    SqlDb target;
    ASSERT_EQ(LoadText(text, target), 0u);
    // `Reading` shows linked records by their tags, such as 10-300, so the two sides compare equal
    // although the right RecIDs differ.
    EXPECT_EQ(Reading(target), Reading(source));
}

TEST_F(LinkDump, ATemporaryLinkStaysOutOfTheDump) {
    Binary(*source.db, "lasting", left, right, kManyRecords, kManyRecords)->LinkRecords(RecIDPair{1, 1});
    // The last argument makes the link temporary. It gets a pair as well, so the search for its
    // name covers both its description and its data.
    Binary(*source.db, "passing", left, right, kManyRecords, kManyRecords, true)->LinkRecords(RecIDPair{2, 3});
    DumpOf(source, "links.xml");
    const std::string text = Bytes("links.xml");
    EXPECT_EQ(text.find("passing"), std::string::npos);
    // The count in the dump has to leave out the temporary link too, not just its description.
    EXPECT_NE(text.find("<LinkCount>1</LinkCount>"), std::string::npos);

    SqlDb target;
    ASSERT_EQ(LoadText(text, target), 0u);
    ASSERT_EQ(target.db->get_LinkCount(), 1u);
    EXPECT_EQ(target.db->get_LinkAt(1)->get_Name(), String("lasting"));
}

// Every table of a database in memory is temporary, and so is each link between them for that
// alone; the dump carries the tables, and so the link, its pairs and the foreign key come
// back with them.
TEST_F(LinkDump, TheLinksOfADatabaseInMemoryComeBackWithItsTables) {
    SqlDb memory;
    memory.sql = ksql::CreateSqlDatabase(kStorageRAM);
    memory.db = query_interface<I_DatabaseEx>(memory.sql.get());
    memory.db->put_Location(place.Location("memory"));
    memory.db->Create();
    // The binary link joins the key 8 (record 2) with the reference 7 (record 1), while the
    // foreign key joins 7 with 7. The two links thus cannot stand in for each other in the
    // comparison.
    memory.Run(
        "CREATE TABLE keys (tag LONG PRIMARY KEY); CREATE TABLE refs (tag LONG REFERENCES keys (tag));"
        "INSERT INTO keys VALUES (7); INSERT INTO keys VALUES (8); INSERT INTO refs VALUES (7);"
        "CREATE BINARY LINK kept ON TABLES (keys, refs) AS MANY TO MANY;"
        "LINK RECORDS (2) OF keys WITH (1) OF refs USING kept");
    DumpOf(memory, "links.xml");

    SqlDb target;
    ASSERT_EQ(LoadText(Bytes("links.xml"), target), 0u);
    EXPECT_EQ(Reading(target), Reading(memory));
    const smart_ptr<I_Link> kept = target.db->get_Link(String("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsLinked(RecIDPair{2, 1}));
    // The SQL gives the foreign key no name; this one is made of the table and field names and has
    // to survive the load.
    EXPECT_NE(target.db->get_Link(String("FK_refs_tag")), nullptr);
    memory.db->Close();
}

TEST_F(LinkDump, PairsAreReadByPositionAndAStrayRecIDIsRefused) {
    const smart_ptr<I_Link> pairs = Binary(*source.db, "pairs", left, right, kManyRecords, kOneRecord);
    pairs->LinkRecords(RecIDPair{1, 3});
    pairs->LinkRecords(RecIDPair{2, 5});
    DumpOf(source, "links.xml");

    SqlDb target;
    // Renames the first attribute of each pair to "right" while it still holds the left RecID. The
    // load succeeds with equal content, so the first value is taken as left whatever its name.
    ASSERT_EQ(LoadText(Edited(" l=\"", " right=\""), target), 0u);
    EXPECT_EQ(Reading(target), Reading(source));
    // A RecID that no dumped record had names no record of the load.
    EXPECT_EQ(LoadText(Edited("r=\"5\"", "r=\"4\""), target), err::kRecordNotFound);
    // A load that fails among the pairs must still clear its temporary fields away.
    EXPECT_FALSE(HasTmpField(target));
}

TEST_F(LinkDump, PairsWithoutTheRecordsOfATableFailTheLoad) {
    Binary(*source.db, "pairs", left, right, kManyRecords, kManyRecords)->LinkRecords(RecIDPair{1, 3});
    DumpOf(source, "links.xml");
    const std::string text = Bytes("links.xml");
    // Each side is tried by itself, since a pair needs the records of both tables.
    for (const char* table : {"Lefts", "Rights"}) {
        SCOPED_TRACE(table);
        const size_t from = text.find(std::string("\t\t<BaseObjectData Name=\"") + table + "\">");
        ASSERT_NE(from, std::string::npos);
        const std::string end = "\t\t</BaseObjectData>\n";
        // The end tag is searched from the start of this table's element, so the cut takes exactly
        // that element with its line end and the other table stays whole.
        const size_t to = text.find(end, from) + end.size();
        SqlDb target;
        EXPECT_EQ(LoadText(text.substr(0, from) + text.substr(to), target), err::kXMLParseFailed);
        EXPECT_FALSE(HasTmpField(target));
    }
}

TEST_F(LinkDump, ALinkOnSeveralPairsAndAnObjectPtrLinkKeepTheirFieldsNamesAndRules) {
    // The left fields are the key side and unique; the right ones are the referring side and just
    // indexed.
    Field(left, "floor", kTypeLong, kFieldUnique | kFieldNullable);
    Field(left, "room", kTypeLong, kFieldUnique | kFieldNullable);
    Field(right, "floor", kTypeLong, kFieldNullable | kFieldIndexed);
    Field(right, "room", kTypeLong, kFieldNullable | kFieldIndexed);
    // Gives the left records the values (1, 7), (2, 14) and (3, 21) for floor and room.
    for (RecID rec = 1; rec <= 3; ++rec) {
        left->put_RecID(rec);
        left->get_Field(String("floor"))->get_ValueForChange(kKeepOldValue)->put_Long(i32(rec));
        left->get_Field(String("room"))->get_ValueForChange(kKeepOldValue)->put_Long(i32(rec * 7));
        left->UpdateRecord(rec);
    }
    right->put_RecID(3);
    // The pair (2, 14) matches left record 2 in both fields, so the link on values joins one pair
    // of records.
    right->get_Field(String("floor"))->get_ValueForChange(kKeepOldValue)->put_Long(2);
    right->get_Field(String("room"))->get_ValueForChange(kKeepOldValue)->put_Long(14);
    right->UpdateRecord(3);
    auto keys = make_counted<FieldList>(2u);
    auto ptrs = make_counted<FieldList>(2u);
    // "room" goes before "floor", the reverse of the order in which the fields were created. A
    // dump that followed the table instead of the link would be noticed.
    for (const char* name : {"room", "floor"}) {
        keys->AddItem(left->get_Field(String(name)));
        ptrs->AddItem(right->get_Field(String(name)));
    }
    source.db->CreateLink(String("stays"), kLinkOnValues,
                          smart_ptr<I_PropertyContainer>(
                              Create_ForeignKey_Properties(keys, ptrs, kOnDeletionCascade, kOnUpdateSetNull).get()),
                          false, true);
    const smart_ptr<I_Link> owner = query_interface<I_Link>(Pointer(right, left, "owner"));
    // The link gets a name other than that of its field, so the load has to restore it from the
    // dump.
    owner->put_Name(String("owns"));
    owner->put_OnDelete(kOnDeletionCascade);
    DumpOf(source, "links.xml");
    const std::string text = Bytes("links.xml");
    EXPECT_NE(text.find("\t\t\t<Key>\n"
                        "\t\t\t\t<Table>Lefts</Table>\n"
                        "\t\t\t\t<Field>room</Field>\n"
                        "\t\t\t\t<Field>floor</Field>\n"
                        "\t\t\t</Key>\n"),
              std::string::npos);

    SqlDb target;
    ASSERT_EQ(LoadText(text, target), 0u);
    EXPECT_EQ(Reading(target), Reading(source));
    const smart_ptr<I_LinkOnValues> stays = query_interface<I_LinkOnValues>(target.db->get_Link(String("stays")));
    ASSERT_TRUE(stays);
    ASSERT_EQ(stays->get_FieldCount(), 2u);
    // Positions count from 1. Key field 1 and pointer field 2 together show that the order held on
    // both sides.
    EXPECT_EQ(stays->get_KeyField(1)->get_Name(), String("room"));
    EXPECT_EQ(stays->get_PtrField(2)->get_Name(), String("floor"));
}

TEST_F(LinkDump, TheNameAttributeNamesTheLinkAndAnUnknownKindMakesNone) {
    const smart_ptr<I_Link> pairs = Binary(*source.db, "pairs", left, right, kOneRecord, kManyRecords);
    pairs->LinkRecords(RecIDPair{1, 3});
    DumpOf(source, "links.xml");

    SqlDb target;
    // Changes the name element and leaves the attribute alone. The result still equals the source,
    // so the attribute decides.
    ASSERT_EQ(LoadText(Edited("<Name>pairs</Name>", "<Name>other</Name>"), target), 0u);
    EXPECT_EQ(Reading(target), Reading(source));
    // One run gives a different kind and one removes the element. Either way the load succeeds
    // without the link, though its pairs are still in the text, and the three right records
    // arrive.
    for (const char* kind : {"<Kind>1</Kind>", ""}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(LoadText(Edited("<Kind>2</Kind>", kind), target), 0u);
        EXPECT_EQ(target.db->get_LinkCount(), 0u);
        EXPECT_EQ(target.Table("Rights")->get_RecordCount(), 3u);
    }

    // Pairs named after a link of another kind are passed over.
    Pointer(right, left, "toLeft");
    query_interface<I_Link>(right->get_Field(String("toLeft")))->put_Name(String("toLeft"));
    DumpOf(source, "links.xml");
    ASSERT_EQ(LoadText(Edited("<BinaryLinkData Name=\"pairs\">", "<BinaryLinkData Name=\"toLeft\">"), target), 0u);
    // The pair of "pairs" now stands under the name of the pointer link and is dropped, so the
    // expected reading is that of the source without it.
    std::vector<std::string> expected = Reading(source);
    // The pair (1, 3) reads as " 10-300", seven characters with the space. If it were missing from
    // the line, `erase` would throw and fail the test instead of letting the comparison pass
    // unnoticed.
    for (std::string& line : expected)
        if (line.rfind("link pairs", 0) == 0) line.erase(line.find(" 10-300"), 7);
    EXPECT_EQ(Reading(target), expected);
}

}  // namespace
}  // namespace kor::test
