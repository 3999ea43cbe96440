#pragma once

#include <gtest/gtest.h>

namespace kor::test {

// Installs the string machinery once for a whole test program.
class EngineEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace kor::test
