#include "kshared/registry/database_manager.h"

#include <exception>
#include <vector>

namespace kor {

namespace {

// Never deleted: databases may leave the registry while the process ends.
DatabaseManager* sManager = nullptr;

// "shop.kdb" answers to "shop.kdb" and to "shop", in any letter case.
bool AnswersToName(const String& databaseName, const String& name) {
    if (databaseName.caseCompare(name) == 0) return true;
    const i32 dot = databaseName.find(u'.');
    return dot >= 0 && dot == name.length() && name.caseCompare(databaseName.c_str(), dot) == 0;
}

}  // namespace

DatabaseManager* DatabaseManager::get_DatabaseManager() {
    if (sManager == nullptr) sManager = new DatabaseManager();
    return sManager;
}

void DatabaseManager::RegisterDatabase(I_RegisteredDatabase* database) {
    if (database != nullptr && !mDatabases.Include(database)) mDatabases.AddItem(database);
}

void DatabaseManager::UnRegisterDatabase(I_RegisteredDatabase* database) { mDatabases.RemoveItem(database); }

u32 DatabaseManager::get_DatabaseCount() const {
    u32 count = 0;
    for (const I_RegisteredDatabase* database : mDatabases)
        if (database->get_IsOpen()) ++count;
    return count;
}

I_RegisteredDatabase* DatabaseManager::get_Database(u32 position) const {
    if (position == 0) return nullptr;
    for (I_RegisteredDatabase* database : mDatabases)
        if (database->get_IsOpen() && --position == 0) return database;
    return nullptr;
}

I_RegisteredDatabase* DatabaseManager::get_Database(const String& name) const {
    if (name.isEmpty()) return nullptr;
    for (I_RegisteredDatabase* database : mDatabases)
        if (database->get_IsOpen() && AnswersToName(database->get_Name(), name)) return database;
    return nullptr;
}

void DatabaseManager::Destroy_Databases(bool flushOnly) {
    // Closing one database may destroy others (the last reference to a database can sit in
    // another), so the list is copied and each entry is looked up again before its turn.
    const std::vector<I_RegisteredDatabase*> databases(mDatabases.begin(), mDatabases.end());
    std::exception_ptr firstFailure;
    for (I_RegisteredDatabase* database : databases) {
        if (!mDatabases.Include(database) || !database->get_IsOpen()) continue;
        const smart_ptr<I_RegisteredDatabase> held(database);
        try {
            if (flushOnly)
                database->Flush();
            else
                database->Close();
        } catch (...) {
            // Kept for the caller: the remaining databases still get their turn.
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace kor
