#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "kshared/base/types.h"

namespace kor {

// The first key of each logical page, as the index last read it from the page, kept in
// memory in logical order so that the search over the leaf pages reads one dense array and
// binds only the page it ends on. Nothing of it is stored.
//
//   logical page i: key image at (i - 1) × key size, known flag, count of entries and the
//                   frame the page was seen in at i - 1
//
// With the first key of the next page, the count lets a search guess where on the page a key
// stands before the page is read.
//
// A fence is known only while the page it was read from holds the same bytes: the page store
// forgets the fence of every page it lets be changed or whose marks change, and moves the
// fences with the logical numbers when a page comes or goes. Any change the store cannot
// follow one page at a time forgets them all.
class IndexPageFences {
public:
    // The most bytes of a key image kept.
    static constexpr u32 kMaxKeySize = 8;

    // Keys of `size` bytes from now on; every fence is forgotten.
    void put_KeySize(u32 size) {
        mKeySize = size <= kMaxKeySize ? size : 0;
        ForgetAll();
    }
    u32 get_KeySize() const { return mKeySize; }

    // Follows a store of `pages` data pages: when the fences do not cover exactly those pages,
    // they are forgotten and cover them from now on. False when no keys are kept.
    bool Cover(u32 pages) {
        if (mKeySize == 0) return false;
        if (!mCovering || mKnown.size() != pages) {
            mKnown.assign(pages, 0);
            mEntries.assign(pages, 0);
            mFrames.assign(pages, nullptr);
            mUnknown = pages;
            mKeys.assign(size_t{pages} * mKeySize, 0);
            mCovering = true;
        }
        return true;
    }

    // The key image of logical page `logical`'s first entry; null when it is not known.
    const u8* get_Fence(u32 logical) const {
        return Holds(logical) && mKnown[logical - 1] != 0 ? mKeys.data() + size_t{logical - 1} * mKeySize : nullptr;
    }
    // The count of entries on logical page `logical` when its fence was taken; 0 when its fence
    // is not known.
    u32 get_Entries(u32 logical) const {
        return Holds(logical) && mKnown[logical - 1] != 0 ? mEntries[logical - 1] : 0;
    }
    // Where the page's bytes lay in memory when its fence was taken; null when not known. The
    // page may have left that frame since: it is only a place to ask the memory for lines
    // early, never one to read.
    const u8* get_Frame(u32 logical) const {
        return Holds(logical) && mKnown[logical - 1] != 0 ? mFrames[logical - 1] : nullptr;
    }
    void put_Fence(u32 logical, const u8* key, u32 entries, const u8* frame) {
        if (!Holds(logical)) return;
        std::memcpy(mKeys.data() + size_t{logical - 1} * mKeySize, key, mKeySize);
        mUnknown -= mKnown[logical - 1] == 0 ? 1 : 0;
        mKnown[logical - 1] = 1;
        mEntries[logical - 1] = static_cast<u16>(std::min<u32>(entries, 0xFFFF));
        mFrames[logical - 1] = frame;
    }

    // The fence of every page from `first` on is known: those keys can be searched without
    // asking for each.
    bool get_AllKnownFrom(u32 first) const {
        if (!mCovering) return false;
        u32 unknownBefore = 0;
        for (u32 i = 1; i < first && i <= mKnown.size(); ++i) unknownBefore += mKnown[i - 1] == 0 ? 1 : 0;
        return mUnknown == unknownBefore;
    }
    // The key images of all pages, logical page i's at (i - 1) × key size.
    const u8* get_Keys() const { return mKeys.data(); }

    void Forget(u32 logical) {
        if (!Holds(logical)) return;
        mUnknown += mKnown[logical - 1] != 0 ? 1 : 0;
        mKnown[logical - 1] = 0;
    }
    void ForgetAll() {
        mKnown.clear();
        mEntries.clear();
        mFrames.clear();
        mKeys.clear();
        mCovering = false;
        mUnknown = 0;
    }

    // A new page became logical page `logical` and the store now has `pages` data pages; the
    // pages from `logical` on moved up one number.
    void OnPageAdded(u32 logical, u32 pages) {
        if (!mCovering) return;
        if (logical == 0 || logical > mKnown.size() + 1 || pages != mKnown.size() + 1) {
            ForgetAll();
            return;
        }
        mKnown.insert(mKnown.begin() + (logical - 1), 0);
        mEntries.insert(mEntries.begin() + (logical - 1), 0);
        mFrames.insert(mFrames.begin() + (logical - 1), nullptr);
        ++mUnknown;
        mKeys.insert(mKeys.begin() + ptrdiff_t{logical - 1} * mKeySize, mKeySize, 0);
    }

    // Logical page `logical` left and the store now has `pages` data pages; the pages after it
    // moved down one number.
    void OnPageRemoved(u32 logical, u32 pages) {
        if (!mCovering) return;
        if (logical == 0 || logical > mKnown.size() || pages + 1 != mKnown.size()) {
            ForgetAll();
            return;
        }
        mUnknown -= mKnown[logical - 1] == 0 ? 1 : 0;
        mKnown.erase(mKnown.begin() + (logical - 1));
        mEntries.erase(mEntries.begin() + (logical - 1));
        mFrames.erase(mFrames.begin() + (logical - 1));
        const auto at = mKeys.begin() + ptrdiff_t{logical - 1} * mKeySize;
        mKeys.erase(at, at + mKeySize);
    }

private:
    bool Holds(u32 logical) const { return logical != 0 && logical <= mKnown.size(); }

    u32 mKeySize = 0;
    bool mCovering = false;
    std::vector<u8> mKnown;     // by logical page - 1
    std::vector<u16> mEntries;  // by logical page - 1
    std::vector<const u8*> mFrames;
    u32 mUnknown = 0;  // pages whose fence is not known
    std::vector<u8> mKeys;
};

}  // namespace kor
