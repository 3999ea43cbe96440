/*
 * Runs a text through a keyed cipher, or answers a version as text. A cipher node keeps the cipher
 * of the last key and builds another only when the key text changes; the kept key text is wiped
 * before it is replaced and when the node goes. The version nodes settle their text ahead of
 * Compute, in the constructor or in Prepare, and Compute only copies it. In both kinds, a Compute
 * that returns false stands for NULL.
 */
#include "expressions/functions/strings/cipher_version_functions.h"

#include "database/storage/db_storage.h"
#include "expressions/environment/environment.h"
#include "kor/database.h"
#include "kshared/registry/start_up.h"

namespace kor {

template <I_Encryptor::EDirection Direction>
ENode_Func_Cipher<Direction>::ENode_Func_Cipher() noexcept {
    put_Name(Direction == I_Encryptor::kEncrypt ? "ENCODE" : "DECODE");
    put_Limits(2, 2);
}

template <I_Encryptor::EDirection Direction>
ENode_Func_Cipher<Direction>::~ENode_Func_Cipher() {
    WipeKeyText();
}

template <I_Encryptor::EDirection Direction>
void ENode_Func_Cipher<Direction>::WipeKeyText() noexcept {
    // The size is given in bytes, two for each unit of the key text.
    WipeSecret(mKeyText.data(), mKeyText.size() * sizeof(char16_t));
}

template <I_Encryptor::EDirection Direction>
bool ENode_Func_Cipher<Direction>::Compute(RecID recID, std::u16string& result) {
    const std::optional<std::u16string_view> text = ArgText(1, recID);
    if (!text) return false;
    // The cipher works in place, so it gets a copy, and the result has as many units as the text.
    result.assign(*text);
    const std::optional<std::u16string_view> key = ArgText(2, recID);
    if (!key || key->empty()) return false;
    if (!mCipher || *key != mKeyText) {
        // Dropped first, so that when no new cipher can be made, the next record tries again even
        // with the same key.
        mCipher = nullptr;
        // Wiped before the assign, which may move to a larger block and release the old one.
        WipeKeyText();
        mKeyText.assign(*key);
        // As many key bytes as the key text has units: the first half of its bytes.
        const smart_ptr<EncryptionKey> material(new EncryptionKey(mKeyText.data(), static_cast<u32>(mKeyText.size())));
        mCipher = CreateEncryptor(kEncryptorBlowfish, material.get(), Direction);
        if (!mCipher) return false;
    }
    // As many bytes as the text has units; the cipher leaves a tail short of a block alone.
    mCipher->Apply(result.data(), static_cast<u32>(std::min<size_t>(result.size(), 0xFFFFFFF8u)));
    return true;
}

template class ENode_Func_Cipher<I_Encryptor::kEncrypt>;
template class ENode_Func_Cipher<I_Encryptor::kDecrypt>;

ENode_Func_VersionText::ENode_Func_VersionText(const char* name) noexcept {
    put_Name(name);
    put_Limits(0, 0);
}

bool ENode_Func_VersionText::Compute(RecID, std::u16string& result) {
    if (!mVersion) return false;
    result.assign(*mVersion);
    return true;
}

ENode_Func_KernelVersion::ENode_Func_KernelVersion() : ENode_Func_VersionText("kernelVersion") {
    const std::string_view text = GetKernelVersionString();
    mVersion.emplace(text.begin(), text.end());
}

smart_ptr<I_ENode> ENode_Func_DatabaseVersion::Prepare(Environment* environment) {
    // A node prepared again without a database must not keep the version of the earlier one.
    mVersion.reset();
    if (environment == nullptr || environment->database == nullptr) return nullptr;
    const smart_ptr<I_DatabaseStorage> storage = environment->database->get_Storage();
    // Storage of another class leaves the version unset, and the result is then NULL.
    if (const auto* own = dynamic_cast<const DbStorage*>(storage.get()))
        mVersion = DecimalText(own->get_Header().get_FormatVersion());
    return nullptr;
}

smart_ptr<I_ENode> ENode_Func_SchemaVersion::Prepare(Environment* environment) {
    mVersion.reset();
    if (environment != nullptr && environment->database != nullptr)
        mVersion = DecimalText(environment->database->get_SchemaVersion());
    return nullptr;
}

std::span<const BuiltinFunction> CipherVersionFunctions() noexcept {
    static constexpr BuiltinFunction kTable[] = {
        {"version", 0, 0, &MakeFunctionNode<ENode_Func_KernelVersion>},
        {"databaseversion", 0, 0, &MakeFunctionNode<ENode_Func_DatabaseVersion>},
        {"schemaversion", 0, 0, &MakeFunctionNode<ENode_Func_SchemaVersion>},
        {"encode", 2, 2, &MakeFunctionNode<ENode_Func_Encode>},
        {"decode", 2, 2, &MakeFunctionNode<ENode_Func_Decode>},
    };
    return kTable;
}

}  // namespace kor
