#include "exchange/text/text_exchange_fixture.h"

namespace kor::test {
namespace {

using Lines = std::vector<std::string>;

// Awkward values exported and imported again, in several encodings and at many offsets from
// the pieces the importer reads: what comes back equals what went out.
class TextRoundTrip : public TextExchangeTest {
protected:
    smart_ptr<I_Table> NewRows(const char* name) {
        return NewTable(name, {{"s", kTypeVarChar},
                               {"t", kTypeText},
                               {"b", kTypeBLOB},
                               {"n", kTypeLong},
                               {"r", kTypeDouble},
                               {"v", kTypeVarBinary},
                               {"f", kTypeBoolean}});
    }

    static std::u16string LongText() {
        // 100,000 units of every kind the format treats apart, and a pair of surrogates.
        const std::u16string pieces[] = {u"\"", u",", u"\\", u"\r\n", u"\"\"", u"\\\"", u"\u00e9", u"\U0001F600", u"z"};
        std::u16string text;
        for (size_t i = 0; text.size() < 100000 - 2; ++i) text += pieces[(i * 7) % 9];
        text.resize(100000 - 2);
        // The cut must not leave half a pair, which only UTF-16 carries.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u'z';
        return text + u"\\\\";
    }

    static std::vector<u8> Bytes(size_t count) {
        std::vector<u8> bytes(count);
        for (size_t i = 0; i < count; ++i) bytes[i] = u8(i * 31 + 7);
        return bytes;
    }

    // The first record holds `prefix` units, which move the other records through the pieces.
    void Fill(const smart_ptr<I_Table>& table, size_t prefix) {
        Add(table, {std::u16string(prefix % 300, u'p'), std::u16string(prefix, u'q')});
        Add(table, {u"say \"hi\"", u"back\\", std::nullopt, u"5", u"0.25", u"AB00", u"1"});
        Add(table, {u"a,b\r\nc", u"", std::nullopt, std::nullopt, u"-1.5", std::nullopt, u"0"});
        Add(table, {u"\\\"", u"\\\\", std::nullopt, u"-7"});
        Add(table, {u"", LongText(), std::nullopt, u"2147483647"});
        Add(table, {u"\"", u"\"\"", std::nullopt, u"0"});
        Add(table, {});
        Add(table, {u"x\\", u"\U0001F600,\u00e9"});
        // BLOB data is written apart: its value object names a segment only.
        table->put_RecID(2);
        query_interface<I_FldBlob>(table->get_Field(u16(3)))->WriteData(Bytes(4).data(), 4);
        table->UpdateRecord(2);
        table->put_RecID(5);
        query_interface<I_FldBlob>(table->get_Field(u16(3)))->WriteData(Bytes(5000).data(), 5000);
        table->UpdateRecord(5);
    }

    // What `Fill` put in, written out independently of the engine.
    static Lines Expected(size_t prefix) {
        const std::string hex4 = DataToHexString(Bytes(4).data(), 4).toUTF8();
        const std::string hex5000 = DataToHexString(Bytes(5000).data(), 5000).toUTF8();
        return {
            std::string(prefix % 300, 'p') + "|" + std::string(prefix, 'q') + "|NULL|NULL|NULL|NULL|NULL",
            "say \"hi\"|back\\|" + hex4 + "|5|0.25|AB00|1",
            "a,b\r\nc||NULL|NULL|-1.5|NULL|0",
            "\\\"|\\\\|NULL|-7|NULL|NULL|NULL",
            "|" + String(LongText().c_str(), i32(LongText().size())).toUTF8() + "|" + hex5000 +
                "|2147483647|NULL|NULL|NULL",
            "\"|\"\"|NULL|0|NULL|NULL|NULL",
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "x\\|\U0001F600,\u00e9|NULL|NULL|NULL|NULL|NULL",
        };
    }

    u32 mCopies = 0;
};

TEST_F(TextRoundTrip, ATableComesBackEqualInEveryEncodingAtAnyOffset) {
    struct Encoding {
        const char* exported;
        const char* imported;
    };
    const Encoding encodings[] = {{"", nullptr},         {"UTF-8", nullptr}, {"UTF-16BE", "UTF-16BE"},
                                  {"UTF-16LE", nullptr}, {"UTF-7", nullptr}, {"UTF-32", nullptr}};
    const size_t prefixes[] = {0, 1, 2, 3, 1021, 2045, 2046, 4093, 4094};
    for (const size_t prefix : prefixes) {
        const smart_ptr<I_Table> source = NewRows(("source" + std::to_string(prefix)).c_str());
        Fill(source, prefix);
        ASSERT_EQ(Rows(source), Expected(prefix));
        for (const Encoding& encoding : encodings) {
            SCOPED_TRACE(std::string(encoding.exported) + " after " + std::to_string(prefix));
            source->Export(0, place.Location("out.txt"), Options(u"\t", u"\r\n", encoding.exported, true));
            const smart_ptr<I_Table> copy = NewRows(("copy" + std::to_string(++mCopies)).c_str());
            copy->Import(0, place.Location("out.txt"), Options(u"\t", u"\r\n", encoding.imported, true), 0);
            EXPECT_EQ(Rows(copy), Expected(prefix));
        }
    }
}

TEST_F(TextRoundTrip, ACursorExportsItsRows) {
    const smart_ptr<I_Table> source = NewRows("source");
    Fill(source, 7);
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT s, n, r FROM source WHERE n IS NOT NULL");
    ASSERT_TRUE(cursor);
    cursor->Export(0, place.Location("out.txt"), Options(u",", u"\r\n", "UTF-8"));
    const smart_ptr<I_Table> copy = NewTable("copy", {{"s", kTypeVarChar}, {"n", kTypeLong}, {"r", kTypeDouble}});
    copy->Import(0, place.Location("out.txt"), Options(u",", u"\r\n"), 0);
    EXPECT_EQ(Rows(copy), (Lines{"say \"hi\"|5|0.25", "\\\"|-7|NULL", "|2147483647|NULL", "\"|0|NULL"}));
}

TEST_F(TextRoundTrip, ACursorImportsIntoItsTable) {
    Run("CREATE TABLE target (s VARCHAR(20), n LONG)");
    WriteFile("in.txt", Utf16(u"a,1\r\nb,2\r\n"));
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT * FROM target");
    ASSERT_TRUE(cursor);
    cursor->Import(0, place.Location("in.txt"), Options(u",", u"\r\n"), 0);
    EXPECT_EQ(Rows(db->get_Table(String("target"))), (Lines{"a|1", "b|2"}));
}

}  // namespace
}  // namespace kor::test
