#include "kshared/crypto/encryption_key.h"

#include <string.h>

namespace kor {

void WipeSecret(void* bytes, size_t count) noexcept {
    if (bytes != nullptr && count != 0) ::explicit_bzero(bytes, count);
}

EncryptionKey::EncryptionKey(const void* bytes, u32 count) {
    if (bytes == nullptr || count == 0) return;
    const auto* first = static_cast<const u8*>(bytes);
    mBytes.assign(first, first + count);
}

// Key bytes do not outlive the key in freed memory.
EncryptionKey::~EncryptionKey() { WipeSecret(mBytes.data(), mBytes.size()); }

}  // namespace kor
