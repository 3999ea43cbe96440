/*
 * Checks the SQL text a database dump produces. Tests build small databases through the fixture's
 * helpers, take the dump as UTF-16 text from Dumped, and compare it with hand-written SQL, as a
 * whole, as a prefix or as pieces to be found. The SqlDumpWriter constructor fixes the schema
 * version, date settings and one collation attribute, so the banners and property block can be
 * spelled out beforehand. The tests on encodings and refused dumps call db->Dump themselves and
 * look at the bytes of the file, or at its absence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kor/constraint.h"
#include "kshared/props/link_properties.h"
#include "kshared/text/text_services.h"
#include "sql/dump/dump_fixture.h"

namespace kor::test {
namespace {

const std::string kSep = "----------------------------------------------------\r\n";
// The comparisons are exact, so line ends are spelled out as \r\n. kSep already carries its own,
// and the extra one here makes the blank line after the rule.
const std::string kBanner = "-- Kestrolan 2 SQL dump --\r\n" + kSep + "\r\n";
// A dump of one table, or of records alone, goes on with the date settings the fixture gives its
// database.
const std::string kDatedBanner =
    kBanner + "-- Date and time settings of the values below\r\n" + kSep +
    "\r\nSET PROPERTY DateTimeFormat, DateSep, TimeSep OF DATABASE TO 'kDMY', '/', '.';\r\n";

// The collator's attribute values by name, kept apart from the engine's own table.
std::string AttributeName(i32 value) {
    // A number outside the list gives "?", which turns up as a mismatch in the compared text
    // instead of stopping the test.
    switch (value) {
        case -1:
            return "UCOL_DEFAULT";
        case 0:
            return "UCOL_PRIMARY";
        case 1:
            return "UCOL_SECONDARY";
        case 2:
            return "UCOL_TERTIARY";
        case 3:
            return "UCOL_QUATERNARY";
        case 15:
            return "UCOL_IDENTICAL";
        case 16:
            return "UCOL_OFF";
        case 17:
            return "UCOL_ON";
        case 20:
            return "UCOL_SHIFTED";
        case 21:
            return "UCOL_NON_IGNORABLE";
        case 24:
            return "UCOL_LOWER_FIRST";
        case 25:
            return "UCOL_UPPER_FIRST";
        default:
            return "?";
    }
}

class SqlDumpWriter : public SqlDumpTest {
protected:
    // The format and separators set here reappear as literals in kDatedBanner and, with version 3,
    // in DatabaseProperties. A change here must be made there too.
    SqlDumpWriter() {
        db->put_SchemaVersion(3);
        db->put_DateFormat(kDMY);
        db->put_DateSep(u'/');
        db->put_TimeSep(u'.');
        // Attribute 5 is ICU's collation strength and value 1 is UCOL_SECONDARY. The first test
        // asserts that the setting took hold before it compares any dump.
        query_interface<I_Localizable>(db.get())->put_CollationAttribute(5, 1);
    }

    // The dump names fourteen properties first and then gives their fourteen values in the same
    // order, so the two halves must stay in step. The locale, encoding and attributes are read
    // from the database at the time of the call, while the first four values are the constructor's
    // literals.
    std::string DatabaseProperties() const {
        const smart_ptr<I_Localizable> locale = query_interface<I_Localizable>(db.get());
        std::string text = "-- Database properties\r\n" + kSep + "\r\nSET PROPERTY \r\n";
        for (const char* name :
             {"SchemaVersion", "DateTimeFormat", "DateSep", "TimeSep", "LocaleName", "StorageEncoding",
              "CollationFrenchCollation", "CollationAlternateHandling", "CollationCaseFirst", "CollationCaseLevel",
              "CollationNormalizationMode", "CollationStrength", "CollationHiraganaQuaternaryMode"})
            text += std::string("\t") + name + ", \r\n";
        // The last name stands outside the loop because no comma follows it.
        text += "\tCollationNumericCollation \r\nof DATABASE  TO \r\n\t3, \r\n\t'kDMY', \r\n\t'/', \r\n\t'.', \r\n";
        text += std::string("\t'") + locale->get_LocaleName() + "', \r\n";
        text += "\t'" + locale->get_StorageEncoding().toUTF8() + "'";
        // Attributes 0 to 7 follow the order of the eight Collation names above; strength, number
        // 5, is the sixth. The comma goes in front of each value because the encoding line before
        // the loop ends without one.
        for (i32 a = 0; a < 8; ++a) text += ", \r\n\t'" + AttributeName(locale->get_CollationAttribute(a)) + "'";
        return text + ";\r\n\r\n";
    }
};

TEST_F(SqlDumpWriter, EmptyDatabaseGivesTheBannerAndItsPropertiesUnlessOnlyRecordsAreAsked) {
    ASSERT_EQ(AttributeName(query_interface<I_Localizable>(db.get())->get_CollationAttribute(5)), "UCOL_SECONDARY");
    // The modes are raw numbers cast to the enum. Each of them must give the full property block
    // even though the database has no table.
    for (const u32 mode : {1u, 2u, 0u, 7u}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Dumped(static_cast<EDumpData>(mode)), U(kBanner + DatabaseProperties()));
    }
    // With records alone, the short statement with the date settings takes the place of the
    // property block.
    EXPECT_EQ(Dumped(kDumpRecords), U(kDatedBanner));
}

// Values of an encrypted database, table or field come out deciphered; the dump says so after
// its banner, and that it holds no key. A plain database's dump does not.
TEST_F(SqlDumpWriter, DumpOfEncryptedDataSaysItIsPlainAndHoldsNoKey) {
    const std::string kNotice =
        "-- The encrypted data is written deciphered, in plain text, and no key is written.\r\n"
        "-- Encrypt the database loaded from this dump to keep the data secret.\r\n\r\n";
    // This table stays unencrypted, to show that the notice depends on what is dumped and not
    // merely on the database holding an encrypted field somewhere.
    const smart_ptr<I_TableEx> plain = Table("plain");
    Field(plain, "a", kTypeLong);
    const smart_ptr<I_TableEx> items = Table("items");
    const smart_ptr<I_FieldEx> secret = Field(items, "secret", kTypeVarChar, kFieldNullable, 20);
    Add(items, {"hidden"});
    const smart_ptr<EncryptionKey> key(new EncryptionKey("field key", 9));
    // Only the start is compared, since the text after the notice differs between the dumps of the
    // whole database and of single tables.
    auto startsWithNotice = [&](const std::u16string& dump) { return dump.starts_with(U(kBanner + kNotice)); };
    // This check has to come before Encrypt: the same tables and rows give no notice as long as no
    // field is encrypted.
    EXPECT_FALSE(startsWithNotice(Dumped(kDumpStructureAndRecords)));
    query_interface<I_Encryptable>(secret.get())->Encrypt(key.get());
    EXPECT_TRUE(startsWithNotice(Dumped(kDumpStructureAndRecords)));
    // One encrypted field is enough for its table's dump to carry the notice, while the dump of
    // the other table goes without it.
    EXPECT_TRUE(startsWithNotice(Dumped(kDumpRecords, items)));
    EXPECT_FALSE(startsWithNotice(Dumped(kDumpRecords, plain)));
    EXPECT_NE(Dumped(kDumpRecords, items).find(u"'hidden'"), std::u16string::npos);
}

// Quotes in the names test two spellings at once: the comment line shows it"ems as it is, while
// the SQL identifier doubles the quote to "it""ems".
TEST_F(SqlDumpWriter, TableBlockWritesColumnsFlagsAndAOneFieldKey) {
    const smart_ptr<I_TableEx> items = Table("it\"ems");
    // This field is made without kFieldNullable, so its column is expected with NOT NULL. It has
    // both the unique and the indexed flag, yet the column says UNIQUE only.
    const smart_ptr<I_FieldEx> name = Field(items, "name", kTypeVarChar, kFieldUnique | kFieldIndexed, 40);
    const smart_ptr<I_FieldEx> qty = Field(items, "qty", kTypeLong);
    // The default is built on a clone of the field's own value, which gives it the field's type.
    // The null mark is cleared and the number set before the value is handed over as the default.
    const smart_ptr<I_Value> five = qty->get_Value()->Clone(false);
    five->put_IsNull(false);
    five->put_LLong(5);
    qty->put_DefaultValue(five);
    Field(items, "note\"s", kTypeText, kFieldNullable | kFieldCompressed);
    // The key is activated as a constraint of the table, but as it covers a single field the dump
    // is expected to write it inside that field's column line.
    smart_ptr<PropertyContainer> key = make_counted<PropertyContainer>();
    key->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(name.get())));
    query_interface<I_Constrainable>(items)->ActivateConstraint(
        CreateConstraint(smart_ptr<I_Table>(items.get()), String("PK_items"), kConstraintPrimaryKey, kConstraintOfTable,
                         false, smart_ptr<const I_PropertyContainer>(key.get())));
    // Fields are numbered from 1, so 3 is note"s. Its segment size is read back rather than
    // written as a number, which keeps the expected TEXT (n) right for whatever size the engine
    // picks.
    const u32 segment = query_interface<I_FldBlob>(items->get_Field(3))->get_SegmentSize();

    const std::string expected = "\r\n-- Dump for 'it\"ems' table\r\n" + kSep +
                                 "\r\nCREATE TABLE \"it\"\"ems\" (\r\n"
                                 "\t\"name\" VARCHAR (40)  NOT NULL UNIQUE CONSTRAINT \"PK_items\" PRIMARY KEY ,\r\n"
                                 "\t\"qty\" LONG  DEFAULT 5,\r\n"
                                 "\t\"note\"\"s\" TEXT (" +
                                 std::to_string(segment) + ") COMPRESSED );\r\n";
    const std::u16string text = Dumped(kDumpStructure, smart_ptr<I_Table>(items.get()));
    // Only the banner and the table block are compared, and what follows them is left open. The
    // byte lengths serve as UTF-16 lengths because both strings are plain ASCII.
    EXPECT_EQ(text.substr(0, kDatedBanner.size() + expected.size()), U(kDatedBanner + expected));
}

TEST_F(SqlDumpWriter, IndexTheEngineKeepsForItselfIsNotWrittenAsTheColumns) {
    const smart_ptr<I_TableEx> items = Table("items");
    const smart_ptr<I_FieldEx> ranked = Field(items, "ranked", kTypeLong);
    const smart_ptr<I_FieldEx> chosen = Field(items, "chosen", kTypeLong);
    // Both fields start with an index the engine made. Switching it off and on again through
    // put_Indexed makes the index of "chosen" a requested one, and only that column may say
    // INDEXED.
    ranked->MakeEngineIndex();
    chosen->MakeEngineIndex();
    chosen->put_Indexed(false);
    chosen->put_Indexed(true);
    // Without this check a missing INDEXED could simply mean that "ranked" has no index at all.
    ASSERT_TRUE(ranked->get_Indexed());

    const std::string expected = "\r\n-- Dump for 'items' table\r\n" + kSep +
                                 "\r\nCREATE TABLE \"items\" (\r\n"
                                 "\t\"ranked\" LONG ,\r\n"
                                 "\t\"chosen\" LONG  INDEXED);\r\n";
    const std::u16string text = Dumped(kDumpStructure, smart_ptr<I_Table>(items.get()));
    EXPECT_EQ(text.substr(0, kDatedBanner.size() + expected.size()), U(kDatedBanner + expected));
}

TEST_F(SqlDumpWriter, IdentityFieldIsWrittenWithoutItsMethod) {
    const smart_ptr<I_TableEx> people = Table("people");
    Field(people, "id", kTypeULong, kFieldAutoInc);
    const std::u16string text = Dumped(kDumpStructure, smart_ptr<I_Table>(people.get()));
    const size_t line = text.find(u"\t\"id\" ULONG ");
    ASSERT_NE(line, std::u16string::npos) << std::string(text.begin(), text.end());
    // Cuts the column from its tab up to the closing parenthesis of CREATE TABLE; "id" is the only
    // field, so no other column can slip in.
    const std::u16string column = text.substr(line, text.find(u");", line) - line);
    EXPECT_EQ(column.find(u"METHOD"), std::u16string::npos);
    // "  IDENTITY" is ten characters long. The column begins with the twelve characters searched
    // for above, so the subtraction cannot go below zero.
    EXPECT_EQ(column.substr(column.size() - 10), u"  IDENTITY");
}

TEST_F(SqlDumpWriter, TableWithoutFieldsIsMadeWithAColumnThatIsDroppedAgain) {
    const smart_ptr<I_TableEx> bare = Table("bare");
    // The record has no field to give a value for, so the data block is expected to hold its
    // heading and no INSERT.
    Add(bare, {});
    const std::string structure = "\r\n-- Dump for 'bare' table\r\n" + kSep +
                                  "\r\nCREATE TABLE \"bare\" (\r\n \"dumb\" boolean NOT NULL);\r\n"
                                  "\r\nALTER TABLE \"bare\" DROP \"dumb\";\r\n";
    const std::string data = "\r\n\r\n-- Dump for 'bare' table data\r\n" + kSep;
    EXPECT_EQ(Dumped(kDumpStructureAndRecords, smart_ptr<I_Table>(bare.get())), U(kDatedBanner + structure + data));
}

TEST_F(SqlDumpWriter, RecordsBecomeOneInsertEachWithValuesByType) {
    // The line break in the name must not survive in the comment line, where the rest of the name
    // would be read as SQL; there each of the two characters becomes a space, giving 't  x'.
    // Inside the quoted identifier the break is kept.
    const smart_ptr<I_TableEx> t = Table("t\r\nx");
    Field(t, "s", kTypeVarChar, kFieldNullable, 20);
    Field(t, "d", kTypeDate);
    Field(t, "b", kTypeBLOB);
    Field(t, "n", kTypeDouble);
    const RecID first = Add(t, {"it's \\ ok", nullptr, nullptr, "1.5"});
    Add(t, {nullptr, nullptr, nullptr, nullptr});
    // A BLOB's bytes are written as the text whose UTF-16 code units they are.
    t->put_RecID(first);
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(t->get_Field(3));
    // Six bytes make three little-endian code units, a, ' and c. The dump writes them as text with
    // the apostrophe doubled: 'a''c'.
    const char bytes[] = {'a', 0, '\'', 0, 'c', 0};
    blob->WriteData(bytes, sizeof bytes);
    t->UpdateRecord(first);

    // Each INSERT brings its line break in front and none behind, so the dump ends right after the
    // last semicolon.
    const std::string head = "\r\nINSERT INTO \"t\r\nx\" (\"s\", \"d\", \"b\", \"n\") VALUES (";
    const std::string expected = "\r\n\r\n-- Dump for 't  x' table data\r\n" + kSep + head +
                                 "'it''s \\\\ ok', NULL, 'a''c', 1.5);" + head + "NULL, NULL, NULL, NULL);";
    EXPECT_EQ(Dumped(kDumpRecords, smart_ptr<I_Table>(t.get())), U(kDatedBanner + expected));
}

TEST_F(SqlDumpWriter, DateValuesAreQuotedInTheDatabaseFormat) {
    const smart_ptr<I_TableEx> t = Table("days");
    Field(t, "d", kTypeDate);
    // Day 24 cannot be a month, so the value shows that the day comes first, as kDMY and the '/'
    // set in the constructor demand.
    Add(t, {"24/05/2021"});
    const std::u16string text = Dumped(kDumpRecords, smart_ptr<I_Table>(t.get()));
    EXPECT_NE(text.find(u"VALUES ('24/05/2021');"), std::u16string::npos) << std::string(text.begin(), text.end());
}

// Record ids are written as ranks among the live records, so that a reload, which numbers the
// records from 1, points at the same records again.
TEST_F(SqlDumpWriter, ObjectPtrValuesAndLinkPairsAreWrittenAsRanks) {
    const smart_ptr<I_TableEx> parent = Table("parent");
    Field(parent, "tag", kTypeLong);
    for (const char* tag : {"10", "20", "30"}) Add(parent, {tag});
    // Records 2 and 3 stay alive and get the ranks 1 and 2. The child row that points at record 3
    // must therefore come out with 2.
    parent->DeleteRecord(1);
    const smart_ptr<I_TableEx> child = Table("child");
    Field(child, "tag", kTypeLong);
    Pointer(child, parent, "p");
    Add(child, {"1", "3"});
    Add(child, {"2", nullptr});

    const smart_ptr<I_TableEx> right = Table("right");
    Field(right, "tag", kTypeLong);
    for (const char* tag : {"1", "2", "3", "4", "5", "6", "7"}) Add(right, {tag});
    // With record 2 gone the live ids are 1, 3, 4, 5, 6 and 7, so 6 has rank 5 and 7 has rank 6.
    right->DeleteRecord(2);
    const smart_ptr<I_Link> pairs = Binary("lr", parent, right);
    const smart_ptr<I_Link2> link = query_interface<I_Link2>(pairs.get());
    // The pairs (2,6), (2,7) and (3,6) become (1,5), (1,6) and (2,5) in ranks. LINK RECORDS writes
    // them as two parallel lists, 1, 1, 2 and 5, 6, 5, in which equal positions belong together.
    link->LinkRecords(2, 6);
    link->LinkRecords(2, 7);
    link->LinkRecords(3, 6);

    const std::u16string text = Dumped(kDumpStructureAndRecords);
    // The test does not choose the name of the pointer field's link, so it asks the database. That
    // link was made before "lr" and so stands at position 1.
    const std::string pointerName = db->get_LinkAt(1)->get_Name().toUTF8();
    ASSERT_EQ(db->get_LinkCount(), 2u);
    // The pointer column is created as a plain ULONG and becomes an OBJECTPTR through ALTER TABLE.
    // Each piece is searched for on its own, so the order of the pieces in the dump is not
    // compared.
    for (const std::string& piece : {
             std::string("\t\"p\" ULONG  INDEXED);"),
             std::string("INSERT INTO \"parent\" (\"tag\") VALUES (20);"),
             std::string("INSERT INTO \"child\" (\"tag\", \"p\") VALUES (1, 2);"),
             std::string("INSERT INTO \"child\" (\"tag\", \"p\") VALUES (2, NULL);"),
             "\r\n-- Dump for '" + pointerName + "' link\r\n" + kSep + "\r\nALTER TABLE \"child\" MODIFY \"p\" " +
                 "OBJECTPTR CONSTRAINT \"" + pointerName + "\" REFERENCES \"parent\" ON DELETE SET NULL;\r\n",
             "\r\n-- Dump for 'lr' link\r\n" + kSep +
                 "\r\nCREATE BINARY LINK \"lr\" ON TABLES (\"parent\", \"right\") AS 0 TO 0 ON DELETE SET NULL;\r\n",
             "\r\n\r\n-- Dump for 'lr' link data\r\n" + kSep +
                 "LINK RECORDS(1, 1, 2) OF \"parent\" WITH RECORDS(5, 6, 5) OF \"right\" USING \"lr\";\r\n\r\n",
         }) {
        SCOPED_TRACE(piece);
        EXPECT_NE(text.find(U(piece)), std::u16string::npos) << std::string(text.begin(), text.end());
    }
}

TEST_F(SqlDumpWriter, ForeignKeyOntoAnIdentityFieldIsWrittenAsRanks) {
    const smart_ptr<I_TableEx> keys = Table("k");
    const smart_ptr<I_FieldEx> id = Field(keys, "id", kTypeULong, kFieldAutoInc | kFieldUnique | kFieldIndexed);
    Field(keys, "tag", kTypeLong);
    // The null leaves the identity field to number the rows itself, 1 to 3. Once row 1 is deleted,
    // the keys 2 and 3 are left.
    for (const char* tag : {"1", "2", "3"}) Add(keys, {nullptr, tag});
    keys->DeleteRecord(1);
    const smart_ptr<I_TableEx> refs = Table("p");
    const smart_ptr<I_FieldEx> kid = Field(refs, "kid", kTypeULong, kFieldNullable | kFieldIndexed);
    // Key 3 is the second live record of "k", so this value must be written as 2. Written as 3 it
    // would match no row after a reload, where the keys are only 1 and 2.
    Add(refs, {"3"});
    ForeignKey("fk", id, kid);

    const std::u16string text = Dumped(kDumpStructureAndRecords);
    for (const std::string& piece : {
             // The identity field numbers the loaded records again: 1 and 2, the ranks.
             std::string("INSERT INTO \"k\" (\"tag\") VALUES (2);"),
             std::string("INSERT INTO \"k\" (\"tag\") VALUES (3);"),
             std::string("INSERT INTO \"p\" (\"kid\") VALUES (2);"),
             "\r\n-- Dump for 'fk' link\r\n" + kSep +
                 "\r\nALTER TABLE \"p\" ADD CONSTRAINT \"fk\" FOREIGN KEY (\"kid\") REFERENCES \"k\"(\"id\")  "
                 "ON DELETE SET NULL ON UPDATE CASCADE;\r\n",
         }) {
        SCOPED_TRACE(piece);
        EXPECT_NE(text.find(U(piece)), std::u16string::npos) << std::string(text.begin(), text.end());
    }
}

TEST_F(SqlDumpWriter, TablePropertiesListOnlyTheTablesOwnSettings) {
    const smart_ptr<I_TableEx> own = Table("own");
    Field(own, "n", kTypeLong);
    // A storage encoding of the table's own must appear in its dump, whereas the I/O encoding set
    // on the other table must not add a property statement.
    query_interface<I_Localizable>(own.get())->put_StorageEncoding("UTF-8");
    const smart_ptr<I_TableEx> io = Table("io");
    Field(io, "n", kTypeLong);
    query_interface<I_Localizable>(io.get())->put_IOEncoding("UTF-8");

    const std::u16string ownText = Dumped(kDumpStructure, smart_ptr<I_Table>(own.get()));
    EXPECT_NE(ownText.find(U("\t\"n\" LONG );\r\n-- Table properties --\r\n" + kSep +
                             "\r\nSET PROPERTY \r\n\tStorageEncoding of TABLE \"own\" TO \t'UTF-8';\r\n\r\n")),
              std::u16string::npos)
        << std::string(ownText.begin(), ownText.end());
    const std::u16string ioText = Dumped(kDumpStructure, smart_ptr<I_Table>(io.get()));
    // The search starts behind the banner because the banner itself contains a SET PROPERTY for
    // the date settings.
    EXPECT_EQ(ioText.find(u"SET PROPERTY", kDatedBanner.size()), std::u16string::npos);
}

TEST_F(SqlDumpWriter, EncodingsWriteOneMarkAndTheSameText) {
    const smart_ptr<I_TableEx> t = Table("t");
    Field(t, "s", kTypeVarChar, kFieldNullable, 20);
    Add(t, {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"});  // été and an emoji, as UTF-8
    // The dump taken here is the reference: the later ones hold the same data, and their bytes are
    // compared with this text converted by hand.
    const std::u16string text = Dumped(kDumpStructureAndRecords);
    ASSERT_NE(text.find(u"'\u00E9t\u00E9 \U0001F600'"), std::u16string::npos);

    auto dump = [&](const char* encoding) {
        db->Dump(place.Location("enc.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, encoding);
        return FileBytes("enc.sql");
    };
    // No name and "UTF-16" both mean little-endian with the mark FF FE in front.
    EXPECT_EQ(dump(""), "\xFF\xFE" + ToUtf16(text));
    EXPECT_EQ(dump("UTF-16"), "\xFF\xFE" + ToUtf16(text));
    // The expected UTF-8 is worked out here, apart from the engine's converter, so that a mistake
    // there cannot hide on both sides of the comparison.
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair and steps over its second half. For the emoji D83D DE00: 0x3D <<
        // 10 is 0xF400, the low half adds 0x200, and with 0x10000 this gives 0x1F600.
        if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            // For é, 0xE9, the top bits give C0 | 3 = C3 and the low six bits give 80 | 29 = A9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // 0x1F600 becomes F0 9F 98 80, the same bytes that were put into the table above.
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    EXPECT_EQ(dump("utf-8"), "\xEF\xBB\xBF" + utf8);

    const std::string utf32 = dump("UTF-32");
    // The mark contains zero bytes, so its length is given; without it the string would end after
    // FF FE.
    ASSERT_EQ(utf32.substr(0, 4), std::string("\xFF\xFE\x00\x00", 4));
    EXPECT_EQ(utf32.size(), 4 + 4 * (text.size() - 1));  // one emoji is two units and one character
    // Starting at byte 4 skips the mark itself, so a hit would mean that it was written twice.
    EXPECT_EQ(utf32.find(std::string("\xFF\xFE\x00\x00", 4), 4), std::string::npos);

    // A name that states the byte order gets no mark: the expected bytes are the little-endian
    // ones swapped in pairs and nothing else.
    std::string swapped = ToUtf16(text);
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(dump("UTF-16BE"), swapped);
}

TEST_F(SqlDumpWriter, UnknownEncodingFailsBeforeAFileIsMade) {
    try {
        db->Dump(place.Location("none.sql"), kDumpSql, kDumpStructure, false, kLineEndCrLf, "no-such-encoding");
        // FAIL leaves the test at once, so the check for a leftover file runs only after the
        // expected exception.
        FAIL() << "dumped";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x0A000u);
    }
    EXPECT_EQ(place.Files().count("none.sql"), 0u);
}

// SQL makes a foreign key of one column only: a dump of the database with a link on several
// pairs of fields would load without it, so it is refused before a file is made. A dump of its
// records alone, which holds no link, is written.
TEST_F(SqlDumpWriter, AForeignKeyOfSeveralColumnsRefusesTheDumpBeforeAFileIsMade) {
    const smart_ptr<I_TableEx> keys = Table("u");
    const smart_ptr<I_TableEx> ptrs = Table("m");
    const smart_ptr<FieldList> keyFields = make_counted<FieldList>();
    const smart_ptr<FieldList> ptrFields = make_counted<FieldList>();
    // The two lists are matched by position: x goes with a, and y with b.
    for (const char* name : {"x", "y"})
        keyFields->AddItem(Field(keys, name, kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable));
    for (const char* name : {"a", "b"})
        ptrFields->AddItem(Field(ptrs, name, kTypeLong, kFieldIndexed | kFieldNullable));
    ex->CreateLink(String("both"), kLinkOnValues,
                   smart_ptr<I_PropertyContainer>(
                       Create_ForeignKey_Properties(keyFields, ptrFields, kOnDeletionCascade, kOnUpdateCascade).get()),
                   false, true);
    // Both modes write structure, so both would have to write the link and both are refused.
    for (const EDumpData data : {kDumpStructure, kDumpStructureAndRecords}) {
        try {
            db->Dump(place.Location("pairs.sql"), kDumpSql, data, false, kLineEndCrLf, "");
            FAIL() << "dumped";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x0A000u);
            // The message has to name the link and the table that holds the referring fields, so
            // that the user can find what stands in the way.
            EXPECT_NE(failure.get_ErrorString().toUTF8().find("\"both\" of \"m\""), std::string::npos)
                << failure.get_ErrorString().toUTF8();
        }
        EXPECT_EQ(place.Files().count("pairs.sql"), 0u);
    }
    // The path is the one refused before. As the loop found no file there, the count of 1 below
    // can only come from this dump.
    db->Dump(place.Location("pairs.sql"), kDumpSql, kDumpRecords, false, kLineEndCrLf, "");
    EXPECT_EQ(place.Files().count("pairs.sql"), 1u);
}

TEST_F(SqlDumpWriter, StoredTextEndingInALineCommentGetsALineEndBeforeItsSemicolon) {
    // A semicolon put straight behind "-- last" would belong to the comment and end nothing, hence
    // the expected line break before it. The semicolon in front of CREATE closes the heading's
    // comment lines, so the procedure's text starts a new statement.
    ex->CreateStoredProcedure(String("p"), String("CREATE PROCEDURE p() BEGIN END -- last"), nullptr);
    const std::u16string text = Dumped(kDumpStructure);
    EXPECT_NE(text.find(U("\r\n-- Dump for 'p' stored procedure\r\n" + kSep +
                          "\r\n;CREATE PROCEDURE p() BEGIN END -- last\r\n;\r\n")),
              std::u16string::npos)
        << std::string(text.begin(), text.end());
}

}  // namespace
}  // namespace kor::test
