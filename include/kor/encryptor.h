#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/crypto/encryption_key.h"

namespace kor {

// The cipher of an encryptor.
enum EncryptorTypes : u32 {
    kEncryptorBlowfish = 1,
};

// A block cipher bound to one key and one direction: an encryptor only encrypts, a
// decryptor only decrypts. Immutable once made, so one pair may serve a database and all
// its tables and fields.
class I_Encryptor : public virtual I_Unknown {
public:
    enum EDirection : u32 {
        kEncrypt = 0,
        kDecrypt = 1,  // any value other than 0 decrypts
    };

    // True when `other` is a cipher of the same kind, key and direction.
    virtual bool IsEqual(const I_Encryptor* other) const = 0;
    // Processes every whole block of `buffer` in place, from the start; a tail shorter than
    // a block stays as it is.
    virtual void Apply(void* buffer, u32 length) const = 0;
    // Sixteen upper-case hexadecimal digits that tell keys apart without revealing them:
    // a fixed block encrypted with this key. Null for a decryptor.
    virtual const char* get_CheckString() const = 0;
    virtual u32 get_BlockSize() const = 0;
};

// A new cipher of `type` for `key`, or null when the type is unknown or the key null or empty.
KOR_API smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, const EncryptionKey* key,
                                               I_Encryptor::EDirection direction);

}  // namespace kor
