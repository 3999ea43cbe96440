#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"
#include "kshared/io/location.h"
#include "kshared/io/stream.h"

// Starting and stopping the engine, its process-wide settings and its warnings log.
namespace kor {

// Whether warnings reach the log. Any value other than kWarningsOff writes them; kWarningsOn
// also lets some name clashes pass with a warning where they would otherwise fail.
enum EWarningMode : i32 {
    kWarningsOff = 0,
    kWarningsOn = 1,
};

// Warnings off at load.
KOR_API extern EWarningMode gWarningsMode;
// Raised by a database while it reads its schema: embedded files without a record then open
// empty instead of failing. False at load.
KOR_API extern bool gReadingShemaNoExceptions;
// When true, changing a field's type to or from ObjectPtr clears its values instead of
// converting them. True at load.
KOR_API extern bool gOnChangeTypeZeroedObjectPtr;
// The folder that holds the engine's "kresources" folder; also the data folder of ICU.
// Null while the engine is not started.
KOR_API extern smart_ptr<I_Location> gComponentsPath;

// Starts the engine with a main page cache of `cacheSize` bytes (at least 1 MB) and returns the
// cache's size. A started engine, or a size of 0, only returns the size in effect (0 before a
// start). The host starts the engine once before it touches any database.
KOR_API u32 KestrolanInit(u32 cacheSize);
KOR_API u32 KestrolanInitL(u32 cacheSize);
// Closes every open database and undoes the start. Nothing when the engine is not started.
// It throws nothing: when a database fails to close (a full disk), the failure goes to the
// warnings log, and that database stays open with its cached pages and the engine started,
// so that the host can free space, close the database and shut down again.
KOR_API void KestrolanShutDown();
KOR_API void KestrolanShutDownL();

// The format version of databases this engine writes: 608.
KOR_API u16 GetCurrentVersion() noexcept;

// The warnings log, created in the current folder on first use as
// "Warnings_YYYYMMDD_hhmmss.log" and kept to the end of the process. Borrowed: the caller
// holds no reference. Null when the file cannot be made.
KOR_API I_OStream* GetWarningsLog();
// Writes "place : text" and a line feed to the log, or only the place when `text` is null,
// while warnings are on. `flush` empties the log's buffer after the line.
KOR_API void LogWarning(const char* place, const char* text, bool flush);
KOR_API void LogWarning(const char* place, const UChar* text, bool flush);

}  // namespace kor
