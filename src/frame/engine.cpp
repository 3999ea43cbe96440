#include <unicode/putil.h>

#include "frame/message_files.h"
#include "kor/engine.h"
#include "kshared/io/db_file_names.h"
#include "kshared/io/disk_location.h"
#include "kshared/values/value_factory.h"
#include "text/backpointers.h"

namespace kor {

bool gReadingShemaNoExceptions = false;
bool gOnChangeTypeZeroedObjectPtr = true;
smart_ptr<I_Location> gComponentsPath;

namespace {

// Whether the engine runs; from the start to the shut-down.
bool sStarted = false;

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

u32 KestrolanInit(u32 cacheSize) {
    if (cacheSize != 0 && !sStarted) {
        InitBackpointers();
        FindComponentsPath();
        PointIcuAtComponents();
        internal::RegisterStandardValues();
        LoadErrorMessages();
        SetDefaultExtentions();
        sStarted = true;
    }
    // The size of the main page cache once the page caches exist.
    return 0;
}

u32 KestrolanInitL(u32 cacheSize) { return KestrolanInit(cacheSize); }

void KestrolanShutDown() {
    if (!sStarted) return;
    sStarted = false;
    FreeErrorMessages();
    gComponentsPath = nullptr;
    String::Cleanup();
    String::sFactory = nullptr;
}

void KestrolanShutDownL() { KestrolanShutDown(); }

}  // namespace kor
