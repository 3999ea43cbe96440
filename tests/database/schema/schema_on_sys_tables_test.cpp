/*
 * Exercises a schema that keeps its objects and properties as rows of two system tables, one
 * describing the item kinds and one holding the items, over real storage on disk or in RAM. A
 * typical test builds a `Stored`, creates the database, saves the root so that it takes row 1, and
 * adds children and properties through the schema. It then reads the rows back directly, or calls
 * `Reopen` to see what a new database object finds in the same files. Other tests search the file
 * for bytes, damage rows on purpose or thin out the description. The last two run the save and
 * load hooks of stored objects through `Named`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/schema/item_kinds.h"
#include "database/schema/schema_database.h"
#include "database/schema/schema_on_sys_tables.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/encryptor.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

// Row numbers of the item-kind table used below.
constexpr SchemaKind kDatabaseKind = schema_kind::kDatabase;
constexpr SchemaKind kTableKind = schema_kind::kTable;
constexpr SchemaKind kFieldKind = schema_kind::kField;
// Kinds count from 0 but records from 1: kind 140 is the last of the 141 entries and sits in
// record 141 of a new description, while kind 141 is already refused.
constexpr SchemaKind kDateBound = 24;     // Database "DateBound", a Long
constexpr SchemaKind kTableName = 49;     // Table "Name"
constexpr SchemaKind kFieldName = 58;     // Field "Name"
constexpr SchemaKind kDefaultValue = 79;  // Field "DefaultValue"
constexpr SchemaKind kMethodText = 74;    // Field "MethodText", a Text

std::u16string Repeated(char16_t unit, size_t count) { return std::u16string(count, unit); }

std::string Utf8(const String& text) { return text.toUTF8(); }

// The stored values of one column of a system table, row by row; "-" for NULL.
std::vector<std::string> Column(I_TableEx& table, const char* name) {
    // Entry i belongs to the i-th selected row, so positions match record numbers less one only
    // while the table has no holes.
    std::vector<std::string> values;
    smart_ptr<I_FieldEx> field = table.get_FieldEx(String(name));
    // The buffer is cloned from the field's own value and so fits the column's type, which lets
    // one function read numbers, short texts and long texts alike.
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    const smart_ptr<BitSet> rows = table.SelectAllRecords();
    // A null set stands for no rows, so the result is empty.
    if (!rows) return values;
    rows->ForEach_1_Bit([&](RecID rec) {
        field->ReadRecValue(rec, value);
        if (value->get_IsNull()) {
            values.push_back("-");
            return;
        }
        String text;
        // The buffer takes one unit more than the text for the terminator; `releaseBuffer` then
        // sets the length to `units`, which keeps the terminator out of the text.
        const i32 units = i32(value->get_StringLength());
        value->get_String(text.getBuffer(units + 1), units + 1);
        text.releaseBuffer(units);
        values.push_back(text.toUTF8());
    });
    return values;
}

// A database with its schema over files in a fresh folder, and the objects it stores.
struct Stored {
    // Drop and Make leave the place alone, which is why a second database object finds the files
    // of the first. As the first member it is also destroyed last.
    StoragePlace place;
    smart_ptr<SchemaDatabase> database;
    // Borrowed: the database owns the schema. Drop clears this pointer and Make sets a new one, so
    // a copy taken before `Reopen` must not be used after it.
    Schema_OnSysTables* schema = nullptr;
    // Has no row until a test saves it or `Reopen` gives it row 1.
    smart_ptr<StoredObject> root;

    // Leaves the database made but neither created nor opened, so that a test can still set
    // ciphers, byte order or the read-only flag before it calls Create or Open.
    explicit Stored(EStorageType type = kStorageDisk) { Make(type); }
    ~Stored() { Drop(); }

    void Make(EStorageType type = kStorageDisk) {
        database = new SchemaDatabase(type);
        database->put_Location(place.Location("shop"));
        database->MakeSchema();
        // The cast is unchecked and relies on `MakeSchema` building its schema with
        // `CreateSchemaOnSysTables`.
        schema = static_cast<Schema_OnSysTables*>(database->get_Schema().get());
        root = new StoredObject(nullptr, kDatabaseKind);
        // The root is given the schema explicitly; the objects from `Child` get no more than their
        // owner.
        root->put_Schema(database->get_Schema());
    }
    // May run twice, as when a test drops the database and the destructor follows: the second call
    // finds a null pointer. The root is released before the database whose schema it refers to.
    void Drop() {
        if (database && database->get_IsOpen()) database->Close();
        root = nullptr;
        schema = nullptr;
        database = nullptr;
    }
    // Closes, then opens the files with a new database object, as a new process does.
    void Reopen() {
        Drop();
        // Called without an argument, Make chooses disk storage, so `Reopen` suits databases on
        // disk. Objects a test still holds belong to the former schema; read by row number after
        // this.
        Make();
        database->Open();
        // Holds only if the database object was the first item saved, so a test that reopens must
        // save its root before anything else.
        root->put_ItemRecID(1);
    }
    // Adds exactly one row, since a `StoredObject` writes no properties of its own; the record
    // counts in the tests build on that. The owner needs a row first if the child is to be found
    // below it.
    smart_ptr<StoredObject> Child(I_SchemaStorable* owner, SchemaKind kind) {
        smart_ptr<StoredObject> child = new StoredObject(owner, kind);
        child->Save(false);
        return child;
    }
    // The reference belongs to the present schema and ends with Drop.
    I_TableEx& Items() const { return schema->get_Items().get_Table(); }
    I_TableEx& Description() const { return schema->get_Items().get_Description().get_Table(); }
};

TEST(SchemaOnSysTables, MakesTheSystemTablesFirstWithTheirColumns) {
    Stored s;
    const auto& tables = s.database->get_MadeTables();
    // The database has not been created yet: `MakeSchema` alone builds both table objects.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Utf8(tables[0]->get_Name()), "sysItemDescription");
    // The number comes from the database double, whose counter starts at 1 when the schema is
    // made, so the IDs show the order of making.
    EXPECT_EQ(tables[0]->get_ID(), 1);
    EXPECT_EQ(Utf8(tables[1]->get_Name()), "sysItem");
    EXPECT_EQ(tables[1]->get_ID(), 2);
    for (const auto& table : tables) EXPECT_TRUE(table->get_IsSystem());

    struct Expected {
        const char* name;
        VALUE_TYPE type;
        bool nullable, indexed, unique;
    };
    // One list for each table, in the order of making, with the columns in field order.
    const std::vector<std::vector<Expected>> columns = {{{"Kind", kTypeLong, false, true, true},
                                                         {"ColumnName", kTypeVarChar, false, true, false},
                                                         {"ColumnType", kTypeByte, false, false, false},
                                                         {"ParentPtr", kTypeObjectPtr, false, true, false}},
                                                        {{"ItemDescrPtr", kTypeObjectPtr, false, true, false},
                                                         {"Value", kTypeVarChar, true, false, false},
                                                         {"TextValue", kTypeText, true, false, false},
                                                         {"ParentPtr", kTypeObjectPtr, false, true, false}}};
    for (size_t t = 0; t < 2; ++t) {
        ASSERT_EQ(tables[t]->get_FieldCount(), 4u);
        // Fields count from 1 and the expected columns from 0, hence p - 1.
        for (u16 p = 1; p <= 4; ++p) {
            const Expected& want = columns[t][p - 1];
            smart_ptr<I_Field> field = tables[t]->get_Field(p);
            EXPECT_EQ(Utf8(field->get_Name()), want.name);
            EXPECT_EQ(field->get_Type(), want.type) << want.name;
            EXPECT_EQ(field->get_Nullable(), want.nullable) << want.name;
            EXPECT_EQ(field->get_Indexed(), want.indexed) << want.name;
            EXPECT_EQ(field->get_Unique(), want.unique) << want.name;
        }
    }
    // Field 2 is "ColumnName" in one table and "Value" in the other. A text must stay below this
    // length to be kept in "Value": 503 characters fit, 504 go to "TextValue".
    EXPECT_EQ(tables[0]->get_Field(2)->get_MaxLength(), 504u);
    EXPECT_EQ(tables[1]->get_Field(2)->get_MaxLength(), 504u);
    EXPECT_EQ(s.schema->get_SystemTableCount(), 2u);
    EXPECT_EQ(s.schema->get_SystemLinkCount(), 0u);
    // One index for each column marked as indexed above: three in "sysItemDescription" and two in
    // "sysItem".
    EXPECT_EQ(s.schema->get_SystemIndexCount(), 5u);
}

TEST(SchemaOnSysTables, ANewSchemaDescribesEveryItemKindInTableOrder) {
    Stored s;
    s.database->Create();
    EXPECT_TRUE(s.schema->get_IsOpen());
    // Creating the schema must have announced each of its indexes to the database, which collects
    // them in `RegisterIndex`.
    EXPECT_EQ(s.database->get_Indexes().size(), s.schema->get_SystemIndexCount());
    const std::vector<std::string> kinds = Column(s.Description(), "Kind");
    const std::vector<std::string> names = Column(s.Description(), "ColumnName");
    const std::vector<std::string> types = Column(s.Description(), "ColumnType");
    const std::vector<std::string> parents = Column(s.Description(), "ParentPtr");
    ASSERT_EQ(kinds.size(), 141u);
    for (size_t row = 0; row < 141; ++row) {
        // Entry `row` of the item-kind table must be in record row + 1, as the parent numbers
        // refer to records.
        const ItemKind& item = kItemKinds[row];
        EXPECT_EQ(kinds[row], std::to_string(item.code));
        EXPECT_EQ(names[row], item.name);
        EXPECT_EQ(types[row], std::to_string(item.type));
        EXPECT_EQ(parents[row], std::to_string(item.owner)) << item.name;
    }
    // Spelled as the files keep them.
    EXPECT_EQ(names[66], "CaseInsensetive");
    EXPECT_EQ(names[80], "Constrain");
    EXPECT_EQ(kinds[140], "-1509");
    EXPECT_EQ(types[140], "24");
    // A parent is a record number: the last property belongs to record 15, which is kind 14. A
    // kind without an owner has 0, as the next line shows.
    EXPECT_EQ(parents[140], "15");
    EXPECT_EQ(parents[16], "0");
}

TEST(SchemaOnSysTables, PropertiesComeBackInANewDatabaseObjectAndOpeningAddsNoRow) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    // The first item of a new schema takes row 1, which the calls below and `Reopen` rely on.
    ASSERT_EQ(s.root->get_ItemRecID(), 1u);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    s.schema->put_LongProperty(s.root.get(), kDateBound, 30);
    s.schema->put_Property(table.get(), kTableName, String("first"));
    // The second write to the same property must reuse its row; a new row would make the count
    // below 6 instead of 5.
    s.schema->put_Property(table.get(), kTableName, String("customers"));
    // 507 characters, so the text goes to the long-text column and has to survive reopening there
    // too.
    const std::u16string longText = Repeated(u'x', 504) + u"end";
    s.schema->put_Property(table.get(), kDefaultValue, String(longText));
    // Taken now because the table object stays tied to the schema that `Reopen` throws away.
    const u32 tableRow = table->get_ItemRecID();
    const u32 rows = s.Items().get_RecordCount();
    EXPECT_EQ(rows, 5u);  // two objects, three properties

    s.Reopen();
    EXPECT_EQ(s.Items().get_RecordCount(), rows);
    EXPECT_EQ(s.schema->get_LongProperty(s.root.get(), kDateBound, nullptr), 30);
    EXPECT_EQ(Utf8(s.schema->get_PropertyOfItem(tableRow, kTableName, nullptr)), "customers");
    EXPECT_EQ(s.schema->get_PropertyOfItem(tableRow, kDefaultValue, nullptr).length(), i32(longText.size()));
    const smart_ptr<BitSet> tables = s.schema->FindItems(1, kTableKind);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->get_Count(), 1u);
    EXPECT_TRUE(tables->Include(tableRow));

    // A second round catches rows that the first opening or the close after it might have added.
    s.Reopen();
    EXPECT_EQ(s.Items().get_RecordCount(), rows);
}

TEST(SchemaOnSysTables, ARamDatabaseKeepsItsSchemaInMemory) {
    Stored s(kStorageRAM);
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    s.schema->put_Property(table.get(), kTableName, String("scratch"));
    EXPECT_EQ(Utf8(s.schema->get_Property(table.get(), kTableName, nullptr)), "scratch");
    EXPECT_EQ(s.Description().get_RecordCount(), 141u);
    // The root, the table and its name.
    EXPECT_EQ(s.Items().get_RecordCount(), 3u);
    EXPECT_TRUE(s.place.Files().empty());
}

TEST(SchemaOnSysTables, AfterAFlushTheFilesHoldEveryRowWrittenSoFar) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    s.schema->put_Property(table.get(), kTableName, String("kept"));
    // 600 characters put this text in the long-text column, so the flush is tested for both ways
    // of keeping a text.
    s.schema->put_Property(table.get(), kDefaultValue, String(Repeated(u'y', 600)));
    s.database->Flush();
    // The files as a process killed now leaves them.
    StoragePlace copy;
    // The files are copied while the first database is still open, so nothing that its Close would
    // write can help the copy.
    for (const std::string& name : s.place.Files()) std::filesystem::copy_file(s.place / name, copy / name);

    smart_ptr<SchemaDatabase> other = new SchemaDatabase(kStorageDisk);
    other->put_Location(copy.Location("shop"));
    other->MakeSchema();
    other->Open();
    const smart_ptr<I_Schema> schema = other->get_Schema();
    // The row number comes from the object of the first database; it holds for the copy because
    // the files are the same.
    EXPECT_EQ(Utf8(schema->get_PropertyOfItem(table->get_ItemRecID(), kTableName, nullptr)), "kept");
    EXPECT_EQ(schema->get_PropertyOfItem(table->get_ItemRecID(), kDefaultValue, nullptr).length(), 600);
    // This database is not in a `Stored`, so nothing else closes it.
    other->Close();
}

TEST(SchemaOnSysTables, ATextOf504CharactersOrMoreIsKeptInTheLongTextColumn) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> field = s.Child(s.root.get(), kFieldKind);
    struct Case {
        size_t length;
        const char* value;      // "Value" after the write
        const char* textValue;  // "TextValue" after the write
    };
    // The lengths cross the limit in both directions, from 503 to 504, back to 10 and up to 2000,
    // so each write has to clear the column that the previous one filled.
    for (const Case& c : {Case{503, "x", "-"}, Case{504, "-", "x"}, Case{10, "x", "-"}, Case{2000, "-", "x"}}) {
        const std::u16string text = Repeated(u'x', c.length);
        s.schema->put_Property(field.get(), kDefaultValue, String(text));
        bool found = false;
        EXPECT_EQ(s.schema->get_Property(field.get(), kDefaultValue, &found).length(), i32(c.length));
        EXPECT_TRUE(found);
        // One row for the property, its text in one column only.
        const std::vector<std::string> values = Column(s.Items(), "Value");
        const std::vector<std::string> texts = Column(s.Items(), "TextValue");
        // The root, the field and the one property, which is therefore entry 2. A further row
        // would mean that a rewrite added instead of replacing.
        ASSERT_EQ(values.size(), 3u);
        // The first character is enough: "x" for a stored text, "-" for NULL.
        EXPECT_EQ(values[2].substr(0, 1), c.value) << c.length;
        EXPECT_EQ(texts[2].substr(0, 1), c.textValue) << c.length;
    }
    // The long-text column alone, as index styles keep their word lists.
    s.schema->put_TextProperty(field.get(), kMethodText, String("a + b"));
    EXPECT_EQ(Utf8(s.schema->get_TextProperty(field.get(), kMethodText, nullptr)), "a + b");
    EXPECT_EQ(Utf8(s.schema->get_Property(field.get(), kMethodText, nullptr)), "a + b");
    EXPECT_EQ(Column(s.Items(), "Value")[3], "-");
}

TEST(SchemaOnSysTables, ANullTextLeavesTheRowWithoutValueAndAnAbsentPropertyIsNotFound) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    // Starts as true, so that false afterwards proves the call wrote it.
    bool found = true;
    EXPECT_TRUE(s.schema->get_Property(table.get(), kTableName, &found).isEmpty());
    EXPECT_FALSE(found);
    EXPECT_EQ(s.schema->get_LongProperty(table.get(), kTableName, &found), 0);

    s.schema->put_Property(table.get(), kTableName, String("t"));
    // The cast picks the overload that takes a pointer; a null pointer there means NULL, not an
    // empty text.
    s.schema->put_Property(table.get(), kTableName, static_cast<const UChar*>(nullptr));
    EXPECT_TRUE(s.schema->get_Property(table.get(), kTableName, &found).isEmpty());
    // The row stays, but it stores no text, unlike an empty one.
    EXPECT_FALSE(found);
    // Three rows remain, the root, the table and the emptied property, none with a value. The null
    // write blanked the row and did not delete it.
    EXPECT_EQ(Column(s.Items(), "Value"), (std::vector<std::string>{"-", "-", "-"}));
    s.schema->put_Property(table.get(), kTableName, String());
    EXPECT_TRUE(s.schema->get_Property(table.get(), kTableName, &found).isEmpty());
    // An empty text counts as stored: the result looks the same as for NULL, and `found` is the
    // one way to tell them apart.
    EXPECT_TRUE(found);

    // A kind outside the item-kind table is a fault of the caller.
    EXPECT_THROW(s.schema->get_Property(table.get(), 141, &found), xInternalError);
    // 141 is one past the last kind, so the check has to refuse equality too, for writing as for
    // reading.
    EXPECT_THROW(s.schema->put_Property(table.get(), 141, String("t")), xInternalError);

    // Without a row an object answers nothing and `found` stays as it was.
    StoredObject rowless(s.root.get(), kTableKind);
    // Set to true again because the missing row must leave it untouched, unlike the absent
    // property above, which set it to false.
    found = true;
    EXPECT_TRUE(s.schema->get_Property(&rowless, kTableName, &found).isEmpty());
    EXPECT_TRUE(found);
}

// A read-only schema refuses the write (0x51503): the change could live only until the close.
TEST(SchemaOnSysTables, PropertiesAreWrittenOnlyToAnOpenWritableSchemaForAnObjectWithARow) {
    enum Variant { kClosed, kReadOnly, kNoRow };
    for (Variant variant : {kClosed, kReadOnly, kNoRow}) {
        Stored s;
        s.database->Create();
        s.root->Save(false);
        smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
        StoredObject rowless(s.root.get(), kTableKind);
        // With `kNoRow` the target is an object that was never saved; the other two variants use a
        // saved one, so that just the state of the schema can stop the write.
        I_SchemaStorable* target = variant == kNoRow ? &rowless : table.get();
        if (variant == kClosed) s.schema->Close();
        // Set after the rows were made, since the setup itself has to write.
        if (variant == kReadOnly) s.database->put_ReadOnly(true);
        // The read-only case reports an error, while a closed schema or an object without a row
        // ignores the write without one. Code 0 stands for no error.
        const u32 refusal = variant == kReadOnly ? err::kStorageIsReadOnly : 0;
        EXPECT_EQ(test::CodeOf([&] { s.schema->put_Property(target, kTableName, String("t")); }), refusal);
        EXPECT_EQ(test::CodeOf([&] { s.schema->put_LongProperty(target, kTableName, 3); }), refusal);
        EXPECT_EQ(test::CodeOf([&] { s.schema->put_TextProperty(target, kTableName, String("t")); }), refusal);
        if (variant == kClosed) {
            // A closed schema answers a search with a null set, so callers must test the result
            // before using it.
            EXPECT_FALSE(s.schema->FindItems(1, kTableKind));
            s.schema->Open();
        }
        // The root and the table: none of the three writes left a row in any variant.
        EXPECT_EQ(s.Items().get_RecordCount(), 2u) << variant;
        EXPECT_EQ(rowless.get_ItemRecID(), 0u);
        // Lifted before the destructor closes the database, which then closes as a writable one.
        s.database->put_ReadOnly(false);
    }
}

TEST(SchemaOnSysTables, RemovingAnItemRemovesEveryRowBelowIt) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    s.schema->put_LongProperty(s.root.get(), kDateBound, 20);
    smart_ptr<StoredObject> first = s.Child(s.root.get(), kTableKind);
    smart_ptr<StoredObject> second = s.Child(s.root.get(), kTableKind);
    std::vector<smart_ptr<StoredObject>> fields;
    // By the end of the setup there are 11 rows: the root and its property, two tables, three
    // fields with a name each, and the name of the second table.
    for (int i = 0; i < 3; ++i) {
        fields.push_back(s.Child(first.get(), kFieldKind));
        s.schema->put_Property(fields.back().get(), kFieldName, String("f"));
    }
    s.schema->put_Property(second.get(), kTableName, String("kept"));
    const smart_ptr<BitSet> found = s.schema->FindItems(first->get_ItemRecID(), kFieldKind);
    ASSERT_TRUE(found);
    std::vector<RecID> rows;
    found->ForEach_1_Bit([&](RecID rec) { rows.push_back(rec); });
    // The bits are visited from low to high, which here is the order in which the fields were
    // made.
    EXPECT_EQ(rows,
              (std::vector<RecID>{fields[0]->get_ItemRecID(), fields[1]->get_ItemRecID(), fields[2]->get_ItemRecID()}));

    s.schema->RemoveItem(first.get());
    // The removed object forgets its row number, so it cannot later address a row that took over
    // the slot.
    EXPECT_EQ(first->get_ItemRecID(), 0u);
    // Of the 11 rows 7 go: the first table, its three fields and their three names.
    EXPECT_EQ(s.Items().get_RecordCount(), 4u);  // the database, its property, the second table and its name
    EXPECT_FALSE(s.schema->FindItems(1, kTableKind)->Include(rows[0]));
    EXPECT_EQ(s.schema->FindItems(1, kTableKind)->get_Count(), 1u);

    // New rows fill the freed slots; what they hold is theirs alone.
    smart_ptr<StoredObject> third = s.Child(s.root.get(), kTableKind);
    s.schema->put_Property(third.get(), kTableName, String("new"));
    bool present = true;
    // The slot of the first field may hold a new row by now. The old name must not be found under
    // its number, whoever owns the slot.
    EXPECT_TRUE(s.schema->get_PropertyOfItem(rows[0], kFieldName, &present).isEmpty());
    EXPECT_FALSE(present);
    EXPECT_EQ(Utf8(s.schema->get_Property(third.get(), kTableName, nullptr)), "new");
    EXPECT_EQ(Utf8(s.schema->get_Property(second.get(), kTableName, nullptr)), "kept");
    // The object's row number is 0 by now, so this searches for fields without a parent, and there
    // are none.
    EXPECT_FALSE(s.schema->FindItems(first->get_ItemRecID(), kFieldKind));
}

// What the schema finds under each row: the rows of each kind and the names.
std::vector<std::string> Findings(Stored& s, u32 lastRow) {
    // A line lists the tables, then the fields, then both names. A root with tables in rows 2 and
    // 4 gives "1: 2 4 | | - -".
    std::vector<std::string> found;
    // Starts at 0 to include items without a parent. Numbers of free slots and of property rows
    // are asked as well, and must also answer the same after reopening.
    for (u32 parent = 0; parent <= lastRow; ++parent) {
        std::string line = std::to_string(parent) + ":";
        for (const SchemaKind kind : {kTableKind, kFieldKind}) {
            if (const smart_ptr<BitSet> rows = s.schema->FindItems(parent, kind))
                rows->ForEach_1_Bit([&](RecID rec) { line += " " + std::to_string(rec); });
            // Added even when the search gave a null set, so that tables and fields stay in their
            // places in the line.
            line += " |";
        }
        for (const SchemaKind kind : {kTableName, kFieldName}) {
            bool present = false;
            const String name = s.schema->get_PropertyOfItem(parent, kind, &present);
            line += present ? " " + Utf8(name) : " -";
        }
        found.push_back(line);
    }
    return found;
}

TEST(SchemaOnSysTables, OpeningFindsTheRowsThatTheSchemaFoundBeforeItClosed) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    std::vector<smart_ptr<StoredObject>> tables;
    for (int t = 0; t < 3; ++t) {
        // Each table brings eight rows: itself, its name, three fields and their names. With the
        // root that makes 25.
        tables.push_back(s.Child(s.root.get(), kTableKind));
        s.schema->put_Property(tables.back().get(), kTableName, String("t") + String().setInt(t));
        for (int f = 0; f < 3; ++f) {
            smart_ptr<StoredObject> field = s.Child(tables.back().get(), kFieldKind);
            // The number tells table and field: field 1 of table 2 is "f21".
            s.schema->put_Property(field.get(), kFieldName, String("f") + String().setInt(t * 10 + f));
        }
    }
    // Freed slots taken again put rows of one parent out of the order of their numbers.
    s.schema->RemoveItem(tables[0].get());
    // Takes a slot freed by the first table, so this field has a lower number than its older
    // siblings and its parent.
    smart_ptr<StoredObject> field = s.Child(tables[2].get(), kFieldKind);
    s.schema->put_Property(field.get(), kFieldName, String("late"));
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    s.schema->put_Property(table.get(), kTableName, String("last"));
    // The live count would be too small a bound. 25 rows less 8 removed plus 4 added leaves 21
    // live, while rows of the last table still have numbers up to 25.
    const u32 lastRow = s.Items().get_PhysicalRecordCount();
    const std::vector<std::string> before = Findings(s, lastRow);
    // Makes sure the list really shows the late field as a row without children but with a name.
    // Otherwise two equally empty lists would pass the comparison below.
    ASSERT_NE(std::find(before.begin(), before.end(), std::to_string(field->get_ItemRecID()) + ": | | - late"),
              before.end());

    s.Reopen();
    EXPECT_EQ(Findings(s, lastRow), before);
}

TEST(SchemaOnSysTables, ANumberPropertyReadsAsItsTextParsed) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    // 602 characters, too long for "Value", so the number has to be parsed from the long-text
    // column. The two cases with it reach that column through either write function.
    const std::u16string longNumber = u"17" + Repeated(u' ', 600);
    struct Case {
        std::u16string text;
        bool isLong;
    };
    const std::vector<Case> cases = {
        {u"42", false},
        {u"-7", false},
        {u" 12", false},
        {u"12abc", false},
        {u"", false},
        {u"x", false},
        {u"4294967295", false},
        {u"99999999999999999999", false},
        {Repeated(u'1', 40), false},
        {longNumber, true},
        {longNumber, false},
    };
    for (const Case& c : cases) {
        if (c.isLong)
            s.schema->put_TextProperty(s.root.get(), kDateBound, String(c.text));
        else
            s.schema->put_Property(s.root.get(), kDateBound, String(c.text));
        // The first pass reads what this schema has just written, the second what a new one loads
        // from the files. The reopening after the second pass leaves an open database for the next
        // case.
        for (int pass = 0; pass < 2; ++pass) {
            bool asText = false;
            bool asNumber = false;
            // The text's own `parseInt` is the measure, not a constant. What counts is that both
            // ways agree, also for texts that overflow or are no number.
            const i32 expected = s.schema->get_Property(s.root.get(), kDateBound, &asText).parseInt();
            EXPECT_EQ(s.schema->get_LongProperty(s.root.get(), kDateBound, &asNumber), expected)
                << Utf8(String(c.text));
            EXPECT_EQ(s.schema->get_LongPropertyOfItem(1, kDateBound, nullptr), expected);
            EXPECT_EQ(asNumber, asText);
            s.Reopen();
        }
    }
    const UChar* none = nullptr;
    // NULL through both write functions leaves neither column with a text, so the number reads as
    // 0 and not found.
    s.schema->put_Property(s.root.get(), kDateBound, none);
    s.schema->put_TextProperty(s.root.get(), kDateBound, none);
    bool found = true;
    EXPECT_EQ(s.schema->get_LongProperty(s.root.get(), kDateBound, &found), 0);
    EXPECT_FALSE(found);
}

// While the schema loads, properties come from one read of every row; they must be what a read
// of the row gives, for texts that are numbers, that are not, that are empty, NULL or long,
// among rows that were deleted, and a property written during the load reads as written.
TEST(SchemaOnSysTables, APropertyReadsTheSameWhileTheSchemaLoads) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    const std::vector<std::u16string> texts = {u"42",
                                               u"-7",
                                               u" 12",
                                               u"12abc",
                                               u"",
                                               u"x",
                                               u"4294967295",
                                               u"99999999999999999999",
                                               Repeated(u'1', 32),
                                               Repeated(u'1', 33)};
    std::vector<RecID> items;
    std::vector<smart_ptr<StoredObject>> gone;
    // Ten tables take the texts, number 10 gets a NULL name, number 11 a long one, and number 12
    // no name row at all.
    for (size_t i = 0; i < texts.size() + 3; ++i) {
        smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
        if (i < texts.size())
            s.schema->put_Property(table.get(), kTableName, String(texts[i]));
        else if (i == texts.size())
            s.schema->put_Property(table.get(), kTableName, static_cast<const UChar*>(nullptr));
        else if (i == texts.size() + 1)
            s.schema->put_TextProperty(table.get(), kTableName, String(u"17" + Repeated(u' ', 600)));
        items.push_back(table->get_ItemRecID());
        // A deleted neighbour leaves a hole among the rows.
        smart_ptr<StoredObject> neighbour = s.Child(s.root.get(), kTableKind);
        s.schema->put_Property(neighbour.get(), kTableName, String("5"));
        gone.push_back(neighbour);
    }
    // Removes every second neighbour, 7 of 13. The others stay live with the name "5", which would
    // show up if a read slipped to a nearby row.
    for (size_t i = 0; i < gone.size(); i += 2) s.schema->RemoveItem(gone[i].get());
    s.Reopen();
    struct Read {
        std::string text;
        bool found = false;
        i32 number = 0;
        bool numberFound = false;
    };
    auto read = [&](RecID item) {
        Read r;
        r.text = Utf8(s.schema->get_PropertyOfItem(item, kTableName, &r.found));
        r.number = s.schema->get_LongPropertyOfItem(item, kTableName, &r.numberFound);
        return r;
    };
    std::vector<Read> expected;
    // Read before `BeginLoad`, so these results come from the ordinary way of reading and serve as
    // the measure for the reads during the load.
    for (const RecID item : items) {
        Read r;
        const String text = s.schema->get_PropertyOfItem(item, kTableName, &r.found);
        r.text = Utf8(text);
        r.number = text.parseInt();
        r.numberFound = r.found;
        expected.push_back(r);
    }
    SysItem& rows = s.schema->get_Items();
    // From here to `EndLoad` properties are answered from the one read of all rows.
    rows.BeginLoad();
    for (size_t i = 0; i < items.size(); ++i) {
        const Read r = read(items[i]);
        EXPECT_EQ(r.text, expected[i].text) << "item " << i;
        EXPECT_EQ(r.found, expected[i].found) << "item " << i;
        EXPECT_EQ(r.number, expected[i].number) << "item " << i;
        EXPECT_EQ(r.numberFound, expected[i].numberFound) << "item " << i;
    }
    smart_ptr<StoredObject> written = new StoredObject(s.root.get(), kTableKind);
    // A new object takes over the row number of the first item, because the object made earlier
    // belongs to the schema from before the reopening.
    written->put_ItemRecID(items[0]);
    written->put_Schema(s.database->get_Schema());
    s.schema->put_Property(written.get(), kTableName, String("1234"));
    // The load had read "42" for this item; the write must replace that, not just the row in the
    // table.
    EXPECT_EQ(read(items[0]).number, 1234);
    rows.EndLoad();
    EXPECT_EQ(read(items[0]).number, 1234);
    // The neighbouring item must be unaffected by the write and by the end of the load.
    EXPECT_EQ(read(items[1]).number, -7);
}

// A damaged file may hold two rows of one property under one object: the lowest is the one
// read, while the schema loads as after it, and with the lower one gone, the other.
TEST(SchemaOnSysTables, TheLowestOfTwoRowsOfAPropertyIsReadWhileTheSchemaLoads) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    SysItem& rows = s.schema->get_Items();
    const RecID item = table->get_ItemRecID();
    // The rows are added directly, because `put_Property` would find the first row and reuse it.
    const RecID lower = rows.AddItemRow(item, kTableName);
    const RecID higher = rows.AddItemRow(item, kTableName);
    ASSERT_LT(lower, higher);
    auto expect = [&](RecID expected) {
        // Each call begins a new load, so the second call must see that the lower row has been
        // deleted.
        rows.BeginLoad();
        EXPECT_EQ(rows.FindRow(item, kTableName), expected);
        // The item has no child of this kind, and the next line asks under a parent that does not
        // exist; both answer 0, the number of no row.
        EXPECT_EQ(rows.FindRow(item, kTableKind), 0u);
        EXPECT_EQ(rows.FindRow(item + 1000, kTableName), 0u);
        rows.EndLoad();
        EXPECT_EQ(rows.FindRow(item, kTableName), expected);
    };
    expect(lower);
    rows.DeleteItemRow(lower);
    expect(higher);
}

bool FileHolds(const std::string& path, const std::vector<u8>& bytes) {
    // Matches at any offset, odd or even. The tests drop the database first, so that what its
    // Close writes is in the file.
    const std::vector<u8> all = FileBytes(path, 0, size_t(1) << 30);
    return std::search(all.begin(), all.end(), bytes.begin(), bytes.end()) != all.end();
}

TEST(SchemaOnSysTables, TextIsStoredAsUtf16InTheByteOrderOfTheDescriptionVolume) {
    // Two characters whose bytes are all distinct and not zero.
    const String name(u"\u4e2d\u6587");
    // U+4E2D is 2D 4E with the low byte first and 4E 2D with the high byte first; U+6587 is 87 65
    // or 65 87.
    const std::vector<u8> little{0x2d, 0x4e, 0x87, 0x65}, big{0x4e, 0x2d, 0x65, 0x87};
    for (bool swapped : {false, true}) {
        Stored s;
        // Has to come before Create, which writes the first texts.
        s.database->get_DbStorage()->put_IsByteSwapped(swapped);
        s.database->Create();
        s.root->Save(false);
        smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
        s.schema->put_Property(table.get(), kTableName, name);
        for (I_TableEx* system : {&s.Items(), &s.Description()}) {
            // Field 2 is the character column of both tables, "Value" in one and "ColumnName" in
            // the other.
            auto* text = static_cast<I_Localizable*>(system->get_Field(u16(2))->QueryInterface(I_Localizable::kIID));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(Utf8(text->get_StorageEncoding()), swapped ? "UTF-16BE" : "UTF-16");
        }
        s.Reopen();
        // Row 2 is the table, saved right after the root.
        EXPECT_TRUE(s.schema->get_PropertyOfItem(2, kTableName, nullptr) == name);
        s.Drop();
        // Exactly one of the two orders may be in the file, so finding the wrong one fails as
        // surely as missing the right one.
        EXPECT_EQ(FileHolds(s.place / "shop.kdb", big), swapped) << swapped;
        EXPECT_EQ(FileHolds(s.place / "shop.kdb", little), !swapped) << swapped;
    }
}

struct Ciphers {
    // Declared before the two ciphers because members are initialised in this order and both are
    // made from the key.
    smart_ptr<EncryptionKey> key = new EncryptionKey("structure", 9);
    smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
    smart_ptr<I_Encryptor> decryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kDecrypt);
};

// The record-slot map of "sysItemDescription": 141 live rows, the highest 141, then bits 1
// to 141 set.
std::vector<u8> DescriptionSlots() {
    std::vector<u8> bytes{0x8D, 0, 0, 0, 0x8D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 17 full bytes give 136 bits, and the five low bits of 0x1F bring them to 141.
    bytes.insert(bytes.end(), 17, 0xFF);
    bytes.push_back(0x1F);
    return bytes;
}

TEST(SchemaOnSysTables, UnderCiphersNoTextNorRecordSlotOfTheSchemaShowsInTheFile) {
    const String name(u"\u4e2d\u6587");
    const std::vector<u8> stored{0x2d, 0x4e, 0x87, 0x65};
    // The length is passed because the text contains zero bytes, at the first of which it would
    // otherwise end: 11 characters of two bytes make 22.
    const std::string kindName("T\0r\0i\0g\0g\0e\0r\0T\0e\0x\0t\0", 22);
    const std::vector<u8> description(kindName.begin(), kindName.end());
    enum Way { kPlain, kFromTheStart, kRecodedLater };
    // The plain way is the control: the same bytes must be found there, or their absence under
    // ciphers would prove nothing.
    for (Way way : {kPlain, kFromTheStart, kRecodedLater}) {
        Ciphers ciphers;
        Stored s;
        // Set before Create, so that the description rows are already written through the cipher.
        if (way == kFromTheStart) s.schema->put_Encryptors(ciphers.encryptor, ciphers.decryptor);
        s.database->Create();
        s.root->Save(false);
        smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
        s.schema->put_Property(table.get(), kTableName, name);
        if (way == kRecodedLater) {
            s.database->Flush();
            // What the file holds is recoded first and the pair is set afterwards for later reads
            // and writes. The flush before it brings the rows written so far into the storage.
            s.schema->Reencrypt(ciphers.encryptor, nullptr);
            s.schema->put_Encryptors(ciphers.encryptor, ciphers.decryptor);
        }
        s.Drop();
        const bool plain = way == kPlain;
        EXPECT_EQ(FileHolds(s.place / "shop.kdb", stored), plain) << way;
        EXPECT_EQ(FileHolds(s.place / "shop.kdb", description), plain) << way;
        EXPECT_EQ(FileHolds(s.place / "shop.kdb", DescriptionSlots()), plain) << way;

        // Not `Reopen`, because the ciphers have to be set between making the database and opening
        // it.
        s.Make();
        if (!plain) s.schema->put_Encryptors(ciphers.encryptor, ciphers.decryptor);
        s.database->Open();
        EXPECT_EQ(s.Description().get_RecordCount(), 141u);
        EXPECT_TRUE(s.schema->get_PropertyOfItem(2, kTableName, nullptr) == name) << way;
    }
}

TEST(SchemaOnSysTables, RemovingAnItemOfARingOfParentsEnds) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    smart_ptr<StoredObject> outer = s.Child(s.root.get(), kTableKind);
    smart_ptr<StoredObject> inner = s.Child(outer.get(), kFieldKind);
    // A damaged file: the outer item's parent is the inner one.
    I_TableEx& items = s.Items();
    // Makes the outer row current and changes its parent alone; the other columns keep their
    // values. Now each of the two rows is the parent of the other.
    items.put_RecID(outer->get_ItemRecID());
    items.get_FieldEx(String("ParentPtr"))->get_ValueForChange(kKeepOldValue)->put_ULong(inner->get_ItemRecID());
    items.UpdateRecord(0);
    const u32 outerRow = outer->get_ItemRecID();
    // The new schema learns the parents from the damaged rows, not from what it knew while they
    // were written.
    s.Reopen();
    StoredObject again(nullptr, kTableKind);
    again.put_ItemRecID(outerRow);
    s.schema->RemoveItem(&again);
    // Only the root is left. Each row of the ring was removed once, and the walk ended although
    // following the parents never would.
    EXPECT_EQ(s.Items().get_RecordCount(), 1u);
    EXPECT_FALSE(s.schema->FindItems(outerRow, kFieldKind));
}

// Takes the Trigger kind and its properties out of a new description and puts a row of an
// unknown code into the kind's slot, as an older file may have them.
void DropTriggerKinds(Stored& s) {
    I_TableEx& description = s.Description();
    // Records 133 to 141 are the nine properties of the kind in record 15, which goes next.
    for (RecID rec = 141; rec >= 133; --rec) description.DeleteRecord(rec);
    description.DeleteRecord(15);
    description.SetBlank(kKeepOldValue);
    description.get_FieldEx(String("Kind"))->get_ValueForChange(kKeepOldValue)->put_Long(-9999);
    // The new row must land in the lowest free slot, 15, where the kind was. The description then
    // has 141 - 10 + 1 = 132 rows.
    ASSERT_EQ(description.AddRecord(), 15u);
}

TEST(SchemaOnSysTables, OpeningAWritableFileAddsTheKindsItsDescriptionLacks) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    DropTriggerKinds(s);
    s.Reopen();
    const std::vector<std::string> kinds = Column(s.Description(), "Kind");
    const std::vector<std::string> parents = Column(s.Description(), "ParentPtr");
    // The 132 rows plus the ten kinds that were missing. The row with the unknown code stays.
    ASSERT_EQ(kinds.size(), 142u);
    // The kind takes the first free slot, its properties the following ones.
    EXPECT_EQ(kinds[132], "-15");
    EXPECT_EQ(kinds[141], "-1509");
    // The properties refer to record 133, where their kind is now, not to 15. So a kind must be
    // found by its code, since its record number can differ between files.
    for (size_t row = 133; row < 142; ++row) EXPECT_EQ(parents[row], "133");
    // A trigger's properties can be stored again.
    smart_ptr<StoredObject> trigger = s.Child(s.root.get(), schema_kind::kTrigger);
    EXPECT_NE(trigger->get_ItemRecID(), 0u);
    // Kind 140, the trigger's last property, is described by record 142 in this file, not 141, and
    // still has to be stored and read.
    s.schema->put_Property(trigger.get(), 140, String("BEGIN END"));
    EXPECT_EQ(Utf8(s.schema->get_Property(trigger.get(), 140, nullptr)), "BEGIN END");
}

TEST(SchemaOnSysTables, AReadOnlyDatabaseOpensItsDescriptionAsItIs) {
    Stored s;
    s.database->Create();
    DropTriggerKinds(s);
    s.Drop();
    s.Make();
    // Set before Open, since opening is when missing kinds would be added; hence Drop and Make by
    // hand instead of `Reopen`.
    s.database->put_ReadOnly(true);
    s.database->Open();
    EXPECT_EQ(s.Description().get_RecordCount(), 132u);
    // A kind the description lacks gets no row.
    smart_ptr<StoredObject> trigger = new StoredObject(s.root.get(), schema_kind::kTrigger);
    // Returns 0 instead of throwing, and the object stays without a row.
    EXPECT_EQ(s.schema->AddItem(trigger.get()), 0u);
    EXPECT_EQ(trigger->get_ItemRecID(), 0u);
    s.database->put_ReadOnly(false);
}

// An object that stores its name and loads its children of one kind as objects like itself.
class Named final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable> {
public:
    Named(I_SchemaStorable* owner, SchemaKind kind, std::string name = "")
        : Unknown_Over(owner, kind), name(std::move(name)) {}

    // Stores the name under the property that fits the object's kind, which adds one row to the
    // object's own.
    void StoreProperties() override { get_Schema()->put_Property(this, NameKind(), String(name.c_str())); }
    void LoadProperties() override {
        // Keeps the flag as it is while the hook runs, because it is false again once the load has
        // ended.
        loadedWhileLoading = get_IsLoading();
        name = Utf8(get_Schema()->get_Property(this, NameKind(), nullptr));
    }
    void LoadChildren() override {
        // Goes down from database to tables to fields; a field has no children and ends the
        // recursion.
        if (get_SchemaKind() != kFieldKind)
            LoadChildrenOfKind(get_SchemaKind() == kDatabaseKind ? kTableKind : kFieldKind);
    }
    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32) override {
        // The list shares ownership of the child, so the loaded tree lives on for `Tree` after the
        // load.
        children.push_back(new Named(this, kind));
        return children.back();
    }

    // The names below this object, depth first.
    std::string Tree() const {
        std::string tree = name;
        if (!children.empty()) {
            tree += "(";
            // A space follows each child but the last, so a root "7" with two tables gives
            // "7(orders people)".
            for (const auto& child : children) tree += child->Tree() + (child == children.back() ? "" : " ");
            tree += ")";
        }
        return tree;
    }

    std::string name;
    bool loadedWhileLoading = false;
    std::vector<smart_ptr<Named>> children;

private:
    SchemaKind NameKind() const {
        // The database object has no name property among the kinds above and uses "DateBound", a
        // Long; its name in the tests is therefore a number.
        return get_SchemaKind() == kTableKind ? kTableName : get_SchemaKind() == kFieldKind ? kFieldName : kDateBound;
    }
};

TEST(SchemaStorableOnSysTables, ASavedTreeLoadsBackFromTheSystemTablesInRowOrder) {
    Stored s;
    s.database->Create();
    smart_ptr<Named> root = new Named(nullptr, kDatabaseKind, "7");
    root->put_Schema(s.database->get_Schema());
    root->Save(false);
    smart_ptr<Named> orders = new Named(root.get(), kTableKind, "orders");
    smart_ptr<Named> people = new Named(root.get(), kTableKind, "people");
    orders->Save(false);
    people->Save(false);
    for (const char* name : {"id", "total"}) {
        smart_ptr<Named> field = new Named(orders.get(), kFieldKind, name);
        // Saving twice, with either argument, must not double the rows; the count of 10 below
        // would show it.
        field->Save(true);
        field->Save(false);
    }
    const u32 rows = s.Items().get_RecordCount();
    EXPECT_EQ(rows, 10u);  // five objects, five names

    s.Reopen();
    smart_ptr<Named> again = new Named(nullptr, kDatabaseKind);
    again->put_Schema(s.database->get_Schema());
    // The object needs both the schema and its row number before Load, which finds properties and
    // children by that number.
    again->put_ItemRecID(1);
    again->Load();
    // Tables and fields come back in the order of their rows, which is the order of saving here.
    EXPECT_EQ(again->Tree(), "7(orders(id total) people)");
    // The flag must hold even for a grandchild, two levels below the object whose Load was called.
    EXPECT_TRUE(again->children[0]->children[1]->loadedWhileLoading);
    EXPECT_FALSE(again->get_IsLoading());
    EXPECT_EQ(s.Items().get_RecordCount(), rows);
}

TEST(SchemaStorableOnSysTables, AnObjectWhoseOwnerHasNoRowIsSavedWithoutParent) {
    Stored s;
    s.database->Create();
    smart_ptr<Named> root = new Named(nullptr, kDatabaseKind);
    root->put_Schema(s.database->get_Schema());
    smart_ptr<Named> table = new Named(root.get(), kTableKind, "loose");
    // The root was never saved and has row 0, so the table is written with parent 0 instead of
    // being refused.
    table->Save(false);
    const smart_ptr<BitSet> top = s.schema->FindItems(0, kTableKind);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->Include(table->get_ItemRecID()));
    // The table is the first item saved here, so it is entry 0.
    EXPECT_EQ(Column(s.Items(), "ParentPtr")[0], "0");
}

}  // namespace
}  // namespace kor::test
