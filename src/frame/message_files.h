#pragma once

#include "frame/message_parser.h"
#include "kshared/base/string.h"

namespace kor {

class I_File;

// The folder of the message files below the components folder.
inline constexpr char16_t kMessageFolder[] = u"kresources/english/";

// Reads the texts of a message file into the map of `lookup`, in pieces of 8192 bytes. An empty
// file loads nothing.
void ReadErrorMessages(I_File& file, ErrorLookup lookup);
// The same for the file `relativeName` below the components folder; a missing file throws
// `xOSFileError`.
void LoadErrorMessageFile(const String& relativeName, ErrorLookup lookup);
// Loads "kernel_errors.xml" into the kernel's map, then "sql_errors.xml" into the SQL layer's,
// both from `folder` (ending in "/"; null or empty: `kMessageFolder`). A file that is missing
// or malformed ends the loading quietly: the engine runs on without the rest of the texts.
void LoadErrorMessages(const UChar* folder = nullptr) noexcept;
// Frees the text of every entry of both maps.
void FreeErrorMessages() noexcept;

}  // namespace kor
