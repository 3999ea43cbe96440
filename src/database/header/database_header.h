#pragma once

#include <array>
#include <cstddef>

#include "kor/db_mode.h"
#include "kshared/base/types.h"
#include "kshared/io/file.h"
#include "storage/volume/volume_header.h"

namespace kor {

// The record that says what a database file is and how the database is laid out: read before
// anything else of the database, from offset 1024 of the description volume's file, inside
// the header area that every volume keeps at its start.
//
//   offset size
//    0      4   magic "KEST"
//    4      2   header word: kept and written back, never interpreted
//    6      2   format version: 0x260 in files of this engine
//    8      2   schema version
//   10      2   DbMode
//   12      2   structure-encrypted flag, non-zero when the structure is encrypted
//   14      2   length of the structure example; only 0 to 64 bytes of it are ever used
//   16     64   structure example: the key-check text of the structure key, zero-padded
//
// The six numbers are little-endian, or big-endian in a volume written in the other byte
// order (the volume's swap flag); the magic and the example are bytes in either. In memory
// the numbers are native, whatever the file's order.
//
// The description volume's header carries this as its custom header: the volume puts the
// file's position at 1024 and asks it to `Load` or `Save`. Setters change the memory image
// only; the file sees them when the volume next writes its own header. The database storage
// holds the header by value, and the volume borrows it.
class DatabaseHeader final : public I_VolumeHeaderCustom {
public:
    static constexpr u64 kFileOffset = 1024;
    static constexpr u32 kSize = 80;
    static constexpr u32 kExampleCapacity = 64;
    static constexpr u16 kDefaultHeaderWord = 32;
    static constexpr u16 kDefaultSchemaVersion = 1;

    // The header of a new database: this engine's format version, schema version 1, the
    // default mode and no structure encryption.
    DatabaseHeader();

    // Reads the 80 bytes at the file's position. Fewer bytes, or a magic that is not "KEST",
    // throw xOSFileError 0x59509 with the file's path; the format version then reads 0 and
    // nothing else of the image is promised. An example length of 0 clears the encrypted flag.
    void Load(I_File* file, bool swapped) override;
    // Writes the 80 bytes at the file's position, the numbers in the order `swapped` asks for;
    // a write the file cuts short throws xOSFileError 0x59506 with the file's path.
    void Save(I_File* file, bool swapped) override;

    u16 get_FormatVersion() const noexcept { return mImage.formatVersion; }
    void put_FormatVersion(u16 version) noexcept { mImage.formatVersion = version; }
    u16 get_HeaderWord() const noexcept { return mImage.headerWord; }
    void put_HeaderWord(u16 word) noexcept { mImage.headerWord = word; }
    u16 get_SchemaVersion() const noexcept { return mImage.schemaVersion; }
    void put_SchemaVersion(u16 version) noexcept { mImage.schemaVersion = version; }
    // As stored: a damaged file can hold a number that `IsKnownDbMode` refuses.
    DbMode get_DbMode() const noexcept { return static_cast<DbMode>(mImage.dbMode); }
    void put_DbMode(DbMode mode) noexcept { mImage.dbMode = static_cast<u16>(mode); }
    bool get_IsStructureEncrypted() const noexcept { return mImage.structureEncrypted != 0; }
    void put_IsStructureEncrypted(bool encrypted) noexcept { mImage.structureEncrypted = encrypted ? 1 : 0; }

    // The 64-byte example area.
    const u8* get_StructureExample() const noexcept { return mImage.example.data(); }
    // The example's meaningful length, never more than the area holds, even when a damaged
    // file stores more.
    u16 get_StructureExampleLength() const noexcept;
    // Clears the area, stores min(length, 64) as the length and copies up to that many bytes
    // of `text`, stopping at its first zero byte; the rest of the area stays zero.
    void put_StructureExample(const char* text, u16 length) noexcept;

private:
    // The header in file order, numbers native.
    struct Image {
        std::array<char, 4> magic;
        u16 headerWord;
        u16 formatVersion;
        u16 schemaVersion;
        u16 dbMode;
        u16 structureEncrypted;
        u16 exampleLength;
        std::array<u8, kExampleCapacity> example;
    };
    static_assert(sizeof(Image) == kSize && offsetof(Image, headerWord) == 4 && offsetof(Image, example) == 16);

    using StoredBytes = std::array<u8, kSize>;
    static void Decode(const StoredBytes& bytes, bool bigEndian, Image& image) noexcept;
    static StoredBytes Encode(const Image& image, bool bigEndian) noexcept;

    Image mImage;
};

}  // namespace kor
