#pragma once

#include <unordered_set>
#include <vector>

#include "kor/encryptable.h"
#include "kor/schema.h"

namespace kor {

// The encryption state of a database, table or field: the cipher pair made from its key,
// whether it is marked encrypted, and the children whose encryption follows it.
//
// The state and a check text of the key are written to the object's schema row as the two
// properties that `ItemKindFromCode` names; the key itself is never stored. Counting and
// `QueryInterface` come from the final class, which must answer `I_SchemaStorable` to be
// stored.
class Encryptable_Imp : public I_EncryptableEx {
public:
    // Answered by the final classes of fields, so that a table reaches a field's state without
    // a cast through the class tree.
    static constexpr InterfaceID kIID = 556;

    // The properties of the state in the owner's schema row.
    enum EncryptionProperty : u32 {
        kIsEncryptedProperty = 0,       // integer, 1 when encrypted
        kEncryptedExampleProperty = 1,  // text, the first 8 characters of the key's check text
    };
    // That many characters of a check text are stored and compared.
    static constexpr i32 kExampleLength = 8;

    Encryptable_Imp();
    ~Encryptable_Imp() override;
    Encryptable_Imp(const Encryptable_Imp&) = delete;
    Encryptable_Imp& operator=(const Encryptable_Imp&) = delete;

    // I_Encryptable
    bool get_HasEncryptors() const override { return mEncryptor && mDecryptor; }
    bool get_HasStructureKey() const override { return false; }
    void OpenEncrypted(const EncryptionKey* key) override;
    bool get_IsEncrypted() const override { return mState == kEncrypted; }
    bool get_IsEncryptionConsistent() const override;
    void Encrypt(const EncryptionKey* key) override { ChangeEncryptionKey(nullptr, key); }
    void Decrypt(const EncryptionKey* key) override { ChangeEncryptionKey(key, nullptr); }
    void ChangeEncryptionKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) override;
    void UseEncryptionKey(const EncryptionKey* key) override;
    void UseDataKey(const EncryptionKey*) override {}
    void UseStructureKey(const EncryptionKey*) override {}
    void EncryptStructure(const EncryptionKey*) override {}
    void DecryptStructure(const EncryptionKey*) override {}
    void ChangeStructureKey(const EncryptionKey*, const EncryptionKey*) override {}
    void CheckStructureKey(const EncryptionKey*) override {}

    // I_EncryptableEx
    u32 AddChild(I_Encryptable* child) override;
    u32 RemoveChild(I_Encryptable* child) override;
    // `AddChild` for a child already known as one of these.
    u32 EnterChild(Encryptable_Imp* child);
    u8 get_EncryptionState() const override { return mState; }
    smart_ptr<I_Encryptor> get_Encryptor() const override { return mEncryptor; }
    smart_ptr<I_Encryptor> get_Decryptor() const override { return mDecryptor; }
    void CopyEncryptionFrom(const I_EncryptableEx* other) override;
    void RecodeData() override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    void InstallEncryptors() override;

    // The item-kind row of the property `code` in the final class's schema row.
    virtual SchemaKind ItemKindFromCode(EncryptionProperty code) const = 0;

    // Stores the pair without rewriting anything, then `InstallEncryptors`.
    void put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Makes the pair from `key`; no key clears it.
    void CreateEncryptorFor(const EncryptionKey* key);
    // Writes the state and the key's check text to the schema row, when the object has one.
    void SaveEncryptionState();
    // The final class restores the mark from its schema row before `OpenEncrypted` tests a key.
    void put_EncryptionState(u8 state) { mState = state; }
    void ClearChildren() {
        mChildren.clear();
        mChildSet.clear();
    }

    // Throws `kWrongKey` unless `example` is empty or agrees with the encryptor's check text.
    static void VerifyKeyExample(const String& example, const I_Encryptor* encryptor, const I_Encryptor* decryptor);

protected:
    static constexpr u8 kPlain = 0;
    static constexpr u8 kEncrypted = 1;

private:
    bool HasEncryptedDescendant() const;
    void SetEncryption(const EncryptionKey* key);
    void ClearEncryption();
    I_SchemaStorable* get_SchemaPart();

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    u8 mState = kPlain;
    // Borrowed: each child removes itself when it goes. Most objects (every field) have none.
    std::vector<Encryptable_Imp*> mChildren;
    // The members of mChildren, so that adding one to a table of many fields walks no list.
    std::unordered_set<const Encryptable_Imp*> mChildSet;
};

}  // namespace kor
