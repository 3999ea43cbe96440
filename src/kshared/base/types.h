#pragma once

#include <cstddef>
#include <cstdint>

namespace kor {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// A UTF-16 code unit; every text of the engine is a run of these.
using UChar = char16_t;

// A record's number within its table, counted from 1; 0 means no record.
using RecID = u32;
inline constexpr RecID kNoRecord = 0;

// The type code shared by values, fields and expressions. The numbers are stored in files.
enum VALUE_TYPE : u16 {
    kTypeEmpty = 0,
    kTypeBoolean = 2,
    kTypeByte = 3,
    kTypeShort = 4,
    kTypeUShort = 5,
    kTypeMedium = 6,
    kTypeUMedium = 7,
    kTypeLong = 8,
    kTypeULong = 9,
    kTypeLLong = 10,
    kTypeULLong = 11,
    kTypeFloat = 12,
    kTypeDouble = 13,
    kTypeDecimal = 15,  // reserved for NUMERIC and DECIMAL; no value class
    kTypeDate = 16,
    kTypeTime = 17,
    kTypeDateTime = 18,
    kTypeString = 19,
    kTypeVarChar = 20,
    kTypeFixedBinary = 21,
    kTypeVarBinary = 22,
    kTypeBLOB = 23,
    kTypeText = 24,
    kTypePicture = 25,
    kTypeRecID = 28,
    kTypeOID = 29,
    kTypeObjectPtr = 30,
};

// What a value comparison looks at.
enum COMPARE_TYPE : u32 {
    kCompareCollated = 0,  // three-way order; texts by the value's collator
    kCompareExact = 1,     // code units and NULL state; decides whether an update is written
};

// The family a value belongs to (`get_Category`).
enum VALUE_CATEGORY : u32 {
    kCategoryNone = 0,
    kCategorySigned = 1,
    kCategoryUnsigned = 2,
    kCategoryReal = 3,
    kCategoryString = 4,
    kCategoryDate = 5,
    kCategoryTime = 6,
    kCategoryDateTime = 7,
    kCategoryBinary = 8,
    kCategoryLargeObject = 9,
};

}  // namespace kor
