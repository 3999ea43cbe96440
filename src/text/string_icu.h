#pragma once

#include <memory>

#include "kshared/base/string.h"
#include "kshared/base/unknown.h"

namespace kor {

class StToUTF16;

// The engine's string body: a growable UTF-16 buffer worked on with ICU's string routines.
//
// With a buffer, length < capacity and buffer[length] is 0; without one both are 0. The
// narrow buffer holds the last 8-bit copy asked for, and goes with the next one.
class String_ICU final : public Unknown_Imp<I_String> {
public:
    String_ICU() = default;
    String_ICU(const UChar* text, i32 length);
    String_ICU(const char* text, i32 length, const char* encoding);
    String_ICU(const char* text, i32 length, I_Converter* converter);
    String_ICU(const String_ICU& other);
    // `count` copies of `fill` in room for `capacity` units; the count is cut to the capacity.
    String_ICU(u32 capacity, UChar fill, i32 count);

    I_String* clone() const override;

    void assign(const char* text, i32 length) override;
    void assign(const UChar* text, i32 length) override;
    void assign(const I_String* other) override;

    int compare(const char* text, i32 length) const override;
    int compare(const UChar* text, i32 length) const override;
    int compare(const I_String* other) const override;
    int caseCompare(const char* text, i32 length, u32 options) const override;
    int caseCompare(const UChar* text, i32 length, u32 options) const override;
    int caseCompare(const I_String* other, u32 options) const override;
    bool startsWith(const I_String* other) const override;
    bool endsWith(const I_String* other) const override;

    i32 capacity() const override { return mCapacity; }
    i32 length() const override { return mLength; }
    bool isEmpty() const override { return mLength == 0; }
    const UChar* c_str() const override { return mBuffer.get(); }
    UChar* getBuffer(i32 minLength) override;
    i32 releaseBuffer(i32 newLength) override;
    UChar* detachBuffer() override;

    const char* getBufferA(const char* encoding) override;
    char* getBufferANew(i32 size) override;
    i32 releaseBufferA(i32 length) override;
    char* detachBufferA() override;

    void setInt(i32 value) override;
    void setUInt(u32 value) override;
    void setLLong(i64 value) override;
    void setULLong(u64 value) override;
    void setUIntAsHex(u32 value) override;
    void setLLongAsHex(i64 value) override;
    void setDouble(double value) override;
    void addInt(i32 value) override;
    void addUInt(u32 value) override;
    void addLLong(i64 value) override;
    void addULLong(u64 value) override;
    void addDouble(double value) override;
    i32 parseInt() const override;
    u32 parseUInt() const override;
    i64 parseLLong() const override;
    u64 parseULLong() const override;
    double parseDouble() const override;

    void append(UChar unit) override;
    void append(const char* text, i32 length) override;
    void append(const UChar* text, i32 length) override;
    void append(const I_String* other) override;

    I_String* substring(i32 start, i32 count) const override;
    I_String* left(i32 count) const override;
    I_String* right(i32 count) const override;

    void insert(i32 position, const I_String* other) override;
    void remove(i32 start, i32 count) override;
    void clear() override;
    void reverse() override;
    bool truncate(i32 length) override;
    void trim() override;
    void replace(i32 start, i32 count, const I_String* other) override;
    void toUpper() override;
    void toLower() override;

    i32 find(const UChar* pattern, i32 start) const override;
    i32 find(UChar unit, i32 start) const override;
    i32 findLast(UChar unit) const override;
    i32 findFirstOf(const char* set, i32 start) const override;
    i32 findFirstOf(const UChar* set, i32 start) const override;
    i32 find(const I_String* other) const override;

    UChar charAt(i32 index) const override;
    void setCharAt(i32 index, UChar unit) override;

    void addXmlEncoding() override;
    void removeXmlEncoding() override;
    void escape(UChar unit) override;

private:
    // Puts `source` (length -1: up to its zero) in place of `count` units from `start`.
    void Replace(i32 start, i32 count, const UChar* source, i32 sourceLength);
    // A fresh buffer of `capacity` units, the old text not kept.
    void Allocate(i32 capacity);
    void Adopt(std::unique_ptr<UChar[]> buffer, i32 capacity, i32 length) noexcept;
    void SetText(const UChar* text, i32 length);
    void SetText(StToUTF16& converted);
    void AssignNumberText(const UChar* text, const UChar* end, bool append);
    void MapCase(bool upper);
    int CompareTo(const UChar* text, i32 length) const;

    std::unique_ptr<UChar[]> mBuffer;
    i32 mCapacity = 0;
    i32 mLength = 0;
    std::unique_ptr<char[]> mNarrow;
    i32 mNarrowCapacity = 0;
};

}  // namespace kor
