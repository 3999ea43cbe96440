#include "kshared/base/scratch_pool.h"

namespace kor {

namespace {

struct Pools {
    std::vector<void (*)() noexcept> release;
    ~Pools() { Gone() = true; }
    // A database closed after the thread's pools went, at the thread's or the program's end,
    // finds nothing to release.
    static bool& Gone() noexcept {
        thread_local bool gone = false;
        return gone;
    }
    static Pools* Alive() noexcept {
        if (Gone()) return nullptr;
        thread_local Pools pools;
        return &pools;
    }
};

}  // namespace

void scratch_detail::Register(void (*release)() noexcept) {
    if (Pools* pools = Pools::Alive()) pools->release.push_back(release);
}

void ReleaseScratchPools() noexcept {
    if (const Pools* pools = Pools::Alive())
        for (const auto release : pools->release) release();
}

}  // namespace kor
