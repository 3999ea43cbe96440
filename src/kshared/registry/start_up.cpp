/*
 * Prepares the registry of databases and, for a standalone host, the standard values and file
 * extensions, and reports the engine's version text.
 */
#include "kshared/registry/start_up.h"

#include "kshared/io/db_file_names.h"
#include "kshared/registry/database_manager.h"
#include "kshared/values/value_factory.h"

namespace kor {

void Init_KestrolanDlls(bool standAlone) {
    DatabaseManager::get_DatabaseManager();
    if (standAlone) {
        internal::RegisterStandardValues();
        SetDefaultExtentions();
    }
}

const char* GetKernelVersionString() noexcept { return KOR_VERSION_TEXT; }

}  // namespace kor
