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

}  // namespace kor
