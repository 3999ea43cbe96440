#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kshared/base/exception.h"
#include "kshared/io/file.h"
#include "storage/volume_file.h"

namespace kor::test {

// A file in a vector, with an aspect host, that counts what reaches it and can be told to fail
// its next read. It stands for an embedded file of a volume: `swapped` is the volume's byte
// order, and the ciphers are the file's.
class MemFile final : public Unknown_Imp<I_File, I_AspectHost>, public I_VolumeFile {
public:
    struct WriteCall {
        u64 position;
        u32 count;
    };

    explicit MemFile(bool swapped = false) : mSwapped(swapped) {}
    ~MemFile() override {
        // The aspects go before the bytes, as when a real file is destroyed.
        mAspects.clear();
    }

    std::vector<u8> bytes;
    std::vector<WriteCall> writes;
    u32 reads = 0;
    bool failNextRead = false;
    u32 failRead = 0;  // the number of a read that fails, counted from 1; 0 for none

    // The ciphers of the file's pages; null for a plain file.
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;

    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_VolumeFile::kIID) return static_cast<I_VolumeFile*>(this);
        return Unknown_Imp::QueryInterface(iid);
    }

    // I_VolumeFile
    bool get_IsByteSwapped() const override { return mSwapped; }
    I_Encryptor* get_Encryptor(u32 direction) const override {
        return direction == I_Encryptor::kEncrypt ? encryptor.get() : decryptor.get();
    }

    // I_Storage
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return false; }
    u64 get_Size() const override { return bytes.size(); }
    void Create() override {
        bytes.clear();
        mOpen = true;
    }
    void Open() override { mOpen = true; }
    void Close() override { mOpen = false; }
    void Flush() override {}
    void ThrowOut() override { bytes.clear(); }

    // I_File
    smart_ptr<I_Location> get_Location() const override { return nullptr; }
    void put_Location(I_Location*) override {}
    String get_Name() const override { return String(); }
    String get_Path() const override { return String(); }
    u64 get_Length() const override { return bytes.size(); }
    void put_Length(u64 length, bool cut = true) override {
        if (length > bytes.size() || cut) bytes.resize(length, 0);
    }
    void EnsureLength(u64 length) override {
        if (length > bytes.size()) bytes.resize(length, 0);
    }
    bool get_IsEmpty() const override { return bytes.empty(); }
    u32 Read(void* buffer, u64 position, u32 count) override {
        ++reads;
        if (failNextRead || reads == failRead) {
            failNextRead = false;
            throw xException(0x59509, "read failed");
        }
        if (position >= bytes.size()) return 0;
        const u32 done = u32(std::min<u64>(count, bytes.size() - position));
        std::memcpy(buffer, bytes.data() + position, done);
        return done;
    }
    u32 Write(const void* buffer, u64 position, u32 count) override {
        writes.push_back({position, count});
        if (position + count > bytes.size()) bytes.resize(position + count, 0);
        std::memcpy(bytes.data() + position, buffer, count);
        return count;
    }
    u64 get_Pos() const override { return mPos; }
    void put_Pos(u64 position) override { mPos = position; }
    u32 Read(void* buffer, u32 count) override {
        const u32 done = Read(buffer, mPos, count);
        mPos += done;
        return done;
    }
    u32 Write(const void* buffer, u32 count) override {
        const u32 done = Write(buffer, mPos, count);
        mPos += done;
        return done;
    }

    // I_AspectHost
    void AddAspect(I_Aspect* aspect) override { mAspects.emplace_back(aspect); }
    void RemoveAspect(I_Aspect* aspect) override {
        std::erase_if(mAspects, [&](const smart_ptr<I_Aspect>& a) { return a.get() == aspect; });
    }
    I_Aspect* get_Aspect(u16 kind) const override {
        for (const auto& aspect : mAspects) {
            if (aspect->get_Kind() == kind) return aspect.get();
        }
        return nullptr;
    }
    void SendMessageToAll(i32 message, void* data) override {
        for (const auto& aspect : mAspects) aspect->HandleMessage(message, data);
    }

private:
    std::vector<smart_ptr<I_Aspect>> mAspects;
    bool mSwapped;
    bool mOpen = true;
    u64 mPos = 0;
};

}  // namespace kor::test
