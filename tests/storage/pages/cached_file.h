#pragma once

#include <string>

#include "kshared/io/file_ram.h"
#include "kshared/io/stream.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/support/mem_file.h"

namespace kor::test {

// Where a structured file lives in the tests.
struct Placement {
    bool swapped;  // a file of a volume of the other byte order
    bool cached;   // through a small cache of its own; otherwise a RAM file without one
};
inline constexpr Placement kPlacements[] = {{false, true}, {true, true}, {false, false}};

// A file on a small cache of its own, a RAM file in native byte order or a file that stands
// for one of a volume of the other byte order; or a RAM file without a cache. `DropCache`
// writes the cached pages back and throws them out, so that later reads see only what reached
// the file.
struct CachedFile {
    explicit CachedFile(bool swapped, u32 cachePages = 8) : CachedFile(Placement{swapped, true}, cachePages) {}
    explicit CachedFile(Placement placement, u32 cachePages = 8) : cache((cachePages - 1) * kPageSize, kPageSize, 1) {
        if (placement.swapped)
            file = new MemFile(true);
        else
            file = new File_RAM();
        if (placement.cached) new File_Aspect_Cached(file.get(), &cache);
    }
    void DropCache() {
        if (File_Aspect_Cached* aspect = GetCachedAspect(file.get())) cache.ReleasePages(aspect, true);
    }

    Cache cache;
    smart_ptr<I_File> file;
};

// A report stream that keeps what is written.
class TextSink final : public Unknown_Imp<I_OStream> {
public:
    std::string text;

    void Write(const void* data, u32 count) override { text.append(static_cast<const char*>(data), count); }
    void WriteText(const char* s, i32 length = -1) override { length < 0 ? text.append(s) : text.append(s, length); }
    void WriteText(const UChar* s, i32 length = -1) override {
        for (i32 i = 0; length < 0 ? s[i] != 0 : i < length; ++i) text.push_back(char(s[i]));
    }
    void WriteChar(char c) override { text.push_back(c); }
    void WriteNumber(i64 value) override { text += std::to_string(value); }
    void WriteUNumber(u64 value) override { text += std::to_string(value); }
    void Flush() override {}
    u32 get_Indent() const override { return 0; }
    void put_Indent(u32) override {}
    void WriteIndent() override { text.push_back('\n'); }
};

}  // namespace kor::test
