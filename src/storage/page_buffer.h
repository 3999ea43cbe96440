#pragma once

#include <cstddef>

#include "kshared/base/types.h"

namespace kor {

// A block of a cache's memory, its pages' bytes or their descriptors: one zeroed block of its
// own, asked to be backed by large memory pages where the system offers them. A cache looks its
// pages up in no order, and with small memory pages every page it holds needs an address
// translation of its own; past a few thousand pages these no longer fit the processor's
// translation buffer, and each look-up that lands on a page waits for a walk of the page tables
// before the bytes themselves.
class PageBuffer {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit PageBuffer(size_t size);
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    u8* get() const { return mBytes; }
    size_t get_Size() const { return mSize; }

private:
    u8* mBytes = nullptr;
    size_t mSize = 0;
    // The mapping the bytes lie in, larger than `mSize` by what aligns them.
    void* mMapping = nullptr;
    size_t mMappingSize = 0;
};

}  // namespace kor
