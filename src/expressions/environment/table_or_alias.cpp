#include "expressions/environment/table_or_alias.h"

namespace kor {

namespace {
const String& NoName() {
    static const String empty;
    return empty;
}
}  // namespace

TableOrAlias::TableOrAlias(smart_ptr<I_Table> table, const UChar* alias)
    : table(std::move(table)), alias(alias != nullptr ? String(alias) : String()) {}

TableOrAlias::TableOrAlias(smart_ptr<I_Table> table, const String& alias) : table(std::move(table)), alias(alias) {}

const String& TableOrAlias::get_Name() const {
    if (!alias.isEmpty()) return alias;
    return table ? table->get_Name() : NoName();
}

FoundTableRef FindTableRefByName(const ArrayOfSmartPtrs<TableOrAlias>& tables, const String& name) {
    for (u32 i = 1; i <= tables.get_Count(); ++i) {
        const TableOrAlias& entry = *tables.get_Item(i);
        if (entry.get_Name().caseCompare(name) == 0) return {entry.table, i};
    }
    return {};
}

}  // namespace kor
