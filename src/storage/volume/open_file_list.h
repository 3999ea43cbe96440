#pragma once

#include <vector>

#include "kshared/base/types.h"

namespace kor {

class I_File_Embedded;

// The embedded files open on a volume, in the order they opened: the volume flushes them and
// reports them in that order, and reaches them by a position from 1 to `get_Count()`.
//
// A file takes a ticket when it enters and gives it back when it leaves. Tickets rise, so the
// entries stay sorted by them and a leaving file is found by a binary search; its entry becomes
// a hole, and the holes are closed up, in order, before the next look by position or when they
// are half the list. Closing a volume of thousands of files so costs a look-up each, where
// shifting the list at every departure made it quadratic in the files.
class OpenFileList final {
public:
    using Ticket = u64;

    Ticket Add(I_File_Embedded* file);
    // `ticket` is one that `Add` gave and that has not left yet.
    void Remove(Ticket ticket);

    u32 get_Count() const { return u32(mEntries.size()) - mHoles; }
    // The file at `index`, from 1 in the order of entry.
    I_File_Embedded* get_Item(u32 index) const;

private:
    struct Entry {
        Ticket ticket;
        I_File_Embedded* file;  // nullptr for a hole
    };

    void CloseHoles() const;

    // Closing the holes keeps the order and what each position means to a caller; it is done
    // by the const look-ups too.
    mutable std::vector<Entry> mEntries;
    mutable u32 mHoles = 0;
    Ticket mNextTicket = 1;
};

}  // namespace kor
