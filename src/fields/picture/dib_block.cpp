#include <cstring>
#include <new>

#include "kor/picture.h"

namespace kor {

// A block is its size followed by its bytes; the bytes start at a boundary fit for any
// type, so a host may lay a DibHeader over them.
struct DIBBlock {
    u32 size;
};

namespace {

constexpr std::size_t kBytesOffset = alignof(std::max_align_t);
static_assert(kBytesOffset >= sizeof(DIBBlock));

}  // namespace

DIBBlock* AllocateDIB(u32 size) noexcept {
    void* memory = ::operator new (kBytesOffset + size, std::align_val_t{kBytesOffset}, std::nothrow);
    if (memory == nullptr) return nullptr;
    std::memset(static_cast<u8*>(memory) + kBytesOffset, 0, size);
    return new (memory) DIBBlock{size};
}

void FreeDIB(DIBBlock* block) noexcept {
    if (block != nullptr) ::operator delete (block, std::align_val_t{kBytesOffset});
}

u32 GetDIBSize(const DIBBlock* block) noexcept { return block != nullptr ? block->size : 0; }

u8* GetDIBBytes(DIBBlock* block) noexcept {
    return block != nullptr ? reinterpret_cast<u8*>(block) + kBytesOffset : nullptr;
}

const u8* GetDIBBytes(const DIBBlock* block) noexcept {
    return block != nullptr ? reinterpret_cast<const u8*>(block) + kBytesOffset : nullptr;
}

}  // namespace kor
