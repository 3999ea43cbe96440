#pragma once

#include "kshared/base/api.h"
#include "kshared/base/arrays.h"
#include "kshared/registry/registered_database.h"

namespace kor {

// The registry of the process's databases. Every database object enters it when it is made
// and leaves it when it is destroyed, open or not; the registry holds no reference, so it never
// keeps a database alive. Lookups borrow: a caller that keeps what it finds takes a reference.
//
// A database leaves the registry before it starts closing in its destructor, so that nothing
// finds it half destroyed.
class KSHARED_API DatabaseManager final {
public:
    // The registry, made by the foundation library's start-up or by the first database made
    // before it. It lasts to the end of the process: a database that a host releases after the
    // engine's shut-down still leaves it.
    static DatabaseManager* get_DatabaseManager();

    // A database registered twice stands once; unregistering one that is absent does nothing.
    void RegisterDatabase(I_RegisteredDatabase* database);
    void UnRegisterDatabase(I_RegisteredDatabase* database);

    // The open databases, in order of registration, counted from 1.
    u32 get_DatabaseCount() const;
    // Null outside 1 to the count.
    I_RegisteredDatabase* get_Database(u32 position) const;
    // The first open database whose name equals `name` in any letter case, either whole or
    // without its extension ("shop" finds "shop.kdb"); null when none does. A database without
    // a location has no name and is not found by one.
    I_RegisteredDatabase* get_Database(const String& name) const;
    // Every database object, open or not, in order of construction.
    const ArrayOfPtrs<I_RegisteredDatabase>& get_Databases() const { return mDatabases; }

    // Closes every open database, or with `flushOnly` flushes it and leaves it open. A failure
    // does not stop the others: it passes on once every database has had its turn.
    void Destroy_Databases(bool flushOnly);

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

private:
    DatabaseManager() = default;

    ArrayOfPtrs<I_RegisteredDatabase> mDatabases{Ownership::kBorrows};
};

}  // namespace kor
