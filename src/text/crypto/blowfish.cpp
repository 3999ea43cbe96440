/*
 * Implements Blowfish on 8-byte blocks. The constructor does all the key work: it mixes the key
 * into the round keys, replaces round keys and S-boxes by repeated encryption, then either
 * reverses the round keys for decryption or computes the check text. After that the object does
 * not change, and Apply runs each whole block through EncryptHalves.
 */
#include "text/crypto/blowfish.h"

#include <algorithm>
#include <cassert>

namespace kor {

namespace {

// The plain block whose encryption is a key's check text. Databases store that text, so
// the block must never change.
constexpr u8 kCheckBlock[Blowfish::kBlockSize] = {'K', 'e', 'y', 'C', 'h', 'e', 'c', 'k'};

constexpr char kHexDigits[] = "0123456789ABCDEF";

u32 LoadBigEndian(const u8* p) noexcept { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]}; }

void StoreBigEndian(u32 word, u8* p) noexcept {
    p[0] = static_cast<u8>(word >> 24);
    p[1] = static_cast<u8>(word >> 16);
    p[2] = static_cast<u8>(word >> 8);
    p[3] = static_cast<u8>(word);
}

}  // namespace

Blowfish::Blowfish(const EncryptionKey& key, EDirection direction)
    : mDirection(direction == kEncrypt ? kEncrypt : kDecrypt), mP(kInitialRoundKeys), mS(kInitialSBoxes) {
    assert(!key.get_IsEmpty());
    const u8* bytes = key.get_Bytes();
    const u32 length = std::min(key.get_Length(), kMaxKeyLength);
    u32 at = 0;
    // The key repeats until all 18 words are covered: bytes 1, 2, 3 give 0x01020301, then
    // 0x02030102.
    for (u32& word : mP) {
        u32 keyWord = 0;
        for (int i = 0; i < 4; ++i) {
            keyWord = (keyWord << 8) | bytes[at];
            at = at + 1 == length ? 0 : at + 1;
        }
        word ^= keyWord;
    }

    u32 left = 0;
    u32 right = 0;
    // Each encryption takes the previous result as input and uses the words already replaced, so
    // the order is fixed and the halves carry over into the S-box loop: 9 + 512 = 521 encryptions
    // in all.
    for (u32 i = 0; i < kRoundKeyCount; i += 2) {
        EncryptHalves(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (u32 i = 0; i < kSBoxWordCount; i += 2) {
        EncryptHalves(left, right);
        mS[i] = left;
        mS[i + 1] = right;
    }

    // Only now, since the schedule above must be made with the round keys in encryption order.
    if (mDirection == kDecrypt) {
        std::reverse(mP.begin(), mP.end());
        return;
    }
    u8 block[kBlockSize];
    ApplyBlock(kCheckBlock, block);
    for (u32 i = 0; i < kBlockSize; ++i) {
        mCheckString[2 * i] = kHexDigits[block[i] >> 4];
        mCheckString[2 * i + 1] = kHexDigits[block[i] & 0x0F];
    }
}

Blowfish::~Blowfish() {
    WipeSecret(mP.data(), sizeof mP);
    WipeSecret(mS.data(), sizeof mS);
    WipeSecret(mCheckString.data(), sizeof mCheckString);
}

void Blowfish::EncryptHalves(u32& left, u32& right) const noexcept {
    u32 l = left;
    u32 r = right;
    // Two rounds per pass with the halves trading roles, which saves a swap each round; the
    // crossed assignment after the loop settles the order.
    for (u32 round = 0; round < 16; round += 2) {
        l ^= mP[round];
        r ^= F(l);
        r ^= mP[round + 1];
        l ^= F(r);
    }
    left = r ^ mP[17];
    right = l ^ mP[16];
}

// Both halves are loaded before anything is stored, so source and destination may be the same
// block.
void Blowfish::ApplyBlock(const u8* source, u8* destination) const {
    u32 left = LoadBigEndian(source);
    u32 right = LoadBigEndian(source + 4);
    EncryptHalves(left, right);
    StoreBigEndian(left, destination);
    StoreBigEndian(right, destination + 4);
}

void Blowfish::Apply(void* buffer, u32 length) const {
    auto* block = static_cast<u8*>(buffer);
    // Bytes after the last whole block stay as they are: a length of 20 changes the first 16.
    for (u32 left = length; left >= kBlockSize; left -= kBlockSize, block += kBlockSize) ApplyBlockInPlace(block);
}

const char* Blowfish::get_CheckString() const { return mDirection == kEncrypt ? mCheckString.data() : nullptr; }

bool Blowfish::IsEqual(const I_Encryptor* other) const {
    const auto* blowfish = dynamic_cast<const Blowfish*>(other);
    // Equality is that of the round keys, not of the key texts: "ab" and "abab" repeat to the same
    // bytes and compare equal.
    return blowfish != nullptr && blowfish->mP == mP;
}

smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, const EncryptionKey* key,
                                       I_Encryptor::EDirection direction) {
    // Turns away the empty key that the constructor does not accept; callers read null as no
    // cipher.
    if (type != kEncryptorBlowfish || key == nullptr || key->get_IsEmpty()) return nullptr;
    if (direction == I_Encryptor::kEncrypt) return smart_ptr<I_Encryptor>(new BlowfishEncryptor(*key));
    return smart_ptr<I_Encryptor>(new BlowfishDecryptor(*key));
}

}  // namespace kor
