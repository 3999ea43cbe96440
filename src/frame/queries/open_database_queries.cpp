#include "frame/queries/open_database_queries.h"

#include "kshared/registry/database_manager.h"

namespace kor {

smart_ptr<I_Database> get_Database(u32 number) {
    return query_interface<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(number));
}

smart_ptr<I_Database> get_Database(const UChar* name) {
    if (name == nullptr) return nullptr;
    return query_interface<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(String(name)));
}

}  // namespace kor
