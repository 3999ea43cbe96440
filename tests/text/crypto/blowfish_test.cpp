/*
 * Checks the Blowfish cipher, through the factory that makes encryptors and decryptors and, in one
 * test, through the class itself. Data is changed in place in blocks of 8 bytes, and results are
 * compared with known ciphertext so that stored data stays readable. Other tests pin down the key
 * bytes that count, the inputs for which the factory returns null, the check string that
 * identifies a key, and equality. The last one looks at the raw memory of a cipher after its
 * destructor has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "kor/encryptor.h"
#include "text/crypto/blowfish.h"

namespace kor {
namespace {

// The length is passed explicitly, so zero bytes inside a key count like others; the first
// vector's key is made of nothing else.
smart_ptr<EncryptionKey> MakeKey(const std::string& bytes) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes.data(), static_cast<u32>(bytes.size())));
}

// Takes two digits at a time, so "4EF9" gives the bytes 4E and F9. A single digit left at the end
// is ignored, and std::stoi throws when a pair does not start with a hex digit.
std::string FromHex(const char* hex) {
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// All three are hex text; 16 digits make one 8-byte block.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published electronic-code-book vectors for 8-byte keys.
constexpr Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
};

TEST(Blowfish, ReproducesThePublishedVectorsInBothDirections) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        auto key = MakeKey(FromHex(v.key));
        auto encryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
        auto decryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kDecrypt);
        std::string block = FromHex(v.plain);
        // Apply overwrites its input, so the decryptor below works on the ciphertext just checked
        // and must restore the plain block.
        encryptor->Apply(block.data(), 8);
        EXPECT_EQ(block, FromHex(v.cipher));
        decryptor->Apply(block.data(), 8);
        EXPECT_EQ(block, FromHex(v.plain));
    }
}

TEST(Blowfish, LeavesATailShorterThanABlockPlain) {
    auto key = MakeKey("korkernel-key-16");
    auto encryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
    // 20 bytes are two whole blocks and a rest of 4, so 16 bytes are encrypted and "text" stays as
    // it is.
    std::string text = "twenty bytes of text";
    encryptor->Apply(text.data(), static_cast<u32>(text.size()));
    // Expected bytes from an independent implementation, with this 16-byte key.
    EXPECT_EQ(text.substr(0, 16), FromHex("9C18DC9047E6F8203A162F780C8E592A"));
    EXPECT_EQ(text.substr(16), "text");

    // A direction value outside the two named ones acts as decryption.
    auto decryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::EDirection(7));
    decryptor->Apply(text.data(), static_cast<u32>(text.size()));
    EXPECT_EQ(text, "twenty bytes of text");
    // A length of zero is accepted and changes nothing.
    decryptor->Apply(text.data(), 0);
    EXPECT_EQ(text, "twenty bytes of text");
}

TEST(Blowfish, UsesOnlyTheFirst72KeyBytes) {
    std::string longKey;
    // The characters run from '0' to 'w', all different, so leaving one out or repeating one shows
    // up in the schedule.
    for (int i = 0; i < 72; ++i) longKey.push_back(static_cast<char>('0' + i));
    auto a = CreateEncryptor(kEncryptorBlowfish, MakeKey(longKey).get(), I_Encryptor::kEncrypt);
    auto b = CreateEncryptor(kEncryptorBlowfish, MakeKey(longKey + "ignored").get(), I_Encryptor::kEncrypt);
    // Blowfish mixes the key into 18 round keys of 4 bytes, 72 bytes in all. With 71 key bytes the
    // last position takes the first byte again, '0' in place of 'w'.
    auto c = CreateEncryptor(kEncryptorBlowfish, MakeKey(longKey.substr(0, 71)).get(), I_Encryptor::kEncrypt);
    EXPECT_TRUE(a->IsEqual(b.get()));
    // 71 bytes repeat cyclically into a different schedule than 72.
    EXPECT_FALSE(a->IsEqual(c.get()));
}

TEST(Blowfish, MakesNothingForAnUnknownCipherOrAMissingKey) {
    auto key = MakeKey("secret");
    // The factory reports an unknown cipher, a null key and an empty key by returning null and
    // does not throw, so callers have to test the result.
    EXPECT_EQ(CreateEncryptor(EncryptorTypes(2), key.get(), I_Encryptor::kEncrypt), nullptr);
    EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, nullptr, I_Encryptor::kEncrypt), nullptr);
    auto empty = smart_ptr<EncryptionKey>(new EncryptionKey(nullptr, 0));
    EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, empty.get(), I_Encryptor::kDecrypt), nullptr);
}

TEST(Blowfish, CheckStringIsAFrozenFunctionOfTheKeyAndOnlyEncryptorsHaveOne) {
    auto key = MakeKey("korkernel-key-16");
    auto first = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
    auto second = CreateEncryptor(kEncryptorBlowfish, MakeKey("korkernel-key-16").get(), I_Encryptor::kEncrypt);
    auto decryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kDecrypt);
    // Stored databases hold this text; it must not change between builds.
    EXPECT_STREQ(first->get_CheckString(), "86E71686E47C0346");
    // Compares the text and not the pointers: two encryptors made separately from equal keys must
    // agree.
    EXPECT_STREQ(second->get_CheckString(), first->get_CheckString());
    // A decryptor answers null, so code that needs the check string has to ask the encryptor.
    EXPECT_EQ(decryptor->get_CheckString(), nullptr);
    EXPECT_EQ(first->get_BlockSize(), 8u);
}

TEST(Blowfish, EqualityComparesKeyScheduleAndDirection) {
    auto a = CreateEncryptor(kEncryptorBlowfish, MakeKey("one").get(), I_Encryptor::kEncrypt);
    auto b = CreateEncryptor(kEncryptorBlowfish, MakeKey("one").get(), I_Encryptor::kEncrypt);
    auto other = CreateEncryptor(kEncryptorBlowfish, MakeKey("two").get(), I_Encryptor::kEncrypt);
    auto decryptor = CreateEncryptor(kEncryptorBlowfish, MakeKey("one").get(), I_Encryptor::kDecrypt);
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(other.get()));
    // The key is the same here; the direction alone makes the two differ.
    EXPECT_FALSE(a->IsEqual(decryptor.get()));
    EXPECT_FALSE(a->IsEqual(nullptr));
}

// The round keys, S-boxes and check text come from the key: none of them is left in the memory
// the cipher leaves behind. Only the object's own bookkeeping (its table pointer, count and
// direction) may stay.
TEST(Blowfish, LeavesNothingOfItsScheduleInTheMemoryItFrees) {
    for (const I_Encryptor::EDirection direction : {I_Encryptor::kEncrypt, I_Encryptor::kDecrypt}) {
        SCOPED_TRACE(direction == I_Encryptor::kEncrypt ? "encryptor" : "decryptor");
        // The cipher is built in a local buffer so that its bytes can still be examined once the
        // object is gone.
        alignas(Blowfish) unsigned char storage[sizeof(Blowfish)];
        auto* cipher = new (storage) Blowfish(*MakeKey("a secret key"), direction);
        const auto nonZero = [&] {
            return std::count_if(std::begin(storage), std::end(storage), [](unsigned char b) { return b != 0; });
        };
        // The S-boxes take 4 x 256 x 4 = 4096 bytes and the round keys 72, together 4168, of which
        // about one in 256 is zero by chance. The check proves the schedule was there, without
        // which the one after the destructor would show nothing.
        EXPECT_GT(nonZero(), 4000);
        // An object made by placement new has to be destroyed by hand, and the buffer itself is
        // not freed.
        cipher->~Blowfish();
        EXPECT_LE(nonZero(), 24);
    }
}

}  // namespace
}  // namespace kor
