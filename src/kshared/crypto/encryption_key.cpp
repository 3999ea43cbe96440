#include "kshared/crypto/encryption_key.h"

namespace kor {

EncryptionKey::EncryptionKey(const void* bytes, u32 count) {
    if (bytes == nullptr || count == 0) return;
    const auto* first = static_cast<const u8*>(bytes);
    mBytes.assign(first, first + count);
}

// Key bytes do not outlive the key in freed memory; the volatile writes cannot be dropped.
EncryptionKey::~EncryptionKey() {
    volatile u8* byte = mBytes.data();
    for (size_t i = 0; i < mBytes.size(); ++i) byte[i] = 0;
}

}  // namespace kor
