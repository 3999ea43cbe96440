#pragma once

#include "kshared/base/unknown.h"
#include "kshared/values/value.h"

namespace kor {

class I_Index;

// Walks the keys of an index in ascending order and, within each key, its RecIDs in
// ascending order. It can also fill an empty index from keys given in ascending order.
//
// An iterator reads through a page view of its own: inserts, removes and searches of the
// index, and other iterators, never move it; after the index changed, position it again
// (`First`, `MoveToPage`) before reading on.
class I_IndexIterator : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 953;

    virtual smart_ptr<I_IndexIterator> Clone() const = 0;
    // A value of the index's key type, for `GetValue`; null without an index.
    virtual smart_ptr<I_Value> CreateValue() const = 0;
    // The index's key count.
    virtual u32 get_Count() const = 0;
    virtual smart_ptr<I_Index> get_Index() const = 0;
    virtual bool get_IsUnique() const = 0;

    // The current key.
    virtual void GetValue(I_Value& value) const = 0;
    // The RecIDs of the current key on the current page.
    virtual u32 get_RecIDCount() const = 0;
    // The current RecID; 0 when there is no position.
    virtual RecID get_RecID() const = 0;

    // The first RecID of the first key; 0 when the index is empty.
    virtual RecID First() = 0;
    // The next RecID, 0 at the end. `keyEnded` (may be null) says whether the step crossed
    // to another key, and is set at the end too.
    virtual RecID NextRecID(bool* keyEnded = nullptr) = 0;
    virtual RecID PreviousRecID(bool* keyEnded = nullptr) = 0;
    // The first RecID of the next key; 0 at the end.
    virtual RecID NextKey() = 0;
    // Walks forward to `value`: its first RecID, or 0 with `ended` false when the value is
    // absent and a larger key stands there, or 0 with `ended` true at the end of the index.
    virtual RecID SeekValue(const I_Value& value, bool* ended = nullptr) = 0;
    // Stands on the first (or, without `atStart`, the last) entry of a leaf page.
    virtual bool MoveToPage(u32 logical, bool atStart) = 0;
    // Takes over the position of another iterator of the same index.
    virtual bool CopyPosition(const I_IndexIterator& other) = 0;

    // Appends a key with the number of its RecIDs at the end of the index, then its RecIDs.
    virtual void AppendKey(const I_Value& value, u32 count) = 0;
    virtual void AppendRecID(RecID recID) = 0;
};

// What every iterator shares: the value it makes, the counts it answers and the search by
// walking.
class IndexIterator_Imp : public Unknown_Imp<I_IndexIterator> {
public:
    smart_ptr<I_Value> CreateValue() const override;
    u32 get_Count() const override;
    smart_ptr<I_Index> get_Index() const override { return nullptr; }
    bool get_IsUnique() const override;
    RecID SeekValue(const I_Value& value, bool* ended = nullptr) override;
};

class Set;
// Walks a set of records, each RecID a key of its own; the links walk a table's records so.
smart_ptr<I_IndexIterator> CreateIndexIterator_RecID(Set* records);

// Walks the u32 entries of a file, one for each record from RecID 1 on, skipping the records
// whose entry is 0, and answers the entry as the key.
class I_LogicalFile;
smart_ptr<I_IndexIterator> CreateIndexIterator_Ulong(I_LogicalFile* file);

}  // namespace kor
