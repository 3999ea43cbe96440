#pragma once

#include <vector>

#include "kor/encryptor.h"
#include "kshared/base/unknown.h"
#include "kshared/io/aspect.h"
#include "kshared/io/file.h"

namespace kor {

class Cache;
class I_Aspect_ByteSwap;
class I_VolumeFile;
struct PageDescriptor;

// The aspect of kind 0 that ties a file to a page cache: the file's pages are read and written
// through that cache. It is owned by the file's aspect host and knows the file by a plain
// pointer; the cache keeps the file's pages in a list threaded through their descriptors.
class File_Aspect_Cached final : public Unknown_Imp<I_Aspect> {
public:
    static constexpr u16 kKind = 0;

    // Attaches itself to the file's aspect host, which then holds it.
    File_Aspect_Cached(I_File* file, Cache* cache);

    // I_Aspect
    u16 get_Kind() const override { return kKind; }
    smart_ptr<I_AspectHost> get_Host() const override;
    // Message 1 writes the file's dirty pages and empties the cache of them.
    i32 HandleMessage(i32 message, void* data) override;

    I_File* get_File() const { return mFile; }
    Cache* get_Cache() const { return mCache; }
    u32 get_PageCount() const { return mPageCount; }
    u64 get_DirtyPageCount() const { return mDirtyCount; }

    // Whether the file's numbers are in the other byte order (asked of a volume's file).
    bool get_NeedsSwap() const;
    // The file's page cipher for a direction, or null when it is plain.
    I_Encryptor* get_Encryptor(u32 direction) const;
    // The file's byte-swap aspect, or null.
    I_Aspect_ByteSwap* get_ByteSwapAspect() const;

private:
    friend class Cache;
    ~File_Aspect_Cached() override;

    I_File* mFile;
    I_AspectHost* mHost;
    Cache* mCache;
    I_VolumeFile* mVolumeFile;
    PageDescriptor* mFirstPage = nullptr;
    PageDescriptor* mRecent = nullptr;  // the page found last, checked before anything else
    // The cache page number of each page of the file held in the cache, by the page's position
    // over the page size, 0 for a page not held: a walk over the file finds its pages one
    // after another here, without a hash look-up. It reaches as far as the file's data and a
    // little beyond; the cache finds pages further out, which only a bad position asks for, in
    // its hash table.
    std::vector<u32> mPageNumbers;
    u32 mHashedPages = 0;  // the pages held that are found through the hash table
    u32 mPageCount = 0;
    u64 mDirtyCount = 0;
};

// The cached aspect of a file, or null when the file is not cached.
File_Aspect_Cached* GetCachedAspect(I_File* file);

}  // namespace kor
