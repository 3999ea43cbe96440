/*
 * Gathers all output in one string, in the order of the calls, so that a test can compare it as a
 * whole.
 */
#pragma once

#include <string>

#include "kshared/base/utf8.h"
#include "kshared/io/stream.h"

namespace kor::test {

// An output stream that keeps what it is given, UTF-16 text as UTF-8.
class MemoryStream final : public Unknown_Imp<I_OStream> {
public:
    std::string text;
    int flushes = 0;

    void Write(const void* data, u32 count) override { text.append(static_cast<const char*>(data), count); }
    // A negative length reads up to the terminating zero; any other length takes exactly that many
    // characters.
    void WriteText(const char* t, i32 length = -1) override {
        text += length < 0 ? std::string(t) : std::string(t, static_cast<size_t>(length));
    }
    // The length counts UTF-16 units, while the text grows by UTF-8 bytes.
    void WriteText(const UChar* t, i32 length = -1) override {
        text += Utf16ToUtf8(length < 0 ? std::u16string_view(t) : std::u16string_view(t, static_cast<size_t>(length)));
    }
    void WriteChar(char c) override { text += c; }
    void WriteNumber(i64 value) override { text += std::to_string(value); }
    void WriteUNumber(u64 value) override { text += std::to_string(value); }
    void Flush() override { ++flushes; }
    u32 get_Indent() const override { return mIndent; }
    void put_Indent(u32 level) override { mIndent = level; }
    // The line break comes first: an indent of 2 appends a newline and two spaces.
    void WriteIndent() override { text += '\n' + std::string(mIndent, ' '); }

private:
    u32 mIndent = 0;
};

}  // namespace kor::test
