#include <cstdio>
#include <ctime>

#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/text_stream.h"

namespace kor {

EWarningMode gWarningsMode = kWarningsOff;

namespace {

// Made on the first warning and kept to the end of the process, which flushes it.
smart_ptr<I_OStream>& Log() {
    static smart_ptr<I_OStream> log;
    return log;
}

// "Warnings_YYYYMMDD_hhmmss.log" at the local time, in the current folder.
smart_ptr<I_OStream> MakeLog() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "Warnings_%.4d%.2u%.2u%c%.2u%.2u%.2u.log", local.tm_year + 1900,
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday), '_',
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    const smart_ptr<I_Disk_Location> location = CreateDiskLocation(String(name));
    if (!location) return nullptr;
    // Appending keeps the lines of another program that started its log in the same second.
    return CreateTextStream(location.get(), TextStreamMode::kAppend);
}

template <class Text>
void Write(const char* place, const Text* text, bool flush) {
    if (gWarningsMode == kWarningsOff) return;
    I_OStream* log = GetWarningsLog();
    if (log == nullptr) return;
    if (place != nullptr) log->WriteText(place, -1);
    if (text != nullptr) {
        log->WriteText(" : ", -1);
        log->WriteText(text, -1);
    }
    log->WriteChar('\n');
    if (flush) log->Flush();
}

}  // namespace

I_OStream* GetWarningsLog() {
    smart_ptr<I_OStream>& log = Log();
    if (!log) {
        try {
            log = MakeLog();
        } catch (const xException&) {
            // A log that cannot be made must not fail the operation that warns; the next
            // warning tries again.
        }
    }
    return log.get();
}

void LogWarning(const char* place, const char* text, bool flush) { Write(place, text, flush); }
void LogWarning(const char* place, const UChar* text, bool flush) { Write(place, text, flush); }

}  // namespace kor
