#include "expressions/functions/measures/argument_text.h"

#include <algorithm>
#include <limits>

namespace kor {

std::optional<std::u16string_view> ArgumentText::Read(I_ENode& argument, RecID recID) {
    constexpr size_t kLargest = std::numeric_limits<u32>::max();
    // The first read takes the argument's own bound as a guess; later ones keep what grew.
    if (mBuffer.empty())
        mBuffer.resize(std::clamp<size_t>(argument.get_BufferLength(recID), kFirstRoom, kLargestGuess));
    for (;;) {
        const u32 capacity = static_cast<u32>(mBuffer.size());
        const UChar* end = argument.CopyString(recID, mBuffer.data(), capacity);
        if (argument.IsNull()) return std::nullopt;
        const size_t length = static_cast<size_t>(end - mBuffer.data());
        if (length + 1 < capacity || capacity == kLargest) return std::u16string_view(mBuffer.data(), length);
        mBuffer.resize(std::min(kLargest, 2 * mBuffer.size()));
    }
}

}  // namespace kor
