/*
 * Supplies the default behaviour of tree nodes and the line writers their dumps are built from. A
 * writer first puts out the indentation held by the stream, then its text, then a line end, so
 * nesting depends on the stream's indent level and no depth is passed along. DumpIndentGuard
 * raises that level around the dump of children. The remaining helpers turn UTF-8 text into the
 * UTF-16 strings that nodes keep.
 */
#include "expressions/node.h"

#include <cstring>
#include <memory>

#include "kshared/base/utf8.h"
#include "kshared/io/stream.h"
#include "kshared/text/number_text.h"

namespace kor {

namespace {

// Spaces per indentation level, as the engine's text streams indent.
constexpr u32 kIndentWidth = 4;
// Token texts up to this length are widened on the stack.
constexpr size_t kStackTokenUnits = 256;

void EndLine(I_OStream& stream) { stream.WriteChar('\n'); }

void WriteNameEquals(I_OStream& stream, const String& name, i32 number) {
    DumpIndentation(stream);
    stream.WriteText(name.c_str(), name.length());
    stream.WriteText(" = ");
    stream.WriteNumber(number);
    EndLine(stream);
}

}  // namespace

void Node::Dump(I_OStream& stream) { DumpLine(stream, "Dummy Node (ops?)"); }

void Node::AddName(const String&) {}

void DumpIndentation(I_OStream& stream) {
    // The stream counts levels, not spaces: level 2 gives 8 spaces here.
    const u32 spaces = stream.get_Indent() * kIndentWidth;
    for (u32 i = 0; i < spaces; ++i) stream.WriteChar(' ');
}

void DumpLine(I_OStream& stream, const char* text) {
    // The test comes before the indentation, so an empty text leaves no line of stray spaces.
    if (text == nullptr || *text == 0) return;
    DumpIndentation(stream);
    stream.WriteText(text);
    EndLine(stream);
}

void DumpTextLine(I_OStream& stream, const UChar* text) {
    DumpIndentation(stream);
    if (text != nullptr) stream.WriteText(text);
    EndLine(stream);
}

void DumpStringLine(I_OStream& stream, const String& text) {
    if (text.isEmpty()) return;
    DumpIndentation(stream);
    stream.WriteText(text.c_str(), text.length());
    EndLine(stream);
}

void DumpNumberLine(I_OStream& stream, i32 number) {
    DumpIndentation(stream);
    stream.WriteNumber(number);
    EndLine(stream);
}

void DumpDoubleLine(I_OStream& stream, double number) {
    if (number == 0.0) return;
    UChar text[32];
    // The converter answers the end of the digits it wrote, so the length is the distance from the
    // start of the buffer.
    const UChar* end = u_ftos(number, text);
    DumpIndentation(stream);
    stream.WriteText(text, static_cast<i32>(end - text));
    EndLine(stream);
}

void DumpNameNumber(I_OStream& stream, i32 number, const String& name) {
    if (number != 0) WriteNameEquals(stream, name, number);
}

void DumpNameValueLine(I_OStream& stream, i32 number, const String& name) { WriteNameEquals(stream, name, number); }

void DumpNameNumberLine(I_OStream& stream, i32 number, const char* name) {
    WriteNameEquals(stream, String(name), number);
}

void DumpStringList(I_OStream& stream, const Array<String>& strings) {
    for (const String& s : strings) DumpStringLine(stream, s);
}

// The node is taken by value, so this call's reference lasts through the dump and goes when the
// parameter is destroyed; a null node writes nothing.
void DumpNodeAndRelease(I_OStream& stream, smart_ptr<I_Node> node) {
    if (node) node->Dump(stream);
}

DumpIndentGuard::DumpIndentGuard(I_OStream& stream) : mStream(stream) { mStream.put_Indent(mStream.get_Indent() + 1); }

DumpIndentGuard::~DumpIndentGuard() {
    // The level is unsigned, so at 0 it stays 0; taking 1 away would wrap it to the largest value
    // and make the next line's indentation enormous.
    const u32 level = mStream.get_Indent();
    mStream.put_Indent(level > 0 ? level - 1 : 0);
}

String StringFromUTF8(std::string text) {
    const std::u16string units = Utf8ToUtf16(text);
    return String(units.data(), static_cast<i32>(units.size()));
}

void AddTokenTextToList(Node& list, const char* tokenText) {
    const size_t length = tokenText != nullptr ? std::strlen(tokenText) : 0;
    UChar onStack[kStackTokenUnits];
    std::unique_ptr<UChar[]> onHeap;
    UChar* units = onStack;
    // UTF-8 never yields more UTF-16 units than it has bytes, so the byte length bounds the room
    // needed. A token of 255 bytes still uses the stack; one of 256 goes to the heap with 257
    // units.
    if (length >= kStackTokenUnits) {
        onHeap = std::make_unique<UChar[]>(length + 1);
        units = onHeap.get();
    }
    // A null or empty token skips the conversion and still reaches the list, as an empty name.
    const i32 count = length == 0 ? 0 : Utf8ToUtf16(tokenText, static_cast<i32>(length), units);
    list.AddName(String(units, count));
}

}  // namespace kor
