/*
 * Writes a database or a single table as one XML document and reads such a document back through
 * expat. On the way out, text gathers as UTF-16 in `mText`, `FlushText` converts it into `mBytes`,
 * and `WriteBytes` passes full blocks and the final rest to the stream. On the way in, `ParseFile`
 * decodes and masks the file piece by piece, and the static handlers of `Reader` turn the text
 * back and call the receiver that `Install` set last. That receiver is the handler on top of the
 * stack, or the root callbacks of the derived dumper while the stack is empty. An exception from a
 * receiver waits in `Reader::failure` until `XML_Parse` has returned.
 */
#include "exchange/xml/dumper_xml.h"

#include <expat.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <exception>
#include <string>
#include <vector>

#include "exchange/xml/dumpable_xml_database.h"
#include "exchange/xml/dumpable_xml_table.h"
#include "exchange/xml/xml_mask.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/xml_escape.h"
#include "storage/file_iterator.h"
#include "text/crypto/plain_copy.h"
#include "text/stream_converter.h"

namespace kor {

// `ParserText` and `OurText` below only cast pointers, so both character types must have the same
// size.
static_assert(sizeof(XML_Char) == sizeof(UChar), "the parser must deliver UTF-16");

namespace {

// Converted text reaches the stream in blocks of this size, and the file reaches the parser in
// pieces of it: the parser rescans an unfinished tag at every piece, so pieces are large.
constexpr size_t kBlockBytes = 64 * 1024;

// One TAB per level; deeper levels than the table holds stand at its last entry.
constexpr u16 kMaxIndent = 10;
// `WriteIndent` appends from this array by count, so it carries no terminating zero.
constexpr char16_t kTabs[kMaxIndent] = {u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t'};

const XML_Char* ParserText(const UChar* text) { return reinterpret_cast<const XML_Char*>(text); }
const UChar* OurText(const XML_Char* text) { return reinterpret_cast<const UChar*>(text); }

// Serves the `u32` and `i32` overloads of `WriteNumber`; a 64-bit value could need 20 characters
// and would not fit the buffer.
template <class Number>
void AppendDecimal(std::u16string& out, Number value) {
    // The longest 32-bit number, -2147483648, takes 11 characters, so the error result of
    // `to_chars` cannot occur and is not looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // The digits are ASCII, so appending them as a range widens each `char` to one UTF-16 unit.
    out.append(digits, end);
}

}  // namespace

// ---------------------------------------------------------------- Dumper

Dumper::Dumper(const smart_ptr<I_FileIterator>& stream, u32 lineEnd) : mStream(stream), mLineEnd(lineEnd) {
    mText.reserve(1024);
}

Dumper::~Dumper() = default;

smart_ptr<I_FileIterator> Dumper::get_Stream() const { return mStream; }

// ---------------------------------------------------------------- the reading state

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const noexcept { XML_ParserFree(parser); }
};

// Exists only in a dumper constructed for reading. `mReader` is null in one constructed for
// writing, which is how `Load` and `get_InCData` tell the two apart.
struct Dumper_XML::Reader {
    struct Entry {
        Dumpable_XML* handler;
        bool owned;  // the handler holds a reference of its own, which it drops when it pops
    };

    // Made at the start of a load and dropped at its end; an expat parser handles one document.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser;
    std::vector<Entry> stack;
    std::unique_ptr<StreamConverter> converter;  // null: UTF-16 little-endian

    // The receiver of the parser's events: the top handler or the root callbacks.
    StartElementCallback start = nullptr;
    EndElementCallback end = nullptr;
    CharacterDataCallback text = nullptr;
    void* user = nullptr;

    std::exception_ptr failure;  // what a callback threw, passed on once the parser stopped
    XML_Size failureLine = 0;    // where the parser stood then, from 1
    XML_Size failureColumn = 0;  // from 0

    XmlMask mask;
    // Carries an unfinished mark from one chunk of text to the next, since expat may split a run
    // of text at any place.
    bool textMarkPending = false;
    bool inCData = false;
    std::string bytes;                   // the piece read
    std::u16string units;                // its text
    std::u16string masked;               // its text as the parser gets it
    std::u16string restored;             // a chunk of text turned back
    std::vector<std::u16string> values;  // attribute values turned back
    std::vector<const XML_Char*> attributes;
    std::string oddByte;  // a UTF-16 byte left over from the piece before

    Reader() { stack.reserve(10); }

    // ---- the parser's handlers: turn masked characters back, then call the receiver. An
    // exception stops the parser and waits outside it.

    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& self = *static_cast<Reader*>(data);
        // Expat may still deliver some events after `XML_StopParser`; dropping them keeps the
        // first exception as the one reported.
        if (self.failure || self.start == nullptr) return;
        try {
            self.start(self.user, OurText(name), self.Restored(attributes));
        } catch (...) {
            self.Fail();
        }
    }

    static void OnEnd(void* data, const XML_Char* name) {
        auto& self = *static_cast<Reader*>(data);
        // Comes before the early return, so the mark is cleared even when the current receiver has
        // no end callback.
        self.textMarkPending = false;
        if (self.failure || self.end == nullptr) return;
        try {
            self.end(self.user, OurText(name));
        } catch (...) {
            self.Fail();
        }
    }

    static void OnText(void* data, const XML_Char* text, int length) {
        auto& self = *static_cast<Reader*>(data);
        if (self.failure || self.text == nullptr) return;
        try {
            const std::u16string_view chunk(OurText(text), static_cast<size_t>(length));
            // Text without a mark goes on straight from the parser's buffer, without a copy. A
            // chunk that follows a pending mark must take the long way even if it holds no mark
            // itself.
            if (!self.textMarkPending && !XmlMask::HasMark(chunk)) {
                self.text(self.user, chunk.data(), length);
                return;
            }
            self.restored.clear();
            XmlMask::Restore(chunk, self.restored, self.textMarkPending);
            // A chunk may hold nothing but the beginning of a mark; the receiver is then not
            // called, and the rest arrives with the next chunk.
            if (!self.restored.empty())
                self.text(self.user, self.restored.data(), static_cast<int>(self.restored.size()));
        } catch (...) {
            self.Fail();
        }
    }

    static void OnCDataStart(void* data) { static_cast<Reader*>(data)->inCData = true; }
    static void OnCDataEnd(void* data) { static_cast<Reader*>(data)->inCData = false; }

    // Takes expat's list of alternating names and values, closed by a null pointer. The result
    // points into the parser's memory or into `values` and `attributes`, so it holds only until
    // the next start tag.
    const UChar** Restored(const XML_Char** list) {
        const XML_Char** entry = list;
        bool marked = false;
        for (; entry[0] != nullptr; entry += 2)
            marked = marked || XmlMask::HasMark(std::u16string_view(OurText(entry[1])));
        if (!marked) return reinterpret_cast<const UChar**>(list);
        // Each attribute moved `entry` by two: with two attributes it stops at `list + 4`, which
        // gives a count of 2.
        const size_t count = static_cast<size_t>(entry - list) / 2;
        // The vector grows but never shrinks, so its strings keep their memory between tags. It
        // must have its full size before the loop, because growing it later could move strings
        // whose `c_str` is already in the list.
        values.resize(std::max(values.size(), count));
        attributes.clear();
        for (size_t i = 0; i < count; ++i) {
            values[i].clear();
            // Expat delivers an attribute value whole, so unlike text it needs no mark carried
            // over from one call to the next.
            bool pending = false;
            XmlMask::Restore(std::u16string_view(OurText(list[2 * i + 1])), values[i], pending);
            attributes.push_back(list[2 * i]);
            attributes.push_back(ParserText(values[i].c_str()));
        }
        attributes.push_back(nullptr);
        return reinterpret_cast<const UChar**>(attributes.data());
    }

    // Must be called inside a catch block, as `current_exception` would be null elsewhere.
    // `XML_FALSE` makes the stop final, so `XML_Parse` returns an error and `ParseFile` finds the
    // stored exception.
    void Fail() {
        failure = std::current_exception();
        // The position is taken while the parser still stands at the event whose callback threw.
        failureLine = XML_GetCurrentLineNumber(parser.get());
        failureColumn = XML_GetCurrentColumnNumber(parser.get());
        XML_StopParser(parser.get(), XML_FALSE);
    }

    // Switches the receiver, which may happen in the middle of a parse when a callback pushes or
    // pops a handler. The parser's own user data stays the `Reader`; `u` is passed on by the
    // static handlers.
    void Install(StartElementCallback s, EndElementCallback e, CharacterDataCallback t, void* u) {
        start = s;
        end = e;
        text = t;
        user = u;
        // The pending mark belongs to the text between two tags, which a new receiver never
        // splits; the end handler stays on to clear it.
        XML_SetElementHandler(parser.get(), s != nullptr ? &OnStart : nullptr, &OnEnd);
        XML_SetCharacterDataHandler(parser.get(), t != nullptr ? &OnText : nullptr);
    }

    // The handlers still open when a load ends early drop the references they hold.
    void ReleaseOpenHandlers() noexcept {
        while (!stack.empty()) {
            const Entry entry = stack.back();
            // The entry leaves the stack before `Release`, which may destroy the handler.
            stack.pop_back();
            if (entry.owned && entry.handler != nullptr) entry.handler->Release();
        }
    }
};

// ---------------------------------------------------------------- Dumper_XML

void Dumper_XML::CheckDataKind(EDumpData data) {
    // `WriteDocument` relies on this range when it picks the parts to write, and calls the check
    // before its first byte.
    if (data < kDumpStructure || data > kDumpRecords)
        throw xFeatureError(err::kUnknownDumpKind, String(std::to_string(static_cast<u32>(data)).c_str()));
}

Dumper_XML::Dumper_XML(const smart_ptr<I_FileIterator>& stream, EDumpData data, bool formatted, u32 lineEnd,
                       String encoding)
    : Dumper(stream, lineEnd), mFormatted(formatted), mData(data), mEncoding(std::move(encoding)) {
    InitEncoding(mEncoding, false);
}

Dumper_XML::Dumper_XML(const smart_ptr<I_FileIterator>& stream, String encoding)
    : Dumper(stream, 0), mEncoding(std::move(encoding)), mReader(std::make_unique<Reader>()) {
    // `mReader` must already exist here, because `InitEncoding` stores the converter for reading
    // in it.
    DetectEncoding();
}

Dumper_XML::~Dumper_XML() {
    // `Load` empties the stack on both of its ways out, so this concerns handlers that were pushed
    // apart from a load.
    if (mReader) mReader->ReleaseOpenHandlers();
}

// Sets the converter of one direction. It stays null for an empty name and for UTF-16
// little-endian, and `FlushText` and `ParseFile` then handle the units themselves.
void Dumper_XML::InitEncoding(const String& name, bool forReading) {
    const std::string text = name.toUTF8();
    std::unique_ptr<StreamConverter> converter;
    // A dump that loads changed is no dump: a character the encoding lacks refuses it.
    if (!text.empty() && !IsUtf16LittleEndianName(text))
        converter = std::make_unique<StreamConverter>(
            ConverterNameFor(text).c_str(),
            forReading ? StreamConverter::EUnmappable::kSubstituted : StreamConverter::EUnmappable::kRefused);
    if (forReading)
        mReader->converter = std::move(converter);
    else
        mConverter = std::move(converter);
}

// A signature in the file outranks the encoding the caller named, and that name outranks the guess
// from the first two bytes.
void Dumper_XML::DetectEncoding() {
    char head[5] = {};
    mStream->put_Pos(0);
    const u32 read = mStream->Read(head, sizeof head);
    u32 markLength = 0;
    const char* detected = DetectFileSignature(head, read, markLength);
    // Puts the position behind the mark, or back to 0 if `markLength` stayed 0. `ParseFile` starts
    // reading from the position left here.
    mStream->put_Pos(markLength);
    if (detected != nullptr) {
        InitEncoding(String(detected), true);
    } else if (!mEncoding.isEmpty()) {
        InitEncoding(mEncoding, true);
    } else {
        // No mark and no name: the document's first character tells, as the parser itself
        // would tell it ("<" in UTF-16 of either order, UTF-8 otherwise).
        const bool little = read >= 2 && head[0] != 0 && head[1] == 0;
        // For "<", the bytes 3C 00 mean little-endian and 00 3C big-endian. A file of fewer than
        // two bytes counts as UTF-8.
        const bool big = read >= 2 && head[0] == 0 && head[1] != 0;
        InitEncoding(String(little ? "UTF-16LE" : big ? "UTF-16BE" : "UTF-8"), true);
    }
}

// Works on the stream directly, past `mText` and `mBytes`, so it has to run before the first block
// is written.
void Dumper_XML::WriteSignature() { GetFileSignatureForEncoding(mEncoding, mStream); }

void Dumper_XML::WriteText(const char* text) {
    // The cast keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes U+00E9, not U+FFE9.
    // Each byte becomes one unit, so UTF-8 sequences must not be passed here.
    for (; *text != 0; ++text) mText.push_back(static_cast<unsigned char>(*text));
}

void Dumper_XML::WriteText(std::u16string_view text) { mText.append(text); }

void Dumper_XML::WriteEscapedText(std::u16string_view text) { AppendXmlEncoded(mText, text); }

void Dumper_XML::WriteAttributeValue(std::u16string_view text) { AppendXmlEncoded(mText, text, true); }

void Dumper_XML::WriteNumber(u32 value) { AppendDecimal(mText, value); }

void Dumper_XML::WriteNumber(i32 value) { AppendDecimal(mText, value); }

void Dumper_XML::WriteIndent() {
    if (mFormatted) mText.append(kTabs, std::min(mIndentLevel, kMaxIndent));
}

void Dumper_XML::WriteLineEnds(u32 count) {
    if (!mFormatted) return;
    // Codes 0 and 2 give CR LF, 1 and 3 give LF, and any other value writes no line end even in
    // formatted output.
    const char* end = mLineEnd == 0 || mLineEnd == 2 ? "\r\n" : mLineEnd == 1 || mLineEnd == 3 ? "\n" : "";
    for (u32 i = 0; i < count; ++i) WriteText(end);
}

// Moves the pending text into `mBytes` in the target encoding. The stream is touched only once a
// block is full, so frequent calls with little text stay cheap.
void Dumper_XML::FlushText() {
    if (mConverter) {
        // `false` says that more text follows; `WriteBytes(true)` finishes the conversion at the
        // end of the document.
        mConverter->FromUnicode(mText, false, mBytes);
    } else if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian machine the units already lie in memory as the file needs them.
        mBytes.append(reinterpret_cast<const char*>(mText.data()), mText.size() * 2);
    } else {
        for (const char16_t unit : mText) {
            mBytes.push_back(static_cast<char>(unit & 0xFF));
            mBytes.push_back(static_cast<char>(unit >> 8));
        }
    }
    mText.clear();
    if (mBytes.size() >= kBlockBytes) WriteBytes(false);
}

void Dumper_XML::WriteBytes(bool last) {
    // An empty last input lets the converter put out what it still holds.
    if (last && mConverter) mConverter->FromUnicode({}, true, mBytes);
    size_t done = 0;
    while (done < mBytes.size()) {
        // The cap keeps the count within `u32`: 3 GiB of bytes would go out as three writes of 1
        // GiB.
        const u32 count = static_cast<u32>(std::min<size_t>(mBytes.size() - done, 0x40000000));
        const u32 written = mStream->Write(mBytes.data() + done, count);
        // A short write just goes round the loop again, but a write of nothing would repeat
        // forever.
        if (written == 0) throw xOSFileError(err::kFileIoFailed, "Dumper_XML::FlushText");
        done += written;
    }
    mBytes.clear();
}

// Writes signature, declaration, root element and, between the root's tags, what the handler adds.
// `rootAttributes` must be escaped already and begin with a space, as `DateSettingAttributes`
// delivers it.
void Dumper_XML::WriteDocument(I_Dumpable& handler, const char* declaration, const char* root,
                               std::u16string_view rootAttributes) {
    CheckDataKind(mData);
    try {
        WriteSignature();
        WriteIndent();
        if (declaration != nullptr) {
            WriteText(declaration);
            WriteLineEnds(1);
        }
        if (mHoldsEncryptedData && mData != kDumpStructure) {
            WriteText("<!--");
            // The lines of the note must not contain "--", which XML forbids inside a comment.
            for (const char* line : kPlainCopyNote) {
                WriteText(" ");
                WriteText(line);
            }
            WriteText(" -->");
            WriteLineEnds(1);
            WriteIndent();
        }
        WriteText("<");
        WriteText(root);
        WriteText(rootAttributes);
        WriteText(">");
        WriteLineEnds(1);
        FlushText();
        const smart_ptr<I_Dumper> self(this);
        {
            IndentScope children(self);
            // `kDumpStructure` leaves out the data, `kDumpRecords` leaves out the description, and
            // a value between them writes both. The description goes first, so a reader meets the
            // fields before the records that use them.
            if (mData != kDumpRecords) handler.WriteDescription(self);
            if (mData != kDumpStructure) handler.WriteData(self);
        }
        WriteText("</");
        WriteText(root);
        WriteText(">");
        FlushText();
        // Writes the rest that never filled a block, together with the converter's last bytes.
        WriteBytes(true);
    } catch (...) {
        // What was written before the failure reaches the file, as an unbuffered writer would
        // have left it; a second failure here gives way to the first.
        mText.clear();
        try {
            WriteBytes(false);
        } catch (...) {
        }
        // The inner catch is over by now, so this passes on the first exception, not one from
        // `WriteBytes`.
        throw;
    }
}

// ---- reading

void Dumper_XML::PushHandler(Dumpable_XML* handler) {
    // No reference is added here: the caller must have taken one for the handler, which a load
    // that ends early gives back through `ReleaseOpenHandlers`.
    handler->put_Dumper(this);
    mReader->stack.push_back({handler, true});
    SetHandlers(handler);
}

// For a handler that someone else keeps alive until the load is over; `ReleaseOpenHandlers` does
// not release it.
void Dumper_XML::PushUnownedHandler(Dumpable_XML* handler) {
    handler->put_Dumper(this);
    mReader->stack.push_back({handler, false});
    SetHandlers(handler);
}

void Dumper_XML::PopHandler() {
    // The entry goes without a `Release`, even if it is marked as owned; dropping that reference
    // is up to the handler that pops itself. An empty stack is accepted.
    if (!mReader->stack.empty()) mReader->stack.pop_back();
    if (mReader->stack.empty() || mReader->stack.back().handler == nullptr)
        SetRootHandlers();
    else
        SetHandlers(mReader->stack.back().handler);
}

void Dumper_XML::SetHandlers(Dumpable_XML* handler) {
    StartElementCallback start = nullptr;
    EndElementCallback end = nullptr;
    CharacterDataCallback text = nullptr;
    // The handler is asked again each time it comes to the top, so it also gets its callbacks back
    // after a nested handler has popped.
    handler->GetHandlers(start, end, text);
    mReader->Install(start, end, text, handler);
}

void Dumper_XML::SetRootHandlers() {
    StartElementCallback start = nullptr;
    EndElementCallback end = nullptr;
    CharacterDataCallback text = nullptr;
    void* user = nullptr;
    GetRootHandlers(start, end, text, user);
    mReader->Install(start, end, text, user);
}

void Dumper_XML::CreateParser() {
    if (mReader->parser) return;
    // The text always reaches the parser as UTF-16 little-endian, whatever the file holds, so
    // the parser is told so and never guesses from the document.
    mReader->parser.reset(XML_ParserCreate(ParserText(u"UTF-16LE")));
    // `XML_ParserCreate` returns null when memory runs out.
    if (!mReader->parser) throw xInsufficientError(err::kOutOfResources);
}

// Lets a receiver of text tell CDATA from other text while its callback runs; false in a dumper
// that writes.
bool Dumper_XML::get_InCData() const noexcept { return mReader && mReader->inCData; }

void Dumper_XML::Load(const smart_ptr<I_Dumpable>& handler) {
    // Set before parsing, because the root callbacks find the object to load through `mHandler`.
    mHandler = handler;
    // Without a handler, or in a dumper made for writing, nothing is read and no error is raised.
    if (!handler || !mReader) return;
    Reader& reader = *mReader;
    CreateParser();
    XML_SetUserData(reader.parser.get(), &reader);
    XML_SetCdataSectionHandler(reader.parser.get(), &Reader::OnCDataStart, &Reader::OnCDataEnd);
    try {
        SetRootHandlers();
        ParseFile();
    } catch (...) {
        reader.ReleaseOpenHandlers();
        reader.parser.reset();
        throw;
    }
    reader.ReleaseOpenHandlers();
    reader.parser.reset();
}

void Dumper_XML::ParseFile() {
    Reader& reader = *mReader;
    const u64 length = mStream->get_File()->get_Length();
    for (;;) {
        const u64 position = mStream->get_Pos();
        // An empty file, or one with nothing behind its mark, leaves here before the parser is
        // called and so raises no parse error.
        if (position >= length) return;
        const u64 left = length - position;
        const u32 count = static_cast<u32>(std::min<u64>(left, kBlockBytes));
        // Known from the length, not from a short read: 150000 bytes come as 65536, 65536 and
        // 18928, the third being the last. A length that is an exact multiple of the block needs
        // no empty closing call.
        const bool last = count == left;
        reader.bytes.resize(count);
        const u32 read = mStream->Read(reader.bytes.data(), count);
        if (read != count) throw xOSFileError(err::kFileIoFailed, "Dumper_XML::ParseFile");

        reader.units.clear();
        if (reader.converter) {
            reader.converter->ToUnicode(reader.bytes, last, reader.units);
        } else {
            // Five bytes, for example, give two units and leave one byte. As `kBlockBytes` is
            // even, a byte can be left over only from the last piece.
            reader.oddByte += reader.bytes;
            const size_t pairs = reader.oddByte.size() / 2;
            reader.units.resize(pairs);
            // Built from low and high byte by arithmetic, so the unit's value does not depend on
            // the machine's byte order.
            for (size_t i = 0; i < pairs; ++i)
                reader.units[i] = static_cast<char16_t>(static_cast<unsigned char>(reader.oddByte[2 * i]) |
                                                        static_cast<unsigned char>(reader.oddByte[2 * i + 1]) << 8);
            reader.oddByte.erase(0, pairs * 2);
            // A lone last byte is no character; the parser hears of it as a truncated document.
            if (last && !reader.oddByte.empty()) reader.units.push_back(0xFFFF);
        }
        reader.masked.clear();
        reader.mask.Mask(reader.units, last, reader.masked);

        // Expat counts the length in bytes, two per unit.
        const int bytes = static_cast<int>(reader.masked.size() * 2);
        if (XML_Parse(reader.parser.get(), reinterpret_cast<const char*>(reader.masked.data()), bytes, last) ==
            XML_STATUS_ERROR) {
            // A callback's failure also ends `XML_Parse` with an error, so it must be looked for
            // first; otherwise the message would only say that parsing was aborted.
            if (reader.failure) ThrowHandlerFailure();
            ThrowParseError();
        }
    }
}

// A value or an element that the database refused: its own failure, with the place in the
// document added, as a parse error names it.
void Dumper_XML::ThrowHandlerFailure() {
    Reader& reader = *mReader;
    try {
        // `exchange` empties `failure` before the rethrow. Exceptions other than `xException` are
        // not caught below and leave unchanged, without a place.
        std::rethrow_exception(std::exchange(reader.failure, nullptr));
    } catch (const xException& failure) {
        std::u16string message(failure.get_ErrorString().view());
        if (!message.empty() && message.back() == u'.') message.pop_back();
        const std::string place = " (the dump's line " + std::to_string(reader.failureLine) + ", position " +
                                  std::to_string(reader.failureColumn) + ").";
        message.append(place.begin(), place.end());
        // The error code survives, but the type becomes `xWordedError`, so callers must tell
        // failures apart by code.
        throw xWordedError(failure.get_ErrorCode(), std::move(message));
    }
}

void Dumper_XML::ThrowParseError() {
    // The parser must still exist here; `Load` drops it only after this exception has reached it.
    XML_Parser parser = mReader->parser.get();
    std::string text = XML_ErrorString(XML_GetErrorCode(parser));
    text += ", line: ";
    text += std::to_string(XML_GetCurrentLineNumber(parser));
    text += ", position ";
    text += std::to_string(XML_GetCurrentColumnNumber(parser));
    throw xXMLParserError(err::kXMLParseFailed, text.c_str());
}

// ---------------------------------------------------------------- Dumper_XML_Database

namespace {

// The order is shared: `DateSettingAttributes` pairs these names with its values by index, and
// `PutDateSettings` refers to them by the same indexes.
constexpr const char* kDateSettingNames[] = {"DateFormat", "DateSeparator", "TimeSeparator"};

// ` DateFormat="n" DateSeparator="c" TimeSeparator="c"` of the database; a separator of 0 is
// written empty.
std::u16string DateSettingAttributes(const I_Database& database) {
    // One digit holds the format. With format 1, "/" and ":" the result is ` DateFormat="1"
    // DateSeparator="/" TimeSeparator=":"`.
    const std::u16string values[] = {std::u16string(1, char16_t(u'0' + database.get_DateFormat())),
                                     std::u16string(database.get_DateSep() != 0 ? 1 : 0, database.get_DateSep()),
                                     std::u16string(database.get_TimeSep() != 0 ? 1 : 0, database.get_TimeSep())};
    std::u16string text;
    for (size_t i = 0; i < std::size(values); ++i) {
        text += u' ';
        for (const char* c = kDateSettingNames[i]; *c != 0; ++c) text += char16_t(*c);
        text += u"=\"";
        AppendXmlEncoded(text, values[i], true);
        text += u'"';
    }
    return text;
}

// The settings a table dump's root names, put on the database the records go into.
void PutDateSettings(I_Database& database, const UChar** attributes) {
    // Attributes may come in any order; one that is missing leaves its setting as it is, and
    // unknown names are passed over.
    for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2) {
        const std::u16string_view value(attributes[1]);
        if (Dumpable_XML::IsName(attributes[0], kDateSettingNames[0])) {
            // Checked strictly because the digit is cast to the enumeration next. For the
            // separators below, the first unit counts and an empty value means 0, matching what
            // `DateSettingAttributes` writes.
            if (value.size() != 1 || value[0] < u'0' || value[0] > u'0' + kYMD)
                throw xXMLParserError(err::kXMLParseFailed, "DateFormat of BaseObject is none of 0, 1 and 2");
            database.put_DateFormat(static_cast<EDateFormat>(value[0] - u'0'));
        } else if (Dumpable_XML::IsName(attributes[0], kDateSettingNames[1])) {
            database.put_DateSep(value.empty() ? UChar(0) : value[0]);
        } else if (Dumpable_XML::IsName(attributes[0], kDateSettingNames[2])) {
            database.put_TimeSep(value.empty() ? UChar(0) : value[0]);
        }
    }
}

smart_ptr<I_Database> DatabaseOf(const Dumpable_XML_Table& handler) {
    const smart_ptr<I_TableEx>& table = handler.get_Table();
    return table ? table->get_Database() : nullptr;
}

}  // namespace

void Dumper_XML_Database::DoDump(const smart_ptr<I_Dumpable>& handler) {
    if (!handler) return;
    // A handler of another type is dumped all the same, but its root element gets no date
    // settings.
    const auto* database = dynamic_cast<Dumpable_XML_Database*>(handler.get());
    WriteDocument(
        *handler, "<?xml version=\"1.1\"?>", "Database",
        database && database->get_Database() ? DateSettingAttributes(*database->get_Database()) : std::u16string());
}

void Dumper_XML_Database::GetRootHandlers(StartElementCallback& start, EndElementCallback& end,
                                          CharacterDataCallback& text, void*& userData) {
    // At root level only start tags matter; once the handler is pushed, events go to it until it
    // pops.
    start = &Dumper_XML_Database::StartElement;
    end = nullptr;
    text = nullptr;
    userData = this;
}

void Dumper_XML_Database::StartElement(void* userData, const UChar* name, const UChar** attributes) {
    auto* self = static_cast<Dumper_XML_Database*>(userData);
    // An element of another name at this level pushes nothing, so its children arrive here as
    // well.
    if (!Dumpable_XML::IsName(name, "Database")) return;
    if (auto* database = dynamic_cast<Dumpable_XML_Database*>(self->mHandler.get()))
        if (database->get_Database() && database->get_Database()->get_IsOpen())
            PutDateSettings(*database->get_Database(), attributes);
    // The database handler belongs to the caller of the load: it is pushed without a reference
    // and pops itself without releasing itself.
    if (auto* database = dynamic_cast<Dumpable_XML_Database*>(self->mHandler.get())) self->PushUnownedHandler(database);
}

// ---------------------------------------------------------------- Dumper_XML_Table

void Dumper_XML_Table::DoDump(const smart_ptr<I_Dumpable>& handler) {
    auto* table = dynamic_cast<Dumpable_XML_Table*>(handler.get());
    // Also reached with a null handler, since the cast of null is null; the database dumper
    // returns quietly in that case.
    if (table == nullptr) throw xInternalError(err::kNullArgument, "Dumper_XML_Table::DoDump");
    const smart_ptr<I_Database> database = DatabaseOf(*table);
    // The null declaration makes the document begin with its root element, or with the note before
    // it.
    WriteDocument(*handler, nullptr, "BaseObject", database ? DateSettingAttributes(*database) : std::u16string());
}

void Dumper_XML_Table::GetRootHandlers(StartElementCallback& start, EndElementCallback& end,
                                       CharacterDataCallback& text, void*& userData) {
    start = &Dumper_XML_Table::StartElement;
    end = nullptr;
    text = nullptr;
    userData = this;
}

void Dumper_XML_Table::StartElement(void* userData, const UChar* name, const UChar** attributes) {
    auto* self = static_cast<Dumper_XML_Table*>(userData);
    // The root pushes no handler, so this callback stays the receiver for its two child elements.
    // In a full dump the same table handler is therefore pushed twice, once for each of them.
    if (Dumpable_XML::IsName(name, "BaseObject")) {
        if (auto* table = dynamic_cast<Dumpable_XML_Table*>(self->mHandler.get()))
            if (const smart_ptr<I_Database> database = DatabaseOf(*table)) PutDateSettings(*database, attributes);
        return;
    }
    if (!Dumpable_XML::IsName(name, "BaseObjectDesc") && !Dumpable_XML::IsName(name, "BaseObjectData")) return;
    // The table handler drops this reference when it pops itself at the end of the element.
    if (auto* table = dynamic_cast<Dumpable_XML_Table*>(self->mHandler.get())) {
        table->AddRef();
        self->PushHandler(table);
    }
}

}  // namespace kor
