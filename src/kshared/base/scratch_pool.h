#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "kshared/base/api.h"

namespace kor {

// Frees every array the calling thread keeps in its scratch pools.
KSHARED_API void ReleaseScratchPools() noexcept;

namespace scratch_detail {
// Each pool a thread has given an array to, so that ReleaseScratchPools reaches them all.
KSHARED_API void Register(void (*release)() noexcept);
// Asks the system to back the large pages' worth of memory within `bytes` from `data` by
// large pages, before anything is written there. An array of megabytes that a sort or a walk
// reads in a scattered order then meets few page-table entries.
KSHARED_API void AdviseLargePages(void* data, size_t bytes) noexcept;

// An object of each thread, or null once the thread's end destroyed it: the destructors and
// database closes that run later, at the thread's or the program's end, find nothing.
template <class T>
class PerThread {
public:
    static T* Get() noexcept {
        if (Gone()) return nullptr;
        thread_local Holder holder;
        return &holder.object;
    }

private:
    struct Holder {
        T object;
        ~Holder() { Gone() = true; }
    };
    static bool& Gone() noexcept {
        thread_local bool gone = false;
        return gone;
    }
};
}  // namespace scratch_detail

// Large work arrays of one element type, kept by a thread between the queries that make them.
// A sort or a walk over a million records makes arrays of megabytes; fresh ones meet the
// system's pages one fault at a time, kept ones are mapped already. An array comes back with
// the size it had, and its contents are stale: a taker writes every element it reads.
template <class T>
class ScratchPool {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // An array of fewer bytes than this is cheap to make and is not kept.
    static constexpr size_t kLeastBytes = size_t(1) << 16;
    // The most arrays a thread keeps of one element type.
    static constexpr size_t kMostKept = 4;

    // The smallest kept array with room for `count` elements, or an empty one.
    static std::vector<T> Take(size_t count) {
        Kept* kept = Alive();
        if (kept == nullptr) return {};
        auto& arrays = kept->arrays;
        auto best = arrays.end();
        for (auto it = arrays.begin(); it != arrays.end(); ++it)
            if (it->capacity() >= count && (best == arrays.end() || it->capacity() < best->capacity())) best = it;
        if (best == arrays.end()) return {};
        std::vector<T> array = std::move(*best);
        arrays.erase(best);
        return array;
    }

    // Keeps `array` for a later Take; when the pool is full it keeps the larger arrays.
    static void Give(std::vector<T>&& array) noexcept {
        if (array.capacity() * sizeof(T) < kLeastBytes) return;
        Kept* kept = Alive();
        if (kept == nullptr) return;
        auto& arrays = kept->arrays;
        if (arrays.size() == kMostKept) {
            const auto smallest = std::min_element(
                arrays.begin(), arrays.end(), [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
            if (smallest->capacity() >= array.capacity()) return;
            *smallest = std::move(array);
            return;
        }
        if (arrays.capacity() == 0) {
            try {
                arrays.reserve(kMostKept);
                scratch_detail::Register(&Release);
            } catch (...) {
                return;  // a pool that cannot keep an array lets it go
            }
        }
        arrays.push_back(std::move(array));
    }

    static void Release() noexcept {
        if (Kept* kept = Alive()) kept->arrays.clear();
    }

private:
    struct Kept {
        std::vector<std::vector<T>> arrays;
    };
    static Kept* Alive() noexcept { return scratch_detail::PerThread<Kept>::Get(); }
};

// An array taken from the pool for the life of its holder, and given back after.
template <class T>
class ScratchArray {
public:
    ScratchArray() = default;
    explicit ScratchArray(size_t count) { resize(count); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ScratchArray(ScratchArray&& other) noexcept : mArray(std::move(other.mArray)) {}
    ScratchArray& operator=(ScratchArray&& other) noexcept {
        std::swap(mArray, other.mArray);
        return *this;
    }
    ~ScratchArray() { ScratchPool<T>::Give(std::move(mArray)); }

    // Sizes the array, taking a kept one first when this one has too little room. The stale
    // contents of a smaller array are not carried over.
    void resize(size_t count) {
        if (mArray.capacity() < count) {
            std::vector<T> room = ScratchPool<T>::Take(count);
            if (room.capacity() < count) {
                room = std::vector<T>();
                room.reserve(count);
                scratch_detail::AdviseLargePages(room.data(), count * sizeof(T));
            }
            std::swap(mArray, room);
            ScratchPool<T>::Give(std::move(room));
        }
        mArray.resize(count);
    }

    // Gives the array back now, leaving this one empty.
    void release() noexcept {
        ScratchPool<T>::Give(std::move(mArray));
        mArray = std::vector<T>();
    }

    std::vector<T>& vector() noexcept { return mArray; }
    const std::vector<T>& vector() const noexcept { return mArray; }
    T* data() noexcept { return mArray.data(); }
    const T* data() const noexcept { return mArray.data(); }
    size_t size() const noexcept { return mArray.size(); }
    bool empty() const noexcept { return mArray.empty(); }
    T& operator[](size_t i) noexcept { return mArray[i]; }
    const T& operator[](size_t i) const noexcept { return mArray[i]; }
    T* begin() noexcept { return mArray.data(); }
    T* end() noexcept { return mArray.data() + mArray.size(); }
    const T* begin() const noexcept { return mArray.data(); }
    const T* end() const noexcept { return mArray.data() + mArray.size(); }

private:
    std::vector<T> mArray;
};

}  // namespace kor
