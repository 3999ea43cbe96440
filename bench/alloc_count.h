#pragma once

#include <cstdint>

namespace kor::bench {

// Calls of the global operator new in this process so far, of every form. The program replaces
// the operator to count them.
std::uint64_t AllocationCount();

}  // namespace kor::bench
