#pragma once

#include <array>

#include "kor/encryptor.h"

namespace kor {

// The Blowfish cipher, used block by block on 8-byte blocks in place. A decryptor holds
// its round keys in reverse order, so one block routine serves both directions.
class Blowfish : public Unknown_Imp<I_Encryptor> {
public:
    static constexpr u32 kBlockSize = 8;
    static constexpr u32 kRoundKeyCount = 18;
    static constexpr u32 kSBoxWordCount = 4 * 256;
    // The longest key that contributes to the round keys.
    static constexpr u32 kMaxKeyLength = 4 * kRoundKeyCount;

    // `key` must hold at least one byte.
    Blowfish(const EncryptionKey& key, EDirection direction);
    // The schedule is made from the key: it is wiped with the cipher.
    ~Blowfish() override;
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    bool IsEqual(const I_Encryptor* other) const override;
    void Apply(void* buffer, u32 length) const override;
    const char* get_CheckString() const override;
    u32 get_BlockSize() const override { return kBlockSize; }

    void ApplyBlock(const u8* source, u8* destination) const;
    void ApplyBlockInPlace(u8* block) const { ApplyBlock(block, block); }

    EDirection get_Direction() const noexcept { return mDirection; }

    // The initial round keys and S-boxes: the hexadecimal digits of pi after the point.
    static const std::array<u32, kRoundKeyCount> kInitialRoundKeys;
    static const std::array<u32, kSBoxWordCount> kInitialSBoxes;

private:
    u32 F(u32 x) const noexcept {
        return ((mS[x >> 24] + mS[256 + ((x >> 16) & 0xFF)]) ^ mS[512 + ((x >> 8) & 0xFF)]) + mS[768 + (x & 0xFF)];
    }
    void EncryptHalves(u32& left, u32& right) const noexcept;

    EDirection mDirection;
    std::array<u32, kRoundKeyCount> mP;
    std::array<u32, kSBoxWordCount> mS;
    // Sixteen hexadecimal digits and a zero; empty for a decryptor.
    std::array<char, 2 * kBlockSize + 1> mCheckString{};
};

class BlowfishEncryptor final : public Blowfish {
public:
    explicit BlowfishEncryptor(const EncryptionKey& key) : Blowfish(key, kEncrypt) {}
};

class BlowfishDecryptor final : public Blowfish {
public:
    explicit BlowfishDecryptor(const EncryptionKey& key) : Blowfish(key, kDecrypt) {}
};

}  // namespace kor
