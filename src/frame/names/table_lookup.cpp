#include "frame/names/table_lookup.h"

namespace kor {

smart_ptr<I_Table> FindTableByName(const ArrayOfSmartPtrs<I_Table>& tables, const String& name) {
    for (const smart_ptr<I_Table>& table : tables) {
        if (table && table->get_Name().caseCompare(name) == 0) return table;
    }
    return nullptr;
}

}  // namespace kor
