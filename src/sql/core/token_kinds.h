#pragma once

#include <algorithm>
#include <initializer_list>

namespace kor::ksql {

// Whether a token or tree node of kind `type` is one of `kinds`: the kinds that one decision of
// the parser or the walker takes alike.
constexpr bool IsOneOfKinds(int type, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

}  // namespace kor::ksql
