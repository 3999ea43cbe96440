// Starts the engine, tells its version, shows how a failure reads, compares texts the way two
// languages sort them, enciphers a value and stops the engine again.

#include <kor/kor.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void ShowFailure() {
    // Failures carry a code and the words of their message; the text comes from the message files.
    const kor::ErrorEntry* notFound = kor::FindErrorEntry("TableNotFound");
    try {
        throw kor::xTableError(notFound->code, "customers");
    } catch (const kor::xException& error) {
        std::printf("error 0x%05X: %s\n", static_cast<unsigned>(error.get_ErrorCode()), error.what());
    }
}

void ShowCollation() {
    const kor::String a_umlaut(u"\u00E4");
    const kor::String z(u"z");
    for (const char* id : {"en_US", "sv"}) {
        std::unique_ptr<kor::I_Locale> locale = kor::CreateLocale(id);
        std::unique_ptr<kor::I_Collator> collator(locale->CreateCollator());
        kor::TextStatus status = kor::kTextOK;
        const int order = collator->Compare(a_umlaut.c_str(), a_umlaut.length(), z.c_str(), z.length(), status);
        std::printf("in %-5s %s sorts %s z\n", id, a_umlaut.toUTF8().c_str(), order < 0 ? "before" : "after");
    }
}

void ShowEncryption() {
    const char secret[] = "Ada Lovelace, 10 December 1815";
    char buffer[sizeof secret];
    std::memcpy(buffer, secret, sizeof secret);
    kor::smart_ptr<kor::EncryptionKey> key(new kor::EncryptionKey("a host's key", 12));
    const auto encryptor = kor::CreateEncryptor(kor::kEncryptorBlowfish, key.get(), kor::I_Encryptor::kEncrypt);
    const auto decryptor = kor::CreateEncryptor(kor::kEncryptorBlowfish, key.get(), kor::I_Encryptor::kDecrypt);
    encryptor->Apply(buffer, sizeof buffer);
    std::printf("enciphered: %s\n", std::memcmp(buffer, secret, 8) != 0 ? "no longer readable" : "unchanged");
    decryptor->Apply(buffer, sizeof buffer);
    std::printf("deciphered: %s\n", buffer);
}

}  // namespace

int main() {
    const unsigned cache = kor::KestrolanInit(4 << 20);
    std::printf("korkernel, database format %u, main page cache of %u bytes\n",
                static_cast<unsigned>(kor::GetCurrentVersion()), cache);
    ShowFailure();
    ShowCollation();
    ShowEncryption();
    kor::KestrolanShutDown();
    return 0;
}
