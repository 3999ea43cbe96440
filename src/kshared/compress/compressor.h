#pragma once

#include <vector>

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

// The base of the compressors: one buffer through which compressed bytes pass in pieces,
// so that a compressed value never has to exist whole in memory.
class KSHARED_API Compressor : public Unknown_Imp<I_Unknown> {
public:
    explicit Compressor(u32 bufferSize) : mBuffer(bufferSize) {}

    u8* get_Buffer() noexcept { return mBuffer.data(); }
    u32 get_BufferSize() const noexcept { return static_cast<u32>(mBuffer.size()); }
    // Makes the whole buffer free for the next piece; with `clear` its bytes become 0 too.
    void ResetBuffer(bool clear);

protected:
    ~Compressor() override = default;

private:
    std::vector<u8> mBuffer;
};

}  // namespace kor
