#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/io/file.h"
#include "kshared/io/location.h"
#include "text/stream_converter.h"

namespace kor::ksql {

// The text file a dump is written to: the mark of its encoding, then the UTF-16 text handed to
// it, converted or as UTF-16 little-endian, in large blocks.
class DumpTextOutput {
public:
    // Opens the converter; the file is made by `Create`.
    DumpTextOutput(const smart_ptr<I_Location>& location, const String& encoding);
    ~DumpTextOutput();
    DumpTextOutput(const DumpTextOutput&) = delete;
    DumpTextOutput& operator=(const DumpTextOutput&) = delete;

    // Makes the file, cutting an existing one, and writes the mark.
    void Create();

    // 8-bit literal text; the writer's literals are ASCII.
    void Append(const char* text) {
        for (; *text != 0; ++text) mText.push_back(static_cast<unsigned char>(*text));
        SpillIfLarge();
    }
    void Append(std::u16string_view text) {
        mText.append(text);
        SpillIfLarge();
    }
    void Append(char16_t c) { mText.push_back(c); }
    void AppendNumber(u64 number);

    // Writes out the text held so far.
    void Flush() { Write(false); }
    // Writes the rest and closes the file.
    void Close();

private:
    void SpillIfLarge() {
        if (mText.size() >= kBlockUnits) Write(false);
    }
    void Write(bool last);

    static constexpr size_t kBlockUnits = 1 << 16;

    smart_ptr<I_Location> mLocation;
    std::string mEncoding;
    std::unique_ptr<StreamConverter> mConverter;  // null: UTF-16 little-endian
    smart_ptr<I_File> mFile;
    std::u16string mText;
    std::string mBytes;
};

// The text of a dump file, decoded by its mark, or else by the encoding name given, in large
// blocks. An empty name without a mark reads UTF-8.
class DumpTextInput {
public:
    // Opens the file and chooses the decoding; the file's failures reach the caller.
    DumpTextInput(const smart_ptr<I_Location>& location, const String& encoding);
    ~DumpTextInput();
    DumpTextInput(const DumpTextInput&) = delete;
    DumpTextInput& operator=(const DumpTextInput&) = delete;

    // The next character; false at the end of the file or at a character 0.
    bool Next(char16_t& c) {
        if (mPosition == mText.size() && !Fill()) return false;
        c = mText[mPosition++];
        if (c == 0) {
            mEnded = true;
            mText.clear();
            mPosition = 0;
            return false;
        }
        return true;
    }

    void Close();

private:
    bool Fill();

    static constexpr u32 kBlockBytes = 1 << 16;

    smart_ptr<I_File> mFile;
    std::unique_ptr<StreamConverter> mConverter;  // null: UTF-16 little-endian
    std::u16string mText;
    size_t mPosition = 0;
    std::string mBytes;
    std::string mCarry;  // an odd byte of UTF-16 left from the block before
    bool mEnded = false;
};

}  // namespace kor::ksql
