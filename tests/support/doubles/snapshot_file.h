#pragma once

#include <vector>

#include "kshared/io/file_ram.h"

namespace kor::test {

// A file in memory that, while it records, keeps its whole contents after every write and
// change of length: what a session cut short after that transfer would have left.
class SnapshotFile_Base : public File_RAM_Base {
public:
    bool recording = false;
    std::vector<std::vector<u8>> snapshots;

protected:
    void DoPutLength(u64 length) override {
        File_RAM_Base::DoPutLength(length);
        Keep();
    }
    u32 DoWrite(const void* buffer, u64 position, u32 count) override {
        const u32 written = File_RAM_Base::DoWrite(buffer, position, count);
        Keep();
        return written;
    }

private:
    void Keep() {
        if (!recording) return;
        std::vector<u8> bytes(static_cast<size_t>(this->DoGetLengthOfOpened()));
        if (!bytes.empty()) File_RAM_Base::DoRead(bytes.data(), 0, u32(bytes.size()));
        snapshots.push_back(std::move(bytes));
    }
};

class SnapshotFile final : public Unknown_Over<SnapshotFile_Base, I_File, I_Storage, I_AspectHost> {};

}  // namespace kor::test
