#pragma once

#include "kor/database.h"
#include "kor/encryptor.h"
#include "kor/field.h"
#include "kshared/props/link_rules.h"

namespace kor {

// What the two system tables of the schema share: how they and their columns are made, and
// the text encoding they store in. The database owns the tables and the tables their
// columns; the schema borrows both.

// One column of a system table.
struct SystemColumn {
    const char* name;
    VALUE_TYPE type;
    u16 flags;                                    // EFieldFlags
    u32 maxLength = 0;                            // a VarChar's, when not 0
    u32 segmentSize = 0;                          // a Text's, when not 0
    I_Table* target = nullptr;                    // an ObjectPtr's
    EOnDeletion onDeletion = kOnDeletionSetNull;  // an ObjectPtr's rule
};

// The table `name` of kind kTableSystem in the database's storage type and separate storage,
// made and kept by the database.
I_TableEx& MakeSystemTable(I_DatabaseEx& database, const char* name);

// A new column of `table`. An ObjectPtr column is also entered into its own table's links, so
// that the table's writes and deletions apply its rule; it is not a link of the database.
I_FieldEx& AddSystemColumn(I_TableEx& table, const SystemColumn& column);

// Sets every text column of `table` to store UTF-16, big-endian when the database's
// description volume is in the other byte order. The change is not written to the schema.
void SetSystemTableEncoding(I_TableEx& table, I_DatabaseEx& database);

// Gives the cipher pair to `table`, whose encryption hands it on to its columns, or to each
// column itself when the table keeps no ciphers. Stored pages are left as they are.
void InstallSystemTableCiphers(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                               const smart_ptr<I_Encryptor>& decryptor);
// The same, and every stored page is rewritten from the ciphers in force into the pair's.
void RecodeSystemTable(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                       const smart_ptr<I_Encryptor>& decryptor);

}  // namespace kor
