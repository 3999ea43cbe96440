#pragma once

#include <memory>

#include "kshared/base/unknown.h"
#include "kshared/io/stream.h"
#include "storage/file_iterator.h"
#include "storage/volume/segment_node.h"

namespace kor {

class Cache;
class I_File_Embedded;
class SegmentMapFile;
class VolumeOnFile;

// The owner and place of every volume segment. Node N, for segment N, lies at map position
// 8 × (N − 1); a node whose key is 0 is a free segment. The nodes of one embedded file form a
// red-black tree keyed by the file's logical segment numbers 1 .. n.
class I_SegmentMap : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1953;

    virtual u32 get_NodesPerSegment() const = 0;
    // Adds `segment` as the file's next logical segment.
    virtual void AppendSegment(I_File_Embedded* file, u32 segment) = 0;
    virtual void FreeLastSegments(I_File_Embedded* file, u32 count) = 0;
    // The lowest free segment after the one taken last, among those the map describes; 0
    // when all are used.
    virtual u32 TakeFreeSegment() = 0;
    // The first segment from `from` on, the volume's last one excluded, whose key is `key`.
    virtual u32 FindNodeWithKey(u32 key, u32 from) = 0;
    // Segment `from` was copied to `to`: its node moves and the links to it follow.
    virtual void MoveNode(u32 from, u32 to) = 0;
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Free segments at the end of the volume.
    virtual u32 CountTrailingFree() = 0;
    virtual u32 GetPhysicalSegment(I_File_Embedded* file, u32 logical) = 0;
    virtual bool Diagnose(I_File_Embedded* file, I_OStream* out, u32 level) = 0;
};

// The map as red-black trees loaded on demand, changed by top-down insertion and deletion;
// only the path of each change is written back.
//
// With a cache the nodes are read and written through one iterator over it. Nothing that
// iterator does reaches back into the map: the map file's pages go straight to the volume's
// file.
class SegmentMap_RBTree final : public Unknown_Imp<I_SegmentMap> {
public:
    // No walk in a sound tree of 2,097,150 nodes goes deeper; a deeper one loops.
    static constexpr u32 kMaxDepth = 64;

    // Without a cache the map file is read and written directly.
    SegmentMap_RBTree(VolumeOnFile* volume, Cache* cache);

    u32 get_NodesPerSegment() const override;
    void AppendSegment(I_File_Embedded* file, u32 segment) override;
    void FreeLastSegments(I_File_Embedded* file, u32 count) override;
    u32 TakeFreeSegment() override;
    u32 FindNodeWithKey(u32 key, u32 from) override;
    void MoveNode(u32 from, u32 to) override;
    void Create() override;
    void Open() override;
    void Close() override;
    // Lets go of the map's cached pages unwritten.
    void DropCachedPages();
    void Flush() override;
    u32 CountTrailingFree() override;
    u32 GetPhysicalSegment(I_File_Embedded* file, u32 logical) override;
    bool Diagnose(I_File_Embedded* file, I_OStream* out, u32 level) override;

    SegmentMapFile* get_File() const { return mFile.get(); }

    // Zeros `count` bytes of the map from `position`, space it has just taken in: through the
    // cache when there is one, so that nothing reaches the disk before the map's flush.
    void ClearSpace(u64 position, u32 count);
    // The stored 64-bit value of node `segment`; zero where the map does not reach.
    u64 ReadNode(u32 segment);
    void WriteNode(u32 segment, u64 value);

private:
    using Link = std::unique_ptr<SegmentNode>;
    struct RBError;
    struct RBBalanceError;

    ~SegmentMap_RBTree() override;

    // The segments the map can describe: M × S / 8.
    u32 DescribedSegments() const;
    // Map bytes at a map position; reads past the map's end give zeros, writes there are a
    // corrupted tree.
    void ReadMap(void* buffer, u64 position, u32 count);
    void WriteMap(const void* buffer, u64 position, u32 count);
    std::unique_ptr<SegmentNode> LoadNode(u32 segment);
    SegmentNode* GetLeft(SegmentNode* node, bool mark);
    SegmentNode* GetRight(SegmentNode* node, bool mark);
    bool Is2Node(SegmentNode* node);
    bool Is4Node(SegmentNode* node);
    void SaveNode(SegmentNode* node);
    void SaveDirty(SegmentNode* node, u32 depth);
    void FreeNode(std::unique_ptr<SegmentNode> node);
    SegmentNode* GetRoot(I_File_Embedded* file);

    void Insert(Link& link, u32 key, u32 segment, bool flag, u32 depth);
    void RotateLeft(Link& link);
    void RotateRight(Link& link);
    void PushRedLeft(Link& link, bool isRoot);
    void PushRedRight(Link& link, bool isRoot);
    enum class Side { kLeft, kRight };
    SegmentNode* Child(SegmentNode* node, Side side, bool mark);
    void Rotate(Link& link, Side side);
    void PushRed(Link& link, bool isRoot, Side nearSide);
    // Makes room top-down for deleting `key`; the key's segment, or 0.
    u32 Descend(Link& root, u32 key);
    void Remove(Link& root, u32 key);
    void Unlink(Link& link);
    bool RelinkParent(SegmentNode* node, u32 from, u32 to, u32 depth);

    void CheckRed(SegmentNode* node, u32 depth);
    void CheckBlackHeight(SegmentNode* node, i32 blacks, u32 depth);
    SegmentNode* FindZeroSegment(SegmentNode* node, u32 depth);

    // Reads nodes first .. last (inclusive) a block at a time; the first whose stored value
    // `match` accepts, or 0.
    template <class Match>
    u32 Scan(u32 first, u32 last, Match match);

    VolumeOnFile* mVolume;
    smart_ptr<SegmentMapFile> mFile;
    smart_ptr<I_FileIterator> mIterator;  // null without a cache
    i32 mBlackHeight = -1;
    u32 mLastTaken = 0;
    // Every segment from M + 1 up to this one, exclusive, is known to be in use; 0 when
    // nothing is known. Lets the search for a free segment skip what it has seen.
    u32 mFreeHint = 0;
};

}  // namespace kor
