#include "frame/names/name_checks.h"

#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"

namespace kor {

namespace {

// Only exactly `kWarningsOn` turns these clashes into warnings; other modes that write the log
// leave the names alone.
bool WarnsOfHiddenNames() { return gWarningsMode == kWarningsOn; }

}  // namespace

bool IsTableOrLinkName(const I_Database& database, const String& name) {
    return database.get_Table(name) || database.get_Link(name);
}

void CheckTableNameIsUnique(const I_Database& database, const String& name) {
    if (IsTableOrLinkName(database, name)) throw xTableError(err::kTableNameNotUnique, name);
    if (WarnsOfHiddenNames() && database.get_View(name)) {
        LogWarning("Table name is unique but it will be hide by the view with name ", name.c_str(), true);
    }
}

void CheckLinkNameIsUnique(const I_Database& database, const String& name) {
    if (IsTableOrLinkName(database, name)) throw xLinkError(err::kLinkNameNotUnique, name);
}

void CheckViewNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_View(name)) throw xViewError(err::kViewNameNotUnique, name);
    if (WarnsOfHiddenNames() && database.get_Table(name)) {
        LogWarning("View name is unique but it hides the table with name ", name.c_str(), true);
    }
}

void CheckTriggerNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_Trigger(name)) throw xTriggerError(err::kTriggerNameNotUnique, name);
}

void CheckStoredProcedureNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_StoredProcedure(name)) throw xStoredProcedureError(err::kProcedureNameNotUnique, name);
}

}  // namespace kor
