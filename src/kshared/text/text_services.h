#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// ICU's status code, passed through unchanged; 0 is success, negative values are warnings.
using TextStatus = i32;
inline constexpr TextStatus kTextOK = 0;
inline constexpr TextStatus kTextIllegalArgument = 1;
inline constexpr TextStatus kTextBufferOverflow = 15;
inline constexpr bool TextFailed(TextStatus status) noexcept { return status > kTextOK; }

// Compares texts under one locale's rules. Owned by whoever made it; not counted.
class I_Collator {
public:
    virtual ~I_Collator() = default;

    // ICU's collation attribute and value codes.
    virtual i32 GetAttribute(i32 attribute, TextStatus& status) const = 0;
    virtual void SetAttribute(i32 attribute, i32 value, TextStatus& status) = 0;
    // -1, 0 or 1. Lengths of -1 mean zero-terminated.
    virtual i32 Compare(const UChar* text1, i32 length1, const UChar* text2, i32 length2, TextStatus& status) const = 0;
    // The first unit of the first match of `pattern` in `text` under this collator, or null.
    virtual const UChar* Find(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength,
                              TextStatus& status) const = 0;
    virtual bool IsEqual(const I_Collator* other) const = 0;
    // The ICU collator behind it.
    virtual void* get_Handle() const = 0;
};

// Converts between UTF-16 and one 8-bit or multi-byte encoding. Owned by its maker; not counted.
class I_Converter {
public:
    virtual ~I_Converter() = default;

    // The name the converter was opened with.
    virtual const String& get_Name() const = 0;
    virtual bool get_IsNotUTF16() const = 0;
    // ICU's converter type, or -1 when the encoding is unknown.
    virtual i32 get_Type() const = 0;
    virtual i32 get_MaxCharSize() const = 0;
    // Both return the length of the result, which may exceed the capacity.
    virtual i32 FromUnicode(char* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) = 0;
    virtual void ToUnicodeStream(UChar*& target, const UChar* targetLimit, const char*& source, const char* sourceLimit,
                                 bool flush, TextStatus& status) = 0;
    virtual i32 ToUnicode(UChar* destination, i32 capacity, const char* source, i32 length, TextStatus& status) = 0;
};

// A locale: its id, its collators and its case mapping. Owned by its maker; not counted.
class I_Locale {
public:
    virtual ~I_Locale() = default;

    virtual const char* get_LocaleName() const = 0;
    // A new collator for this locale, owned by the caller.
    virtual I_Collator* CreateCollator() const = 0;
    virtual i32 ToLower(UChar* destination, i32 capacity, const UChar* source, i32 length,
                        TextStatus& status) const = 0;
    virtual i32 ToUpper(UChar* destination, i32 capacity, const UChar* source, i32 length,
                        TextStatus& status) const = 0;
};

// Walks the word boundaries of a text, which must outlive it.
class I_BreakIterator : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 251;

    virtual void SetText(const UChar* begin, const UChar* end) = 0;
    virtual i32 First() = 0;
    // The next boundary, or -1 at the end.
    virtual i32 Next() = 0;
};

// The locale settings of a schema object: locale, collation, storage and input/output
// encodings, each its own or inherited from its parent.
class I_Localizable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1004;

    virtual smart_ptr<I_Localizable> get_Parent() const = 0;
    virtual void put_Parent(I_Localizable* parent, bool dropOwnSettings) = 0;

    virtual const char* get_LocaleName() const = 0;
    virtual void put_LocaleName(const String& name) = 0;
    virtual void put_LocaleName(const char* name) = 0;
    virtual i32 get_CollationAttribute(i32 attribute) const = 0;
    virtual void put_CollationAttribute(i32 attribute, i32 value) = 0;
    virtual const String& get_IOEncoding() const = 0;
    virtual void put_IOEncoding(const String& name) = 0;
    virtual void put_IOEncoding(const char* name) = 0;
    virtual const String& get_StorageEncoding() const = 0;
    virtual void put_StorageEncoding(const String& name) = 0;
    virtual void put_StorageEncoding(const char* name) = 0;

    virtual bool get_HasOwnSettings() const = 0;
    virtual bool get_HasOwnLocale() const = 0;
    virtual bool get_HasOwnCollationAttributes() const = 0;
    virtual bool get_IsCollationAttributeOwn(i32 attribute) const = 0;
    virtual bool get_HasOwnStorageEncoding() const = 0;
    virtual bool get_HasOwnIOEncoding() const = 0;
    virtual bool get_IsByteSwapped() const = 0;

    // Borrowed; null converters mean UTF-16 without conversion.
    virtual I_Locale* get_Locale() const = 0;
    virtual I_Collator* get_Collator() const = 0;
    virtual I_Converter* get_StorageConverter() const = 0;
    virtual I_Converter* get_IOConverter() const = 0;

    // Both return the place just after the written text.
    virtual UChar* ConvertToUnicode(const char* source, i32 length, UChar* destination, i32 capacity,
                                    I_Converter* converter) const = 0;
    virtual char* ConvertFromUnicode(const UChar* source, i32 length, char* destination, i32 capacity,
                                     I_Converter* converter) const = 0;

    virtual void AddChild(I_Localizable* child) = 0;
    virtual void RemoveChild(I_Localizable* child) = 0;
};

}  // namespace kor
