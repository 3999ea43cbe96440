#pragma once

#include <vector>

#include "fields/field_factory.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"
#include "storage/bit_file.h"
#include "support/code_of.h"
#include "support/doubles/test_table.h"

namespace kor::test {

// A column of `table` with its files made, as a table makes them for a new field.
inline smart_ptr<I_FieldEx> AddColumn(const smart_ptr<TestTable>& table, const char* name, VALUE_TYPE type,
                                      u16 flags = kFieldNoFlags) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String(name), type, flags, nullptr);
    field->get_Storage()->Create();
    return field;
}

// The same column of a reopened table, its files opened.
inline smart_ptr<I_FieldEx> ReopenColumn(const smart_ptr<TestTable>& table, const char* name, VALUE_TYPE type,
                                         u16 flags = kFieldNoFlags) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String(name), type, flags, nullptr);
    field->get_Storage()->Open();
    return field;
}

// An unsigned 64-bit column takes the 64 bits of `number` as they are.
inline void WriteNumber(I_FieldEx& field, RecID rec, i64 number) {
    const smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    if (value->get_Type() == kTypeULLong)
        value->put_ULLong(static_cast<u64>(number));
    else
        value->put_LLong(number);
    field.WriteRecord(rec);
}

inline void WriteNull(I_FieldEx& field, RecID rec) {
    field.put_IsNull(true, kChangeWithoutOldValue);
    field.WriteRecord(rec);
}

inline std::vector<u8> BytesOf(const smart_ptr<I_LogicalFile>& file) {
    std::vector<u8> bytes(file ? file->get_Length() : 0);
    if (!bytes.empty()) file->Read(bytes.data(), u64(0), u32(bytes.size()));
    return bytes;
}

}  // namespace kor::test

namespace kor::test {}  // namespace kor::test
