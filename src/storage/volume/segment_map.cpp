/*
 * Keeps, for each embedded file, a red-black tree of packed 8-byte nodes in the segment map file,
 * and finds, takes, frees and moves segments through it. Nodes come into memory one child at a
 * time as a walk asks for them, and a file's loaded tree hangs on the file object, to be used
 * again while its root segment still matches the file record. Changes are made in memory and mark
 * the links they pass; `SaveDirty` then writes the marked path, while a removed node is zeroed in
 * the map at once. Map bytes go through `ReadMap` and `WriteMap`, which use the cache iterator if
 * there is one. The free-segment search keeps its own state, which `WriteNode` corrects when a
 * node is zeroed.
 */
#include "storage/volume/segment_map.h"

#include <algorithm>
#include <vector>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/segment_map_file.h"
#include "storage/volume/stored_number.h"
#include "storage/volume/volume_on_file.h"

namespace kor {

namespace {

constexpr u32 kNodeSize = 8;
constexpr u32 kScanBlock = 512;  // nodes read at once by the scans

[[noreturn]] void ThrowCorrupted() { throw xInternalError(err::kSegmentTreeCorrupted); }

// Walks count their depth, and one that passes `kMaxDepth` ends here instead of running on for
// ever round a ring of links.
[[noreturn]] void ThrowLooping() {
    throw xInternalError(err::kSegmentTreeCorrupted, "Embedded file's tree corrupted: a path loops");
}

// A missing child counts as black, which is what the red-black rules assume at the ends of a path.
bool IsRed(const SegmentNode* node) { return node != nullptr && node->red; }

// A node that the colours of a sound tree promise. The colours come from the map, and a damaged
// map can promise a node that is not there.
SegmentNode* Required(SegmentNode* node) {
    if (node == nullptr)
        throw xInternalError(err::kSegmentTreeCorrupted, "Embedded file's tree corrupted: its colours do not fit it");
    return node;
}

}  // namespace

// Both types are tags thrown by the checks and caught in `Diagnose`, where each one picks its own
// message.
struct SegmentMap_RBTree::RBError {};
struct SegmentMap_RBTree::RBBalanceError {};

SegmentMap_RBTree::SegmentMap_RBTree(VolumeOnFile* volume, Cache* cache)
    : mVolume(volume), mFile(new SegmentMapFile(volume)) {
    if (cache == nullptr) return;
    // The pointer is not kept here; `DropCachedPages` finds the aspect again through the map file.
    new File_Aspect_Cached(mFile.get(), cache);
    mIterator = CreateFileIterator(mFile.get(), kIterReadWrite);
}

SegmentMap_RBTree::~SegmentMap_RBTree() = default;

void SegmentMap_RBTree::ReadMap(void* buffer, u64 position, u32 count) {
    const u64 length = mFile->get_Length();
    // The subtraction is made only when `position` is below `length`, so it cannot wrap. With a
    // map of 4096 bytes, a read of 64 bytes at 4064 takes 32 bytes from the map and gets 32 zeros
    // after them.
    const u32 inside = position >= length ? 0 : u32(std::min<u64>(count, length - position));
    std::fill_n(static_cast<u8*>(buffer) + inside, count - inside, u8(0));
    if (inside == 0) return;
    if (mIterator) {
        mIterator->put_Pos(position);
        mIterator->Read(buffer, inside);
    } else {
        mFile->Read(buffer, position, inside);
    }
}

void SegmentMap_RBTree::WriteMap(const void* buffer, u64 position, u32 count) {
    // A write never lengthens the map. The whole range is checked before the first byte goes out,
    // so a refused write leaves nothing half done.
    if (position + count > mFile->get_Length())
        throw xInternalError(err::kSegmentTreeCorrupted, "Embedded file's tree corrupted: a node outside the map");
    if (mIterator) {
        mIterator->put_Pos(position);
        mIterator->Write(buffer, count);
    } else {
        mFile->Write(buffer, position, count);
    }
}

void SegmentMap_RBTree::ClearSpace(u64 position, u32 count) {
    constexpr u32 kBlock = 4096;
    const std::vector<u8> zeros(std::min(count, kBlock), 0);
    // A count of 10000 is written as 4096, 4096 and 1808 bytes; a count of 0 writes nothing.
    // `WriteMap` refuses space beyond the map file's length, so the file must have grown before
    // this is called.
    for (u32 done = 0; done < count;) {
        const u32 n = std::min<u32>(count - done, u32(zeros.size()));
        WriteMap(zeros.data(), position + done, n);
        done += n;
    }
}

u32 SegmentMap_RBTree::get_NodesPerSegment() const { return mVolume->get_SegmentSize() / kNodeSize; }

u32 SegmentMap_RBTree::DescribedSegments() const {
    // The product is formed in 64 bits because it can pass 32. The cap leaves room for `last + 1`
    // in `TakeFreeSegment` to fit a u32. A map of 2 segments of 4096 bytes describes 2 × 512 =
    // 1024 segments.
    return u32(std::min<u64>(u64(mVolume->get_HeaderImp().get_MapSize()) * get_NodesPerSegment(), 0xFFFFFFFEu));
}

// ---- nodes on disk

u64 SegmentMap_RBTree::ReadNode(u32 segment) {
    // Without this test `segment - 1` would wrap to 0xFFFFFFFF and the position would lie far
    // outside the map.
    if (segment == 0) ThrowCorrupted();
    u8 bytes[kNodeSize];
    ReadMap(bytes, u64(segment - 1) * kNodeSize, kNodeSize);
    return stored::LoadU64(bytes, mVolume->get_IsSwapped());
}

void SegmentMap_RBTree::WriteNode(u32 segment, u64 value) {
    if (segment == 0) ThrowCorrupted();
    u8 bytes[kNodeSize];
    stored::StoreU64(bytes, value, mVolume->get_IsSwapped());
    WriteMap(bytes, u64(segment - 1) * kNodeSize, kNodeSize);
    // A freed segment below the hint breaks the promise that everything before the hint is in use,
    // so the hint falls back to it. A hint of 0 promises nothing and stays as it is.
    if (value == 0 && mFreeHint > segment) mFreeHint = segment;
}

template <class Match>
u32 SegmentMap_RBTree::Scan(u32 first, u32 last, Match match) {
    const bool swapped = mVolume->get_IsSwapped();
    u8 block[kScanBlock * kNodeSize];
    // `at` has 64 bits so that adding a block near the top of the u32 range does not wrap and loop
    // for ever. Nodes 1 to 1000 are read as blocks of 512 and 488; a range with `first` above
    // `last` reads nothing and gives 0. `first` must be at least 1.
    for (u64 at = first; at <= last; at += kScanBlock) {
        const u32 n = u32(std::min<u64>(kScanBlock, u64(last) - at + 1));
        ReadMap(block, (at - 1) * kNodeSize, n * kNodeSize);
        for (u32 i = 0; i < n; ++i)
            if (match(stored::LoadU64(block + i * kNodeSize, swapped))) return u32(at + i);
    }
    return 0;
}

// ---- nodes in memory

std::unique_ptr<SegmentNode> SegmentMap_RBTree::LoadNode(u32 segment) {
    const u64 value = ReadNode(segment);
    // A link must lead to a node in use. Zero is the value of a freed node, and also what
    // `ReadMap` gives past the end of the map.
    if (value == 0) throw xInternalError(err::kSegmentTreeCorrupted, "Embedded file's tree corrupted: 0 node found");
    auto node = std::make_unique<SegmentNode>();
    node->segment = segment;
    node->Unpack(value);
    return node;
}

// Until a side is authoritative, its link number tells which child it has; from then on the
// pointer does, and a null pointer means no child. Code that uses `node->left` directly must call
// this first, or an unread child looks like a missing one. `mark` writes nothing: it only makes
// `SaveDirty` go down this side later.
SegmentNode* SegmentMap_RBTree::GetLeft(SegmentNode* node, bool mark) {
    if (!node->leftAuthoritative) {
        if (node->leftLink != SegmentNode::kNoSegment) node->left = LoadNode(node->leftLink);
        node->leftAuthoritative = true;
    }
    if (mark) node->leftDirty = true;
    return node->left.get();
}

SegmentNode* SegmentMap_RBTree::GetRight(SegmentNode* node, bool mark) {
    if (!node->rightAuthoritative) {
        if (node->rightLink != SegmentNode::kNoSegment) node->right = LoadNode(node->rightLink);
        node->rightAuthoritative = true;
    }
    if (mark) node->rightDirty = true;
    return node->right.get();
}

// A black node none of whose children is red.
bool SegmentMap_RBTree::Is2Node(SegmentNode* node) {
    // Null is neither a 2-node nor a 4-node, so callers can pass a child that may be missing. The
    // children are read if need be but not marked for writing.
    return node != nullptr && !node->red && !IsRed(GetLeft(node, false)) && !IsRed(GetRight(node, false));
}

// A black node with two red children.
bool SegmentMap_RBTree::Is4Node(SegmentNode* node) {
    return node != nullptr && !node->red && IsRed(GetLeft(node, false)) && IsRed(GetRight(node, false));
}

// The node's own `segment` picks its place in the map, so code that moves a node changes `segment`
// first and saves afterwards.
void SegmentMap_RBTree::SaveNode(SegmentNode* node) { WriteNode(node->segment, node->Packed()); }

// Writes the given node in any case, but goes on only to children on a marked side. A walk that
// marked root, right, right thus costs three writes however large the tree is. The marks are
// cleared once both sides are done.
void SegmentMap_RBTree::SaveDirty(SegmentNode* node, u32 depth) {
    if (depth > kMaxDepth) ThrowLooping();
    if (node->leftDirty && node->left) SaveDirty(node->left.get(), depth + 1);
    SaveNode(node);
    if (node->rightDirty && node->right) SaveDirty(node->right.get(), depth + 1);
    node->leftDirty = node->rightDirty = false;
}

// The zero in the map makes the segment free, and the memory goes when `node` leaves scope.
// Children it still owns in memory would go with it, so they must be moved out beforehand.
void SegmentMap_RBTree::FreeNode(std::unique_ptr<SegmentNode> node) { WriteNode(node->segment, 0); }

// The loaded tree is kept only while its root is the segment the record names. Otherwise all of it
// is dropped and the new root is read; the rest follows on demand. Null means that the file has no
// segments.
SegmentNode* SegmentMap_RBTree::GetRoot(I_File_Embedded* file) {
    const FileRecord* record = file->get_Record();
    Link& root = file->get_TreeRoot();
    if (root && root->segment == record->rootSegment) return root.get();
    root.reset();
    if (record->rootSegment == 0) return nullptr;
    root = LoadNode(record->rootSegment);
    root->red = false;
    return root.get();
}

// ---- rotations and insertion

void SegmentMap_RBTree::RotateLeft(Link& link) {
    // Every node the rotation touches is read before anything moves, so that a damaged map
    // refuses it with the tree whole.
    GetLeft(Required(GetRight(link.get(), true)), false);
    // The link that owned the old top owns the risen child afterwards. With 1 on top and 2 at its
    // right, 2 comes up, 1 becomes its left child, and what was left of 2 goes to the right of 1,
    // which keeps the key order. Colours stay with their nodes; the callers set them.
    Link sinking = std::move(link);
    Link rising = std::move(sinking->right);
    sinking->right = std::move(rising->left);
    // The pointer was set by hand, so it must overrule the old link number, and the mark lets
    // `SaveDirty` reach the changed node.
    sinking->rightAuthoritative = sinking->rightDirty = true;
    rising->left = std::move(sinking);
    rising->leftAuthoritative = rising->leftDirty = true;
    link = std::move(rising);
}

void SegmentMap_RBTree::RotateRight(Link& link) {
    // The inner grandchild must be in memory before the moves: an unread one would be moved as a
    // null pointer and its whole subtree lost.
    GetRight(Required(GetLeft(link.get(), true)), false);
    Link sinking = std::move(link);
    Link rising = std::move(sinking->left);
    sinking->left = std::move(rising->right);
    sinking->leftAuthoritative = sinking->leftDirty = true;
    rising->right = std::move(sinking);
    rising->rightAuthoritative = rising->rightDirty = true;
    link = std::move(rising);
}

// `flag` is true when the node at `link` is a right child. Appending 1, 2, 3 leaves 1 black with 2
// red below it and 3 red below 2; back at 1 the tree turns left, giving 2 black over a red 1 and
// 3. Equal keys go to the right.
void SegmentMap_RBTree::Insert(Link& link, u32 key, u32 segment, bool flag, u32 depth) {
    if (depth > kMaxDepth) ThrowLooping();
    if (!link) {
        link = std::make_unique<SegmentNode>();
        link->segment = segment;
        link->key = key;
        link->red = true;
        // A new node has no children to read, so its empty pointers are already the truth.
        link->leftAuthoritative = link->rightAuthoritative = true;
        return;
    }
    SegmentNode* h = link.get();
    // A black node with two red children is split on the way down, so a red node added below finds
    // room. In the tree of 1, 2, 3, appending 4 turns 2 red and 1 and 3 black, and 4 hangs red
    // under 3.
    if (!h->red && IsRed(GetLeft(h, false)) && IsRed(GetRight(h, false))) {
        h->red = true;
        GetLeft(h, true)->red = false;
        GetRight(h, true)->red = false;
    }
    if (key < h->key) {
        // Loads the child before its link is handed down; an unread link would look empty, and the
        // new node would take the place of a whole subtree.
        GetLeft(h, true);
        Insert(h->left, key, segment, false, depth + 1);
        const bool leftRed = IsRed(h->left.get());
        // A red right child with a red left child forms a bend. Turning it here puts the two reds
        // in one line, which the parent's own rotation then resolves.
        if (h->red && leftRed && flag) RotateRight(link);
        if (leftRed) {
            SegmentNode* left = GetLeft(link.get(), false);
            if (left != nullptr && IsRed(GetLeft(left, false))) {
                // Two reds in a row on the left: the middle node comes up black and the old top
                // goes down red, so each path keeps its number of black nodes.
                RotateRight(link);
                link->red = false;
                GetRight(link.get(), true)->red = true;
            }
        }
    } else {
        GetRight(h, true);
        Insert(h->right, key, segment, true, depth + 1);
        const bool rightRed = IsRed(h->right.get());
        if (h->red && rightRed && !flag) RotateLeft(link);
        if (rightRed) {
            SegmentNode* right = GetRight(link.get(), false);
            if (right != nullptr && IsRed(GetRight(right, false))) {
                RotateLeft(link);
                link->red = false;
                GetLeft(link.get(), true)->red = true;
            }
        }
    }
}

void SegmentMap_RBTree::AppendSegment(I_File_Embedded* file, u32 segment) {
    FileRecord* record = file->get_Record();
    if (GetRoot(file) == nullptr) {
        // The first segment needs no tree in memory: one node with key 1 and no children is the
        // whole tree. `GetRoot` loads it when it is next wanted.
        WriteNode(segment, SegmentNode::Pack(1, SegmentNode::kNoSegment, SegmentNode::kNoSegment, true));
        record->rootSegment = segment;
        return;
    }
    Link& root = file->get_TreeRoot();
    try {
        // The new key is one above the record's count, which is not changed here; a second append
        // before the count is raised would use the same key.
        Insert(root, record->segmentCount + 1, segment, false, 0);
        // A split can leave the root red, and a rotation can bring another node to the top, so the
        // colour is set again and the record takes its segment from the new root.
        root->red = false;
        record->rootSegment = root->segment;
        SaveDirty(root.get(), 0);
    } catch (...) {
        // Nothing was written before the failure; the tree is read again from the map.
        root.reset();
        throw;
    }
}

// ---- deletion of a file's last segments

void SegmentMap_RBTree::PushRedLeft(Link& link, bool isRoot) { PushRed(link, isRoot, Side::kLeft); }

void SegmentMap_RBTree::PushRedRight(Link& link, bool isRoot) { PushRed(link, isRoot, Side::kRight); }

SegmentNode* SegmentMap_RBTree::Child(SegmentNode* node, Side side, bool mark) {
    return side == Side::kLeft ? GetLeft(node, mark) : GetRight(node, mark);
}

// The side names where the node at `link` sinks to; the child on the other side takes its place.
void SegmentMap_RBTree::Rotate(Link& link, Side side) { side == Side::kLeft ? RotateLeft(link) : RotateRight(link); }

// Makes room for a deletion on the `near` side of the node at `link`, borrowing from the far
// side; the two directions are mirror images of each other.
void SegmentMap_RBTree::PushRed(Link& link, bool isRoot, Side nearSide) {
    const Side farSide = nearSide == Side::kLeft ? Side::kRight : Side::kLeft;
    SegmentNode* h = link.get();
    // Both sides are marked because the cases below may recolour either child.
    SegmentNode* near = Child(h, nearSide, true);
    SegmentNode* far = Child(h, farSide, true);
    const bool nearRed = IsRed(near);
    const bool farRed = IsRed(far);
    if (!h->red && nearRed && farRed) return;
    // Two 2-node children have nothing to lend, so they join their parent in one 4-node by a
    // change of colours. The parent must be red, or the root, where losing one black level
    // shortens all paths alike.
    if (Is2Node(near) && Is2Node(far) && (h->red || isRoot)) {
        h->red = false;
        near->red = far->red = true;
        return;
    }
    // A black node with one red child. If the red one is on the far side it is turned to the top,
    // which puts a red parent above the near node for the next step down. If the near child is
    // itself red, nothing needs doing.
    if (!h->red && nearRed != farRed && near != nullptr && far != nullptr) {
        if (farRed && Is2Node(near)) {
            Rotate(link, nearSide);
            link->red = false;
            Child(link.get(), nearSide, true)->red = true;
        }
        return;
    }
    // The far child has a key to spare. Take a red 4 with a black 5 on the near right and a black
    // 2 on the left that has a red child 1: the rotation puts 2 on top in red, 1 and 4 black below
    // it, and 5 red below 4. Now 5 can go without changing the count of black nodes.
    if (Is2Node(near) && far != nullptr && !Is2Node(far)) {
        const bool colour = h->red;
        if (!Is4Node(far) && IsRed(Child(far, nearSide, false))) {
            // The far node's red child is on the inner side. It is first turned outward, so that
            // the one rotation below is enough.
            Rotate(farSide == Side::kLeft ? h->left : h->right, farSide);
            SegmentNode* newFar = Child(h, farSide, true);
            newFar->red = false;
            Child(newFar, farSide, true)->red = true;
        }
        Rotate(link, nearSide);
        SegmentNode* top = link.get();
        // The new top takes the old top's colour, so nothing changes for the nodes above.
        top->red = colour;
        Required(Child(top, Side::kLeft, true))->red = false;
        Required(Child(top, Side::kRight, true))->red = false;
        SegmentNode* outer = Child(Child(top, nearSide, true), nearSide, true);
        if (outer != nullptr) outer->red = true;
    }
}

// Reshapes the tree on the way down, so that the node to be removed is not a lone black one when
// `Remove` comes to it. The shape changes even if the key is not found.
u32 SegmentMap_RBTree::Descend(Link& root, u32 key) {
    u32 found = 0;
    u32 target = key;
    Link* link = &root;
    for (u32 depth = 0; *link; ++depth) {
        if (depth > kMaxDepth) ThrowLooping();
        const bool isRoot = link == &root;
        SegmentNode* h = link->get();
        if (target < h->key) {
            PushRedLeft(*link, isRoot);
            // `PushRed` may have put another node at `*link`, so the child is loaded from the node
            // that is there now.
            GetLeft(link->get(), true);
            link = &(*link)->left;
        } else {
            if (target == h->key) {
                found = h->segment;
                // From here the walk heads for the next key, so room is made down to the
                // successor, which may have to take the node's place. It also carries the walk
                // past the same node if a rotation has put it lower down.
                target = key + 1;
            }
            PushRedRight(*link, isRoot);
            GetRight(link->get(), true);
            link = &(*link)->right;
        }
    }
    return found;
}

void SegmentMap_RBTree::Unlink(Link& link) {
    Link node = std::move(link);
    SegmentNode* left = GetLeft(node.get(), false);
    SegmentNode* right = GetRight(node.get(), false);
    if (!node->red && (left == nullptr) != (right == nullptr)) {
        Link& child = left != nullptr ? node->left : node->right;
        if (child->red) {
            // A black node with one red child: the child moves up and turns black, so paths
            // through here keep their number of black nodes.
            link = std::move(child);
            link->red = false;
        }
    }
    FreeNode(std::move(node));
}

// Must follow `Descend` for the same key, which prepares the path. The walk marks each link it
// takes, so `SaveDirty` later writes the changed nodes. An absent key changes nothing.
void SegmentMap_RBTree::Remove(Link& root, u32 key) {
    Link* link = &root;
    for (u32 depth = 0; *link && (*link)->key != key; ++depth) {
        if (depth > kMaxDepth) ThrowLooping();
        SegmentNode* h = link->get();
        if (key > h->key) {
            GetRight(h, true);
            link = &h->right;
        } else {
            GetLeft(h, true);
            link = &h->left;
        }
    }
    if (!*link) return;
    SegmentNode* h = link->get();
    if (GetRight(h, true) != nullptr) {
        // The successor takes the node's place.
        Link* successorLink = &h->right;
        for (u32 depth = 0; GetLeft(successorLink->get(), true) != nullptr; ++depth) {
            if (depth > kMaxDepth) ThrowLooping();
            successorLink = &(*successorLink)->left;
        }
        // The successor node itself moves, not its key: a node's place in the map is its segment
        // number, so a key copied to another node would name the wrong segment for that logical
        // number.
        Link successor;
        if (successorLink == &h->right) {
            successor = std::move(h->right);
        } else {
            SegmentNode* m = successorLink->get();
            Link taken = std::move(*successorLink);
            // `m` stays valid because `taken` owns it now. Its right child is loaded before the
            // test below looks at the pointer.
            GetRight(m, true);
            // What `Unlink` leaves at the successor's place, without freeing the successor.
            if (!m->red && m->right && m->right->red) {
                *successorLink = std::move(m->right);
                (*successorLink)->red = false;
            }
            successor = std::move(taken);
            successor->right = std::move(h->right);
            successor->rightAuthoritative = successor->rightDirty = true;
        }
        successor->left = std::move(h->left);
        successor->leftAuthoritative = successor->leftDirty = true;
        // Colour belongs to the place in the tree, not to the node, so the successor takes over
        // that of the node it replaces.
        successor->red = h->red;
        Link removed = std::move(*link);
        *link = std::move(successor);
        // Both children have been moved to the successor, so only this one node goes.
        FreeNode(std::move(removed));
        return;
    }
    if (!Is2Node(h)) {
        Unlink(*link);
    } else if (link == &root) {
        // The last node of the tree. Moving it out leaves `root` null, which `FreeLastSegments`
        // records as root segment 0.
        FreeNode(std::move(root));
    }
}

void SegmentMap_RBTree::FreeLastSegments(I_File_Embedded* file, u32 count) {
    FileRecord* record = file->get_Record();
    const bool all = count == record->segmentCount;
    // Stands outside the `try`, so unlike the failures below this one reaches the caller.
    if (GetRoot(file) == nullptr) ThrowCorrupted();
    Link& root = file->get_TreeRoot();
    try {
        for (u32 i = 0; i < count; ++i) {
            // The highest key goes first: with 5 segments and a count of 2, keys 5 and then 4 are
            // removed. The record's segment count must not change during the loop, as each key is
            // worked out from it.
            const u32 key = record->segmentCount - i;
            const u32 segment = Descend(root, key);
            if (segment == 0) ThrowCorrupted();
            Remove(root, key);
            u32 logical = 0, physical = 0;
            file->get_LastSegment(&logical, &physical);
            // The file remembers its last look-up; if that segment has just been freed, the pair
            // must be forgotten, or `GetPhysicalSegment` would go on returning it.
            if (physical == segment) file->put_LastSegment(0, 0);
        }
    } catch (...) {
        // Not rethrown: a damaged tree must not keep its file from being deleted.
        if (all) root.reset();
    }
    // Rotations may have changed the root, so the record is brought up to date even when segments
    // remain.
    record->rootSegment = root ? root->segment : 0;
    if (root) SaveDirty(root.get(), 0);
}

// ---- look-ups

u32 SegmentMap_RBTree::GetPhysicalSegment(I_File_Embedded* file, u32 logical) {
    const FileRecord* record = file->get_Record();
    // With a single segment the root is the only node, so the answer needs no read of the map.
    if (record->segmentCount == 1 && logical == 1) return record->rootSegment;
    u32 cachedLogical = 0, cachedPhysical = 0;
    file->get_LastSegment(&cachedLogical, &cachedPhysical);
    // A remembered pair of zeros stands for nothing remembered, so a request for 0 must not match
    // it.
    if (logical != 0 && cachedLogical == logical) return cachedPhysical;
    SegmentNode* h = GetRoot(file);
    for (u32 depth = 0; h != nullptr; ++depth) {
        if (depth > kMaxDepth) ThrowLooping();
        if (logical == h->key) {
            file->put_LastSegment(logical, h->segment);
            return h->segment;
        }
        h = logical < h->key ? GetLeft(h, false) : GetRight(h, false);
    }
    ThrowCorrupted();
}

u32 SegmentMap_RBTree::TakeFreeSegment() {
    const u32 mapSize = mVolume->get_HeaderImp().get_MapSize();
    const u32 last = DescribedSegments();
    // Goes on after the segment taken last, because taking one does not write its node: until
    // somebody does, the map still shows it as free. The first search starts just behind the map's
    // own segments.
    const u32 start = mLastTaken != 0 ? mLastTaken + 1 : mapSize + 1;
    const u32 hint = std::max(mFreeHint, mapSize + 1);
    // The later of the two starts is used. Only a scan begun at the hint may move the hint: one
    // begun further on has not looked at the segments between. With a map of 2 segments, a first
    // scan from 3 that finds 10 sets the hint to 10; the next starts at 11 and leaves it there.
    const u32 from = std::max(start, hint);
    const u32 found = from <= last ? Scan(from, last, [](u64 v) { return SegmentNode::KeyOf(v) == 0; }) : 0;
    // Everything the scan passed is in use.
    if (from == hint) mFreeHint = found != 0 ? found : last + 1;
    // When nothing was found this becomes 0, so the next search starts over and can find segments
    // freed since then.
    mLastTaken = found;
    return found;
}

u32 SegmentMap_RBTree::FindNodeWithKey(u32 key, u32 from) {
    const u32 count = mVolume->get_SegmentCount();
    // The test for a count of 0 comes before `count - 1` is used, which would otherwise wrap to
    // the largest u32.
    if (from == 0 || count == 0 || from > count - 1) return 0;
    return Scan(from, count - 1, [key](u64 v) { return SegmentNode::KeyOf(v) == key; });
}

u32 SegmentMap_RBTree::CountTrailingFree() {
    // The next `TakeFreeSegment` starts from the lowest free segment again.
    mLastTaken = 0;
    const u32 count = mVolume->get_SegmentCount();
    const u32 mapSize = mVolume->get_HeaderImp().get_MapSize();
    const bool swapped = mVolume->get_IsSwapped();
    constexpr u64 kColour = u64(1) << 63;
    u32 freeCount = 0;
    u8 block[kScanBlock * kNodeSize];
    // The map's own segments are never counted, even in a damaged volume.
    for (u32 top = count; top > mapSize;) {
        const u32 n = std::min(kScanBlock, top - mapSize);
        // Blocks are taken from the end backwards. With 1000 segments and a map of 2, the first
        // block holds nodes 489 to 1000 and the second 3 to 488.
        const u32 first = top - n + 1;
        ReadMap(block, u64(first - 1) * kNodeSize, n * kNodeSize);
        for (u32 i = n; i-- > 0;) {
            // The colour bit is masked out, so a node with nothing else set still counts as free.
            // The first node in use ends the count.
            if ((stored::LoadU64(block + i * kNodeSize, swapped) & ~kColour) != 0) return freeCount;
            ++freeCount;
        }
        top = first - 1;
    }
    return freeCount;
}

// ---- segment moves

bool SegmentMap_RBTree::RelinkParent(SegmentNode* node, u32 from, u32 to, u32 depth) {
    if (node == nullptr || depth > kMaxDepth) return false;
    if (node->EffectiveLeft() == from) {
        // A loaded child carries its own segment number, so that is what changes, and the child is
        // saved below at its new place. For an unread child the link number alone is changed.
        if (node->left) {
            node->left->segment = to;
        } else {
            node->leftLink = to;
        }
        SaveNode(node);
        if (node->left) SaveNode(node->left.get());
        return true;
    }
    if (node->EffectiveRight() == from) {
        if (node->right) {
            node->right->segment = to;
        } else {
            node->rightLink = to;
        }
        SaveNode(node);
        if (node->right) SaveNode(node->right.get());
        return true;
    }
    return RelinkParent(node->left.get(), from, to, depth + 1) || RelinkParent(node->right.get(), from, to, depth + 1);
}

// Loaded trees are corrected first, since they would otherwise go on using the old number and
// write it back later. The map is scanned only if no loaded tree held the link.
void SegmentMap_RBTree::MoveNode(u32 from, u32 to) {
    bool lastFound = false;
    bool relinked = false;
    for (u32 i = 1; i <= mVolume->get_OpenFileCount(); ++i) {
        I_File_Embedded* file = mVolume->get_OpenFilePtr(i);
        Link& root = file->get_TreeRoot();
        if (!root) continue;
        if (root->segment == from) {
            root->segment = to;
            SaveNode(root.get());
            lastFound = false;
            relinked = true;
        } else {
            lastFound = RelinkParent(root.get(), from, to, 0);
            relinked = relinked || lastFound;
        }
    }
    // In a sound map a node has one parent or is a root: once one is relinked there is no
    // other to look for.
    if (!lastFound && !relinked) {
        const u32 count = mVolume->get_SegmentCount();
        const u32 first = mVolume->get_HeaderImp().get_MapSize() + 1;
        // Finds parents in trees that are not loaded. Finding none is normal for the root of such
        // a tree, which has no parent.
        const u32 parent = count == 0 || first > count - 1 ? 0 : Scan(first, count - 1, [from](u64 v) {
            return v != 0 && (SegmentNode::LeftOf(v) == from || SegmentNode::RightOf(v) == from);
        });
        if (parent != 0) {
            const u64 v = ReadNode(parent);
            // Only the side that led to `from` changes; the other link, the key and the colour in
            // bit 63 are packed again as they were.
            const u32 left = SegmentNode::LeftOf(v) == from ? to : SegmentNode::LeftOf(v);
            const u32 right = SegmentNode::LeftOf(v) == from ? SegmentNode::RightOf(v) : to;
            WriteNode(parent, SegmentNode::Pack(SegmentNode::KeyOf(v), left, right, (v >> 63) != 0));
        }
    }
    // `from` must be read before it is zeroed. Zeroing it makes the segment free and may lower the
    // free hint.
    WriteNode(to, ReadNode(from));
    WriteNode(from, 0);
}

// ---- life cycle

void SegmentMap_RBTree::Create() {
    // What is remembered about free segments belongs to the earlier contents of the map, so it is
    // dropped before the first node is written. The map file must already hold 16 bytes, as
    // `WriteMap` refuses node 2 otherwise.
    mLastTaken = 0;
    mFreeHint = 0;
    WriteNode(2, SegmentNode::Pack(1, SegmentNode::kNoSegment, SegmentNode::kNoSegment, true));
}

void SegmentMap_RBTree::Open() {
    mLastTaken = 0;
    mFreeHint = 0;
}

void SegmentMap_RBTree::Close() {
    // Closing the map file writes its cached pages back and frees them.
    if (mIterator) mIterator->DropPage();
    mFile->Close();
}

void SegmentMap_RBTree::DropCachedPages() {
    if (!mIterator) return;
    mIterator->DropPage();
    if (File_Aspect_Cached* aspect = GetCachedAspect(mFile.get())) aspect->get_Cache()->ReleasePages(aspect, false);
}

void SegmentMap_RBTree::Flush() {
    // The iterator goes first, so that whatever it passes on is covered by the flush of the map
    // file.
    if (mIterator) mIterator->Flush();
    mFile->Flush();
}

// ---- diagnosis

void SegmentMap_RBTree::CheckRed(SegmentNode* node, u32 depth) {
    if (node == nullptr) return;
    if (depth > kMaxDepth) ThrowLooping();
    SegmentNode* left = GetLeft(node, false);
    SegmentNode* right = GetRight(node, false);
    if (node->red && (IsRed(left) || IsRed(right))) throw RBError{};
    CheckRed(left, depth + 1);
    CheckRed(right, depth + 1);
}

void SegmentMap_RBTree::CheckBlackHeight(SegmentNode* node, i32 blacks, u32 depth) {
    if (node == nullptr) {
        // -1 means that no path has ended yet: the first end sets the height and the others must
        // equal it. A black 2 over a red 1 and 3 has four ends, each reached with a count of 1.
        // The caller must set the field to -1 beforehand.
        if (mBlackHeight < 0) {
            mBlackHeight = blacks;
        } else if (mBlackHeight != blacks) {
            throw RBBalanceError{};
        }
        return;
    }
    if (depth > kMaxDepth) ThrowLooping();
    if (!node->red) ++blacks;
    CheckBlackHeight(GetLeft(node, false), blacks, depth + 1);
    CheckBlackHeight(GetRight(node, false), blacks, depth + 1);
}

SegmentNode* SegmentMap_RBTree::FindZeroSegment(SegmentNode* node, u32 depth) {
    // Follows only pointers already loaded, so it sees the whole tree only after the checks have
    // walked it.
    if (node == nullptr || depth > kMaxDepth) return nullptr;
    if (node->segment == 0) return node;
    if (SegmentNode* found = FindZeroSegment(node->right.get(), depth + 1)) return found;
    return FindZeroSegment(node->left.get(), depth + 1);
}

bool SegmentMap_RBTree::Diagnose(I_File_Embedded* file, I_OStream* out, u32 level) {
    DiagnoseReporter reporter(out, level, 4, String());
    const FileRecord* record = file->get_Record();
    if (record->rootSegment == 0 || record->segmentCount == 0) {
        reporter.put_Result(true);
        return true;
    }
    // Findings are written where the section shows.
    const bool report = out != nullptr && level + 1 >= 4;
    auto write = [&](const char* text) {
        if (report) out->WriteText(text);
    };
    auto writeFile = [&] {
        if (!report) return;
        out->WriteText("File {");
        out->WriteUNumber(file->get_Key());
        out->WriteText("}: ");
    };
    bool ok = true;
    try {
        // Loading the root is part of the check: a root that cannot be read becomes a finding and
        // a false result, not an exception for the caller.
        SegmentNode* root = GetRoot(file);
        CheckRed(root, 0);
        mBlackHeight = -1;
        CheckBlackHeight(root, 0, 0);
        if (SegmentNode* zero = FindZeroSegment(root, 0)) {
            if (report) {
                out->WriteText("File's node references 0 volume segment: {");
                out->WriteUNumber(zero->key);
                out->WriteText("(");
                out->WriteUNumber(zero->segment);
                out->WriteText(") ");
                out->WriteUNumber(zero->EffectiveLeft());
                out->WriteText(" ");
                out->WriteUNumber(zero->EffectiveRight());
                out->WriteText("}\n");
            }
            ok = false;
        }
    } catch (const RBError&) {
        writeFile();
        write("the tree corrupted: definion violated.\n");
        ok = false;
    } catch (const RBBalanceError&) {
        writeFile();
        write("the tree corrupted: balance violated.\n");
        ok = false;
    } catch (const xException& e) {
        if (report) {
            const String message = e.get_ErrorString();
            out->WriteText(message.c_str(), message.length());
            out->WriteText("\n");
        }
        ok = false;
    } catch (...) {
        // A diagnosis answers; it does not throw.
        write("Tree of Segment Map - unknown error.\n");
        ok = false;
    }
    reporter.put_Result(ok);
    return ok;
}

}  // namespace kor
