#include "storage/file_ciphers.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/volume/file_embedded.h"
#include "text/crypto/recode_journal.h"

namespace kor {

namespace {

I_File_Embedded* EmbeddedOf(I_File* file) {
    return file != nullptr ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)) : nullptr;
}

// Stands where the ciphers of a key not given would: the cache passes every page it loads
// through the decryptor, so the first touch of a page, read or write, is refused.
class KeyRefusal final : public Unknown_Imp<I_Encryptor> {
public:
    bool IsEqual(const I_Encryptor* other) const override { return other == this; }
    void Apply(void*, u32) const override { throw xEncryptionError(err::kWrongKey); }
    const char* get_CheckString() const override { return nullptr; }
    u32 get_BlockSize() const override { return 8; }
};

}  // namespace

void AttachKeyRefusal(I_File* file) {
    static const smart_ptr<I_Encryptor> refusal(new KeyRefusal);
    AttachCiphers(file, refusal.get(), refusal.get(), true);
}

void AttachCiphers(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool mark) {
    I_File_Embedded* embedded = EmbeddedOf(file);
    if (embedded == nullptr) return;
    embedded->SetEncryptor(encryptor, I_Encryptor::kEncrypt);
    embedded->SetEncryptor(decryptor, I_Encryptor::kDecrypt);
    if (mark) embedded->put_IsEncrypted(true);
}

void RecodePages(I_LogicalFile& file, I_Encryptor* encryptor, I_Encryptor* decryptor) {
    smart_ptr<I_File> under = file.get_File();
    I_File_Embedded* embedded = EmbeddedOf(under.get());
    if (embedded == nullptr) return;
    if (file.get_IsOpen()) {
        file.Flush();
        AttachCiphers(under.get(), encryptor, decryptor, false);
        embedded->EncryptAllPages();
    } else if (file.get_Exists()) {
        file.Open();
        AttachCiphers(under.get(), encryptor, decryptor, false);
        embedded->EncryptAllPages();
        file.Close();
        // Closed, the file has let go of the pass; a change that fails later opens it again to
        // take the whole pass back.
        if (RecodeJournal* journal = RecodeJournal::Current()) {
            journal->Enter([held = smart_ptr<I_LogicalFile>(&file), encryptor = smart_ptr<I_Encryptor>(encryptor),
                            decryptor = smart_ptr<I_Encryptor>(decryptor)](const RecodeJournal& keys) {
                const smart_ptr<I_Encryptor> before = keys.EncryptorFor(decryptor.get());
                held->Open();
                smart_ptr<I_File> again = held->get_File();
                AttachCiphers(again.get(), before.get(), keys.DecryptorFor(encryptor.get()).get(), false);
                if (I_File_Embedded* reopened = EmbeddedOf(again.get())) reopened->EncryptAllPages();
                AttachCiphers(again.get(), before.get(), decryptor.get(), true);
                held->Close();
            });
        }
    } else {
        AttachCiphers(under.get(), encryptor, decryptor, true);
    }
}

}  // namespace kor
