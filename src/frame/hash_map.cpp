#include "frame/hash_map.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <string>

namespace kor {

namespace {

// Names up to this many units are hashed on the stack when they are ASCII.
constexpr i32 kShortName = 64;

u32 Get16(const u8* p) noexcept { return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8; }

// The stamps of every map of the process, each taken once.
u64 NewStamp() noexcept {
    static std::atomic<u64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Where names are lower-cased before they are hashed; kept, so that hashing does not allocate.
String& Scratch() {
    static String scratch;
    return scratch;
}

}  // namespace

u32 SuperFastHash(const void* data, i32 length) noexcept {
    if (data == nullptr || length < 1) return 0;
    const u8* p = static_cast<const u8*>(data);
    u32 hash = static_cast<u32>(length);
    const i32 remainder = length & 3;
    for (i32 groups = length >> 2; groups > 0; --groups, p += 4) {
        hash += Get16(p);
        const u32 tmp = (Get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        hash += hash >> 11;
    }
    switch (remainder) {
        case 3:
            hash += Get16(p);
            hash ^= hash << 16;
            hash ^= static_cast<u32>(static_cast<i32>(static_cast<i8>(p[2]))) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += Get16(p);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            hash += static_cast<u32>(static_cast<i32>(static_cast<i8>(p[0])));
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
        default:
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

u32 HashName(const UChar* name, i32 length) {
    // A short name of ASCII letters lowers as it is copied, the same units that the full
    // mapping below gives for it, without a trip through the string's case mapping.
    if constexpr (std::endian::native == std::endian::little) {
        if (name != nullptr && length >= 0 && length <= kShortName) {
            UChar lowered[kShortName];
            bool ascii = true;
            for (i32 i = 0; i < length && ascii; ++i) {
                const UChar unit = name[i];
                ascii = unit < 0x80;
                lowered[i] = unit >= u'A' && unit <= u'Z' ? UChar(unit + (u'a' - u'A')) : unit;
            }
            if (ascii) return SuperFastHash(lowered, 2 * length);
        }
    }
    String& lower = Scratch();
    lower.assign(name, length);
    lower.toLower();
    const i32 count = lower.length();
    if constexpr (std::endian::native == std::endian::little) {
        return SuperFastHash(lower.c_str(), 2 * count);
    } else {
        std::basic_string<u8> bytes(static_cast<size_t>(2 * count), 0);
        for (i32 i = 0; i < count; ++i) {
            bytes[2 * i] = static_cast<u8>(lower.c_str()[i]);
            bytes[2 * i + 1] = static_cast<u8>(lower.c_str()[i] >> 8);
        }
        return SuperFastHash(bytes.data(), 2 * count);
    }
}

HashMap::HashMap() : mItems(kInitialRoom), mStamp(NewStamp()) { Rechain(); }

void HashMap::Renew() noexcept { mStamp = NewStamp(); }

void HashMap::Rechain() {
    const size_t heads = std::bit_ceil(std::max<size_t>(mItems.get_Room(), 1));
    std::vector<u32> fresh(heads, kEnd);
    std::vector<u32> next(mNext.size(), kEnd);
    // Each old chain is walked from its head and its items put at the ends of the new ones:
    // items of one hash, which share a chain in both tables, keep their order.
    std::vector<u32> tails(heads, kEnd);
    for (const u32 head : mHeads) {
        for (u32 i = head; i != kEnd; i = mNext[i]) {
            const size_t chain = mItems.items()[i].hash & (heads - 1);
            if (tails[chain] == kEnd)
                fresh[chain] = i;
            else
                next[tails[chain]] = i;
            tails[chain] = i;
        }
    }
    mHeads = std::move(fresh);
    mNext = std::move(next);
}

void* HashMap::Find(const String& name) const { return FindChars(name.c_str(), name.length()); }

void* HashMap::FindChars(const UChar* name, i32 length) const {
    if (mItems.get_IsEmpty()) return nullptr;
    if (length < 0) length = static_cast<i32>(std::char_traits<UChar>::length(name));
    const u32 hash = HashName(name, length);
    const auto& items = mItems.items();
    for (u32 i = HeadOf(hash); i != kEnd; i = mNext[i]) {
        const hash_item& item = items[i];
        if (item.hash == hash && item.name->caseCompare(name, length, 0) == 0) return item.object;
    }
    return nullptr;
}

hash_item& HashMap::Add(const String& name, void* object) {
    const u32 hash = HashName(name.c_str(), name.length());
    if (mItems.get_Count() == mItems.get_Room())
        mItems.Resize(mItems.get_Room() == 0 ? kInitialRoom : 2 * mItems.get_Room());
    if (mHeads.size() < mItems.get_Room()) Rechain();
    const u32 at = mItems.get_Count();
    mItems.AddItem(hash_item{&name, hash, object});
    u32& head = HeadOf(hash);
    mNext.push_back(head);
    head = at;
    mStamp = NewStamp();
    return mItems.items()[at];
}

bool HashMap::Remove(const String& name, void* object) {
    if (mItems.get_IsEmpty()) return false;
    const u32 hash = HashName(name.c_str(), name.length());
    auto& items = mItems.items();
    for (u32* link = &HeadOf(hash); *link != kEnd; link = &mNext[*link]) {
        const u32 at = *link;
        if (items[at].hash != hash || items[at].object != object) continue;
        *link = mNext[at];
        // The last item moves into the place, keeping its place in its chain.
        const u32 last = mItems.get_Count() - 1;
        if (at != last) {
            u32* toLast = &HeadOf(items[last].hash);
            while (*toLast != last) toLast = &mNext[*toLast];
            *toLast = at;
            items[at] = items[last];
            mNext[at] = mNext[last];
        }
        items.pop_back();
        mNext.pop_back();
        mStamp = NewStamp();
        return true;
    }
    return false;
}

bool HashMap::Rename(const String& oldName, const String& newName, void* object) {
    if (!Remove(oldName, object)) return false;
    Add(newName, object);
    return true;
}

}  // namespace kor
