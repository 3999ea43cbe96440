#pragma once

#include <functional>
#include <memory>

#include "storage/pages/page_file.h"
#include "storage/pages/varchar_page.h"

namespace kor {

class I_RecordTable;

// One value of up to kMaxValueLength bytes for each record of a table, addressed by RecID,
// on the slotted pages of a page file. Each data page holds the values of a run of
// consecutive RecIDs; the runs follow each other over the logical pages. A separate
// reference file keeps the first RecID of each logical page:
//
//   reference file: u32 at 4 × (p - 1) = first RecID of logical page p; 4 × data page count
//
// so that a RecID's page is found by a binary search without reading pages. A value that
// grows past its page's free space splits the page into two neighbouring logical pages.
// Records are added and removed at the end only.
class VarCharFile : public PageFile {
public:
    // A value must fit on an empty page beside its table entry.
    static constexpr u32 kMaxValueLength = 4089;

    explicit VarCharFile(I_File* file);

    // The owner sets the reference file before any value is read or written.
    void put_RefFile(I_LogicalFile* refFile) { mRefFile = refFile; }
    smart_ptr<I_LogicalFile> get_RefFile() const { return mRefFile; }
    smart_ptr<VarCharPage> get_VarCharPage() const { return mVarPage; }

    void InitPages() override;
    void ReleasePages() override;

    // The bytes copied, at most `maximum`; 0 for RecID 0.
    u32 ReadValue(RecID recID, void* buffer, u32 maximum);
    // The pages that hold the records from `first` to `last` the file holds, in order, each
    // found once: `visit(page, from, to)` reads records `from` to `to` of the run from `page`,
    // as `ReadValue` reads them.
    using PageVisitor = std::function<void(const VarCharPage& page, RecID from, RecID to)>;
    void ReadPages(RecID first, RecID last, const PageVisitor& visit);
    // Replaces the value of an existing record, or appends the value of the record after
    // the last one. Answers the length; 0 for RecID 0.
    u32 WriteValue(RecID recID, const void* buffer, u32 length);
    // The number of records becomes n: empty values are added at the end, or the values
    // at the end are cut.
    void Compact(u32 n);
    // The last RecID the file holds, 0 when it holds none.
    RecID get_RecordCount();
    // Whether the file holds a value for the record; the page in hand answers without a read.
    bool Holds(RecID recID);

    bool Diagnose(I_OStream* stream, u32 verbosity, const I_RecordTable* table, u32 maxLength);

private:
    // Lets go of the page in hand at the end of a use once the cache is crowded by pinned
    // pages: each table of many keeps one page of its values locked between uses otherwise.
    struct ParkWhenCrowded {
        VarCharFile& file;
        ~ParkWhenCrowded() {
            if (file.mVarPage && file.mVarPage->get_PinsCrowdedCache()) file.mVarPage->Unload();
        }
    };

    void EnsureHeader();
    // Loads logical page p with its first RecID from the reference file.
    bool LoadPage(u32 p);
    bool LoadLastPage() { return LoadPage(get_DataPageCount()); }
    void LoadPageForRecID(RecID recID);
    u32 FindPageByRecID(u32 low, u32 high, RecID recID);
    // The page may take `recID`: it holds it, or it is the last page and the RecID is new.
    bool CanHold(RecID recID) const;
    void AddPageAt(u32 p, RecID first);
    u32 ReadRef(u32 p);
    void WriteRef(u32 p, RecID first);
    void InsertRef(u32 p, RecID first);
    void RemoveRef(u32 p);
    void UpdateRecord(RecID recID, const void* buffer, u32 length);
    void MakeRoom(RecID recID, u32 length);
    // Moves the later values of the page to a new page after it; the page object then
    // stands on the new page.
    void SplitPage(RecID recID, u32 length);
    u32 TruncateRecords(u32 m);
    void AddEmptyRecords(u32 n);

    smart_ptr<VarCharPage> mVarPage;
    smart_ptr<I_LogicalFile> mRefFile;
    std::unique_ptr<u8[]> mSplitImage;  // one page, made by the first split
};

}  // namespace kor
