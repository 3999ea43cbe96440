#include "kshared/base/scratch_pool.h"

namespace kor {

namespace {

std::vector<void (*)() noexcept>& Pools() {
    thread_local std::vector<void (*)() noexcept> pools;
    return pools;
}

}  // namespace

void scratch_detail::Register(void (*release)() noexcept) { Pools().push_back(release); }

void ReleaseScratchPools() noexcept {
    for (const auto release : Pools()) release();
}

}  // namespace kor
