#pragma once

#include <array>

#include "kor/database.h"
#include "kor/table.h"

namespace kor {

// A dump writes every value deciphered. Whether the copy of an object holds data that is
// stored encrypted, and the lines of the note that a dump with comments carries then.

// The database itself or any of its tables or fields is encrypted.
bool HoldsEncryptedData(I_Database& database);
// The table, one of its fields or its database is encrypted.
bool HoldsEncryptedData(I_Table& table);

inline constexpr std::array<const char*, 2> kPlainCopyNote = {
    "The encrypted data is written deciphered, in plain text, and no key is written.",
    "Encrypt the database loaded from this dump to keep the data secret.",
};

}  // namespace kor
