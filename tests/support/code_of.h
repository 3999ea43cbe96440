#pragma once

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

}  // namespace kor::test
