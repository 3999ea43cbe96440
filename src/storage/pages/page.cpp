#include "storage/pages/page.h"

#include "kshared/base/exception.h"

#include "frame/diagnose_reporter.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/pages/page_file.h"

namespace kor {

bool Page::get_PinsCrowdedCache() const {
    const PageDescriptor* page = mView.get_Descriptor();
    return mLockCount != 0 && page != nullptr && page->aspect->get_Cache()->get_IsCrowdedByPins();
}

Page::Page(PageFile* file, u16 headerSize)
    : mFile(file), mHeaderSize(headerSize), mIterator(CreateFileIterator(file->get_File().get(), kIterReadWrite)) {}

Page::~Page() {
    if (mLockCount != 0) mIterator->UnlockPage();
}

u32 Page::get_PageSize() const { return mFile->get_PageSize(); }

void Page::Bind(u32 n) {
    mOffset = mFile->get_PageOffset(n);
    mPhysical = n;
}

void Page::Lock(bool forRead) {
    if (mLockCount++ != 0) return;
    mIterator->put_Pos(mOffset);
    mView = mIterator->LockPage(mFile->get_PageSize(), forRead);
    try {
        OnLoaded();
    } catch (...) {
        // A page kind that refuses the bytes leaves the page unlocked and unbound.
        mLockCount = 0;
        ReleaseView();
        throw;
    }
}

void Page::Unlock() {
    if (mLockCount == 0 || --mLockCount != 0) return;
    ReleaseView();
}

void Page::Unload() {
    if (mLockCount != 0) {
        mLockCount = 0;
        ReleaseView();
    }
    mLogical = 0;
}

void Page::ReleaseView() {
    // Without a cache the bytes sit in the iterator's own buffer: changed ones go to the file
    // as the page is let go, so that the other views of the page read them.
    const bool ownBuffer = mView.get_Descriptor() == nullptr;
    mIterator->UnlockPage();
    if (ownBuffer) {
        try {
            mIterator->Flush();
        } catch (const xException&) {
            // A page let go after its file closed has nothing left to write to.
        }
    }
    mView = PageHandle();
    OnUnloading();
    mPhysical = 0;
}

void Page::MarkDirty() {
    if (mLockCount == 0) return;
    if (mView.get_Descriptor() != nullptr) {
        mView.MarkDirty();
    } else {
        // Without a cache the iterator keeps the page in a buffer of its own, which a lock for
        // writing marks as changed; the buffer, and so the data pointer, stays the same.
        mIterator->put_Pos(mOffset);
        mView = mIterator->LockPage(mFile->get_PageSize(), false);
    }
}

bool Page::LoadByPhysicalIndex(u32 n) {
    if (n == 0 || n > mFile->get_PageCount()) return false;
    if (mLockCount != 0) Unlock();
    if (mLockCount != 0) Unload();
    Bind(n);
    Lock(true);
    return true;
}

bool Page::LoadByLogicalIndex(u32 i) {
    bool ok = false;
    if (i != 0 && i <= mFile->get_DataPageCount()) {
        const u32 p = mFile->get_InventoryPage()->get_Item(i);
        ok = p > mFile->get_InventoryPageCount() && p <= mFile->get_PageCount() && LoadByPhysicalIndex(p);
    }
    mLogical = ok ? i : 0;
    return ok;
}

void Page::OnLoaded() { mData = mView.get_Current(); }

void Page::OnUnloading() { mData = nullptr; }

bool Page::Dump(I_OStream* stream, u32 verbosity) {
    DiagnoseReporter section(stream, verbosity, 4, String());
    const bool talk = stream != nullptr && verbosity >= 3;
    if (talk) {
        stream->WriteText("PAGE (");
        stream->WriteUNumber(mPhysical);
        stream->WriteText(", ");
        stream->WriteUNumber(mLogical);
        stream->WriteText(") ");
    }
    const bool ok = DiagnoseSelf(stream, verbosity);
    if (talk) stream->WriteChar('\n');
    section.put_Result(ok);
    return ok;
}

bool Page::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    if (stream != nullptr && verbosity >= 3) stream->WriteText("Not tested.");
    return true;
}

}  // namespace kor
