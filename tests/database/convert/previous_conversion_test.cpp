/*
 * Runs ConvertDB_1_2 on a source described in memory and checks the database it writes. A test
 * fills a PreviousModel with tables, fields and records, and the conversion reads it through the
 * installed double. The target comes from pCreateDatabaseFactory, which the fixture points at
 * ClosingDatabase; closing that database copies its contents through a static pointer into the
 * fixture's `shot`. So `shot` has something to say only after a conversion has closed its target,
 * and a test that converts twice clears it in between. The model in turn records the calls, path
 * and keys the reader was given.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/factories/sql_database_factory.h"
#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/blob.h"
#include "kor/picture.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value.h"
#include "support/doubles/previous_kernel_double.h"

namespace kor {
namespace {

using test::Cell;
using test::CodeOf;
using test::InstalledPrevious;
using test::PreviousModel;
using test::StoragePlace;

// What a converted database holds, read as the conversion closes it: a database forgets at
// `Close` what its open made.
struct FieldShot {
    std::string name;
    VALUE_TYPE type;
    bool nullable, indexed, unique, method;
    u32 maxLength;
    std::string methodText;
    std::string encoding;
    // Stays -1 when the field has no collation strength of its own.
    i32 strength = -1;
    std::string target;               // an ObjectPtr's target table
    std::vector<std::string> values;  // by record, "NULL" for NULL
};

struct DatabaseShot {
    u32 segmentSize;
    DbMode mode;
    u16 schemaVersion;
    EDateFormat dateFormat;
    UChar dateSep, timeSep;
    // By table name, with the fields in table order. Everything in the shot is a plain copy, so it
    // can be read after the database is gone.
    std::map<std::string, std::vector<FieldShot>> tables;
    std::map<std::string, u32> records;
};

// Turns the value of the field's current record into text, so that unlike types fit one list. NULL
// is answered first, before a value is asked for.
std::string ValueText(I_Field& field) {
    if (field.get_IsNull()) return "NULL";
    const smart_ptr<I_Value> value = field.get_Value();
    switch (field.get_Type()) {
        case kTypeDate: {
            // Numbers are not padded: 5 March 2024 reads "2024-3-5".
            const DateParts d = query_interface<I_ValueDate>(value)->get_Date();
            return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
        }
        case kTypeTime: {
            // Fractions of a second are dropped, so 13:45:30 with 999 after it reads "13:45:30".
            const TimeParts t = query_interface<I_ValueTime>(value)->get_Time();
            return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
        }
        case kTypeDateTime: {
            const auto dt = query_interface<I_ValueDateTime>(value);
            const DateParts d = dt->get_Date();
            const TimeParts t = dt->get_Time();
            return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
                   std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
        }
        case kTypeFixedBinary:
        case kTypeVarBinary: {
            const auto binary = query_interface<I_ValueBinary>(value);
            // Built with an explicit length, so zero bytes inside the value are kept.
            return std::string(reinterpret_cast<const char*>(binary->get_Data()), binary->get_DataLength());
        }
        case kTypeBLOB: {
            // Read through the field's own interface, not through the value. An empty BLOB gives
            // "", which differs from the "NULL" above.
            const auto blob = query_interface<I_FldBlob>(smart_ptr<I_Field>(&field));
            std::string bytes(blob->get_DataSize(), '\0');
            blob->ReadData(bytes.data(), u32(bytes.size()));
            return bytes;
        }
        case kTypePicture:
            // Tells only the format; the picture's pixels are not compared.
            return query_interface<I_FldPicture>(smart_ptr<I_Field>(&field))->get_PictureType() == kPictJPEG ? "JPEG"
                                                                                                             : "other";
        default:
            return value->get_String().toUTF8();
    }
}

// Needs an open database, and moves the current record of each table as it reads.
DatabaseShot Shoot(I_DatabaseEx& database) {
    // Filled by position, so the order must match the members of DatabaseShot. The two empty maps
    // are filled below.
    DatabaseShot shot{database.get_SegmentSize(),
                      database.get_Mode(),
                      database.get_SchemaVersion(),
                      database.get_DateFormat(),
                      database.get_DateSep(),
                      database.get_TimeSep(),
                      {},
                      {}};
    // Tables, like fields, are numbered from 1, so the last position is the count itself.
    for (u32 t = 1; t <= database.get_TableCount(); ++t) {
        const smart_ptr<I_Table> table = database.get_TableAt(t);
        const std::string name = table->get_Name().toUTF8();
        auto& fields = shot.tables[name];
        shot.records[name] = table->get_RecordCount();
        for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
            const smart_ptr<I_Field> field = table->get_Field(f);
            // Also filled by position: a member added to FieldShot before methodText would shift
            // these. The members after it keep their defaults until set below.
            FieldShot one{field->get_Name().toUTF8(), field->get_Type(),
                          field->get_Nullable(),      field->get_Indexed(),
                          field->get_Unique(),        field->get_IsMethod(),
                          field->get_MaxLength(),     field->get_MethodText().toUTF8()};
            if (const auto locale = query_interface<I_Localizable>(field)) {
                one.encoding = locale->get_StorageEncoding().toUTF8();
                // Only a strength set on the field itself is taken; an inherited one leaves -1.
                if (locale->get_IsCollationAttributeOwn(5)) one.strength = locale->get_CollationAttribute(5);
            }
            if (const auto link = query_interface<I_FldObjectPtr>(field))
                one.target = link->get_Target() ? link->get_Target()->get_Name().toUTF8() : "";
            fields.push_back(one);
        }
        // Goes record by record, so values[i] of each field belongs to the same record, the i-th.
        // An empty table leaves the lists empty.
        for (bool on = table->FirstRecord(); on; on = table->NextRecord())
            for (u16 f = 1; f <= table->get_FieldCount(); ++f)
                fields[f - 1].values.push_back(ValueText(*table->get_Field(f)));
    }
    return shot;
}

// A plain database of this engine that records its contents as it is closed.
class ClosingDatabase final : public Unknown_Over<Database_imp, I_Database, I_DatabaseEx, I_Encryptable,
                                                  I_EncryptableEx, I_Localizable, I_SchemaStorable, I_ForeignPlugin> {
public:
    ClosingDatabase() : Unknown_Over(kStorageDisk, nullptr) {}
    void Close() override {
        // The shot must come before the base closes, while the tables can still be read. A Close
        // on a database that is not open takes none, so it cannot replace an earlier shot with an
        // empty one.
        if (get_IsOpen() && sShot != nullptr) *sShot = Shoot(*this);
        Database_imp::Close();
    }
    // Static because the factory is a plain function that receives only a storage type and has no
    // way to pass a target for the shot.
    static inline DatabaseShot* sShot = nullptr;

private:
    // As the engine's own database: the release that ends it puts it away while it is whole.
    ~ClosingDatabase() override {
        // The extra reference keeps pointers taken and released during PutAway from bringing the
        // count to zero again, which would end the object twice. This is done here and not left to
        // the base destructor, where a virtual call no longer reaches this class's Close.
        AddRef();
        PutAway();
    }
};

// The storage type asked for is ignored; the database is a disk one in each case, with its schema
// made before it is handed out.
smart_ptr<I_Database> CreateClosingDatabase(EStorageType) {
    smart_ptr<ClosingDatabase> database = make_counted<ClosingDatabase>();
    database->MakeSchema();
    return database;
}

// The conversion makes its target through the factory hook; these tests give it plain databases
// that show their contents.
class PreviousConversion : public testing::Test {
protected:
    PreviousConversion() {
        // The factory hook is global, so the old one is kept and put back in the destructor;
        // otherwise later tests in the same program would get ClosingDatabases.
        mFactory = pCreateDatabaseFactory;
        pCreateDatabaseFactory = &CreateClosingDatabase;
        ClosingDatabase::sShot = &shot;
    }
    ~PreviousConversion() override {
        pCreateDatabaseFactory = mFactory;
        // Without this the static pointer would outlive the `shot` it points to.
        ClosingDatabase::sShot = nullptr;
    }

    // Converts "old" to "new" within `place` and returns the error code, 0 for success. A null key
    // means none is given, and a segment size of 0 keeps the source's.
    u32 Convert(bool withRecords = true, const char* key = nullptr, const char* structureKey = nullptr,
                u32 segmentSize = 0) {
        // The reader is there only until this function returns, so a test that calls ConvertDB_1_2
        // directly has to install its own.
        InstalledPrevious installed(model);
        return CodeOf([&] {
            ConvertDB_1_2(place.Location("old"), place.Location("new"), withRecords, key, structureKey, segmentSize);
        });
    }

    // Gives null for an unknown field, while an unknown table throws from `at`. The pointer leads
    // into `shot` and is good only until that is replaced.
    const FieldShot* Field(const std::string& table, const std::string& name) const {
        for (const FieldShot& field : shot.tables.at(table))
            if (field.name == name) return &field;
        return nullptr;
    }
    std::vector<std::string> FieldNames(const std::string& table) const {
        std::vector<std::string> names;
        for (const FieldShot& field : shot.tables.at(table)) names.push_back(field.name);
        return names;
    }

    StoragePlace place;
    PreviousModel model;
    DatabaseShot shot{};
    CreateSqlDatabaseFunc mFactory;
};

// Calls the conversion directly because Convert would install a reader. The source has a table, so
// the empty folder is not due to an empty source.
TEST_F(PreviousConversion, WithoutAReaderNothingIsMade) {
    model.AddTable("people").AddField("name", PreviousType::kString).maxLen = 10;
    EXPECT_EQ(CodeOf([&] { ConvertDB_1_2(place.Location("old"), place.Location("new"), true, nullptr, nullptr, 0); }),
              err::kFeatureNotSupported);
    EXPECT_TRUE(place.Files().empty());
}

TEST_F(PreviousConversion, ASourceThatDoesNotOpenFailsBeforeTheTargetExists) {
    model.AddTable("people");
    model.openFails = true;
    EXPECT_EQ(Convert(), err::kFileNotFound);
    EXPECT_TRUE(place.Files().empty());
    EXPECT_EQ(model.databasesAlive, 0);
    // No "close" follows an open that failed, yet the count above shows that the source object was
    // let go.
    EXPECT_EQ(model.calls.back(), "open");
}

TEST_F(PreviousConversion, TheReaderIsStartedGivenTheKeysOpenedByPathAndClosed) {
    model.AddTable("people");
    // Passes an empty key, not a null one, to tell the two apart.
    ASSERT_EQ(Convert(true, "", "structure"), 0u);
    EXPECT_EQ(model.calls,
              (std::vector<std::string>{"start 8388608", "extensions .kdb .dat .blb .ind", "open", "close"}));
    EXPECT_EQ(model.openedPath, place / "old");
    EXPECT_EQ(model.key, std::optional<std::string>(""));  // an empty key is a key
    EXPECT_EQ(model.structureKey, std::optional<std::string>("structure"));
    EXPECT_EQ(model.databasesAlive, 0);

    // Cleared first, since the keys of the first run would otherwise still be there and hide what
    // the second run passes.
    model.key.reset();
    model.structureKey.reset();
    // A second place is needed: "new" already exists in the first, and the conversion refuses an
    // existing target.
    StoragePlace other;
    InstalledPrevious installed(model);
    ConvertDB_1_2(other.Location("old"), other.Location("new"), true, nullptr, nullptr, 0);
    EXPECT_FALSE(model.key);
    EXPECT_FALSE(model.structureKey);
}

TEST_F(PreviousConversion, TheDatabaseTakesTheSourcesSettings) {
    model.AddTable("people");
    model.dateFormat = kDMY;
    // One byte in the source has to become one UTF-16 character, U+00B7, in the new database.
    model.dateSep = '\xB7';  // a Latin-1 middle dot
    model.timeSep = '-';
    model.schemaVersion = 7;
    model.segmentSize = 2048;
    model.mode = DbMode::kDescriptionApart;
    ASSERT_EQ(Convert(), 0u);
    EXPECT_EQ(shot.segmentSize, 2048u);
    EXPECT_EQ(shot.mode, DbMode::kDescriptionApart);
    EXPECT_EQ(shot.schemaVersion, 7u);
    EXPECT_EQ(shot.dateFormat, kDMY);
    EXPECT_EQ(shot.dateSep, u'\u00B7');
    EXPECT_EQ(shot.timeSep, u'-');
    // Compares the exact set, so a file left over from the conversion would fail the test as well.
    EXPECT_EQ(place.Files(), (std::set<std::string>{"new.kdb", "new.dat"}));

    StoragePlace other;
    // Emptied so that the 4096 below can only come from the second run, where the size passed wins
    // over the source's 2048.
    shot = {};
    InstalledPrevious installed(model);
    ConvertDB_1_2(other.Location("old"), other.Location("new"), true, nullptr, nullptr, 4096);
    EXPECT_EQ(shot.segmentSize, 4096u);
}

// A bitmap of 2 x 2 pixels of 24 bits, rows padded to 8 bytes.
std::string SmallDib() {
    // 40 is the size of the header itself. The 16 is the size of the pixels: a row takes 2 x 3 = 6
    // bytes, padded to 8, and there are two rows.
    const DibHeader header{40, 2, 2, 1, 24, kDibRGB, 16, 0, 0, 0, 0};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    // The length is given because the padding holds zero bytes, at which a plain C string would
    // end.
    bytes += std::string("\x10\x20\x30\x40\x50\x60\0\0\x70\x80\x90\xA0\xB0\xC0\0\0", 16);
    return bytes;
}

// Each previous type, its value in one record, and what it becomes; kTypeEmpty: left out.
struct TypeCase {
    u8 code;
    u16 maxLen;
    Cell cell;
    VALUE_TYPE type;
    std::string value;
};

// Makes one table with a field for each case and a single record. Fields are named by their place
// in the list, not by their code: "f24" is the first row of code 25. A row put in before those
// would shift the names checked at the end.
TEST_F(PreviousConversion, EveryTypeCodeBecomesItsFieldWithItsValue) {
    // Longer than the 2045 its field declares; the expected BLOB holds just the first 2045 bytes.
    const std::string longText(3000, 'x');
    // Codes 25 and 26 appear twice, at 2044 and 2045, on both sides of the limit where the type
    // changes. In code 10 the text ends at its zero byte and the Latin-1 byte E9 becomes C3 A9 in
    // UTF-8. Code 28 stores -1, whose 64 bits read without a sign as 18446744073709551615.
    const TypeCase cases[] = {
        {0, 0, Cell::Int(1), kTypeEmpty, ""},
        {1, 0, Cell::Int(1), kTypeEmpty, ""},
        {2, 0, Cell::Int(1), kTypeBoolean, "1"},
        {3, 0, Cell::Int(200), kTypeByte, "200"},
        {4, 0, Cell::Int(-30000), kTypeShort, "-30000"},
        {5, 0, Cell::Int(60000), kTypeUShort, "60000"},
        {6, 0, Cell::Int(-2000000000), kTypeLong, "-2000000000"},
        {7, 0, Cell::Int(4000000000), kTypeULong, "4000000000"},
        {8, 0, Cell::Real(1.5), kTypeFloat, "1.5"},
        {9, 0, Cell::Real(-2.25), kTypeDouble, "-2.25"},
        {10, 20, Cell::Text(std::string("Caf\xE9\0tail", 9)), kTypeString, "Caf\xC3\xA9"},
        {11, 0, Cell::Int(1), kTypeEmpty, ""},
        {12, 0, Cell::When({2024, 3, 5}), kTypeDate, "2024-3-5"},
        {13, 0, Cell::When({}, {13, 45, 30, 999}), kTypeTime, "13:45:30"},
        {14, 0, Cell::When({1999, 12, 31}, {23, 59, 58, 7}), kTypeDateTime, "1999-12-31 23:59:58"},
        {16, 0, Cell::Int(1), kTypeEmpty, ""},
        {17, 0, Cell::Text("na\xEFve"), kTypeText, "na\xC3\xAFve"},
        {18, 0, Cell::Text("sound"), kTypeEmpty, ""},
        {19, 0, Cell::Text(SmallDib()), kTypePicture, "JPEG"},
        {20, 0, Cell::Text("movie"), kTypeEmpty, ""},
        {21, 0, Cell::Text(std::string("\x00\x01\xFF", 3)), kTypeBLOB, std::string("\x00\x01\xFF", 3)},
        {22, 0, Cell::Int(-8000000), kTypeMedium, "-8000000"},
        {23, 0, Cell::Int(16000000), kTypeUMedium, "16000000"},
        {24, 4, Cell::Text("\x01\x02\x03\x04"), kTypeFixedBinary, "\x01\x02\x03\x04"},
        {25, 2044, Cell::Text("bytes"), kTypeVarBinary, "bytes"},
        {25, 2045, Cell::Text(longText), kTypeBLOB, std::string(2045, 'x')},
        {26, 2044, Cell::Text("short"), kTypeVarChar, "short"},
        {26, 2045, Cell::Text("long"), kTypeText, "long"},
        {27, 0, Cell::Int(-(i64(1) << 40)), kTypeLLong, "-1099511627776"},
        {28, 0, Cell::Int(-1), kTypeULLong, "18446744073709551615"},
        {29, 0, Cell::Int(1), kTypeEmpty, ""},
        {30, 0, Cell::Int(1), kTypeRecID, "1"},
        {31, 0, Cell::Int(1), kTypeEmpty, ""},
    };
    auto& all = model.AddTable("all");
    std::vector<Cell> cells;
    for (size_t i = 0; i < std::size(cases); ++i) {
        all.AddField("f" + std::to_string(i), PreviousType(cases[i].code)).maxLen = cases[i].maxLen;
        // A cell is added for the types that are left out too, so the test also shows that a
        // dropped field does not shift the values of those after it.
        cells.push_back(cases[i].cell);
    }
    all.AddRecord(9, cells);
    ASSERT_EQ(Convert(), 0u);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const TypeCase& c = cases[i];
        SCOPED_TRACE("code " + std::to_string(c.code) + " of length " + std::to_string(c.maxLen));
        const FieldShot* field = Field("all", "f" + std::to_string(i));
        if (c.type == kTypeEmpty) {
            EXPECT_EQ(field, nullptr);
            continue;
        }
        // Ends the test when the field is absent, because the lines below read through the
        // pointer.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->type, c.type);
        ASSERT_EQ(field->values.size(), 1u);
        EXPECT_EQ(field->values[0], c.value);
    }
    // A string field keeps its length; a VarChar or VarBinary too long for this format
    // becomes a Text or BLOB without one.
    EXPECT_EQ(Field("all", "f10")->maxLength, 20u);
    EXPECT_EQ(Field("all", "f24")->maxLength, 2044u);
    EXPECT_EQ(Field("all", "f26")->maxLength, 2044u);
}

// The second record holds 0, an empty text and an empty BLOB, none of which may turn into NULL on
// the way.
TEST_F(PreviousConversion, ANullValueStaysNullAndAnEmptyOneEmpty) {
    auto& t = model.AddTable("t");
    t.AddField("n", PreviousType::kLong);
    t.AddField("s", PreviousType::kString).maxLen = 8;
    t.AddField("b", PreviousType::kBlob);
    t.AddRecord(1, {Cell::Null(), Cell::Null(), Cell::Null()});
    t.AddRecord(2, {Cell::Int(0), Cell::Text(""), Cell::Text("")});
    ASSERT_EQ(Convert(), 0u);
    EXPECT_EQ(Field("t", "n")->values, (std::vector<std::string>{"NULL", "0"}));
    EXPECT_EQ(Field("t", "s")->values, (std::vector<std::string>{"NULL", ""}));
    EXPECT_EQ(Field("t", "b")->values, (std::vector<std::string>{"NULL", ""}));
}

TEST_F(PreviousConversion, FlagsCarryOverAndTextsAreStoredAsLatin1) {
    auto& t = model.AddTable("t");
    auto& key = t.AddField("key", PreviousType::kString);
    key.maxLen = 10;
    // Has no kPreviousNullable, so the new field must refuse NULL.
    key.flags = kPreviousIndexed | kPreviousUnique;
    key.language = "ASCII";
    auto& word = t.AddField("word", PreviousType::kVarChar);
    word.maxLen = 30;
    word.flags = kPreviousIndexed | kPreviousNullable;
    word.language = "ASCII";
    // Unique, but given no language, while "word" has the language and is not unique. Each lacks
    // one of the two conditions for exact comparison that "key" meets.
    auto& other = t.AddField("other", PreviousType::kString);
    other.maxLen = 10;
    other.flags = kPreviousUnique | kPreviousNullable;
    t.AddField("note", PreviousType::kText);
    ASSERT_EQ(Convert(), 0u);

    const FieldShot* k = Field("t", "key");
    EXPECT_TRUE(k->indexed && k->unique && !k->nullable);
    const FieldShot* w = Field("t", "word");
    EXPECT_TRUE(w->indexed && !w->unique && w->nullable);
    for (const char* name : {"key", "word", "other", "note"}) EXPECT_EQ(Field("t", name)->encoding, "Latin1") << name;
    // Only a unique field of plain text compares its texts exactly.
    EXPECT_EQ(k->strength, 15);
    EXPECT_NE(w->strength, 15);
    EXPECT_NE(Field("t", "other")->strength, 15);
}

// "total" comes first in the source and last in the result, so the cells must be matched by field
// and not by position: the 5 in the second cell belongs to "price", now the first field.
TEST_F(PreviousConversion, CalculatedFieldsComeAfterThePlainOnesAndTakeNoValues) {
    auto& t = model.AddTable("t");
    auto& total = t.AddField("total", PreviousType::kLong);
    total.method = "price * 2";
    total.flags = kPreviousMethod | kPreviousNullable;
    t.AddField("price", PreviousType::kLong);
    t.AddRecord(1, {Cell::Int(99), Cell::Int(5)});
    ASSERT_EQ(Convert(), 0u);
    EXPECT_EQ(FieldNames("t"), (std::vector<std::string>{"price", "total"}));
    const FieldShot* f = Field("t", "total");
    EXPECT_TRUE(f->method);
    EXPECT_EQ(f->methodText, "price * 2");
    // Checks only that the source's 99 was not taken over, and leaves open what the calculation
    // gives.
    EXPECT_NE(f->values, (std::vector<std::string>{"99"}));
    EXPECT_EQ(Field("t", "price")->values, (std::vector<std::string>{"5"}));
}

TEST_F(PreviousConversion, ObjectPtrValuesFollowTheirRecordsToTheirNewRecIDs) {
    // Orders come before the customers they point to, and staff point into their own table;
    // the previous RecIDs have gaps and are out of order.
    auto& orders = model.AddTable("orders");
    orders.AddField("no", PreviousType::kLong);
    auto& customer = orders.AddField("customer", PreviousType::kObjectPtr);
    customer.target = "customers";
    customer.deletion = 2;
    auto& customers = model.AddTable("customers");
    customers.AddField("name", PreviousType::kString).maxLen = 10;
    auto& staff = model.AddTable("staff");
    staff.AddField("name", PreviousType::kString).maxLen = 10;
    // Points into its own table. Cy, the first record, names Di, who comes later, so the new RecID
    // is not known when Cy is copied.
    staff.AddField("boss", PreviousType::kObjectPtr).target = "staff";

    customers.AddRecord(40, {Cell::Text("Ada")});
    customers.AddRecord(7, {Cell::Text("Bob")});
    orders.AddRecord(1, {Cell::Int(100), Cell::Int(7)});
    orders.AddRecord(2, {Cell::Int(101), Cell::Int(40)});
    orders.AddRecord(3, {Cell::Int(102), Cell::Null()});
    orders.AddRecord(4, {Cell::Int(103), Cell::Int(99)});  // names no record
    staff.AddRecord(30, {Cell::Text("Cy"), Cell::Int(10)});
    staff.AddRecord(10, {Cell::Text("Di"), Cell::Null()});
    staff.AddRecord(20, {Cell::Text("Ed"), Cell::Int(20)});
    ASSERT_EQ(Convert(), 0u);

    // Records take RecIDs 1, 2 ... in the previous order: Ada 1, Bob 2; Cy 1, Di 2, Ed 3.
    EXPECT_EQ(Field("orders", "customer")->target, "customers");
    // Order 1 names 7, which is Bob, now 2; order 2 names 40, which is Ada, now 1. The NULL stays,
    // and 99, which matches no customer, becomes NULL too.
    EXPECT_EQ(Field("orders", "customer")->values, (std::vector<std::string>{"2", "1", "NULL", "NULL"}));
    // Cy named 10, which is Di, now 2; Ed named 20, his own record, now 3.
    EXPECT_EQ(Field("staff", "boss")->values, (std::vector<std::string>{"2", "NULL", "3"}));
    // The exact lists also show that the conversion leaves no helper field behind in the tables.
    EXPECT_EQ(FieldNames("orders"), (std::vector<std::string>{"no", "customer"}));
    EXPECT_EQ(FieldNames("customers"), (std::vector<std::string>{"name"}));
    EXPECT_EQ(FieldNames("staff"), (std::vector<std::string>{"name", "boss"}));
}

TEST_F(PreviousConversion, AUniqueObjectPtrStaysUnique) {
    // Until the values are known every record points nowhere; the field is unique again once
    // they are in, and also when none are copied.
    for (const bool withRecords : {true, false}) {
        SCOPED_TRACE(withRecords ? "with records" : "structure only");
        // Each pass has a place and a model of its own, as both write to "new" and the second
        // would otherwise be refused.
        StoragePlace other;
        PreviousModel previous;
        auto& people = previous.AddTable("people");
        people.AddField("name", PreviousType::kString).maxLen = 10;
        auto& desks = previous.AddTable("desks");
        auto& owner = desks.AddField("owner", PreviousType::kObjectPtr);
        owner.target = "people";
        owner.flags = kPreviousUnique | kPreviousNullable;
        people.AddRecord(5, {Cell::Text("Ada")});
        people.AddRecord(6, {Cell::Text("Bob")});
        desks.AddRecord(1, {Cell::Int(6)});
        desks.AddRecord(2, {Cell::Int(5)});
        // Without this the second pass could read the first one's tables and pass by mistake.
        shot = {};
        InstalledPrevious installed(previous);
        ASSERT_EQ(CodeOf([&] {
                      ConvertDB_1_2(other.Location("old"), other.Location("new"), withRecords, nullptr, nullptr, 0);
                  }),
                  0u);
        const FieldShot* field = Field("desks", "owner");
        EXPECT_TRUE(field->unique);
        // The desks name 6 and 5, which is Bob, now 2, and Ada, now 1. With the structure alone
        // there are no records, so the list is empty.
        EXPECT_EQ(field->values, withRecords ? (std::vector<std::string>{"2", "1"}) : std::vector<std::string>{});
    }
}

// Reads the result through a second database object, so it checks what reached the files and not
// what the converting object held in memory.
TEST_F(PreviousConversion, TheNewDatabaseOpensAgainWithItsValuesAndPointers) {
    auto& staff = model.AddTable("staff");
    staff.AddField("name", PreviousType::kVarChar).maxLen = 30;
    staff.AddField("born", PreviousType::kDate);
    staff.AddField("boss", PreviousType::kObjectPtr).target = "staff";
    staff.AddRecord(8, {Cell::Text("J\xFCrgen"), Cell::When({1970, 1, 2}), Cell::Int(4)});
    staff.AddRecord(4, {Cell::Text("Ann"), Cell::Null(), Cell::Null()});
    ASSERT_EQ(Convert(), 0u);

    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("new"));
    database->Open();
    // Taken before Close, as Shoot needs the database open.
    const DatabaseShot reopened = Shoot(*database);
    database->Close();
    // These two assertions guard the `at` and the indexes that follow.
    ASSERT_EQ(reopened.tables.count("staff"), 1u);
    const auto& fields = reopened.tables.at("staff");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].values, (std::vector<std::string>{"J\xC3\xBCrgen", "Ann"}));
    EXPECT_EQ(fields[0].encoding, "Latin1");
    EXPECT_EQ(fields[1].values, (std::vector<std::string>{"1970-1-2", "NULL"}));
    EXPECT_EQ(fields[2].name, "boss");
    // The boss was record 4 in the source, which is Ann, the second record and so RecID 2 now.
    EXPECT_EQ(fields[2].values, (std::vector<std::string>{"2", "NULL"}));
}

// A database already at the target stays as it was: the conversion refuses before creating.
TEST_F(PreviousConversion, ADatabaseAtTheTargetIsNotWrittenOver) {
    auto& staff = model.AddTable("staff");
    staff.AddField("name", PreviousType::kString).maxLen = 10;
    staff.AddRecord(1, {Cell::Text("Cy")});
    // This first conversion makes the database that the second one finds at its target.
    ASSERT_EQ(Convert(), 0u);
    std::map<std::string, std::vector<u8>> before;
    for (const std::string& name : place.Files()) before[name] = test::FileBytes(place / name, 0, size_t(1) << 30);

    // Changes the source, so that writing over the target would give different bytes and be
    // noticed.
    model.AddTable("other").AddField("n", PreviousType::kLong);
    EXPECT_EQ(Convert(), err::kDatabaseExists);
    std::map<std::string, std::vector<u8>> after;
    for (const std::string& name : place.Files()) after[name] = test::FileBytes(place / name, 0, size_t(1) << 30);
    // The maps hold names as well as bytes, so a file added or removed would fail here too.
    EXPECT_EQ(after, before);
}

// The source does have a record, so the count of 0 comes from the argument. The field that points
// into its own table is made all the same.
TEST_F(PreviousConversion, WithoutRecordsOnlyTheStructureIsMade) {
    auto& staff = model.AddTable("staff");
    staff.AddField("name", PreviousType::kString).maxLen = 10;
    staff.AddField("boss", PreviousType::kObjectPtr).target = "staff";
    staff.AddRecord(1, {Cell::Text("Cy"), Cell::Null()});
    ASSERT_EQ(Convert(false), 0u);
    EXPECT_EQ(shot.records.at("staff"), 0u);
    EXPECT_EQ(FieldNames("staff"), (std::vector<std::string>{"name", "boss"}));
}

TEST_F(PreviousConversion, AFieldThatCannotBeMadeEndsTheConversion) {
    auto& t = model.AddTable("t");
    t.AddField("fine", PreviousType::kLong);
    // A name that begins with a digit is refused. It follows a good field, so the failure comes
    // while the table is being made and not at the start.
    t.AddField("1st", PreviousType::kLong);
    EXPECT_EQ(Convert(), err::kInvalidFieldName);
    EXPECT_EQ(model.databasesAlive, 0);
    // Here the source had been opened, so it must also be closed on the way out, unlike after an
    // open that fails.
    EXPECT_EQ(model.calls.back(), "close");
}

}  // namespace
}  // namespace kor
