#include "index/sort/sort_value_map.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/maps/array_value_map.h"
#include "index/maps/value_map_factory.h"
#include "index/string/string_index.h"
#include "index/string/string_iterator.h"
#include "index/string/string_key.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"

namespace kor {

namespace {

void CheckField(const I_FieldEx* field) {
    if (field == nullptr) throw xInternalError(err::kInvalidParameter, "Sort value map without a field");
}

smart_ptr<I_Table> TableOf(const I_FieldEx& field) {
    smart_ptr<I_Table> table = field.get_Table();
    if (!table) throw xInternalError(err::kInvalidParameter, "Sort value map over a field without a table");
    return table;
}

smart_ptr<I_Index> IndexOf(const I_FieldEx& field) {
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_Index(true) : nullptr;
}

smart_ptr<I_SM> AsValueMap(const smart_ptr<I_Unknown>& object) {
    if (!object) return nullptr;
    return static_cast<I_SM*>(object->QueryInterface(I_SM::kIID));
}

// `fresh`, when given, is a map the factory made for the field's index and that was never
// created; it is filled instead of a second one.
smart_ptr<I_SM> Build(I_FieldEx* field, smart_ptr<I_SM> fresh) {
    CheckField(field);
    // Ranks are read from the index, so the field keeps one from now on: the engine's own,
    // which is no index of the user's.
    field->MakeEngineIndex();
    smart_ptr<I_SM> map = fresh ? std::move(fresh) : CreateValueMap(field);
    if (!map || !map->get_IsWritable()) return map;
    smart_ptr<I_Index> index = IndexOf(*field);
    if (!index) {
        // A field that keeps no index, as a calculated Boolean or one whose indexes are off,
        // is ranked from its records' values for this sort alone: no index keeps the map up to
        // date.
        smart_ptr<I_SM> ranks = CreateArrayValueMap(field);
        ranks->Create();
        FillValueMapFromValues(ranks.get(), field);
        return ranks;
    }
    map->Create();
    if (index->get_IsByWords())
        FillValueMapFromValues(map.get(), field);
    else
        FillValueMapFromIndex(map.get(), index.get());
    map->Flush();
    return map;
}

// Ranks a BLOB-kind field by its data, each record's data read once. The data's hexadecimal
// text, two upper-case digits a byte, orders as its bytes do, a value that begins another first.
void FillRanksFromData(I_SM* map, I_FieldEx* field) {
    smart_ptr<BitSet> records = TableOf(*field)->SelectAllRecords();
    smart_ptr<I_Value> value = field->get_Value();
    if (!records || !value) return;
    value = value->Clone(false);
    struct Entry {
        std::u16string data;
        RecID rec;
    };
    std::vector<Entry> entries;
    entries.reserve(records->get_Count());
    records->ForEach_1_Bit([&](RecID rec) {
        field->ReadRecValue(rec, value);
        if (value->get_IsNull()) return;
        const String text = value->get_String();
        entries.push_back({std::u16string(text.begin(), text.end()), rec});
    });
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.data < b.data; });
    u32 rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i - 1].data != entries[i].data) ++rank;
        map->put_Value(entries[i].rec, rank);
    }
}

}  // namespace

smart_ptr<I_FieldEx> SortFieldOf(I_Field* field) {
    if (field == nullptr) throw xInternalError(err::kInvalidParameter, "Sort item without a field");
    auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID));
    if (fieldEx == nullptr)
        throw xFieldError(err::kFieldNotFound, String("Sort by a field that is not the engine's"), field->get_Name());
    smart_ptr<I_FieldEx> owner = fieldEx->get_StorageField();
    return owner ? owner : smart_ptr<I_FieldEx>(fieldEx);
}

smart_ptr<I_SM> GetSortValueMap(I_FieldEx* field, bool build) {
    CheckField(field);
    // A BLOB or Picture of a table ranks by its data, which no index holds: the ranks are made
    // for each sort from the records' values, NULL keeping rank 0.
    const VALUE_TYPE type = field->get_Type();
    if ((type == kTypeBLOB || type == kTypePicture) && field->get_JoinColumnIndex() == 0) {
        if (!build) return nullptr;
        smart_ptr<I_SM> map = new SM_OnArray_4(field, TableOf(*field)->get_PhysicalRecordCount());
        map->Create();
        FillRanksFromData(map.get(), field);
        return map;
    }
    smart_ptr<I_Index> index = IndexOf(*field);
    smart_ptr<I_SM> candidate = index ? AsValueMap(index->get_ValueMap()) : nullptr;
    const bool attached = candidate != nullptr;
    if (!candidate) candidate = CreateValueMap(field);
    if (candidate && candidate->get_Exists()) {
        // Only the index that holds a map of ranks throws it out when a key changes. A stored
        // map that no index held was left by an earlier session, or by an index since dropped,
        // and the keys may have changed after it was written.
        const bool leftOver = !attached && candidate->get_IsWritable();
        if (!leftOver) {
            if (!candidate->get_IsOpen()) candidate->Open();
            // A map made before records were added or the table was compacted covers the wrong slots.
            if (candidate->get_Count() == TableOf(*field)->get_PhysicalRecordCount()) return candidate;
        }
        if (candidate->get_IsOpen()) candidate->Close();
        candidate->ThrowOut();
        if (index && AsValueMap(index->get_ValueMap()) == candidate) index->put_ValueMap(nullptr);
        candidate = nullptr;
    }
    if (!build) return nullptr;
    // A new map that the factory attached to the existing index is the one to fill.
    return Build(field, index && !attached ? candidate : nullptr);
}

smart_ptr<I_SM> BuildSortValueMap(I_FieldEx* field) { return Build(field, nullptr); }

void FillValueMapFromIndex(I_SM* map, I_Index* index) {
    if (map == nullptr || index == nullptr)
        throw xInternalError(err::kInvalidParameter, "Ranks without a value map or an index");
    // The index hands the records out in key order, scattered over the map; the ranks are
    // gathered in memory first, so that the map is written from its first record to its last.
    const u32 count = map->get_Count();
    std::vector<u32> ranks(count, 0);
    const auto place = [&](RecID rec, u32 rank) {
        if (rec > count) throw xInternalError(err::kInvalidParameter, "Index holds a record beyond its value map");
        ranks[rec - 1] = rank;
    };
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    // A string key that may stand for longer texts holds several values: its records are
    // ranked by their whole texts.
    auto* strings = dynamic_cast<Index_String*>(index);
    auto* stringKeys = strings != nullptr ? dynamic_cast<Index_String_Iterator*>(it.get()) : nullptr;
    std::vector<RecID> run;
    std::vector<bool> textStarts;
    u32 rank = 0;
    RecID rec = it->First();
    while (rec != 0) {
        ++rank;
        const bool cut = stringKeys != nullptr && StringKeyMaker::MayBeCut(stringKeys->get_KeyImageBytes());
        bool keyEnded = false;
        if (!cut) {
            do {
                place(rec, rank);
                rec = it->NextRecID(&keyEnded);
            } while (!keyEnded && rec != 0);
            continue;
        }
        run.clear();
        do {
            run.push_back(rec);
            rec = it->NextRecID(&keyEnded);
        } while (!keyEnded && rec != 0);
        const bool sorted = strings->SortByWholeText(run, &textStarts);
        for (size_t i = 0; i < run.size(); ++i) {
            if (sorted && i > 0 && textStarts[i]) ++rank;
            place(run[i], rank);
        }
    }
    for (RecID r = 1; r <= count; ++r) {
        if (ranks[r - 1] != 0) map->put_Value(r, ranks[r - 1]);
    }
}

void FillValueMapFromValues(I_SM* map, I_FieldEx* field) {
    CheckField(field);
    if (map == nullptr) throw xInternalError(err::kInvalidParameter, "Ranks without a value map");
    smart_ptr<I_Table> table = TableOf(*field);
    smart_ptr<BitSet> records = table->SelectAllRecords();
    smart_ptr<I_Value> model = field->get_Value();
    if (!records || !model) return;
    struct Entry {
        smart_ptr<I_Value> value;
        RecID rec;
    };
    // One value object per record: this path serves only fields whose index keys are not
    // whole values, and fields without an index.
    std::vector<Entry> entries;
    entries.reserve(records->get_Count());
    records->ForEach_1_Bit([&](RecID rec) {
        smart_ptr<I_Value> value = model->Clone(false);
        field->ReadRecValue(rec, value);
        if (!value->get_IsNull()) entries.push_back({std::move(value), rec});
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.value->Compare(*b.value) < 0; });
    u32 rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i - 1].value->Compare(*entries[i].value) != 0) ++rank;
        map->put_Value(entries[i].rec, rank);
    }
}

}  // namespace kor
