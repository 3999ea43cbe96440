#include "kshared/base/scratch_pool.h"

namespace kor {

namespace {

using Releases = std::vector<void (*)() noexcept>;

}  // namespace

void scratch_detail::Register(void (*release)() noexcept) {
    if (Releases* releases = PerThread<Releases>::Get()) releases->push_back(release);
}

void ReleaseScratchPools() noexcept {
    if (const Releases* releases = scratch_detail::PerThread<Releases>::Get())
        for (const auto release : *releases) release();
}

}  // namespace kor
