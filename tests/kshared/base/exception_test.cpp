#include <gtest/gtest.h>

#include <string>

#include "kshared/base/exception.h"
#include "kshared/base/string.h"

namespace kor {
namespace {

// Without a string factory, before the engine starts or after it shut down, a String cannot be
// made: the failure says so, and its text reads without one.
TEST(Exception, AStringWithoutTheEngineSaysTheEngineIsNotStarted) {
    I_StringFactory* const factory = String::sFactory;
    String::sFactory = nullptr;
    std::string message;
    u32 code = 0;
    try {
        String text("x");
    } catch (const xException& failure) {
        message = failure.what();
        code = failure.get_ErrorCode();
    }
    String::sFactory = factory;
    EXPECT_EQ(code, 0x53502u);
    EXPECT_EQ(message.rfind("The engine is not started: KestrolanInit starts it", 0), 0u) << message;
}

TEST(Exception, AWordedErrorKeepsItsCodeAndItsOwnMessage) {
    const xWordedError failure(0x70503, u"2 statements failed");
    EXPECT_EQ(failure.get_ErrorCode(), 0x70503u);
    EXPECT_STREQ(failure.what(), "2 statements failed");
    EXPECT_EQ(failure.get_ErrorString(), String("2 statements failed"));
}

}  // namespace
}  // namespace kor
