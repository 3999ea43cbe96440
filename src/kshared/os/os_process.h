#pragma once

#include <string>

#include "kshared/base/types.h"

// What the operating system tells about the running process and the time.
namespace kor::os {

// The full path of the running program; empty when the system does not say.
std::string ExecutablePath();
// The full path of the library or program that holds this code (kshared itself); empty when
// the system does not say.
std::string ThisModulePath();
// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();
u32 ProcessId();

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
LocalTime LocalTimeNow();

// Milliseconds of a monotonic clock, for measuring spans; wraps around after 49 days.
u32 TickCountMs();
// A number that differs between calls and processes, for unique names.
u64 RandomNumber();
void SleepMs(u32 milliseconds);

}  // namespace kor::os
