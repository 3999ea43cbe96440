#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "exchange/xml/dumpable_xml.h"
#include "exchange/xml/file_signature.h"
#include "kor/dump.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"
#include "kshared/base/unknown.h"

namespace kor {

class I_FileIterator;
class StreamConverter;

// The dumper of one XML document: it owns the stream's encoding and the document frame, and
// while a document is read, the parser and the stack of element handlers. A dumper serves one
// dump or one load and is then released; the caller owns and closes the file.
class I_Dumper : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 454;

    virtual u16 get_IndentLevel() const = 0;
    virtual void put_IndentLevel(u16 level) = 0;
    // With a reference added.
    virtual smart_ptr<I_FileIterator> get_Stream() const = 0;
    // Writes the whole document of the handler's object.
    virtual void DoDump(const smart_ptr<I_Dumpable>& handler) = 0;
    // Reads the whole document into the handler's object.
    virtual void Load(const smart_ptr<I_Dumpable>& handler) = 0;
    // Both answer the level before the change.
    virtual u16 IncIndentLevel() = 0;
    virtual u16 DecIndentLevel() = 0;
};

// What every dumper keeps: the stream, the handler being loaded, the text being assembled, the
// indentation level and the line-end kind.
class Dumper : public Unknown_Imp<I_Dumper> {
public:
    u16 get_IndentLevel() const override { return mIndentLevel; }
    void put_IndentLevel(u16 level) override { mIndentLevel = level; }
    smart_ptr<I_FileIterator> get_Stream() const override;
    u16 IncIndentLevel() override { return mIndentLevel++; }
    u16 DecIndentLevel() override { return mIndentLevel--; }

protected:
    Dumper(const smart_ptr<I_FileIterator>& stream, u32 lineEnd);
    ~Dumper() override;

    smart_ptr<I_Dumpable> mHandler;  // set by `Load`
    smart_ptr<I_FileIterator> mStream;
    std::u16string mText;  // the text of the element being written
    u16 mIndentLevel = 0;
    u32 mLineEnd = 0;  // 0 and 2 CR LF, 1 and 3 LF, any other nothing
};

// The XML dumper. Text goes out element by element: each writer appends one element to the
// text buffer and calls `FlushText`, which converts it into the stream's encoding; the bytes
// reach the stream in large blocks. Reading feeds the parser large pieces of the file through
// one converter state, and routes its events to the handler on top of the handler stack.
//
// The parser refuses some characters that the writer puts into the document as they are or as
// character references: controls other than TAB, LF and CR, U+FFFE and U+FFFF, and lone
// surrogates. The reader masks them before the parser and restores them before any handler
// sees a name, an attribute or a text, so they read back unchanged.
class Dumper_XML : public Dumper {
public:
    // The data kind that a dump can write: 1, 2 or 3; any other fails with `xFeatureError`
    // 0x0A502 and the kind in decimal. The dump entry points call it before the file is made.
    static void CheckDataKind(EDumpData data);

    bool get_IsFormatted() const noexcept { return mFormatted; }
    // Set for an object that holds encrypted data: a document with records then says in a
    // comment before its root that they stand deciphered in it.
    void put_HoldsEncryptedData(bool holds) noexcept { mHoldsEncryptedData = holds; }

    // ---- text primitives of the element writers

    // ASCII text of the writer: markup and names of elements and attributes.
    void WriteText(const char* text);
    void WriteText(std::u16string_view text);
    // Text escaped by the rule of `String::addXmlEncoding`: "&", "<", ">" and the controls
    // become references.
    void WriteEscapedText(std::u16string_view text);
    // An attribute value: escaped as above, and the quotation mark as a reference too.
    void WriteAttributeValue(std::u16string_view text);
    void WriteNumber(u32 value);
    void WriteNumber(i32 value);
    // When formatted, the indentation of the current level: one TAB per level.
    void WriteIndent();
    // When formatted, `count` line ends of the line-end kind.
    void WriteLineEnds(u32 count);
    // Converts the text buffer into the stream's encoding and empties it.
    void FlushText();

    // ---- the handler stack while reading

    // `handler` receives every event from now on, until it pushes another handler or pops
    // itself. The stack borrows it.
    void PushHandler(Dumpable_XML* handler);
    // Removes the top handler; the one below, or the root callbacks, take the events again.
    void PopHandler();

    // True while the parser reports the text of a CDATA section.
    bool get_InCData() const noexcept;

    void Load(const smart_ptr<I_Dumpable>& handler) override;

protected:
    // For writing: stores the values and sets up the output converter.
    Dumper_XML(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, u32 lineEnd, String encoding);
    // For reading: reads the byte-order mark and sets up the input converter. The stream must
    // stand on a readable file.
    Dumper_XML(const smart_ptr<I_FileIterator>& stream, String encoding);
    ~Dumper_XML() override;

    // Sets up the converter of the encoding `name` (none for UTF-16 little-endian).
    void InitEncoding(const String& name, bool forReading);
    // Reads the byte-order mark, leaves the stream behind it and sets up the input converter by
    // it, or else by the encoding given.
    void DetectEncoding();
    // Writes the byte-order mark of the encoding directly to the stream.
    void WriteSignature();
    // The callbacks for elements that no pushed handler takes; the user data is the dumper.
    virtual void GetRootHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text,
                                 void*& userData) = 0;

    // The document: signature, the declaration when given, the root element (its start tag
    // with `rootAttributes`, written as they stand) around the handler's parts by data kind,
    // the root end tag with no line end after it.
    void WriteDocument(I_Dumpable& handler, const char* declaration, const char* root,
                       std::u16string_view rootAttributes = {});

    bool mFormatted = false;
    bool mHoldsEncryptedData = false;
    EDumpData mData = static_cast<EDumpData>(0xFFFFFFFFu);  // -1 when reading
    String mEncoding;

private:
    struct Reader;  // the parser, the handler stack, the input converter and the masking

    friend class Dumper_XML_Database;

    // Writes the converted bytes out; `last` ends the converter's stream first.
    void WriteBytes(bool last);
    // The root database handler is the caller's: the stack holds no reference of it.
    void PushUnownedHandler(Dumpable_XML* handler);
    // The parser of a load, unless one is there: `xInsufficientError` 0x53502 when it cannot be made.
    void CreateParser();
    // Installs the callbacks of a handler, or the root callbacks, as the parser's.
    void SetHandlers(Dumpable_XML* handler);
    void SetRootHandlers();
    // Feeds the whole file to the parser, converted, masked and in large pieces; the last
    // piece is marked final.
    void ParseFile();
    // `xXMLParserError` 0x87000: the parser's message, its line and its column.
    [[noreturn]] void ThrowParseError();
    // What a handler threw, under its own code, with the line and column it was thrown at.
    [[noreturn]] void ThrowHandlerFailure();

    std::unique_ptr<StreamConverter> mConverter;  // null: UTF-16 as it lies in memory
    std::string mBytes;                           // converted text not yet written
    std::unique_ptr<Reader> mReader;              // made by the reading constructor
};

// The document of a whole database, root element "Database", after an XML declaration.
class Dumper_XML_Database final : public Dumper_XML {
public:
    Dumper_XML_Database(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, u32 lineEnd,
                        String encoding)
        : Dumper_XML(stream, data, formatted, lineEnd, std::move(encoding)) {}
    Dumper_XML_Database(const smart_ptr<I_FileIterator>& stream, String encoding)
        : Dumper_XML(stream, std::move(encoding)) {}

    void DoDump(const smart_ptr<I_Dumpable>& handler) override;

protected:
    // "Database" pushes the loaded handler when it is a database handler; the rest is ignored.
    // Its attributes DateFormat, DateSeparator and TimeSeparator, the date settings the values
    // are written in, are put on a database that is open already, which takes no description:
    // its caller puts the database's own back.
    void GetRootHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text,
                         void*& userData) override;

private:
    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
};

// The document of one table, root element "BaseObject", with no declaration. The handler must
// be a table handler: `DoDump` fails with `xInternalError` 0x99513 otherwise.
class Dumper_XML_Table final : public Dumper_XML {
public:
    Dumper_XML_Table(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, u32 lineEnd,
                     const char* encoding)
        : Dumper_XML(stream, data, formatted, lineEnd, String(encoding)) {}
    Dumper_XML_Table(const smart_ptr<I_FileIterator>& stream, const char* encoding)
        : Dumper_XML(stream, String(encoding)) {}

    void DoDump(const smart_ptr<I_Dumpable>& handler) override;

protected:
    // "BaseObjectDesc" and "BaseObjectData", at any depth outside a pushed handler, push the
    // loaded handler with a reference added when it is a table handler; the rest is ignored.
    void GetRootHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text,
                         void*& userData) override;

private:
    // The root "BaseObject" carries the date settings its dates and times are written in, as
    // the attributes DateFormat (0 MDY, 1 DMY, 2 YMD), DateSeparator and TimeSeparator; the load
    // reads them in those settings, and the caller puts the database's own back.
    static void StartElement(void* userData, const UChar* name, const UChar** attributes);
};

}  // namespace kor
