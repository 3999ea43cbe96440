#include "index/pages/index_page_file.h"

#include <algorithm>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/pages/index_file_aspect_byte_swapped.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/pages/inventory_page.h"
#include "storage/pages/page_file.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume_file.h"

namespace kor {

namespace {

constexpr u32 kPhysicalMask = ~u32{kMarksMask};

// The inventory of an index file: its entries carry chain marks, which a physical page number
// leaves out.
class Index_Page_Inventory final : public InventoryPage {
public:
    explicit Index_Page_Inventory(PageFile* file) : InventoryPage(file) {}

protected:
    u32 DecodeItem(u32 value) const override { return value & kPhysicalMask; }
};

}  // namespace

// A page file whose header carries the index counts and whose inventory carries chain marks.
class IndexPageFile final : public PageFile {
public:
    IndexPageFile(I_File* file, u32 reservedPages)
        : PageFile(file, IndexPageStore::kPageSize), mReserved(reservedPages) {}

    u32 get_ReservedPageCount() const override { return mReserved; }

    void InitPages() override {
        if (!get_InventoryPage()) put_Inventory(new Index_Page_Inventory(this));
        if (!get_Page()) put_Page(new Page(this, 0));
    }

    void LoadHeader() override {
        PageFile::LoadHeader();
        put_Pos(8);
        mFields.catalogPageCount = ReadULong();
        mFields.recordCount = ReadULong();
        mFields.keyCount = ReadULong();
        mFields.reserved1 = ReadULLong();
        mFields.reserved2 = ReadULong();
    }

    void SaveHeader() override {
        PageFile::SaveHeader();
        put_Pos(8);
        WriteULong(mFields.catalogPageCount);
        WriteULong(mFields.recordCount);
        WriteULong(mFields.keyCount);
        WriteULLong(mFields.reserved1);
        WriteULong(mFields.reserved2);
    }

    // The inventory entry of logical page `logical`, marks included.
    u32 Entry(u32 logical) {
        if (logical != 0 && logical <= get_DataPageCount()) {
            const std::vector<u32>& entries = Entries();
            if (logical <= entries.size()) return entries[logical - 1];
        }
        return get_InventoryPage()->get_Item(logical);
    }

    u32 PhysicalOf(u32 logical) {
        const u32 physical = Entry(logical) & kPhysicalMask;
        if (physical <= get_InventoryPageCount() || physical > get_PageCount())
            throw xIndexError(err::kIndexPageOutOfFile);
        return physical;
    }

    void PutEntry(u32 logical, u32 entry) {
        get_InventoryPage()->put_Item(logical, entry);
        if (mEntriesValid && logical != 0 && logical <= mEntries.size()) mEntries[logical - 1] = entry;
    }

    // The page moves with the marks of its entry.
    void MovePage(u32 from, u32 to, bool clearSource) override {
        const smart_ptr<InventoryPage> inventory = get_InventoryPage();
        u32 logical = 0;
        if (mEntriesValid) {
            // While an inventory page comes or goes the page count already differs from the
            // entries; they still name the pages as the inventory does.
            for (u32 i = 0; i < mEntries.size() && logical == 0; ++i)
                if ((mEntries[i] & kPhysicalMask) == from) logical = i + 1;
        } else {
            const u32 n = get_DataPageCount();
            for (u32 i = 1; i <= n && logical == 0; ++i)
                if ((inventory->get_Item(i) & kPhysicalMask) == from) logical = i;
        }
        if (logical == 0 || to == 0 || to > get_PageCount())
            throw xInternalError(err::kPageNotFound, get_File()->get_Name(), "A moved page is not in the inventory");
        const smart_ptr<Page> work = get_Page();
        const bool followsPage = work && work->get_IsLocked() && work->get_PageIndex() == from;
        if (!mPageBuffer) mPageBuffer = std::make_unique<u8[]>(get_PageSize());
        NoteChange(from);
        NoteChange(to);
        Read(mPageBuffer.get(), get_PageOffset(from), get_PageSize());
        if (clearSource) Fill(get_PageOffset(from), get_PageSize(), false);
        Write(mPageBuffer.get(), get_PageOffset(to), get_PageSize());
        PutEntry(logical, (inventory->get_Item(logical) & kMarksMask) | to);
        if (logical == 1) mFirstPagePlace = to;
        if (followsPage) {
            const u32 logicalOfPage = work->get_LogicalIndex();
            work->LoadByPhysicalIndex(to);
            work->put_LogicalIndex(logicalOfPage);
        }
    }

    u32 AddLogicalPage(u32 i) override {
        const u32 p = PageFile::AddLogicalPage(i);
        if (i == 1) mFirstPagePlace = p;
        return p;
    }

    // The entries in memory follow every change of the inventory: they are changed after the
    // inventory when an entry comes, and before it when one goes, so that the moves of pages
    // the inventory makes meanwhile find the pages at the numbers it has then.
    void InsertInventoryItem(u32 i, u32 physical) override {
        KeepEntriesOnFailure([&] {
            PageFile::InsertInventoryItem(i, physical);
            if (mEntriesValid) {
                if (i == 0 || i > mEntries.size() + 1 || mEntries.size() + 1 != get_DataPageCount())
                    ForgetEntries();
                else
                    mEntries.insert(mEntries.begin() + (i - 1), physical);
            }
            mFences.OnPageAdded(i, get_DataPageCount());
        });
    }

    void RemoveInventoryItem(u32 i, u32 physical) override {
        KeepEntriesOnFailure([&] {
            if (mEntriesValid) {
                if (i == 0 || i > mEntries.size())
                    ForgetEntries();
                else
                    mEntries.erase(mEntries.begin() + (i - 1));
            }
            PageFile::RemoveInventoryItem(i, physical);
            mFences.OnPageRemoved(i, get_DataPageCount());
        });
    }

    void RefreshPageCount() override {
        ForgetEntries();
        PageFile::RefreshPageCount();
        mFirstPagePlace = get_DataPageCount() != 0 ? Entry(1) & kPhysicalMask : 0;
    }

    void Create() override {
        ForgetEntries();
        PageFile::Create();
    }

    void ReleasePages() override {
        ForgetEntries();
        PageFile::ReleasePages();
    }

    void ForgetEntries() {
        NoteLayoutChange();
        mEntriesValid = false;
        mEntries.clear();
        mFences.ForgetAll();
    }

    u32 AddPage() override {
        const u32 p = PageFile::AddPage();
        NoteChange(p);
        return p;
    }

    void CutLastPage() override {
        NoteChange(get_PageCount());
        PageFile::CutLastPage();
    }

    // Page stamps: every change takes the next number of one clock. A change of the bytes of
    // one physical page stamps that page; opening, creating or letting go of the file stamps
    // every page at once.
    u64 PageStamp(u32 physical) const {
        const u64 own = physical != 0 && physical <= mPageStamps.size() ? mPageStamps[physical - 1] : 0;
        return std::max(mLayoutStamp, own);
    }

    void NoteChange(u32 physical) {
        if (physical == 0) {
            NoteLayoutChange();
            return;
        }
        if (mPageStamps.size() < physical) mPageStamps.resize(std::max(physical, get_PageCount()), 0);
        mPageStamps[physical - 1] = ++mClock;
    }

    void NoteLayoutChange() {
        mLayoutStamp = ++mClock;
        mPageStamps.clear();
    }

    // The bytes of physical page `physical`, seen by a view as logical page `logical`, are
    // about to change. A view that holds a page under a number the page no longer has cannot
    // say which fence goes stale, so all of them go.
    void NoteWrite(u32 logical, u32 physical) {
        NoteChange(physical);
        if (physical != 0 && logical != 0 && logical <= get_DataPageCount() &&
            (Entry(logical) & kPhysicalMask) == physical)
            mFences.Forget(logical);
        else
            mFences.ForgetAll();
    }

    void FreePage(u32 i) override {
        if (i == 0 || i > get_DataPageCount())
            throw xInternalError(err::kPageNotFound, get_File()->get_Name(), "A freed page is not in the inventory");
        const u32 p = PhysicalOf(i);
        if (mListener != nullptr) mListener->OnRemovePage(i);
        const u32 last = get_PageCount();
        if (p != last) MovePage(last, p, false);
        CutLastPage();
        RemoveInventoryItem(i, p);
    }

    IndexFileHeader mFields;
    IndexPageListener* mListener = nullptr;
    u32 mFirstPagePlace = 0;
    IndexPageFences mFences;

private:
    // The inventory entries of the data pages, read in one go when first needed.
    const std::vector<u32>& Entries() {
        if (mEntriesValid && mEntries.size() == get_DataPageCount()) return mEntries;
        const u32 n = get_DataPageCount();
        mEntries.resize(n);
        if (n != 0) Read(mEntries.data(), PageFile::kHeaderSize, n * 4);
        if (get_IsSwapped())
            for (u32& entry : mEntries) entry = ReversedBytes(entry);
        mEntriesValid = true;
        return mEntries;
    }

    template <class Change>
    void KeepEntriesOnFailure(Change change) {
        try {
            change();
        } catch (...) {
            // The inventory may have changed in part; it is read again when next needed.
            ForgetEntries();
            throw;
        }
    }

    u32 mReserved;
    std::vector<u32> mEntries;
    bool mEntriesValid = false;
    u64 mClock = 0;
    u64 mLayoutStamp = 0;
    std::vector<u64> mPageStamps;       // by physical page; missing ones are older than the layout
    std::unique_ptr<u8[]> mPageBuffer;  // one page, made by the first move
};

namespace {

// A window of its own on one logical page, through a page with its own file iterator.
class PageFileView final : public IndexPageView {
public:
    explicit PageFileView(IndexPageFile& file) : mFile(file), mPage(new Page(&file, 0)) {}
    ~PageFileView() override { mPage->Unload(); }

    bool Load(u32 logical) override {
        if (logical == 0 || logical > mFile.get_DataPageCount()) {
            mPage->Unload();
            return false;
        }
        const u32 physical = mFile.PhysicalOf(logical);
        // The page still held in the cache for this view is taken as it is.
        if (mPage->get_IsLocked() && mPage->get_PageIndex() == physical && mPage->get_LogicalIndex() == logical)
            return true;
        mPage->Unload();
        if (!mPage->LoadByPhysicalIndex(physical)) return false;
        mPage->put_LogicalIndex(logical);
        return true;
    }
    void Unload() override { mPage->Unload(); }
    u8* get_Data() const override { return mPage->get_Data(); }
    bool get_PinsCrowdedCache() const override { return mPage->get_PinsCrowdedCache(); }
    u32 get_LogicalIndex() const override { return mPage->get_Data() != nullptr ? mPage->get_LogicalIndex() : 0; }
    u32 get_PhysicalIndex() const override { return mPage->get_PageIndex(); }
    void MarkDirty() override {
        mPage->MarkDirty();
        mFile.NoteWrite(mPage->get_LogicalIndex(), mPage->get_PageIndex());
    }

private:
    IndexPageFile& mFile;
    smart_ptr<Page> mPage;
};

}  // namespace

namespace {

// An index reads one page through several views at once: its work page, its iterators, the
// page of a search. Without a cache each view would keep its own copy of the page, so a volume
// file that has none (the files of a RAM volume) reads and writes through the main cache.
I_File* ThroughCache(I_File* file) {
    if (file != nullptr && gMainCache != nullptr && GetCachedAspect(file) == nullptr &&
        file->QueryInterface(I_File_Embedded::kIID) != nullptr)
        new File_Aspect_Cached(file, gMainCache);
    return file;
}

}  // namespace

PageFileIndexStore::PageFileIndexStore(I_File* file, u32 reservedPages)
    : mRawFile(file), mFile(new IndexPageFile(ThroughCache(file), reservedPages)) {
    const I_VolumeFile* volumeFile = VolumeFileOf(file);
    mSwapped = volumeFile != nullptr && volumeFile->get_IsByteSwapped();
}

PageFileIndexStore::~PageFileIndexStore() { AttachByteSwapAspect(nullptr); }

void PageFileIndexStore::Create() { mFile->Create(); }
void PageFileIndexStore::Open() { mFile->Open(); }
void PageFileIndexStore::Flush() { mFile->Flush(); }
void PageFileIndexStore::Close() { mFile->Close(); }
void PageFileIndexStore::ThrowOut() { mFile->ThrowOut(); }
bool PageFileIndexStore::get_Exists() const { return mFile->get_Exists(); }
bool PageFileIndexStore::get_IsOpen() const { return mFile->get_IsOpen(); }
bool PageFileIndexStore::get_IsReadOnly() const { return mFile->get_IsReadOnly(); }
u64 PageFileIndexStore::get_Size() const { return mFile->get_Size(); }

void PageFileIndexStore::LoadHeader(IndexFileHeader& fields) {
    mFile->RefreshPageCount();
    fields = mFile->mFields;
}

void PageFileIndexStore::SaveHeader(const IndexFileHeader& fields) {
    mFile->mFields = fields;
    mFile->SaveHeader();
}

u32 PageFileIndexStore::get_DataPageCount() const { return mFile->get_DataPageCount(); }

void PageFileIndexStore::AddLogicalPage(u32 logical) { mFile->AddLogicalPage(logical); }

void PageFileIndexStore::FreePage(u32 logical) { mFile->FreePage(logical); }

u32 PageFileIndexStore::get_PhysicalIndex(u32 logical) const { return mFile->PhysicalOf(logical); }

u32 PageFileIndexStore::get_FirstPagePlace() const { return mFile->mFirstPagePlace; }

u32 PageFileIndexStore::get_Marks(u32 logical) const {
    if (logical == 0 || logical > get_DataPageCount()) return kMarkNone;
    return mFile->Entry(logical) & kMarksMask;
}

void PageFileIndexStore::put_Marks(u32 logical, u32 marks) {
    // A fence stands only for a page outside big chains.
    mFile->mFences.Forget(logical);
    mFile->PutEntry(logical, (mFile->Entry(logical) & kPhysicalMask) | marks);
}

IndexPageFences* PageFileIndexStore::get_Fences() { return &mFile->mFences; }

u64 PageFileIndexStore::get_PageStamp(u32 physical) const { return mFile->PageStamp(physical); }

u32 PageFileIndexStore::get_InventoryCapacity() const { return mFile->get_InventoryPageCount() * (kPageSize / 4); }

u32 PageFileIndexStore::get_InventoryPageCount() const { return mFile->get_InventoryPageCount(); }

bool PageFileIndexStore::DiagnoseInventory(I_OStream* stream, u32 verbosity) {
    return mFile->DumpPage(stream, verbosity);
}

void* PageFileIndexStore::QueryFile(InterfaceID iid) noexcept { return mFile->QueryInterface(iid); }

std::unique_ptr<IndexPageView> PageFileIndexStore::CreateView() { return std::make_unique<PageFileView>(*mFile); }

void PageFileIndexStore::put_Listener(IndexPageListener* listener) { mFile->mListener = listener; }

void PageFileIndexStore::AttachByteSwapAspect(Index_Imp* index) {
    auto host = query_interface<I_AspectHost>(mRawFile);
    if (mAspect != nullptr) {
        // Pages still in the cache are written while they can still be converted.
        if (mFile->get_IsOpen()) mFile->Flush();
        if (host) host->RemoveAspect(mAspect);
        mAspect = nullptr;
    }
    if (index == nullptr || !mSwapped || !host) return;
    if (I_Aspect* old = host->get_Aspect(I_Aspect_ByteSwap::kKind)) host->RemoveAspect(old);
    mAspect = new Index_File_Aspect_ByteSwapped(mRawFile.get(), index);
}

}  // namespace kor
