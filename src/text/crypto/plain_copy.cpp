/*
 * Tells whether a copy of a database or table would hold data that is stored encrypted, asking the
 * object, its tables and fields and, for a table, its database.
 */
#include "text/crypto/plain_copy.h"

#include "kor/encryptable.h"
#include "kor/field.h"

namespace kor {

namespace {

// An object that does not answer I_Encryptable counts as plain.
bool IsEncrypted(I_Unknown* object) {
    const smart_ptr<I_Encryptable> encryptable = query_interface<I_Encryptable>(object);
    return encryptable && encryptable->get_IsEncrypted();
}

bool HasEncryptedPart(I_Table& table) {
    if (IsEncrypted(&table)) return true;
    for (u16 f = 1; f <= table.get_FieldCount(); ++f)
        if (IsEncrypted(table.get_Field(f).get())) return true;
    return false;
}

}  // namespace

bool HoldsEncryptedData(I_Database& database) {
    if (IsEncrypted(&database)) return true;
    for (u32 i = 1; i <= database.get_TableCount(); ++i)
        if (HasEncryptedPart(*database.get_TableAt(i))) return true;
    return false;
}

bool HoldsEncryptedData(I_Table& table) {
    // A table may have no database; then it and its fields decide alone.
    const smart_ptr<I_Database> database = table.get_Database();
    return (database && IsEncrypted(database.get())) || HasEncryptedPart(table);
}

}  // namespace kor
