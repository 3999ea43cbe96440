#pragma once

#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/text/text_services.h"

namespace kor {

class I_Location;

// A database's structure copied into another database: settings, index styles, tables with
// their fields, defaults and constraints, views, links, stored procedures and triggers, and on
// request every record with the links between records. Every object is made through the
// target's own operations, so its schema, IDs and checks are kept as if a user had defined it.
//
// Records are added in the source's order and take the target's next RecIDs, so references
// between records travel through temporary fields (database/copy/tmp_link_fields.h). While the
// records go in, the target has no binary links or links on values yet, and its ObjectPtr
// values are still empty: no link judges a record before every record is in, so tables and
// records may come in any order. The target's constraints of key and CHECK come once the
// references are rebuilt, and put themselves in force over what was copied; triggers come last,
// so none fires during the copy.
//
// A failure stops the copy where it happens: what was made stays in the target.

// Copies `source` into `target`, a new database object that is neither created nor opened,
// which is created at `location` with the source's segment size and mode and ends closed.
// `xDBError` 0x51506 with the target's name when the location holds a database already.
// Null arguments do nothing.
void CloneIntoLocation(const smart_ptr<I_Database>& source, const smart_ptr<I_Database>& target,
                       const smart_ptr<I_Location>& location, bool withRecords);

// Copies `source` into `target`, which must hold no tables (else `xDBError` 0x51506 with its
// name, and nothing changes). Each database that is closed is opened for the copy and closed
// after it. Null arguments, or a target that is no engine database, do nothing.
void CloneIntoDatabase(const smart_ptr<I_Database>& source, const smart_ptr<I_Database>& target, bool withRecords);

// The locale settings that `from` has of its own; settings it inherits stay inherited in
// `to`. An IO encoding whose name ends in "BE" is not carried.
void CopyLocaleSettings(const smart_ptr<I_Localizable>& from, const smart_ptr<I_Localizable>& to);

// Adds to `target` one field like each field of `source`, in the source's order: name, type,
// flags word, creation properties and locale settings. An ObjectPtr field points at the table
// of the same name in the target's database.
void CopyFieldDefinition(const smart_ptr<I_Table>& source, const smart_ptr<I_Table>& target);

// The target fields that take the values of the source's fields, position by position: a
// field with a partner field gives way to it. The temporary key field, when the target has
// one, comes last and takes the source's RecID.
smart_ptr<FieldExList> MatchCopiedFields(const smart_ptr<I_Table>& source, const smart_ptr<I_Table>& target);

// The source's current record into the target fields of `fields`; calculated fields are left
// alone.
void CopyTableFields(const smart_ptr<I_Table>& source, const FieldExList& fields);

// One value, whole: NULL stays NULL and an empty BLOB or Text stays empty.
void CopyFieldValue(const smart_ptr<I_Field>& source, const smart_ptr<I_FieldEx>& target);

}  // namespace kor
