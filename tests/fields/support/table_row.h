#pragma once

#include "database/schema/schema_storable.h"
#include "support/doubles/test_table.h"

namespace kor::test {

// The schema row of a table, through which a field that is being loaded finds its table.
class TableRow final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable> {
public:
    TableRow(smart_ptr<TestTable> table, const smart_ptr<I_Schema>& schema)
        : Unknown_Over(nullptr, schema_kind::kTable), mTable(std::move(table)) {
        put_Schema(schema);
        put_IsStatic(false);
    }
    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_Table::kIID || iid == I_TableEx::kIID) return mTable->QueryInterface(iid);
        return Unknown_Over::QueryInterface(iid);
    }

private:
    smart_ptr<TestTable> mTable;
};

}  // namespace kor::test
