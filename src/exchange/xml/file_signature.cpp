/*
 * Looks the mark up by encoding name and writes it unconverted; a name that has none leaves the
 * stream untouched, not even flushed.
 */
#include "exchange/xml/file_signature.h"

#include <string>

#include "kshared/text/file_signatures.h"
#include "storage/file_iterator.h"

namespace kor {

u32 GetFileSignatureForEncoding(const String& encoding, const smart_ptr<I_FileIterator>& stream) {
    const std::string name = encoding.toUTF8();
    i32 count = 0;
    const char* bytes = Get_FileSignature_ByName(name.c_str(), count);
    if (count <= 0) return 0;
    stream->Write(bytes, static_cast<u32>(count));
    stream->Flush();
    return static_cast<u32>(count);
}

}  // namespace kor
