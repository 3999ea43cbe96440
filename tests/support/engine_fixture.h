#pragma once

#include <gtest/gtest.h>

namespace kor::test {

// Starts the engine once for a whole test program, as a host does, and stops it at the end.
class EngineEnvironment : public testing::Environment {
public:
    // The main page cache the tests ask for.
    static constexpr unsigned kCacheSize = 1 << 20;

    void SetUp() override;
    void TearDown() override;
};

}  // namespace kor::test
