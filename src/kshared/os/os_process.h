#pragma once

#include <string>

#include "kshared/base/api.h"
#include "kshared/base/types.h"

// What the operating system tells about the running process and the time. The engine
// reaches the system only through these.
namespace kor::os {

// The full path of the running program; empty when the system does not say.
KSHARED_API std::string ExecutablePath();
// The full path of the library or program that holds this code (kshared itself); empty when
// the system does not say.
KSHARED_API std::string ThisModulePath();
// The process's current folder; empty when it cannot be read.
KSHARED_API std::string CurrentFolder();
// The system's folder for temporary files, ending in "/": $TMPDIR when it is set to a
// path, else /tmp/.
KSHARED_API std::string TempFolder();
KSHARED_API u32 ProcessId();

// A calendar moment in the local time zone.
struct LocalTime {
    i32 year = 0;    // e.g. 2026
    u32 month = 0;   // 1 to 12
    u32 day = 0;     // 1 to 31
    u32 hour = 0;    // 0 to 23
    u32 minute = 0;  // 0 to 59
    u32 second = 0;  // 0 to 60
    u32 millisecond = 0;
};
KSHARED_API LocalTime LocalTimeNow();

// Milliseconds of a monotonic clock, for measuring spans; wraps around after 49 days.
KSHARED_API u32 TickCountMs();
// A number that differs between calls and processes, for unique names.
KSHARED_API u64 RandomNumber();
KSHARED_API void SleepMs(u32 milliseconds);

}  // namespace kor::os
