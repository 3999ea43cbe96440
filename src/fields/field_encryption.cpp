// How a field's ciphers reach its files. The data file and the index are enciphered page by
// page below the values; the NULL-bit file, and the reference files of the storages that have
// them, are always plain.

#include "fields/field_imp.h"
#include "index/index.h"
#include "storage/file_ciphers.h"
#include "storage/logical_file.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

// The logical file under an index, through which its pages reach the volume.
I_LogicalFile* FileOfIndex(I_Index* index) { return As<I_LogicalFile>(index); }

// Whether the storage has its files open: the data file, or for a field without one, the index.
bool IsOpen(I_FldStorage& storage) {
    if (storage.get_Exists()) return true;
    smart_ptr<I_Index> index = storage.get_Index(false);
    return index && index->get_IsOpen();
}

}  // namespace

void Field_Imp::OpenEncrypted(const EncryptionKey* key) {
    const bool wasOpen = mStorage && IsOpen(*mStorage);
    // Every file object goes, so that the files are made again with the ciphers of the key.
    if (wasOpen) mStorage->Close();
    try {
        Encryptable_Imp::OpenEncrypted(key);
    } catch (...) {
        // The ciphers are as they were, so the files open as before.
        if (wasOpen) mStorage->Open();
        throw;
    }
    if (wasOpen) mStorage->Open();
}

void Field_Imp::RecodeData() {
    if (!mStorage) return;
    if (smart_ptr<I_LogicalFile> data = mStorage->get_DataFile()) RecodeFile(*data);
    RecodeIndex();
}

void Field_Imp::RecodeIndex() {
    if (!mStorage) return;
    // An index that is not made yet is built by InstallEncryptors under the consistent pair:
    // built now, its pages would be written with the new encryptor and read back with the
    // old decryptor as soon as they left the cache.
    if (smart_ptr<I_Index> index = mStorage->get_Index(false)) {
        index->Flush();
        if (I_LogicalFile* file = FileOfIndex(index.get())) RecodeFile(*file);
    }
}

void Field_Imp::RecodeFile(I_LogicalFile& file) { RecodePages(file, get_Encryptor().get(), get_Decryptor().get()); }

void Field_Imp::InstallEncryptors() {
    if (!mStorage) return;
    if (smart_ptr<I_LogicalFile> data = mStorage->get_DataFile()) AttachEncryptionToFile(data->get_File().get(), true);
    InstallIndexEncryptors();
}

void Field_Imp::InstallIndexEncryptors() {
    if (!mStorage) return;
    if (smart_ptr<I_Index> index = mStorage->get_Index(false)) {
        if (I_LogicalFile* file = FileOfIndex(index.get())) AttachEncryptionToFile(file->get_File().get(), true);
    } else if (get_Indexed() && mStorage->get_Exists()) {
        // The new index file gets the pair as it is made.
        mStorage->get_Index(true);
    }
}

}  // namespace kor
