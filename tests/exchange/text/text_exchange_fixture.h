#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kor/kor.h"
#include "kshared/io/text_stream.h"
#include "kshared/values/hex_text.h"
#include "support/sql_database_test.h"

namespace kor::test {

// A database on disk for the delimited-text tests, with helpers that build tables, write and
// read files byte for byte, and read records back as text.
class TextExchangeTest : public SqlDatabaseTest {
protected:
    struct FieldSpec {
        const char* name;
        VALUE_TYPE type;
        u16 flags = kFieldNullable;
    };

    // A persistent table whose texts and binaries hold up to 300 units.
    smart_ptr<I_Table> NewTable(const char* name, std::initializer_list<FieldSpec> fields) {
        smart_ptr<I_Table> table =
            db->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (const FieldSpec& field : fields) {
            smart_ptr<I_PropertyContainer> properties;
            if (field.type == kTypeString || field.type == kTypeVarChar || field.type == kTypeVarBinary ||
                field.type == kTypeFixedBinary) {
                properties = new PropertyContainer;
                properties->Add(new Prop_MaxLen(300));
            }
            table->AddField(String(field.name), field.type, field.flags, properties);
        }
        return table;
    }

    smart_ptr<const I_PropertyContainer> Options(const char16_t* field, const char16_t* record,
                                                 const char* encoding = nullptr, bool header = false) const {
        smart_ptr<I_PropertyContainer> options = new PropertyContainer;
        if (field != nullptr) options->Add(new PropertyString(String("FieldDelimiter"), String(field)));
        if (record != nullptr) options->Add(new PropertyString(String("RecordDelimiter"), String(record)));
        if (encoding != nullptr) options->Add(new PropertyString(String("Encoding"), String(encoding)));
        if (header) options->Add(new PropertyBoolean(String("HasColumnHeader"), true));
        return options;
    }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(place / name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(place / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Each record as "value|value|...", NULL for a NULL value, BLOB data as hexadecimal digits.
    static std::vector<std::string> Rows(const smart_ptr<I_Table>& table) {
        std::vector<std::string> rows;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
            std::string row;
            for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
                const smart_ptr<I_Field> field = table->get_Field(i);
                if (i > 1) row += "|";
                if (field->get_IsNull()) {
                    row += "NULL";
                } else if (field->get_Type() == kTypeBLOB || field->get_Type() == kTypePicture) {
                    row += DataToHexString(BlobOf(field).data(), u32(BlobOf(field).size())).toUTF8();
                } else {
                    row += field->get_Value()->get_String().toUTF8();
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<u8> BlobOf(const smart_ptr<I_Field>& field) {
        const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(field);
        std::vector<u8> data(blob->get_DataSize());
        if (!data.empty()) blob->ReadData(data.data(), u32(data.size()));
        return data;
    }

    // Adds a record: each value as text, or NULL.
    static void Add(const smart_ptr<I_Table>& table, std::initializer_list<std::optional<std::u16string>> values) {
        table->SetBlank(kChangeWithoutOldValue);
        u16 position = 0;
        for (const std::optional<std::u16string>& value : values) {
            const smart_ptr<I_Field> field = table->get_Field(++position);
            if (!value) continue;
            field->get_ValueForChange(kChangeWithoutOldValue)->put_String(value->data(), value->data() + value->size());
        }
        table->AddRecord();
    }

    // UTF-16 little-endian bytes of a text.
    static std::string Utf16(std::u16string_view text, bool bigEndian = false) {
        std::string bytes;
        for (const char16_t c : text) {
            const char low = char(c & 0xFF), high = char(c >> 8);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    }

    // The text of the warnings log so far; empty before its first line.
    static std::string WarningsText() {
        const smart_ptr<I_TextStream> log = query_interface<I_TextStream>(GetWarningsLog());
        if (!log) return {};
        log->Flush();
        std::ifstream in(log->get_File()->get_Path().toUTF8(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace kor::test
