/*
 * Damages the stored bytes of small volumes and checks that they answer with an error code, not
 * with a crash, an endless walk or wrong data. Most tests build a volume in RAM, take its raw
 * bytes as the sound image, then patch a fresh copy for each case and load it into a new volume,
 * so no case affects the next. The patches rely on fixed places: the header at byte 0, the segment
 * map at 4096 and, in the sample, the files table one segment later. The last test writes its
 * image by hand, since it needs a completely full volume.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "frame/error_codes.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/stored_number.h"
#include "storage/volume/volume_header.h"
#include "storage/volume/volume_support.h"
#include "support/code_of.h"

namespace kor {
namespace {

using test::CodeOf;

constexpr u32 kSegment = 256;

// A closed little-endian volume with a few files of several segments each.
std::vector<u8> SampleVolume() {
    smart_ptr<I_Volume> volume = test::MakeRamVolume(kSegment);
    for (u64 key = 1; key <= 4; ++key) {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(key);
        file->Create();
        // Key 1 gets 256 * 3 + 17 = 785 bytes, which start a fourth segment, and key 4 gets 1553
        // bytes in seven. The extra 17 bytes leave each last segment partly filled.
        std::vector<u8> data(kSegment * (2 + key) + 17, u8(key));
        file->Write(data.data(), 0, u32(data.size()));
    }
    volume->Close();
    return test::RawBytes(volume);
}

TEST(VolumeFile, DamagedHeadersAreRefusedWhenOpened) {
    const std::vector<u8> sound = SampleVolume();
    // Segments are numbered from 1 and begin after the first 4096 bytes, so this count is also the
    // highest valid number and segments + 1 is the first one past the end.
    const u32 segments = u32((sound.size() - 4096) / kSegment);
    struct Case {
        const char* what;
        u32 offset;
        u32 value;
    };
    const Case cases[] = {
        {"segment size 0", 4, 0},
        {"segment size 4", 4, 4},
        {"map size 0", 8, 0},
        {"map past the end", 8, segments + 1},
        {"files table in the map", 16, 1},
        {"files table segment 0", 16, 0},
        {"files table past the end", 16, segments + 1},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = sound;
        stored::StoreU32(bytes.data() + c.offset, c.value, false);
        smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
        EXPECT_EQ(CodeOf([&] { volume->Open(); }), err::kNotADatabaseFile) << c.what;
        EXPECT_FALSE(volume->get_IsOpen()) << c.what;
    }
    // Twelve bytes stop short of the file count at offset 12 and the files table's segment at
    // offset 16.
    smart_ptr<I_Volume> stub = test::RamVolumeFrom(std::vector<u8>(sound.begin(), sound.begin() + 12));
    EXPECT_EQ(CodeOf([&] { stub->Open(); }), err::kNotADatabaseFile) << "a file shorter than the header";

    std::vector<u8> bytes = sound;
    stored::StoreU32(bytes.data() + 4096 + kSegment + 4, 9999, false);  // files table: segment count
    smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
    EXPECT_EQ(CodeOf([&] { volume->Open(); }), err::kNotADatabaseFile) << "files table larger than the volume";
}

TEST(VolumeFile, AFileRecordClaimingMoreThanItsSegmentsIsRefused) {
    // Else a reader would walk every page of the claimed length, each failing on its own.
    const std::vector<u8> sound = SampleVolume();
    // Here that is 4096 + 256 + 24 = 4376. Inside a record the segment count lies at offset 4 in
    // 32 bits and the length at offset 8 in 64 bits, hence the flag for a wide store.
    const u32 record = 4096 + kSegment + 24;  // the files table's record 1: the file of key 1
    struct Case {
        const char* what;
        u32 offset;
        u64 value;
        bool wide;
    };
    const Case cases[] = {
        {"a length past its segments", 8, u64(1) << 40, true},
        {"no segments", 4, 0, false},
        {"more segments than the volume", 4, 100000, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = sound;
        if (c.wide)
            stored::StoreU64(bytes.data() + record + c.offset, c.value, false);
        else
            stored::StoreU32(bytes.data() + record + c.offset, u32(c.value), false);
        smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
        // Opening the volume succeeds, because a file's own record is judged only when that file
        // is asked for.
        volume->Open();
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
        // Buffers are sized by the length of a closed file too.
        EXPECT_EQ(CodeOf([&] { file->get_Length(); }), err::kNotADatabaseFile) << c.what;
        EXPECT_EQ(CodeOf([&] { file->Open(); }), err::kNotADatabaseFile) << c.what;
        EXPECT_FALSE(file->get_IsOpen()) << c.what;
        EXPECT_NO_THROW(test::OpenFile(volume, 2)) << c.what;  // the others open as before
    }
}

TEST(SegmentMap, LoopingTreeIsReportedNotFollowed) {
    std::vector<u8> bytes = SampleVolume();
    smart_ptr<I_Volume> probe = test::RamVolumeFrom(bytes);
    probe->Open();
    smart_ptr<I_File> file = test::OpenFile(probe, 4);
    auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
    const u32 root = embedded->get_Record()->rootSegment;
    file = nullptr;
    probe->Close();

    // The root's children both lead back to the root.
    const u64 at = 4096 + u64(root - 1) * 8;
    const u64 v = stored::LoadU64(bytes.data() + at, false);
    // The key stays as it was and only the links change, so a search leaving the root on either
    // side arrives at the root again. The file's record is untouched, so opening it and asking its
    // length still work, and the loop is met only when segments are looked up.
    stored::StoreU64(bytes.data() + at, SegmentNode::Pack(SegmentNode::KeyOf(v), root, root, false), false);
    smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
    volume->Open();
    smart_ptr<I_File> looping = test::OpenFile(volume, 4);
    std::vector<u8> buffer(looping->get_Length());
    EXPECT_EQ(CodeOf([&] { looping->Read(buffer.data(), 0, u32(buffer.size())); }), err::kSegmentTreeCorrupted);
    EXPECT_FALSE(volume->Diagnose(nullptr, 0));
    looping->ThrowOut();  // a damaged file can still be deleted
    EXPECT_FALSE(volume->CreateEmbeddedFile(4)->get_Exists());
}

TEST(SegmentMap, ColoursThatDoNotFitTheTreeStopAShrinkingFileCleanly) {
    // The deletion of a file's last segments leans on the colours to find the nodes it rotates;
    // recoloured nodes must end it with the map's error (which the deletion takes as the end of
    // what it can free), never reach a missing node.
    constexpr u32 kSegments = 64;
    smart_ptr<I_Volume> made = test::MakeRamVolume(kSegment);
    {
        smart_ptr<I_File> file = made->CreateEmbeddedFile(1);
        file->Create();
        file->put_Length(u64(kSegments) * kSegment);
    }
    made->Close();
    const std::vector<u8> sound = test::RawBytes(made);
    const u32 nodes = u32((sound.size() - 4096) / kSegment);
    std::mt19937 random(11);
    for (u32 round = 0; round < 200; ++round) {
        std::vector<u8> bytes = sound;
        for (u32 segment = 1; segment <= nodes; ++segment) {
            u8* node = bytes.data() + 4096 + u64(segment - 1) * 8;
            // In little-endian order the colour is the top bit of byte 7, so the flip leaves the
            // key and links alone. A zero node belongs to no tree and is skipped, as the flip
            // would make it nonzero. About one node in four is changed.
            if (stored::LoadU64(node, false) != 0 && random() % 4 == 0) node[7] ^= 0x80;
        }
        smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
        volume->Open();
        smart_ptr<I_File> file = test::OpenFile(volume, 1);
        const u32 code = CodeOf([&] {
            // The lengths run from 63 segments down to 0, so each step but the last takes one
            // segment off the end. A file of length 0 still keeps one segment, which ThrowOut has
            // to free.
            for (u32 left = kSegments; left-- > 0;) file->put_Length(u64(left) * kSegment);
            file->ThrowOut();
        });
        if (code != 0) {
            EXPECT_EQ(code, err::kSegmentTreeCorrupted) << "round " << round;
        }
    }
}

TEST(VolumeFile, RandomlyDamagedVolumesThrowButNeverCrashOrHang) {
    const std::vector<u8> sound = SampleVolume();
    std::mt19937 random(7);
    const u32 hot = 4096 + 2 * kSegment;  // header, map and files table
    for (u32 round = 0; round < 400; ++round) {
        std::vector<u8> bytes = sound;
        const u32 flips = 1 + random() % 4;
        for (u32 i = 0; i < flips; ++i) {
            // About three writes in four land in the first 4608 bytes, where a changed byte alters
            // structure and not just content. The fixed seed repeats the same damage in each run.
            const u32 at = random() % 4 == 0 ? random() % u32(bytes.size()) : random() % hot;
            bytes[at] = u8(random());
        }
        smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
        try {
            volume->Open();
            volume->Diagnose(nullptr, 0);
            volume->ForEachEmbeddedFile([](const smart_ptr<I_Volume>&, const smart_ptr<I_File_Embedded>& file) {
                auto* plain = dynamic_cast<I_File*>(file.get());
                // A damaged length can be enormous, so the buffer is held to 1 MiB. The write
                // below then goes to the capped position, which is the end of the file only when
                // the length was not capped.
                const u64 length = std::min<u64>(plain->get_Length(), 1 << 20);
                std::vector<u8> buffer(length);
                if (length != 0) plain->Read(buffer.data(), 0, u32(length));
                const u8 more[300] = {};
                plain->Write(more, length, sizeof more);
            });
            smart_ptr<I_File> added = volume->CreateEmbeddedFile(99);
            added->Create();
            added->put_Length(3000);
            added = nullptr;
            test::OpenFile(volume, 2)->ThrowOut();
            volume->Compact();
            volume->Close();
        } catch (const xException&) {
            // Refusing damaged bytes is the expected answer.
        }
    }
}

// A volume whose map describes 2,097,150 segments, every one of them in use.
TEST(VolumeFile, AllocationBeyondTheLargestVolumeFailsAndChangesNothing) {
    constexpr u32 kSize = 16;          // two nodes per map segment
    constexpr u32 kMapSize = 1048575;  // describes segments 1 .. 2,097,150
    constexpr u32 kLast = 2 * kMapSize;
    std::vector<u8> bytes(4096 + u64(kLast) * kSize, 0);
    const u32 table = kMapSize + 1;
    const u32 header[] = {0, kSize, kMapSize, 1, table};
    stored::StoreU16(bytes.data(), 0, false);
    for (u32 i = 1; i < 5; ++i) stored::StoreU32(bytes.data() + 4 * i, header[i], false);
    // The files table takes two segments, a sound tree of two nodes; the rest hold stray nodes.
    for (u32 s = table; s <= kLast; ++s) {
        // A nonzero node marks its segment as used even if no tree reaches it, so the stray nodes
        // leave nothing to allocate. The table's root has key 1 and its right child, key 2, is the
        // next segment. The map's own segments keep zero nodes.
        const u64 node = s == table ? SegmentNode::Pack(1, SegmentNode::kNoSegment, table + 1, false)
                         : s == table + 1
                             ? SegmentNode::Pack(2, SegmentNode::kNoSegment, SegmentNode::kNoSegment, true)
                             : SegmentNode::Pack(1, SegmentNode::kNoSegment, SegmentNode::kNoSegment, false);
        stored::StoreU64(bytes.data() + 4096 + u64(s - 1) * 8, node, false);
    }
    const FileRecord record0{table, 2, 24, 0x0000000100000000ull};
    u8 encoded[24];
    record0.Encode(encoded, false);
    // A 24-byte record does not fit a 16-byte segment: its first 16 bytes go to the table's first
    // segment and the last 8, the key, to the second.
    std::copy(encoded, encoded + 16, bytes.data() + 4096 + u64(table - 1) * kSize);
    std::copy(encoded + 16, encoded + 24, bytes.data() + 4096 + u64(table) * kSize);

    smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
    volume->Open();
    const u64 size = volume->get_Size();
    // A new file needs a segment of its own, and its record would lengthen the table from 24 to 48
    // bytes, a third segment. None is free and the map can describe no more, so the checks below
    // expect the old size, map and table.
    EXPECT_EQ(CodeOf([&] { volume->CreateEmbeddedFile(1)->Create(); }), err::kStorageFileNotMade);
    EXPECT_EQ(volume->get_Size(), size);
    EXPECT_EQ(volume->get_Header()->get_MapSize(), kMapSize);
    EXPECT_EQ(volume->get_Header()->get_FileCount(), 1u);
    EXPECT_EQ(test::Imp(volume).get_FilesTable().get_Length(), 24u);
}

}  // namespace
}  // namespace kor
