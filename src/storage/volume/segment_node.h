#pragma once

#include <memory>

#include "kshared/base/types.h"

namespace kor {

// A node of the segment map loaded into memory: the node of one volume segment in the
// red-black tree of the file that owns it. Stored as one 64-bit number:
//
//   bits  0-20 right child's segment    bits 42-62 key: logical segment, 0 = free segment
//        21-41 left child's segment     bit  63    colour, 1 = red
//
// with kNoSegment for a missing child. Once a side is authoritative its pointer is the truth
// (null = no child); before, the stored link names a child not read yet. The file owns its
// loaded tree through its root.
struct SegmentNode {
    static constexpr u32 kNoSegment = 0x1FFFFF;
    static constexpr u32 kFieldMask = 0x1FFFFF;

    u32 segment = 0;
    u32 key = 0;
    bool red = false;
    u32 leftLink = kNoSegment;
    u32 rightLink = kNoSegment;
    std::unique_ptr<SegmentNode> left;
    std::unique_ptr<SegmentNode> right;
    bool leftAuthoritative = false;
    bool rightAuthoritative = false;
    // The loaded subtree on that side holds nodes that must be written.
    bool leftDirty = false;
    bool rightDirty = false;

    static u64 Pack(u32 key, u32 left, u32 right, bool red) {
        return u64(right & kFieldMask) | u64(left & kFieldMask) << 21 | u64(key & kFieldMask) << 42 |
               (red ? u64(1) << 63 : 0);
    }
    static u32 KeyOf(u64 v) { return u32(v >> 42) & kFieldMask; }
    static u32 LeftOf(u64 v) { return u32(v >> 21) & kFieldMask; }
    static u32 RightOf(u64 v) { return u32(v) & kFieldMask; }

    u32 EffectiveLeft() const { return leftAuthoritative ? (left ? left->segment : kNoSegment) : leftLink; }
    u32 EffectiveRight() const { return rightAuthoritative ? (right ? right->segment : kNoSegment) : rightLink; }
    u64 Packed() const { return Pack(key, EffectiveLeft(), EffectiveRight(), red); }
    void Unpack(u64 v) {
        rightLink = RightOf(v);
        leftLink = LeftOf(v);
        key = KeyOf(v);
        red = (v >> 63) != 0;
    }
};

}  // namespace kor
