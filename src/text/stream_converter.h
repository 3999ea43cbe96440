#pragma once

#include <string>
#include <string_view>

#include "kshared/base/types.h"

struct UConverter;

namespace kor {

// One converter state of ICU kept for a whole file, so that a character split between two
// blocks and the marks of encodings that write one at each reset come out as in one piece.
class StreamConverter {
public:
    // What `FromUnicode` does with a character the encoding lacks, or a lone surrogate outside
    // UTF-16: writes the encoding's substitute, or refuses the text.
    enum class EUnmappable { kSubstituted, kRefused };

    // Throws `xFeatureError` 0x0A000 with the name when no converter knows it.
    explicit StreamConverter(const char* name, EUnmappable unmappable = EUnmappable::kSubstituted);
    ~StreamConverter();
    StreamConverter(const StreamConverter&) = delete;
    StreamConverter& operator=(const StreamConverter&) = delete;

    // Appends the bytes of `text` to `bytes`; `last` ends the stream. A refused character
    // throws `xFeatureError` 0x0A000 naming it and the encoding.
    void FromUnicode(std::u16string_view text, bool last, std::string& bytes);
    // Appends the decoded text of `bytes` to `text`, keeping an incomplete character for the
    // next call; `last` ends the stream. Bytes that form no character, and a character cut
    // by the end, throw `xFeatureError` 0x0A000 naming them and their place in the stream.
    void ToUnicode(std::string_view bytes, bool last, std::u16string& text);
    // Whether the encoding is UTF-16 big-endian.
    bool IsUtf16BigEndian() const;

private:
    [[noreturn]] void RefuseCharacter() const;
    // `position` counts the bytes of the stream up to the end of the refused ones.
    [[noreturn]] void RefuseBytes(u64 position) const;

    UConverter* mHandle = nullptr;
    std::string mName;
    u64 mBytesRead = 0;  // given to ToUnicode before the present call
};

// The encoding that a byte-order mark at the start of a file names ("UTF-16LE", "UTF-8" ...),
// given the file's first `count` bytes; its length goes to `markLength`. Null and 0 without a
// mark. Five bytes hold the longest mark, UTF-7's with its closing "-".
const char* DetectFileSignature(const char* head, u32 count, u32& markLength) noexcept;

// Whether an encoding name is one of the spellings "UTF-16", "UTF16", "UTF-16LE" and "UTF16LE", in
// any letter case: UTF-16 little-endian, written and read without a converter.
bool IsUtf16LittleEndianName(std::string_view name) noexcept;
// The converter name for an encoding name: the UTF-32 spellings become UTF-32LE, so that a
// converter never writes a mark of its own.
std::string ConverterNameFor(std::string_view name);

}  // namespace kor
