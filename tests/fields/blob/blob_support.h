#pragma once

#include <random>
#include <vector>

#include "fields/blob/blob_field.h"
#include "fields/blob/blob_storage.h"
#include "fields/support/columns.h"
#include "kor/blob.h"
#include "storage/pages/segment_file.h"

namespace kor::test {

inline I_FldBlob& Blob(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID));
}

inline SegmentFile& SegmentsOf(const smart_ptr<I_FieldEx>& field) {
    return *dynamic_cast<BLOBStorage&>(*field->get_Storage()).get_SegmentFile();
}

inline u32 ReferenceOf(const smart_ptr<I_FieldEx>& field, RecID rec) {
    return dynamic_cast<BLOBStorage&>(*field->get_Storage()).ReadReference(rec);
}

// Writes the reference of a record straight into the data file, as damage would.
inline void PutReference(const smart_ptr<I_FieldEx>& field, RecID rec, u32 segment) {
    field->get_Storage()->get_DataFile()->Write(&segment, u64(rec - 1) * 4, 4);
}

// Bytes that deflate well but not to nothing, different for each seed.
inline std::vector<u8> Bytes(u32 size, u32 seed = 1) {
    std::vector<u8> data(size);
    std::mt19937 random(seed);
    for (u32 i = 0; i < size; ++i) data[i] = u8(i % 7 == 0 ? random() : 'a' + (i / 13 + seed) % 26);
    return data;
}

// Bytes that deflate to a fiftieth quickly: a random block repeated, with a changed byte now
// and then.
inline std::vector<u8> LargeBytes(u32 size, u32 seed = 1) {
    std::mt19937 random(seed);
    std::vector<u8> block(20000);
    for (u8& b : block) b = u8(random());
    std::vector<u8> data(size);
    for (u32 i = 0; i < size; ++i) data[i] = i % 997 == 0 ? u8(random()) : block[i % block.size()];
    return data;
}

// The buffer shows `rec`, takes `data` and stores it, as a record update does.
inline void Store(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field, RecID rec,
                  const std::vector<u8>& data) {
    table->get_TestRecord()->put_RecID(rec);
    Blob(field).WriteData(data.data(), u32(data.size()));
    field->WriteRecord(rec);
    field->put_IsChanged(false);
}

inline void StoreNull(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field, RecID rec) {
    table->get_TestRecord()->put_RecID(rec);
    field->put_IsNull(true, kKeepOldValue);
    field->WriteRecord(rec);
    field->put_IsChanged(false);
}

// The data of the current value.
inline std::vector<u8> CurrentData(const smart_ptr<I_FieldEx>& field) {
    std::vector<u8> data(Blob(field).get_DataSize());
    if (!data.empty()) Blob(field).ReadData(data.data(), u32(data.size()));
    return data;
}

inline std::vector<u8> Load(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field, RecID rec) {
    table->get_TestRecord()->put_RecID(rec);
    field->ReadRecord(rec);
    return CurrentData(field);
}

inline bool DiagnosePasses(const smart_ptr<I_FieldEx>& field) { return field->Diagnose(nullptr, 0); }

}  // namespace kor::test
