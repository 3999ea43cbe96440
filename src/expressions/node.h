#pragma once

#include <string>

#include "kor/node.h"
#include "kshared/base/arrays.h"
#include "kshared/base/string.h"
#include "kshared/base/unknown.h"

namespace kor {

// The base of every tree node: expressions, plans, statements and EXPLAIN records. It counts
// references, answers `QueryInterface` for `I_Node`, and dumps itself as one placeholder line
// until a class writes its own.
class Node : public Unknown_Imp<I_Node> {
public:
    void Dump(I_OStream& stream) override;
    // The tree walker hands the names of a list to its node through this; most nodes have none.
    virtual void AddName(const String& name);

protected:
    ~Node() override = default;
};

// One-line writers shared by every dump. Each writes the current indentation, its text and a
// line end, so that a subtree dumped one level deeper lines up under its parent.
void DumpLine(I_OStream& stream, const char* text);          // nothing for an empty text
void DumpTextLine(I_OStream& stream, const UChar* text);     // an empty line for null
void DumpStringLine(I_OStream& stream, const String& text);  // nothing for an empty text
void DumpNumberLine(I_OStream& stream, i32 number);
void DumpDoubleLine(I_OStream& stream, double number);  // nothing for 0.0
// "name = number"; nothing for 0.
void DumpNameNumber(I_OStream& stream, i32 number, const String& name);
// "name = number", also for 0.
void DumpNameValueLine(I_OStream& stream, i32 number, const String& name);
void DumpNameNumberLine(I_OStream& stream, i32 number, const char* name);
void DumpStringList(I_OStream& stream, const Array<String>& strings);

// Writes the indentation that starts a dump line.
void DumpIndentation(I_OStream& stream);
// Dumps a child, if there is one; the reference is dropped afterwards.
void DumpNodeAndRelease(I_OStream& stream, smart_ptr<I_Node> node);

// Raises the dump indentation by one level for as long as it lives.
class DumpIndentGuard {
public:
    explicit DumpIndentGuard(I_OStream& stream);
    ~DumpIndentGuard();
    DumpIndentGuard(const DumpIndentGuard&) = delete;
    DumpIndentGuard& operator=(const DumpIndentGuard&) = delete;

private:
    I_OStream& mStream;
};

// The parser's UTF-8 texts as strings; an ill-formed sequence becomes U+FFFD.
String StringFromUTF8(std::string text);
// Hands a token's 8-bit text to `list` as a name.
void AddTokenTextToList(Node& list, const char* tokenText);

}  // namespace kor
