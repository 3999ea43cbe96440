/*
 * Manages encryption for a tree of objects whose children receive their ciphers from the parent.
 * ChangeEncryptionKey checks the old key, then has ClearEncryption and SetEncryption rewrite the
 * data through the children, and InstallEncryptors hands down the final pair. SaveEncryptionState
 * stores a flag and the key's check text in the schema; OpenEncrypted later tests an offered key
 * against that text. While data is rewritten, the decryptor in force reads the old form and the
 * encryptor writes the new one.
 */
#include "text/crypto/encryptable_imp.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "text/crypto/recode_journal.h"

namespace kor {

namespace {

// A missing key is answered only after this pause, so keys cannot be guessed quickly.
constexpr std::chrono::milliseconds kMissingKeyPause{1000};

[[noreturn]] void ThrowEncryptionError(u32 code) { throw xEncryptionError(code); }

// Answers null for a null key and, through CreateEncryptor, for an empty one.
smart_ptr<I_Encryptor> MakeCipher(const EncryptionKey* key, I_Encryptor::EDirection direction) {
    return key ? CreateEncryptor(kEncryptorBlowfish, key, direction) : nullptr;
}

}  // namespace

Encryptable_Imp::Encryptable_Imp() = default;

Encryptable_Imp::~Encryptable_Imp() = default;

// Returns when the check text of `encryptor` matches `example` and throws otherwise. Without an
// example there is nothing to test against, and anything passes, even no ciphers at all.
void Encryptable_Imp::VerifyKeyExample(const String& example, const I_Encryptor* encryptor,
                                       const I_Encryptor* decryptor) {
    if (example.isEmpty()) return;
    if (encryptor == nullptr && decryptor == nullptr) ThrowEncryptionError(err::kWrongKey);
    const char* check = encryptor ? encryptor->get_CheckString() : nullptr;
    if (check == nullptr) ThrowEncryptionError(err::kWrongKey);
    // Compared as zero-terminated texts over the stored length.
    for (i32 i = 0; i < kExampleLength; ++i) {
        // A stored text that ends early reads as zero there and fails against the digit the check
        // text still has.
        const UChar stored = i < example.length() ? example.c_str()[i] : u'\0';
        if (stored != static_cast<UChar>(static_cast<unsigned char>(check[i]))) ThrowEncryptionError(err::kWrongKey);
        if (stored == u'\0') break;
    }
}

// Looks below this object only; its own state is for the caller to test.
bool Encryptable_Imp::HasEncryptedDescendant() const {
    for (const Encryptable_Imp* child : mChildren)
        if (child->mState != kPlain || child->HasEncryptedDescendant()) return true;
    return false;
}

bool Encryptable_Imp::get_IsEncryptionConsistent() const {
    if (get_HasEncryptors()) return mState != kPlain;
    return !HasEncryptedDescendant();
}

I_SchemaStorable* Encryptable_Imp::get_SchemaPart() {
    return static_cast<I_SchemaStorable*>(QueryInterface(I_SchemaStorable::kIID));
}

// Sets only this object's pair: state, children and stored properties stay as they are.
void Encryptable_Imp::CreateEncryptorFor(const EncryptionKey* key) {
    mEncryptor = MakeCipher(key, I_Encryptor::kEncrypt);
    mDecryptor = MakeCipher(key, I_Encryptor::kDecrypt);
}

void Encryptable_Imp::OpenEncrypted(const EncryptionKey* key) {
    // A plain object refuses a key. An encrypted one opened with a null key ends in kWrongKey
    // below if it has a stored example, since neither cipher exists.
    if (mState == kPlain && key) ThrowEncryptionError(err::kObjectNotEncrypted);
    smart_ptr<I_Encryptor> encryptor = MakeCipher(key, I_Encryptor::kEncrypt);
    smart_ptr<I_Encryptor> decryptor = MakeCipher(key, I_Encryptor::kDecrypt);

    String example;
    if (I_SchemaStorable* part = get_SchemaPart())
        if (smart_ptr<I_Schema> schema = part->get_Schema())
            example = schema->get_Property(part, ItemKindFromCode(kEncryptedExampleProperty), nullptr);
    // A wrong key leaves the ciphers in force as they were.
    VerifyKeyExample(example, encryptor.get(), decryptor.get());

    mEncryptor = std::move(encryptor);
    mDecryptor = std::move(decryptor);
    InstallEncryptors();
}

// Tests a key against the ciphers in force and changes nothing. A null key passes only where there
// are no ciphers; a key where none is in force is refused as well.
void Encryptable_Imp::UseEncryptionKey(const EncryptionKey* key) {
    const bool hasCiphers = get_HasEncryptors();
    if (key == nullptr) {
        if (!hasCiphers) return;
        std::this_thread::sleep_for(kMissingKeyPause);
        ThrowEncryptionError(err::kWrongKey);
    }
    if (!hasCiphers) ThrowEncryptionError(err::kKeyNotExpected);
    smart_ptr<I_Encryptor> offered = MakeCipher(key, I_Encryptor::kEncrypt);
    if (!offered) ThrowEncryptionError(err::kWrongKey);
    // The check text of the offered key plays the part of the stored example, so both keys are
    // compared by what they encrypt.
    VerifyKeyExample(String(offered->get_CheckString(), kExampleLength), mEncryptor.get(), mDecryptor.get());
}

// With only a new key it encrypts plain data, with only the old key it decrypts, and with both it
// does one after the other.
void Encryptable_Imp::ChangeEncryptionKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) {
    if (oldKey == nullptr && newKey == nullptr) return;
    // An empty key makes no ciphers: the object would be marked encrypted and keep its data plain.
    if (newKey != nullptr && newKey->get_IsEmpty()) ThrowEncryptionError(err::kWrongKey);
    // Marked encrypted but opened without its key: the old key opens it first, and a wrong one
    // is refused as there.
    if (oldKey != nullptr && mState != kPlain && !get_HasEncryptors()) OpenEncrypted(oldKey);
    // Evaluated after OpenEncrypted, which may just have installed ciphers. A new key without the
    // old one on an object with ciphers also lands here, and UseEncryptionKey(nullptr) then
    // refuses it after the pause.
    const bool clear = newKey == nullptr || get_HasEncryptors();
    if (clear) {
        if (mState == kPlain) ThrowEncryptionError(err::kEncryptionStateForbids);
        UseEncryptionKey(oldKey);
    } else {
        if (oldKey) ThrowEncryptionError(err::kWrongKey);
        // Marked encrypted but opened without its key: encrypting again would lose the data
        // under the unknown key.
        if (mState != kPlain || HasEncryptedDescendant()) ThrowEncryptionError(err::kEncryptionStateForbids);
    }
    // Every refusal is behind; from here on a failure puts every page back under the old key.
    const u8 oldState = mState;
    const smart_ptr<I_Encryptor> oldEncryptor = mEncryptor;
    const smart_ptr<I_Encryptor> oldDecryptor = mDecryptor;
    // Made before ClearEncryption, which already rewrites data, and given new ciphers of its own
    // because the members change along the way.
    RecodeJournal journal(oldEncryptor, oldDecryptor, MakeCipher(newKey, I_Encryptor::kEncrypt),
                          MakeCipher(newKey, I_Encryptor::kDecrypt));
    try {
        // A change of key rewrites the data twice, to plain and then under the new key; the stored
        // properties are written once, after both.
        if (clear) ClearEncryption();
        if (newKey != nullptr) SetEncryption(newKey);
        SaveEncryptionState();
    } catch (const xException&) {
        journal.TakeBack();
        mState = oldState;
        mEncryptor = oldEncryptor;
        mDecryptor = oldDecryptor;
        // The journal has already put the data back, so the children only receive the old ciphers;
        // recoding here would transform restored data once more.
        InstallEncryptors();
        SaveEncryptionState();
        throw;
    }
}

// The new encryptor stands beside the old decryptor while the children rewrite their data.
void Encryptable_Imp::SetEncryption(const EncryptionKey* key) {
    // Entered without a decryptor, so the children read plain data and write encrypted. Setting
    // the new decryptor before RecodeData would make them decrypt data that is still plain.
    mState = kEncrypted;
    mEncryptor = MakeCipher(key, I_Encryptor::kEncrypt);
    RecodeData();
    mDecryptor = MakeCipher(key, I_Encryptor::kDecrypt);
    InstallEncryptors();
}

// The mirror of SetEncryption: with no encryptor and the old decryptor still in place, the
// children read encrypted data and write it plain. The decryptor may go only after that.
void Encryptable_Imp::ClearEncryption() {
    mState = kPlain;
    mEncryptor = nullptr;
    RecodeData();
    mDecryptor = nullptr;
    InstallEncryptors();
}

void Encryptable_Imp::SaveEncryptionState() {
    I_SchemaStorable* part = get_SchemaPart();
    if (part == nullptr) return;
    smart_ptr<I_Schema> schema = part->get_Schema();
    if (!schema) return;
    // Requires ciphers as well as the state, so mEncryptor can be used below. Otherwise the flag
    // becomes 0 and the example is cleared, and no old text remains to be tested at the next
    // opening.
    const bool encrypted = get_HasEncryptors() && mState != kPlain;
    String example;
    if (encrypted) example = String(mEncryptor->get_CheckString(), kExampleLength);
    schema->put_LongProperty(part, ItemKindFromCode(kIsEncryptedProperty), encrypted ? 1 : 0);
    schema->put_Property(part, ItemKindFromCode(kEncryptedExampleProperty), example);
}

// Takes over the other object's ciphers themselves, as no key is at hand to make new ones. If the
// other has no encryptor, only its state is copied. The decryptor again follows after the
// recoding.
void Encryptable_Imp::CopyEncryptionFrom(const I_EncryptableEx* other) {
    mEncryptor = other->get_Encryptor();
    mState = other->get_EncryptionState();
    if (!mEncryptor) return;
    RecodeData();
    mDecryptor = other->get_Decryptor();
    InstallEncryptors();
    SaveEncryptionState();
}

void Encryptable_Imp::RecodeData() {
    for (Encryptable_Imp* child : mChildren) child->ChangeEncryptors(mEncryptor, mDecryptor);
}

// Passes the pair down the tree as a request to rewrite. put_Encryptors passes it down the same
// way for data that already matches the ciphers.
void Encryptable_Imp::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = std::move(encryptor);
    mDecryptor = std::move(decryptor);
    RecodeData();
}

void Encryptable_Imp::InstallEncryptors() {
    for (Encryptable_Imp* child : mChildren) child->put_Encryptors(mEncryptor, mDecryptor);
}

void Encryptable_Imp::put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = std::move(encryptor);
    mDecryptor = std::move(decryptor);
    InstallEncryptors();
}

u32 Encryptable_Imp::AddChild(I_Encryptable* child) { return EnterChild(dynamic_cast<Encryptable_Imp*>(child)); }

// The set turns away duplicates and the vector keeps the order of entry. A null child, or one of
// another class after the cast in AddChild, is ignored and the count stays the same. Children are
// held as bare pointers, so one must be removed before it is destroyed; a new child gets no
// ciphers here.
u32 Encryptable_Imp::EnterChild(Encryptable_Imp* child) {
    if (child != nullptr && mChildSet.insert(child).second) mChildren.push_back(child);
    return u32(mChildren.size());
}

u32 Encryptable_Imp::RemoveChild(I_Encryptable* child) {
    auto* imp = dynamic_cast<Encryptable_Imp*>(child);
    // The find cannot miss, because set and vector hold the same children; an unknown child or
    // null erases nothing from the set and stops there.
    if (mChildSet.erase(imp) != 0) mChildren.erase(std::find(mChildren.begin(), mChildren.end(), imp));
    return u32(mChildren.size());
}

}  // namespace kor
