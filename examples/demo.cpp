// Starts the engine, tells its version, shows how a failure reads, and stops it again.

#include <kor/kor.h>

#include <cstdio>

int main() {
    const unsigned cache = kor::KestrolanInit(4 << 20);
    std::printf("korkernel, database format %u, main page cache of %u bytes\n",
                static_cast<unsigned>(kor::GetCurrentVersion()), cache);

    // Failures carry a code and the words of their message; the text comes from the message files.
    const kor::ErrorEntry* notFound = kor::FindErrorEntry("TableNotFound");
    try {
        throw kor::xTableError(notFound->code, "customers");
    } catch (const kor::xException& error) {
        std::printf("error 0x%05X: %s\n", static_cast<unsigned>(error.get_ErrorCode()), error.what());
    }

    kor::KestrolanShutDown();
    return 0;
}
