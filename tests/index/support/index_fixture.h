#pragma once

#include <memory>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index_kinds.h"
#include "index/support/ram_page_store.h"
#include "kshared/values/value_factory.h"

namespace kor::test {

// An index of one kind over a disk held in memory, which can be closed and opened again.
struct IndexOnRam {
    IndexOnRam(EIndexKind kind, VALUE_TYPE type, bool swapped)
        : kind(kind), disk(std::make_shared<RamDisk>(swapped)), key(internal::CreateValue(type)) {
        Make();
        index->Create();
    }

    void Make() {
        auto owned = std::make_unique<RamPageStore>(disk);
        store = owned.get();
        index = CreateIndex(kind, *key, std::move(owned), String("index_1"));
    }
    void Reopen() {
        index->Close();
        index = nullptr;
        Make();
        index->Open();
    }
    I_Value& Value(i64 v) {
        key->put_LLong(v);
        return *key;
    }

    EIndexKind kind;
    std::shared_ptr<RamDisk> disk;
    smart_ptr<I_Value> key;
    RamPageStore* store = nullptr;
    smart_ptr<I_Index> index;
};

}  // namespace kor::test
