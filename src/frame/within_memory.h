#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

// Runs `call`, work whose memory grows with the records it reads (a search, a sort, a walk of
// a link, a statement), so that memory the process cannot have fails the work and not the
// process: the failure reaches the caller as 0x53502 in `message`'s words, which say what to
// narrow. A container sized past its limit is the same failure. One guard stands at the
// entrance of the work, never at each record.
template <class Call>
decltype(auto) WithinMemory(const char16_t* message, Call&& call) {
    try {
        return std::forward<Call>(call)();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    throw xWordedError(err::kOutOfResources, message);
}

// The words of a statement that ran out of memory, in SQL or in a procedure.
inline constexpr const char16_t* kStatementOutOfMemory =
    u"The statement needs more memory than the process can have, and was ended. Narrow the rows it "
    u"reads, joins, sorts or groups by conditions, or give the process more memory.";

// The words of a search, sort or link walk of the table interfaces that ran out of memory.
inline constexpr const char16_t* kSearchOutOfMemory =
    u"The search or sort needs more memory than the process can have, and was ended; the records "
    u"are as they were. Narrow it by a selection, or give the process more memory.";

}  // namespace kor
