#include "expressions/variables/type_def.h"

#include "kshared/io/stream.h"

namespace kor {

namespace {

// "name = number"; nothing for 0. The number is unsigned, so a 32-bit length shows whole.
void DumpDetail(I_OStream& stream, const char* name, u32 number) {
    if (number == 0) return;
    DumpIndentation(stream);
    stream.WriteText(name);
    stream.WriteText(" = ");
    stream.WriteUNumber(number);
    stream.WriteChar('\n');
}

}  // namespace

void ENode_TypeDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Date Type:");
    DumpIndentGuard typeLevel(stream);
    DumpNameNumberLine(stream, static_cast<i32>(type), "DateType");
    DumpIndentGuard detailLevel(stream);
    DumpStringLine(stream, typeText);
    DumpDetail(stream, "mLength", length);
    DumpDetail(stream, "mPrecision", precision);
    DumpDetail(stream, "mScale", scale);
    DumpDetail(stream, "mTimeZone", timeZone);
}

}  // namespace kor
