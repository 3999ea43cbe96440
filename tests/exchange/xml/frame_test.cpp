// The XML document frame and the element layer, through handlers of the tests' own: the bytes a
// dump is made of, and what a load hands to the handlers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/xml/dumpable_xml.h"
#include "exchange/xml/dumpable_xml_database.h"
#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/dumper_xml.h"
#include "kshared/io/file_ram.h"
#include "storage/file_iterator.h"
#include "support/code_of.h"

namespace kor {
namespace {

using namespace std::string_view_literals;
using test::CodeOf;

// ---------------------------------------------------------------- bytes and files

std::string Utf16(std::u16string_view text, bool bigEndian) {
    // Writes two bytes per code unit in the order asked for, so the result does not depend on the
    // byte order of the host. A surrogate pair passes as two units and no mark is added; callers
    // prepend it. For '<' (0x003C), little endian gives 3C 00 and big endian gives 00 3C.
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Narrows each unit to one byte, which equals its UTF-8 form just for units below 0x80. Expected
// UTF-8 bytes may therefore be built with it from pure ASCII text alone.
std::string Ascii(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) bytes += static_cast<char>(unit);
    return bytes;
}

// A dump file in memory.
class MemoryFile {
public:
    MemoryFile() : mFile(new File_RAM) { mFile->Create(); }
    // Delegates first so that the file exists before the bytes are written at offset 0.
    explicit MemoryFile(std::string_view bytes) : MemoryFile() {
        mFile->Write(bytes.data(), 0, static_cast<u32>(bytes.size()));
    }

    // The iterator works on the same file object, so what a dumper writes through it shows up in
    // `Bytes`.
    smart_ptr<I_FileIterator> Stream() const { return CreateFileIterator(mFile.get()); }

    // Reads the whole file from offset 0 by its length, wherever a stream on it stands. An empty
    // file gives an empty string, which the tests use to show that nothing was written.
    std::string Bytes() const {
        std::string bytes(static_cast<size_t>(mFile->get_Length()), '\0');
        mFile->Read(bytes.data(), 0, static_cast<u32>(bytes.size()));
        return bytes;
    }

private:
    smart_ptr<I_File> mFile;
};

// ---------------------------------------------------------------- handlers of the tests

// Writes what its script says with the element layer's writers.
class ScriptedDatabase final : public Dumpable_XML_Database {
public:
    using Script = std::function<void(Dumpable_XML&, Dumper_XML&, const smart_ptr<I_Dumper>&)>;

    // Either script may be null; `Run` then leaves that part of the document empty.
    ScriptedDatabase(Script description, Script data)
        : Dumpable_XML_Database(nullptr), mDescription(std::move(description)), mData(std::move(data)) {}

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override { Run(mDescription, dumper); }
    void WriteData(const smart_ptr<I_Dumper>& dumper) override { Run(mData, dumper); }
    // This handler serves dumps alone, so it offers no callbacks for a load.
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override {
        start = nullptr;
        end = nullptr;
        text = nullptr;
    }

    // The writers of the layer, open to the scripts.
    using Dumpable_XML::WriteElement;

private:
    // `TakeDumper` has to come first, because the script is handed `*mDumper`. The same dumper is
    // also passed as the counted pointer, which `IndentScope` takes.
    void Run(const Script& script, const smart_ptr<I_Dumper>& dumper) {
        if (!TakeDumper(dumper) || !script) return;
        script(*this, *mDumper, dumper);
    }

    Script mDescription;
    Script mData;
};

// The cast is unchecked. It holds because the scripts are started by `ScriptedDatabase::Run`,
// which passes `*this` as the handler.
ScriptedDatabase& Scripted(Dumpable_XML& handler) { return static_cast<ScriptedDatabase&>(handler); }

// What a load hands over, as one line of text per event; the chunks of one text are joined, so
// the log does not depend on where the parser cuts them.
struct EventLog {
    // Finished events. Text still being collected waits in `text` and moves here, in braces, at
    // the next tag or at an explicit `FlushText`.
    std::u16string events;
    std::u16string text;

    // `attributes` alternates names and values and ends with a null in the place of a name. A tag
    // E with a="x" and b="y" is logged as <E a=[x] b=[y]>.
    void Start(const UChar* name, const UChar** attributes) {
        // Text that came before the tag has to be written ahead of it, or the log would lose the
        // order of the document.
        FlushText();
        events += u"<";
        events += name;
        for (; *attributes != nullptr; attributes += 2) {
            events += u" ";
            events += attributes[0];
            events += u"=[";
            events += attributes[1];
            events += u"]";
        }
        events += u">";
    }
    void End(const UChar* name) {
        FlushText();
        events += u"</";
        events += name;
        events += u">";
    }
    // Without pending text nothing is added, so an empty {} does not appear in a log. Text that
    // follows the last tag stays pending, which is why the tests flush once more after a load.
    void FlushText() {
        if (text.empty()) return;
        events += u"{" + text + u"}";
        text.clear();
    }
};

// The database handler of a load: logs every event below "Database". Elements named "Skip" are
// skipped with an `IgnoreHandler`, and a start tag named "Boom" throws.
class RecordingDatabase final : public Dumpable_XML_Database {
public:
    RecordingDatabase() : Dumpable_XML_Database(nullptr) {}

    void WriteDescription(const smart_ptr<I_Dumper>&) override {}
    void WriteData(const smart_ptr<I_Dumper>&) override {}
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override {
        start = &Start;
        end = &End;
        text = &Text;
    }

    EventLog log;
    std::u16string cdata;  // the text that arrived inside CDATA sections
    // Called after a start tag is logged and after the "Skip" handling, but not for "Boom", which
    // throws first. Tests use it to push handlers of their own in the middle of a load.
    std::function<void(RecordingDatabase&, const UChar* name)> onStart;

private:
    // A plain callback without an object of its own: `data` is the handler. Logging comes before
    // anything that may throw or push, so a "Boom" tag and the outer "Skip" tag are still found in
    // the log.
    static void Start(void* data, const UChar* name, const UChar** attributes) {
        auto& self = *static_cast<RecordingDatabase*>(data);
        self.log.Start(name, attributes);
        if (IsName(name, "Skip")) {
            auto* skip = new IgnoreHandler(String(u"Skip"));
            // The push hands a reference over along with the raw pointer, so one is added here for
            // it. Compare `RecordingTable::End`, where the handler drops such a reference after
            // its pop.
            skip->AddRef();
            self.mDumper->PushHandler(skip);
        }
        if (IsName(name, "Boom")) throw xValueError(0x62000, "Boom");
        if (self.onStart) self.onStart(self, name);
    }
    // The root callbacks consume the start tag of "Database", but its end tag arrives here. Logs
    // of complete documents therefore end in </Database> without opening it, and that tag is the
    // moment for this handler to pop itself.
    static void End(void* data, const UChar* name) {
        auto& self = *static_cast<RecordingDatabase*>(data);
        self.log.End(name);
        if (IsName(name, "Database")) self.mDumper->PopHandler();
    }
    // The chunk is taken by its length in code units; nothing here relies on a terminator.
    static void Text(void* data, const UChar* text, int length) {
        auto& self = *static_cast<RecordingDatabase*>(data);
        self.log.text.append(text, static_cast<size_t>(length));
        // The flag is asked while the chunk is being delivered, so it describes this chunk. CDATA
        // text goes to both `log` and `cdata`.
        if (self.mDumper->get_InCData()) self.cdata.append(text, static_cast<size_t>(length));
    }
};

// The table handler of a load: logs the table elements the root callbacks give it and pops
// itself, dropping the root's reference, at the end of each.
class RecordingTable final : public Dumpable_XML_Table {
public:
    RecordingTable() : Dumpable_XML_Table(nullptr) {}

    void WriteDescription(const smart_ptr<I_Dumper>& dumper) override {
        // One recognisable element per part lets a test see from the bytes which parts were
        // written, and in which order.
        if (TakeDumper(dumper)) WriteElement("Name", u"t");
    }
    void WriteData(const smart_ptr<I_Dumper>& dumper) override {
        if (TakeDumper(dumper)) WriteElement("Rows", 2u);
    }
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override {
        start = &Start;
        end = &End;
        text = &Text;
    }

    EventLog log;

private:
    static void Start(void* data, const UChar* name, const UChar** attributes) {
        static_cast<RecordingTable*>(data)->log.Start(name, attributes);
    }
    static void End(void* data, const UChar* name) {
        auto& self = *static_cast<RecordingTable*>(data);
        self.log.End(name);
        // The root callbacks take the start tags of these two elements, so the log shows their end
        // tags alone. One load may push the handler several times, and each push is matched by one
        // pop here.
        if (IsName(name, "BaseObjectDesc") || IsName(name, "BaseObjectData")) {
            // Popping comes before `Release`, which drops the reference of the push. The object
            // outlives both steps because the test holds a reference of its own.
            self.mDumper->PopHandler();
            self.Release();
        }
    }
    static void Text(void* data, const UChar* text, int length) {
        static_cast<RecordingTable*>(data)->log.text.append(text, static_cast<size_t>(length));
    }
};

// A handler of a sub-level that counts its own destruction.
class CountedChild final : public Dumpable_XML {
public:
    // The counter belongs to the test and must outlive the handler, since the destructor writes to
    // it.
    explicit CountedChild(int& destroyed) : mDestroyed(destroyed) {}
    ~CountedChild() override { ++mDestroyed; }

    void WriteDescription(const smart_ptr<I_Dumper>&) override {}
    void WriteData(const smart_ptr<I_Dumper>&) override {}
    // End tags and text have no callback here, so a dumper also has to work with a handler that
    // supplies a start callback alone.
    void GetHandlers(StartElementCallback& start, EndElementCallback& end, CharacterDataCallback& text) override {
        start = &Start;
        end = nullptr;
        text = nullptr;
    }

private:
    static void Start(void*, const UChar* name, const UChar**) {
        if (IsName(name, "Boom")) throw xValueError(0x62000, "Boom in a child");
    }

    int& mDestroyed;
};

// An empty `encoding` leaves the reader to go by the mark or the first character. Exceptions of
// the load pass through to the caller, and the log is lost with them; tests that need the log
// after a failure build the handler themselves.
std::u16string LoadDatabase(const std::string& bytes, const char* encoding = "") {
    MemoryFile file(bytes);
    smart_ptr<RecordingDatabase> handler(new RecordingDatabase);
    // The constructor with a stream and an encoding serves loads; the one in `DumpDatabase` also
    // takes the data kind, the formatting and the line end.
    smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file.Stream(), String(encoding)));
    dumper->Load(handler);
    // Text after the last logged tag would otherwise be missing from the result.
    handler->log.FlushText();
    return handler->log.events;
}

// Runs one complete dump into a fresh file in memory. If the dump throws, the file is gone with
// the call, so tests on partial output keep a `MemoryFile` of their own.
std::string DumpDatabase(ScriptedDatabase::Script description, ScriptedDatabase::Script data, EDumpData kind,
                         bool formatted, u32 lineEnd, const char* encoding) {
    MemoryFile file;
    smart_ptr<ScriptedDatabase> handler(new ScriptedDatabase(std::move(description), std::move(data)));
    smart_ptr<Dumper_XML_Database> dumper(
        new Dumper_XML_Database(file.Stream(), kind, formatted, lineEnd, String(encoding)));
    dumper->DoDump(handler);
    return file.Bytes();
}

// A small document of every writer: an element with an attribute around value elements of
// each kind, the eight-attribute start tag, and a records part.
void SmallDescription(Dumpable_XML& handler, Dumper_XML& dumper, const smart_ptr<I_Dumper>& self) {
    // The scopes write start tags when built and end tags when destroyed, in reverse order:
    // </Locale> first, then the indent level drops, then </Table> is written at the level of its
    // start tag.
    ElementScope table(&dumper, "Table", "name", u"T");
    IndentScope children(self);
    Scripted(handler).WriteElement("Mode", 4u);
    Scripted(handler).WriteElement("Delta", -5);
    // The largest unsigned 32-bit value would show as -1 if it were written through the signed
    // path that "Delta" takes.
    Scripted(handler).WriteElement("Max", 4294967295u);
    // Mixes text and number attributes. In formatted output the start tag breaks after each of the
    // first two attributes, while the rest stay on one line.
    ElementScope locale(&dumper, "Locale", "a", u"x", "b", u"y", "c", 3u, "d", u"z", "e", 5u, "f", 6u, "g", 7u, "h",
                        8u);
}

// Writes straight below the root, so in a formatted dump "Rows" stands one tab in, next to
// "Table".
void SmallData(Dumpable_XML& handler, Dumper_XML&, const smart_ptr<I_Dumper>&) {
    Scripted(handler).WriteElement("Rows", u"two");
}

// ---------------------------------------------------------------- writing

TEST(XmlFrame, WritesTheDocumentFrameByEncodingFormattingAndLineEnd) {
    // The reference text. The CR LF form and the form without line ends are derived from it, so a
    // change of layout has to be made here and in `flat`.
    const std::u16string formattedLf =
        u"<?xml version=\"1.1\"?>\n<Database>\n\t<Table name=\"T\">\n\t\t<Mode>4</Mode>\n\t\t<Delta>-5</Delta>\n"
        u"\t\t<Max>4294967295</Max>\n\t\t<Locale a=\"x\" \n\t\t\t\tb=\"y\" \n\t\t\t\tc=\"3\" d=\"z\" e=\"5\" f=\"6\" "
        u"g=\"7\" h=\"8\">\n\t\t</Locale>\n\t</Table>\n\t<Rows>two</Rows>\n</Database>";
    std::u16string formattedCrLf;
    for (const char16_t unit : formattedLf)
        formattedCrLf += unit == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, unit);
    // Unformatted output drops tabs as well as line ends, so it cannot be had from the formatted
    // text by removing line ends alone.
    const std::u16string flat =
        u"<?xml version=\"1.1\"?><Database><Table name=\"T\"><Mode>4</Mode><Delta>-5</Delta><Max>4294967295</Max>"
        u"<Locale a=\"x\" b=\"y\" c=\"3\" d=\"z\" e=\"5\" f=\"6\" g=\"7\" h=\"8\"></Locale></Table><Rows>two</Rows>"
        u"</Database>";
    // Formatted output without line ends keeps its tabs and the space before each break inside the
    // "Locale" tag.
    std::u16string noLineEnds;
    for (const char16_t unit : formattedLf)
        if (unit != u'\n') noLineEnds += unit;

    struct Case {
        const char* encoding;
        bool formatted;
        u32 lineEnd;
        std::string bytes;
    };
    // As the rows expect it, line end 0 and 2 give CR LF, 1 and 3 give LF, and 7 gives none.
    // Encoding names are matched without regard to case or hyphen; the forms that name a byte
    // order get no mark, and an empty name means UTF-16 little endian with a mark.
    const Case cases[] = {
        {"", true, 0, "\xFF\xFE" + Utf16(formattedCrLf, false)},
        {"UTF-16", false, 0, "\xFF\xFE" + Utf16(flat, false)},
        {"utf-16le", true, 1, Utf16(formattedLf, false)},
        {"UTF-8", true, 1, "\xEF\xBB\xBF" + Ascii(formattedLf)},
        {"utf8", true, 2, "\xEF\xBB\xBF" + Ascii(formattedCrLf)},
        {"UTF-8", false, 1, "\xEF\xBB\xBF" + Ascii(flat)},
        {"UTF-16BE", true, 3, Utf16(formattedLf, true)},
        {"UTF-16BE", false, 3, Utf16(flat, true)},
        {"UTF-8", true, 7, "\xEF\xBB\xBF" + Ascii(noLineEnds)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            DumpDatabase(SmallDescription, SmallData, kDumpStructureAndRecords, c.formatted, c.lineEnd, c.encoding),
            c.bytes)
            << c.encoding << " formatted " << c.formatted << " line end " << c.lineEnd;
}

TEST(XmlFrame, TheMarkOfAnEncodingIsWrittenWhereTheStreamStands) {
    // The values are string views because the UTF-32 mark contains zero bytes, at which a plain C
    // string would end. The last rows are names without a mark; "UTF-8 " with a trailing space
    // shows that names are not trimmed.
    const std::pair<const char*, std::string_view> cases[] = {
        {"", "\xFF\xFE"sv},
        {"utf-16", "\xFF\xFE"sv},
        {"UTF16", "\xFF\xFE"sv},
        {"UTF-32", "\xFF\xFE\x00\x00"sv},
        {"utf32", "\xFF\xFE\x00\x00"sv},
        {"Utf-8", "\xEF\xBB\xBF"sv},
        {"UTF7", "+/v8-"sv},
        {"scsu", "\x0E\xFE\xFF"sv},
        {"BOCU-1", "\xFB\xEE\x28"sv},
        {"UTF-EBCDIC", "\xDD\x73\x66\x73"sv},
        {"UTF-16LE", ""sv},
        {"utf16le", ""sv},
        {"UTF-16BE", ""sv},
        {"UTF-8 ", ""sv},
        {"ISO-8859-1", ""sv},
    };
    for (const auto& [name, mark] : cases) {
        // Two bytes are there already and the stream is set to 1, so the mark must overwrite from
        // the "b" on. A mark of 2 bytes leaves the stream at 3, while byte 0 is not touched.
        MemoryFile file("ab");
        smart_ptr<I_FileIterator> stream = file.Stream();
        stream->put_Pos(1);
        EXPECT_EQ(GetFileSignatureForEncoding(String(name), stream), mark.size()) << name;
        EXPECT_EQ(stream->get_Pos(), 1 + mark.size()) << name;
        // For names without a mark this compares two empty strings; the returned size and the
        // position are what tests those rows.
        EXPECT_EQ(file.Bytes().substr(1, mark.size()), mark) << name;
    }
}

TEST(XmlFrame, DataKindChoosesThePartsAndAnyOtherIsRefusedBeforeAByte) {
    const std::string structure = DumpDatabase(SmallDescription, SmallData, kDumpStructure, false, 0, "UTF-8");
    EXPECT_NE(structure.find("<Table"), std::string::npos);
    EXPECT_EQ(structure.find("<Rows>"), std::string::npos);
    EXPECT_EQ(DumpDatabase(SmallDescription, SmallData, kDumpRecords, false, 0, "UTF-8"),
              "\xEF\xBB\xBF<?xml version=\"1.1\"?><Database><Rows>two</Rows></Database>");

    // Values on both sides of the valid kinds, up to the largest one, have to be refused with the
    // same code.
    for (const u32 kind : {0u, 4u, 0xFFFFFFFFu}) {
        MemoryFile file;
        EXPECT_EQ(CodeOf([&] { Dumper_XML::CheckDataKind(static_cast<EDumpData>(kind)); }), 0x0A502u);
        EXPECT_EQ(
            CodeOf([&] { DumpDatabase(SmallDescription, SmallData, static_cast<EDumpData>(kind), true, 0, "UTF-8"); }),
            0x0A502u);
        smart_ptr<ScriptedDatabase> handler(new ScriptedDatabase(SmallDescription, SmallData));
        // The constructor accepts the bad kind; `DoDump` is what refuses it. The dumper is built
        // outside `CodeOf`, so a throw from the constructor would fail the test instead of passing
        // for the expected code.
        smart_ptr<Dumper_XML_Database> dumper(
            new Dumper_XML_Database(file.Stream(), static_cast<EDumpData>(kind), true, 0, String("UTF-8")));
        EXPECT_EQ(CodeOf([&] { dumper->DoDump(handler); }), 0x0A502u);
        EXPECT_EQ(file.Bytes(), "") << "not even the mark is written";
    }
}

TEST(XmlFrame, TableDocumentHasNoDeclarationAndWantsATableHandler) {
    MemoryFile file;
    smart_ptr<RecordingTable> table(new RecordingTable);
    smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file.Stream(), kDumpStructureAndRecords, true, 1, "UTF-8"));
    dumper->DoDump(table);
    // The description and the data follow each other directly below the root, with no element
    // around either part.
    EXPECT_EQ(file.Bytes(), "\xEF\xBB\xBF<BaseObject>\n\t<Name>t</Name>\n\t<Rows>2</Rows>\n</BaseObject>");

    MemoryFile other;
    smart_ptr<ScriptedDatabase> database(new ScriptedDatabase(SmallDescription, SmallData));
    // The stream, encoding and kind are all valid here, so the refusal can come from the type of
    // the handler alone, and it comes before the mark is written.
    smart_ptr<Dumper_XML_Table> wrong(new Dumper_XML_Table(other.Stream(), kDumpStructure, true, 1, "UTF-8"));
    EXPECT_EQ(CodeOf([&] { wrong->DoDump(database); }), 0x99513u);
    EXPECT_EQ(other.Bytes(), "");
}

TEST(XmlFrame, ElementTextAndAttributesAreEscapedOnce) {
    const std::string bytes = DumpDatabase(
        [](Dumpable_XML& handler, Dumper_XML& dumper, const smart_ptr<I_Dumper>&) {
            // Controls and the double quote become hexadecimal references, while U+00E9 is written
            // as the plain UTF-8 bytes C3 A9. Unescaped tabs and line ends in an attribute would
            // be turned into spaces by an XML parser.
            ElementScope scope(&dumper, "E", "v", u"q\"<&>\t\n\x01\x7F\u00E9");
            // The input already contains "&amp;". Its ampersand must be escaped again, giving
            // "&amp;amp;", so that a load returns the five characters and not a single "&".
            Scripted(handler).WriteElement("T", u"a<b&c>\r\x1F&amp;");
        },
        nullptr, kDumpStructure, false, 0, "UTF-8");
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF<?xml version=\"1.1\"?><Database>"
              "<E v=\"q&#x22;&lt;&amp;&gt;&#x09;&#x0A;&#x01;&#x7F;\xC3\xA9\">"
              "<T>a&lt;b&amp;c&gt;&#x0D;&#x1F;&amp;amp;</T></E></Database>");
}

TEST(XmlFrame, AFailingWriterLeavesWhatItWroteAndNoEndTags) {
    MemoryFile file;
    // A start value no indent level here reaches, so the check on 1 fails if the probe never ran.
    u16 levelAfter = 99;
    smart_ptr<ScriptedDatabase> handler(new ScriptedDatabase(
        [&](Dumpable_XML& self, Dumper_XML& dumper, const smart_ptr<I_Dumper>& me) {
            ElementScope outer(&dumper, "Outer");
            {
                // Declared before `IndentScope`, the probe is destroyed after it during unwinding.
                // It therefore reads the level once the scope has put it back; declared the other
                // way round, it would see the raised level.
                struct LevelProbe {
                    const smart_ptr<I_Dumper>& dumper;
                    u16& level;
                    ~LevelProbe() { level = dumper->get_IndentLevel(); }
                } probe{me, levelAfter};
                IndentScope deeper(me);
                Scripted(self).WriteElement("Kept", 1u);
                // Thrown while both scopes are open. The code has to reach the caller of `DoDump`
                // unchanged.
                throw xOSFileError(0x59000, "disk full");
            }
        },
        nullptr));
    smart_ptr<Dumper_XML_Database> dumper(
        new Dumper_XML_Database(file.Stream(), kDumpStructure, false, 1, String("UTF-8")));
    EXPECT_EQ(CodeOf([&] { dumper->DoDump(handler); }), 0x59000u);
    EXPECT_EQ(levelAfter, 1u) << "the indent scope restored the level of the children of the root";
    // Neither "Outer" nor "Database" is closed, so a broken dump cannot be read as a complete one.
    // What was written before the throw is in the file.
    EXPECT_EQ(file.Bytes(), "\xEF\xBB\xBF<?xml version=\"1.1\"?><Database><Outer><Kept>1</Kept>");
}

// ---------------------------------------------------------------- reading

// Attribute values and texts that the parser refuses or changes when they are not masked or
// escaped: every one comes back as it was written.
const std::u16string kAwkward = u"q\"<&>\t\n\r \x01\x08\x0B\x1F\x7F\uFFFE\uFFFF\uFDD0\u00E9\U0001F600]]>&#x01;";

void AwkwardDocument(Dumpable_XML& handler, Dumper_XML& dumper, const smart_ptr<I_Dumper>& self) {
    // The second, plain attribute shows that the awkward value before it ends where it should.
    ElementScope scope(&dumper, "E", "a", kAwkward, "b", u"plain");
    IndentScope children(self);
    Scripted(handler).WriteElement("T", kAwkward);
    // Text in CDATA is not parsed: a reference there is text, a refused character is not.
    dumper.WriteText(u"<C><![CDATA[&#x01;\uFFFF]]></C>"sv);
    // `WriteText` and this flush bypass the element writers, so neither a line end nor tabs are
    // added around "C". `AwkwardLog` counts on that.
    dumper.FlushText();
}

// Line ends and tabs of a formatted dump are text to the parser, so they appear in the log. After
// </T> there is a line end but no tabs, and after </C> just the tab of </E>, because "C" was
// written raw.
std::u16string AwkwardLog() {
    return u"{\n\t}<E a=[" + kAwkward + u"] b=[plain]>{" + u"\n\t\t}<T>{" + kAwkward +
           u"}</T>{\n}<C>{&#x01;\uFFFF}</C>{\t}</E>{\n}</Database>";
}

TEST(XmlFrame, AwkwardCharactersReadBackUnchangedInEveryEncoding) {
    // Covers names that produce a mark and names that do not. "UTF-16BE" and "utf-16le" write
    // none, so the same name is given to the load.
    for (const char* encoding : {"", "UTF-16", "UTF-8", "UTF-16BE", "utf-16le", "UTF-32"}) {
        const std::string bytes = DumpDatabase(AwkwardDocument, nullptr, kDumpStructure, true, 1, encoding);
        // A mark tells the reader the encoding; without one the name given to it does.
        EXPECT_EQ(LoadDatabase(bytes, encoding), AwkwardLog()) << encoding;
    }
}

TEST(XmlFrame, LoneSurrogatesAndMarksSurviveAUtf16Dump) {
    // U+DC00 before U+DBFF is the wrong order for a pair, so these are lone surrogates too.
    // "\x0102" is a single character, as a hexadecimal escape takes all the digits that follow.
    // The dump is in UTF-16 because well-formed UTF-8 has no form for a lone surrogate.
    const std::u16string odd = u"\xD800 \xDC00\xDBFF\uFDD0\uFDD0\x0102";
    const std::string bytes = DumpDatabase(
        [&](Dumpable_XML& handler, Dumper_XML& dumper, const smart_ptr<I_Dumper>&) {
            ElementScope scope(&dumper, "E", "a", odd);
            Scripted(handler).WriteElement("T", odd);
        },
        nullptr, kDumpStructure, false, 0, "UTF-16");
    // No encoding is given, so the reader has to find UTF-16 from the mark.
    EXPECT_EQ(LoadDatabase(bytes), u"<E a=[" + odd + u"]><T>{" + odd + u"}</T></E></Database>");
}

TEST(XmlFrame, LongValuesAreReadWholeAcrossPieces) {
    // Longer than any piece of the reader, of characters cut by piece boundaries in every
    // encoding: surrogate pairs, three- and four-byte UTF-8 sequences, masked pairs and
    // references.
    std::u16string value;
    // Seven steps add 2+1+1+1+2+2+2 = 11 units. After 27272 rounds there are 299992, and six more
    // steps end the loop at 300001, so the value stops on a whole character and no pair is cut at
    // its end.
    for (int i = 0; value.size() < 300000; ++i)
        value += i % 7 == 0 ? u"\U0001F600" : i % 7 == 1 ? u"\u20AC" : i % 7 == 2 ? u"\x01" : i % 7 == 3 ? u"&" : u"ab";
    for (const char* encoding : {"UTF-16", "UTF-8", "UTF-16BE"}) {
        const std::string bytes = DumpDatabase(
            [&](Dumpable_XML& handler, Dumper_XML& dumper, const smart_ptr<I_Dumper>&) {
                ElementScope scope(&dumper, "E", "a", value);
                Scripted(handler).WriteElement("T", value);
            },
            nullptr, kDumpStructure, false, 0, encoding);
        // The text may arrive in many chunks, which the log joins. The attribute value has to come
        // in one piece, since a start tag is a single event.
        EXPECT_EQ(LoadDatabase(bytes, encoding), u"<E a=[" + value + u"]><T>{" + value + u"}</T></E></Database>")
            << encoding;
    }
}

TEST(XmlFrame, CutAndMalformedDocumentsFailWithLineAndPosition) {
    // Formatted with LF this document has 13 lines, and the first two cases rely on that count. A
    // change to `SmallDescription` or its layout moves the expected lines.
    const std::string whole = DumpDatabase(SmallDescription, SmallData, kDumpStructureAndRecords, true, 1, "UTF-8");
    struct Case {
        std::string bytes;
        const char* where;
    };
    const Case cases[] = {
        {whole.substr(0, whole.size() - 5), "line: 13, position "},
        {whole.substr(0, 60), "line: 4, position "},
        {"\xEF\xBB\xBF<Database><A></B></Database>", "line: 1, position "},
        {"<Database><Skip><B>", "line: 1, position "},
        {"\xEF\xBB\xBF<Database>\n<A x=\"1\" x=\"2\"/></Database>", "line: 2, position "},
        {"\xFF\xFE" + Utf16(u"<Database><A>&bogus;</A></Database>", false), "line: 1, position "},
    };
    for (const Case& c : cases) {
        // A plain try block instead of `CodeOf`, because the message is checked along with the
        // code. The column is left open; the line number is what counts.
        try {
            LoadDatabase(c.bytes);
            ADD_FAILURE() << "no failure for " << c.bytes;
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x87000u);
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(XmlFrame, TheReaderTellsTextInsideCDataSections) {
    // Inside CDATA "&amp;" stays five characters and the raw control character is kept. The empty
    // section has to pass without leaving the flag set for what follows.
    MemoryFile file("<Database><A> out <![CDATA[ in <x> &amp; \x01 ]]>\n\tout<![CDATA[]]><![CDATA[2]]></A></Database>");
    smart_ptr<RecordingDatabase> handler(new RecordingDatabase);
    smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file.Stream(), String()));
    dumper->Load(handler);
    handler->log.FlushText();
    EXPECT_EQ(handler->log.events, u"<A>{ out  in <x> &amp; \x01 \n\tout2}</A></Database>");
    // The text between the sections is missing here though it is in the log, so the flag went off
    // at the end of each section and on again for the last one.
    EXPECT_EQ(handler->cdata, u" in <x> &amp; \x01 2");
    EXPECT_FALSE(dumper->get_InCData());
}

TEST(XmlFrame, EmptyFilesAndForeignRootsLoadNothing) {
    // A file that is empty or holds just a mark is no error and gives no events, unlike a document
    // that breaks off after its root has begun.
    EXPECT_EQ(LoadDatabase(""), u"");
    EXPECT_EQ(LoadDatabase("\xFF\xFE"), u"");
    EXPECT_EQ(LoadDatabase("\xEF\xBB\xBF"), u"");
    // A table document read as a database document gives the database handler nothing.
    EXPECT_EQ(LoadDatabase("<BaseObject><BaseObjectDesc><Name>t</Name></BaseObjectDesc></BaseObject>"), u"");
    // Without a mark or a name the first character tells the encoding.
    EXPECT_EQ(LoadDatabase(Utf16(u"<Database><A>\u00E9</A></Database>", true)), u"<A>{\u00E9}</A></Database>");
    EXPECT_EQ(LoadDatabase("<Database><A>\xC3\xA9</A></Database>"), u"<A>{\u00E9}</A></Database>");
}

TEST(XmlFrame, TableLoadTakesEveryTableElementReachedByTheRoot) {
    // The two table elements stand at different depths: the first inside "DatabaseDesc", the
    // second directly below the root. "X" is between them to show that an unknown element is
    // passed over without reaching the table handler.
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.1\"?><Database><DatabaseDesc><BaseObjectDesc n=\"1\"><F>a</F>"
        "</BaseObjectDesc></DatabaseDesc><X>ignored</X><BaseObjectData><r>1</r></BaseObjectData></Database>";
    MemoryFile file(document);
    smart_ptr<RecordingTable> table(new RecordingTable);
    smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file.Stream(), ""));
    dumper->Load(table);
    // Lets go of the dumper before the count is checked, so that a reference it may hold is not
    // taken for one left over from a push.
    dumper = nullptr;
    table->log.FlushText();
    // The start tags, and with them the attribute n="1", went to the root callbacks, so the log
    // begins with what is inside each element.
    EXPECT_EQ(table->log.events, u"<F>{a}</F></BaseObjectDesc><r>{1}</r></BaseObjectData>");
    EXPECT_EQ(table->get_RefCount(), 1u) << "each push's reference was dropped by its pop";
}

TEST(XmlFrame, IgnoreHandlerSkipsUpToTheFirstEndTagOfItsName) {
    // The outer "Skip" is logged before the skip handler takes over. "B", the nested start tag and
    // "C" then vanish, and so does the end tag that ends the skip.
    const std::u16string log =
        LoadDatabase("<Database><A>1</A><Skip><B>2</B><Skip x=\"y\"><C>3</C></Skip><D>4</D></Skip><E>5</E></Database>");
    // The nested "Skip" ends the skip, so "D" and the outer end tag reach the handler again.
    EXPECT_EQ(log, u"<A>{1}</A><Skip><D>{4}</D></Skip><E>{5}</E></Database>");
}

TEST(XmlFrame, AnExceptionInACallbackReachesTheCallerAndFreesEverything) {
    // Lives outside the block of the dumper, as the child's destructor increments it while the
    // dumper unwinds or is destroyed.
    int destroyed = 0;
    MemoryFile file("<Database><Child><Boom/></Child></Database>");
    smart_ptr<RecordingDatabase> handler(new RecordingDatabase);
    handler->onStart = [&](RecordingDatabase& self, const UChar* name) {
        if (!Dumpable_XML::IsName(name, "Child")) return;
        auto* child = new CountedChild(destroyed);
        // The reference that goes with the push. Nothing in this test drops it, so a count of 1
        // below shows that the dumper did so after the failure.
        child->AddRef();
        self.get_DumperXML()->PushHandler(child);
    };
    {
        // The block destroys the dumper before the counter is read, so the release may come during
        // the load or with the dumper.
        smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file.Stream(), String()));
        EXPECT_EQ(CodeOf([&] { dumper->Load(handler); }), 0x62000u);
    }
    EXPECT_EQ(destroyed, 1) << "the open child handler was released";

    // Here the database handler itself throws, with no child on top. "Boom" is logged before the
    // throw, and "Never" would show up if parsing went on.
    MemoryFile direct("<Database><A/><Boom/><Never/></Database>");
    smart_ptr<RecordingDatabase> second(new RecordingDatabase);
    smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(direct.Stream(), String()));
    EXPECT_EQ(CodeOf([&] { dumper->Load(second); }), 0x62000u);
    EXPECT_EQ(second->log.events, u"<A></A><Boom>") << "no event after the failure";
}

// ---------------------------------------------------------------- reading helpers

TEST(XmlElementLayer, RecognitionIsExactAndGroupedByFirstLetter) {
    // The list has names that differ in the case of their first letter and a name of a single
    // letter, so both the grouping and the full comparison are put to use.
    const ElementRecognizer recognize{{"DatabaseMode", 1}, {"Field", 2}, {"default", 3}, {"f", 4}, {"Table", 5}};
    // "Tabl" and "Tables" are a character short and a character long, so a prefix match in either
    // direction would be caught. The empty name and one that starts outside ASCII must give -1
    // like the others.
    const std::pair<std::u16string_view, i32> cases[] = {
        {u"DatabaseMode", 1},  {u"Field", 2},  {u"default", 3},  {u"f", 4},       {u"Table", 5},
        {u"databaseMode", -1}, {u"FIELD", -1}, {u"Default", -1}, {u"F", -1},      {u"Tabl", -1},
        {u"Tables", -1},       {u"x", -1},     {u"", -1},        {u"\u00C9", -1},
    };
    // The recognizer takes a terminated string, which a view does not promise; the temporary copy
    // lives until the call is over.
    for (const auto& [name, id] : cases) EXPECT_EQ(recognize(std::u16string(name).c_str()), id) << Ascii(name);
}

TEST(XmlElementLayer, AttributesAreTakenByPositionAndNeverPastTheList) {
    // The index counts pairs, not entries: attribute 1 is the value at `list[3]`. Asking for
    // attribute 7 would point far past these five entries, so the lookup has to stop at the null.
    const UChar* list[] = {u"n", u"first", u"m", u"second", nullptr};
    EXPECT_EQ(std::u16string_view(Dumpable_XML::AttributeAt(list, 0)), u"first");
    EXPECT_EQ(std::u16string_view(Dumpable_XML::AttributeAt(list, 1)), u"second");
    EXPECT_EQ(Dumpable_XML::AttributeAt(list, 2), nullptr);
    EXPECT_EQ(Dumpable_XML::AttributeAt(list, 7), nullptr);
    const UChar* empty[] = {nullptr};
    EXPECT_EQ(Dumpable_XML::AttributeAt(empty, 0), nullptr);
    // The variant for required attributes throws where `AttributeAt` answers null, with the code
    // that malformed documents give as well.
    EXPECT_EQ(CodeOf([&] { Dumpable_XML::RequireAttributeAt(list, 2, "LinkDesc"); }), 0x87000u);
}

}  // namespace
}  // namespace kor
