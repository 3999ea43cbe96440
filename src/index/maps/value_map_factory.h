#pragma once

#include "index/maps/field_file_value_map.h"
#include "index/maps/value_map.h"
#include "kor/field.h"
#include "kshared/props/link_rules.h"

namespace kor {

// The bytes of a key that a field-file map can read in place from a stored value of `type`:
// the integers of up to four bytes, Date, Time and Boolean. 0 for every other type; a Float
// would lose its fraction.
u32 InPlaceKeySize(VALUE_TYPE type) noexcept;

enum class ValueMapKind { kFieldFile, kArray, kFile };

// What the factory knows of a field and its table when it picks a map.
struct ValueMapFacts {
    VALUE_TYPE type = kTypeEmpty;
    bool stored = true;  // false for a calculated field
    bool nullable = false;
    u32 valueSize = 0;  // bytes of one value
    EStorageType storageType = kStorageDisk;
    bool temporary = false;
    u32 count = 0;  // the table's record slots
};

struct ValueMapChoice {
    ValueMapKind kind;
    u32 width;
    NullKeys nulls;  // of a field-file map
};

// Small stored keys are read in place, unless NULL could not get a key of its own below the
// values (a nullable field of four-byte keys). Other fields get ranks: in a temporary file
// for tables kept on disk, except temporary tables below `kArrayMapLimit` records, and in
// memory for all others.
inline constexpr u32 kArrayMapLimit = 100000;
ValueMapChoice ChooseValueMap(const ValueMapFacts& facts) noexcept;

// The facts of a field, from the field and its table.
ValueMapFacts GetValueMapFacts(I_FieldEx& field);

// The map the sorters and indexes use for `field`. A map of ranks is attached to the field's
// index when it has one (the index drops it at its next change); a map of keys read in place
// is not.
smart_ptr<I_SM> CreateValueMap(I_FieldEx* field);
// A map of the field's stored keys, NULL as 0, for an index loaded in bulk; not attached.
smart_ptr<SM_OnFieldFile> CreateFieldFileValueMap(I_FieldEx* field);
// Maps of ranks in memory and in a temporary file, attached like `CreateValueMap`'s. The file
// kind falls back to memory where the table has no volume for the file.
smart_ptr<I_SM> CreateArrayValueMap(I_FieldEx* field);
smart_ptr<I_SM> CreateFileValueMap(I_FieldEx* field);

}  // namespace kor
