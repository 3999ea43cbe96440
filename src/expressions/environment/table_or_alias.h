#pragma once

#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/unknown.h"

namespace kor {

// One entry of a statement's FROM list: a table and the alias the statement gives it. Its
// place in the list, from 1, is the join index that expressions report. Both members are
// fixed when the entry is made, so one entry may sit in several lists; it holds a reference
// to its table.
//
// Readers that look for a table among entries compare table objects, not names.
class TableOrAlias final : public Unknown_Imp<I_Unknown> {
public:
    // A null alias text gives an empty alias; a null table stays null.
    TableOrAlias(smart_ptr<I_Table> table, const UChar* alias);
    TableOrAlias(smart_ptr<I_Table> table, const String& alias);

    // The name a query uses for the entry: the alias, or the table's name when there is none.
    const String& get_Name() const;

    const smart_ptr<I_Table> table;
    const String alias;

private:
    ~TableOrAlias() override = default;
};

// The table and the 1-based FROM-list position of the first entry named `name` (its alias, or
// its table's name when it has none), without regard to case; a null table and 0 when none is.
struct FoundTableRef {
    smart_ptr<I_Table> table;
    u32 position = 0;
};
FoundTableRef FindTableRefByName(const ArrayOfSmartPtrs<TableOrAlias>& tables, const String& name);

}  // namespace kor
