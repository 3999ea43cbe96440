#include <gtest/gtest.h>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"

namespace kor {
namespace {

using test::StoragePlace;

// Create and Open of a database that is open already are refused, and the message tells the
// user what to do instead.
TEST(DatabaseOpenState, CreateOrOpenOfAnOpenDatabaseSaysToCloseItFirst) {
    StoragePlace place;
    auto database = CreatedDiskDatabase(place, "shop");
    for (const bool create : {true, false}) {
        try {
            if (create)
                database->Create();
            else
                database->Open();
            ADD_FAILURE() << (create ? "Create" : "Open") << " of an open database ran";
        } catch (const xException& failure) {
            const std::string message = failure.get_ErrorString().toUTF8();
            EXPECT_EQ(failure.get_ErrorCode(), 0x99516u);
            EXPECT_NE(message.find("is open already: close it first"), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(database->get_IsOpen());
    database->Close();
}

}  // namespace
}  // namespace kor
