#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"
#include "kshared/base/unknown.h"

namespace kor {

class I_Dumper;
class Dumper_XML;

// The parser's events, in the parser's own forms. Names, attribute values and text arrive as
// UTF-16 with every character of the document restored, masked ones included. The user data is
// the handler that asked for the events.
//
// The attribute list holds names and values alternately and ends with a null entry.
using StartElementCallback = void (*)(void* userData, const UChar* name, const UChar** attributes);
using EndElementCallback = void (*)(void* userData, const UChar* name);
// `length` counts UTF-16 code units; the text is not terminated.
using CharacterDataCallback = void (*)(void* userData, const UChar* text, int length);

// An element handler of an XML dump: it writes the elements of one level (a database, a
// table, a field or a link) and, while a dump is read, receives the parser's events for them.
class I_Dumpable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 453;

    // The handler's dumper with a reference added; null when it has none.
    virtual smart_ptr<I_Dumper> get_Dumper() const = 0;
    // Writes the structure part of the handler's object.
    virtual void WriteDescription(const smart_ptr<I_Dumper>& dumper) = 0;
    // Writes the records part of the handler's object.
    virtual void WriteData(const smart_ptr<I_Dumper>& dumper) = 0;
    // The handler's three callbacks. A null one means that the parser reports no such event
    // while the handler is on top of the handler stack.
    virtual void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) = 0;
};

// One element name of a level and the id the level gives it.
struct ElementName {
    const char* name;  // ASCII
    i32 id;            // positive
};

// The recognising function of one level: from an element name to its id, exactly and with
// case. The first code unit picks the group of names to compare, an upper-case letter and its
// lower-case form the same group; a name the level does not know gives -1.
//
// Made once per level, as a static of the level's source file.
class ElementRecognizer {
public:
    ElementRecognizer(std::initializer_list<ElementName> names);

    i32 operator()(const UChar* name) const noexcept;

private:
    static constexpr u32 kGroups = 128;  // by the first unit, ASCII folded to lower case

    std::vector<ElementName> mNames;  // ordered by group
    u16 mGroupStart[kGroups + 1] = {};
};

// The base of every element handler: its count and its dumper, the value elements it writes
// and the reading conventions the levels share.
class Dumpable_XML : public Unknown_Imp<I_Dumpable> {
public:
    // The current element of a level handler: 0 none, -1 a name the level does not know,
    // positive an element id of the level.
    static constexpr i32 kNoElement = 0;
    static constexpr i32 kUnknownElement = -1;

    smart_ptr<I_Dumper> get_Dumper() const override;

    // Set by `Dumper_XML::PushHandler` when the handler is pushed for reading.
    Dumper_XML* get_DumperXML() const noexcept { return mDumper; }
    void put_Dumper(Dumper_XML* dumper) noexcept { mDumper = dumper; }

    // Whether an element name equals an ASCII name, exactly and with case.
    static bool IsName(const UChar* name, const char* ascii) noexcept;

    // Text collection: appends a chunk of an element's text. The parser hands one element's text
    // over in several chunks (at the ends of its pieces, at line ends and at character
    // references); every chunk is kept.
    static void CollectText(String& buffer, const UChar* text, int length);

    // The value of the attribute at `position` (0 the first) of a start tag's attribute list, or
    // null when the list holds fewer attributes. Names are not looked at.
    static const UChar* AttributeAt(const UChar** attributes, u32 position) noexcept;
    // The same, but a missing attribute fails the load: `xXMLParserError` 0x87000 naming the
    // element.
    static const UChar* RequireAttributeAt(const UChar** attributes, u32 position, const char* element);

protected:
    ~Dumpable_XML() override = default;

    // The start of `WriteDescription` and `WriteData` of every level: the dumper is taken as an
    // XML dumper and kept; false, and nothing is to be written, when it is not one.
    bool TakeDumper(const smart_ptr<I_Dumper>& dumper) noexcept;

    // One value element on a line of its own: indentation, start tag, value, end tag, line end.
    // UTF-16 values are escaped once here (`String::addXmlEncoding`), so a writer passes them as
    // they are; 8-bit values are the writer's own ASCII words and go out unchanged; numbers are
    // written in decimal.
    void WriteElement(const char* name, const char* value);
    void WriteElement(const char* name, u32 value);
    void WriteElement(const char* name, i32 value);
    void WriteElement(const char* name, const UChar* value);
    void WriteElement(const char* name, std::u16string_view value);
    void WriteElement(const char* name, const String& value);
    void WriteElement(const UChar* name, const UChar* value);
    void WriteElement(const UChar* name, i32 value);

    Dumper_XML* mDumper = nullptr;  // not owned

private:
    template <class Value>
    void WriteValueElement(const char* name, const Value& value);
};

// A UTF-16 text given to the writers: a pointer (null is the empty text), a view or a `String`.
struct XmlText {
    XmlText(const UChar* text) noexcept : view(text != nullptr ? std::u16string_view(text) : std::u16string_view()) {}
    XmlText(std::u16string_view text) noexcept : view(text) {}
    XmlText(const std::u16string& text) noexcept : view(text) {}
    XmlText(const String& text) noexcept : view(text.view()) {}

    std::u16string_view view;
};

// One element while it is written: the constructor writes the start tag with its attributes,
// the destructor the end tag. The indentation level stays as it is.
//
// Attribute values are escaped (`String::addXmlEncoding`, and the quotation mark as a character
// reference), numbers written in decimal. When an exception leaves the writer, the end tag is
// not written, so that no second failure meets the first.
class ElementScope {
public:
    ElementScope(Dumper_XML* dumper, const char* name);
    ElementScope(Dumper_XML* dumper, const char* name, const char* attribute, XmlText value);
    ElementScope(Dumper_XML* dumper, const char* name, const char* attribute1, XmlText value1, const char* attribute2,
                 XmlText value2);
    // The start tag spread over three lines when formatted: the first attribute, the second,
    // then the rest.
    ElementScope(Dumper_XML* dumper, const char* name, const char* attribute1, XmlText value1, const char* attribute2,
                 XmlText value2, const char* attribute3, u32 value3, const char* attribute4, XmlText value4,
                 const char* attribute5, u32 value5, const char* attribute6, u32 value6, const char* attribute7,
                 u32 value7, const char* attribute8, u32 value8);
    ~ElementScope() noexcept(false);
    ElementScope(const ElementScope&) = delete;
    ElementScope& operator=(const ElementScope&) = delete;

private:
    Dumper_XML* mDumper;  // not owned
    const char* mName;    // a literal of the writer
    int mUncaught;        // exceptions in flight when the element began
};

// One level deeper for the children of an element, while it lives.
class IndentScope {
public:
    explicit IndentScope(const smart_ptr<I_Dumper>& dumper);
    ~IndentScope();
    IndentScope(const IndentScope&) = delete;
    IndentScope& operator=(const IndentScope&) = delete;

private:
    smart_ptr<I_Dumper> mDumper;
};

// Skips one element with everything inside it: nothing reaches another handler until the
// first end tag of the same name, where it pops and releases itself.
class IgnoreHandler final : public Dumpable_XML {
public:
    explicit IgnoreHandler(const String& name);

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override;
    void WriteData(const smart_ptr<I_Dumper>& dumper) override;
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override;

private:
    static void EndElement(void* userData, const UChar* name);

    String mName;
    u16 mFirst = 0;  // the first code unit of the name
};

}  // namespace kor
