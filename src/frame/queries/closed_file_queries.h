#pragma once

#include "kor/db_mode.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/io/location.h"

namespace kor {

// What a host can learn of a database file without opening the database. The location is that
// of the database's first file, the one that holds the description volume and its database
// header. The file is opened for reading only and closed again.
//
// A file that cannot be opened fails with the file layer's own exception. A file that is a
// database of neither this engine nor the previous generation fails with xOSFileError 0x59509
// and the location's path.

// The file's format version: the header's (608 for a file this engine wrote), or for a file of
// the previous generation the version in its first bytes (400 for the last of them).
KOR_API u32 GetDatabaseVersion(const smart_ptr<I_Location>& location);

// These answer from the database header, which a file of the previous generation lacks: such a
// file fails with xDBError 0x51502, its version and this engine's in decimal as the texts.
KOR_API u16 GetSchemaVersion(const smart_ptr<I_Location>& location);
KOR_API DbMode GetDatabaseMode(const smart_ptr<I_Location>& location);
KOR_API bool GetIsStructureEncrypted(const smart_ptr<I_Location>& location);

}  // namespace kor
