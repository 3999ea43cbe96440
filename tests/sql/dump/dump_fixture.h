#pragma once

// An SQL database in RAM with tables made through the kernel's interfaces, and the dump files
// its SQL dumps write, read back as bytes or as UTF-16 text.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"
#include "sql/expressions/sql_compilers.h"

namespace kor::test {

class SqlDumpTest : public testing::Test {
protected:
    SqlDumpTest()
        : sql(ksql::CreateSqlDatabase(kStorageRAM)),
          db(query_interface<I_Database>(sql.get())),
          ex(query_interface<I_DatabaseEx>(sql.get())) {
        ksql::InstallSqlCompilers();  // identity fields are calculated from their record's id
        db->put_Location(place.Location("db"));
        db->Create();
    }
    ~SqlDumpTest() override {
        if (db->get_IsOpen()) db->Close();
    }

    smart_ptr<I_TableEx> Table(const char* name) const {
        return ex->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    static smart_ptr<I_FieldEx> Field(const smart_ptr<I_TableEx>& table, const char* name, VALUE_TYPE type,
                                      u16 flags = kFieldNullable, u32 length = 0) {
        smart_ptr<I_PropertyContainer> properties;
        if (length != 0) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(length));
        }
        return table->AddFieldEx(String(name), type, flags, properties);
    }
    static smart_ptr<I_FieldEx> Pointer(const smart_ptr<I_TableEx>& owner, const smart_ptr<I_TableEx>& target,
                                        const char* name) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        return owner->AddFieldEx(String(name), kTypeObjectPtr, kFieldNullable | kFieldIndexed, properties);
    }
    smart_ptr<I_Link> Binary(const char* name, const smart_ptr<I_TableEx>& left, const smart_ptr<I_TableEx>& right) {
        return db->CreateLink(
            String(name), kLinkBinary,
            smart_ptr<I_PropertyContainer>(
                Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                              smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), kManyRecords,
                                              kManyRecords, kOnDeletionSetNull, kStorageDefault)
                    .get()),
            false, true);
    }
    smart_ptr<I_Link> ForeignKey(const char* name, const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr) {
        return db->CreateLink(
            String(name), kLinkOnValues,
            smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(smart_ptr<I_Unknown>(key.get()),
                                                                        smart_ptr<I_Unknown>(ptr.get()),
                                                                        kOnDeletionSetNull, kOnUpdateCascade)
                                               .get()),
            false, true);
    }

    // Adds a record; each value is given as text, nullptr for NULL.
    static RecID Add(const smart_ptr<I_TableEx>& table, std::initializer_list<const char*> values) {
        table->SetBlank(kKeepOldValue);
        u16 position = 0;
        for (const char* text : values) {
            const smart_ptr<I_Field> field = table->get_Field(++position);
            if (text == nullptr) {
                field->put_IsNull(true, kKeepOldValue);
                continue;
            }
            const smart_ptr<I_Value> value = field->get_ValueForChange(kKeepOldValue);
            value->put_IsNull(false);
            value->put_String(text, text + std::char_traits<char>::length(text));
        }
        return table->AddRecord();
    }

    std::string FileBytes(const char* name) const {
        std::ifstream in(place / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::u16string FromUtf16(const std::string& bytes) {
        std::u16string text(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        return text;
    }
    static std::string ToUtf16(const std::u16string& text) {
        std::string bytes;
        for (const char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    // The whole database, or one table, dumped as UTF-16 without a mark.
    std::u16string Dumped(EDumpData data, const smart_ptr<I_Table>& table = nullptr) {
        if (table)
            db->DumpTable(table, place.Location("dump.sql"), kDumpSql, data, false, kLineEndCrLf, "utf-16le");
        else
            db->Dump(place.Location("dump.sql"), kDumpSql, data, false, kLineEndCrLf, "utf-16le");
        return FromUtf16(FileBytes("dump.sql"));
    }

    StoragePlace place;
    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_DatabaseEx> ex;
};

inline std::u16string U(const std::string& text) {
    std::u16string wide;
    for (const unsigned char c : text) wide += static_cast<char16_t>(c);
    return wide;
}

}  // namespace kor::test
