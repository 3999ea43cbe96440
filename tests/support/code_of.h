#pragma once

#include <string>
#include <utility>

#include "kor/exceptions.h"

namespace kor::test {

// The code of the `xException` that `action` throws; 0 when it throws none.
template <class Action>
u32 CodeOf(Action&& action) {
    try {
        action();
    } catch (const xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// The code and the message of the `xException` that `action` throws; 0 and an empty text when
// it throws none.
template <class Action>
std::pair<u32, std::string> FailureOf(Action&& action) {
    try {
        action();
    } catch (const xException& e) {
        return {e.get_ErrorCode(), e.what()};
    }
    return {0, {}};
}

}  // namespace kor::test
