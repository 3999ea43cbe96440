#pragma once

#include <string>

#include "kshared/base/api.h"
#include "kshared/io/file.h"
#include "kshared/io/stream.h"

namespace kor {

// Text read and written in sequence over a file: written texts are UTF-8 (UTF-16 converted),
// numbers decimal. Output is gathered in memory and reaches the file on `Flush`, when the
// buffer fills and when the stream ends.
class I_TextStream : public virtual I_OStream, public virtual I_IStream {
public:
    static constexpr InterfaceID kIID = 1303;

    virtual smart_ptr<I_File> get_File() const = 0;
};

// Where a new text stream starts.
enum class TextStreamMode {
    kWrite,   // a new file, or the old one cut to nothing
    kAppend,  // after the end of the file, made when missing
    kRead,    // from the start of an existing file
};

// A stream over a file at `location`, opened for the mode; throws when it cannot be opened.
KSHARED_API smart_ptr<I_TextStream> CreateTextStream(I_Location* location, TextStreamMode mode);
// A stream over `file` from its current position; the file is opened when it is not.
KSHARED_API smart_ptr<I_TextStream> CreateTextStream(I_File* file);

}  // namespace kor
