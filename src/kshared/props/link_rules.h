#pragma once

#include "kshared/base/types.h"

namespace kor {

// What deleting a record does to the records linked to it. The numbers are stored.
enum EOnDeletion : u32 {
    kOnDeletionSetNull = 1,
    kOnDeletionCascade = 2,
    kOnDeletionRestrict = 3,  // also the SQL rule NO ACTION
    kOnDeletionSetDefault = 4,
};

// What changing a record's key does to the records linked to it; numbered as deletion.
enum EOnUpdate : u32 {
    kOnUpdateSetNull = 1,
    kOnUpdateCascade = 2,
    kOnUpdateRestrict = 3,
    kOnUpdateSetDefault = 4,
};

// Where a database, a table or a link keeps its data.
enum EStorageType : u32 {
    kStorageDefault = 0,  // as the owner: a table as its database, a database on disk
    kStorageDisk = 1,
    kStorageRAM = 2,
};

}  // namespace kor
