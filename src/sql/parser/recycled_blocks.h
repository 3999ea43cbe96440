#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KOR_RECYCLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOR_RECYCLE_BLOCKS 0
#endif
#endif
#ifndef KOR_RECYCLE_BLOCKS
#define KOR_RECYCLE_BLOCKS 1
#endif

namespace kor::ksql {

// The memory of the objects of one final class, kept for the next ones as they die. A parse
// makes a token for each word of its text and a node for each clause, all of which go when the
// next parse starts and makes as many again: their blocks go round instead of through the heap.
// Up to kKept blocks wait for reuse; the engine runs on one thread at a time, so the list needs
// no lock. Under the address sanitizer every block goes back to the heap, which then sees each
// object's life.
template <class T>
class RecycledBlocks {
public:
    static void* operator new(std::size_t size) {
        if (size == sizeof(T) && sFree.first != nullptr) {
            Block* block = sFree.first;
            sFree.first = block->next;
            --sFree.count;
            return block;
        }
        return ::operator new(size);
    }

    static void operator delete(void* memory, std::size_t size) noexcept {
        if (memory == nullptr) return;
        if (size == sizeof(T) && sFree.count < kKept) {
            auto* block = static_cast<Block*>(memory);
            block->next = sFree.first;
            sFree.first = block;
            ++sFree.count;
            return;
        }
        ::operator delete(memory);
    }

private:
    static constexpr unsigned kKept = KOR_RECYCLE_BLOCKS ? 4096 : 0;

    struct Block {
        Block* next;
    };
    struct FreeList {
        Block* first = nullptr;
        unsigned count = 0;
    };
    static inline thread_local FreeList sFree;
};

}  // namespace kor::ksql
