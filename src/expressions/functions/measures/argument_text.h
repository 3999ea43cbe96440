#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kor/enode.h"

namespace kor {

// A buffer of a node's own that receives the text of one of its arguments, whole: when a
// text fills it, it grows and the argument is read again, so neither a low maximum length
// nor a long text cuts the result. It keeps its size from one record to the next, so that
// reading the texts of a table allocates only while they grow.
class ArgumentText {
public:
    // The argument's text on `recID`, valid until the next read, or nothing when it is NULL.
    std::optional<std::u16string_view> Read(I_ENode& argument, RecID recID);

private:
    static constexpr size_t kFirstRoom = 64;
    static constexpr size_t kLargestGuess = size_t{1} << 16;
    std::vector<UChar> mBuffer;
};

}  // namespace kor
