/*
 * Builds a handle that spans all kPageSize bytes of a cache page, and passes change marks on to
 * that page's cache.
 */
#include "storage/page_handle.h"

#include "storage/cache.h"
#include "storage/file_aspect_cached.h"

namespace kor {

PageHandle::PageHandle(PageDescriptor* descriptor)
    : mStart(descriptor->bytes),
      mEnd(descriptor->bytes + kPageSize),
      mCurrent(descriptor->bytes),
      mDescriptor(descriptor) {}

void PageHandle::MarkDirty() const {
    // Without a descriptor, or with one that has no aspect, no cache can be reached and nothing is
    // marked.
    if (mDescriptor != nullptr && mDescriptor->aspect != nullptr)
        mDescriptor->aspect->get_Cache()->MarkDirty(mDescriptor);
}

}  // namespace kor
