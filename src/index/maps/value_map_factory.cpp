/*
 * Decides where a field's sort keys come from and builds the matching map. `GetValueMapFacts`
 * gathers what the decision needs, `ChooseValueMap` decides from those facts alone, and
 * `CreateValueMap` acts on the choice. Keys are read in place where the value itself can serve;
 * otherwise a map of ranks is made, in memory or in a file, and handed to the field's index. The
 * rank maps are returned without any call here that fills them.
 */
#include "index/maps/value_map_factory.h"

#include "frame/error_codes.h"
#include "index/index.h"
#include "index/maps/array_value_map.h"
#include "index/maps/file_value_map.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

// The bytes of a value of a fixed-size type; 0 for the others.
u32 FixedSizeOf(VALUE_TYPE type) noexcept {
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
            return 1;
        case kTypeShort:
        case kTypeUShort:
            return 2;
        case kTypeMedium:
        // The medium types count as four bytes, which also keeps them from sharing the number
        // range with NULL in `ChooseValueMap`.
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeFloat:
        case kTypeDate:
        case kTypeTime:
            return 4;
        case kTypeLLong:
        case kTypeULLong:
        case kTypeDouble:
        case kTypeDateTime:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

// Integers, dates and times of at most 32 bits are their own keys; Medium and UMedium keep all
// 32 bits.
u32 InPlaceKeySize(VALUE_TYPE type) noexcept {
    // A Float fits in four bytes, but keys are read through integer conversions, which do not keep
    // its fraction. A result of 0 means that the value cannot be its own key.
    const u32 size = FixedSizeOf(type);
    return type == kTypeFloat || size > 4 ? 0 : size;
}

// A nullable Short is read in place with its keys raised by one. A nullable Long gets ranks
// instead, because its values may use all 2^32 keys and leave none for NULL. A Long that is not
// nullable is read in place, unchanged.
ValueMapChoice ChooseValueMap(const ValueMapFacts& facts) noexcept {
    // A field that is a method has no stored value to read, so it goes on to ranks whatever its
    // type.
    const u32 keySize = facts.stored ? InPlaceKeySize(facts.type) : 0;
    if (keySize != 0 && !(facts.nullable && keySize == 4))
        return {ValueMapKind::kFieldFile, 4, facts.nullable ? NullKeys::kBelowValues : NullKeys::kExact};
    const u32 width = RankMapWidth(facts.valueSize, facts.count);
    ValueMapKind kind = ValueMapKind::kArray;
    // Only disk tables get a file, and a temporary one only from `kArrayMapLimit` records on;
    // below that its map stays in memory.
    if (facts.storageType == kStorageDisk && (!facts.temporary || facts.count >= kArrayMapLimit))
        kind = ValueMapKind::kFile;
    return {kind, width, NullKeys::kExact};
}

namespace {

void CheckField(const I_FieldEx* field) {
    if (field == nullptr) throw xInternalError(err::kInvalidParameter, "Value map without a field");
}

smart_ptr<I_TableStorage> TableStorageOf(const I_Table& table) {
    // The cast is needed because `QueryInterface` is called on a non-const table. A table without
    // the extended interface yields no storage, which callers must allow for.
    auto* tableEx = static_cast<I_TableEx*>(const_cast<I_Table&>(table).QueryInterface(I_TableEx::kIID));
    return tableEx != nullptr ? tableEx->get_Storage() : nullptr;
}

smart_ptr<I_Table> TableOf(const I_FieldEx& field) {
    smart_ptr<I_Table> table = field.get_Table();
    if (!table) throw xInternalError(err::kInvalidParameter, "Value map over a field without a table");
    return table;
}

// Hands the map to the field's index, which keeps it until its keys change.
void Attach(I_FieldEx& field, I_SM* map) {
    // A field without storage or index is no error: the map is then held only by whoever receives
    // it.
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage) return;
    if (smart_ptr<I_Index> index = storage->get_Index(true)) index->put_ValueMap(map);
}

smart_ptr<I_SM> MakeArrayMap(I_FieldEx* field, u32 count, u32 width) {
    switch (width) {
        case 1:
            return new SM_OnArray_1(field, count);
        case 2:
            return new SM_OnArray_2(field, count);
        default:
            return new SM_OnArray_4(field, count);
    }
}

// Asking for a file does not guarantee one. Without table storage, or when the storage makes no
// file, the result is an array map of the same count and width.
smart_ptr<I_SM> MakeFileMap(I_FieldEx& field, const I_Table& table, u32 count, u32 width) {
    smart_ptr<I_TableStorage> records = TableStorageOf(table);
    smart_ptr<I_File> file;
    if (records) {
        file = records->MakeFile(kFileIndexSecond, field.get_ID(), records->get_StorageType(), true,
                                 table.get_IsTemporary() || field.get_TempVolume());
    }
    if (!file) return MakeArrayMap(&field, count, width);
    smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
    switch (width) {
        case 1:
            return new SM_OnFile_1(&field, logical, count);
        case 2:
            return new SM_OnFile_2(&field, logical, count);
        default:
            return new SM_OnFile_4(&field, logical, count);
    }
}

// The width is worked out anew from the field's facts, so the kind may be forced without going
// through `ChooseValueMap`.
smart_ptr<I_SM> MakeRankMap(I_FieldEx* field, ValueMapKind kind) {
    CheckField(field);
    smart_ptr<I_Table> table = TableOf(*field);
    const ValueMapFacts facts = GetValueMapFacts(*field);
    const u32 width = RankMapWidth(facts.valueSize, facts.count);
    smart_ptr<I_SM> map = kind == ValueMapKind::kFile ? MakeFileMap(*field, *table, facts.count, width)
                                                      : MakeArrayMap(field, facts.count, width);
    Attach(*field, map.get());
    return map;
}

u32 ValueSizeOf(VALUE_TYPE type, const I_Value* value) noexcept {
    const u32 size = FixedSizeOf(type);
    // For types without a fixed size the value's allocated size stands in. A size of 0, as when
    // there is no value, makes `RankMapWidth` answer 4, the width that holds any rank.
    return size != 0 || value == nullptr ? size : value->get_Allocated();
}

}  // namespace

// Throws for a field without a table. The facts are a snapshot: a map built from them keeps this
// record count even if the table grows.
ValueMapFacts GetValueMapFacts(I_FieldEx& field) {
    smart_ptr<I_Table> table = TableOf(field);
    ValueMapFacts facts;
    facts.type = field.get_Type();
    facts.stored = !field.get_IsMethod();
    facts.nullable = field.get_Nullable();
    smart_ptr<I_Value> value = field.get_Value();
    facts.valueSize = ValueSizeOf(facts.type, value.get());
    smart_ptr<I_TableStorage> records = TableStorageOf(*table);
    // A table without reachable storage counts as one in memory, which leads to an array map.
    facts.storageType = records ? records->get_StorageType() : kStorageRAM;
    facts.temporary = table->get_IsTemporary();
    facts.count = table->get_PhysicalRecordCount();
    return facts;
}

smart_ptr<I_SM> CreateValueMap(I_FieldEx* field) {
    CheckField(field);
    const ValueMapFacts facts = GetValueMapFacts(*field);
    const ValueMapChoice choice = ChooseValueMap(facts);
    if (choice.kind != ValueMapKind::kFieldFile) return MakeRankMap(field, choice.kind);
    // Keys read in place are never out of date, so the index need not keep the map; it must
    // not either, since the map holds the field that owns the index.
    return new SM_OnFieldFile(field, facts.count, choice.nulls);
}

// Skips the choice, so the caller must make sure that the type is one `StoredKeyOf` can represent
// in 32 bits. With `kExact` a NULL reads as 0, the same as an unsigned value of 0, and NULL
// records must therefore be left out beforehand.
smart_ptr<SM_OnFieldFile> CreateFieldFileValueMap(I_FieldEx* field) {
    CheckField(field);
    return new SM_OnFieldFile(field, TableOf(*field)->get_PhysicalRecordCount(), NullKeys::kExact);
}

smart_ptr<I_SM> CreateArrayValueMap(I_FieldEx* field) { return MakeRankMap(field, ValueMapKind::kArray); }

// May still return an array map, through the fallback in `MakeFileMap`.
smart_ptr<I_SM> CreateFileValueMap(I_FieldEx* field) { return MakeRankMap(field, ValueMapKind::kFile); }

}  // namespace kor
