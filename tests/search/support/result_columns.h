#pragma once

// The columns of a result table, for tests that point conditions at one: each column keeps
// its values in the storage of a source field and carries the place of that field's table in
// the FROM list.

#include <vector>

#include "kor/field.h"
#include "kor/table.h"
#include "support/doubles/interface_stubs.h"

namespace kor::test {

// A Long field over a storage that other fields may share.
class SharedColumn final : public Unknown_Over<Stub_FieldEx, I_Field, I_FieldEx> {
public:
    SharedColumn(smart_ptr<I_FldStorage> storage, u32 joinColumn)
        : storage(std::move(storage)), joinColumn(joinColumn) {}

    VALUE_TYPE get_Type() const override { return kTypeLong; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    smart_ptr<I_FldStorage> get_Storage() const override { return storage; }
    u32 get_JoinColumnIndex() const override { return joinColumn; }

    smart_ptr<I_FldStorage> storage;
    u32 joinColumn;
};

// A table that only lists its fields.
class ResultTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    u16 get_FieldCount() const override { return static_cast<u16>(fields.size()); }
    smart_ptr<I_Field> get_Field(u16 position) const override { return fields.at(position - 1); }

    std::vector<smart_ptr<I_Field>> fields;
};

}  // namespace kor::test
