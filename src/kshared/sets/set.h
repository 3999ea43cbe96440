#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class SetIterator;

// A set of record ids, or of other 1-based numbers such as row numbers or field positions.
// Two kinds exist: `BitSet`, one bit for each number up to its maximum, walked in ascending
// order; and `ArraySet`, the numbers in the order they were given, repeats and 0 included.
//
// Sets are counted objects and live on the heap: an iterator holds a reference to its set.
class KSHARED_API Set : public Unknown_Imp<I_Unknown> {
public:
    virtual u32 get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // The largest number the set can hold (`BitSet`) or holds (`ArraySet`, 0 when empty).
    virtual u32 get_MaxValue() const = 0;

    virtual void Append(RecID item) = 0;
    // Appends `count` items. `sorted` promises that they ascend, which spares a check.
    virtual void AppendItems(const RecID* items, u32 count, bool sorted) = 0;
    virtual void Remove(RecID item) = 0;
    virtual bool Include(RecID item) const = 0;
    virtual void MakeEmpty() = 0;

    // With `withItems`, a copy; without, an empty set of the same kind and size.
    smart_ptr<Set> Clone(bool withItems) const { return DoClone(withItems); }
    // A new iterator over this set, standing before the first item.
    smart_ptr<SetIterator> get_Iterator() const { return DoGetIterator(); }

protected:
    ~Set() override = default;
    virtual smart_ptr<Set> DoClone(bool withItems) const = 0;
    virtual smart_ptr<SetIterator> DoGetIterator() const = 0;
};

// Walks a set forwards and backwards. Each `...Item` call moves and answers the item it
// reaches, or 0 when it runs off an end; the bool forms answer whether an item was reached.
// A position is what `GoTo` takes: the number itself in a `BitSet`, the 1-based place in
// an `ArraySet`.
class KSHARED_API SetIterator : public Unknown_Imp<I_Unknown> {
public:
    virtual RecID FirstItem() = 0;
    virtual RecID LastItem() = 0;
    virtual RecID NextItem() = 0;
    virtual RecID PrevItem() = 0;
    // The item the iterator stands on, or 0 when it stands on none.
    virtual RecID get_Item() const = 0;
    // 0 before the first item.
    virtual u32 get_Position() const = 0;
    // Stands on `position`; false, and no move, when the set has no such position.
    virtual bool GoTo(u32 position) = 0;

    bool First() { return Step(&SetIterator::FirstItem); }
    bool Last() { return Step(&SetIterator::LastItem); }
    bool Next() { return Step(&SetIterator::NextItem); }
    bool Prev() { return Step(&SetIterator::PrevItem); }
    RecID operator*() const { return get_Item(); }

protected:
    ~SetIterator() override = default;
    // Whether the iterator stands on an item; an `ArraySet` may hold 0 as an item.
    virtual bool get_IsOnItem() const = 0;

private:
    bool Step(RecID (SetIterator::*move)()) {
        (this->*move)();
        return get_IsOnItem();
    }
};

}  // namespace kor
