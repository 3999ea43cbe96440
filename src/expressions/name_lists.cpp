/*
 * Dumps the name lists of statement nodes as a title line followed by the names one level deeper;
 * names that are empty get no line.
 */
#include "expressions/name_lists.h"

#include "kshared/io/stream.h"

namespace kor {

void Name_List::Dump(I_OStream& stream) {
    DumpTitle(stream);
    DumpIndentGuard deeper(stream);
    DumpStringList(stream, mNames);
}

void ErrorCodeName_List::DumpTitle(I_OStream& stream) { DumpLine(stream, "ErrorCode_List"); }

// Both arrays grow together, so one index finds a column's name and its length; the third call
// answers 2.
u32 IndexColumn_List::AddColumn(const String& name, u32 length) {
    mNames.AddItem(name);
    mLengths.AddItem(length);
    return mLengths.get_Count() - 1;
}

void IndexColumn_List::Dump(I_OStream& stream) {
    DumpLine(stream, "IndexColumn_List and LengthList");
    DumpIndentGuard deeper(stream);
    DumpStringList(stream, mNames);
    for (u32 length : mLengths) {
        DumpIndentation(stream);
        stream.WriteUNumber(length);
        stream.WriteChar('\n');
    }
}

}  // namespace kor
