#include "frame/message_parser.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "frame/error_codes.h"
#include "kor/exceptions.h"

namespace kor {

namespace {

static_assert(sizeof(XML_Char) == sizeof(UChar), "the parser must deliver UTF-16");

enum class Element { kNone = -1, kGroup = 0, kSqlClass = 1, kSqlState = 2, kMessage = 3 };

std::u16string_view View(const XML_Char* text) { return std::u16string_view(reinterpret_cast<const char16_t*>(text)); }

Element KindOf(const XML_Char* name) {
    const std::u16string_view n = View(name);
    if (n == u"GROUP") return Element::kGroup;
    if (n == u"SQLCLASS") return Element::kSqlClass;
    if (n == u"SQLSTATE") return Element::kSqlState;
    if (n == u"MESSAGE") return Element::kMessage;
    return Element::kNone;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads a code the way the C library reads a base-16 number: leading white space, a sign and
// "0x" are taken, reading stops at the first other character, and no digits give 0.
u32 ParseCode(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    u64 value = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<u64>(HexDigit(text[i]));
        if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;  // no code is that long; stay bounded
    }
    const u32 code = static_cast<u32>(value);
    return negative ? 0u - code : code;
}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

struct MessageFileParser::State {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser;
    Element current = Element::kNone;
    ErrorEntry* entry = nullptr;
    std::u16string text;
    ErrorLookup lookup = nullptr;

    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        State& s = *static_cast<State*>(data);
        s.current = KindOf(name);
        if (s.current != Element::kSqlState) return;
        // An SQLSTATE without an attribute names no code, and its message is dropped.
        const bool hasCode = attributes[0] != nullptr && attributes[1] != nullptr;
        s.entry = hasCode ? s.lookup(ParseCode(View(attributes[1]))) : nullptr;
    }

    static void OnText(void* data, const XML_Char* text, int length) {
        State& s = *static_cast<State*>(data);
        if (s.current == Element::kMessage) s.text.append(reinterpret_cast<const char16_t*>(text), length);
    }

    static void OnEnd(void* data, const XML_Char* name) {
        State& s = *static_cast<State*>(data);
        s.current = KindOf(name);
        if (s.current != Element::kMessage) return;
        if (s.entry != nullptr) {
            auto* copy = new UChar[s.text.size() + 1];
            std::memcpy(copy, s.text.data(), s.text.size() * sizeof(UChar));
            copy[s.text.size()] = 0;
            delete[] s.entry->text;
            s.entry->text = copy;
        }
        s.text.clear();
        s.current = Element::kNone;
    }
};

MessageFileParser::MessageFileParser(ErrorLookup lookup) : mState(std::make_unique<State>()) {
    mState->lookup = lookup;
    mState->parser.reset(XML_ParserCreate(nullptr));
    if (!mState->parser) throw xInsufficientError(err::kOutOfResources);
    XML_Parser parser = mState->parser.get();
    XML_SetUserData(parser, mState.get());
    XML_SetElementHandler(parser, &State::OnStart, &State::OnEnd);
    XML_SetCharacterDataHandler(parser, &State::OnText);
}

MessageFileParser::~MessageFileParser() = default;

void MessageFileParser::Feed(const void* data, u32 count, bool last) {
    XML_Parser parser = mState->parser.get();
    if (XML_Parse(parser, static_cast<const char*>(data), static_cast<int>(count), last) != XML_STATUS_ERROR) return;
    const XML_Error error = XML_GetErrorCode(parser);
    std::string text = XML_ErrorString(error);
    text += ", line: ";
    text += std::to_string(XML_GetCurrentLineNumber(parser));
    text += ", position ";
    text += std::to_string(XML_GetCurrentColumnNumber(parser));
    throw xExternalError(static_cast<u32>(error), text.c_str());
}

}  // namespace kor
