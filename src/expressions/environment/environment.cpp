/*
 * Sets up the context that expressions are prepared in: its table list, bound values, database and
 * collator. Both constructors end in put_Database, so the collator is taken from the database's
 * settings rather than copied from another environment.
 */
#include "expressions/environment/environment.h"

#include "expressions/variables/parameter_def.h"
#include "kor/database.h"
#include "kshared/text/text_services.h"

namespace kor {

namespace {
constexpr u32 kFromListRoom = 10;
}  // namespace

Environment::Environment(smart_ptr<I_DatabaseEx> database, smart_ptr<ArrayOfSmartPtrs<I_Value>> boundValues)
    : tables(new ArrayOfSmartPtrs<TableOrAlias>(kFromListRoom)), boundValues(std::move(boundValues)) {
    put_Database(database.get());
}

Environment::Environment(const Environment& other)
    : tables(new ArrayOfSmartPtrs<TableOrAlias>(other.tables->get_Count())),
      boundValues(other.boundValues),
      trigger(other.trigger),
      parameters(other.parameters),
      enclosing(other.enclosing) {
    // The copy gets a list of its own with the same entries, so a table added to it does not show
    // in the original.
    for (const smart_ptr<TableOrAlias>& entry : *other.tables) tables->AddItem(entry);
    put_Database(other.database);
}

Environment::~Environment() = default;

void Environment::put_Database(I_DatabaseEx* newDatabase) noexcept {
    database = newDatabase;
    if (database == nullptr) return;
    const smart_ptr<I_Localizable> settings = query_interface<I_Localizable>(static_cast<I_Unknown*>(database));
    collator = settings ? settings->get_Collator() : nullptr;
}

}  // namespace kor
