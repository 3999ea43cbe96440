#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"

namespace kor {

class I_Converter;

// The body of a `String`: a mutable run of UTF-16 code units, made by the process-wide
// `I_StringFactory`. A length of -1 means "up to the terminating zero" everywhere. An
// `I_String` argument is borrowed, and may be null for an empty text.
class I_String : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1903;

    virtual I_String* clone() const = 0;

    virtual void assign(const char* text, i32 length) = 0;
    virtual void assign(const UChar* text, i32 length) = 0;
    virtual void assign(const I_String* other) = 0;

    virtual int compare(const char* text, i32 length) const = 0;
    virtual int compare(const UChar* text, i32 length) const = 0;
    virtual int compare(const I_String* other) const = 0;
    virtual int caseCompare(const char* text, i32 length, u32 options) const = 0;
    virtual int caseCompare(const UChar* text, i32 length, u32 options) const = 0;
    virtual int caseCompare(const I_String* other, u32 options) const = 0;
    virtual bool startsWith(const I_String* other) const = 0;
    virtual bool endsWith(const I_String* other) const = 0;

    virtual i32 capacity() const = 0;
    virtual i32 length() const = 0;
    virtual bool isEmpty() const = 0;
    virtual const UChar* c_str() const = 0;
    // Room for at least `minLength` units; the old text is not kept when the buffer grows.
    virtual UChar* getBuffer(i32 minLength) = 0;
    virtual i32 releaseBuffer(i32 newLength) = 0;
    // Hands the buffer to the caller, who frees it with `delete[]`.
    virtual UChar* detachBuffer() = 0;

    // The text in an 8-bit encoding (null: the default one), kept until the next call.
    virtual const char* getBufferA(const char* encoding) = 0;
    virtual char* getBufferANew(i32 size) = 0;
    virtual i32 releaseBufferA(i32 length) = 0;
    virtual char* detachBufferA() = 0;

    virtual void setInt(i32 value) = 0;
    virtual void setUInt(u32 value) = 0;
    virtual void setLLong(i64 value) = 0;
    virtual void setULLong(u64 value) = 0;
    virtual void setUIntAsHex(u32 value) = 0;
    virtual void setLLongAsHex(i64 value) = 0;
    virtual void setDouble(double value) = 0;
    virtual void addInt(i32 value) = 0;
    virtual void addUInt(u32 value) = 0;
    virtual void addLLong(i64 value) = 0;
    virtual void addULLong(u64 value) = 0;
    virtual void addDouble(double value) = 0;
    virtual i32 parseInt() const = 0;
    virtual u32 parseUInt() const = 0;
    virtual i64 parseLLong() const = 0;
    virtual u64 parseULLong() const = 0;
    virtual double parseDouble() const = 0;

    virtual void append(UChar unit) = 0;
    virtual void append(const char* text, i32 length) = 0;
    virtual void append(const UChar* text, i32 length) = 0;
    virtual void append(const I_String* other) = 0;

    // New bodies, returned with a count of 0.
    virtual I_String* substring(i32 start, i32 count) const = 0;
    virtual I_String* left(i32 count) const = 0;
    virtual I_String* right(i32 count) const = 0;

    virtual void insert(i32 position, const I_String* other) = 0;
    virtual void remove(i32 start, i32 count) = 0;
    virtual void clear() = 0;
    virtual void reverse() = 0;
    virtual bool truncate(i32 length) = 0;
    virtual void trim() = 0;
    virtual void replace(i32 start, i32 count, const I_String* other) = 0;
    virtual void toUpper() = 0;
    virtual void toLower() = 0;

    virtual i32 find(const UChar* pattern, i32 start) const = 0;
    virtual i32 find(UChar unit, i32 start) const = 0;
    virtual i32 findLast(UChar unit) const = 0;
    virtual i32 findFirstOf(const char* set, i32 start) const = 0;
    virtual i32 findFirstOf(const UChar* set, i32 start) const = 0;
    virtual i32 find(const I_String* other) const = 0;

    virtual UChar charAt(i32 index) const = 0;
    virtual void setCharAt(i32 index, UChar unit) = 0;

    virtual void addXmlEncoding() = 0;
    virtual void removeXmlEncoding() = 0;
    virtual void escape(UChar unit) = 0;
};

// Makes string bodies. The engine installs its own with `InitBackpointers`.
class I_StringFactory : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1904;

    virtual I_String* Create(u32 capacity, char fill, i32 count) = 0;
    virtual I_String* Create(u32 capacity, UChar fill, i32 count) = 0;
    virtual I_String* Create(const char* text, i32 length, I_Converter* converter) = 0;
    virtual I_String* Create(const char* text, i32 length, const char* encoding) = 0;
    virtual I_String* Create(const UChar* text, i32 length) = 0;
    virtual I_String* Create(const UChar* begin, const UChar* end) = 0;
    virtual I_String* Create(const UChar* text) = 0;
};

// A UTF-16 text with value semantics. Copies clone the body; an empty `String` has no
// body until it is first changed. Narrow text given without an encoding is UTF-8.
class KSHARED_API String {
public:
    static I_StringFactory* sFactory;
    // Forgets every cached resource of the string machinery.
    static void Cleanup();

    String() noexcept = default;
    String(const UChar* text, i32 length = -1);
    String(const UChar* begin, const UChar* end);
    String(std::u16string_view text);
    String(const char* text, i32 length = -1, const char* encoding = nullptr);
    String(const char* text, i32 length, I_Converter* converter);
    String(u32 capacity, UChar fill, i32 count);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const UChar* text);
    String& operator=(const char* text);
    ~String();

    // A front over a body that the caller made; takes its own reference.
    static String FromBody(I_String* body);
    I_String* get_Body() const noexcept { return mBody.get(); }

    i32 length() const noexcept;
    i32 capacity() const noexcept;
    bool isEmpty() const noexcept { return length() == 0; }
    // The text, zero-terminated; never null.
    const UChar* c_str() const noexcept;
    const UChar* begin() const noexcept { return c_str(); }
    const UChar* end() const noexcept { return c_str() + length(); }
    std::u16string_view view() const noexcept { return {c_str(), static_cast<size_t>(length())}; }
    std::u16string toU16() const { return std::u16string(view()); }
    // The text as UTF-8.
    std::string toUTF8() const;

    UChar* getBuffer(i32 minLength);
    i32 releaseBuffer(i32 newLength = -1);
    UChar* detachBuffer();
    const char* getBufferA(const char* encoding = nullptr) const;
    char* getBufferANew(i32 size);
    i32 releaseBufferA(i32 length = -1);
    char* detachBufferA();

    // Code point order, without collation.
    int compare(const String& other) const;
    int compare(const UChar* text, i32 length = -1) const;
    int compare(const char* text, i32 length = -1) const;
    // Ignores letter case; 0 on equality. `options` are ICU's case-folding options.
    int caseCompare(const String& other, u32 options = 0) const;
    int caseCompare(const UChar* text, i32 length = -1, u32 options = 0) const;
    int caseCompare(const char* text, i32 length = -1, u32 options = 0) const;
    // False for an equal string: only a strictly shorter one is a prefix or suffix.
    bool startsWith(const String& other) const;
    bool endsWith(const String& other) const;

    String& assign(const UChar* text, i32 length = -1);
    String& assign(const char* text, i32 length = -1);
    String& append(UChar unit);
    String& append(const UChar* text, i32 length = -1);
    String& append(const char* text, i32 length = -1);
    String& append(const String& other);
    String& operator+=(const String& other) { return append(other); }
    String& operator+=(const UChar* text) { return append(text); }
    String& operator+=(const char* text) { return append(text); }
    String& operator+=(UChar unit) { return append(unit); }

    String substring(i32 start, i32 count = -1) const;
    String left(i32 count) const;
    String right(i32 count) const;
    String& insert(i32 position, const String& other);
    String& remove(i32 start, i32 count);
    void clear();
    String& reverse();
    bool truncate(i32 length);
    String& trim();
    String& replace(i32 start, i32 count, const String& other);
    String& toUpper();
    String& toLower();

    // 0-based positions; -1 when absent.
    i32 find(const UChar* pattern, i32 start = 0) const;
    i32 find(UChar unit, i32 start = 0) const;
    i32 find(const String& other) const;
    i32 findLast(UChar unit) const;
    i32 findFirstOf(const char* set, i32 start = 0) const;
    i32 findFirstOf(const UChar* set, i32 start = 0) const;

    // 0xFFFF past the end.
    UChar charAt(i32 index) const;
    UChar operator[](i32 index) const { return charAt(index); }
    void setCharAt(i32 index, UChar unit);

    String& addXmlEncoding();
    String& removeXmlEncoding();
    String& escape(UChar unit);

    String& setInt(i32 value);
    String& setUInt(u32 value);
    String& setLLong(i64 value);
    String& setULLong(u64 value);
    String& setUIntAsHex(u32 value);
    String& setLLongAsHex(i64 value);
    String& setDouble(double value);
    String& addInt(i32 value);
    String& addUInt(u32 value);
    String& addLLong(i64 value);
    String& addULLong(u64 value);
    String& addDouble(double value);
    i32 parseInt() const;
    u32 parseUInt() const;
    i64 parseLLong() const;
    u64 parseULLong() const;
    double parseDouble() const;

    // Exact equality, by code units.
    friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept;

private:
    I_String& body();
    smart_ptr<I_String> mBody;
};

KSHARED_API String operator+(const String& a, const String& b);

}  // namespace kor
