#include "links/cascade_deletion.h"

#include <unordered_map>

#include "kor/table.h"
#include "kshared/sets/set.h"
#include "table/locked_records.h"

namespace kor {

namespace {

struct RecordKey {
    const I_Table* table;
    RecID rec;
    bool operator==(const RecordKey&) const = default;
};

struct RecordKeyHash {
    size_t operator()(const RecordKey& key) const noexcept {
        return std::hash<const void*>()(key.table) ^ (static_cast<size_t>(key.rec) * 0x9E3779B97F4A7C15ull);
    }
};

// The marks, with the number of open scopes of each. The engine runs on its caller's thread,
// and each thread's cascades are its own.
std::unordered_map<RecordKey, u32, RecordKeyHash>& Marks() {
    thread_local std::unordered_map<RecordKey, u32, RecordKeyHash> marks;
    return marks;
}

}  // namespace

RecordDeletionScope::RecordDeletionScope(const I_Table& table, RecID rec) : mTable(table), mRec(rec) {
    ++Marks()[{&mTable, mRec}];
}

RecordDeletionScope::~RecordDeletionScope() {
    auto& marks = Marks();
    const auto it = marks.find({&mTable, mRec});
    if (it != marks.end() && --it->second == 0) marks.erase(it);
}

bool RecordDeletionScope::IsBeingDeleted(const I_Table& table, RecID rec) {
    const auto& marks = Marks();
    return !marks.empty() && marks.contains({&table, rec});
}

void DeleteRecordsOfSet(const smart_ptr<Set>& records, I_Table* table) {
    if (!records || !table) return;
    // A record that a cursor holds stays, and with it the record whose deletion asked for it.
    RefuseLockedRecords(*table, records);
    const smart_ptr<SetIterator> it = records->get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) {
        if (RecordDeletionScope::IsBeingDeleted(*table, rec) || !table->IsRecordExists(rec)) continue;
        RecordDeletionScope deleting(*table, rec);
        table->DeleteRecord(rec);
    }
}

}  // namespace kor
