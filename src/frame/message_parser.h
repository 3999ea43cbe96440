#pragma once

#include <memory>

#include "kshared/base/error_map.h"

namespace kor {

// The entry of a code in one of the message maps, or null.
using ErrorLookup = ErrorEntry* (*)(u32 code) noexcept;

// The message files give the text of every error code:
//
//   <GROUP name="Kernel">
//     <SQLCLASS code="70" name="Tables">
//       <SQLSTATE code="70503" name="TableNotFound"><MESSAGE>There is no table "%1".</MESSAGE></SQLSTATE>
//
// Only the four element names count, and only order matters, not nesting: a MESSAGE gives the
// text of the code of the SQLSTATE before it, read as hexadecimal digits from that element's
// first attribute, whatever its name. A later MESSAGE for a code replaces the earlier one; a
// MESSAGE whose code the map lacks, or that comes before any SQLSTATE, is dropped.
class MessageFileParser {
public:
    explicit MessageFileParser(ErrorLookup lookup);
    ~MessageFileParser();
    MessageFileParser(const MessageFileParser&) = delete;
    MessageFileParser& operator=(const MessageFileParser&) = delete;

    // Parses the next piece of the file; `last` marks the one that reaches its end. A file that
    // is not well-formed throws `xExternalError` with the parser's error number. The texts read
    // before the error stay in the map.
    void Feed(const void* data, u32 count, bool last);

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace kor
