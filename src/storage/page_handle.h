#pragma once

#include "kshared/base/types.h"

namespace kor {

struct PageDescriptor;

// A view of one page's bytes, handed out by file iterators to the objects that work on a page
// in place. When the bytes belong to a cache page the handle carries its descriptor, so that
// a change can be marked; otherwise the descriptor is null.
class PageHandle {
public:
    PageHandle() = default;
    PageHandle(u8* start, u32 size, PageDescriptor* descriptor = nullptr)
        : mStart(start), mEnd(start + size), mCurrent(start), mDescriptor(descriptor) {}
    // A handle over a page of a cache.
    explicit PageHandle(PageDescriptor* descriptor);

    u8* get_Start() const { return mStart; }
    u8* get_End() const { return mEnd; }
    u8* get_Current() const { return mCurrent; }
    void put_Current(u8* current) { mCurrent = current; }
    u32 get_Size() const { return static_cast<u32>(mEnd - mStart); }
    PageDescriptor* get_Descriptor() const { return mDescriptor; }
    bool get_IsEmpty() const { return mStart == nullptr; }

    // Marks the cache page dirty, so that it is written back; nothing for other memory.
    void MarkDirty() const;

private:
    u8* mStart = nullptr;
    u8* mEnd = nullptr;
    u8* mCurrent = nullptr;
    PageDescriptor* mDescriptor = nullptr;
};

}  // namespace kor
