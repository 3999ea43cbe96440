#pragma once

#include "expressions/environment/table_or_alias.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"

namespace kor {

class ENode_ParameterDef;
class I_Collator;
class I_DatabaseEx;
class I_Trigger;
class I_Value;

// What one statement's expressions are prepared in: its database, its FROM list, the values
// bound to its parameter markers, the variables in scope and the trigger whose body is being
// compiled. The SQL layer's statement context derives from it and sets `trigger`,
// `parameters` and `enclosing` after construction.
//
// The environment holds references to its FROM list, bound values and parameters; the
// database, the trigger and the enclosing environment are borrowed and must outlive it.
class Environment {
public:
    // A fresh FROM list with room for ten entries; no collator until a database gives one.
    Environment(smart_ptr<I_DatabaseEx> database, smart_ptr<ArrayOfSmartPtrs<I_Value>> boundValues);
    // For nested evaluations: a FROM list of its own holding the same entries, so that
    // appending to one list leaves the other as it is; bound values and parameters shared.
    Environment(const Environment& other);
    Environment& operator=(const Environment&) = delete;
    virtual ~Environment();

    // Borrows the database and takes the collator of its locale settings, if it has any.
    void put_Database(I_DatabaseEx* database) noexcept;

    I_DatabaseEx* database = nullptr;
    smart_ptr<ArrayOfSmartPtrs<TableOrAlias>> tables;
    smart_ptr<ArrayOfSmartPtrs<I_Value>> boundValues;
    I_Collator* collator = nullptr;  // owned by the database's locale settings
    I_Trigger* trigger = nullptr;
    smart_ptr<ArrayOfSmartPtrs<ENode_ParameterDef>> parameters;
    Environment* enclosing = nullptr;
};

}  // namespace kor
