#include "storage/page_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace kor {

namespace {

// The size of a large memory page; a block is aligned to it so that all of it can be backed
// by them.
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

PageBuffer::PageBuffer(size_t size) : mSize(size) {
    // Below one large page there is nothing to gain, and the alignment would waste most of the
    // mapping.
    const bool large = size >= kLargePage;
    mMappingSize = large ? size + kLargePage : size;
    if (mMappingSize == 0) mMappingSize = 1;
    // A fresh anonymous mapping reads as zeros, and its memory is taken only when touched.
    mMapping = mmap(nullptr, mMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mMapping == MAP_FAILED) {
        mMapping = nullptr;
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<uintptr_t>(mMapping);
    const uintptr_t aligned = large ? (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1) : start;
    mBytes = reinterpret_cast<u8*>(aligned);
    // Only advice: where the system has no large pages to give, the small ones serve.
    if (large) (void)madvise(mBytes, size, MADV_HUGEPAGE);
}

PageBuffer::~PageBuffer() {
    if (mMapping != nullptr) munmap(mMapping, mMappingSize);
}

}  // namespace kor
