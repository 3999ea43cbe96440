/*
 * Implements String as a handle on a text body that the engine's string factory makes. An empty
 * string may have no body at all, so reading methods answer for that case themselves and only pass
 * the call on when a body exists. Methods that must write go through body(), which makes an empty
 * one on demand. Making a body needs String::sFactory to be set; without it Factory() throws,
 * while strings without a body can still be created and read.
 */
#include "kshared/base/string.h"

#include <cstring>

#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/text/conversion.h"

namespace kor {

namespace {

// Shared by two errors: no factory is set, and the factory or a body answered null instead of a
// new body.
constexpr u32 kErrNoStringFactory = 0x53502;
// A count beyond the end of the text; clear() relies on the body's `remove` stopping at the end.
constexpr i32 kToTheEnd = 0x7FFFFFFF;

I_StringFactory& Factory() {
    if (String::sFactory == nullptr)
        throw xWordedError(kErrNoStringFactory,
                           u"The engine is not started: KestrolanInit starts it, and nothing "
                           u"of the engine is used after KestrolanShutDown.");
    return *String::sFactory;
}

// A new body from the factory, adopted; a null answer means its memory ran out.
smart_ptr<I_String> Adopt(I_String* body) {
    if (body == nullptr) throw xInsufficientError(kErrNoStringFactory);
    return smart_ptr<I_String>(body);
}

// A positive length is taken at its word: one zero unit with length 1 is a text of one unit, not
// an empty one. Only a negative length looks at the first unit.
bool IsEmptyText(const UChar* text, i32 length) noexcept {
    return text == nullptr || length == 0 || (length < 0 && *text == 0);
}

bool IsEmptyText(const char* text, i32 length) noexcept {
    return text == nullptr || length == 0 || (length < 0 && *text == 0);
}

}  // namespace

I_StringFactory* String::sFactory = nullptr;

// Afterwards Factory() throws again, so no new body can be made until sFactory is set once more.
void String::Cleanup() {
    internal::ForgetConverters();
    sFactory = nullptr;
}

String::String(const UChar* text, i32 length) {
    // Empty input leaves mBody null and does not touch the factory, so empty strings can be made
    // before the engine is started.
    if (!IsEmptyText(text, length)) mBody = Adopt(Factory().Create(text, length));
}

String::String(const UChar* begin, const UChar* end) {
    // A reversed or empty range gives an empty string rather than an error.
    if (begin != nullptr && end > begin) mBody = Adopt(Factory().Create(begin, end));
}

String::String(std::u16string_view text) {
    // The length is passed because a view need not end in a zero unit.
    if (!text.empty()) mBody = Adopt(Factory().Create(text.data(), static_cast<i32>(text.size())));
}

String::String(const char* text, i32 length, const char* encoding) {
    if (!IsEmptyText(text, length)) mBody = Adopt(Factory().Create(text, length, encoding));
}

String::String(const char* text, i32 length, I_Converter* converter) {
    if (!IsEmptyText(text, length)) mBody = Adopt(Factory().Create(text, length, converter));
}

// Unlike the other constructors this one makes a body even when `count` is 0, which operator+ uses
// to reserve room before it appends.
String::String(u32 capacity, UChar fill, i32 count) : mBody(Adopt(Factory().Create(capacity, fill, count))) {}

String::String(const String& other) {
    // Clones the body; copying the smart_ptr would make both strings share one text, and a change
    // to one would show in the other. An empty source needs no body, even if it has one.
    if (!other.isEmpty()) mBody = Adopt(other.mBody->clone());
}

String::String(String&& other) noexcept = default;

String& String::operator=(const String& other) {
    if (this == &other) return *this;
    if (other.isEmpty()) {
        clear();
    } else if (mBody) {
        // An existing body takes over the new text, so the factory is not needed for this; only a
        // string without a body clones the source.
        mBody->assign(other.mBody.get());
    } else {
        mBody = Adopt(other.mBody->clone());
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    mBody = std::move(other.mBody);
    return *this;
}

String& String::operator=(const UChar* text) { return assign(text); }
String& String::operator=(const char* text) { return assign(text); }

String::~String() = default;

// Takes the body as it is; a null one gives an empty string.
String String::FromBody(I_String* body) {
    String s;
    s.mBody = smart_ptr<I_String>(body);
    return s;
}

I_String& String::body() {
    // The cast selects the UTF-16 overload of Create, as a bare nullptr would fit the narrow one
    // too.
    if (!mBody) mBody = Adopt(Factory().Create(static_cast<const UChar*>(nullptr), 0));
    return *mBody;
}

i32 String::length() const noexcept { return mBody ? mBody->length() : 0; }
i32 String::capacity() const noexcept { return mBody ? mBody->capacity() : 0; }

// Never null: a missing body, or one that answers null, gives a static empty text.
const UChar* String::c_str() const noexcept {
    const UChar* text = mBody ? mBody->c_str() : nullptr;
    return text != nullptr ? text : u"";
}

std::string String::toUTF8() const { return Utf16ToUtf8(view()); }

// Makes a body when there is none, since the caller is going to write into it. releaseBuffer makes
// none and answers 0 without one.
UChar* String::getBuffer(i32 minLength) { return body().getBuffer(minLength); }
i32 String::releaseBuffer(i32 newLength) { return mBody ? mBody->releaseBuffer(newLength) : 0; }
UChar* String::detachBuffer() { return mBody ? mBody->detachBuffer() : nullptr; }

const char* String::getBufferA(const char* encoding) const {
    const char* text = mBody ? mBody->getBufferA(encoding) : nullptr;
    return text != nullptr ? text : "";
}

char* String::getBufferANew(i32 size) { return body().getBufferANew(size); }
i32 String::releaseBufferA(i32 length) { return mBody ? mBody->releaseBufferA(length) : length; }
char* String::detachBufferA() { return mBody ? mBody->detachBufferA() : nullptr; }

// The bodies order empty texts themselves, so a missing body only needs the same answers.
int String::compare(const String& other) const {
    // isEmpty() also covers the missing body, so mBody may be used below. The body of `other` can
    // still be missing, and then the body's compare is handed null.
    if (isEmpty()) return other.isEmpty() ? 0 : -1;
    return mBody->compare(other.mBody.get());
}

int String::compare(const UChar* text, i32 length) const {
    if (isEmpty()) return IsEmptyText(text, length) ? 0 : -1;
    return mBody->compare(text, length);
}

int String::compare(const char* text, i32 length) const {
    if (isEmpty()) return IsEmptyText(text, length) ? 0 : -1;
    return mBody->compare(text, length);
}

int String::caseCompare(const String& other, u32 options) const {
    if (isEmpty()) return other.isEmpty() ? 0 : -1;
    return mBody->caseCompare(other.mBody.get(), options);
}

int String::caseCompare(const UChar* text, i32 length, u32 options) const {
    if (isEmpty()) return IsEmptyText(text, length) ? 0 : -1;
    return mBody->caseCompare(text, length, options);
}

int String::caseCompare(const char* text, i32 length, u32 options) const {
    if (isEmpty()) return IsEmptyText(text, length) ? 0 : -1;
    return mBody->caseCompare(text, length, options);
}

// An empty string starts with nothing, not even another empty string, while a non-empty one starts
// with the empty string. endsWith follows the same rule.
bool String::startsWith(const String& other) const {
    if (isEmpty()) return false;
    return other.isEmpty() || mBody->startsWith(other.mBody.get());
}

bool String::endsWith(const String& other) const {
    if (isEmpty()) return false;
    return other.isEmpty() || mBody->endsWith(other.mBody.get());
}

String& String::assign(const UChar* text, i32 length) {
    if (IsEmptyText(text, length)) {
        // Empties the text but keeps the body for later use.
        clear();
    } else {
        body().assign(text, length);
    }
    return *this;
}

String& String::assign(const char* text, i32 length) {
    if (IsEmptyText(text, length)) {
        clear();
    } else {
        body().assign(text, length);
    }
    return *this;
}

String& String::append(UChar unit) {
    body().append(unit);
    return *this;
}

String& String::append(const UChar* text, i32 length) {
    // Appending nothing returns early, so a string without a body stays without one.
    if (!IsEmptyText(text, length)) body().append(text, length);
    return *this;
}

String& String::append(const char* text, i32 length) {
    if (!IsEmptyText(text, length)) body().append(text, length);
    return *this;
}

String& String::append(const String& other) {
    if (other.isEmpty()) return *this;
    // A string appended to itself is copied first, so that the body does not read from the text it
    // is changing. insert and replace do the same.
    if (this == &other) {
        const String copy(other);
        body().append(copy.mBody.get());
    } else {
        body().append(other.mBody.get());
    }
    return *this;
}

String String::substring(i32 start, i32 count) const {
    if (isEmpty()) return String();
    // The temporary from Adopt lives until the end of the full expression, so the body is still
    // held while FromBody builds its own smart_ptr from the raw pointer. A null answer throws in
    // Adopt. left and right work alike.
    return FromBody(Adopt(mBody->substring(start, count)).get());
}

String String::left(i32 count) const {
    if (isEmpty()) return String();
    return FromBody(Adopt(mBody->left(count)).get());
}

String String::right(i32 count) const {
    if (isEmpty()) return String();
    return FromBody(Adopt(mBody->right(count)).get());
}

String& String::insert(i32 position, const String& other) {
    if (other.isEmpty()) return *this;
    if (this == &other) {
        const String copy(other);
        body().insert(position, copy.mBody.get());
    } else {
        body().insert(position, other.mBody.get());
    }
    return *this;
}

String& String::remove(i32 start, i32 count) {
    // Without a body there is nothing to take away, so none is made; reverse, trim, the case
    // changes and the XML methods follow the same pattern.
    if (mBody) mBody->remove(start, count);
    return *this;
}

void String::clear() {
    if (mBody) mBody->remove(0, kToTheEnd);
}

String& String::reverse() {
    if (mBody) mBody->reverse();
    return *this;
}

// False without a body, whatever the length.
bool String::truncate(i32 length) { return mBody && mBody->truncate(length); }

String& String::trim() {
    if (mBody) mBody->trim();
    return *this;
}

// An empty `other` is not skipped as in insert, because the `count` units at `start` still have to
// go. The body then gets the other body pointer, which may be null.
String& String::replace(i32 start, i32 count, const String& other) {
    if (this == &other) {
        const String copy(other);
        body().replace(start, count, copy.mBody.get());
    } else {
        body().replace(start, count, other.mBody.get());
    }
    return *this;
}

String& String::toUpper() {
    if (mBody) mBody->toUpper();
    return *this;
}

String& String::toLower() {
    if (mBody) mBody->toLower();
    return *this;
}

i32 String::find(const UChar* pattern, i32 start) const { return mBody ? mBody->find(pattern, start) : -1; }
i32 String::find(UChar unit, i32 start) const { return mBody ? mBody->find(unit, start) : -1; }
// An empty pattern is never found: the answer is -1, not 0.
i32 String::find(const String& other) const { return mBody && !other.isEmpty() ? mBody->find(other.mBody.get()) : -1; }
i32 String::findLast(UChar unit) const { return mBody ? mBody->findLast(unit) : -1; }
i32 String::findFirstOf(const char* set, i32 start) const { return mBody ? mBody->findFirstOf(set, start) : -1; }
i32 String::findFirstOf(const UChar* set, i32 start) const { return mBody ? mBody->findFirstOf(set, start) : -1; }

// Without a body the answer is 0xFFFF, which Unicode reserves as a noncharacter, so it cannot be
// mistaken for a zero unit in the text.
UChar String::charAt(i32 index) const { return mBody ? mBody->charAt(index) : UChar(0xFFFF); }

void String::setCharAt(i32 index, UChar unit) {
    // Without a body there is no position to write to, and the call does nothing.
    if (mBody) mBody->setCharAt(index, unit);
}

String& String::addXmlEncoding() {
    if (mBody) mBody->addXmlEncoding();
    return *this;
}

String& String::removeXmlEncoding() {
    if (mBody) mBody->removeXmlEncoding();
    return *this;
}

String& String::escape(UChar unit) {
    if (mBody) mBody->escape(unit);
    return *this;
}

// The number methods from here to addDouble go through body(), because a number has to be written
// even when the string had no body before.
String& String::setInt(i32 value) {
    body().setInt(value);
    return *this;
}
String& String::setUInt(u32 value) {
    body().setUInt(value);
    return *this;
}
String& String::setLLong(i64 value) {
    body().setLLong(value);
    return *this;
}
String& String::setULLong(u64 value) {
    body().setULLong(value);
    return *this;
}
String& String::setUIntAsHex(u32 value) {
    body().setUIntAsHex(value);
    return *this;
}
String& String::setLLongAsHex(i64 value) {
    body().setLLongAsHex(value);
    return *this;
}
String& String::setDouble(double value) {
    body().setDouble(value);
    return *this;
}
String& String::addInt(i32 value) {
    body().addInt(value);
    return *this;
}
String& String::addUInt(u32 value) {
    body().addUInt(value);
    return *this;
}
String& String::addLLong(i64 value) {
    body().addLLong(value);
    return *this;
}
String& String::addULLong(u64 value) {
    body().addULLong(value);
    return *this;
}
String& String::addDouble(double value) {
    body().addDouble(value);
    return *this;
}

// The parse methods give 0 without a body and otherwise leave the reading to it.
i32 String::parseInt() const { return mBody ? mBody->parseInt() : 0; }
u32 String::parseUInt() const { return mBody ? mBody->parseUInt() : 0; }
i64 String::parseLLong() const { return mBody ? mBody->parseLLong() : 0; }
u64 String::parseULLong() const { return mBody ? mBody->parseULLong() : 0; }
double String::parseDouble() const { return mBody ? mBody->parseDouble() : 0; }

// The class's friend declaration carries no export of its own; hosts order strings too.
KSHARED_API std::strong_ordering operator<=>(const String& a, const String& b) noexcept { return a.compare(b) <=> 0; }

String operator+(const String& a, const String& b) {
    // With one side empty the result is a plain copy of the other, and no joint buffer is needed.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    // Asks for room for both texts at once with no fill units: "ab" and "cde" ask for 5. The
    // appends below pass lengths, so zero units inside a text are kept.
    String result(static_cast<u32>(a.length() + b.length()), UChar(0), 0);
    result.append(a.c_str(), a.length());
    result.append(b.c_str(), b.length());
    return result;
}

}  // namespace kor
