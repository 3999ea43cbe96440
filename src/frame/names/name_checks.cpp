#include "frame/names/name_checks.h"

#include <string>

#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/exceptions.h"
#include "kor/stored_procedure.h"
#include "kor/view.h"

namespace kor {

namespace {

// A statement that names a view reads the view: a table of the same name could no longer be
// read or written, so the two never share a name.
[[noreturn]] void RefuseSharedName(const char* taken, const String& name) {
    const std::string text = std::string("a view and a table of one name (\"") + name.toUTF8() +
                             "\" is the name of a " + taken + " already); give each its own name";
    throw xFeatureError(err::kFeatureNotSupported, text.c_str());
}

// The schema's own tables, which a host does not see, hold their names too.
bool IsTableName(const I_Database& database, const String& name) {
    if (const auto* engine = dynamic_cast<const I_DatabaseEx*>(&database)) return bool(engine->FindTable(name));
    return bool(database.get_Table(name));
}

}  // namespace

bool IsTableOrLinkName(const I_Database& database, const String& name) {
    return IsTableName(database, name) || database.get_Link(name);
}

void CheckTableNameIsUnique(const I_Database& database, const String& name) {
    if (IsTableOrLinkName(database, name)) throw xTableError(err::kTableNameNotUnique, name);
    if (database.get_View(name)) RefuseSharedName("view", name);
}

void CheckLinkNameIsUnique(const I_Database& database, const String& name) {
    if (IsTableOrLinkName(database, name)) throw xLinkError(err::kLinkNameNotUnique, name);
}

void CheckViewNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_View(name)) throw xViewError(err::kViewNameNotUnique, name);
    if (IsTableName(database, name)) RefuseSharedName("table", name);
}

void CheckTriggerNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_Trigger(name)) throw xTriggerError(err::kTriggerNameNotUnique, name);
}

void CheckStoredProcedureNameIsUnique(const I_Database& database, const String& name) {
    if (database.get_StoredProcedure(name)) throw xStoredProcedureError(err::kProcedureNameNotUnique, name);
}

}  // namespace kor
