/*
 * Gives storage tests a private folder on disk, and helpers to open a storage, find a volume's
 * path and read raw bytes back. A test makes locations here, hands them to a storage, then checks
 * from outside which files exist and what they hold. The folder lives as long as its object, so
 * anything that still writes there when destroyed has to be declared after it.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "database/storage/db_storage.h"
#include "kshared/io/disk_location.h"

namespace kor::test {

// A fresh folder for the files of one test, removed with them at the end.
class StoragePlace {
public:
    StoragePlace() {
        static int count = 0;
        // The process id keeps parallel runs apart and the counter keeps places within one run
        // apart: the second in process 412 is "dbstorage_412_2".
        mFolder = std::filesystem::path(testing::TempDir()) /
                  ("dbstorage_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }
    ~StoragePlace() { std::filesystem::remove_all(mFolder); }
    StoragePlace(const StoragePlace&) = delete;
    StoragePlace& operator=(const StoragePlace&) = delete;

    std::string operator/(const std::string& name) const { return (mFolder / name).string(); }
    smart_ptr<I_Location> Location(const std::string& name) const {
        return smart_ptr<I_Location>(CreateDiskLocation(*this / name).get());
    }
    // The names of the files in the folder.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path mFolder;
};

inline smart_ptr<DbStorage> NewStorage(EStorageType type = kStorageDisk) {
    return smart_ptr<DbStorage>(new DbStorage(nullptr, type));
}

inline std::string PathOf(const smart_ptr<I_Volume>& volume) {
    auto disk = query_interface<I_Disk_Location>(volume->get_Location());
    return disk ? disk->get_Path().toUTF8() : std::string();
}

inline std::vector<u8> FileBytes(const std::string& path, size_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file counts as empty. The end is clamped: of 10 bytes, offset 8 and count 4
    // give the last 2.
    if (bytes.size() < offset) return {};
    return std::vector<u8>(bytes.begin() + offset, bytes.begin() + std::min(bytes.size(), offset + count));
}

}  // namespace kor::test
