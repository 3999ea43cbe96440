/*
 * Keeps a volume's open files in order of entry, each under a rising ticket. Remove blanks an
 * entry, and get_Item closes the blanks so that positions count files alone.
 */
#include "storage/volume/open_file_list.h"

#include <algorithm>
#include <cassert>

namespace kor {

OpenFileList::Ticket OpenFileList::Add(I_File_Embedded* file) {
    assert(file != nullptr);
    const Ticket ticket = mNextTicket++;
    mEntries.push_back(Entry{ticket, file});
    return ticket;
}

void OpenFileList::Remove(Ticket ticket) {
    const auto at = std::lower_bound(mEntries.begin(), mEntries.end(), ticket,
                                     [](const Entry& entry, Ticket t) { return entry.ticket < t; });
    assert(at != mEntries.end() && at->ticket == ticket && at->file != nullptr);
    if (at == mEntries.end() || at->ticket != ticket || at->file == nullptr) return;
    // The ticket stays in the hole, so the entries remain sorted for the binary search.
    at->file = nullptr;
    ++mHoles;
    while (!mEntries.empty() && mEntries.back().file == nullptr) {
        mEntries.pop_back();
        --mHoles;
    }
    // With 5 entries left, 2 holes stay and a third closes them all.
    if (mHoles * 2 > mEntries.size()) CloseHoles();
}

I_File_Embedded* OpenFileList::get_Item(u32 index) const {
    if (mHoles != 0) CloseHoles();
    assert(index >= 1 && index <= mEntries.size());
    return mEntries[index - 1].file;
}

void OpenFileList::CloseHoles() const {
    // Keeps the order of the remaining entries, which Remove's search relies on.
    std::erase_if(mEntries, [](const Entry& entry) { return entry.file == nullptr; });
    mHoles = 0;
}

}  // namespace kor
