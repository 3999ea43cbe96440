#pragma once

#include <memory>

#include "index/pages/page_store.h"
#include "kshared/io/file.h"

namespace kor {

class IndexPageFile;
class Index_File_Aspect_ByteSwapped;

// The page store of an index over a page file in the page cache. The inventory entries of
// an index file carry the chain marks in their two top bits:
//
//   bit 31  the logical page belongs to a big chain
//   bit 30  ... and is its first page
//   0-29    the physical page number
//
// Every page move keeps the marks of its entry, and the index hears of a page that leaves
// before any entry changes.
class PageFileIndexStore final : public IndexPageStore {
public:
    // `reservedPages`: the header-side pages (inventory and catalog pages) cutting never removes.
    PageFileIndexStore(I_File* file, u32 reservedPages);
    ~PageFileIndexStore() override;

    void Create() override;
    void Open() override;
    void Flush() override;
    void Close() override;
    void ThrowOut() override;
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    u64 get_Size() const override;

    bool get_IsSwapped() const override { return mSwapped; }
    void LoadHeader(IndexFileHeader& fields) override;
    void SaveHeader(const IndexFileHeader& fields) override;

    u32 get_DataPageCount() const override;
    void AddLogicalPage(u32 logical) override;
    void FreePage(u32 logical) override;
    u32 get_PhysicalIndex(u32 logical) const override;
    u32 get_FirstPagePlace() const override;
    u32 get_Marks(u32 logical) const override;
    void put_Marks(u32 logical, u32 marks) override;
    u32 get_InventoryCapacity() const override;
    u32 get_InventoryPageCount() const override;

    std::unique_ptr<IndexPageView> CreateView() override;
    u64 get_PageStamp(u32 physical) const override;
    IndexPageFences* get_Fences() override;
    bool DiagnoseInventory(I_OStream* stream, u32 verbosity) override;
    void* QueryFile(InterfaceID iid) noexcept override;
    void put_Listener(IndexPageListener* listener) override;
    void AttachByteSwapAspect(Index_Imp* index) override;

    IndexPageFile& get_PageFile() const { return *mFile; }

private:
    smart_ptr<I_File> mRawFile;
    smart_ptr<IndexPageFile> mFile;
    bool mSwapped;
    Index_File_Aspect_ByteSwapped* mAspect = nullptr;
};

}  // namespace kor
