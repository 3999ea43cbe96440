#pragma once

#include "storage/pages/page_byte_swapper.h"

namespace kor {

class VarCharFile;

// Converts the data pages of a VarChar file of the other byte order: the count and the
// offset table. The header and the inventory are numbers the logical file converts as it
// reads and writes them, so pages up to the last inventory page pass unchanged.
class VarChar_ByteSwapper final : public Unknown_Imp<I_Page_ByteSwapper> {
public:
    explicit VarChar_ByteSwapper(VarCharFile* file) : mFile(file) {}

    void Bind(Page*) override {}
    void SwapForWrite(PageHandle& page) override;
    void SwapAfterRead(PageHandle& page) override;

private:
    bool IsDataPage(const PageHandle& page) const;

    VarCharFile* mFile;
};

}  // namespace kor
