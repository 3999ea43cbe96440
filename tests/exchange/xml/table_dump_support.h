#pragma once

// A model of table contents for the dump tests: cells of every kind of value, written into a
// table through the field interfaces and read back the same way, so that a loaded table is
// compared with what the test put in, never with the engine's own text of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "database/copy/copy_fixture.h"
#include "kor/blob.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor {

// Parts of dates and times compare by their members.
inline bool operator==(const DateParts& a, const DateParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
inline bool operator==(const TimeParts& a, const TimeParts& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

}  // namespace kor

namespace kor::test {

using Bytes = std::vector<u8>;
struct Stamp {
    DateParts date;
    TimeParts time;
};
inline bool operator==(const Stamp& a, const Stamp& b) { return a.date == b.date && a.time == b.time; }

// NULL is the empty alternative.
using Cell = std::variant<std::monostate, i64, u64, double, std::u16string, Bytes, DateParts, TimeParts, Stamp>;
using Row = std::vector<Cell>;

struct Column {
    const char* name;
    VALUE_TYPE type;
    u32 length = 0;  // texts and binaries
    u16 flags = kFieldNullable;
};

inline smart_ptr<I_FieldEx> AddColumn(const smart_ptr<I_TableEx>& table, const Column& column) {
    smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
    if (column.length != 0) properties->Add(new Prop_MaxLen(column.length));
    return table->AddFieldEx(String(column.name), column.type, column.flags, properties);
}

inline void Put(I_Field& field, const Cell& cell) {
    if (std::holds_alternative<std::monostate>(cell)) {
        field.put_IsNull(true, kKeepOldValue);
        return;
    }
    if (const Bytes* bytes = std::get_if<Bytes>(&cell)) {
        if (auto* blob = dynamic_cast<I_FldBlob*>(&field)) {
            blob->WriteData(bytes->data(), u32(bytes->size()));
            return;
        }
        const smart_ptr<I_Value> value = field.get_ValueForChange(kKeepOldValue);
        dynamic_cast<I_ValueBinary&>(*value).put_Data(bytes->data(), u32(bytes->size()));
        return;
    }
    const smart_ptr<I_Value> value = field.get_ValueForChange(kKeepOldValue);
    value->put_IsNull(false);
    if (const i64* n = std::get_if<i64>(&cell)) value->put_LLong(*n);
    if (const u64* n = std::get_if<u64>(&cell)) value->put_ULLong(*n);
    if (const double* d = std::get_if<double>(&cell)) value->put_Double(*d);
    if (const auto* text = std::get_if<std::u16string>(&cell))
        value->put_String(text->data(), text->data() + text->size());
    if (const auto* date = std::get_if<DateParts>(&cell))
        dynamic_cast<I_ValueDate&>(*value).put_Date(date->year, date->month, date->day);
    if (const auto* time = std::get_if<TimeParts>(&cell))
        dynamic_cast<I_ValueTime&>(*value).put_Time(time->hour, time->minute, time->second, time->millisecond);
    if (const auto* stamp = std::get_if<Stamp>(&cell))
        dynamic_cast<I_ValueDateTime&>(*value).put_DateTime(stamp->date, stamp->time);
}

// The current record's value of `field`, in the kind of `like`.
inline Cell Read(I_Field& field, const Cell& like) {
    if (field.get_IsNull()) return std::monostate{};
    if (std::holds_alternative<Bytes>(like)) {
        if (auto* blob = dynamic_cast<I_FldBlob*>(&field)) {
            Bytes bytes(blob->get_DataSize());
            if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
            return bytes;
        }
        const smart_ptr<I_Value> value = field.get_Value();
        return Bytes(value->begin(), value->begin() + value->get_ByteLength());
    }
    const smart_ptr<I_Value> value = field.get_Value();
    if (std::holds_alternative<i64>(like)) return value->get_LLong();
    if (std::holds_alternative<u64>(like)) return value->get_ULLong();
    if (std::holds_alternative<double>(like)) return value->get_Double();
    if (std::holds_alternative<std::u16string>(like)) return value->get_String().toU16();
    if (std::holds_alternative<DateParts>(like)) return dynamic_cast<I_ValueDate&>(*value).get_Date();
    if (std::holds_alternative<TimeParts>(like)) return dynamic_cast<I_ValueTime&>(*value).get_Time();
    if (std::holds_alternative<Stamp>(like)) {
        auto& stamp = dynamic_cast<I_ValueDateTime&>(*value);
        return Stamp{stamp.get_Date(), stamp.get_Time()};
    }
    return std::monostate{};
}

inline RecID AddRow(const smart_ptr<I_TableEx>& table, const std::vector<Column>& columns, const Row& row) {
    table->SetBlank(kKeepOldValue);
    for (size_t c = 0; c < columns.size(); ++c) Put(*table->get_Field(String(columns[c].name)), row[c]);
    return table->AddRecord();
}

// The rows of `table` in RecID order, each cell read in the kind the model row gives it.
inline std::vector<Row> ReadRows(const smart_ptr<I_TableEx>& table, const std::vector<Column>& columns,
                                 const Row& kinds) {
    std::vector<smart_ptr<I_Field>> fields;
    for (const Column& column : columns) fields.push_back(table->get_Field(String(column.name)));
    std::vector<Row> rows;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
        Row row;
        for (size_t c = 0; c < columns.size(); ++c) row.push_back(fields[c] ? Read(*fields[c], kinds[c]) : Cell{});
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Databases on disk with their own schema tables, one folder per test, as the copy tests make
// them.
class DumpTest : public CopyTest {
protected:
    static smart_ptr<I_TableEx> MakeTable(const smart_ptr<DatabaseWithTriggers>& database, const char* name) {
        return Table(database, name);
    }
};

}  // namespace kor::test
