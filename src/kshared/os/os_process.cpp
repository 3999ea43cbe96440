/*
 * Asks Linux and the C library about the running process and its clocks, and turns the answers
 * into plain strings and numbers. The path lookups report failure as an empty string.
 * ThisModulePath leans on CurrentFolder to complete a relative name. The one state kept between
 * calls is the counter and seed inside RandomNumber.
 */
#include "kshared/os/os_process.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <vector>

namespace kor::os {

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path silently and adds no terminator, so a full buffer may mean a
        // cut path: with 4096 bytes, n = 4096 is tried again with 8192.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ThisModulePath() {
    Dl_info info{};
    // Its address lies inside this module, which is how dladdr finds the file that holds this
    // code.
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    // The main program is named as it was started, which may be relative.
    if (path.empty() || path.front() != '/') {
        std::string cwd = CurrentFolder();
        if (cwd.empty()) return {};
        // "bin/tool" started in "/srv" becomes "/srv/bin/tool"; this holds while the current
        // folder is still the starting one.
        path = cwd + "/" + path;
    }
    return path;
}

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too small; other errors, such as a deleted folder, would not
        // go away with more room.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

std::string TempFolder() {
    const char* variable = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp, so the folder is never empty and
    // back() is valid.
    std::string folder = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

u32 ProcessId() { return static_cast<u32>(::getpid()); }

LocalTime LocalTimeNow() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts {};
    ::localtime_r(&now.tv_sec, &parts);
    LocalTime result;
    result.year = parts.tm_year + 1900;
    result.month = static_cast<u32>(parts.tm_mon + 1);
    result.day = static_cast<u32>(parts.tm_mday);
    result.hour = static_cast<u32>(parts.tm_hour);
    result.minute = static_cast<u32>(parts.tm_min);
    result.second = static_cast<u32>(parts.tm_sec);
    // Taken from the same clock reading as the other parts, so it belongs to that very second:
    // 987654321 ns gives 987.
    result.millisecond = static_cast<u32>(now.tv_nsec / 1000000);
    return result;
}

u32 TickCountMs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits, then cut to 32. Unsigned subtraction still gives the right span across
    // one wrap: from 4294967290 to 10 is 16.
    return static_cast<u32>(static_cast<u64>(now.tv_sec) * 1000u + static_cast<u64>(now.tv_nsec) / 1000000u);
}

u64 RandomNumber() {
    static std::atomic<u64> counter{0};
    // Drawn once per process. Every later step can be reversed, so different counter values cannot
    // give the same result.
    static const u64 seed = (static_cast<u64>(std::random_device{}()) << 32) ^ std::random_device{}();
    // splitmix64 over a counter: distinct for every call of this process.
    u64 z = seed + (++counter) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void SleepMs(u32 milliseconds) {
    struct timespec span {};
    span.tv_sec = milliseconds / 1000;
    span.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal ends the sleep early and leaves the remaining time in span, so the loop sleeps just
    // the rest.
    while (::nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

}  // namespace kor::os
