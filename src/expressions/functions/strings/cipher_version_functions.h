#pragma once

#include <span>

#include "expressions/functions/strings/string_function.h"
#include "kor/encryptor.h"

namespace kor {

// A text enciphered (ENCODE) or deciphered (DECODE) in place with Blowfish under a key text.
// Stored cipher texts fix the bytes involved: the key is the first half of the key text's
// bytes, and only the first half of the text's bytes is offered to the cipher, in whole
// 8-byte blocks, so a text under 8 units comes back as it was. DECODE undoes ENCODE exactly.
// An empty key text gives NULL.
template <I_Encryptor::EDirection Direction>
class ENode_Func_Cipher final : public ENode_Func_String {
public:
    ENode_Func_Cipher() noexcept;
    ~ENode_Func_Cipher() override;

    void ComputeLengthState() override { TakeFirstLengthState(); }

protected:
    bool Compute(RecID recID, std::u16string& result) override;

private:
    // The cipher of the last key text, made again only when the key text changes. The text
    // is wiped before it is replaced and with the node.
    void WipeKeyText() noexcept;

    std::u16string mKeyText;
    smart_ptr<I_Encryptor> mCipher;
};

using ENode_Func_Encode = ENode_Func_Cipher<I_Encryptor::kEncrypt>;
using ENode_Func_Decode = ENode_Func_Cipher<I_Encryptor::kDecrypt>;

extern template class ENode_Func_Cipher<I_Encryptor::kEncrypt>;
extern template class ENode_Func_Cipher<I_Encryptor::kDecrypt>;

// A version text without arguments: the engine's, fixed when the node is made, or the
// database's file format or schema version, read when the node is prepared. Prepared without
// a database, the database's versions are NULL.
class ENode_Func_VersionText : public ENode_Func_String {
public:
    u32 ComputeMaxLength(RecID) override { return 10; }

protected:
    explicit ENode_Func_VersionText(const char* name) noexcept;
    bool Compute(RecID recID, std::u16string& result) override;

    std::optional<std::u16string> mVersion;
};

class ENode_Func_KernelVersion final : public ENode_Func_VersionText {
public:
    ENode_Func_KernelVersion();
};

class ENode_Func_DatabaseVersion final : public ENode_Func_VersionText {
public:
    ENode_Func_DatabaseVersion() noexcept : ENode_Func_VersionText("databaseVersion") {}
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
};

class ENode_Func_SchemaVersion final : public ENode_Func_VersionText {
public:
    ENode_Func_SchemaVersion() noexcept : ENode_Func_VersionText("schemaVersion") {}
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
};

// The cipher and version functions SQL calls by name.
std::span<const BuiltinFunction> CipherVersionFunctions() noexcept;

}  // namespace kor
