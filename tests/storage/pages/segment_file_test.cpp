/*
 * Tests a file that stores values of varying length as chains of fixed-size segments, each value
 * known by the number of its first segment. SegmentPlace owns the underlying file and the
 * SegmentFile on top, and gives tests access to single header words so that they can check or
 * damage a chain. A long random run compares the file with a map, and the smaller tests pin down
 * the layout, the reuse of freed segments, compaction, and the refusal of broken chains.
 * Compaction may change a value's number, so whoever keeps the numbers must follow the rename.
 */
#include "storage/pages/segment_file.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/pages/cached_file.h"
#include "support/code_of.h"

namespace kor {
namespace {

using test::CachedFile;
using test::CodeOf;
using test::TextSink;

constexpr u32 kSize = 512;
// What a segment holds after its header of 36 bytes, or nine words: 512 - 36 = 476. The tests use
// header word 0 for the next segment, 2 for the value a segment belongs to, 4 for the bytes used
// in it, 5 for the value's length and 6 for its tag.
constexpr u32 kPayload = kSize - 36;

struct SegmentPlace {
    explicit SegmentPlace(bool swapped = false, u32 size = kSize)
        : SegmentPlace(test::Placement{swapped, true}, size) {}
    explicit SegmentPlace(test::Placement placement, u32 size = kSize) : place(placement) {
        segments = new SegmentFile(place.file.get(), size);
        segments->Create();
    }
    // Opens with a size of 128 on purpose: the real segment size has to come from the file's
    // header, not from the constructor. Closing comes before the cache is dropped, so that pending
    // changes reach the file first.
    void Reopen() {
        segments->Close();
        place.DropCache();
        segments = new SegmentFile(place.file.get(), 128);
        segments->Open();
    }
    // The header word `word` of segment n as it lies in the file.
    u32 Word(u32 n, u32 word) {
        segments->Flush();
        return ReadU32(segments->get_SegmentOffset(n) + 4 * word);
    }
    u32 ReadU32(u64 position) {
        segments->put_Pos(position);
        return segments->ReadULong();
    }
    void WriteU32(u64 position, u32 value) {
        segments->put_Pos(position);
        segments->WriteULong(value);
    }
    // Asks for the length first and sizes the buffer by it, so a damaged length throws before any
    // memory is taken.
    std::string Read(u32 first) {
        std::string value(segments->get_ValueLength(first), '\0');
        segments->ReadValue(value.data(), u32(value.size()), first);
        return value;
    }
    // Only the keys, the first segments, reach the diagnosis; the strings are not compared.
    // Contents need a separate Read.
    bool Diagnose(const std::map<u32, std::string>& values, std::string* text = nullptr) {
        // The set must have room for the largest key, even one beyond the end of the file, as a
        // test passes such a key to see it reported.
        u32 size = std::max(segments->get_SegmentCount(), 1u);
        for (const auto& entry : values) size = std::max(size, entry.first);
        smart_ptr<BitSet> firsts(new BitSet(size));
        for (const auto& [first, value] : values) firsts->Append(first);
        smart_ptr<TextSink> report(new TextSink);
        const bool ok = segments->Diagnose(report.get(), 4, *firsts);
        if (text != nullptr) *text = report->text;
        return ok;
    }

    CachedFile place;
    smart_ptr<SegmentFile> segments;
};

// Bytes run from 1 to 251 and are never 0, so any zero read back must come from filling. With seed
// 1 the value starts 14, 19, 24.
std::string Bytes(u32 length, u32 seed) {
    std::string value(length, '\0');
    for (u32 i = 0; i < length; ++i) value[i] = char(1 + (seed * 13 + i * 5) % 251);
    return value;
}

// Random whole writes, part writes, resizes, deletions (often of the value at the end of the
// file) and compaction steps, through a cache of eight pages in both byte orders and in memory,
// against a map from first segment to value.
TEST(SegmentFile, AgreesWithAModelAndReusesFreedSegments) {
    for (const test::Placement placement : test::kPlacements) {
        const bool swapped = placement.swapped;
        SegmentPlace place(placement);
        std::map<u32, std::string> model;
        std::mt19937 random(swapped ? 23 : 29);
        // A quarter of the lengths are 0; the rest go up to 4 * 476 - 1 = 1903 bytes, so chains
        // have up to four segments.
        auto length = [&] { return u32(random() % 4 == 0 ? 0 : random() % (4 * kPayload)); };
        // Needs a model that is not empty. The loop ensures this by only writing new values while
        // fewer than three exist.
        auto pick = [&] {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            return it;
        };
        // The smallest number of segments the model can live in. An empty value still counts,
        // since it keeps its first segment.
        auto needed = [&] {
            u32 sum = 0;
            for (const auto& [first, value] : model) sum += place.segments->SegmentsNeeded(u32(value.size()));
            return sum;
        };
        for (u32 step = 0; step < 4000; ++step) {
            const u32 op = random() % 100;
            if (op < 25 || model.size() < 3) {
                // Must be asked before the write. The new value is shorter than one payload and
                // needs a single segment, so if one is free the file must not grow.
                const bool reuse = !place.segments->IsEmptyBuffer();
                const u32 segments = place.segments->get_SegmentCount();
                const std::string value = Bytes(random() % kPayload, step);
                const u32 first = place.segments->WriteValue(value.data(), u32(value.size()), 0);
                // A number that the model already has would mean that a live value was
                // overwritten.
                ASSERT_EQ(model.count(first), 0u);
                model[first] = value;
                if (reuse) {
                    ASSERT_EQ(place.segments->get_SegmentCount(), segments) << "a free segment was not taken";
                }
            } else if (op < 45) {
                auto it = pick();
                it->second = Bytes(length(), step);
                // Rewriting at another length must keep the first segment, because that number is
                // the value's name.
                ASSERT_EQ(place.segments->WriteValue(it->second.data(), u32(it->second.size()), it->first), it->first);
            } else if (op < 60) {
                auto it = pick();
                // The offset may equal the length, which appends. One past it would be refused for
                // an existing value.
                const u32 offset = u32(random() % (it->second.size() + 1));
                const std::string part = Bytes(random() % (2 * kPayload), step);
                place.segments->WriteValuePart(part.data(), u32(part.size()), it->first, offset);
                // A part may run over the end and lengthen the value, so the model grows before
                // the bytes are replaced.
                if (it->second.size() < offset + part.size()) it->second.resize(offset + part.size());
                it->second.replace(offset, part.size(), part);
            } else if (op < 72) {
                auto it = pick();
                const u32 newLength = length();
                place.segments->put_ValueLength(it->first, newLength);
                // The model grows with zeros, which is what the file must show for bytes that were
                // never written, even in reused segments.
                it->second.resize(newLength, '\0');
            } else if (op < 90) {
                // Mostly the value that owns the last segment, so that the file shrinks.
                auto it = op < 82 ? std::prev(model.end()) : pick();
                place.segments->DeleteValue(it->first);
                model.erase(it);
            } else {
                u32 from = 0;
                // The result is the new number of a value whose first segment moved, with the old
                // number in `from`, or 0 if no value was renamed.
                const u32 to = place.segments->ReleaseTailSegments(1 + random() % 4, from);
                if (to != 0) {
                    ASSERT_EQ(model.count(from), 1u);
                    // The copy has to come before the erase, which destroys the old entry.
                    model[to] = model[from];
                    model.erase(from);
                }
            }
            // Every 500 steps the contents and chains are checked and the file reopened, so later
            // steps work on what was really stored.
            if (step % 500 == 499) {
                for (const auto& [first, value] : model) ASSERT_EQ(place.Read(first), value) << first;
                std::string report;
                ASSERT_TRUE(place.Diagnose(model, &report)) << report;
                place.Reopen();
            }
        }
        for (const auto& [first, value] : model) {
            ASSERT_EQ(place.Read(first), value);
            // From 11 bytes on, the slice below has at least (11 - 7) / 2 = 2 bytes. It starts
            // inside the value and ends before its end.
            if (value.size() > 10) {
                std::string slice((value.size() - 7) / 2, '\0');
                place.segments->ReadValuePart(slice.data(), u32(slice.size()), first, 7);
                ASSERT_EQ(slice, value.substr(7, slice.size()));
            }
        }
        // Compaction until nothing is free leaves exactly the segments the values need.
        for (u32 from = 0; !place.segments->IsEmptyBuffer();) {
            const u32 to = place.segments->ReleaseTailSegments(100, from);
            if (to != 0) {
                model[to] = model[from];
                model.erase(from);
            }
        }
        EXPECT_EQ(place.segments->get_SegmentCount(), needed());
        for (const auto& [first, value] : model) ASSERT_EQ(place.Read(first), value);
        std::string report;
        EXPECT_TRUE(place.Diagnose(model, &report)) << report;
    }
}

// The header is 1024 bytes and begins with the segment size. 512 is 0x200, so the 2 stands in the
// second byte in little-endian order and in the third in big-endian order.
TEST(SegmentFile, StartsAsAHeaderOfItsSegmentSizeInEitherByteOrder) {
    for (bool swapped : {false, true}) {
        SegmentPlace place(swapped);
        place.segments->Close();
        I_File& raw = *place.place.file;
        // The raw file is opened again after the segment file was closed, so that its bytes can be
        // read without the segment layer.
        raw.Open();
        EXPECT_EQ(raw.get_Length(), 1024u);
        u8 bytes[8];
        raw.Read(bytes, 0, 8);
        const u8 little[8] = {0, 2, 0, 0, 0, 0, 0, 0};
        const u8 big[8] = {0, 0, 2, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(bytes, swapped ? big : little, 8), 0);
        place.segments = new SegmentFile(place.place.file.get(), 128);
        place.segments->Open();
        EXPECT_EQ(place.segments->get_SegmentSize(), kSize);
        EXPECT_TRUE(place.segments->get_IsEmpty());
    }
}

TEST(SegmentFile, KeepsExactCountsAndZeroPayloadBehindThem) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    // An empty value takes a whole segment, since it needs a number of its own.
    const u32 empty = file.WriteValue(nullptr, 0, 0);
    EXPECT_EQ(file.get_SegmentCount(), 1u);
    // One byte more than a payload forces a second segment, whose used count is 1. The total
    // length stands only in the first segment; the second has 0 there.
    const std::string value = Bytes(kPayload + 1, 1);
    const u32 first = file.WriteValue(value.data(), u32(value.size()), 0);
    EXPECT_EQ(file.get_SegmentCount(), 3u);
    EXPECT_EQ(place.Word(first, 4), kPayload);
    EXPECT_EQ(place.Word(first + 1, 4), 1u);
    EXPECT_EQ(place.Word(first, 5), kPayload + 1);
    EXPECT_EQ(place.Word(first, 6), kPayload + 1);  // the tag of a new value is its length
    EXPECT_EQ(place.Word(first + 1, 5), 0u);

    // Shortening keeps the first segment, counts exactly and zeroes what it gives up.
    file.put_ValueLength(first, 10);
    EXPECT_EQ(file.get_SegmentCount(), 2u);
    EXPECT_EQ(place.Word(first, 4), 10u);
    EXPECT_EQ(place.Word(first, 0), 0u);
    for (u32 at = 10; at < kPayload; at += 4) {
        // Rounds up to whole words: at 10 it reads payload offset 12, because the word at 8 still
        // holds bytes of the value.
        ASSERT_EQ(place.ReadU32(file.get_SegmentOffset(first) + 36 + at - at % 4 + (at % 4 ? 4 : 0)), 0u) << at;
    }
    // Growing again must not bring back old bytes, which would happen if shortening changed only
    // the length.
    file.put_ValueLength(first, 400);
    EXPECT_EQ(place.Read(first), value.substr(0, 10) + std::string(390, '\0'));
    // Length 0 empties the value without deleting it: the first segment stays and its number
    // remains usable.
    file.put_ValueLength(first, 0);
    EXPECT_EQ(file.get_ValueLength(first), 0u);
    EXPECT_EQ(place.Word(first, 4), 0u);
    EXPECT_EQ(place.Read(empty), "");
}

TEST(SegmentFile, WritesPartsInPlaceAndFillsGapsWithZeros) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    std::string value = Bytes(400, 2);
    const u32 first = file.WriteValue(value.data(), 400, 0);
    file.WriteValuePart("0123456789", 10, first, 200);
    value.replace(200, 10, "0123456789");
    EXPECT_EQ(place.Read(first), value);
    EXPECT_EQ(file.get_SegmentCount(), 1u);

    // A new value written at an offset starts with zeros and keeps a sound chain.
    const u32 second = file.WriteValuePart("tail", 4, 0, 2 * kPayload);
    EXPECT_EQ(place.Read(second), std::string(2 * kPayload, '\0') + "tail");
    std::string report;
    // The second string is left empty because Diagnose uses only the keys.
    EXPECT_TRUE(place.Diagnose({{first, value}, {second, ""}}, &report)) << report;
    // Offset 401 would leave a gap behind 400 bytes. Only a new value, written with number 0, may
    // start beyond its end.
    EXPECT_EQ(CodeOf([&] { file.WriteValuePart("x", 1, first, 401); }), err::kSegmentChainTooShort);
}

TEST(SegmentFile, RefusesReadsPastAValueAndNumbersOutsideTheFile) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    const std::string value = Bytes(700, 3);
    // 700 bytes fill segment 1 with 476 and segment 2 with 224, so segment 3 is already outside
    // the file.
    const u32 first = file.WriteValue(value.data(), 700, 0);
    std::string buffer(710, '\0');
    EXPECT_EQ(CodeOf([&] { file.ReadValue(buffer.data(), 710, first); }), err::kSegmentChainTooShort);
    // The start is inside the value but 695 + 10 = 705 passes its end; no shortened read is given.
    EXPECT_EQ(CodeOf([&] { file.ReadValuePart(buffer.data(), 10, first, 695); }), err::kSegmentChainTooShort);
    EXPECT_EQ(CodeOf([&] { file.ReadValuePart(buffer.data(), 1, first, 701); }), err::kSegmentChainTooShort);
    EXPECT_EQ(CodeOf([&] { file.get_SegmentOffset(0); }), err::kSegmentOutOfFile);
    EXPECT_EQ(CodeOf([&] { file.get_ValueLength(3); }), err::kSegmentOutOfFile);
    // Segment 2 is not the start of a value, and its own length word is 0, so even 10 bytes are
    // too many.
    EXPECT_EQ(CodeOf([&] { file.ReadValue(buffer.data(), 10, first + 1); }), err::kSegmentChainTooShort);
    file.ReadValue(buffer.data(), 10, 0);  // value 0 is nothing
    // Deleting nothing or a number outside the file must pass quietly; an exception here would
    // fail the test.
    file.DeleteValue(0);
    file.DeleteValue(99);
    // A length that the file's segments cannot hold is refused before a caller sizes a buffer by it.
    place.WriteU32(file.get_SegmentOffset(first) + 20, 0xFFFFFF00u);
    EXPECT_EQ(CodeOf([&] { file.get_ValueLength(first); }), err::kSegmentChainTooShort);
}

// Three kinds of damage must end in the same error, so a reader can neither circle for ever nor
// run into another value's bytes.
TEST(SegmentFile, StopsAtAChainThatLoopsOrBreaks) {
    struct Case {
        u32 segment;  // 1-based place in a value of three segments
        u32 word;
        u32 value;
    };
    // The third segment leads back to the second; the second ends the chain early; the
    // second names another value as its own.
    for (const Case& c : {Case{3, 0, 2}, Case{2, 0, 0}, Case{2, 2, 7}}) {
        SegmentPlace place;
        SegmentFile& file = *place.segments;
        const std::string value = Bytes(3 * kPayload, 4);
        const u32 first = file.WriteValue(value.data(), u32(value.size()), 0);
        // The value is the first in the file, so its segments are numbered 1, 2 and 3 in order,
        // which the link values in the cases count on.
        const u32 n = first + c.segment - 1;
        place.WriteU32(file.get_SegmentOffset(n) + 4 * c.word, c.value);
        // The value claims more than the chain holds, so that every read must walk past the damage.
        place.WriteU32(file.get_SegmentOffset(first) + 20, 10 * kPayload);
        std::string buffer(10 * kPayload, '\0');
        EXPECT_EQ(CodeOf([&] { file.ReadValue(buffer.data(), u32(buffer.size()), first); }), err::kSegmentChainTooShort)
            << c.segment << " " << c.word;
        // Offset 3 * 476 + 5 = 1433 lies behind the three real segments, so finding the start
        // already means following the damaged link.
        EXPECT_EQ(CodeOf([&] { file.ReadValuePart(buffer.data(), 10, first, 3 * kPayload + 5); }),
                  err::kSegmentChainTooShort);
        EXPECT_EQ(CodeOf([&] { file.WriteValuePart("x", 1, first, 4 * kPayload); }), err::kSegmentChainTooShort);
        std::string report;
        EXPECT_FALSE(place.Diagnose({{first, value}}, &report));
    }
}

TEST(SegmentFile, TakesFreedSegmentsFirstAndCutsFreeOnesAtTheEnd) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    const std::string value = Bytes(100, 5);
    const u32 a = file.WriteValue(value.data(), 100, 0);
    const u32 b = file.WriteValue(value.data(), 100, 0);
    const u32 c = file.WriteValue(value.data(), 100, 0);
    const u32 d = file.WriteValue(value.data(), 100, 0);
    EXPECT_EQ(d, 4u);
    file.DeleteValue(b);
    EXPECT_EQ(file.get_FirstFreeSegment(), b);
    // The freed segment 2 is taken again instead of adding a fifth.
    EXPECT_EQ(file.WriteValue(value.data(), 100, 0), b);
    file.DeleteValue(c);
    // Segment 3 is free but has segment 4 behind it, so the file cannot shrink yet.
    EXPECT_EQ(file.get_SegmentCount(), 4u);
    // Deleting the last value also cuts the free segment before it.
    file.DeleteValue(d);
    EXPECT_EQ(file.get_SegmentCount(), 2u);
    EXPECT_TRUE(file.IsEmptyBuffer());
    EXPECT_EQ(place.Read(a), value);
    file.ResetHeader();
    EXPECT_TRUE(file.get_IsEmpty());
}

TEST(SegmentFile, CompactionStopsWhenAFirstSegmentMovesAndRepointsLaterOnes) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    const std::string small = Bytes(10, 6);
    const std::string large = Bytes(2 * kPayload, 7);
    const u32 a = file.WriteValue(small.data(), 10, 0);            // 1
    const u32 gap = file.WriteValue(small.data(), 10, 0);          // 2
    const u32 b = file.WriteValue(large.data(), 2 * kPayload, 0);  // 3, 4
    file.DeleteValue(gap);
    u32 from = 0;
    // Segment 4, the second of b, moves into 2 and the step goes on; nothing is left free.
    EXPECT_EQ(file.ReleaseTailSegments(5, from), 0u);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(file.get_SegmentCount(), 3u);
    EXPECT_EQ(place.Read(b), large);

    file.DeleteValue(a);
    // Now segment 3, b's first, moves into 1: the owner must rename b.
    EXPECT_EQ(file.ReleaseTailSegments(5, from), 1u);
    EXPECT_EQ(from, b);
    EXPECT_EQ(file.get_SegmentCount(), 2u);
    EXPECT_EQ(place.Read(1), large);
    std::string report;
    EXPECT_TRUE(place.Diagnose({{1, large}}, &report)) << report;
}

TEST(SegmentFile, DiagnosisNamesAMisalignedFileAndASharedSegment) {
    SegmentPlace place;
    SegmentFile& file = *place.segments;
    const std::string value = Bytes(10, 8);
    const u32 a = file.WriteValue(value.data(), 10, 0);
    std::string report;
    // Number 6 is far behind the one segment present. The file length in the message is the header
    // plus that segment: 1024 + 512 = 1536.
    EXPECT_FALSE(place.Diagnose({{a, value}, {a + 5, value}}, &report));
    EXPECT_NE(report.find("\t\t\t\t\tSegment 6 is not found. File length is 1536\n"), std::string::npos) << report;

    // b's chain runs into the second segment of c.
    const std::string full = Bytes(2 * kPayload, 9);
    const u32 c = file.WriteValue(full.data(), 2 * kPayload, 0);
    const u32 b = file.WriteValue(full.data(), 2 * kPayload, 0);
    // c takes segments 2 and 3 and b takes 4 and 5. Changing the link of 4 to 3 makes both chains
    // claim segment 3.
    place.WriteU32(file.get_SegmentOffset(b), c + 1);
    smart_ptr<BitSet> twice(new BitSet(8));
    twice->Append(a);
    twice->Append(c);
    twice->Append(b);
    smart_ptr<TextSink> sink(new TextSink);
    EXPECT_FALSE(file.Diagnose(sink.get(), 4, *twice));
    EXPECT_NE(sink->text.find("\t\t\t\t\tSegment 3 already belongs to OTHER record."), std::string::npos) << sink->text;

    // Leaves 100 bytes behind the last whole segment, so the length after the header is no
    // multiple of 512.
    file.put_Length(1024 + kSize + 100);
    sink = new TextSink;
    EXPECT_FALSE(file.Diagnose(sink.get(), 4, *twice));
    EXPECT_NE(sink->text.find("Length of the segment file is not aligned to the segment size.\n"), std::string::npos);
}

// A segment of 36 bytes is just its header, with no payload, and 0 has not even that. Opening must
// refuse both, although the constructor is given a usable size, because the stored size counts.
TEST(SegmentFile, RefusesToOpenAHeaderWithoutRoomForSegments) {
    for (u32 size : {0u, 36u}) {
        SegmentPlace place;
        place.WriteU32(0, size);
        place.segments->Close();
        smart_ptr<SegmentFile> again(new SegmentFile(place.place.file.get(), kSize));
        EXPECT_EQ(CodeOf([&] { again->Open(); }), err::kNotADatabaseFile) << size;
    }
}

}  // namespace
}  // namespace kor
