/*
 * Gathers everything written to it in one public string, which DumpOf returns after letting a node
 * dump itself into a fresh stream at indent level 0.
 */
#pragma once

// A stream that keeps what a dump writes, for tests of dumps.

#include <cstring>
#include <string>

#include "kor/node.h"
#include "kshared/base/string.h"
#include "kshared/io/stream.h"

namespace kor::test {

// Collects what a dump writes, as UTF-8.
class MemoryStream final : public Unknown_Imp<I_OStream> {
public:
    std::string text;

    void Write(const void* data, u32 count) override { text.append(static_cast<const char*>(data), count); }
    // A negative length means the text ends at its terminator; a null text writes nothing.
    void WriteText(const char* t, i32 length = -1) override {
        if (t != nullptr) text.append(t, length < 0 ? std::strlen(t) : static_cast<size_t>(length));
    }
    // The length counts UTF-16 units, not the bytes appended.
    void WriteText(const UChar* t, i32 length = -1) override {
        if (t != nullptr) text += String(t, length).toUTF8();
    }
    void WriteChar(char c) override { text += c; }
    void WriteNumber(i64 value) override { text += std::to_string(value); }
    void WriteUNumber(u64 value) override { text += std::to_string(value); }
    void Flush() override {}
    u32 get_Indent() const override { return mIndent; }
    void put_Indent(u32 level) override { mIndent = level; }
    // Breaks the line first and then indents by four blanks a level: level 2 appends a newline and
    // 8 blanks.
    void WriteIndent() override {
        text += '\n';
        text.append(4 * mIndent, ' ');
    }

private:
    u32 mIndent = 0;
};

inline std::string DumpOf(I_Node& node) {
    MemoryStream stream;
    node.Dump(stream);
    return stream.text;
}

}  // namespace kor::test
