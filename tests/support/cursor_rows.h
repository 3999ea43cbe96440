#pragma once

#include <string>
#include <vector>

#include "kor/kor.h"
#include "kor/sql.h"

namespace kor::test {

// A value as the expected rows of scripts and documents write it: its text, or NULL.
inline std::string ValueText(const smart_ptr<I_Value>& value) {
    if (!value || value->get_IsNull()) return "NULL";
    std::vector<UChar> buffer(value->get_StringLength() + 1);
    value->get_String(buffer.data(), static_cast<i32>(buffer.size()));
    return String(buffer.data()).toUTF8();
}

// The rows that the cursor has yet to give, each its values joined by "|".
inline std::vector<std::string> CursorRows(ksql::I_Cursor& cursor) {
    std::vector<std::string> rows;
    const u16 columns = cursor.get_FieldCount();
    while (cursor.Next()) {
        std::string row;
        for (u16 c = 1; c <= columns; ++c) {
            if (c > 1) row += '|';
            row += ValueText(cursor.get_Field(c)->get_Value());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace kor::test
