/*
 * Checks that an engine exception passes the handler of another area and is caught as xException,
 * and that its code and texts come back, with text numbers starting at 1.
 */
#include <gtest/gtest.h>

#include "frame/error_codes.h"
#include "kor/exceptions.h"

namespace kor {
namespace {

TEST(EngineExceptions, AreCaughtByTheirOwnAreaAndAsAnyException) {
    auto throwField = [] { throw xFieldError(err::kFieldNotFound, "price"); };
    bool caughtAsTable = false;
    try {
        try {
            throwField();
        } catch (const xTableError&) {
            caughtAsTable = true;
        }
    } catch (const xException& error) {
        EXPECT_EQ(error.get_ErrorCode(), 0x8050Bu);
        EXPECT_EQ(std::u16string(error.get_Text(1)), u"price");
    }
    EXPECT_FALSE(caughtAsTable);
    EXPECT_THROW(throw xTableError(err::kTableNotFound, u"t"), xTableError);
}

TEST(EngineExceptions, CarryCodeAndTextsOfACodeWithoutMessage) {
    const xInternalError error(0x99999, "place", nullptr, "third");
    EXPECT_EQ(error.get_ErrorCode(), 0x99999u);
    EXPECT_EQ(std::u16string(error.get_Text(1)), u"place");
    // The null keeps its place, so the third text is not moved up to number 2.
    EXPECT_EQ(error.get_Text(2), nullptr);
    EXPECT_EQ(std::u16string(error.get_Text(3)), u"third");
}

}  // namespace
}  // namespace kor
