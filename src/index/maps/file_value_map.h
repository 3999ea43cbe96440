#pragma once

#include "index/maps/value_map.h"
#include "storage/logical_file.h"

namespace kor {

// A map whose values live in a temporary logical file, value r at byte (r - 1) * width, in the
// file's byte order. `Create` gives the file its whole length, which reads as zeros; `Open`
// takes the count back from the length.
class SM_OnFile : public SM_Imp {
public:
    ~SM_OnFile() override;

    bool get_Exists() const override { return mFile && mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile && mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile && mFile->get_IsReadOnly(); }
    u64 get_Size() const override { return mFile ? mFile->get_Size() : 0; }
    void Create() override;
    void Open() override;
    void Close() override {
        if (mFile) mFile->Close();
    }
    void Flush() override {
        if (mFile) mFile->Flush();
    }
    void ThrowOut() override {
        if (mFile) mFile->ThrowOut();
    }

    const smart_ptr<I_LogicalFile>& get_File() const noexcept { return mFile; }

protected:
    SM_OnFile(I_Field* field, smart_ptr<I_LogicalFile> file, u32 count, u32 width, bool copyOff) noexcept
        : SM_Imp(field, count, width, copyOff), mFile(std::move(file)) {}

    // Checks the RecID and stands the file on its value.
    I_LogicalFile& Seek(RecID rec);
    // The keys of the pairs from values of `Width` bytes, a stretch of the file at a time.
    template <u32 Width>
    void ReadStretches(SortPair* pairs, u32 count);

private:
    smart_ptr<I_LogicalFile> mFile;
};

// `Width` is 1, 2 or 4.
template <u32 Width>
class SM_OnFile_N final : public SM_OnFile {
public:
    SM_OnFile_N(I_Field* field, smart_ptr<I_LogicalFile> file, u32 count, bool copyOff = false) noexcept
        : SM_OnFile(field, std::move(file), count, Width, copyOff) {}

    u32 get_Value(RecID rec) override {
        I_LogicalFile& file = Seek(rec);
        if constexpr (Width == 1) return file.ReadUChar();
        if constexpr (Width == 2) return file.ReadUShort();
        if constexpr (Width == 4) return file.ReadULong();
    }
    void ReadKeys(SortPair* pairs, u32 count) override { ReadStretches<Width>(pairs, count); }
    void put_Value(RecID rec, u32 value) override {
        CheckFits(value);
        I_LogicalFile& file = Seek(rec);
        if constexpr (Width == 1) file.WriteUChar(static_cast<u8>(value));
        if constexpr (Width == 2) file.WriteUShort(static_cast<u16>(value));
        if constexpr (Width == 4) file.WriteULong(value);
    }
};

extern template void SM_OnFile::ReadStretches<1>(SortPair*, u32);
extern template void SM_OnFile::ReadStretches<2>(SortPair*, u32);
extern template void SM_OnFile::ReadStretches<4>(SortPair*, u32);

using SM_OnFile_1 = SM_OnFile_N<1>;
using SM_OnFile_2 = SM_OnFile_N<2>;
using SM_OnFile_4 = SM_OnFile_N<4>;

}  // namespace kor
