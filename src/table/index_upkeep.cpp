#include "table/index_upkeep.h"

#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/engine.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

// The field's index, built from the stored values when it was missing; `built` tells which.
smart_ptr<I_Index> IndexOf(I_FieldEx& field, bool& built) {
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage) return nullptr;
    smart_ptr<I_Index> index = storage->get_Index(false);
    built = !index;
    if (!index) index = storage->get_Index(true);
    return index;
}

template <class Step>
void ForEachPosition(I_TableEx& table, const BitSet* fields, Step step) {
    if (!fields) {
        const u16 count = table.get_FieldCount();
        for (u16 p = 1; p <= count; ++p)
            if (smart_ptr<I_FieldEx> field = table.get_FieldEx(p)) step(*field);
        return;
    }
    fields->ForEach_1_Bit([&](RecID p) {
        if (smart_ptr<I_FieldEx> field = table.get_FieldEx(u16(p))) step(*field);
    });
}

}  // namespace

// Part of eating an index failure, so it throws nothing itself: the field has let go of its
// index before anything can fail, and a later use builds it again.
void ThrowOutIndex(I_FieldEx& field) {
    try {
        if (smart_ptr<I_FldStorage> storage = field.get_Storage()) storage->ThrowOutIndex();
    } catch (const xException& e) {
        if (gWarningsMode == kWarningsOn) LogIndexError("Eat throw from ThrowOutIndex()", field, 0, &e);
    }
}

bool TakesPartInIndex(const I_Field& field, bool maintenance) {
    return maintenance ? field.get_Indexed() : field.get_Unique();
}

void LogIndexError(const char* place, const I_Field& field, RecID rec, const xException* error) {
    String text(".");
    text += field.get_Name();
    text += String(". RecID: ");
    text.addUInt(rec);
    if (error != nullptr) {
        text += String(". Msg: ");
        text += error->get_ErrorString();
    }
    LogWarning(place, text.c_str(), true);
}

void AddRecordToIndex(I_FieldEx& field, RecID rec, bool maintenance) {
    if (!TakesPartInIndex(field, maintenance)) return;
    try {
        bool built = false;
        smart_ptr<I_Index> index = IndexOf(field, built);
        // A fresh index was filled from the stored values, this record's included.
        if (!index || built) return;
        field.AddToIndex(rec);
    } catch (const xException& e) {
        if (gWarningsMode == kWarningsOn) LogIndexError("Eat throw from AddRecordToIndex()", field, rec, &e);
        if (e.get_ErrorCode() != err::kDuplicateKey) ThrowOutIndex(field);
    } catch (...) {
        // An index failure never fails the write; the index goes, to be rebuilt.
        if (gWarningsMode == kWarningsOn)
            LogIndexError("Eat unknown throw from AddRecordToIndex()", field, rec, nullptr);
        ThrowOutIndex(field);
    }
}

void DeleteRecordFromIndex(I_FieldEx& field, RecID rec, bool updating, bool maintenance) {
    if (!TakesPartInIndex(field, maintenance)) return;
    try {
        bool built = false;
        if (!IndexOf(field, built)) return;
        field.RemoveFromIndex(rec, updating);
    } catch (const xException& e) {
        if (e.get_ErrorCode() == err::kIndexCorrupted) {
            ThrowOutIndex(field);
            LogIndexError("Catched ERR_INDEX_CORRUPTED. Throwing the index file for future rebuild.", field, rec, &e);
            return;
        }
        if (gWarningsMode == kWarningsOn) LogIndexError("Eat throw from DeleteRecordFromIndex()", field, rec, &e);
        ThrowOutIndex(field);
    } catch (...) {
        // As above: the write goes on and the index is rebuilt later.
        if (gWarningsMode == kWarningsOn)
            LogIndexError("Eat unknown throw from DeleteRecordFromIndex()", field, rec, nullptr);
        ThrowOutIndex(field);
    }
}

void AddRecordToIndexes(I_TableEx& table, RecID rec, const BitSet* fields) {
    const bool maintenance = table.get_IndexMaintenance();
    ForEachPosition(table, fields, [&](I_FieldEx& field) { AddRecordToIndex(field, rec, maintenance); });
}

void AddRecordToIndexes(const Array<smart_ptr<I_FieldEx>>& fields, u32 first, RecID rec, bool maintenance) {
    // Most fields of a table have no index: they are passed over without the call.
    for (u32 p = first, count = fields.get_Count(); p <= count; ++p)
        if (I_FieldEx* field = fields.get_Item(p).get(); field != nullptr && TakesPartInIndex(*field, maintenance))
            AddRecordToIndex(*field, rec, maintenance);
}

void ThrowOutIndexes(I_TableEx& table, const BitSet& fields) {
    const bool maintenance = table.get_IndexMaintenance();
    ForEachPosition(table, &fields, [&](I_FieldEx& field) {
        if (TakesPartInIndex(field, maintenance)) ThrowOutIndex(field);
    });
}

void DeleteRecordFromIndexes(I_TableEx& table, RecID rec, const BitSet* fields, bool updating) {
    const bool maintenance = table.get_IndexMaintenance();
    ForEachPosition(table, fields, [&](I_FieldEx& field) { DeleteRecordFromIndex(field, rec, updating, maintenance); });
}

}  // namespace kor
