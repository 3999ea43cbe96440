#pragma once

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "kshared/base/smart_ptr.h"

namespace kor {

// The arrays of the engine: thin faces over `std::vector` whose positions count from 1.
// They start with room for 10 items and then double, as `std::vector` grows.
template <class T>
class Array {
public:
    using value_type = T;
    static constexpr u32 kInitialRoom = 10;

    Array() { mItems.reserve(kInitialRoom); }
    explicit Array(u32 room) { mItems.reserve(room); }

    u32 get_Count() const noexcept { return static_cast<u32>(mItems.size()); }
    bool get_IsEmpty() const noexcept { return mItems.empty(); }
    u32 get_Room() const noexcept { return static_cast<u32>(mItems.capacity()); }

    // `position` counts from 1 and must be within the array.
    const T& get_Item(u32 position) const {
        assert(position >= 1 && position <= get_Count());
        return mItems[position - 1];
    }
    T& get_Item(u32 position) {
        assert(position >= 1 && position <= get_Count());
        return mItems[position - 1];
    }
    void put_Item(u32 position, T item) { get_Item(position) = std::move(item); }

    void AddItem(T item) { mItems.push_back(std::move(item)); }
    // Inserts before `position`; `get_Count() + 1` appends.
    void InsertItem(u32 position, T item) {
        assert(position >= 1 && position <= get_Count() + 1);
        mItems.insert(mItems.begin() + (position - 1), std::move(item));
    }
    // Removes `count` items from `position` on; a count past the end stops at the end.
    void RemoveItemByIndex(u32 position, u32 count = 1) {
        assert(position >= 1 && position <= get_Count());
        const size_t from = position - 1;
        const size_t to = from + std::min<size_t>(count, mItems.size() - from);
        mItems.erase(mItems.begin() + from, mItems.begin() + to);
    }
    // Removes the first item equal to `item`; false when there is none.
    bool RemoveItem(const T& item) {
        const u32 position = FindIndex(item);
        if (position == 0) return false;
        RemoveItemByIndex(position);
        return true;
    }
    // The position of the first item equal to `item`, or 0.
    u32 FindIndex(const T& item) const {
        const auto it = std::find(mItems.begin(), mItems.end(), item);
        return it == mItems.end() ? 0 : static_cast<u32>(it - mItems.begin()) + 1;
    }
    bool Include(const T& item) const { return FindIndex(item) != 0; }
    void SetItemsCount(u32 count) { mItems.resize(count); }
    void Resize(u32 room) { mItems.reserve(room); }
    void MakeEmpty() noexcept { mItems.clear(); }

    auto begin() noexcept { return mItems.begin(); }
    auto end() noexcept { return mItems.end(); }
    auto begin() const noexcept { return mItems.begin(); }
    auto end() const noexcept { return mItems.end(); }
    std::vector<T>& items() noexcept { return mItems; }
    const std::vector<T>& items() const noexcept { return mItems; }

private:
    std::vector<T> mItems;
};

// An array of plain values: numbers, ids, small structs.
template <class T>
using ArrayOfSimples = Array<T>;

// An array that holds its items in place, copied in and destroyed with it.
template <class T>
using ArrayOfClasses = Array<T>;

// Whether an array of raw pointers deletes its items.
enum class Ownership { kBorrows, kOwns };

// An array of raw pointers that owns its items or only borrows them.
template <class T>
class ArrayOfPtrs : public Array<T*> {
public:
    explicit ArrayOfPtrs(Ownership ownership = Ownership::kOwns, u32 room = Array<T*>::kInitialRoom)
        : Array<T*>(room), mOwnership(ownership) {}
    ArrayOfPtrs(const ArrayOfPtrs&) = delete;
    ArrayOfPtrs& operator=(const ArrayOfPtrs&) = delete;
    ~ArrayOfPtrs() { MakeEmpty(); }

    bool get_OwnsItems() const noexcept { return mOwnership == Ownership::kOwns; }

    void RemoveItemByIndex(u32 position, u32 count = 1) {
        if (get_OwnsItems()) {
            const u32 last = position - 1 + std::min(count, this->get_Count() - position + 1);
            for (u32 i = position; i <= last; ++i) delete this->get_Item(i);
        }
        Array<T*>::RemoveItemByIndex(position, count);
    }
    void MakeEmpty() noexcept {
        if (get_OwnsItems())
            for (T* item : *this) delete item;
        Array<T*>::MakeEmpty();
    }

private:
    Ownership mOwnership;
};

// A counted array of counted references, shared between its holders. Null entries are allowed.
template <class T>
class ArrayOfSmartPtrs : public Unknown_Imp<I_Unknown>, public Array<smart_ptr<T>> {
public:
    ArrayOfSmartPtrs() = default;
    explicit ArrayOfSmartPtrs(u32 room) : Array<smart_ptr<T>>(room) {}

    // The position of the item that is `item` itself, or 0.
    u32 FindIndex(const T* item) const {
        u32 position = 1;
        for (const auto& p : *this) {
            if (p.get() == item) return position;
            ++position;
        }
        return 0;
    }
    using Array<smart_ptr<T>>::FindIndex;
};

}  // namespace kor
