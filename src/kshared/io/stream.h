#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// A byte stream written by dumps, reports and logs. Dumps indent their lines by a level.
class I_OStream : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1301;

    virtual void Write(const void* data, u32 count) = 0;
    // Narrow text is written as it is; UTF-16 text in the stream's encoding. A length of -1
    // means up to the terminating zero.
    virtual void WriteText(const char* text, i32 length = -1) = 0;
    virtual void WriteText(const UChar* text, i32 length = -1) = 0;
    virtual void WriteChar(char c) = 0;
    virtual void WriteNumber(i64 value) = 0;
    virtual void WriteUNumber(u64 value) = 0;
    virtual void Flush() = 0;

    virtual u32 get_Indent() const = 0;
    virtual void put_Indent(u32 level) = 0;
    // A line break followed by the current indentation.
    virtual void WriteIndent() = 0;
};

// A byte stream read by loaders.
class I_IStream : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1302;

    // The bytes moved; fewer at the end.
    virtual u32 Read(void* data, u32 count) = 0;
    virtual bool get_IsEnd() const = 0;
};

}  // namespace kor
