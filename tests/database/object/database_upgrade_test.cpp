#include <gtest/gtest.h>

#include <fstream>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"

namespace kor {
namespace {

using test::FileBytes;
using test::StoragePlace;

constexpr u32 kVersionAt = 1024 + 6;

// An older database file, made by hand: the header's format version is rewritten.
void PutFormatVersion(const std::string& path, u16 version) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kVersionAt);
    const char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
    file.write(bytes, 2);
}

std::vector<u8> VersionBytes(u16 version) { return {u8(version & 0xFF), u8(version >> 8)}; }

TEST(DatabaseUpgrade, EveryOlderFormatComesUpToTheCurrentOneAndStaysThere) {
    for (u16 version : {0x200, 0x230, 0x240, 0x250}) {
        SCOPED_TRACE(version);
        StoragePlace place;
        const std::string description = place / "shop.kdb";
        {
            auto database = CreateDatabase(kStorageDisk);
            database->put_Location(place.Location("shop"));
            database->Create();
            database->Close();
        }
        PutFormatVersion(description, version);
        for (int open = 1; open <= 2; ++open) {
            auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
            database->put_Location(place.Location("shop"));
            database->Open();
            // Written at once: the upgrade ends with a flush.
            EXPECT_EQ(FileBytes(description, kVersionAt, 2), VersionBytes(0x260)) << open;
            EXPECT_EQ(database->get_IndexCount(), 0u);
            database->Close();
        }
    }
}

}  // namespace
}  // namespace kor
