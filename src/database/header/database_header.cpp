/*
 * Converts the database header between its 80 stored bytes and a native memory image. Load reads
 * the whole record, tests the magic and only then lets Decode fill the image; Save runs Encode and
 * writes the result in one call. Numbers are assembled byte by byte, so the result does not depend
 * on the machine's own byte order.
 */
#include "database/header/database_header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/version.h"

namespace kor {

namespace {

constexpr std::array<char, 4> kMagic = {'K', 'E', 'S', 'T'};

}  // namespace

DatabaseHeader::DatabaseHeader()
    : mImage{kMagic,
             kDefaultHeaderWord,
             kCurrentFormatVersion,
             kDefaultSchemaVersion,
             static_cast<u16>(kDefaultDbMode),
             0,
             0,
             {}} {}

// The one place that knows the stored form. The numbers follow the magic in member order.
void DatabaseHeader::Decode(const StoredBytes& bytes, bool bigEndian, Image& image) noexcept {
    std::memcpy(image.magic.data(), bytes.data(), image.magic.size());
    // The order must match the list in Encode: position alone ties a stored number to its member.
    u16* numbers[] = {&image.headerWord, &image.formatVersion,      &image.schemaVersion,
                      &image.dbMode,     &image.structureEncrypted, &image.exampleLength};
    const u8* p = bytes.data() + offsetof(Image, headerWord);
    // For example, 0x260 is stored as 60 02 in little-endian order and as 02 60 in big-endian
    // order.
    for (u16* number : numbers) {
        *number = bigEndian ? u16(p[0] << 8 | p[1]) : u16(p[1] << 8 | p[0]);
        p += 2;
    }
    std::memcpy(image.example.data(), bytes.data() + offsetof(Image, example), image.example.size());
}

DatabaseHeader::StoredBytes DatabaseHeader::Encode(const Image& image, bool bigEndian) noexcept {
    StoredBytes bytes{};
    std::memcpy(bytes.data(), image.magic.data(), image.magic.size());
    const u16 numbers[] = {image.headerWord, image.formatVersion,      image.schemaVersion,
                           image.dbMode,     image.structureEncrypted, image.exampleLength};
    u8* p = bytes.data() + offsetof(Image, headerWord);
    for (u16 number : numbers) {
        p[bigEndian ? 1 : 0] = u8(number);
        p[bigEndian ? 0 : 1] = u8(number >> 8);
        p += 2;
    }
    std::memcpy(bytes.data() + offsetof(Image, example), image.example.data(), image.example.size());
    return bytes;
}

void DatabaseHeader::Load(I_File* file, bool swapped) {
    // Cleared before the read, so that neither throw below leaves the version of an earlier load
    // standing.
    mImage.formatVersion = 0;
    StoredBytes bytes{};
    if (file->Read(bytes.data(), kSize) < kSize) throw xOSFileError(err::kNotADatabaseFile, file->get_Path());
    if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
        throw xOSFileError(err::kNotADatabaseFile, file->get_Path());
    Decode(bytes, swapped, mImage);
    if (mImage.exampleLength == 0) mImage.structureEncrypted = 0;
}

void DatabaseHeader::Save(I_File* file, bool swapped) {
    const StoredBytes bytes = Encode(mImage, swapped);
    if (file->Write(bytes.data(), kSize) < kSize) throw xOSFileError(err::kFileIoFailed, file->get_Path());
}

u16 DatabaseHeader::get_StructureExampleLength() const noexcept {
    // The image keeps the stored number: a length of 200 is answered as 64 here, yet Save writes
    // 200 back.
    return std::min<u16>(mImage.exampleLength, kExampleCapacity);
}

void DatabaseHeader::put_StructureExample(const char* text, u16 length) noexcept {
    mImage.example.fill(0);
    // The length is not shortened to the text: "abc" with length 10 stores 10, and a null text
    // leaves only zeros under it.
    mImage.exampleLength = std::min<u16>(length, kExampleCapacity);
    if (text == nullptr) return;
    for (u16 i = 0; i < mImage.exampleLength && text[i] != '\0'; ++i) mImage.example[i] = u8(text[i]);
}

}  // namespace kor
