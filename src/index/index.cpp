/*
 * Keeps an index as sorted leaf pages behind reserved catalog pages and drives a single work page
 * over them. An insert or remove goes through LocatePage, which tries the page already loaded
 * before it halves the span of leaf pages, and then the page object changes the entries. Searches
 * put the same work page on a key or a pair of bookmarks and collect RecIDs into a set. The record
 * and key counts live in the header in memory: RefreshHeader reads it late after Open, changes
 * mark it dirty, and Flush writes it back.
 */
#include "index/index.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/maps/map_set.h"
#include "index/pages/index_page.h"

namespace kor {

// The index takes over the store and clones the key value, so the caller's value may go
// afterwards. The clone fixes the type and size of the keys. Registering as listener lets the
// store call OnRemovePage when a page leaves.
Index_Imp::Index_Imp(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                     I_Converter* converter)
    : mStore(std::move(store)), mName(name), mKey(keyValue.Clone(true)), mConverter(converter) {
    mStore->put_Listener(this);
}

// The order matters: the work page goes while the store and the swap hooks still serve it, then
// the store forgets the index. Members die in reverse order of declaration, so mSwapper is gone
// before mStore is destroyed, and a store still attached could call into it.
Index_Imp::~Index_Imp() {
    mWorkPage.reset();
    mStore->put_Listener(nullptr);
    mStore->AttachByteSwapAspect(nullptr);
}

// The count is copied to a local first, because after the delete no member may be read.
u32 Index_Imp::Release() const noexcept {
    const u32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

// Hands out a plain pointer and adds no reference here.
void* Index_Imp::QueryInterface(InterfaceID iid) noexcept {
    switch (iid) {
        case I_Index::kIID:
            return static_cast<I_Index*>(this);
        case I_Storage::kIID:
            return static_cast<I_Storage*>(this);
        case I_Unknown::kIID:
            return static_cast<I_Unknown*>(static_cast<I_Index*>(this));
        default:
            // The page file and its logical file are parts of the index.
            return mStore->QueryFile(iid);
    }
}

bool Index_Imp::AttachByteSwapAspect() {
    if (!mStore->get_IsSwapped()) return false;
    mStore->AttachByteSwapAspect(this);
    return true;
}

// Without a swapper the image passes through unchanged, as it also does in SwapPageOnLoad.
void Index_Imp::SwapPageOnSave(u8* image, u32 physical) const {
    if (mSwapper) mSwapper->SwapForWrite(image, physical);
}

void Index_Imp::SwapPageOnLoad(u8* image, u32 physical) const {
    if (mSwapper) mSwapper->SwapAfterRead(image, physical);
}

// Life cycle.

void Index_Imp::InitPages() {
    if (!mWorkPage) mWorkPage = CreatePageObject();
}

void Index_Imp::ReleasePages() {
    mWorkPage.reset();
    mParkedPage = 0;
}

// Runs when the outermost WorkPageUse ends. The page is let go only if get_PinsCrowdedCache
// answers true; otherwise it stays bound, mParkedPage stays 0, and the next operation finds the
// page still loaded.
void Index_Imp::ParkWorkPage() {
    if (!mWorkPage || !mWorkPage->get_PinsCrowdedCache()) return;
    mParkedPage = mWorkPage->get_LogicalIndex();
    mWorkPage->Unload();
}

// The parked number is used once and cleared. Pages may have been removed since, so a number past
// the end of the file is dropped. It is no more than a starting point: PrepareSearch tests the key
// against whatever page now has that number.
void Index_Imp::ResumeWorkPage() {
    const u32 page = std::exchange(mParkedPage, 0);
    if (page != 0 && mWorkPage && !mWorkPage->get_IsBound() && page <= get_DataPageCount())
        mWorkPage->LoadByLogicalIndex(page);
}

void Index_Imp::Create() {
    if (mValueMap) {
        if (auto* storage = static_cast<I_Storage*>(mValueMap->QueryInterface(I_Storage::kIID))) storage->Create();
    }
    mStore->Create();
    // The header is reset before ReserveCatalogPages, which adds to its page count. Setting
    // mHeaderLoaded keeps RefreshHeader from replacing these fresh counts with what the file holds
    // before the first Flush.
    mHeader = IndexFileHeader{};
    mHeaderLoaded = true;
    InitPages();
    ReserveCatalogPages();
    mHeaderDirty = true;
}

void Index_Imp::ReserveCatalogPages() {
    mStore->AddLogicalPage(1);
    mHeader.catalogPageCount += 1;
    mHeaderDirty = true;
}

void Index_Imp::Open() {
    mStore->Open();
    // The header is not read here; the first call that needs a count reads it through
    // RefreshHeader, so a damaged header is reported then and not by Open.
    mHeaderLoaded = false;
    InitPages();
}

void Index_Imp::RefreshHeader() {
    // With the store closed this returns quietly, and the count getters answer from the header
    // last held in memory.
    if (mHeaderLoaded || !mStore->get_IsOpen()) return;
    IndexFileHeader header{};
    mStore->LoadHeader(header);
    // A header that reserves no catalog page, or more than the file holds, is refused every
    // time it is read: its page numbers would lead the searches off the file.
    if (header.catalogPageCount == 0 || header.catalogPageCount > mStore->get_DataPageCount())
        throw xIndexError(err::kIndexCorrupted, mName);
    // The members change only after the check has passed, so a refused header leaves mHeaderLoaded
    // false and the next caller meets the same error.
    mHeader = header;
    mHeaderLoaded = true;
    mHeaderDirty = false;
}

void Index_Imp::Flush() {
    if (mHeaderDirty) {
        mStore->SaveHeader(mHeader);
        mHeaderDirty = false;
    }
    // The work page gives up its page before the store is flushed, and the parked number is
    // forgotten, so the next search starts without a remembered page.
    if (mWorkPage) mWorkPage->Unload();
    mParkedPage = 0;
    mStore->Flush();
    if (mValueMap) {
        if (auto* storage = static_cast<I_Storage*>(mValueMap->QueryInterface(I_Storage::kIID))) storage->Flush();
    }
}

void Index_Imp::Close() {
    if (mValueMap) {
        if (auto* storage = static_cast<I_Storage*>(mValueMap->QueryInterface(I_Storage::kIID))) storage->Close();
    }
    Flush();
    ReleasePages();
    mStore->Close();
    mHeaderLoaded = false;
}

void Index_Imp::ThrowOut() {
    // The file's pages go unwritten before the work page lets go of its own.
    mStore->ThrowOut();
    ReleasePages();
    mHeaderLoaded = false;
}

// Counts.

u32 Index_Imp::get_RecordCount() {
    RefreshHeader();
    return mHeader.recordCount;
}

u32 Index_Imp::get_KeyCount() {
    RefreshHeader();
    return mHeader.keyCount;
}

u32 Index_Imp::get_CatalogPageCount() {
    RefreshHeader();
    return mHeader.catalogPageCount;
}

u32 Index_Imp::get_LeafPageCount() {
    RefreshHeader();
    // A closed store counts as having no pages. With 10 data pages and 1 catalog page the answer
    // is 9, and the test below keeps the unsigned subtraction from wrapping when there are no leaf
    // pages.
    const u32 pages = mStore->get_IsOpen() ? mStore->get_DataPageCount() : 0;
    return pages > mHeader.catalogPageCount ? pages - mHeader.catalogPageCount : 0;
}

// Inserting and removing.

void Index_Imp::Insert(const I_Value* value, RecID recID) {
    if (recID == 0) throw xIndexError(err::kZeroRecID);
    RefreshHeader();
    std::lock_guard<std::mutex> guard(mLock);
    // Declared after the lock, so it is destroyed first: the work page is parked while the lock is
    // still held.
    const WorkPageUse use(*this);
    // A map of ranks cannot follow a change of the keys; it is built again when next needed.
    ThrowOutValueMap();
    // True means that the record is counted, which includes a NULL value that was never stored.
    // The record count can therefore be larger than the number of RecIDs on the pages.
    if (InsertIntoPages(value, recID)) {
        ++mHeader.recordCount;
        mHeaderDirty = true;
    }
}

void Index_Imp::Remove(const I_Value* value, RecID recID) {
    if (recID == 0) throw xIndexError(err::kZeroRecID);
    RefreshHeader();
    std::lock_guard<std::mutex> guard(mLock);
    const WorkPageUse use(*this);
    ThrowOutValueMap();
    if (RemoveFromPages(value, recID)) {
        --mHeader.recordCount;
        mHeaderDirty = true;
    }
}

// The page an insert or remove changed is the work page: its fence is taken again at once, so
// that the next searches step past it without loading it.
bool Index_Imp::InsertIntoPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    // The last argument marks the search as an insert, which allows PrepareSearch to add the first
    // leaf page of an empty index.
    IndexSearchState state(value, recID, true);
    LocatePage(state);
    mWorkPage->Insert(state);
    // The page sets keyChanged when the insert brought a new key. A second RecID under a key
    // already held raises the record count but leaves the key count alone.
    if (state.keyChanged) {
        ++mHeader.keyCount;
        mHeaderDirty = true;
    }
    if (IndexPageFences* fences = get_Fences()) LearnFence(*fences);
    return true;
}

bool Index_Imp::RemoveFromPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    // A value to be removed must be stored somewhere, so an index without leaf pages is reported
    // as damaged and not searched.
    if (get_LeafPageCount() == 0) throw xIndexError(err::kIndexCorrupted, mName);
    IndexSearchState state(value, recID, false);
    LocatePage(state);
    if (!mWorkPage->get_IsBound()) throw xIndexError(err::kIndexCorrupted, mName);
    mWorkPage->Remove(state);
    if (state.keyChanged) {
        --mHeader.keyCount;
        mHeaderDirty = true;
    }
    if (IndexPageFences* fences = get_Fences()) LearnFence(*fences);
    return true;
}

// The leaf-page search.

bool Index_Imp::IsWorkPageOn(u32 logical) const {
    // A view may still hold a page under a number the page has lost.
    return mWorkPage && mWorkPage->get_IsBound() && mWorkPage->get_LogicalIndex() == logical &&
           mStore->get_PhysicalIndex(logical) == mWorkPage->get_PhysicalIndex();
}

// On return the work page is bound, or an exception was thrown. When PrepareSearch settles the
// page, it is loaded only if the work page does not already hold it, which saves a load for runs
// of neighbouring keys.
void Index_Imp::LocatePage(IndexSearchState& state) {
    if (PrepareSearch(state)) {
        if (!IsWorkPageOn(state.lowPage)) mWorkPage->LoadByLogicalIndex(state.lowPage);
    } else
        SearchPages(state);
    // Page numbers of a damaged file can lead the search off the file.
    if (!mWorkPage->get_IsBound()) throw xIndexError(err::kIndexCorrupted, mName);
}

void Index_Imp::StartFirstLeafPage(IndexSearchState& state, u32 page) {
    mStore->AddLogicalPage(page);
    state.positioned = true;
}

bool Index_Imp::PrepareSearch(IndexSearchState& state) {
    // A lowPage that the caller has set is kept; 0 means that the search starts at the first leaf
    // page.
    if (state.lowPage == 0) state.lowPage = get_FirstLeafPage();
    state.highPage = get_DataPageCount();
    // There is no leaf page yet. An insert adds one and is finished with the search; any other
    // search returns false with an empty span, so callers check get_LeafPageCount beforehand.
    if (state.highPage < state.lowPage) {
        if (!state.insert) return false;
        state.highPage = state.lowPage;
        StartFirstLeafPage(state, state.lowPage);
        return true;
    }
    if (mWorkPage->get_IsBound() && state.compareParam == 0) {
        const u32 c = mWorkPage->get_LogicalIndex();
        if (IsLeafPage(c) && c >= state.lowPage && c <= state.highPage) {
            // Most searches leave the page of the last one; its fences tell so without reading
            // its last entry.
            if (!PositionByFences(state, c)) mWorkPage->FindPosition(state);
            if (state.position == kPosOnPage) {
                // The span shrinks to the loaded page, which is how LocatePage learns where the
                // key belongs.
                state.lowPage = state.highPage = c;
                return true;
            }
            // The key is not on this page, but the side it lies on is known, so the halving starts
            // with a smaller span.
            NarrowSearch(state);
        }
    }
    return false;
}

// Cuts the span at the work page, which the key is known not to lie on. With a span of 2 to 9 and
// page 5 loaded, a key before it leaves 2 to 4 and a key after it leaves 6 to 9. The max and min
// keep at least one page when the work page is at an end of the span.
void Index_Imp::NarrowSearch(IndexSearchState& state) {
    const u32 c = mWorkPage->get_LogicalIndex();
    if (state.lowPage >= state.highPage || c < state.lowPage || c > state.highPage) return;
    if (state.position < 0)
        state.highPage = std::max(state.lowPage, c - 1);
    else
        state.lowPage = std::min(state.highPage, c + 1);
}

void Index_Imp::SearchPages(IndexSearchState& state) {
    // Fences hold first keys compared whole, so a search with another compareParam has to load its
    // pages.
    IndexPageFences* fences = state.compareParam == 0 ? get_Fences() : nullptr;
    const bool swapped = get_IsSwapped();
    while (state.lowPage < state.highPage) {
        // Adding 1 keeps mid above lowPage and at most at highPage, so both branches shrink the
        // span and the loop ends. For a key on page 4 of pages 2 to 9: mid is 6 and the key sorts
        // before it, leaving 2 to 5; mid is then 4, and the page holds the key.
        const u32 mid = (state.lowPage + state.highPage) / 2 + 1;
        if (StepByFence(fences, mid, swapped, state)) continue;
        mWorkPage->LoadByLogicalIndex(mid);
        mWorkPage->FindPosition(state);
        if (fences != nullptr) LearnFence(*fences);
        if (state.position == kPosOnPage) return;
        // A key after page mid keeps mid in the span, since it may belong in the gap between that
        // page and the next. The page left at the end is then the one an insert should use.
        if (state.position < 0)
            state.highPage = mid - 1;
        else
            state.lowPage = mid;
    }
    mWorkPage->LoadByLogicalIndex(state.lowPage);
    if (fences != nullptr) LearnFence(*fences);
}

IndexPageFences* Index_Imp::get_Fences() {
    // Whether fences can be used is settled once, when a work page exists, and kept in
    // mFencesUsable, where -1 means not yet known. Coverage is asked again at each call, because
    // the number of pages changes.
    if (mFencesUsable < 0 && mWorkPage) {
        IndexPageFences* fences = mStore->get_Fences();
        mFencesUsable =
            fences != nullptr && get_PagesSortByFirstKeys() && get_ValueSize() <= IndexPageFences::kMaxKeySize;
        if (mFencesUsable > 0) {
            fences->put_KeySize(get_ValueSize());
            mFences = fences;
            SetUpRanks();
        }
    }
    return mFences != nullptr && mFences->Cover(get_DataPageCount()) ? mFences : nullptr;
}

// Ranks let integer keys be compared as plain unsigned numbers. Types not listed, and sizes other
// than 2, 4 or 8 bytes, leave mRankSize at 0, which makes RankOfKey answer false.
void Index_Imp::SetUpRanks() {
    bool isSigned = false;
    switch (mKey->get_Type()) {
        case kTypeShort:
        case kTypeMedium:
        case kTypeLong:
        case kTypeLLong:
        case kTypeDate:
        case kTypeDateTime:
        case kTypeOID:
            isSigned = true;
            break;
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
        case kTypeTime:
        case kTypeRecID:
        case kTypeObjectPtr:
            break;
        default:
            return;
    }
    const u32 size = get_ValueSize();
    if (size != 2 && size != 4 && size != 8) return;
    mRankSize = static_cast<u8>(size);
    mRankSwapped = get_IsSwapped();
    // For 2-byte signed keys the flip is 0x8000: -1, stored as 0xFFFF, ranks 0x7FFF, and 0 ranks
    // 0x8000, so negative keys sort below the others.
    mRankFlip = isSigned ? u64{1} << (8 * size - 1) : 0;
}

bool Index_Imp::RankOfKey(const IndexSearchState& state, u64& rank) const {
    if (mRankSize == 0 || state.compareParam != 0 || state.key->get_Type() != mKey->get_Type()) return false;
    u8 image[8];
    // The key is written in the byte order of the file and then read by RankOf, the same path that
    // key images on the pages take, so the two ranks can be compared. The type check above keeps
    // the image within the 8 bytes.
    state.key->CopyToIndex(image, get_IsSwapped());
    rank = RankOf(image);
    return true;
}

bool Index_Imp::PositionByFences(IndexSearchState& state, u32 page) {
    const IndexPageFences* fences = get_Fences();
    const u8* first = fences != nullptr ? fences->get_Fence(page) : nullptr;
    if (first == nullptr) return false;
    const bool swapped = get_IsSwapped();
    if (state.key->CompareToIndexValue(first, 0, swapped) < 0) {
        state.position = kPosBefore;
    } else {
        const u8* next = fences->get_Fence(page + 1);
        // With no fence for the next page, or a key below it, the key may be on this page or
        // behind its last entry. Only the page itself can tell.
        if (next == nullptr || state.key->CompareToIndexValue(next, 0, swapped) < 0) return false;
        state.position = kPosAfter;
    }
    state.lastTestedPage = page;
    return true;
}

bool Index_Imp::GuessEntry(IndexSearchState& state, u64 key, const IndexPageFences& fences, u32 page) const {
    const u8* first = fences.get_Fence(page);
    const u8* next = fences.get_Fence(page + 1);
    const u32 n = fences.get_Entries(page);
    if (first == nullptr || next == nullptr || n == 0) return false;
    const u64 low = RankOf(first);
    const u64 high = RankOf(next);
    // Fences that do not rise give no scale to measure by, and equal ones would divide by zero.
    if (high <= low) return false;
    // Assumes that keys are spread evenly between the two fences. With ranks 100 and 200, 50
    // entries and a key of rank 150, the guess is entry 25. Keys outside the fences get the first
    // or last entry, so the guess is always below n.
    u32 guess = 0;
    if (key >= high)
        guess = n - 1;
    else if (key > low)
        guess = std::min(n - 1, static_cast<u32>(static_cast<double>(key - low) / static_cast<double>(high - low) * n));
    state.guessPage = page;
    state.guessEntry = guess;
    return true;
}

void Index_Imp::LearnFence(IndexPageFences& fences) {
    const Index_Page_imp& page = *mWorkPage;
    if (!page.get_IsBound()) return;
    const u32 logical = page.get_LogicalIndex();
    const u8* first = nullptr;
    const u8* last = nullptr;
    // A view that still holds a page under a number the page has lost teaches nothing.
    if (!IsLeafPage(logical) || IsBig(logical) || mStore->get_PhysicalIndex(logical) != page.get_PhysicalIndex() ||
        !page.get_ValueBounds(first, last))
        return;
    fences.put_Fence(logical, first, page.get_ValuesCount(), page.get_Data());
}

// The inventory marks of big chains.

u32 Index_Imp::FindFirstOfChain(u32 page) const {
    for (u32 j = page; j >= 1; --j)
        if ((mStore->get_Marks(j) & kMarkFirst) != 0) return j;
    return 0;
}

u32 Index_Imp::FindLastOfChain(u32 page) const {
    // Marks are read only for pages that both the inventory and the file have. The loop stops at a
    // page marked first, which opens another chain, and a page with nothing after it is its own
    // last page.
    const u32 limit = std::min(mStore->get_InventoryCapacity(), mStore->get_DataPageCount());
    u32 j = page + 1;
    while (j <= limit && mStore->get_Marks(j) == kMarkBig) ++j;
    return j - 1;
}

// Must run while page i still has its number and marks. In a chain of pages 5 to 7, removing 5
// makes 6 the first page; in a chain of 5 and 6, removing either one clears the mark of the other,
// since a chain needs two pages. Removing a later page of a longer chain changes nothing here.
void Index_Imp::OnRemovePage(u32 i) {
    if (IsFirstOfChain(i)) {
        // A first page that no later page of its chain follows (a damaged inventory) leaves the
        // page after it as it is: that page is no part of the chain.
        const u32 last = FindLastOfChain(i);
        if (last == i + 1)
            mStore->put_Marks(i + 1, kMarkNone);
        else if (last > i + 1)
            mStore->put_Marks(i + 1, kMarkBig | kMarkFirst);
    } else if (IsBig(i)) {
        if (FindLastOfChain(i) == i && i > 1 && IsFirstOfChain(i - 1)) mStore->put_Marks(i - 1, kMarkNone);
    }
}

bool Index_Imp::DiagnoseMarks(I_OStream* stream, u32 verbosity) {
    bool ok = true;
    const u32 n = get_DataPageCount();
    bool inChain = false;
    for (u32 i = 1; i <= n; ++i) {
        const u32 marks = mStore->get_Marks(i);
        if ((marks & kMarkBig) == 0) {
            inChain = false;
            continue;
        }
        if (inChain && (marks & kMarkFirst) == 0) continue;
        // A sound chain opens with a page marked first, followed by a page marked big alone. That
        // second page has then been looked at, so the loop steps over it. A first mark inside a
        // chain begins the next chain and is tested in the same way.
        const bool opens = (marks & kMarkFirst) != 0 && i < n && mStore->get_Marks(i + 1) == kMarkBig;
        if (!opens) ok = false;
        inChain = true;
        ++i;
    }
    if (stream != nullptr && verbosity >= 3)
        stream->WriteText(ok ? "Index Inventory pages OK.\n"
                             : "Index Inventory pages CORRUPTED. Some big page is not marked as first. \n");
    return ok;
}

// Diagnosis and dumps.

void Index_Imp::LoadAllPages() {
    const WorkPageUse use(*this);
    RefreshHeader();
    const u32 n = get_DataPageCount();
    for (u32 p = 1; p <= n; ++p) mWorkPage->LoadByLogicalIndex(p);
}

bool Index_Imp::Diagnose(I_OStream* stream, u32 verbosity) {
    const WorkPageUse use(*this);
    DiagnoseReporter section(stream, verbosity, 3, String("IndexFile"));
    bool ok = true;
    try {
        RefreshHeader();
        // The checks stop at the first failure, so the pages are read only when the inventory and
        // its marks are in order.
        ok = mStore->DiagnoseInventory(stream, verbosity) && DiagnoseMarks(stream, verbosity) &&
             DiagnosePages(stream, verbosity);
    } catch (const xException& e) {
        // A damaged file is reported, not thrown: that is what a diagnosis is for.
        if (stream != nullptr) stream->WriteText(e.what());
        ok = false;
    }
    section.put_Result(ok);
    return ok;
}

bool Index_Imp::DiagnosePages(I_OStream* stream, u32 verbosity) {
    bool ok = true;
    const u32 n = get_DataPageCount();
    // Ends tolerant reading on each way out, exceptions included, and unloads the page so that
    // nothing loaded under tolerance stays in the work page.
    struct Tolerance {
        Index_Page_imp& page;
        ~Tolerance() {
            page.put_Tolerant(false);
            page.Unload();
        }
    } tolerance{*mWorkPage};
    mWorkPage->put_Tolerant(true);
    const bool show = stream != nullptr && verbosity >= 3;
    // The last value of the page before, for the order across pages.
    std::vector<u8> previous;
    u32 keys = 0;
    for (u32 p = get_FirstLeafPage(); p <= n; ++p) {
        if (!mWorkPage->LoadByLogicalIndex(p)) return false;
        if (!ok) {
            if (verbosity == 0) break;
            continue;
        }
        if (show) {
            stream->WriteText("PAGE (");
            stream->WriteUNumber(mWorkPage->get_PhysicalIndex());
            stream->WriteText(", ");
            stream->WriteUNumber(p);
            stream->WriteText(") ");
        }
        ok = mWorkPage->DiagnoseSelf(stream, verbosity);
        const u8* first = nullptr;
        const u8* last = nullptr;
        if (ok && mWorkPage->get_ValueBounds(first, last)) {
            const bool continuesChain = IsBig(p) && !IsFirstOfChain(p);
            if (!previous.empty()) {
                const int c = mKey->CompareIndexValues(previous.data(), first, get_IsSwapped());
                // Keys must rise from page to page. If one page ends with 7, the next may begin
                // with 7 only when it continues a big chain.
                if (c > 0 || (c == 0 && !continuesChain)) {
                    ok = false;
                    if (show) stream->WriteText("Pages have wrong order. ");
                }
            }
            previous.assign(last, last + get_ValueSize());
            // Only keys that start on the page are counted, so that a key spread over a chain
            // counts once against the header.
            keys += mWorkPage->get_KeysStartingHere();
        }
        if (show) stream->WriteChar('\n');
    }
    if (ok && !previous.empty() && keys != mHeader.keyCount) {
        ok = false;
        if (show) stream->WriteText("Key count of the header is wrong. ");
    }
    if (show && ok) stream->WriteText("OK.");
    return ok;
}

void Index_Imp::Dump(I_OStream* stream) {
    const WorkPageUse use(*this);
    if (stream == nullptr) return;
    RefreshHeader();
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> value = mKey->Clone(true);
    const u32 n = get_DataPageCount();
    for (u32 p = get_FirstLeafPage(); p <= n; ++p) {
        // The iterator and the work page are moved to the same page, since DumpValues uses both;
        // the dump ends at the first page that either cannot reach.
        if (!it->MoveToPage(p, true) || !mWorkPage->LoadByLogicalIndex(p)) break;
        mWorkPage->DumpValues(*stream, *it, *value);
    }
}

// Value maps.

void Index_Imp::OpenValueMap() {
    if (!mValueMap) return;
    auto* storage = static_cast<I_Storage*>(mValueMap->QueryInterface(I_Storage::kIID));
    if (storage == nullptr) return;
    // A map whose storage is gone is dropped, not created again.
    if (!storage->get_Exists())
        mValueMap = nullptr;
    else if (!storage->get_IsOpen())
        storage->Open();
}

void Index_Imp::ThrowOutValueMap() {
    if (!mValueMap) return;
    auto* storage = static_cast<I_Storage*>(mValueMap->QueryInterface(I_Storage::kIID));
    if (storage != nullptr) {
        // A map whose storage does not exist has nothing to throw away and stays attached.
        // Otherwise the storage is closed before it is thrown out, and a map without storage is
        // simply let go.
        if (!storage->get_Exists()) return;
        if (storage->get_IsOpen()) storage->Close();
        storage->ThrowOut();
    }
    mValueMap = nullptr;
}

// Bulk load.

void Index_Imp::BuildFromMapSet(const MapSet& set) {
    const WorkPageUse use(*this);
    if (get_RecordCount() != 0 || get_LeafPageCount() != 0)
        throw xIndexError(err::kIndexCorrupted, mName, "Only an empty index is filled in bulk");
    const MapSet::Pair* pairs = set.get_Pairs();
    const u32 n = set.get_Count();
    // The whole set is checked before the first append, so a refused set leaves the index empty.
    for (u32 i = 1; i < n; ++i) {
        if (pairs[i].key < pairs[i - 1].key) throw xIndexError(err::kIndexCorrupted, mName, "Bulk keys out of order");
        if (pairs[i].key == pairs[i - 1].key && get_IsUnique()) throw xIndexError(err::kDuplicateKey);
    }
    const bool isUnsigned = IsUnsignedKeyType(*mKey);
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> key = mKey->Clone(true);
    // Each turn takes one run of equal keys. The pairs (5,1), (5,9), (8,2) give key 5 with a count
    // of 2 and RecIDs 1 and 9, then key 8 with RecID 2: two keys and three records. AppendKey
    // needs the length of the run before its RecIDs follow.
    for (u32 start = 0; start < n;) {
        u32 end = start + 1;
        while (end < n && pairs[end].key == pairs[start].key) ++end;
        if (isUnsigned)
            key->put_ULong(pairs[start].key);
        else
            key->put_Long(static_cast<i32>(pairs[start].key ^ 0x80000000u));
        it->AppendKey(*key, end - start);
        ++mHeader.keyCount;
        for (u32 k = start; k < end; ++k) it->AppendRecID(pairs[k].recID);
        start = end;
    }
    mHeader.recordCount = n;
    mHeaderDirty = true;
}

// Searches.

bool Index_Imp::Contains(const I_Value& value, u32* count) {
    const WorkPageUse use(*this);
    u32 found = 0;
    const bool held = get_LeafPageCount() != 0 && mWorkPage->FindCount(value, found);
    // A value that is not held reports 0, so the caller's count is set in either case.
    if (count != nullptr) *count = held ? found : 0;
    return held;
}

smart_ptr<BitSet> Index_Imp::FindEqual(const I_Value& value, u32 size) {
    // Contains opens a use of its own. This outer one keeps the work page from being parked when
    // that ends, so CollectCounted still finds it where the count left it. If it answers false,
    // FindRecIDs searches for the value again.
    const WorkPageUse use(*this);
    if (!Contains(value)) return nullptr;
    smart_ptr<BitSet> set = new BitSet(size);
    u32 remaining = kNoLimit;
    if (!mWorkPage->CollectCounted(*set, remaining)) mWorkPage->FindRecIDs(value, *set, remaining);
    return set;
}

smart_ptr<ArraySet> Index_Imp::FindEqualAsArraySet(const I_Value& value, u32 limit) {
    const WorkPageUse use(*this);
    u32 count = 0;
    if (!Contains(value, &count)) return nullptr;
    // The value's own count bounds the array, so the default limit does not ask for a huge one.
    u32 n = std::min(limit, count);
    smart_ptr<ArraySet> set = new ArraySet(n);
    if (!mWorkPage->CollectCounted(*set, n)) mWorkPage->FindRecIDs(value, *set, n);
    return set;
}

void Index_Imp::ResolveRange(const Range& range, BookMarkRange& walk) {
    // A missing bound means that the range is open on that side. A range starting after the last
    // key or ending before the first gets a count of 0, which callers take as no result.
    walk.start = range.get_LeftValue()
                     ? mWorkPage->get_LowBookMark(*range.get_LeftValue(), range.get_IsLeftInclusive(), walk)
                     : BookMark::Before();
    walk.end = range.get_RightValue()
                   ? mWorkPage->get_HighBookMark(*range.get_RightValue(), range.get_IsRightInclusive(), walk)
                   : BookMark::After();
    if (walk.start.kind == BookMark::kAfterLast || walk.end.kind == BookMark::kBeforeFirst) {
        walk.count = 0;
        return;
    }
    mWorkPage->EstimateCount(walk);
    // The estimate may be too high, and no range can hold more than all records; array results
    // take their size from this count.
    walk.count = std::min(walk.count, get_RecordCount());
}

smart_ptr<BitSet> Index_Imp::FindRange(const Range& range, u32 size) {
    const WorkPageUse use(*this);
    if (get_LeafPageCount() == 0) return nullptr;
    BookMarkRange walk;
    ResolveRange(range, walk);
    if (walk.count == 0) return nullptr;
    smart_ptr<BitSet> set = new BitSet(size);
    u32 remaining = kNoLimit;
    mWorkPage->CollectRange(*set, walk, remaining);
    return set;
}

smart_ptr<ArraySet> Index_Imp::FindRangeAsArraySet(const Range& range, u32 limit) {
    const WorkPageUse use(*this);
    if (get_LeafPageCount() == 0) return nullptr;
    if (limit == kNoLimit) limit = get_RecordCount();
    BookMarkRange walk;
    ResolveRange(range, walk);
    if (walk.count == 0) return nullptr;
    walk.count = std::min(walk.count, limit);
    smart_ptr<ArraySet> set = new ArraySet(walk.count);
    mWorkPage->CollectRange(*set, walk, limit);
    return set;
}

smart_ptr<ArraySet> Index_Imp::FindAllAsArraySet(u32 limit, u32 flag) {
    // Any flag other than 0 gives no result.
    if (flag != 0 || get_LeafPageCount() == 0) return nullptr;
    const Range all(false, nullptr, nullptr, false);
    return FindRangeAsArraySet(all, limit);
}

bool Index_Imp::AddRangeToSet(const Range& range, Set& set) {
    const WorkPageUse use(*this);
    if (get_LeafPageCount() == 0) return false;
    BookMarkRange walk;
    ResolveRange(range, walk);
    if (walk.count == 0) return false;
    u32 remaining = kNoLimit;
    return mWorkPage->CollectRange(set, walk, remaining);
}

smart_ptr<BitSet> Index_Imp::FindValues(const ValueList& values, u32 size) {
    const WorkPageUse use(*this);
    if (values.get_Count() == 0 || get_LeafPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set = new BitSet(size);
    u32 remaining = kNoLimit;
    // Items count from 1, and null items are skipped. All values go into one bit set, so a RecID
    // found under several values appears once.
    for (u32 i = 1; i <= values.get_Count(); ++i)
        if (values.get_Item(i)) mWorkPage->FindRecIDs(*values.get_Item(i), *set, remaining);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_Imp::FindRanges(const RangeList& ranges, u32 size) {
    const WorkPageUse use(*this);
    if (get_LeafPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set = new BitSet(size);
    for (u32 j = 1; j <= ranges.get_Count(); ++j)
        if (ranges.get_Item(j)) AddRangeToSet(*ranges.get_Item(j), *set);
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_Imp::FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) {
    const WorkPageUse use(*this);
    if (get_LeafPageCount() == 0) return nullptr;
    const u32 nv = values != nullptr ? values->get_Count() : 0;
    const u32 nr = ranges != nullptr ? ranges->get_Count() : 0;
    if (nv == 0) return nr == 0 ? nullptr : FindRanges(*ranges, size);
    if (nr == 0) return FindValues(*values, size);
    smart_ptr<BitSet> set = new BitSet(size);
    u32 remaining = kNoLimit;
    u32 i = 1, j = 1;
    // Merges the two lists by their low ends, which walks the pages forward when both are sorted.
    // Values 3 and 20 with a range from 5 to 10 are taken as 3, the range, 20. A value equal to a
    // range's left end goes first. The order does not change which RecIDs are set.
    while (i <= nv || j <= nr) {
        const I_Value* v = i <= nv ? values->get_Item(i).get() : nullptr;
        const Range* r = j <= nr ? ranges->get_Item(j).get() : nullptr;
        bool takeRange;
        if (i > nv)
            takeRange = true;
        else if (j > nr)
            takeRange = false;
        else
            takeRange = !r || !r->get_LeftValue() || !v || v->Compare(*r->get_LeftValue(), kCompareCollated) > 0;
        if (takeRange) {
            if (r) AddRangeToSet(*r, *set);
            ++j;
        } else {
            if (v) mWorkPage->FindRecIDs(*v, *set, remaining);
            ++i;
        }
    }
    return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> Index_Imp::FindByTest(I_ValueTest& test, u32 size) {
    if (get_LeafPageCount() == 0) return nullptr;
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> value = mKey->Clone(true);
    smart_ptr<BitSet> set = new BitSet(size);
    RecID r = it->First();
    // The test is asked once per key. If it passes, the inner loop adds the RecIDs of that key
    // until the iterator reports its end, leaving r for the outer loop; if it fails, NextKey skips
    // the remaining RecIDs. An r of 0 ends the walk.
    while (r != 0) {
        it->GetValue(*value);
        if (test.Test(*value)) {
            bool ended = false;
            do {
                set->Append(it->get_RecID());
                r = it->NextRecID(&ended);
            } while (!ended && r != 0);
        } else {
            r = it->NextKey();
        }
    }
    return set->get_IsEmpty() ? nullptr : set;
}

}  // namespace kor
