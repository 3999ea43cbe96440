#include <unicode/putil.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "exchange/text/exchange.h"
#include "expressions/functions/math/math_functions.h"
#include "expressions/registry/function_registry.h"
#include "expressions/variables/user_variables.h"
#include "frame/message_files.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "kshared/io/db_file_names.h"
#include "kshared/io/disk_location.h"
#include "kshared/registry/database_manager.h"
#include "kshared/registry/start_up.h"
#include "kshared/values/value_factory.h"
#include "sql/expressions/sql_compilers.h"
#include "sql/triggers/sql_trigger.h"
#include "storage/cache.h"
#include "text/backpointers.h"

namespace kor {

bool gReadingShemaNoExceptions = false;
bool gOnChangeTypeZeroedObjectPtr = true;
smart_ptr<I_Location> gComponentsPath;
CreateTriggerFunc pCreateTriggerFactory = nullptr;

namespace {

// The three page caches; the main one is at least 1 MB, whatever the host asks.
constexpr u32 kMinMainCacheSize = 0x100000;
constexpr u32 kFilesTableCacheSize = 0x10000;
constexpr u32 kSegmentMapCacheSize = 0x560000;
enum CacheID : u32 { kMainCacheID = 1, kFilesTableCacheID = 2, kSegmentMapCacheID = 3 };

// The host program's own folder when it holds "kresources", else the folder the foundation
// library finds. Left null when neither is there: the engine then runs without messages.
void FindComponentsPath() {
    if (gComponentsPath) return;
    if (const smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation()) {
        const smart_ptr<I_Location> resources = app->get_ChildLocation(String(u"kresources/"));
        if (resources && resources->get_Exists()) {
            gComponentsPath = app;
            return;
        }
    }
    const String folder = FindComponentsFolder();
    if (!folder.isEmpty()) gComponentsPath = CreateDiskLocation(folder);
}

void PointIcuAtComponents() {
    const smart_ptr<I_Disk_Location> folder = query_interface<I_Disk_Location>(gComponentsPath);
    if (folder) u_setDataDirectory(folder->get_Path().toUTF8().c_str());
}

}  // namespace

// The engine runs while its main cache exists: once that is made, a failure of a later step
// leaves the engine started, and a second start does not repeat the steps.
u32 KestrolanInit(u32 cacheSize) {
    if (cacheSize != 0 && gMainCache == nullptr) {
        Init_KestrolanDlls(false);
        InitBackpointers();
        FindComponentsPath();
        PointIcuAtComponents();
        cacheSize = std::max(cacheSize, kMinMainCacheSize);
        internal::RegisterStandardValues();
        InitPowersOfTen();
        RegisterBuiltinFunctions();
        ksql::InstallSqlCompilers();
        ksql::InstallTriggerFactory();
        LoadErrorMessages();
        RegisterExporters();
        RegisterImporters();
        // The three come together or not at all: volumes take all of them from the main one on.
        auto mainCache = std::make_unique<Cache>(cacheSize, kPageSize, kMainCacheID);
        auto filesTableCache = std::make_unique<Cache>(kFilesTableCacheSize, kPageSize, kFilesTableCacheID);
        auto segmentMapCache = std::make_unique<Cache>(kSegmentMapCacheSize, kPageSize, kSegmentMapCacheID);
        gSegmentMapCache = segmentMapCache.release();
        gFilesTableCache = filesTableCache.release();
        gMainCache = mainCache.release();
        ++gCachesMade;
        SetDefaultExtentions();
    }
    return gMainCache != nullptr ? gMainCache->get_TotalSize() : 0;
}

u32 KestrolanInitL(u32 cacheSize) { return KestrolanInit(cacheSize); }

void KestrolanShutDown() {
    if (gMainCache == nullptr) return;
    // Open databases still hold pages of the caches.
    DatabaseManager& databases = *DatabaseManager::get_DatabaseManager();
    try {
        databases.Destroy_Databases(false);
    } catch (const xException& failure) {
        LogWarning("KestrolanShutDown()", failure.get_ErrorString().c_str(), true);
    }
    // A database that could not close keeps its cached pages, and with them the engine: the
    // host may free space, close it and shut down again.
    const auto& registered = databases.get_Databases();
    for (u32 i = 1; i <= registered.get_Count(); ++i)
        if (registered.get_Item(i)->get_IsOpen()) return;
    delete std::exchange(gSegmentMapCache, nullptr);
    delete std::exchange(gFilesTableCache, nullptr);
    delete std::exchange(gMainCache, nullptr);
    FreeErrorMessages();
    UnregisterBuiltinFunctions();
    UnregisterExchangeFactories();
    SetUserVariables(nullptr);
    gComponentsPath = nullptr;
    String::Cleanup();
    String::sFactory = nullptr;
}

void KestrolanShutDownL() { KestrolanShutDown(); }

}  // namespace kor
