#pragma once

#include <string>

#include "kor/kor.h"
#include "kor/sql.h"

namespace kor::fuzz {

// Starts the engine once for the whole run and confines the program's writes (see sandbox.h).
// Returns the scratch folder.
std::string StartEngine(int argc, char** argv);

// Puts back what an input may have changed in the process rather than in its database: the
// user variables, the warnings mode and the ObjectPtr type-change rule.
void ForgetProcessState();

// SQL that makes the small database the targets work on: three tables with an index of each
// kind, a foreign key, an ObjectPtr, a binary link and its pairs, a CHECK, a calculated column,
// a view, a trigger, a procedure and a few records of every type, one of them deleted.
extern const char* const kSmallDatabaseSql;

// Runs `text` on `database`; an `xException` is an answer, anything else escapes. The rows of the
// last statement's cursor, if any, are read to the end, every column of every row as text.
void RunSql(ksql::I_SqlDatabase& database, const String& text);

// Reads every column of every row of `table` as text: the readers of each type see each value.
void ReadAllRows(I_Table& table);

// Whether `database` diagnoses sound, at the highest verbosity; the report, written in memory,
// goes to `report` when one is given.
bool Diagnose(I_Database& database, std::string* report);

}  // namespace kor::fuzz
