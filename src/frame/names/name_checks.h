#pragma once

#include "kor/database.h"
#include "kshared/base/string.h"

// The name spaces of a database's schema objects. Tables and links share one; views, triggers
// and stored procedures have one each. Every check looks names up through the database, which
// ignores letter case, and throws when the new name is taken.
namespace kor {

// A table or a link of that name throws `xTableError`; a view of that name, which would hide
// the table from SQL, throws `xFeatureError`.
void CheckTableNameIsUnique(const I_Database& database, const String& name);
// A table or a link of that name throws `xLinkError`.
void CheckLinkNameIsUnique(const I_Database& database, const String& name);
// A view of that name throws `xViewError`; a table of that name, which the view would hide
// from SQL, throws `xFeatureError`.
void CheckViewNameIsUnique(const I_Database& database, const String& name);
// A trigger of that name throws `xTriggerError`.
void CheckTriggerNameIsUnique(const I_Database& database, const String& name);
// A stored procedure of that name throws `xStoredProcedureError`.
void CheckStoredProcedureNameIsUnique(const I_Database& database, const String& name);

// Whether a table or a link of the database has that name.
bool IsTableOrLinkName(const I_Database& database, const String& name);

}  // namespace kor
