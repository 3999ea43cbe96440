/*
 * Gathers written text in a buffer of 8192 bytes in front of a file and passes reads straight to
 * that file. The text, number and indentation methods all end in the one raw write, which decides
 * between buffering and writing through. A flush hands the gathered bytes over in order, and a
 * read does so first. The two factory functions supply an open file, either the caller's own or
 * one made for a location and a mode.
 */
#include "kshared/io/text_stream.h"

#include <charconv>
#include <cstring>

#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/file_win.h"

namespace kor {

namespace {

// Spaces per indentation level of a dump.
constexpr u32 kIndentWidth = 4;
constexpr size_t kBufferSize = 8192;

class TextStream_Base : public virtual I_TextStream {
public:
    explicit TextStream_Base(smart_ptr<I_File> file) : mFile(std::move(file)) { mBuffer.reserve(kBufferSize); }

    ~TextStream_Base() override {
        // A destructor cannot report the failure; whoever needs to know flushes first.
        try {
            Flush();
        } catch (...) {
        }
    }

    smart_ptr<I_File> get_File() const override { return mFile; }

    void Write(const void* data, u32 count) override {
        // Text that would overflow the buffer pushes the older text out first, which keeps the
        // order: with 8000 bytes held, 200 more flush the 8000 and are then buffered alone.
        if (mBuffer.size() + count > kBufferSize) Flush();
        // A block this large skips the buffer, which is empty by now: anything held would have
        // made the sum exceed the limit and been flushed.
        if (count >= kBufferSize) {
            mFile->Write(data, count);
            return;
        }
        mBuffer.append(static_cast<const char*>(data), count);
    }

    void WriteText(const char* text, i32 length) override {
        if (text == nullptr) return;
        // Any negative length, not just -1, means up to the terminating zero.
        Write(text, length < 0 ? static_cast<u32>(std::strlen(text)) : static_cast<u32>(length));
    }

    void WriteText(const UChar* text, i32 length) override {
        if (text == nullptr) return;
        const std::u16string_view units =
            length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(length));
        const std::string utf8 = Utf16ToUtf8(units);
        Write(utf8.data(), static_cast<u32>(utf8.size()));
    }

    void WriteChar(char c) override { Write(&c, 1); }

    void WriteNumber(i64 value) override {
        // The longest results, the lowest i64 with its sign and the highest u64, take 20
        // characters, so the conversion cannot run out of room. It adds no terminating zero, hence
        // the length taken from `end`.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Write(digits, static_cast<u32>(end - digits));
    }

    void WriteUNumber(u64 value) override {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Write(digits, static_cast<u32>(end - digits));
    }

    void Flush() override {
        if (mBuffer.empty()) return;
        // Emptied first: a failing write must not be repeated by the destructor.
        std::string pending;
        // If the write below throws, the swapped-out text is lost to the stream, and the next
        // flush starts from an empty buffer.
        pending.swap(mBuffer);
        mBuffer.reserve(kBufferSize);
        mFile->Write(pending.data(), static_cast<u32>(pending.size()));
        mFile->Flush();
    }

    u32 get_Indent() const override { return mIndent; }
    void put_Indent(u32 level) override { mIndent = level; }

    void WriteIndent() override {
        WriteChar('\n');
        // Level 2 gives a line break and 8 spaces.
        for (u32 i = 0; i < mIndent * kIndentWidth; ++i) WriteChar(' ');
    }

    u32 Read(void* data, u32 count) override {
        // Sends gathered text to the file first, so the read does not overtake earlier writes.
        Flush();
        return mFile->Read(data, count);
    }

    // Text still waiting in the buffer counts as not being at the end, whatever the file's
    // position.
    bool get_IsEnd() const override { return mBuffer.empty() && mFile->get_Pos() >= mFile->get_Length(); }

private:
    smart_ptr<I_File> mFile;
    std::string mBuffer;
    u32 mIndent = 0;
};

using TextStream = Unknown_Over<TextStream_Base, I_TextStream, I_OStream, I_IStream>;

}  // namespace

smart_ptr<I_TextStream> CreateTextStream(I_File* file) {
    if (file == nullptr) throw xInternalError(err::kNullArgument, "CreateTextStream");
    if (!file->get_IsOpen()) file->Open();
    return smart_ptr<I_TextStream>(new TextStream(smart_ptr<I_File>(file)));
}

smart_ptr<I_TextStream> CreateTextStream(I_Location* location, TextStreamMode mode) {
    if (location == nullptr) throw xInternalError(err::kNullArgument, "CreateTextStream");
    smart_ptr<FileWin> file(new FileWin(location));
    // This matters for `kAppend`: `Create` refuses links through its own open mode, and a
    // read-only open follows them.
    file->put_RefuseLinks(true);
    switch (mode) {
        case TextStreamMode::kWrite:
            file->Create();
            break;
        case TextStreamMode::kAppend:
            if (file->get_Exists()) {
                file->Open();
                // Opening alone would not do for appending; the position has to be moved behind
                // the existing bytes.
                file->put_Pos(file->get_Length());
            } else {
                file->Create();
            }
            break;
        case TextStreamMode::kRead:
            // Must come before `Open`, which would otherwise try for write access and an exclusive
            // lock, and so be refused while others read the file.
            file->put_ReadOnly(true);
            file->Open();
            break;
    }
    return smart_ptr<I_TextStream>(new TextStream(smart_ptr<I_File>(std::move(file))));
}

}  // namespace kor
