#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index_kinds.h"
#include "index/support/ram_page_store.h"
#include "kshared/values/value_factory.h"
#include "storage/pages/cached_file.h"

namespace kor::test {

// Where an index under test keeps its pages: a page file through a small page cache of its
// own, or a store in memory that counts page loads and writes only the pages marked dirty.
enum class Place { kPageFile, kRam };

// An index of one kind in either byte order, which can be closed and opened again.
struct IndexPlace {
    IndexPlace(EIndexKind kind, VALUE_TYPE type, bool swapped, Place place = Place::kPageFile, u32 cachePages = 6)
        : kind(kind), place(place), key(internal::CreateValue(type)) {
        if (place == Place::kPageFile)
            file = std::make_unique<CachedFile>(swapped, cachePages);
        else
            disk = std::make_shared<RamDisk>(swapped);
        Make();
        index->Create();
    }
    ~IndexPlace() { index = nullptr; }

    void Make() {
        if (place == Place::kPageFile) {
            index = CreateIndex(kind, *key, file->file.get(), String("index_1"));
            store = nullptr;
        } else {
            auto owned = std::make_unique<RamPageStore>(disk);
            store = owned.get();
            index = CreateIndex(kind, *key, std::move(owned), String("index_1"));
        }
    }
    // Closes the index, lets the cache forget every page and opens the index again.
    void Reopen() {
        index->Close();
        index = nullptr;
        if (file) file->DropCache();
        Make();
        index->Open();
    }
    I_Value& Value(i64 v) {
        key->put_LLong(v);
        return *key;
    }
    Index_Imp& Imp() const { return static_cast<Index_Imp&>(*index); }

    EIndexKind kind;
    Place place;
    std::unique_ptr<CachedFile> file;
    std::shared_ptr<RamDisk> disk;
    smart_ptr<I_Value> key;
    RamPageStore* store = nullptr;
    smart_ptr<I_Index> index;
};

// The items of a set in their order; empty for a null set.
inline std::vector<RecID> Items(const ArraySet* set) {
    std::vector<RecID> out;
    if (set != nullptr)
        for (u32 i = 1; i <= set->get_Count(); ++i) out.push_back(set->get_Item(i));
    return out;
}

inline std::vector<RecID> Bits(const BitSet* set) {
    std::vector<RecID> out;
    if (set != nullptr) set->ForEach_1_Bit([&](RecID r) { out.push_back(r); });
    return out;
}

}  // namespace kor::test
