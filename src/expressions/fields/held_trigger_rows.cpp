/*
 * Keeps a stack of entries per thread: the constructors of Hold and Firing push one, and their
 * destructors pop it. Find walks from the newest entry down, and the first entry of the asked
 * table decides alone.
 */
#include "expressions/fields/held_trigger_rows.h"

#include <utility>

#include "kshared/values/value.h"

namespace kor {

namespace {

// A hold, or with no fields a firing, of one table.
struct Entry {
    const I_Table* table;
    std::vector<HeldTriggerRows::HeldField> fields;
    bool firing;
};

thread_local std::vector<Entry> gEntries;

}  // namespace

HeldTriggerRows::Hold::Hold(const I_Table* table, std::vector<HeldField> fields) {
    gEntries.push_back(Entry{table, std::move(fields), false});
}

// Removes whichever entry is newest, so guards must end in reverse order of their construction, on
// the thread that made them.
HeldTriggerRows::Hold::~Hold() { gEntries.pop_back(); }

HeldTriggerRows::Firing::Firing(const I_Table* table) { gEntries.push_back(Entry{table, {}, true}); }

HeldTriggerRows::Firing::~Firing() { gEntries.pop_back(); }

bool HeldTriggerRows::IsEmpty() noexcept { return gEntries.empty(); }

const I_Value* HeldTriggerRows::Find(const I_Field* field, const I_Table* table, bool old) noexcept {
    for (auto entry = gEntries.rbegin(); entry != gEntries.rend(); ++entry) {
        if (entry->table != table) continue;
        if (entry->firing) return nullptr;
        for (const HeldField& held : entry->fields)
            if (held.field == field) return old ? held.before.get() : held.now.get();
        return nullptr;
    }
    return nullptr;
}

}  // namespace kor
