/*
 * Checks how a DatabaseHeader is laid out in a file, by saving headers to an in-memory file,
 * loading them from one and comparing raw bytes. SavedAt1024 turns a header into bytes and
 * LoadedFrom turns bytes into a header, while Stored builds the bytes to expect or to feed in. The
 * `swapped` flag passed to Save and Load picks the byte order of the six numbers; Stored never
 * reorders them, so each test spells them in file order. The failure tests expect an xOSFileError
 * whose first text is the path of the file.
 */
#include "database/header/database_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"

namespace kor {
namespace {

using Bytes = std::vector<u8>;

constexpr u64 kAt = DatabaseHeader::kFileOffset;
const std::string kPlace = "/nowhere/shop.kdb";

// An in-memory file that answers messages with a disk path, as a volume file would.
smart_ptr<File_RAM> NamedRamFile() {
    smart_ptr<File_RAM> file(new File_RAM);
    file->put_Location(CreateDiskLocation(kPlace).get());
    file->Create();
    return file;
}

Bytes SavedAt1024(DatabaseHeader& header, bool swapped) {
    auto file = NamedRamFile();
    // Save is given no offset, so the position must be set first; the length check below then
    // shows that the header ends exactly kSize bytes later.
    file->put_Pos(kAt);
    header.Save(file.get(), swapped);
    EXPECT_EQ(file->get_Length(), kAt + DatabaseHeader::kSize);
    Bytes bytes(DatabaseHeader::kSize);
    file->Read(bytes.data(), kAt, DatabaseHeader::kSize);
    return bytes;
}

DatabaseHeader LoadedFrom(const Bytes& bytes, bool swapped) {
    auto file = NamedRamFile();
    file->Write(bytes.data(), kAt, static_cast<u32>(bytes.size()));
    // The Write above names its own offset, so the position for Load is set separately.
    file->put_Pos(kAt);
    DatabaseHeader header;
    header.Load(file.get(), swapped);
    return header;
}

// "KEST", the six numbers as given (already in file order), then the 64-byte example.
Bytes Stored(std::vector<u8> numbers, const std::string& example = "") {
    Bytes bytes = {'K', 'E', 'S', 'T'};
    bytes.insert(bytes.end(), numbers.begin(), numbers.end());
    // The copy below does not check its bounds, so `example` must not exceed the capacity. With
    // "abc", 61 zeros follow; the whole is 4 + 12 + 64 = 80 bytes.
    Bytes area(DatabaseHeader::kExampleCapacity, 0);
    std::copy(example.begin(), example.end(), area.begin());
    bytes.insert(bytes.end(), area.begin(), area.end());
    return bytes;
}

TEST(DatabaseHeader, NewHeaderIsStoredAsItsBytesInEitherOrder) {
    DatabaseHeader header;
    // The unswapped numbers have their low byte first: version 0x260 is 60 02 here and 02 60 in
    // the swapped line.
    EXPECT_EQ(SavedAt1024(header, false), Stored({0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SavedAt1024(header, true), Stored({0, 0x20, 0x02, 0x60, 0, 0x01, 0, 0x04, 0, 0, 0, 0}));
}

TEST(DatabaseHeader, EveryFieldGoesToItsPlaceAndComesBackInBothOrders) {
    struct Case {
        bool swapped;
        Bytes bytes;
    };
    // The two bytes of 0x1234, 0x261 and 0x305 differ, so a missed swap shows as well as a
    // misplaced field.
    const Case cases[] = {
        {false, Stored({0x34, 0x12, 0x61, 0x02, 0x05, 0x03, 0x07, 0x00, 0x01, 0x00, 0x03, 0x00}, "abc")},
        {true, Stored({0x12, 0x34, 0x02, 0x61, 0x03, 0x05, 0x00, 0x07, 0x00, 0x01, 0x00, 0x03}, "abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapped ? "swapped" : "native");
        DatabaseHeader header;
        header.put_HeaderWord(0x1234);
        header.put_FormatVersion(0x261);
        header.put_SchemaVersion(0x305);
        header.put_DbMode(DbMode::kBlobApart);
        header.put_IsStructureEncrypted(true);
        header.put_StructureExample("abc", 3);
        EXPECT_EQ(SavedAt1024(header, c.swapped), c.bytes);

        // Loads the handwritten bytes, not the saved ones, so a mistake that Save and Load share
        // cannot cancel out.
        DatabaseHeader loaded = LoadedFrom(c.bytes, c.swapped);
        EXPECT_EQ(loaded.get_HeaderWord(), 0x1234);
        EXPECT_EQ(loaded.get_FormatVersion(), 0x261);
        EXPECT_EQ(loaded.get_SchemaVersion(), 0x305);
        EXPECT_EQ(loaded.get_DbMode(), DbMode::kBlobApart);
        EXPECT_TRUE(loaded.get_IsStructureEncrypted());
        EXPECT_EQ(loaded.get_StructureExampleLength(), 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.get_StructureExample())), "abc");
    }
}

TEST(DatabaseHeader, RefusesAShortHeaderOrAnyWrongMagicByteAndForgetsItsVersion) {
    const Bytes good = Stored({0x20, 0, 0x61, 0x02, 0x01, 0, 0x04, 0, 0, 0, 0, 0});
    // Six bad inputs: one byte short, nothing at all, and four with a single magic byte changed in
    // case.
    std::vector<Bytes> bad = {Bytes(good.begin(), good.end() - 1), Bytes()};
    for (size_t i = 0; i < 4; ++i) {
        bad.push_back(good);
        bad.back()[i] ^= 0x20;  // "kEST", "KeST" ...
    }
    for (const Bytes& bytes : bad) {
        SCOPED_TRACE(std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 4)));
        auto file = NamedRamFile();
        if (!bytes.empty()) file->Write(bytes.data(), kAt, static_cast<u32>(bytes.size()));
        file->put_Pos(kAt);
        DatabaseHeader header;
        // A new header starts at 0x260, so the 0 found after the failure must come from Load.
        ASSERT_EQ(header.get_FormatVersion(), 0x260);
        try {
            header.Load(file.get(), false);
            ADD_FAILURE() << "loaded";
        } catch (const xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kNotADatabaseFile);
            EXPECT_EQ(String(e.get_Text(1)).toUTF8(), kPlace);
        }
        EXPECT_EQ(header.get_FormatVersion(), 0);
    }
}

TEST(DatabaseHeader, AnEncryptedFlagWithoutExampleReadsAsNotEncrypted) {
    EXPECT_FALSE(
        LoadedFrom(Stored({0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0x01, 0, 0, 0}), false).get_IsStructureEncrypted());
}

TEST(DatabaseHeader, AStoredExampleLengthBeyondTheAreaIsBoundedForReadersAndKeptForWriting) {
    // The stored length is 0xC8, or 200. Readers get 64, the size of the area, yet saving writes
    // 200 back unchanged.
    const Bytes bytes = Stored({0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0x01, 0, 0xC8, 0}, "key");
    DatabaseHeader header = LoadedFrom(bytes, false);
    EXPECT_EQ(header.get_StructureExampleLength(), 64);
    EXPECT_TRUE(header.get_IsStructureEncrypted());
    EXPECT_EQ(SavedAt1024(header, false), bytes);
}

TEST(DatabaseHeader, PutStructureExampleBoundsTheLengthAndStopsAtAZeroByte) {
    DatabaseHeader header;
    const std::string long_text(100, 'k');
    header.put_StructureExample(long_text.c_str(), 100);
    EXPECT_EQ(SavedAt1024(header, false),
              Stored({0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0, 0, 64, 0}, std::string(64, 'k')));

    const char withZero[20] = {'a', 'b', 'c', 'd', 'e', 0, 'x', 'y', 'z'};
    header.put_StructureExample(withZero, 20);
    // The length stays 20 although the copy stops at index 5, so "xyz" is left out. The zeros
    // after "abcde" also show that nothing remains of the 64 letters put before.
    EXPECT_EQ(SavedAt1024(header, false), Stored({0x20, 0, 0x60, 0x02, 0x01, 0, 0x04, 0, 0, 0, 20, 0}, "abcde"));
}

// A file that writes only half of what it is given at its current position.
class HalfWritingFile final : public Unknown_Over<File_RAM_Base, I_File, I_Storage, I_AspectHost> {
public:
    using File::Write;
    // The qualified call goes straight to the base; an unqualified one would come back to this
    // override without end.
    u32 Write(const void* buffer, u32 count) override { return File::Write(buffer, count / 2); }
};

TEST(DatabaseHeader, ACutShortWriteFails) {
    smart_ptr<HalfWritingFile> file(new HalfWritingFile);
    file->put_Location(CreateDiskLocation(kPlace).get());
    file->Create();
    file->put_Pos(kAt);
    DatabaseHeader header;
    try {
        header.Save(file.get(), false);
        ADD_FAILURE() << "saved";
    } catch (const xOSFileError& e) {
        // A short write has its own code, distinct from the one for a file that is no database.
        EXPECT_EQ(e.get_ErrorCode(), err::kFileIoFailed);
        EXPECT_EQ(String(e.get_Text(1)).toUTF8(), kPlace);
    }
}

}  // namespace
}  // namespace kor
