#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/schema/item_kinds.h"
#include "database/schema/schema_database.h"
#include "database/schema/schema_on_sys_tables.h"
#include "database/storage/storage_place.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor::test {
namespace {

// Row numbers of the item-kind table used below.
constexpr SchemaKind kDatabaseKind = schema_kind::kDatabase;
constexpr SchemaKind kTableKind = schema_kind::kTable;
constexpr SchemaKind kFieldKind = schema_kind::kField;
constexpr SchemaKind kDateBound = 24;     // Database "DateBound", a Long
constexpr SchemaKind kTableName = 49;     // Table "Name"
constexpr SchemaKind kFieldName = 58;     // Field "Name"
constexpr SchemaKind kDefaultValue = 79;  // Field "DefaultValue"
constexpr SchemaKind kMethodText = 74;    // Field "MethodText", a Text

std::u16string Repeated(char16_t unit, size_t count) { return std::u16string(count, unit); }

std::string Utf8(const String& text) { return text.toUTF8(); }

// The stored values of one column of a system table, row by row; "-" for NULL.
std::vector<std::string> Column(I_TableEx& table, const char* name) {
    std::vector<std::string> values;
    smart_ptr<I_FieldEx> field = table.get_FieldEx(String(name));
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    const smart_ptr<BitSet> rows = table.SelectAllRecords();
    if (!rows) return values;
    rows->ForEach_1_Bit([&](RecID rec) {
        field->ReadRecValue(rec, value);
        if (value->get_IsNull()) {
            values.push_back("-");
            return;
        }
        String text;
        const i32 units = i32(value->get_StringLength());
        value->get_String(text.getBuffer(units + 1), units + 1);
        text.releaseBuffer(units);
        values.push_back(text.toUTF8());
    });
    return values;
}

// A database with its schema over files in a fresh folder, and the objects it stores.
struct Stored {
    StoragePlace place;
    smart_ptr<SchemaDatabase> database;
    Schema_OnSysTables* schema = nullptr;
    smart_ptr<StoredObject> root;

    explicit Stored(EStorageType type = kStorageDisk) { Make(type); }
    ~Stored() { Drop(); }

    void Make(EStorageType type = kStorageDisk) {
        database = new SchemaDatabase(type);
        database->put_Location(place.Location("shop"));
        database->MakeSchema();
        schema = static_cast<Schema_OnSysTables*>(database->get_Schema().get());
        root = new StoredObject(nullptr, kDatabaseKind);
        root->put_Schema(database->get_Schema());
    }
    void Drop() {
        if (database && database->get_IsOpen()) database->Close();
        root = nullptr;
        schema = nullptr;
        database = nullptr;
    }
    // Closes, then opens the files with a new database object, as a new process does.
    void Reopen() {
        Drop();
        Make();
        database->Open();
        root->put_ItemRecID(1);
    }
    smart_ptr<StoredObject> Child(I_SchemaStorable* owner, SchemaKind kind) {
        smart_ptr<StoredObject> child = new StoredObject(owner, kind);
        child->Save(false);
        return child;
    }
    I_TableEx& Items() const { return schema->get_Items().get_Table(); }
    I_TableEx& Description() const { return schema->get_Items().get_Description().get_Table(); }
};

TEST(SchemaOnSysTables, MakesTheSystemTablesFirstWithTheirColumns) {
    Stored s;
    const auto& tables = s.database->get_MadeTables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Utf8(tables[0]->get_Name()), "sysItemDescription");
    EXPECT_EQ(tables[0]->get_ID(), 1);
    EXPECT_EQ(Utf8(tables[1]->get_Name()), "sysItem");
    EXPECT_EQ(tables[1]->get_ID(), 2);
    for (const auto& table : tables) EXPECT_TRUE(table->get_IsSystem());

    struct Expected {
        const char* name;
        VALUE_TYPE type;
        bool nullable, indexed, unique;
    };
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
    EXPECT_EQ(tables[0]->get_Field(2)->get_MaxLength(), 504u);
    EXPECT_EQ(tables[1]->get_Field(2)->get_MaxLength(), 504u);
    EXPECT_EQ(s.schema->get_SystemTableCount(), 2u);
    EXPECT_EQ(s.schema->get_SystemLinkCount(), 0u);
    EXPECT_EQ(s.schema->get_SystemIndexCount(), 5u);
}

TEST(SchemaOnSysTables, ANewSchemaDescribesEveryItemKindInTableOrder) {
    Stored s;
    s.database->Create();
    EXPECT_TRUE(s.schema->get_IsOpen());
    const std::vector<std::string> kinds = Column(s.Description(), "Kind");
    const std::vector<std::string> names = Column(s.Description(), "ColumnName");
    const std::vector<std::string> types = Column(s.Description(), "ColumnType");
    const std::vector<std::string> parents = Column(s.Description(), "ParentPtr");
    ASSERT_EQ(kinds.size(), 141u);
    for (size_t row = 0; row < 141; ++row) {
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
    EXPECT_EQ(parents[140], "15");
    EXPECT_EQ(parents[16], "0");
}

TEST(SchemaOnSysTables, PropertiesComeBackInANewDatabaseObjectAndOpeningAddsNoRow) {
    Stored s;
    s.database->Create();
    s.root->Save(false);
    ASSERT_EQ(s.root->get_ItemRecID(), 1u);
    smart_ptr<StoredObject> table = s.Child(s.root.get(), kTableKind);
    s.schema->put_LongProperty(s.root.get(), kDateBound, 30);
    s.schema->put_Property(table.get(), kTableName, String("first"));
    s.schema->put_Property(table.get(), kTableName, String("customers"));
    const std::u16string longText = Repeated(u'x', 504) + u"end";
    s.schema->put_Property(table.get(), kDefaultValue, String(longText));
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

    s.Reopen();
    EXPECT_EQ(s.Items().get_RecordCount(), rows);
}

}  // namespace
}  // namespace kor::test
