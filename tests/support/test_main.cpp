/*
 * Registers the engine environment before the tests run; googletest deletes it.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new kor::test::EngineEnvironment);
    return RUN_ALL_TESTS();
}
