#include "index/index_kinds.h"

#include <algorithm>
#include <typeinfo>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/iterators/byte_iterator.h"
#include "index/iterators/not_unique_iterator.h"
#include "index/iterators/unique_iterator.h"
#include "index/pages/index_page_file.h"
#include "index/string/string_index.h"

namespace kor {

// Not unique.

Index_NotUnique::Index_NotUnique(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
                                 I_Converter* converter)
    : Index_Imp(keyValue, std::move(store), name, converter) {
    if (AttachByteSwapAspect()) put_Swapper(std::make_unique<Index_NotUnique_Page_ByteSwapper>(get_ValueSize()));
}

smart_ptr<I_IndexIterator> Index_NotUnique::CreateIterator() { return new Index_NotUnique_Iterator(*this); }

std::unique_ptr<Index_Page_imp> Index_NotUnique::CreatePageObject() {
    return std::make_unique<Index_NotUnique_Page>(*this);
}

void Index_NotUnique::SearchPages(IndexSearchState& state) {
    Index_Page_imp& page = *mWorkPage;
    if (state.lowPage == state.highPage && state.position == kPosNotTested) {
        page.LoadByLogicalIndex(state.lowPage);
        page.FindPosition(state);
    }
    IndexPageFences* fences = state.compareParam == 0 ? get_Fences() : nullptr;
    const bool swapped = get_IsSwapped();
    // Integer keys step by their ranks, without a call for each fence, and with steps the
    // processor takes without guessing their way.
    u64 key = 0;
    const bool ranked = fences != nullptr && RankOfKey(state, key);
    if (ranked && fences->get_AllKnownFrom(get_FirstLeafPage())) {
        // No page needs loading on the way: each step reads one key, and asks for the two the
        // next step may read.
        const u8* keys = fences->get_Keys();
        const u32 size = fences->get_KeySize();
        u32 low = state.lowPage;
        u32 high = state.highPage;
        while (low < high) {
            const u32 mid = (low + high) / 2 + 1;
            __builtin_prefetch(keys + size_t{(low + mid - 1) / 2} * size);
            __builtin_prefetch(keys + size_t{(mid + high) / 2} * size);
            const bool below = key < RankOf(keys + size_t{mid - 1} * size);
            high = below ? mid - 1 : high;
            low = below ? low : mid;
        }
        state.lowPage = state.highPage = low;
    }
    while (state.lowPage < state.highPage) {
        const u32 mid = (state.lowPage + state.highPage) / 2 + 1;
        // Pages with known fences lie outside big chains.
        if (ranked) {
            if (const u8* fence = fences->get_Fence(mid)) {
                const bool below = key < RankOf(fence);
                state.highPage = below ? mid - 1 : state.highPage;
                state.lowPage = below ? state.lowPage : mid;
                continue;
            }
        } else if (StepByFence(fences, mid, swapped, state)) {
            continue;
        }
        page.LoadByLogicalIndex(mid);
        page.FindPosition(state);
        if (fences != nullptr) LearnFence(*fences);
        if (state.position == kPosOnPage) return;
        if (state.recID == 0 && IsBig(mid)) {
            const u32 first = FindFirstOfChain(mid);
            if (first == 0) throw xIndexError(err::kIndexCorrupted, get_Name());
            if (state.position < 0)
                state.highPage = std::max(state.lowPage, first - 1);
            else
                state.lowPage = std::min(state.highPage, FindLastOfChain(mid) + 1);
        } else if (state.position < 0) {
            state.highPage = mid - 1;
        } else {
            state.lowPage = mid;
        }
    }
    auto& leaf = static_cast<Index_NotUnique_Page&>(page);
    if (state.insert) leaf.AdjustInsertTarget(state);
    const bool guessed = ranked && GuessEntry(state, key, *fences, state.lowPage);
    // Keys that come in order end where the last one went: the page bound already, still under
    // its number, is read where it lies.
    if (IsWorkPageOn(state.lowPage)) return;
    if (guessed) {
        // The lines are asked for at the frame the page was last seen in while the cache looks
        // the page up, and again where it finds it.
        if (const u8* frame = fences->get_Frame(state.lowPage)) leaf.AskForGuessedLines(frame, state.guessEntry);
        leaf.put_EntryGuess(state.guessEntry);
    }
    page.LoadByLogicalIndex(state.lowPage);
    if (fences != nullptr) LearnFence(*fences);
}

bool Index_NotUnique::get_PagesSortByFirstKeys() const {
    // Not the kinds built on these pages, whose keys may be cut or compared by a collator.
    if (!mWorkPage) return false;
    const Index_Page_imp& page = *mWorkPage;
    return typeid(page) == typeid(Index_NotUnique_Page);
}

void Index_NotUnique::NarrowSearch(IndexSearchState& state) {
    const u32 c = mWorkPage->get_LogicalIndex();
    if (state.lowPage >= state.highPage || c < state.lowPage || c > state.highPage) return;
    switch (state.position) {
        case kPosBefore:
        case kPosBeforeChain:
            state.highPage = std::max(state.lowPage, c - 1);
            break;
        case kPosAfter:
        case kPosAfterChain:
            state.lowPage = std::min(state.highPage, c + 1);
            break;
        case kPosAboveChainPage:
            // A RecID past the last of a chain's last page goes onto that page, where a search
            // over the chain's pages would end: RecIDs that come in order are added there.
            if (state.insert && FindLastOfChain(c) == c) state.lowPage = state.highPage = c;
            break;
        default:
            break;
    }
}

// Unique.

Index_Unique::Index_Unique(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name)
    : Index_Imp(keyValue, std::move(store), name, nullptr) {
    if (AttachByteSwapAspect()) put_Swapper(std::make_unique<Index_Unique_Page_ByteSwapper>(get_ValueSize()));
}

smart_ptr<I_IndexIterator> Index_Unique::CreateIterator() { return new Index_Unique_Iterator(*this); }

std::unique_ptr<Index_Page_imp> Index_Unique::CreatePageObject() { return std::make_unique<Index_Unique_Page>(*this); }

bool Index_Unique::get_PagesSortByFirstKeys() const {
    if (!mWorkPage) return false;
    const Index_Page_imp& page = *mWorkPage;
    return typeid(page) == typeid(Index_Unique_Page);
}

// Byte.

Index_Byte::Index_Byte(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name)
    : Index_Imp(keyValue, std::move(store), name, nullptr) {
    if (AttachByteSwapAspect()) put_Swapper(std::make_unique<Index_Byte_Page_ByteSwapper>(*mStore));
}

smart_ptr<I_IndexIterator> Index_Byte::CreateIterator() { return new Index_Byte_Iterator(*this); }

Index_Byte_Page_Groups& Index_Byte::get_Groups() {
    if (!mGroups) mGroups = std::make_unique<Index_Byte_Page_Groups>(*this);
    return *mGroups;
}

std::unique_ptr<Index_Page_imp> Index_Byte::CreatePageObject() {
    if (!mCatalog) mCatalog = std::make_unique<Index_Page_Catalog>(*this);
    return std::make_unique<Index_Byte_Page>(*this, get_Groups());
}

void Index_Byte::ReleasePages() {
    Index_Imp::ReleasePages();
    mGroups.reset();
    mCatalog.reset();
}

void Index_Byte::ReserveCatalogPages() {
    mStore->AddLogicalPage(1);
    mStore->AddLogicalPage(2);
    get_Header().catalogPageCount += 2;
    MarkHeaderDirty();
}

bool Index_Byte::PrepareSearch(IndexSearchState& state) {
    Index_Byte_Page_Groups& groups = get_Groups();
    const u8 b = state.key->begin()[0];
    state.byteValue = b;
    const u32 first = groups.get_GroupFirstPage(b);
    const u32 pages = get_DataPageCount();
    // The groups page decides where the search goes: a damaged one must not lead it off the
    // leaf pages.
    if (first == 0) {
        u32 next = 0;
        const u32 p = b == 255 ? pages + 1 : groups.FindGroupFrom(b + 1u, next);
        if (p < get_FirstLeafPage() || p > pages + 1) throw xIndexError(err::kIndexCorrupted, get_Name());
        state.keyChanged = true;
        state.lowPage = state.highPage = p;
        groups.AddGroupPage(b, p);
        mStore->AddLogicalPage(p);
        state.positioned = true;
        return true;
    }
    state.lowPage = first;
    state.highPage = groups.get_GroupLastPage(b);
    if (first < get_FirstLeafPage() || state.highPage < first || state.highPage > pages)
        throw xIndexError(err::kIndexCorrupted, get_Name());
    if (mWorkPage->get_IsBound()) {
        const u32 c = mWorkPage->get_LogicalIndex();
        if (c >= state.lowPage && c <= state.highPage) {
            mWorkPage->FindPosition(state);
            if (state.position == kPosOnPage) {
                state.lowPage = state.highPage = c;
                return true;
            }
            NarrowSearch(state);
        }
    }
    return false;
}

bool Index_Byte::InsertIntoPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    const u8 b = value->begin()[0];
    const u32 before = get_Groups().get_GroupCount(b);
    Index_Imp::InsertIntoPages(value, recID);
    // A RecID the value's page holds already is not stored, nor counted, again.
    return get_Groups().get_GroupCount(b) != before;
}

bool Index_Byte::RemoveFromPages(const I_Value* value, RecID recID) {
    if (value == nullptr || value->get_IsNull()) return true;
    if (get_LeafPageCount() == 0 || get_Groups().get_GroupCount(value->begin()[0]) == 0)
        throw xIndexError(err::kRecIDNotOnPage);
    return Index_Imp::RemoveFromPages(value, recID);
}

void Index_Byte::OnRemovePage(u32 logical) {
    if (logical <= get_CatalogPageCount()) return;
    Index_Byte_Page_Groups& groups = get_Groups();
    groups.RemoveGroupPage(groups.FindGroupOfPage(logical), logical);
}

bool Index_Byte::DiagnosePages(I_OStream* stream, u32 verbosity) {
    const bool groups = get_Groups().DiagnoseSelf(stream, verbosity);
    return Index_Imp::DiagnosePages(stream, verbosity) && groups;
}

// The factory.

smart_ptr<I_Index> CreateIndex(EIndexKind kind, const I_Value& keyValue, std::unique_ptr<IndexPageStore> store,
                               const String& name, I_Converter* converter) {
    switch (kind) {
        case EIndexKind::kByte:
            return new Index_Byte(keyValue, std::move(store), name);
        case EIndexKind::kUnique:
            return new Index_Unique(keyValue, std::move(store), name);
        case EIndexKind::kNotUnique:
            return new Index_NotUnique(keyValue, std::move(store), name, converter);
        case EIndexKind::kString:
        case EIndexKind::kStringUnique:
            // Without a style; a field whose index follows a style makes it with CreateStringIndex.
            return CreateStringIndex(static_cast<u32>(kind), keyValue, std::move(store), name, nullptr, converter);
        default:
            return nullptr;
    }
}

smart_ptr<I_Index> CreateIndex(EIndexKind kind, const I_Value& keyValue, I_File* file, const String& name,
                               I_Converter* converter) {
    if (file == nullptr || kind < EIndexKind::kByte || kind > EIndexKind::kStringUnique) return nullptr;
    if (kind >= EIndexKind::kString)
        return CreateStringIndex(static_cast<u32>(kind), keyValue, file, name, nullptr, converter);
    // The inventory page and the catalog pages stay when the file is cut.
    const u32 reserved = kind == EIndexKind::kByte ? 3 : 2;
    return CreateIndex(kind, keyValue, std::make_unique<PageFileIndexStore>(file, reserved), name, converter);
}

}  // namespace kor
