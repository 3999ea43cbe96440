/*
 * Keeps a list of release functions for each thread, which Register fills and ReleaseScratchPools
 * runs, and advises the kernel on large pages for fresh arrays.
 */
#include "kshared/base/scratch_pool.h"

#include <sys/mman.h>

#include <cstdint>

namespace kor {

namespace {

using Releases = std::vector<void (*)() noexcept>;

}  // namespace

void scratch_detail::Register(void (*release)() noexcept) {
    if (Releases* releases = PerThread<Releases>::Get()) releases->push_back(release);
}

void scratch_detail::AdviseLargePages(void* data, size_t bytes) noexcept {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto start = reinterpret_cast<uintptr_t>(data);
    // Rounds the start up and the end down, so that only whole 2 MiB pages inside the array are
    // advised: 5 MiB from address 1 MiB gives 2 to 6 MiB.
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    // Only advice: where the system has no large pages to give, the small ones serve.
    if (first < end) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void ReleaseScratchPools() noexcept {
    if (const Releases* releases = scratch_detail::PerThread<Releases>::Get())
        for (const auto release : *releases) release();
}

}  // namespace kor
