/*
 * Writes XML elements through a shared `Dumper_XML` and helps handlers read them back. For
 * writing, `TakeDumper` must have succeeded first, as the `WriteElement` functions use `mDumper`
 * unchecked; they put a whole element on one line, while `ElementScope` and `IndentScope` wrap
 * nested content by their lifetimes. For reading, `ElementRecognizer` turns an element name into
 * an id, attributes are fetched by position, and `IgnoreHandler` stays in place until the end tag
 * of the element it skips.
 */
#include "exchange/xml/dumpable_xml.h"

#include <algorithm>
#include <exception>
#include <string>
#include <type_traits>

#include "exchange/xml/dumper_xml.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// Folds only the case of the first letter, so T and t share group 116. This merely narrows the
// search; the names themselves are compared exactly, case included. Group 0 means that no name can
// match.
constexpr u32 GroupOf(UChar first) noexcept {
    if (first >= u'A' && first <= u'Z') return first - u'A' + u'a';
    return first < 128 ? first : 0;  // no name of a level starts outside ASCII
}

}  // namespace

// ---------------------------------------------------------------- ElementRecognizer

ElementRecognizer::ElementRecognizer(std::initializer_list<ElementName> names) : mNames(names) {
    // Sorts by group alone, not by whole name. The sort is stable, so within a group the names are
    // tried in the order they were listed.
    std::stable_sort(mNames.begin(), mNames.end(), [](const ElementName& a, const ElementName& b) {
        return GroupOf(static_cast<unsigned char>(a.name[0])) < GroupOf(static_cast<unsigned char>(b.name[0]));
    });
    u32 next = 0;
    // The names of group g stand from `mGroupStart[g]` up to, not including, `mGroupStart[g + 1]`;
    // the loop runs to `kGroups` itself so that the last group has an end too. With field, file
    // and table, entry 102 (f) is 0, entries 103 to 116 (t) are 2 and entry 117 is 3.
    for (u32 group = 0; group <= kGroups; ++group) {
        while (next < mNames.size() && GroupOf(static_cast<unsigned char>(mNames[next].name[0])) < group) ++next;
        mGroupStart[group] = static_cast<u16>(next);
    }
}

i32 ElementRecognizer::operator()(const UChar* name) const noexcept {
    if (name == nullptr || *name == 0) return Dumpable_XML::kUnknownElement;
    const u32 group = GroupOf(*name);
    if (group == 0) return Dumpable_XML::kUnknownElement;
    // An empty group has equal start and end, so the loop is skipped and the name is unknown.
    for (u32 i = mGroupStart[group]; i < mGroupStart[group + 1]; ++i)
        if (Dumpable_XML::IsName(name, mNames[i].name)) return mNames[i].id;
    return Dumpable_XML::kUnknownElement;
}

// ---------------------------------------------------------------- Dumpable_XML

smart_ptr<I_Dumper> Dumpable_XML::get_Dumper() const { return smart_ptr<I_Dumper>(mDumper); }

// Another kind of dumper, or null, gives false and leaves `mDumper` null, even if one was held
// before.
bool Dumpable_XML::TakeDumper(const smart_ptr<I_Dumper>& dumper) noexcept {
    mDumper = dynamic_cast<Dumper_XML*>(dumper.get());
    return mDumper != nullptr;
}

// Neither pointer may be null. A shorter name needs no test of its own: its closing 0 differs from
// the other's next character, as with ab against abc.
bool Dumpable_XML::IsName(const UChar* name, const char* ascii) noexcept {
    for (;; ++name, ++ascii) {
        if (*name != static_cast<unsigned char>(*ascii)) return false;
        if (*name == 0) return true;
    }
}

// The value goes out as it stands, without escaping, so it must hold no markup characters. The
// other overloads escape text.
void Dumpable_XML::WriteElement(const char* name, const char* value) {
    mDumper->WriteIndent();
    mDumper->WriteText("<");
    mDumper->WriteText(name);
    mDumper->WriteText(">");
    mDumper->WriteText(value);
    mDumper->WriteText("</");
    mDumper->WriteText(name);
    mDumper->WriteText(">");
    mDumper->WriteLineEnds(1);
    mDumper->FlushText();
}

template <class Value>
void Dumpable_XML::WriteValueElement(const char* name, const Value& value) {
    mDumper->WriteIndent();
    mDumper->WriteText("<");
    mDumper->WriteText(name);
    mDumper->WriteText(">");
    // Decided at compile time, so `WriteNumber` is never compiled for a text view. Text must
    // arrive as exactly `std::u16string_view` to be escaped, which is why the overloads convert it
    // first.
    if constexpr (std::is_same_v<Value, std::u16string_view>)
        mDumper->WriteEscapedText(value);
    else
        mDumper->WriteNumber(value);
    mDumper->WriteText("</");
    mDumper->WriteText(name);
    mDumper->WriteText(">");
    mDumper->WriteLineEnds(1);
    mDumper->FlushText();
}

void Dumpable_XML::WriteElement(const char* name, u32 value) { WriteValueElement(name, value); }
void Dumpable_XML::WriteElement(const char* name, i32 value) { WriteValueElement(name, value); }
// Null is written like empty text: a start tag directly followed by its end tag.
void Dumpable_XML::WriteElement(const char* name, const UChar* value) {
    WriteValueElement(name, value != nullptr ? std::u16string_view(value) : std::u16string_view());
}
void Dumpable_XML::WriteElement(const char* name, std::u16string_view value) { WriteValueElement(name, value); }
void Dumpable_XML::WriteElement(const char* name, const String& value) { WriteValueElement(name, value.view()); }

// For names known only at run time as UTF-16. The name is written unescaped, the value escaped.
void Dumpable_XML::WriteElement(const UChar* name, const UChar* value) {
    const std::u16string_view tag = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    mDumper->WriteIndent();
    mDumper->WriteText("<");
    mDumper->WriteText(tag);
    mDumper->WriteText(">");
    mDumper->WriteEscapedText(value != nullptr ? std::u16string_view(value) : std::u16string_view());
    mDumper->WriteText("</");
    mDumper->WriteText(tag);
    mDumper->WriteText(">");
    mDumper->WriteLineEnds(1);
    mDumper->FlushText();
}

void Dumpable_XML::WriteElement(const UChar* name, i32 value) {
    const std::u16string_view tag = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    mDumper->WriteIndent();
    mDumper->WriteText("<");
    mDumper->WriteText(tag);
    mDumper->WriteText(">");
    mDumper->WriteNumber(value);
    mDumper->WriteText("</");
    mDumper->WriteText(tag);
    mDumper->WriteText(">");
    mDumper->WriteLineEnds(1);
    mDumper->FlushText();
}

// Appends instead of assigning, so text that arrives in several calls is joined: "ab" and then "c"
// give "abc". A length of zero or less adds nothing.
void Dumpable_XML::CollectText(String& buffer, const UChar* text, int length) {
    if (length > 0) buffer.append(text, length);
}

// Positions count from 0. For id, 7, name, x, null, position 1 returns x and position 2 returns
// null. The name is checked before a pair is stepped over, so the walk does not pass the closing
// null.
const UChar* Dumpable_XML::AttributeAt(const UChar** attributes, u32 position) noexcept {
    if (attributes == nullptr) return nullptr;
    // Names and values alternate up to a null entry; a pair is there only when its name is.
    for (u32 i = 0; i < position; ++i, attributes += 2)
        if (attributes[0] == nullptr) return nullptr;
    return attributes[0] != nullptr ? attributes[1] : nullptr;
}

const UChar* Dumpable_XML::RequireAttributeAt(const UChar** attributes, u32 position, const char* element) {
    const UChar* value = AttributeAt(attributes, position);
    // Only an absent attribute is an error; one with an empty value is returned. The message
    // counts from 1, so position 0 is reported as attribute 1.
    if (value == nullptr) {
        std::string text = "missing attribute ";
        text += std::to_string(position + 1);
        text += " of element ";
        text += element;
        throw xXMLParserError(err::kXMLParseFailed, text.c_str());
    }
    return value;
}

// ---------------------------------------------------------------- ElementScope

namespace {

void WriteAttribute(Dumper_XML& dumper, const char* name, std::u16string_view value) {
    dumper.WriteText(name);
    dumper.WriteText("=\"");
    dumper.WriteAttributeValue(value);
    dumper.WriteText("\"");
}

void WriteAttribute(Dumper_XML& dumper, const char* name, u32 value) {
    dumper.WriteText(name);
    dumper.WriteText("=\"");
    dumper.WriteNumber(value);
    dumper.WriteText("\"");
}

// Leaves the tag open for attributes. `CloseTag` must follow; it also ends the line and flushes.
void OpenTag(Dumper_XML& dumper, const char* name) {
    dumper.WriteIndent();
    dumper.WriteText("<");
    dumper.WriteText(name);
}

void CloseTag(Dumper_XML& dumper) {
    dumper.WriteText(">");
    dumper.WriteLineEnds(1);
    dumper.FlushText();
}

}  // namespace

// Notes how many exceptions are in flight now, for the destructor to compare with. If writing the
// start tag throws, the object was never built, its destructor does not run and no end tag is
// written.
ElementScope::ElementScope(Dumper_XML* dumper, const char* name)
    : mDumper(dumper), mName(name), mUncaught(std::uncaught_exceptions()) {
    OpenTag(*mDumper, name);
    CloseTag(*mDumper);
}

ElementScope::ElementScope(Dumper_XML* dumper, const char* name, const char* attribute, XmlText value)
    : mDumper(dumper), mName(name), mUncaught(std::uncaught_exceptions()) {
    OpenTag(*mDumper, name);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute, value.view);
    CloseTag(*mDumper);
}

ElementScope::ElementScope(Dumper_XML* dumper, const char* name, const char* attribute1, XmlText value1,
                           const char* attribute2, XmlText value2)
    : mDumper(dumper), mName(name), mUncaught(std::uncaught_exceptions()) {
    OpenTag(*mDumper, name);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute1, value1.view);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute2, value2.view);
    CloseTag(*mDumper);
}

ElementScope::ElementScope(Dumper_XML* dumper, const char* name, const char* attribute1, XmlText value1,
                           const char* attribute2, XmlText value2, const char* attribute3, u32 value3,
                           const char* attribute4, XmlText value4, const char* attribute5, u32 value5,
                           const char* attribute6, u32 value6, const char* attribute7, u32 value7,
                           const char* attribute8, u32 value8)
    : mDumper(dumper), mName(name), mUncaught(std::uncaught_exceptions()) {
    // Formatted, the tag takes three lines; the second and third stand twice as deep as the first.
    OpenTag(*mDumper, name);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute1, value1.view);
    // The space before the line end keeps the attributes apart even when no line end is written.
    mDumper->WriteText(" ");
    mDumper->WriteLineEnds(1);
    mDumper->WriteIndent();
    mDumper->WriteIndent();
    WriteAttribute(*mDumper, attribute2, value2.view);
    mDumper->WriteText(" ");
    mDumper->WriteLineEnds(1);
    mDumper->WriteIndent();
    mDumper->WriteIndent();
    WriteAttribute(*mDumper, attribute3, value3);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute4, value4.view);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute5, value5);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute6, value6);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute7, value7);
    mDumper->WriteText(" ");
    WriteAttribute(*mDumper, attribute8, value8);
    CloseTag(*mDumper);
}

// Destructors are noexcept by default; this one writes and may throw, which would otherwise end
// the program.
ElementScope::~ElementScope() noexcept(false) {
    // Compared with the count at construction, not with zero: a scope built while another
    // exception is being handled by unwinding still writes its end tag when it ends normally.
    if (std::uncaught_exceptions() > mUncaught) return;  // the dump is failing already
    mDumper->WriteIndent();
    mDumper->WriteText("</");
    mDumper->WriteText(mName);
    mDumper->WriteText(">");
    mDumper->WriteLineEnds(1);
    mDumper->FlushText();
}

// ---------------------------------------------------------------- IndentScope

IndentScope::IndentScope(const smart_ptr<I_Dumper>& dumper) : mDumper(dumper) { mDumper->IncIndentLevel(); }

// Also runs when an exception leaves the block. Declared after an `ElementScope` in the same
// block, this scope is destroyed first, so the end tag stands at the depth of its start tag.
IndentScope::~IndentScope() { mDumper->DecIndentLevel(); }

// ---------------------------------------------------------------- IgnoreHandler

IgnoreHandler::IgnoreHandler(const String& name) : mName(name) {
    if (!mName.isEmpty()) mFirst = mName.c_str()[0];
}

void IgnoreHandler::WriteDescription(const smart_ptr<I_Dumper>&) {}
void IgnoreHandler::WriteData(const smart_ptr<I_Dumper>&) {}

void IgnoreHandler::GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) {
    // With no start or text callback, the skipped element's content is not looked at; end tags
    // still arrive, and `EndElement` picks out its own by name.
    start = nullptr;
    end = &IgnoreHandler::EndElement;
    text = nullptr;
}

void IgnoreHandler::EndElement(void* userData, const UChar* name) {
    auto* self = static_cast<IgnoreHandler*>(userData);
    // The first character is compared before the whole name, which rejects most other end tags
    // cheaply.
    if (name == nullptr || *name != self->mFirst || self->mName.view() != std::u16string_view(name)) return;
    // Popping comes first because `Release` may destroy the handler; nothing may touch `self`
    // after it.
    self->mDumper->PopHandler();
    self->Release();
}

}  // namespace kor
