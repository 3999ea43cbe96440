#pragma once

#include "kor/encryptor.h"

namespace kor {

// What a host does with the encryption of a database, table or field. A key is never
// stored: only a short check text of it, against which later keys are tested.
class I_Encryptable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 502;

    // True when the object holds an encryptor and a decryptor.
    virtual bool get_HasEncryptors() const = 0;
    // True when the database's schema is encrypted; false for every other object.
    virtual bool get_HasStructureKey() const = 0;
    // Opens the object with the key the host offers (none for a plain object): the ciphers
    // are made, tested against the stored check text and handed to the children. A database
    // on disk takes its key before `Open` instead, through `UseDataKey`.
    virtual void OpenEncrypted(const EncryptionKey* key) = 0;
    virtual bool get_IsEncrypted() const = 0;
    // False when the object holds no ciphers but one of its descendants is marked encrypted,
    // or holds ciphers but is not marked encrypted.
    virtual bool get_IsEncryptionConsistent() const = 0;
    // Encrypts a plain object and everything below it with `key`.
    virtual void Encrypt(const EncryptionKey* key) = 0;
    // Makes an encrypted object plain; `key` must be the key in force.
    virtual void Decrypt(const EncryptionKey* key) = 0;
    // Encrypts (no old key), decrypts (no new key) or changes the key.
    virtual void ChangeEncryptionKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) = 0;
    // Tests `key` against the key in force.
    virtual void UseEncryptionKey(const EncryptionKey* key) = 0;

    // The keys of a database, given before it opens; other objects ignore them.
    virtual void UseDataKey(const EncryptionKey* key) = 0;
    virtual void UseStructureKey(const EncryptionKey* key) = 0;
    virtual void EncryptStructure(const EncryptionKey* key) = 0;
    virtual void DecryptStructure(const EncryptionKey* key) = 0;
    virtual void ChangeStructureKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) = 0;
    virtual void CheckStructureKey(const EncryptionKey* key) = 0;
};

// The engine's side of encryption: the cipher pair and how it travels down the chain
// database -> tables -> fields.
class I_EncryptableEx : public I_Encryptable {
public:
    // No fixed id was given to this interface; 554 is free among the engine's ids.
    static constexpr InterfaceID kIID = 554;

    // Children whose encryption follows this object's; each answers the new count.
    virtual u32 AddChild(I_Encryptable* child) = 0;
    virtual u32 RemoveChild(I_Encryptable* child) = 0;

    // 0 plain, 1 encrypted.
    virtual u8 get_EncryptionState() const = 0;
    virtual smart_ptr<I_Encryptor> get_Encryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_Decryptor() const = 0;
    // Takes another object's ciphers and state, as when an object is made again from another.
    virtual void CopyEncryptionFrom(const I_EncryptableEx* other) = 0;

    // Hands this object's pair to every child through `ChangeEncryptors`: stored data is
    // rewritten from the children's old form into the pair's.
    virtual void RecodeData() = 0;
    // Stores the pair, then `RecodeData`.
    virtual void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
    // Hands this object's pair to every child without rewriting anything.
    virtual void InstallEncryptors() = 0;
};

}  // namespace kor
