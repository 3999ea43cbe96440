#pragma once

#include <vector>

#include "kshared/base/smart_ptr.h"

namespace kor {

class I_Field;
class I_Table;
class I_Value;

// NEW and OLD of a row trigger read the firing record from its table's record buffer. A
// statement of the trigger's body on that same table moves the buffer as it walks; while it
// runs, the firing record's values are held here, and NEW and OLD read them instead. The firing
// of a row trigger stands between: inside it, NEW and OLD read the buffer, which holds its own
// firing record. Entries nest as the statements and firings do, on one thread.
class HeldTriggerRows {
public:
    struct HeldField {
        const I_Field* field;       // borrowed: its table outlives the statement
        smart_ptr<I_Value> now;     // NEW
        smart_ptr<I_Value> before;  // OLD
    };

    // Holds `fields` of `table`'s firing record while it lives.
    class Hold {
    public:
        Hold(const I_Table* table, std::vector<HeldField> fields);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Lets NEW and OLD of `table` read its buffer again while it lives: a row trigger fires.
    class Firing {
    public:
        explicit Firing(const I_Table* table);
        ~Firing();
        Firing(const Firing&) = delete;
        Firing& operator=(const Firing&) = delete;
    };

    static bool IsEmpty() noexcept;
    // The held NEW (or OLD, with `old`) value of `field` of `table`; null when NEW and OLD read
    // the buffer.
    static const I_Value* Find(const I_Field* field, const I_Table* table, bool old) noexcept;
};

}  // namespace kor
