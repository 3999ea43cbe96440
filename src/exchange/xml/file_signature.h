#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"

namespace kor {

class I_FileIterator;

// Writes the byte-order mark of the encoding `encoding` at the stream's position and flushes
// the stream; answers the number of bytes written, 0 when the encoding has no mark. The names
// are matched whole and without regard to case: empty, "UTF-16" and "UTF16" give the UTF-16
// mark (little-endian, as the text is written); "UTF-32", "UTF32", "UTF-8", "UTF8", "UTF-7",
// "UTF7", "SCSU", "BOCU-1" and "UTF-EBCDIC" theirs. "UTF-16LE", "UTF-16BE" and every other name
// have none.
u32 GetFileSignatureForEncoding(const String& encoding, const smart_ptr<I_FileIterator>& stream);

}  // namespace kor
