#pragma once

#include <cstddef>
#include <vector>

#include "kshared/base/api.h"
#include "kshared/base/unknown.h"

namespace kor {

// Overwrites `count` bytes of secret material with zeros in a way the compiler keeps, though
// nothing reads the bytes afterwards: a key, a copy of its text or a cipher's schedule is
// wiped before its memory is freed or given to another key.
KSHARED_API void WipeSecret(void* bytes, size_t count) noexcept;

// A key that the host gives for a database, table or field: a counted copy of its bytes.
// The key itself is never stored; only the ciphers made from it live on.
class KSHARED_API EncryptionKey final : public Unknown_Imp<I_Unknown> {
public:
    // Copies `count` bytes from `bytes`; a null pointer or a count of 0 makes an empty key,
    // from which no cipher can be made.
    EncryptionKey(const void* bytes, u32 count);

    const u8* get_Bytes() const noexcept { return mBytes.data(); }
    u32 get_Length() const noexcept { return static_cast<u32>(mBytes.size()); }
    bool get_IsEmpty() const noexcept { return mBytes.empty(); }

private:
    ~EncryptionKey() override;

    std::vector<u8> mBytes;
};

}  // namespace kor
