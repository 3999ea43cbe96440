#include "storage/file_ciphers.h"

#include "storage/volume/file_embedded.h"

namespace kor {

namespace {

I_File_Embedded* EmbeddedOf(I_File* file) {
    return file != nullptr ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)) : nullptr;
}

}  // namespace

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
    } else {
        AttachCiphers(under.get(), encryptor, decryptor, true);
    }
}

}  // namespace kor
