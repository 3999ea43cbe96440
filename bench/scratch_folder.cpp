/*
 * Creates one folder per process, named by its process id, and publishes its owner through a
 * namespace-level pointer that the static calls go through, so they work only while that one
 * object lives.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <filesystem>

namespace kor::bench {
namespace {

ScratchFolder* gCurrent = nullptr;

}  // namespace

ScratchFolder::ScratchFolder() {
    assert(gCurrent == nullptr);
    const char* chosen = std::getenv("KOR_BENCH_DIR");
    const std::filesystem::path base =
        chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
    const std::filesystem::path folder = base / ("kor_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    mPath = folder.string();
    gCurrent = this;
}

// Empties the vector from the back, since clear() promises no order, and while gCurrent is still
// set.
ScratchFolder::~ScratchFolder() {
    while (!mKept.empty()) mKept.pop_back();
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
    gCurrent = nullptr;
}

std::string ScratchFolder::PathOf(const std::string& name) { return Current().mPath + "/" + name; }

ScratchFolder& ScratchFolder::Current() {
    assert(gCurrent != nullptr);
    return *gCurrent;
}

}  // namespace kor::bench
