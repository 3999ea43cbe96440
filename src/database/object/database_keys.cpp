// The database's two keys. The data key is tested against the database's own row, the
// structure key against the check text in the header; both are tested before anything they
// guard is read, and a failed test leaves the database closed.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "database/object/database_imp.h"
#include "frame/database_not_open.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kor/schema.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_header.h"
#include "text/crypto/recode_journal.h"

namespace kor {

namespace {

// A missing key is answered only after this pause, so keys cannot be guessed quickly.
constexpr std::chrono::milliseconds kMissingKeyPause{1000};

[[noreturn]] void ThrowKeyError(u32 code) { throw xEncryptionError(code); }

smart_ptr<I_Encryptor> MakeCipher(const EncryptionKey* key, I_Encryptor::EDirection direction) {
    return key ? CreateEncryptor(kEncryptorBlowfish, key, direction) : nullptr;
}

// Whether the check text of `encryptor` agrees with the stored `example` over the check
// text's own length, as a zero-terminated comparison does.
bool AgreesWithExample(const I_Encryptor* encryptor, const u8* example, size_t room) {
    const char* check = encryptor ? encryptor->get_CheckString() : nullptr;
    if (check == nullptr) return false;
    const size_t length = std::strlen(check);
    return std::strncmp(check, reinterpret_cast<const char*>(example), std::min(length, room)) == 0 &&
           (length <= room || check[room] == '\0');
}

}  // namespace

// ---- data key

void Database_imp::UseDataKey(const EncryptionKey* key) { CreateEncryptorFor(key); }

void Database_imp::CheckDataKey() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (schema->get_LongProperty(this, schema_kind::kDatabaseIsEncrypted, nullptr) != 0) {
        put_EncryptionState(kEncrypted);
        const String example = schema->get_Property(this, schema_kind::kDatabaseEncryptedExample, nullptr);
        VerifyKeyExample(example, get_Encryptor().get(), get_Decryptor().get());
    } else if (get_HasEncryptors()) {
        ThrowKeyError(err::kKeyNotExpected);
    }
}

// ---- structure key

void Database_imp::SetStructureEncryptors(const EncryptionKey* key) {
    mStructureEncryptor = MakeCipher(key, I_Encryptor::kEncrypt);
    mStructureDecryptor = MakeCipher(key, I_Encryptor::kDecrypt);
}

void Database_imp::UseStructureKey(const EncryptionKey* key) {
    SetStructureEncryptors(key);
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->put_Encryptors(mStructureEncryptor, mStructureDecryptor);
}

void Database_imp::CheckStructureKeyOnOpen() {
    const DatabaseHeader& header = mStorage->get_Header();
    u32 refusal = 0;
    if (header.get_IsStructureEncrypted()) {
        if (!AgreesWithExample(mStructureEncryptor.get(), header.get_StructureExample(),
                               DatabaseHeader::kExampleCapacity))
            refusal = err::kWrongKey;
    } else if (get_HasStructureKey()) {
        refusal = err::kKeyNotExpected;
    }
    if (refusal != 0) {
        // Nothing of the schema is open yet: only the volumes close.
        mStorage->CloseOpened();
        put_IsStatic(true);
        ThrowKeyError(refusal);
    }
    if (const smart_ptr<I_Schema> schema = get_Schema()) schema->Open();
}

void Database_imp::VerifyOldStructureKey(const EncryptionKey* key) const {
    const smart_ptr<I_Encryptor> offered = MakeCipher(key, I_Encryptor::kEncrypt);
    const char* given = offered ? offered->get_CheckString() : nullptr;
    const char* inUse = mStructureEncryptor->get_CheckString();
    if (given == nullptr || inUse == nullptr || std::strcmp(given, inUse) != 0) ThrowKeyError(err::kWrongKey);
}

void Database_imp::ReencryptSystemTables(const EncryptionKey* newKey) {
    const smart_ptr<I_Schema> schema = get_Schema();
    // What the caches hold goes down under the old pair first.
    Flush();
    // The new encryptor stands beside the old decryptor while every page is rewritten.
    mStructureEncryptor = MakeCipher(newKey, I_Encryptor::kEncrypt);
    if (schema) schema->Reencrypt(mStructureEncryptor, mStructureDecryptor);
    mStructureDecryptor = MakeCipher(newKey, I_Encryptor::kDecrypt);
    if (schema) schema->put_Encryptors(mStructureEncryptor, mStructureDecryptor);
}

// Without a key the encryptor writes plain pages.
void Database_imp::DecryptSystemTables() { ReencryptSystemTables(nullptr); }

void Database_imp::EncryptStructure(const EncryptionKey* key) { ChangeStructureKey(nullptr, key); }

void Database_imp::DecryptStructure(const EncryptionKey* key) { ChangeStructureKey(key, nullptr); }

void Database_imp::ChangeStructureKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) {
    if (oldKey == nullptr && newKey == nullptr) return;
    if (!get_HasStructureKey() && newKey == nullptr) return;
    if (!get_IsOpen()) ThrowDatabaseNotOpen(get_Name());
    LoadPendingTables();
    // An empty key makes no cipher: the schema would stay plain while the call reported success.
    if (newKey != nullptr && newKey->get_IsEmpty()) ThrowKeyError(err::kWrongKey);
    // Every refusal comes before the first page is rewritten.
    if (get_HasStructureKey()) VerifyOldStructureKey(oldKey);
    // From here on a failure puts the schema's pages back under the old key.
    const smart_ptr<I_Encryptor> oldEncryptor = mStructureEncryptor;
    const smart_ptr<I_Encryptor> oldDecryptor = mStructureDecryptor;
    RecodeJournal journal(oldEncryptor, oldDecryptor, MakeCipher(newKey, I_Encryptor::kEncrypt),
                          MakeCipher(newKey, I_Encryptor::kDecrypt));
    try {
        if (newKey != nullptr)
            ReencryptSystemTables(newKey);
        else
            DecryptSystemTables();
        SaveStructureState();
    } catch (const xException&) {
        journal.TakeBack();
        mStructureEncryptor = oldEncryptor;
        mStructureDecryptor = oldDecryptor;
        if (const smart_ptr<I_Schema> schema = get_Schema()) schema->put_Encryptors(oldEncryptor, oldDecryptor);
        SaveStructureState();
        throw;
    }
}

// The header tells whether the schema is encrypted, and under which key, at once.
void Database_imp::SaveStructureState() {
    DatabaseHeader& header = mStorage->get_Header();
    if (get_HasStructureKey()) {
        const char* check = mStructureEncryptor->get_CheckString();
        header.put_IsStructureEncrypted(true);
        header.put_StructureExample(check, u16(std::strlen(check)));
    } else {
        header.put_IsStructureEncrypted(false);
        header.put_StructureExample("", 0);
    }
    if (const smart_ptr<I_Volume> volume = mStorage->get_Volume(kVolumeDescription, false))
        if (const smart_ptr<I_VolumeHeader> volumeHeader = volume->get_Header()) volumeHeader->Save();
}

void Database_imp::CheckStructureKey(const EncryptionKey* key) {
    const bool inUse = get_HasStructureKey();
    if (key == nullptr) {
        if (!inUse) return;
        std::this_thread::sleep_for(kMissingKeyPause);
        ThrowKeyError(err::kWrongKey);
    }
    if (!inUse) ThrowKeyError(err::kKeyNotExpected);
    const smart_ptr<I_Encryptor> offered = MakeCipher(key, I_Encryptor::kEncrypt);
    const char* check = offered ? offered->get_CheckString() : nullptr;
    if (check == nullptr) ThrowKeyError(err::kWrongKey);
    VerifyKeyExample(String(check, Encryptable_Imp::kExampleLength), mStructureEncryptor.get(),
                     mStructureDecryptor.get());
}

void Database_imp::OpenEncrypted(const EncryptionKey* key) {
    LoadPendingTables();
    Encryptable_Imp::OpenEncrypted(key);
}

void Database_imp::ChangeEncryptionKey(const EncryptionKey* oldKey, const EncryptionKey* newKey) {
    LoadPendingTables();
    Encryptable_Imp::ChangeEncryptionKey(oldKey, newKey);
}

void Database_imp::CopyEncryptionFrom(const I_EncryptableEx* other) {
    LoadPendingTables();
    Encryptable_Imp::CopyEncryptionFrom(other);
}

void Database_imp::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    LoadPendingTables();
    Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
}

void Database_imp::InstallEncryptors() {
    LoadPendingTables();
    Encryptable_Imp::InstallEncryptors();
}

}  // namespace kor
