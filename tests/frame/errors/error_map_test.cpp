/*
 * Checks the kernel and the SQL error map with the same tests, run over both through kMaps. An
 * entry must be found by its code and by its name whatever the letter case, and codes and names a
 * map does not hold must give null. User error codes have a range of their own, which no entry may
 * fall into.
 */
#include "kshared/base/error_map.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace kor {
namespace {

struct MapView {
    const char* title;
    ErrorEntry* entries;
    u32 size;
    ErrorEntry* (*byCode)(u32) noexcept;
    ErrorEntry* (*byName)(const char*) noexcept;
};

// FindErrorEntry is overloaded; the type of the member picks the overload by code or by name.
const MapView kMaps[] = {
    {"kernel", gErrorMap, gErrorMapSize, &FindErrorEntry, &FindErrorEntry},
    {"sql", ksql::gErrorMap, ksql::gErrorMapSize, &ksql::FindErrorEntry, &ksql::FindErrorEntry},
};

bool IsHexDigits(const std::string& name) {
    for (const char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST(ErrorMaps, FindEveryEntryByCodeAndByNameInAnyCase) {
    for (const MapView& map : kMaps) {
        SCOPED_TRACE(map.title);
        std::set<std::string> names;
        for (u32 i = 0; i < map.size; ++i) {
            ErrorEntry& entry = map.entries[i];
            std::string name = entry.name;
            EXPECT_FALSE(IsHexDigits(name)) << name << " reads as a code";
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[0]))) << name;
            for (const char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
            // In uppercase, names that differ only in case collide in the set below.
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(names.insert(name).second) << "twice: " << entry.name;
            // Comparing addresses also catches a code used twice, since the lookup can answer only
            // one of the two entries.
            EXPECT_EQ(map.byCode(entry.code), &entry);
            EXPECT_EQ(map.byName(name.c_str()), &entry);
        }
    }
}

TEST(ErrorMaps, AnswerNullForWhatTheyDoNotHold) {
    for (const MapView& map : kMaps) {
        EXPECT_EQ(map.byCode(0), nullptr);
        EXPECT_EQ(map.byCode(0x8150A), nullptr);  // link codes skip 0x8150A to 0x8150F
        EXPECT_EQ(map.byCode(gUserErrorRangeStart), nullptr);
        EXPECT_EQ(map.byName("NoSuchError"), nullptr);
        EXPECT_EQ(map.byName(""), nullptr);
        EXPECT_EQ(map.byName(nullptr), nullptr);
    }
}

TEST(ErrorMaps, KeepUserCodesApartFromEngineCodes) {
    for (const MapView& map : kMaps)
        for (u32 i = 0; i < map.size; ++i)
            EXPECT_FALSE(map.entries[i].code >= gUserErrorRangeStart && map.entries[i].code <= gUserErrorRangeEnd);
}

}  // namespace
}  // namespace kor
