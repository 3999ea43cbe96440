#pragma once

#include "kshared/io/file.h"
#include "storage/byte_swap_aspect.h"
#include "storage/pages/page_byte_swapper.h"

namespace kor {

// The byte-swap aspect of a file of the other byte order: it hands each page the cache reads
// or writes to the page kind's swapper. It adds itself to the file's aspect host, which then
// holds it; it knows the file by a plain pointer. A variant for files whose pages are told
// apart by their owner brings its own two page hooks and no swapper.
class File_Aspect_ByteSwapped : public Unknown_Imp<I_Aspect_ByteSwap> {
public:
    File_Aspect_ByteSwapped(I_File* file, I_Page_ByteSwapper* swapper);

    u16 get_Kind() const override { return kKind; }
    smart_ptr<I_AspectHost> get_Host() const override;
    i32 HandleMessage(i32, void*) override { return 0; }

    void OnPageWrite(PageHandle& page) override { mSwapper->SwapForWrite(page); }
    void OnPageRead(PageHandle& page) override { mSwapper->SwapAfterRead(page); }

protected:
    explicit File_Aspect_ByteSwapped(I_File* file);

    I_File* get_File() const { return mFile; }

private:
    void AddToHost();

    I_File* mFile;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
};

}  // namespace kor
