// The table's part in encryption: its ciphers come from the database and go on to every field,
// whose files encipher their pages. Encrypting, decrypting and changing the key are the
// mix-in's: each field rewrites its pages under the new pair with its files open.

#include "frame/error_codes.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "table/table.h"
#include "table/table_storage.h"

namespace kor {

namespace {

template <class Interface>
Interface* As(I_Unknown* object) {
    return object != nullptr ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

Encryptable_Imp* EncryptablePartOf(I_Unknown& field) { return As<Encryptable_Imp>(&field); }

}  // namespace

SchemaKind Table::ItemKindFromCode(EncryptionProperty code) const {
    switch (code) {
        case kIsEncryptedProperty:
            return table_property::kIsEncrypted;
        case kEncryptedExampleProperty:
            return table_property::kEncryptedExample;
    }
    throw xInternalError(err::kInvalidParameter, "Invalid enum value specified in Table::ItemKindFromCode()");
}

void Table::OpenEncrypted(const EncryptionKey* key) {
    // Closed, every file object goes; opened again, each file is made with the new ciphers.
    const bool wasOpen = mStorage && mStorage->get_IsOpen();
    if (wasOpen) mStorage->Close();
    try {
        Encryptable_Imp::OpenEncrypted(key);
    } catch (...) {
        // A refused key leaves the ciphers as they were, so the files open as before.
        if (wasOpen) mStorage->Open();
        throw;
    }
    // The mix-in has handed the ciphers on to every field, its children.
    if (wasOpen) mStorage->Open();
}

TableStorage_Separate* Table::get_CipheredSlotStorage() const {
    return get_IsSystem() ? dynamic_cast<TableStorage_Separate*>(mStorage.get()) : nullptr;
}

void Table::RecodeData() {
    Encryptable_Imp::RecodeData();
    if (TableStorage_Separate* storage = get_CipheredSlotStorage())
        storage->RecodeBitmap(get_Encryptor(), get_Decryptor());
}

void Table::InstallEncryptors() {
    Encryptable_Imp::InstallEncryptors();
    if (TableStorage_Separate* storage = get_CipheredSlotStorage())
        storage->put_BitmapCiphers(get_Encryptor(), get_Decryptor());
}

void Table::AttachField(const smart_ptr<I_Field>& field) {
    if (field) EnterEncryptableField(*field);
}

// A plain table leaves a field's own ciphers alone.
void Table::EnterEncryptableField(I_Unknown& field) {
    Encryptable_Imp* part = EncryptablePartOf(field);
    if (part == nullptr) return;
    if (get_HasEncryptors()) part->put_Encryptors(get_Encryptor(), get_Decryptor());
    Encryptable_Imp::EnterChild(part);
}

void Table::LeaveEncryptableField(I_Unknown& field) {
    if (Encryptable_Imp* part = EncryptablePartOf(field)) Encryptable_Imp::RemoveChild(part);
}

}  // namespace kor
